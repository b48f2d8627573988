// DocumentProtection.h - the editing restrictions of a document (w:documentProtection) and
// the protection text the host keeps for them. The import fills one record from the
// settings and hands it to the host as text; the export writes one back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ql {

struct DocumentProtection {
  DocumentProtection() = default;
  DocumentProtection(const DocumentProtection&) = delete;
  DocumentProtection& operator=(const DocumentProtection&) = delete;
  // Texts and bytes are overwritten with zeros before they are released. Inline, so that
  // every holder of the importer links without this subsystem.
  ~DocumentProtection() {
    for (std::u16string* s : {&cryptProvider, &algIdExt, &algIdExtSource, &cryptProviderTypeExt,
                              &cryptProviderTypeExtSource, &hashText, &saltText})
      Wipe(*s);
    Wipe(hash);
    Wipe(salt);
    legacyKey = 0;
  }

  enum EditKind : std::int32_t { kComments = 0, kForms = 1, kNone = 2, kReadOnly = 3, kTrackedChanges = 4 };
  std::int32_t edit = kNone;
  std::uint32_t enforcement = 1;
  std::uint32_t formatting = 0;
  std::uint32_t recordedOnly = 0;
  std::int32_t cryptProviderType = -1;
  std::int32_t algorithmClass = 1;
  std::int32_t algorithmType = 1;
  std::uint32_t algorithmSid = 0;
  std::int32_t hashAlgorithm = -1;  // -1: no algorithm known
  std::uint32_t spinCount = 0;
  std::u16string cryptProvider;
  std::u16string algIdExt, algIdExtSource;
  std::u16string cryptProviderTypeExt, cryptProviderTypeExtSource;
  std::u16string hashText, saltText;
  std::vector<std::uint8_t> hash, salt;
  std::uint32_t legacyKey = 0;
  bool legacyKeyVerified = false;

private:
  template <class C>
  static void Wipe(C& c) noexcept {
    volatile auto* p = c.data();
    for (std::size_t i = 0; i < c.size(); ++i) p[i] = 0;
    c.clear();
  }
};

// The record as the host's protection text; 0 on success. The text of a record that holds
// no protection is empty.
std::int32_t FormatProtectionRecord(const DocumentProtection& record, std::u16string* out);

}  // namespace ql

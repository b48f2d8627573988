// DocumentProtection.h - the editing restriction of one document in the terms of
// w:documentProtection: which edits are allowed, whether it is enforced, and the password
// verifier in both the algorithm-name and the legacy provider forms, with the legacy key.
// The importer, the exporter and each password call hold one record.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Types.h"
#include "protection/SecureBuffer.h"

namespace ql {

struct DocumentProtection {
  enum EditKind : std::int32_t { kComments = 0, kForms = 1, kNone = 2, kReadOnly = 3, kTrackedChanges = 4 };

  DocumentProtection() = default;
  DocumentProtection(const DocumentProtection&) = default;
  DocumentProtection& operator=(const DocumentProtection&) = default;
  // Inline, with the clearing it runs, so that every holder of the importer links without
  // the protection library.
  ~DocumentProtection() { Clear(); }

  // Zeroes and empties every text, the hash and the salt; numbers stay.
  void Reset() noexcept {
    digestLength = 0;
    for (SecureText* s : {&algorithmName, &hashText, &saltText, &cryptProvider, &algIdExt, &algIdExtSource,
                          &providerTypeExt, &providerTypeExtSource})
      s->clear();
    ClearHashValue();
    ClearSaltValue();
  }
  // Every non-text field at its default, the two export flags included.
  void SetDefaults() noexcept {
    edit = kNone;
    enforcement = 1;
    formatting = 0;
    spinCount = 0;
    providerType = -1;
    algorithmClass = 1;
    algorithmType = 1;
    algorithmSid = 0;
    algIdExtNumber = -1;
    providerTypeExtNumber = -1;
    providerTypeNumber = 0;
    algId = 0;
    legacyKey = 0;
    keyVerified = 1;
    algorithmIndex = -1;
    digestLength = 0;
    saltLength = 0;
    enforceOnExport = 0;
    noRestriction = 0;
  }
  // Reset and the defaults: a record that holds nothing.
  void Clear() noexcept {
    Reset();
    SetDefaults();
  }
  void ClearHashValue() noexcept {
    hashText.clear();
    hash.clear();
  }
  void ClearSaltValue() noexcept {
    saltText.clear();
    salt.clear();
    saltLength = 0;
  }

  // Setters from attribute or field text; bad text gives the documented default.
  void SetEdit(std::u16string_view text);
  void SetEnforcement(std::u16string_view text);
  void SetFormatting(std::u16string_view text);
  void SetKeyVerified(std::u16string_view text);
  void SetAlgorithmName(std::u16string_view text);
  void SetHashValue(std::u16string_view text);
  void SetSaltValue(std::u16string_view text);
  void SetSpinCount(std::u16string_view text);
  void SetCryptProviderType(std::u16string_view text);
  void SetCryptAlgorithmClass(std::u16string_view text);
  void SetCryptAlgorithmType(std::u16string_view text);
  void SetCryptAlgorithmSid(std::u16string_view text);
  void SetAlgIdExt(std::u16string_view text);
  void SetCryptProviderTypeExt(std::u16string_view text);
  void SetProviderTypeNumber(std::u16string_view text);
  void SetAlgId(std::uint32_t algId);

  bool IsLegacySha512() const noexcept { return legacyKey != 0 && algorithmIndex == 10; }

  // Derives what the values imply: the algorithm from the SID, lengths, provider type and
  // number, the ALG_ID, and with allowNewHash a SHA-512 hash of a bare legacy key.
  void Complete(bool allowNewHash);

  // The hash of the key's text under the record's algorithm, salt and spin count.
  platform::HResult HashLegacyKey(SecureBytes* out, std::uint32_t key) const;
  // The hash of the record's legacy key becomes its hash; the key is then verified.
  platform::HResult ComputeHash();
  // A fresh 16-byte salt with spin count 100000 and SHA-512; on failure nothing changes.
  platform::HResult NewSalt(bool computeHash, bool complete);

  std::int32_t edit = kNone;
  std::uint8_t enforcement = 1;
  std::uint8_t formatting = 0;
  SecureText algorithmName;
  SecureText hashText;
  SecureText saltText;
  std::uint32_t spinCount = 0;
  std::int32_t providerType = -1;    // "custom", "rsaAES", "rsaFull"; -1 unset
  std::int32_t algorithmClass = 1;   // "custom", "hash"
  std::int32_t algorithmType = 1;    // "custom", "typeAny"
  std::uint32_t algorithmSid = 0;
  SecureText cryptProvider;
  SecureText algIdExt;
  std::int32_t algIdExtNumber = -1;
  SecureText algIdExtSource;
  SecureText providerTypeExt;
  std::int32_t providerTypeExtNumber = -1;
  SecureText providerTypeExtSource;
  std::uint32_t providerTypeNumber = 0;  // the platform's provider type: 1, 24 or 0
  std::uint32_t algId = 0;
  std::uint32_t legacyKey = 0;
  std::uint8_t keyVerified = 1;
  std::int32_t algorithmIndex = -1;  // row of kHashAlgorithms
  SecureBytes hash;
  SecureBytes salt;
  std::uint32_t digestLength = 0;
  std::uint32_t saltLength = 0;
  std::uint8_t enforceOnExport = 0;  // the settings writer writes w:enforcement
  std::uint8_t noRestriction = 0;    // recorded without an editing restriction
};

// Narrows the text one unit a byte (to a NUL or its end) and decodes it as Base64; a unit
// above 0xFF gives no bytes at all.
void DecodeBase64Text(std::u16string_view text, SecureBytes* out);

}  // namespace ql

// ProtectionText.cpp - writing and reading the protection text.
#include "protection/ProtectionText.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "frame/Base64.h"
#include "frame/NumberParsing.h"
#include "protection/ProtectionTables.h"

namespace ql {
namespace {

// Turns a protection record into one run of ';'-terminated fields and back. Writing goes through
// Writer, which appends straight to the caller's secure buffer; reading cuts the text into views,
// finds the two markers, and passes each non-empty field between them to the record by its
// position. Both directions depend on the same order of twenty fields, so a field added or moved
// in one must change in the other and in kFieldCount.
constexpr std::u16string_view kPermMarker = u"__QM_PERM__";
constexpr std::u16string_view kBeginMarker = u"__QM_WPX_Begin__";
constexpr std::u16string_view kEndMarker = u"__QM_WPX_End__";
constexpr std::size_t kFieldCount = 20;

// A ';' would end the field early, so "a;b" would come back as two fields. A line feed at the
// start of a field would be read as an empty field and swallow the next character.
bool IsSafeVerbatim(std::u16string_view text) noexcept {
  return text.find_first_of(u";\n") == std::u16string_view::npos;
}

class Writer {
public:
  explicit Writer(SecureText* out) : m_out(out) {}
  void Field(std::u16string_view text) {
    m_out->Append(text);
    m_out->Append(u';');
  }
  void Verbatim(const SecureText& text) { Field(IsSafeVerbatim(text.View()) ? text.View() : std::u16string_view()); }
  // Base64 text as given, or re-encoded from its bytes when the given text could shift fields.
  void Base64(const SecureText& text, const SecureBytes& bytes) {
    // An empty text passes this test, so the field stays empty even when bytes are present.
    if (IsSafeVerbatim(text.View())) return Field(text.View());
    std::u16string encoded;
    // Base64 takes 4 characters for every 3 bytes begun: 16 bytes give 24, plus 8 spare. Reserving
    // first avoids regrowth, which would leave copies in freed blocks that the zeroing below
    // cannot reach.
    encoded.reserve((bytes.size() + 2) / 3 * 4 + 8);
    Base64EncodeW(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &encoded);
    Field(encoded);
    platform::SecureZero(encoded.data(), encoded.size() * sizeof(char16_t));
  }
  void Number(const char* format, std::uint32_t value) {
    // A 32-bit decimal has at most 11 characters with its sign, so 16 hold it and the terminator.
    char digits[16];
    const int n = std::snprintf(digits, sizeof digits, format, value);
    for (int i = 0; i < n; ++i) m_out->Append(static_cast<char16_t>(digits[i]));
    m_out->Append(u';');
  }
  template <class Row, std::size_t N>
  void Name(const Row (&table)[N], std::int32_t index) {
    // An index outside the table, such as -1 for an absent name, gives an empty field.
    Field(index >= 0 && static_cast<std::size_t>(index) < N ? std::u16string_view(table[index].name)
                                                            : std::u16string_view());
  }

private:
  SecureText* m_out;
};

}  // namespace

platform::HResult FormatProtectionRecord(const DocumentProtection& r, SecureText* out) {
  out->clear();
  try {
    Writer w(out);
    w.Field(kPermMarker);
    w.Field(kBeginMarker);
    w.Name(kEditKindNames, r.edit);
    w.Field(r.formatting ? u"1" : u"0");
    w.Field(r.enforcement ? u"1" : u"0");
    w.Verbatim(r.algorithmName);
    w.Base64(r.hashText, r.hash);
    w.Base64(r.saltText, r.salt);
    w.Number("%d", r.spinCount);
    w.Name(kProviderTypeNames, r.providerType);
    w.Name(kAlgorithmClassNames, r.algorithmClass);
    w.Name(kAlgorithmTypeNames, r.algorithmType);
    // Compared as signed, so 0 and values with the top bit set are written as an empty field.
    if (static_cast<std::int32_t>(r.algorithmSid) > 0) w.Number("%d", r.algorithmSid); else w.Field({});
    w.Verbatim(r.cryptProvider);
    w.Verbatim(r.algIdExt);
    w.Verbatim(r.algIdExtSource);
    w.Verbatim(r.providerTypeExt);
    w.Verbatim(r.providerTypeExtSource);
    // Zero becomes an empty field here, which the reader skips, while a spin count of 0 is written
    // as "0".
    for (std::uint32_t v : {r.providerTypeNumber, r.algId, r.legacyKey}) {
      if (v) w.Number("%u", v); else w.Field({});
    }
    w.Field(r.legacyKey != 0 && r.keyVerified ? u"1" : u"0");
    w.Field(kEndMarker);
    return platform::kS_OK;
  } catch (const std::bad_alloc&) {
    // Zeroes the partly written text, so a failed call leaves no truncated record.
    out->clear();
    return platform::kE_OUTOFMEMORY;
  }
}

platform::HResult ParseProtectionRecord(DocumentProtection* record, std::u16string_view text, bool allowNewHash) {
  DocumentProtection& r = *record;
  // Empty fields are skipped below, so they keep the values set here.
  r.Clear();
  if (text.empty()) return platform::kS_OK;
  try {
    // The fields as views into the text; a line feed stands for an empty field and takes
    // the character after it along.
    std::vector<std::u16string_view> fields;
    // "a;\n;b;" gives "a", an empty field and "b". A line feed as the last character moves past
    // the end, which the loop condition allows for.
    for (std::size_t at = 0; at < text.size();) {
      if (text[at] == u'\n') {
        fields.emplace_back();
        at += 2;
        continue;
      }
      const std::size_t end = text.find(u';', at);
      // A tail without its ';' is dropped, so an unterminated end marker counts as missing.
      if (end == std::u16string_view::npos) break;
      fields.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    if (fields.empty() || fields[0] != kPermMarker) {
      r.Clear();
      return platform::kE_FAIL;
    }
    std::size_t begin = 1;
    while (begin < fields.size() && fields[begin] != kBeginMarker) ++begin;
    std::size_t end = begin + 1;
    while (end < fields.size() && fields[end] != kEndMarker) ++end;
    // Without a begin marker, end starts beyond the vector's size, so both are checked before
    // either is used as an index.
    if (begin >= fields.size() || end >= fields.size()) {
      r.Clear();
      return platform::kE_FAIL;
    }
    // Fields beyond the twentieth are ignored; missing ones keep their defaults.
    for (std::size_t i = 0; i < kFieldCount && begin + 1 + i < end; ++i) {
      const std::u16string_view f = fields[begin + 1 + i];
      if (f.empty()) continue;
      switch (i + 1) {
        case 1: r.SetEdit(f); break;
        case 2: r.SetFormatting(f); break;
        case 3: r.SetEnforcement(f); break;
        case 4: r.SetAlgorithmName(f); break;
        case 5: r.SetHashValue(f); break;
        case 6: r.SetSaltValue(f); break;
        case 7: r.SetSpinCount(f); break;
        case 8: r.SetCryptProviderType(f); break;
        case 9: r.SetCryptAlgorithmClass(f); break;
        case 10: r.SetCryptAlgorithmType(f); break;
        case 11: r.SetCryptAlgorithmSid(f); break;
        case 12: r.cryptProvider.Assign(f); break;
        case 13: r.SetAlgIdExt(f); break;
        case 14: r.algIdExtSource.Assign(f); break;
        case 15: r.SetCryptProviderTypeExt(f); break;
        case 16: r.providerTypeExtSource.Assign(f); break;
        case 17: r.SetProviderTypeNumber(f); break;
        case 18: {
          std::uint32_t id = 0;
          // A number that does not parse is taken as 0.
          r.SetAlgId(ParseUnsignedDecimal(f, &id) ? id : 0);
          break;
        }
        case 19: {
          std::uint32_t key = 0;
          r.legacyKey = ParseUnsignedDecimal(f, &key) ? key : 0;
          break;
        }
        // The loop bound leaves only field 20 for this case.
        default: r.SetKeyVerified(f); break;
      }
    }
    // Runs after the last field, so it sees everything the text supplied.
    r.Complete(allowNewHash);
    return platform::kS_OK;
  } catch (const std::bad_alloc&) {
    r.Clear();
    return platform::kE_OUTOFMEMORY;
  }
}

}  // namespace ql

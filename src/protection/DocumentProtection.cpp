// DocumentProtection.cpp - the record's clearing, its setters and its completion.
#include "protection/DocumentProtection.h"

#include <vector>

#include "frame/Base64.h"
#include "frame/NumberParsing.h"
#include "protection/ProtectionTables.h"

namespace ql {
namespace {

// The on/off rule of the protection setters: only "0", "false" and "off" are off.
std::uint8_t OnOff(std::u16string_view text) noexcept {
  // The comparison is exact, so "FALSE" and even an empty text count as on.
  return text == u"0" || text == u"false" || text == u"off" ? 0 : 1;
}

// An optional '+' and decimal digits to the end, modulo 2^32; anything else is 0.
std::uint32_t PlainUnsigned(std::u16string_view text) noexcept {
  std::uint32_t value = 0;
  return ParseUnsignedDecimal(text, &value) ? value : 0;
}

// Keeps the text and its number in step: a text that does not parse leaves the field empty and the
// number at -1, which Complete reads as no extension.
void SetHexText(std::u16string_view text, SecureText& field, std::int32_t& number) {
  field.Assign(text);
  std::uint32_t value = 0;
  if (ParseHexDigits(text, &value, 8)) {
    number = static_cast<std::int32_t>(value);
  } else {
    number = -1;
    field.clear();
  }
}

}  // namespace

void DocumentProtection::SetEdit(std::u16string_view text) {
  // The row number is stored as the EditKind itself, so the order of kEditKindNames must match the
  // enum; an unknown name means no restriction.
  const std::int32_t row = FindProtectionName(kEditKindNames, text);
  edit = row < 0 ? kNone : row;
}

void DocumentProtection::SetEnforcement(std::u16string_view text) { enforcement = OnOff(text); }
void DocumentProtection::SetFormatting(std::u16string_view text) { formatting = OnOff(text); }
void DocumentProtection::SetKeyVerified(std::u16string_view text) { keyVerified = OnOff(text); }

void DocumentProtection::SetAlgorithmName(std::u16string_view text) {
  // A zero length makes Complete take the length from the new algorithm's table row.
  digestLength = 0;
  algorithmName.Assign(text);
  algorithmIndex = FindProtectionName(kHashAlgorithms, text);
}

void DocumentProtection::SetHashValue(std::u16string_view text) {
  ClearHashValue();
  if (text.empty()) return;
  hashText.Assign(text);
  DecodeBase64Text(text, &hash);
  // The length comes from the decoded bytes, and Complete keeps it because it is not zero.
  digestLength = static_cast<std::uint32_t>(hash.size());
}

void DocumentProtection::SetSaltValue(std::u16string_view text) {
  ClearSaltValue();
  if (text.empty()) return;
  saltText.Assign(text);
  DecodeBase64Text(text, &salt);
  saltLength = static_cast<std::uint32_t>(salt.size());
}

void DocumentProtection::SetSpinCount(std::u16string_view text) {
  std::int32_t value = 0;
  // Malformed and negative counts become 0; the upper limit is checked later, in
  // ComputeSaltedHash.
  spinCount = ParseInt32(text, &value) && value >= 0 ? static_cast<std::uint32_t>(value) : 0;
}

void DocumentProtection::SetCryptProviderType(std::u16string_view text) {
  providerType = FindProtectionName(kProviderTypeNames, text);
}
void DocumentProtection::SetCryptAlgorithmClass(std::u16string_view text) {
  algorithmClass = FindProtectionName(kAlgorithmClassNames, text);
}
void DocumentProtection::SetCryptAlgorithmType(std::u16string_view text) {
  algorithmType = FindProtectionName(kAlgorithmTypeNames, text);
}

void DocumentProtection::SetCryptAlgorithmSid(std::u16string_view text) {
  std::int32_t value = 0;
  algorithmSid = ParseInt32(text, &value) && IsAcceptedSid(value) ? static_cast<std::uint32_t>(value) : 0;
}

void DocumentProtection::SetAlgIdExt(std::u16string_view text) { SetHexText(text, algIdExt, algIdExtNumber); }
void DocumentProtection::SetCryptProviderTypeExt(std::u16string_view text) {
  SetHexText(text, providerTypeExt, providerTypeExtNumber);
}

void DocumentProtection::SetProviderTypeNumber(std::u16string_view text) {
  providerTypeNumber = PlainUnsigned(text);
  // A type already set by name wins. Otherwise 1 selects row 2, "rsaFull", and 24 selects row 1,
  // "rsaAES"; other numbers leave it unset.
  if (providerType < 0) providerType = providerTypeNumber == 1 ? 2 : providerTypeNumber == 24 ? 1 : -1;
}

// Splits an ALG_ID into class, type and SID, filling in just the parts that are still unset. For
// example, 0x800E has the hash class bits 0x8000, type bits 0 and SID 14.
void DocumentProtection::SetAlgId(std::uint32_t id) {
  algId = id;
  if (algorithmClass < 0 && (id & 0xE000) == 0x8000) algorithmClass = 1;
  if (algorithmType < 0 && (id & 0x1E00) == 0) algorithmType = 1;
  if (algorithmSid == 0 && IsAcceptedSid(id & 0x1FF)) algorithmSid = id & 0x1FF;
}

void DocumentProtection::Complete(bool allowNewHash) {
  // NewSalt runs at most once: after a failure the index stays unset, and asking again
  // would never leave the loop.
  bool saltTried = false;
  // A pass with a known algorithm fills the gaps from its row and ends the loop. Without one, the
  // SID or a fresh salt supplies the index, and the next pass does the filling.
  for (;;) {
    if (algorithmIndex >= 0) {
      const HashAlgorithmRow& row = kHashAlgorithms[algorithmIndex];
      if (digestLength == 0) digestLength = row.digestLength;
      if (providerType < 0) providerType = row.providerType;
      if (algorithmSid == 0) algorithmSid = row.sid;
      break;
    }
    // An algorithm is derived just for the hash class with type "typeAny" and no extension id;
    // other combinations stay as they were given.
    if (algIdExtNumber != -1 || algorithmClass != 1 || algorithmType != 1) break;
    if (algorithmSid != 0) {
      const std::int32_t index = AlgorithmIndexForSid(algorithmSid);
      if (index < 0) break;
      algorithmIndex = index;
      algorithmName.Assign(std::u16string_view(kHashAlgorithms[index].name));
      continue;
    }
    if (!hashText.empty() || legacyKey == 0 || saltTried) break;
    saltTried = true;
    // Passing false for complete keeps NewSalt from calling back into this method. If the salt was
    // made but its hash failed, the index is set, so the loop goes on to fill the gaps, and the
    // cleared flag prevents a second attempt below.
    if (!platform::Succeeded(NewSalt(allowNewHash, false))) {
      allowNewHash = false;
      if (algorithmIndex < 0) break;
    }
  }
  // Serves a record that already named SHA-512 but has a legacy key and no hash. If the loop has
  // just made the hash, hashText is filled and this is skipped. A 16-byte salt is kept; another
  // length is replaced.
  if (allowNewHash && hashText.empty() && legacyKey != 0 && algorithmIndex == kSha512Index) {
    spinCount = 100000;
    if (saltLength != 16)
      NewSalt(true, false);
    else
      ComputeHash();
  }
  // The reverse of the mapping in SetProviderTypeNumber; "custom" and unset types leave the number
  // at 0.
  if (providerTypeNumber == 0 && providerTypeExt.empty()) {
    if (providerType == 1) providerTypeNumber = 24;
    else if (providerType == 2) providerTypeNumber = 1;
  }
  // Runs last, because the SID may have been filled in by the loop; SID 14 gives 0x800E.
  if (algId == 0 && algorithmSid != 0 && algIdExtNumber == -1 && algorithmClass == 1 && algorithmType == 1)
    SetAlgId(algorithmSid | 0x8000);
}

void DecodeBase64Text(std::u16string_view text, SecureBytes* out) {
  out->clear();
  SecureBuffer<char> narrow;
  for (char16_t c : text) {
    if (c == 0) break;
    if (c > 0xFF) return;
    narrow.Append(static_cast<char>(c));
  }
  // Sized once, so that the decoder never moves the bytes; wiped before it is released.
  std::vector<std::uint8_t> bytes;
  // Four characters give at most three bytes, and the extra 3 covers an incomplete last group: 88
  // characters reserve 69 bytes for a 64-byte hash.
  bytes.reserve(narrow.size() / 4 * 3 + 3);
  Base64Decode(narrow.data(), static_cast<std::uint32_t>(narrow.size()), &bytes);
  out->Assign(bytes.data(), bytes.size());
  platform::SecureZero(bytes.data(), bytes.size());
}

}  // namespace ql

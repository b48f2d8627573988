// PasswordFunctions.cpp - the password calls and the export's protection option.
#include "protection/PasswordFunctions.h"

#include <cstring>
#include <new>

#include "frame/TextServices.h"
#include "platform/GlobalMemory.h"
#include "protection/PasswordHash.h"
#include "protection/ProtectionText.h"

namespace ql {
namespace {

// The host's text, at most this long: a protection text is a few hundred units.
constexpr std::int64_t kMaxHostText = 1 << 20;

// Null gives -1 and an empty text 0, so callers test for less than 1 to catch both.
std::int64_t HostTextLength(const char16_t* text) noexcept {
  return text ? static_cast<std::int64_t>(WStrNLen(text, kMaxHostText)) : -1;
}

// The caller owns the returned block. Null means either an empty text or a failed allocation.
QM_HGLOBAL TextToHGlobal(const SecureText& text) noexcept {
  if (text.empty()) return nullptr;
  // The extra unit is the terminator; the copy below leaves it alone and the zero-initialised
  // block supplies it.
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  QM_HGLOBAL h = platform::GlobalAlloc(platform::kGMEM_FIXED | platform::kGMEM_ZEROINIT, bytes);
  if (h) std::memcpy(h, text.data(), text.size() * sizeof(char16_t));  // a fixed block is its own pointer
  return h;
}

}  // namespace

platform::HResult InitFromPassword(DocumentProtection* record, const char16_t* password) {
  record->Clear();
  if (!password || !*password) return platform::kS_OK;
  platform::HResult hr;
  try {
    // The key must be in the record before NewSalt runs, because NewSalt ends by hashing it
    // through ComputeHash.
    record->legacyKey = LegacyPasswordHash(password);
    hr = record->NewSalt(true, true);
  } catch (const std::bad_alloc&) {
    hr = platform::kE_OUTOFMEMORY;
  }
  // A failure leaves the defaults, not a key without its hash.
  if (!platform::Succeeded(hr)) record->Clear();
  return hr;
}

// Tries the cheapest proof first: the legacy key itself, then the salted hash of the key's text,
// then the salted hash of the password's own characters. The password must hold at least length
// units.
platform::HResult VerifyProtectionPassword(DocumentProtection* record, const char16_t* password, std::int32_t length) {
  DocumentProtection& r = *record;
  const bool hashMode = !r.hashText.empty() || r.IsLegacySha512();
  const std::uint32_t candidate = LegacyPasswordHash(password);
  if (candidate != 0 && candidate == r.legacyKey) return platform::kS_OK;
  // Without a hash the key alone decides, and a record with neither holds no password to compare
  // with.
  if (!hashMode) return r.legacyKey == 0 ? platform::kS_OK : platform::kE_FAIL;
  if (candidate != 0) {
    // A verified key is known to belong to the hash, so a different candidate is refused without
    // running the spin rounds.
    if (r.legacyKey != 0 && r.keyVerified) return platform::kE_FAIL;
    if (!r.hashText.empty()) {
      SecureBytes computed;
      if (platform::Succeeded(r.HashLegacyKey(&computed, candidate)) && EqualBytes(computed, r.hash)) {
        // The key that was found is stored as verified, so the next check of this record ends at
        // the key comparison above without hashing.
        r.legacyKey = candidate;
        r.keyVerified = 1;
        return platform::kS_OK;
      }
    }
  }
  // From here on the stored hash is taken to be made from the password's characters, not from its
  // legacy key, so both must be present.
  if (length <= 0 || r.hash.empty()) return platform::kE_FAIL;
  // The password's own UTF-16LE bytes, whatever the byte order of this machine.
  SecureBytes own;
  own.Resize(2 * static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) {
    // Low byte first: the letter A, 0x0041, becomes 41 00.
    own[2 * i] = static_cast<std::uint8_t>(password[i]);
    own[2 * i + 1] = static_cast<std::uint8_t>(password[i] >> 8);
  }
  SecureBytes computed;
  const platform::HResult hr = ComputeSaltedHash(r.algorithmIndex, r.saltLength ? r.salt.data() : nullptr,
                                                 static_cast<std::uint32_t>(r.salt.size()), own.data(),
                                                 static_cast<std::uint32_t>(own.size()), r.spinCount, &computed);
  if (!platform::Succeeded(hr) || computed.size() != r.digestLength) return platform::kE_FAIL;
  return EqualBytes(computed, r.hash) ? platform::kS_OK : platform::kE_FAIL;
}

// Returns 1 for a match and 0 otherwise.
int VerifyPasswordText(const char16_t* password, const char16_t* protectionText) noexcept {
  try {
    const std::int64_t passwordLength = HostTextLength(password);
    const std::int64_t textLength = HostTextLength(protectionText);
    // An absent or empty protection matches just an absent or empty password; the next line
    // refuses an empty password against a real protection.
    if (textLength < 1) return passwordLength < 1 ? 1 : 0;
    if (passwordLength < 1) return 0;
    DocumentProtection record;
    const SecureText text(protectionText, static_cast<std::size_t>(textLength));
    if (!platform::Succeeded(ParseProtectionRecord(&record, text.View(), false))) return 0;
    return platform::Succeeded(VerifyProtectionPassword(&record, password, static_cast<std::int32_t>(passwordLength)))
               ? 1
               : 0;
  } catch (...) {
    // Nothing may reach the host: every failure is a mismatch.
    return 0;
  }
}

QM_HGLOBAL EncryptPasswordText(const char16_t* password) noexcept {
  try {
    DocumentProtection record;
    // An absent or empty password is not an error: the record then holds the defaults, and these
    // are formatted. The host receives ownership of the block.
    if (!platform::Succeeded(InitFromPassword(&record, HostTextLength(password) < 1 ? nullptr : password)))
      return nullptr;
    SecureText text;
    if (!platform::Succeeded(FormatProtectionRecord(record, &text))) return nullptr;
    return TextToHGlobal(text);
  } catch (...) {
    // Nothing may reach the host: every failure gives no text.
    return nullptr;
  }
}

// Up to the point where the text has been parsed or hashed, the early returns leave the flags as
// the caller gave them.
void ReadProtectionOption(const char16_t* protectionText, std::uint32_t* flags, DocumentProtection* record) noexcept {
  try {
    const std::int64_t length = HostTextLength(protectionText);
    if (length < 1) return;
    const std::uint32_t given = *flags;
    // The ignore flag counts for a plain password alone; with the record flag set, the text is
    // still read.
    if ((given & kProtectionIgnored) && !(given & kProtectionIsRecord)) return;
    if (given & kProtectionIsRecord) {
      const SecureText text(protectionText, static_cast<std::size_t>(length));
      if (!platform::Succeeded(ParseProtectionRecord(record, text.View(), true))) return;
    } else if (!platform::Succeeded(InitFromPassword(record, protectionText))) {
      return;
    }
    *flags = given & 0x3FF;
    // Without hash bytes there is no password to enforce, so the export fields stay as the parser
    // or the defaults left them.
    if (record->hash.empty()) return;
    const bool formattingFree = given & kProtectionFormattingFree;
    const bool noEditRestriction = given & kProtectionNoEditRestriction;
    // With both formatting and editing free there is nothing to restrict, so the record is marked
    // and not enforced.
    if (formattingFree && noEditRestriction) {
      record->noRestriction = 1;
      return;
    }
    record->enforceOnExport = 1;
    record->enforcement = 1;
    record->formatting = formattingFree ? 0 : 1;
    // Free editing outranks forms, and read-only is the fallback. Flags 0x402 give kForms with
    // formatting restricted; 0x422 gives kNone with formatting restricted.
    record->edit = noEditRestriction               ? DocumentProtection::kNone
                   : (given & kProtectionForms) ? DocumentProtection::kForms
                                                   : DocumentProtection::kReadOnly;
  } catch (...) {
    // The export goes on without the protection.
    record->Clear();
  }
}

}  // namespace ql

// PasswordFunctions.h - what the host's password calls and the export's protection option
// do: a new protection from a password, checking a password against a protection, and
// turning the host's protection text or password into the record an export writes.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "protection/DocumentProtection.h"

namespace ql {

// A fresh protection: the password's legacy key, a random salt, SHA-512 with spin count
// 100000 and the hash of the key's text. An absent or empty password gives the defaults.
platform::HResult InitFromPassword(DocumentProtection* record, const char16_t* password);
// S_OK when the non-empty password matches the record, else E_FAIL.
platform::HResult VerifyProtectionPassword(DocumentProtection* record, const char16_t* password, std::int32_t length);

// The bodies of the exported VerifyPassword and EncryptPassword; they never throw.
int VerifyPasswordText(const char16_t* password, const char16_t* protectionText) noexcept;
QM_HGLOBAL EncryptPasswordText(const char16_t* password) noexcept;

// The host's protection flags as the export reads them.
inline constexpr std::uint32_t kProtectionIsRecord = 0x400;
inline constexpr std::uint32_t kProtectionIgnored = 0x800;
inline constexpr std::uint32_t kProtectionNoEditRestriction = 0x20;
inline constexpr std::uint32_t kProtectionForms = 0x2;
inline constexpr std::uint32_t kProtectionFormattingFree = 0x100;

// The exporter's protection option: the host's text (a protection text with flag 0x400, a
// plain password without it) into record, the flags cut to their bits 0x3FF. Drops the
// protection silently when the text does not parse or the password cannot be hashed.
void ReadProtectionOption(const char16_t* protectionText, std::uint32_t* flags, DocumentProtection* record) noexcept;

}  // namespace ql

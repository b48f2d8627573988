// PasswordHash.h - the password verifiers of document protection: the 32-bit legacy key,
// its text form, the salted and iterated hash over the platform's cryptographic service,
// and the random salt.
#pragma once

#include <cstdint>

#include "platform/Types.h"
#include "protection/SecureBuffer.h"

namespace ql {

// Spin counts above this are refused: a document must not make a verification run for hours.
inline constexpr std::uint32_t kMaxSpinCount = 10000000;
inline constexpr std::uint32_t kNewSpinCount = 100000;

// The ECMA-376 legacy key of at most the password's first 15 characters; 0 for none.
std::uint32_t LegacyPasswordHash(const char16_t* password) noexcept;
// The key as 8 upper-case hexadecimal digits, least significant byte first, as the 16
// bytes of their UTF-16LE form.
void LegacyKeyText(std::uint32_t key, SecureBytes* out);

// H(...H(H(salt || input) || 0) || 1 ... || spinCount-1) under the algorithm of that index;
// out is exactly the digest on success and empty on failure. Algorithms the engine does not
// serve and spin counts above kMaxSpinCount give E_INVALIDARG.
platform::HResult ComputeSaltedHash(std::int32_t algorithmIndex, const std::uint8_t* salt, std::uint32_t saltLength,
                                    const void* input, std::uint32_t inputLength, std::uint32_t spinCount,
                                    SecureBytes* out);
// The iteration in place over buffer: the first dataLength bytes are hashed, then each round
// hashes the digest followed by the round number (u32, little-endian). The buffer holds at
// least max(dataLength, hashLength + 4) bytes.
platform::HResult IterateHash(std::uint8_t* buffer, std::uint32_t providerType, std::uint32_t algId,
                              std::uint32_t hashLength, std::uint32_t dataLength, std::uint32_t spinCount);
// 16 random bytes; a failing generator is reported and leaves out as it was.
platform::HResult GenerateRandomSalt(std::uint8_t out[16]) noexcept;

// Compares in time that depends on the lengths only.
bool EqualBytes(const SecureBytes& a, const SecureBytes& b) noexcept;

}  // namespace ql

// PasswordHash.cpp - the legacy key, the iterated hash and the record's salt and hash.
#include "protection/PasswordHash.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "frame/Base64.h"
#include "frame/ModuleState.h"
#include "platform/Crypto.h"
#include "protection/DocumentProtection.h"
#include "protection/ProtectionTables.h"

namespace ql {
namespace {

// ECMA-376's initial codes by password length (1 to 15) and its encryption matrix.
constexpr std::uint16_t kInitialCode[15] = {0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E,
                                            0x1872, 0xE139, 0xD40F, 0x84F9, 0x280C, 0xA96A, 0x4EC3};
// One row per character position, counted from the end of the password, and one column for each of
// the bits 0 to 6.
constexpr std::uint16_t kEncryptionMatrix[15][7] = {
    {0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09}, {0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF},
    {0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0}, {0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40},
    {0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5}, {0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A},
    {0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9}, {0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0},
    {0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC}, {0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10},
    {0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168}, {0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C},
    {0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD}, {0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC},
    {0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4},
};

// Rotates left within 15 bits, so bit 14 returns as bit 0: 0x4001 becomes 0x0003.
std::uint32_t Rotate15(std::uint32_t v) noexcept { return ((v << 1) & 0x7FFF) | ((v >> 14) & 1); }

// Records a failure in the module state and passes the result through; a success does not erase an
// earlier failure.
platform::HResult Remember(platform::HResult hr) noexcept {
  if (!platform::Succeeded(hr)) TheModuleState().lastCryptError = static_cast<std::uint32_t>(hr);
  return hr;
}

}  // namespace

// Builds a 32-bit key from two 16-bit halves, using the first 15 units at most, so longer
// passwords that share them get the same key. Null or empty gives 0, which the callers read as no
// key. The password "A" gives 0xB915CEC8.
std::uint32_t LegacyPasswordHash(const char16_t* password) noexcept {
  if (!password) return 0;
  std::uint8_t bytes[15];
  std::uint32_t n = 0;
  for (; n < 15 && password[n]; ++n) {
    const char16_t c = password[n];
    // The low byte is used unless it is zero, then the high byte: U+0100 gives 0x01. The unit is
    // not NUL here, so the result is not zero.
    bytes[n] = static_cast<std::uint8_t>((c & 0xFF) ? (c & 0xFF) : (c >> 8));
  }
  if (n == 0) return 0;
  std::uint32_t high = kInitialCode[n - 1];
  // The rows are aligned to the end of the password: with three characters they are 12, 13 and 14.
  // Bit 7 of a character does not affect this half.
  for (std::uint32_t i = 0; i < n; ++i)
    for (std::uint32_t j = 0; j < 7; ++j)
      if (bytes[i] & (1u << j)) high ^= kEncryptionMatrix[15 - n + i][j];
  std::uint32_t low = bytes[n - 1];
  // Walks from the last character but one back to the first; testing before the decrement keeps
  // the unsigned index from wrapping, and one character skips the loop.
  for (std::uint32_t i = n - 1; i-- > 0;) low = Rotate15(low) ^ bytes[i];
  low = Rotate15(low) ^ n ^ 0xCE4B;
  platform::SecureZero(bytes, sizeof bytes);
  return (high & 0xFFFF) << 16 | (low & 0xFFFF);
}

// Writes the key as eight uppercase hex digits in UTF-16LE, least significant byte first:
// 0xB915CEC8 becomes the text C8CE15B9 in 16 bytes.
void LegacyKeyText(std::uint32_t key, SecureBytes* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out->Resize(16);
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint32_t b = (key >> (8 * i)) & 0xFF;
    (*out)[4 * i] = static_cast<std::uint8_t>(kHex[b >> 4]);
    (*out)[4 * i + 1] = 0;
    (*out)[4 * i + 2] = static_cast<std::uint8_t>(kHex[b & 0xF]);
    (*out)[4 * i + 3] = 0;
  }
}

// Hashes in place: the digest overwrites the start of the buffer, and each round hashes the last
// digest followed by the round number. The buffer must hold the larger of dataLength and
// hashLength + 4 bytes.
platform::HResult IterateHash(std::uint8_t* buffer, std::uint32_t providerType, std::uint32_t algId,
                              std::uint32_t hashLength, std::uint32_t dataLength, std::uint32_t spinCount) {
  platform::DigestProvider provider;
  platform::HResult hr = provider.Acquire(providerType);
  if (!platform::Succeeded(hr)) return Remember(hr);
  hr = provider.Digest(algId, buffer, dataLength, buffer, hashLength);
  for (std::uint32_t r = 0; platform::Succeeded(hr) && r < spinCount; ++r) {
    // The round number starts at 0 and is stored low byte first on every machine; round 258 gives
    // 02 01 00 00.
    const std::uint8_t round[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8),
                                   static_cast<std::uint8_t>(r >> 16), static_cast<std::uint8_t>(r >> 24)};
    std::memcpy(buffer + hashLength, round, 4);
    hr = provider.Digest(algId, buffer, hashLength + 4, buffer, hashLength);
  }
  return Remember(hr);
}

// Hashes the salt followed by the input, then runs the spin rounds. On failure out is left empty.
platform::HResult ComputeSaltedHash(std::int32_t algorithmIndex, const std::uint8_t* salt, std::uint32_t saltLength,
                                    const void* input, std::uint32_t inputLength, std::uint32_t spinCount,
                                    SecureBytes* out) {
  out->clear();
  if (algorithmIndex < 0 || algorithmIndex >= kHashAlgorithmCount) return platform::kE_INVALIDARG;
  const HashAlgorithmRow& row = kHashAlgorithms[algorithmIndex];
  // A row without a digest length or algorithm id cannot be computed, and the spin limit bounds
  // the running time.
  if (row.digestLength == 0 || row.algId == 0 || spinCount > kMaxSpinCount) return platform::kE_INVALIDARG;
  if (!salt) saltLength = 0;
  if (!input) inputLength = 0;
  // Added in 64 bits, so that two large lengths cannot wrap round before the check.
  const std::uint64_t data = std::uint64_t(saltLength) + inputLength;
  if (data > 0xFFFFFFFFu) return platform::kE_INVALIDARG;
  // The buffer serves both the first input and the later rounds: a 16-byte salt and 16 bytes of
  // key text need 32, but SHA-512 rounds need 64 + 4, so 68 are taken.
  out->Resize(static_cast<std::size_t>(std::max<std::uint64_t>(data, row.digestLength + 4)));
  if (saltLength) std::memcpy(out->data(), salt, saltLength);
  if (inputLength) std::memcpy(out->data() + saltLength, input, inputLength);
  const platform::HResult hr = IterateHash(out->data(), row.platformProvider, row.algId, row.digestLength,
                                           static_cast<std::uint32_t>(data), spinCount);
  if (!platform::Succeeded(hr)) {
    out->clear();
    return hr;
  }
  // Cuts off the last round number and any input left behind the digest.
  out->Resize(row.digestLength);
  return platform::kS_OK;
}

platform::HResult GenerateRandomSalt(std::uint8_t out[16]) noexcept {
  return Remember(platform::GenerateRandom(out, 16));
}

bool EqualBytes(const SecureBytes& a, const SecureBytes& b) noexcept {
  if (a.size() != b.size()) return false;
  volatile std::uint8_t differ = 0;
  // There is no early exit, so the time does not tell where the first difference lies; volatile
  // keeps the compiler from adding one.
  for (std::size_t i = 0; i < a.size(); ++i) differ = differ | (a[i] ^ b[i]);
  return differ == 0;
}

platform::HResult DocumentProtection::HashLegacyKey(SecureBytes* out, std::uint32_t key) const {
  out->clear();
  // Zero stands for no key, so there is nothing to hash.
  if (key == 0) return platform::kE_INVALIDARG;
  SecureBytes text;
  LegacyKeyText(key, &text);
  return ComputeSaltedHash(algorithmIndex, saltLength ? salt.data() : nullptr, saltLength ? static_cast<std::uint32_t>(salt.size()) : 0,
                           text.data(), static_cast<std::uint32_t>(text.size()), spinCount, out);
}

platform::HResult DocumentProtection::ComputeHash() {
  SecureBytes result;
  // The result goes into a local first, so a failure leaves the old hash and its text in place and
  // just marks the key as not verified.
  const platform::HResult hr = HashLegacyKey(&result, legacyKey);
  keyVerified = platform::Succeeded(hr) ? 1 : 0;
  if (!platform::Succeeded(hr)) return hr;
  ClearHashValue();
  if (!result.empty()) {
    std::u16string text;
    // 64 bytes reserve 89 units for 88 characters of Base64.
    text.reserve((result.size() + 2) / 3 * 4 + 1);  // no move of the text while it is written
    Base64EncodeW(result.data(), static_cast<std::uint32_t>(result.size()), &text);
    hashText.Assign(text);
    platform::SecureZero(text.data(), text.size() * sizeof(char16_t));
    hash = std::move(result);
    digestLength = static_cast<std::uint32_t>(hash.size());
  }
  return hr;
}

platform::HResult DocumentProtection::NewSalt(bool computeHash, bool complete) {
  std::uint8_t fresh[16] = {};
  const platform::HResult hr = GenerateRandomSalt(fresh);
  // Returns before the record is touched, so a failed random call keeps the old salt and
  // algorithm.
  if (!platform::Succeeded(hr)) return hr;
  ClearSaltValue();
  salt.Assign(fresh, sizeof fresh);
  saltLength = 16;
  std::u16string text;
  text.reserve(32);
  Base64EncodeW(fresh, sizeof fresh, &text);
  saltText.Assign(text);
  platform::SecureZero(text.data(), text.size() * sizeof(char16_t));
  platform::SecureZero(fresh, sizeof fresh);
  spinCount = kNewSpinCount;
  // Zeroed so that the length of an earlier algorithm does not survive; Complete or ComputeHash
  // sets the new one.
  digestLength = 0;
  algorithmName.Assign(std::u16string_view(u"SHA-512"));
  algorithmIndex = kSha512Index;
  // The algorithm index must be set by now. With it and the false argument, Complete fills in the
  // provider fields and cannot call NewSalt again.
  if (complete) Complete(false);
  return computeHash ? ComputeHash() : platform::kS_OK;
}

}  // namespace ql

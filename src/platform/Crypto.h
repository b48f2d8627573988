// Crypto.h - the cryptographic service of document protection: one-shot digests through a
// provider context, random bytes and zeroing that the compiler may not drop. Seams let
// tests fix the random bytes and make the generator or a digest fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

namespace ql::platform {

// Provider types and hash identifiers, with the values the Windows service gives them.
constexpr std::uint32_t kPROV_RSA_FULL = 1;
constexpr std::uint32_t kPROV_RSA_AES = 24;
constexpr std::uint32_t kCALG_MD2 = 0x8001, kCALG_MD4 = 0x8002, kCALG_MD5 = 0x8003, kCALG_SHA1 = 0x8004;
constexpr std::uint32_t kCALG_SHA_256 = 0x800C, kCALG_SHA_384 = 0x800D, kCALG_SHA_512 = 0x800E;
// What a call reports when the algorithm is not one of the seven, or a seam makes it fail.
constexpr HResult kNTE_BAD_ALGID = static_cast<HResult>(0x80090008u);
constexpr HResult kNTE_FAIL = static_cast<HResult>(0x80090020u);

// One provider context, acquired once and used for many digests (a verifier's rounds).
class DigestProvider {
public:
  DigestProvider() = default;
  DigestProvider(const DigestProvider&) = delete;
  DigestProvider& operator=(const DigestProvider&) = delete;
  ~DigestProvider();

  // The context of that provider type, without a key container.
  HResult Acquire(std::uint32_t providerType) noexcept;
  // The digest of data[0, length) into out, which must hold exactly the digest's size;
  // out may be data itself.
  HResult Digest(std::uint32_t algId, const std::uint8_t* data, std::uint32_t length, std::uint8_t* out,
                 std::uint32_t outLength) noexcept;

private:
  std::uintptr_t m_context = 0;
};

// length bytes from the system's generator; a failure is reported, never zeros in its place.
HResult GenerateRandom(std::uint8_t* out, std::uint32_t length) noexcept;

// Overwrites the bytes with zeros in a way the optimiser keeps.
void SecureZero(void* p, std::size_t bytes) noexcept;

struct CryptoSeams {
  const std::uint8_t* fixedRandom = nullptr;  // when set, GenerateRandom copies from here
  bool failRandom = false;
  std::int64_t digestsUntilFailure = -1;  // the digest after this many succeeds fails; -1 never
};
// Test seams; production code never sets them.
inline CryptoSeams& TheCryptoSeams() noexcept {
  static CryptoSeams seams;
  return seams;
}

}  // namespace ql::platform

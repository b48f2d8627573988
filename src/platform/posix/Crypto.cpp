// Crypto.cpp - digests through nettle, random bytes from getrandom.
#include "platform/Crypto.h"

#include <cerrno>
#include <cstring>
#include <string.h>
#include <sys/random.h>

#include <nettle/md2.h>
#include <nettle/md4.h>
#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>

namespace ql::platform {
namespace {

// Computes message digests with nettle and fills buffers with random bytes, while the test seams
// can force a failure or fixed bytes. A caller acquires a provider type first, because Digest
// checks each request against the type kept in m_context. Digest then picks the nettle functions
// for the algorithm, and Run takes them through init, update and digest. Run wipes the context
// before it returns, since it holds state derived from the data.
template <class Context>
void Run(void (*init)(Context*), void (*update)(Context*, std::size_t, const std::uint8_t*),
         void (*digest)(Context*, std::size_t, std::uint8_t*), const std::uint8_t* data, std::uint32_t length,
         std::uint8_t* out, std::uint32_t outLength) noexcept {
  Context context;
  init(&context);
  update(&context, length, data);
  digest(&context, outLength, out);
  SecureZero(&context, sizeof context);
}

// The digest size of an identifier, 0 for one that is not served.
std::uint32_t DigestSize(std::uint32_t algId) noexcept {
  switch (algId) {
    case kCALG_MD2: return MD2_DIGEST_SIZE;
    case kCALG_MD4: return MD4_DIGEST_SIZE;
    case kCALG_MD5: return MD5_DIGEST_SIZE;
    case kCALG_SHA1: return SHA1_DIGEST_SIZE;
    case kCALG_SHA_256: return SHA256_DIGEST_SIZE;
    case kCALG_SHA_384: return SHA384_DIGEST_SIZE;
    case kCALG_SHA_512: return SHA512_DIGEST_SIZE;
    default: return 0;
  }
}

}  // namespace

DigestProvider::~DigestProvider() = default;

HResult DigestProvider::Acquire(std::uint32_t providerType) noexcept {
  // A refused type leaves m_context as it was, so an earlier successful Acquire stays in force.
  if (providerType != kPROV_RSA_FULL && providerType != kPROV_RSA_AES) return kNTE_BAD_ALGID;
  m_context = providerType;
  return kS_OK;
}

HResult DigestProvider::Digest(std::uint32_t algId, const std::uint8_t* data, std::uint32_t length,
                               std::uint8_t* out, std::uint32_t outLength) noexcept {
  CryptoSeams& seams = TheCryptoSeams();
  // With a count of 2, two calls get past this point and the third fails, as do later ones while
  // the count stays 0. Requests refused further down use up the count too.
  if (seams.digestsUntilFailure == 0) return kNTE_FAIL;
  if (seams.digestsUntilFailure > 0) --seams.digestsUntilFailure;
  // The Windows providers serve MD2 to SHA-1 in the full RSA provider and the SHA-2 family in
  // the AES one; the same split here keeps both platforms refusing the same requests.
  const bool aes = algId >= kCALG_SHA_256;
  if (m_context == 0 || (aes && m_context != kPROV_RSA_AES)) return kNTE_BAD_ALGID;
  // The size must match exactly, 20 bytes for SHA-1, so no digest is cut short. The test for 0 is
  // needed as well: an unserved identifier with outLength 0 would otherwise pass.
  if (DigestSize(algId) == 0 || outLength != DigestSize(algId)) return kNTE_BAD_ALGID;
  switch (algId) {
    case kCALG_MD2: Run<md2_ctx>(md2_init, md2_update, md2_digest, data, length, out, outLength); break;
    case kCALG_MD4: Run<md4_ctx>(md4_init, md4_update, md4_digest, data, length, out, outLength); break;
    case kCALG_MD5: Run<md5_ctx>(md5_init, md5_update, md5_digest, data, length, out, outLength); break;
    case kCALG_SHA1: Run<sha1_ctx>(sha1_init, sha1_update, sha1_digest, data, length, out, outLength); break;
    case kCALG_SHA_256: Run<sha256_ctx>(sha256_init, sha256_update, sha256_digest, data, length, out, outLength); break;
    // SHA-384 is SHA-512 with other starting values and a shorter result, so it shares the context
    // and the update function.
    case kCALG_SHA_384: Run<sha512_ctx>(sha384_init, sha512_update, sha384_digest, data, length, out, outLength); break;
    default: Run<sha512_ctx>(sha512_init, sha512_update, sha512_digest, data, length, out, outLength); break;
  }
  return kS_OK;
}

HResult GenerateRandom(std::uint8_t* out, std::uint32_t length) noexcept {
  const CryptoSeams& seams = TheCryptoSeams();
  // A forced failure wins over fixed bytes; fixedRandom must hold at least `length` bytes.
  if (seams.failRandom) return kNTE_FAIL;
  if (seams.fixedRandom) {
    std::memcpy(out, seams.fixedRandom, length);
    return kS_OK;
  }
  std::uint32_t done = 0;
  while (done < length) {
    const ssize_t n = ::getrandom(out + done, length - done, 0);
    if (n < 0) {
      // A signal interrupted the call before it delivered anything, so it is repeated with `done`
      // unchanged. After another error, `out` may be partly filled.
      if (errno == EINTR) continue;
      return kE_FAIL;
    }
    done += static_cast<std::uint32_t>(n);  // a short read asks again for the rest
  }
  return kS_OK;
}

void SecureZero(void* p, std::size_t bytes) noexcept {
  // A plain memset of memory that is not read again, such as the context in Run, may be dropped by
  // the compiler; explicit_bzero is not.
  if (p && bytes) ::explicit_bzero(p, bytes);
}

}  // namespace ql::platform

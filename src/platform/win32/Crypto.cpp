// Crypto.cpp - digests and random bytes through the Windows cryptographic service provider.
#include "platform/Crypto.h"

#include <cstring>

#include <wincrypt.h>

namespace ql::platform {
namespace {

// Computes digests and random bytes through CryptoAPI and reports failures as HRESULTs, so that
// Win32 error 5 becomes 0x80070005. Acquire must succeed before Digest can hash, since the
// provider context is kept in the object until the next Acquire or the destructor. Shared seams
// can force failures or supply fixed random bytes before the system is asked.
HResult LastError() noexcept {
  const DWORD e = ::GetLastError();
  return e == 0 ? kE_FAIL : static_cast<HResult>(0x80070000u | (e & 0xFFFFu));
}

}  // namespace

DigestProvider::~DigestProvider() {
  if (m_context) ::CryptReleaseContext(static_cast<HCRYPTPROV>(m_context), 0);
}

HResult DigestProvider::Acquire(std::uint32_t providerType) noexcept {
  if (m_context) ::CryptReleaseContext(static_cast<HCRYPTPROV>(m_context), 0);
  // Cleared before the new attempt, so a failed Acquire leaves no released handle behind for
  // Digest or the destructor.
  m_context = 0;
  HCRYPTPROV context = 0;
  if (!::CryptAcquireContextW(&context, nullptr, nullptr, providerType, CRYPT_VERIFYCONTEXT)) return LastError();
  m_context = static_cast<std::uintptr_t>(context);
  return kS_OK;
}

HResult DigestProvider::Digest(std::uint32_t algId, const std::uint8_t* data, std::uint32_t length,
                               std::uint8_t* out, std::uint32_t outLength) noexcept {
  CryptoSeams& seams = TheCryptoSeams();
  if (seams.digestsUntilFailure == 0) return kNTE_FAIL;
  // A value of 2 lets two digests through and fails the third; it then stays at 0 and later calls
  // fail too.
  if (seams.digestsUntilFailure > 0) --seams.digestsUntilFailure;
  if (!m_context) return kNTE_BAD_ALGID;
  HCRYPTHASH hash = 0;
  if (!::CryptCreateHash(static_cast<HCRYPTPROV>(m_context), algId, 0, 0, &hash)) return LastError();
  HResult hr = kS_OK;
  DWORD size = outLength;
  // outLength must equal the algorithm's digest size. The error is read before the hash is
  // destroyed, because that call may change the last error.
  if (!::CryptHashData(hash, data, length, 0) || !::CryptGetHashParam(hash, HP_HASHVAL, out, &size, 0))
    hr = LastError();
  else if (size != outLength)
    hr = kNTE_BAD_ALGID;
  ::CryptDestroyHash(hash);
  return hr;
}

HResult GenerateRandom(std::uint8_t* out, std::uint32_t length) noexcept {
  const CryptoSeams& seams = TheCryptoSeams();
  if (seams.failRandom) return kNTE_FAIL;
  if (seams.fixedRandom) {
    // The fixed buffer must hold at least length bytes.
    std::memcpy(out, seams.fixedRandom, length);
    return kS_OK;
  }
  HCRYPTPROV context = 0;
  if (!::CryptAcquireContextW(&context, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return LastError();
  const HResult hr = ::CryptGenRandom(context, length, out) ? kS_OK : LastError();
  ::CryptReleaseContext(context, 0);
  return hr;
}

void SecureZero(void* p, std::size_t bytes) noexcept {
  // Unlike a plain memset, SecureZeroMemory is not removed by the optimiser when the memory is not
  // read again.
  if (p && bytes) ::SecureZeroMemory(p, bytes);
}

}  // namespace ql::platform

// ProtectionTestSupport.h - what the protection suites share: texts as UTF-16, hex forms of
// byte buffers, and a scope that fixes the random bytes or makes the service fail.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Crypto.h"
#include "protection/SecureBuffer.h"

namespace ql::test {

inline std::string Hex(const SecureBytes& bytes) {
  std::string s;
  char two[3];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    s += two;
  }
  return s;
}

inline std::u16string Text(const SecureText& t) { return std::u16string(t.View()); }

// The salt 00 01 ... 0F, for texts that tests can compare.
inline constexpr std::uint8_t kFixedSalt[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Seams for the scope of a test; the service is itself again afterwards.
class CryptoSeamScope {
public:
  CryptoSeamScope() = default;
  CryptoSeamScope(const CryptoSeamScope&) = delete;
  CryptoSeamScope& operator=(const CryptoSeamScope&) = delete;
  ~CryptoSeamScope() { platform::TheCryptoSeams() = {}; }
  CryptoSeamScope& FixedSalt() {
    platform::TheCryptoSeams().fixedRandom = kFixedSalt;
    return *this;
  }
  CryptoSeamScope& FailRandom() {
    platform::TheCryptoSeams().failRandom = true;
    return *this;
  }
  CryptoSeamScope& FailDigestAfter(std::int64_t n) {
    platform::TheCryptoSeams().digestsUntilFailure = n;
    return *this;
  }
};

}  // namespace ql::test

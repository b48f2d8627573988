// CryptoTest.cpp - the platform's digests against their published test vectors, random bytes
// and the seams.
#include "platform/Crypto.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace ql::platform {
namespace {

// Checks digests, random bytes and memory clearing by comparing results with known values, using
// hex text for the digests so that a mismatch can be read. A provider must acquire a context
// before it can digest, and the tests stop at once if that fails. The failures that cannot be
// provoked from outside come from a shared seams object, which the test that uses it sets and then
// resets.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char two[3];
  for (std::uint8_t b : bytes) {
    // Two digits and the closing null fill the buffer exactly; the padding keeps a leading zero,
    // so 10 becomes "0a" and not "a".
    std::snprintf(two, sizeof two, "%02x", b);
    s += two;
  }
  return s;
}

struct DigestCase {
  const char* name;
  // The size counts bytes, so the expected text is twice as long: 20 for SHA-1 means 40 digits.
  std::uint32_t provider, algId, size;
  const char* message;
  const char* digest;
};
// RFC 1319 (MD2), RFC 1320 (MD4), RFC 1321 (MD5), FIPS 180 examples for the SHA family.
constexpr DigestCase kDigests[] = {
    {"Md2Empty", kPROV_RSA_FULL, kCALG_MD2, 16, "", "8350e5a3e24c153df2275c9f80692773"},
    {"Md2MessageDigest", kPROV_RSA_FULL, kCALG_MD2, 16, "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
    {"Md4Abc", kPROV_RSA_FULL, kCALG_MD4, 16, "abc", "a448017aaf21d8525fc10ae87aa6729d"},
    {"Md4MessageDigest", kPROV_RSA_FULL, kCALG_MD4, 16, "message digest", "d9130a8164549fe818874806e1c7014b"},
    {"Md5Abc", kPROV_RSA_FULL, kCALG_MD5, 16, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"Sha1Abc", kPROV_RSA_FULL, kCALG_SHA1, 20, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"Sha256Abc", kPROV_RSA_AES, kCALG_SHA_256, 32, "abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"Sha384Abc", kPROV_RSA_AES, kCALG_SHA_384, 48, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {"Sha512Abc", kPROV_RSA_AES, kCALG_SHA_512, 64, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
     "454d4423643ce80e2a9ac94fa54ca49f"},
};
class DigestTest : public ::testing::TestWithParam<DigestCase> {};
TEST_P(DigestTest, MatchesThePublishedDigest) {
  const DigestCase& c = GetParam();
  DigestProvider provider;
  ASSERT_EQ(provider.Acquire(c.provider), kS_OK);
  const std::string m = c.message;
  std::vector<std::uint8_t> out(c.size);
  ASSERT_EQ(provider.Digest(c.algId, reinterpret_cast<const std::uint8_t*>(m.data()), static_cast<std::uint32_t>(m.size()),
                            out.data(), c.size),
            kS_OK);
  EXPECT_EQ(Hex(out), c.digest);
}
INSTANTIATE_TEST_SUITE_P(Rows, DigestTest, ::testing::ValuesIn(kDigests),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CryptoTest, DigestInPlaceOverItsInput) {
  DigestProvider provider;
  ASSERT_EQ(provider.Acquire(kPROV_RSA_AES), kS_OK);
  std::vector<std::uint8_t> buffer(64, 0);
  buffer[0] = 'a', buffer[1] = 'b', buffer[2] = 'c';
  // Input and output are the same buffer: the 3 bytes of "abc" are overwritten by 64 bytes of
  // digest, so the message must be taken in before the result is written. Comparing 16 digits
  // checks the first 8 bytes against the published value.
  ASSERT_EQ(provider.Digest(kCALG_SHA_512, buffer.data(), 3, buffer.data(), 64), kS_OK);
  EXPECT_EQ(Hex(buffer).substr(0, 16), "ddaf35a193617aba");
}

TEST(CryptoTest, RefusesWhatIsNotServed) {
  DigestProvider none;
  std::uint8_t out[64] = {};
  EXPECT_FALSE(Succeeded(none.Digest(kCALG_SHA1, out, 0, out, 20))) << "no context acquired";
  DigestProvider provider;
  ASSERT_EQ(provider.Acquire(kPROV_RSA_AES), kS_OK);
  // The context is valid here, so the refusal can come only from the algorithm identifier.
  EXPECT_FALSE(Succeeded(provider.Digest(0x8005, out, 0, out, 20))) << "an identifier that is no hash";
}

TEST(CryptoTest, RandomBytesDifferAndSeamsApply) {
  std::uint8_t a[16] = {}, b[16] = {};
  ASSERT_EQ(GenerateRandom(a, 16), kS_OK);
  ASSERT_EQ(GenerateRandom(b, 16), kS_OK);
  // Two honest draws of 16 bytes agree with a chance of 1 in 2^128, so equality means that the
  // generator repeats itself.
  EXPECT_NE(std::vector<std::uint8_t>(a, a + 16), std::vector<std::uint8_t>(b, b + 16));

  // This is a reference to state shared by the whole program; unless it is reset, later tests
  // would fail as well.
  CryptoSeams& seams = TheCryptoSeams();
  seams.failRandom = true;
  std::uint8_t kept[16] = {7};
  EXPECT_FALSE(Succeeded(GenerateRandom(kept, 16)));
  EXPECT_EQ(kept[0], 7) << "a failing generator leaves the bytes alone";
  seams = {};

  DigestProvider provider;
  ASSERT_EQ(provider.Acquire(kPROV_RSA_FULL), kS_OK);
  // The count is of digests still allowed: with 1 the first call succeeds and the second fails.
  seams.digestsUntilFailure = 1;
  std::uint8_t out[20];
  EXPECT_EQ(provider.Digest(kCALG_SHA1, out, 0, out, 20), kS_OK);
  EXPECT_FALSE(Succeeded(provider.Digest(kCALG_SHA1, out, 0, out, 20)));
  // Put back last, after the second digest has failed, so that the provider works again for other
  // tests.
  seams = {};
}

TEST(CryptoTest, SecureZeroClears) {
  std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  SecureZero(bytes, sizeof bytes);
  for (std::uint8_t b : bytes) EXPECT_EQ(b, 0);
  // A null pointer with a length that is not 0 must be passed over without a write.
  SecureZero(nullptr, 4);
}

}  // namespace
}  // namespace ql::platform

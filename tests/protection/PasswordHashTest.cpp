// PasswordHashTest.cpp - the legacy key and its text, the iterated hash against values
// computed independently (tests/protection/hash_vectors.py), and the refusals.
#include "protection/PasswordHash.h"

#include <gtest/gtest.h>

#include "protection/DocumentProtection.h"
#include "protection/ProtectionTestSupport.h"

namespace ql {
namespace {

using test::Hex;

// A password with the 32-bit key it must give.
struct KeyCase {
  const char* name;
  const char16_t* password;
  std::uint32_t key;
};
// Null and empty passwords both give 0, the value that stands for no key and that HashLegacyKey
// refuses.
constexpr KeyCase kKeys[] = {
    {"Example", u"Example", 0x64CEED7E},
    {"Empty", u"", 0},
    {"Null", nullptr, 0},
};
// The table's tests run as Rows/LegacyKeyTest, apart from the plain tests that share the name.
class LegacyKeyTest : public ::testing::TestWithParam<KeyCase> {};
TEST_P(LegacyKeyTest, IsTheStandardsKey) {
  EXPECT_EQ(LegacyPasswordHash(GetParam().password), GetParam().key);
}
INSTANTIATE_TEST_SUITE_P(Rows, LegacyKeyTest, ::testing::ValuesIn(kKeys),
                         [](const auto& i) { return std::string(i.param.name); });

// The first pair differs from the sixteenth character on and gives equal keys. The second pair, 14
// against 15 characters, shows that the fifteenth still counts.
TEST(LegacyKeyTest, OnlyTheFirstFifteenCharactersCount) {
  EXPECT_EQ(LegacyPasswordHash(u"abcdefghijklmnopqrst"), LegacyPasswordHash(u"abcdefghijklmno"));
  EXPECT_NE(LegacyPasswordHash(u"abcdefghijklmn"), LegacyPasswordHash(u"abcdefghijklmno"));
}

// Characters are reduced to one byte before hashing. U+3000 has low byte 0, so its high byte 0x30,
// the digit 0, is used; U+3041 has low byte 0x41, the letter A.
TEST(LegacyKeyTest, ACharacterWithAZeroLowByteGivesItsHighByte) {
  EXPECT_EQ(LegacyPasswordHash(u"\u3000"), LegacyPasswordHash(u"0"));
  EXPECT_EQ(LegacyPasswordHash(u"\u3041"), LegacyPasswordHash(u"A")) << "else the low byte";
}

// The key's bytes are written from the lowest up: 0x12345678 becomes 78 56 34 12, thus the text
// "78563412", with two bytes for each digit.
TEST(LegacyKeyTest, KeyTextIsLowByteFirstUpperCaseUtf16le) {
  SecureBytes text;
  LegacyKeyText(0x12345678, &text);
  ASSERT_EQ(text.size(), 16u);
  const std::uint8_t expected[16] = {'7', 0, '8', 0, '5', 0, '6', 0, '3', 0, '4', 0, '1', 0, '2', 0};
  EXPECT_EQ(text, SecureBytes(expected, 16));
  // The buffer already holds the first text, so this also shows that the call replaces the
  // contents and does not append.
  LegacyKeyText(0x64CEED7E, &text);
  EXPECT_EQ(Hex(text), "37004500450044004300450036003400");
}

// The text "7EEDCE64", which LegacyKeyText makes from the key 0x64CEED7E. It is spelled out so
// that the hash tests do not depend on that function.
const std::uint8_t kKeyText[16] = {'7', 0, 'E', 0, 'E', 0, 'D', 0, 'C', 0, 'E', 0, '6', 0, '4', 0};

// One digest to reproduce: index is a row of the algorithm table, and spin is the number of rounds
// after the first digest of salt and input.
struct SaltedCase {
  const char* name;
  std::int32_t index;
  std::uint32_t spin;
  // In lower case, as Hex prints it.
  const char* digest;
};
// From tests/protection/hash_vectors.py: salt 00..0F, the key text of "Example".
const SaltedCase kSalted[] = {
    {"Md5", 4, 1000, "9c2e9f09138a8aced67cabd58296f4df"},
    {"Sha1", 7, 1000, "71ca780712566f4f5377cf7e77569d9584bd79a3"},
    {"Sha256", 8, 1000, "be276ea05059b6b27a1701502597118f419eef3716849c9eb762fb182fd9993a"},
    {"Sha384", 9, 1000,
     "6169b2499b3d7b7246ea5f06952d99ec99cb87dfc7f13b1956f14edf94c6e3a1e55cde18308cf5e1007d5f13d3ceefd6"},
    {"Sha512", 10, 1000,
     "431d49a85df55aa52322f9c7bd12e5533f8bffc7983e289891389d17b9fabec038b079233de42cae04a1ac2fa2d63e16f34432f7cf56bc587da3c99e76cbc9df"},
    {"Sha512SpinZeroIsOneDigestOfSaltAndInput", 10, 0,
     "04fdc1ba39b6e94773c1350f2b5969755be00e14cfcbb8f134688506c4f1cd70e9f87b2dc520d8d0112eb5489f935e5a8106c94e9d692aff86956503ffa184cf"},
};
// The rows share salt and input, so they differ in algorithm and round count alone.
class SaltedHashTest : public ::testing::TestWithParam<SaltedCase> {};
TEST_P(SaltedHashTest, MatchesHashlib) {
  const SaltedCase& c = GetParam();
  SecureBytes out;
  ASSERT_EQ(ComputeSaltedHash(c.index, test::kFixedSalt, 16, kKeyText, 16, c.spin, &out), platform::kS_OK);
  EXPECT_EQ(Hex(out), c.digest);
}
INSTANTIATE_TEST_SUITE_P(Rows, SaltedHashTest, ::testing::ValuesIn(kSalted),
                         [](const auto& i) { return std::string(i.param.name); });

// With no salt and no rounds the result is the plain digest of the message, which allows published
// values to be used. The length 14 leaves out the literal's terminating null.
TEST(SaltedHashTest, Md2AndMd4WithoutSaltOrRoundsAreTheirRfcDigests) {
  SecureBytes out;
  ASSERT_EQ(ComputeSaltedHash(2, nullptr, 0, "message digest", 14, 0, &out), platform::kS_OK);
  EXPECT_EQ(Hex(out), "ab4f496bfb2a530b219ff33031fe06b0");  // RFC 1319
  ASSERT_EQ(ComputeSaltedHash(3, nullptr, 0, "message digest", 14, 0, &out), platform::kS_OK);
  EXPECT_EQ(Hex(out), "d9130a8164549fe818874806e1c7014b");  // RFC 1320
}

struct RefusedCase {
  const char* name;
  std::int32_t index;
  std::uint32_t spin;
};
// The table's rows end at 11, so 12 is the first index past it. Rows such as Hmac and Whirlpool
// have names in the table but cannot be computed here. The last row uses the supported index 10,
// so its refusal is due to the round count.
constexpr RefusedCase kRefused[] = {
    {"NoIndex", -1, 0},       {"PastTheTable", 12, 0},     {"Hmac", 0, 0},
    {"Mac", 1, 0},            {"Ripemd128", 5, 0},         {"Ripemd160", 6, 0},
    {"Whirlpool", 11, 0},     {"SpinAboveTenMillion", 10, 10000001},
};
class RefusedHashTest : public ::testing::TestWithParam<RefusedCase> {};
TEST_P(RefusedHashTest, GivesInvalidArgAndNoBytes) {
  // Starts with old bytes so that the empty result proves the buffer was cleared, not merely left
  // alone. A caller that ignores the error then cannot take earlier contents for a hash.
  SecureBytes out(reinterpret_cast<const std::uint8_t*>("old"), 3);
  EXPECT_EQ(ComputeSaltedHash(GetParam().index, test::kFixedSalt, 16, kKeyText, 16, GetParam().spin, &out),
            platform::kE_INVALIDARG);
  EXPECT_TRUE(out.empty());
}
INSTANTIATE_TEST_SUITE_P(Rows, RefusedHashTest, ::testing::ValuesIn(kRefused),
                         [](const auto& i) { return std::string(i.param.name); });

// Five digests succeed out of a run of 100 rounds, so an intermediate value exists when the
// failure comes; it must not be left in the output.
TEST(SaltedHashTest, AFailingDigestMidwayLeavesNothing) {
  test::CryptoSeamScope seams;
  seams.FailDigestAfter(5);
  SecureBytes out;
  EXPECT_FALSE(platform::Succeeded(ComputeSaltedHash(10, test::kFixedSalt, 16, kKeyText, 16, 100, &out)));
  EXPECT_TRUE(out.empty());
}

// The record has no salt, so its digest must equal a direct one made with a null salt of length 0.
TEST(HashLegacyKeyTest, WithoutSaltHashesTheKeyTextAlone) {
  DocumentProtection record;
  record.algorithmIndex = 10;
  record.spinCount = 0;
  SecureBytes viaRecord, direct;
  ASSERT_EQ(record.HashLegacyKey(&viaRecord, 0x64CEED7E), platform::kS_OK);
  ASSERT_EQ(ComputeSaltedHash(10, nullptr, 0, kKeyText, 16, 0, &direct), platform::kS_OK);
  EXPECT_EQ(viaRecord, direct);
  // The output still holds the digest from above. Key 0 is refused and that digest is removed.
  EXPECT_EQ(record.HashLegacyKey(&viaRecord, 0), platform::kE_INVALIDARG);
  EXPECT_TRUE(viaRecord.empty());
}

// The fixed random bytes 00 to 0F make the salt's Base64 text and the whole hash predictable. The
// call also has to replace the algorithm fields together, so that name, sid, provider and
// identifier all describe SHA-512.
TEST(NewSaltTest, MakesASha512ProtectionWithItsHash) {
  test::CryptoSeamScope seams;
  seams.FixedSalt();
  DocumentProtection record;
  record.legacyKey = 0x64CEED7E;
  ASSERT_EQ(record.NewSalt(true, true), platform::kS_OK);
  EXPECT_EQ(test::Text(record.saltText), u"AAECAwQFBgcICQoLDA0ODw==");
  EXPECT_EQ(record.saltLength, 16u);
  EXPECT_EQ(record.spinCount, 100000u);
  EXPECT_EQ(test::Text(record.algorithmName), u"SHA-512");
  EXPECT_EQ(record.algorithmSid, 14u);
  EXPECT_EQ(record.providerType, 1);
  EXPECT_EQ(record.providerTypeNumber, 24u);
  EXPECT_EQ(record.algId, 0x800Eu);
  EXPECT_EQ(record.digestLength, 64u);
  EXPECT_EQ(record.keyVerified, 1);
  SecureBytes expected;
  // Computed from the literal key text, so a mistake in how the record forms its input would show.
  ASSERT_EQ(ComputeSaltedHash(10, test::kFixedSalt, 16, kKeyText, 16, 100000, &expected), platform::kS_OK);
  EXPECT_EQ(record.hash, expected);
}

// The random bytes have to be obtained before the record is touched; otherwise it would name
// SHA-512 with no salt to go with it.
TEST(NewSaltTest, AFailingGeneratorFailsAndChangesNothing) {
  test::CryptoSeamScope seams;
  seams.FailRandom();
  DocumentProtection record;
  record.legacyKey = 0x64CEED7E;
  EXPECT_FALSE(platform::Succeeded(record.NewSalt(true, true)));
  EXPECT_TRUE(record.salt.empty());
  EXPECT_TRUE(record.algorithmName.empty());
  EXPECT_EQ(record.algorithmIndex, -1);
  EXPECT_EQ(record.spinCount, 0u);
  std::uint8_t salt[16] = {};
  EXPECT_FALSE(platform::Succeeded(GenerateRandomSalt(salt)));
}

// The arrays differ in their last byte, so a comparison that stopped early would miss it. The
// final pair has a common beginning and differs in length.
TEST(EqualBytesTest, ComparesLengthAndEveryByte) {
  const std::uint8_t a[] = {1, 2, 3}, b[] = {1, 2, 4};
  EXPECT_TRUE(EqualBytes(SecureBytes(a, 3), SecureBytes(a, 3)));
  EXPECT_FALSE(EqualBytes(SecureBytes(a, 3), SecureBytes(b, 3)));
  EXPECT_FALSE(EqualBytes(SecureBytes(a, 3), SecureBytes(a, 2)));
}

}  // namespace
}  // namespace ql

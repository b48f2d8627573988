// PasswordFunctionsTest.cpp - setting and checking passwords, and the export's protection
// option from the host's text and flags.
#include "protection/PasswordFunctions.h"

#include <gtest/gtest.h>

#include "platform/GlobalMemory.h"
#include "protection/PasswordHash.h"
#include "protection/ProtectionText.h"
#include "protection/ProtectionTestSupport.h"

namespace ql {
namespace {

using test::Text;

// Copies the handle's text into a string and frees the handle, so callers own nothing. A null
// handle becomes an empty string, which no successful call yields; even the defaults text has its
// markers.
std::u16string Encrypt(const char16_t* password) {
  QM_HGLOBAL h = EncryptPasswordText(password);
  if (!h) return {};
  std::u16string text(static_cast<const char16_t*>(h));
  platform::GlobalFree(h);
  return text;
}

// The text with field 19 (the legacy key) emptied, so that only the hash can verify.
std::u16string WithoutKey(const std::u16string& text) {
  // Stands at the start of a field after each step of the loop. The text must have all its
  // separators: a failed search returns npos, and adding 1 wraps to 0, so the search would start
  // again at the beginning.
  std::size_t at = 0;
  for (int i = 0; i < 20; ++i) at = text.find(u';', at) + 1;  // past the begin marker and 18 fields
  // The separator at this position is kept, so the fields after the key do not move:
  // "32782;1691282814;1" becomes "32782;;1".
  const std::size_t end = text.find(u';', at);
  return text.substr(0, at) + text.substr(end);
}

// Only a legacy key, that of "Example", in field 19.
constexpr char16_t kKeyOnlyText[] = u"__QM_PERM__;__QM_WPX_Begin__;" u";;;;;;;;;" u";;;;;;;;;" u"1691282814;;__QM_WPX_End__;";

// One password and text pair with the answer expected: 1 when the password is accepted, 0 when it
// is not.
struct VerifyCase {
  const char* name;
  const char16_t* password;
  const char16_t* text;
  int result;
};
// No text at all and a text that holds nothing to check are different cases. An empty password
// matches an absent text and nothing else, whereas a text with neither hash nor key accepts the
// password given. The two KeyOnly rows differ in one letter's case, which is enough to change the
// key.
const VerifyCase kVerify[] = {
    {"BothNull", nullptr, nullptr, 1},
    {"BothEmpty", u"", u"", 1},
    {"EmptyPasswordAgainstAText", u"", u"__QM_PERM__;__QM_WPX_Begin__;__QM_WPX_End__;", 0},
    {"PasswordAgainstNoText", u"a", u"", 0},
    {"TextWithoutItsMarker", u"a", u"__QM_WPX_Begin__;__QM_WPX_End__;", 0},
    {"NoHashNoKeyVerifiesEveryPassword", u"anything",
     u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;;;;0;;hash;typeAny;;;;;;;;;;0;__QM_WPX_End__;", 1},
    {"KeyOnlyMatches", u"Example", kKeyOnlyText, 1},
    {"KeyOnlyOtherPassword", u"example", kKeyOnlyText, 0},
};
// The table's tests are registered as Rows/VerifyPasswordTest, so the plain tests below can use
// the same suite name without clashing with this fixture.
class VerifyPasswordTest : public ::testing::TestWithParam<VerifyCase> {};
TEST_P(VerifyPasswordTest, Answers) {
  EXPECT_EQ(VerifyPasswordText(GetParam().password, GetParam().text), GetParam().result);
}
INSTANTIATE_TEST_SUITE_P(Rows, VerifyPasswordTest, ::testing::ValuesIn(kVerify),
                         [](const auto& i) { return std::string(i.param.name); });

// The encrypted text can be checked in two ways, and a match through the key would hide a broken
// hash. The test therefore checks the full text first and then the same text without its key. The
// salt is random here, as the answers do not depend on it.
TEST(VerifyPasswordTest, AnEncryptedPasswordVerifiesByKeyAndByHash) {
  const std::u16string text = Encrypt(u"Example");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(VerifyPasswordText(u"Example", text.c_str()), 1);
  EXPECT_EQ(VerifyPasswordText(u"Exampl", text.c_str()), 0);
  const std::u16string hashOnly = WithoutKey(text);
  // Guards the rest of the test: if nothing had been removed, the checks below would pass through
  // the key again.
  ASSERT_NE(hashOnly, text);
  EXPECT_NE(hashOnly.find(u";32782;;1;__QM_WPX_End__;"), std::u16string::npos) << "field 19 is emptied";
  EXPECT_EQ(VerifyPasswordText(u"Example", hashOnly.c_str()), 1) << "through the hash of the key's text";
  EXPECT_EQ(VerifyPasswordText(u"Other", hashOnly.c_str()), 0);
}

// The record holds no legacy key, so acceptance has to come from hashing the password itself and
// not the text of its key.
TEST(VerifyPasswordTest, AHashOfThePasswordsOwnBytesVerifies) {
  // Another program's protection: SHA-512 over salt and the password's UTF-16LE bytes.
  const char16_t password[] = u"Example";
  std::uint8_t bytes[14];
  // The letters are ASCII, so the low byte is the character and the high byte is 0; seven
  // characters fill the 14 bytes.
  for (int i = 0; i < 7; ++i) bytes[2 * i] = static_cast<std::uint8_t>(password[i]), bytes[2 * i + 1] = 0;
  SecureBytes hash;
  ASSERT_EQ(ComputeSaltedHash(10, test::kFixedSalt, 16, bytes, 14, 1000, &hash), platform::kS_OK);
  DocumentProtection record;
  record.SetAlgorithmName(u"SHA-512");
  record.hash = hash;
  record.digestLength = 64;
  // Deliberately not the Base64 form of the hash. Verification still succeeds, which shows that it
  // compares the decoded bytes.
  record.hashText.Assign(std::u16string_view(u"x"));
  record.salt.Assign(test::kFixedSalt, 16);
  record.saltLength = 16;
  record.spinCount = 1000;
  EXPECT_EQ(VerifyProtectionPassword(&record, password, 7), platform::kS_OK);
  EXPECT_EQ(VerifyProtectionPassword(&record, u"Exampl", 6), platform::kE_FAIL);
}

// The count is far beyond the ten million rounds that the hash function accepts, and field 19 is
// empty, so no key can answer in its place.
TEST(VerifyPasswordTest, AHugeSpinCountIsRefusedAtOnce) {
  const std::u16string text =
      u"__QM_PERM__;__QM_WPX_Begin__;readOnly;0;1;SHA-512;AAAA;AAAA;2147483647;;;;;;;;;;;;;;__QM_WPX_End__;";
  EXPECT_EQ(VerifyPasswordText(u"x", text.c_str()), 0);  // returns at once rather than after 2^31 rounds
}

// Same count, but with the key of "Example" in field 19. The refused hash must not decide the
// answer while a key is there to compare.
TEST(VerifyPasswordTest, AHugeSpinCountStillAnswersThroughTheLegacyKey) {
  const std::u16string text =
      u"__QM_PERM__;__QM_WPX_Begin__;readOnly;0;1;SHA-512;AAAA;AAAA;2147483647;;;;;;;;;;;;1691282814;1;__QM_WPX_End__;";
  EXPECT_EQ(VerifyPasswordText(u"Example", text.c_str()), 1);
  EXPECT_EQ(VerifyPasswordText(u"Other", text.c_str()), 0);
  DocumentProtection record;
  ASSERT_EQ(ParseProtectionRecord(&record, text, false), platform::kS_OK);
  EXPECT_EQ(record.spinCount, 2147483647u) << "kept as read, to be written back";
}

// The second check would also hold if both calls failed and gave empty strings; the first one
// rules that out.
TEST(EncryptPasswordTest, NullGivesTheDefaultsText) {
  EXPECT_EQ(Encrypt(nullptr), u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;;;;0;;hash;typeAny;;;;;;;;;;0;__QM_WPX_End__;");
  EXPECT_EQ(Encrypt(u""), Encrypt(nullptr));
}

// The legacy key is computed from the password without random bytes, so it could be left behind
// when the salt fails. InitFromPassword has to undo it.
TEST(EncryptPasswordTest, AFailingGeneratorGivesNull) {
  test::CryptoSeamScope seams;
  seams.FailRandom();
  EXPECT_EQ(EncryptPasswordText(u"Example"), nullptr);
  DocumentProtection record;
  EXPECT_FALSE(platform::Succeeded(InitFromPassword(&record, u"Example")));
  EXPECT_EQ(record.legacyKey, 0u) << "the record is back at its defaults";
}

// Ten digests succeed and the next fails, well inside the 100000 rounds, so a half-finished hash
// must not reach the text.
TEST(EncryptPasswordTest, AFailingDigestGivesNull) {
  test::CryptoSeamScope seams;
  seams.FailDigestAfter(10);
  EXPECT_EQ(EncryptPasswordText(u"Example"), nullptr);
}

// No seam is set, so both salts come from the real generator. Two failed calls would give equal
// empty strings and fail the test too.
TEST(EncryptPasswordTest, EachTextHasItsOwnSalt) {
  EXPECT_NE(Encrypt(u"Example"), Encrypt(u"Example"));
}

// A protection text that holds a hash: the one of "Example" with the fixed salt.
std::u16string HashedText() {
  // The seam ends when this function returns, so the caller's own work runs with the real
  // generator.
  test::CryptoSeamScope seams;
  seams.FixedSalt();
  return Encrypt(u"Example");
}

// Flags and text going in, then the flags and record fields expected back. The asText member
// chooses between a finished protection text and a plain password.
struct OptionCase {
  const char* name;
  std::uint32_t flags;
  bool asText;
  std::uint32_t flagsAfter;
  std::int32_t edit;
  std::uint8_t formatting, enforcement, enforceOnExport, noRestriction;
};
// Bit 0x400 says that the string is a protection text and is cleared once read. In these rows 0x2
// selects forms, 0x20 lifts the edit restriction and 0x100 frees formatting. With 0x20 and 0x100
// together nothing is left to restrict, so noRestriction is set instead of enforceOnExport. With
// none of the edit bits the result is read-only.
const OptionCase kOptions[] = {
    {"NoRestriction", 0x400 | 0x120, true, 0x120, DocumentProtection::kNone, 0, 1, 0, 1},
    {"Forms", 0x400 | 0x2, true, 0x2, DocumentProtection::kForms, 1, 1, 1, 0},
    {"ReadOnlyFormattingFree", 0x400 | 0x100, true, 0x100, DocumentProtection::kReadOnly, 0, 1, 1, 0},
    {"NoEditRestrictionButFormatting", 0x400 | 0x20, true, 0x20, DocumentProtection::kNone, 1, 1, 1, 0},
    {"PlainPassword", 0x2, false, 0x2, DocumentProtection::kForms, 1, 1, 1, 0},
    {"HighBitsDropped", 0xF000, false, 0, DocumentProtection::kReadOnly, 1, 1, 1, 0},
};
class ProtectionOptionTest : public ::testing::TestWithParam<OptionCase> {};
TEST_P(ProtectionOptionTest, SetsTheRecordTheSettingsAreWrittenFrom) {
  const OptionCase& c = GetParam();
  const std::u16string text = c.asText ? HashedText() : u"Example";
  // A copy, because ReadProtectionOption writes the flags back through the pointer.
  std::uint32_t flags = c.flags;
  DocumentProtection record;
  ReadProtectionOption(text.c_str(), &flags, &record);
  EXPECT_EQ(flags, c.flagsAfter);
  // Holds for both forms: a text brings its 64 bytes along, and a plain password has them
  // computed.
  EXPECT_EQ(record.hash.size(), 64u);
  EXPECT_EQ(record.edit, c.edit);
  EXPECT_EQ(record.formatting, c.formatting);
  EXPECT_EQ(record.enforcement, c.enforcement);
  EXPECT_EQ(record.enforceOnExport, c.enforceOnExport);
  EXPECT_EQ(record.noRestriction, c.noRestriction);
  EXPECT_EQ(record.legacyKey, 0x64CEED7Eu);
}
INSTANTIATE_TEST_SUITE_P(Rows, ProtectionOptionTest, ::testing::ValuesIn(kOptions),
                         [](const auto& i) { return std::string(i.param.name); });

// With 0x800 the call does nothing, even when another meaningful bit such as 0x20 is set.
TEST(ProtectionOptionTest, IgnoredTextsAndEmptyPasswordsSetNothing) {
  const std::u16string text = HashedText();
  for (std::uint32_t given : {0x800u, 0x820u}) {
    std::uint32_t flags = given;
    DocumentProtection record;
    ReadProtectionOption(text.c_str(), &flags, &record);
    EXPECT_EQ(flags, given) << "an ignored text leaves even the flags";
    EXPECT_TRUE(record.hash.empty());
  }
  std::uint32_t flags = 0x400;
  DocumentProtection record;
  // The edit kind is still read from a text without a hash, but neither export flag is set.
  ReadProtectionOption(u"__QM_PERM__;__QM_WPX_Begin__;readOnly;__QM_WPX_End__;", &flags, &record);
  EXPECT_EQ(record.enforceOnExport + record.noRestriction, 0) << "no hash bytes, no protection written";
  EXPECT_EQ(record.edit, DocumentProtection::kReadOnly);
  // The calls with an empty and a null string have no expectation of their own; they need only
  // return.
  ReadProtectionOption(u"", &flags, &record);
  ReadProtectionOption(nullptr, &flags, &record);
}

// The salt is new on each run, so the digest cannot be compared with a constant. Checking the
// password against the record shows that hash, salt and round count belong together.
TEST(ProtectionOptionTest, AKeyOnlyTextGetsAFreshSha512Hash) {
  std::uint32_t flags = 0x400;
  DocumentProtection record;
  ReadProtectionOption(kKeyOnlyText, &flags, &record);
  EXPECT_EQ(Text(record.algorithmName), u"SHA-512");
  EXPECT_EQ(record.hash.size(), 64u);
  EXPECT_EQ(record.enforceOnExport, 1);
  EXPECT_EQ(VerifyProtectionPassword(&record, u"Example", 7), platform::kS_OK);
}

// The verifier comes with no legacy key, so a new hash could not be made from it. Clearing 0x400
// from 0x7D0 leaves 0x3D0, whose 0x100 bit gives formatting 0.
TEST(ProtectionOptionTest, AnImportedLegacyTextComesBackWithItsAttributes) {
  // What the import hands the host for a document with a legacy SHA-1 verifier, and its flags.
  const std::u16string imported =
      u"__QM_PERM__;__QM_WPX_Begin__;readOnly;0;1;SHA-1;A0r8lSRX1xEYVPUnEQt6Z7i2AKo=;g9mLMXyNmwN8XG8mLEKYQA==;"
      u"100000;rsaFull;hash;typeAny;4;;;;;;1;32772;;0;__QM_WPX_End__;";
  std::uint32_t flags = 0x7D0;
  DocumentProtection record;
  ReadProtectionOption(imported.c_str(), &flags, &record);
  EXPECT_EQ(flags, 0x3D0u);
  EXPECT_EQ(record.enforceOnExport, 1);
  EXPECT_EQ(record.edit, DocumentProtection::kReadOnly);
  EXPECT_EQ(record.formatting, 0);
  SecureText text;
  ASSERT_EQ(FormatProtectionRecord(record, &text), platform::kS_OK);
  EXPECT_EQ(Text(text), imported) << "no new salt or hash: the document's verifier is written back";
}

// A plain password needs a new salt. Without one there is no hash, and enforceOnExport stays 0 so
// that no protection is announced that could not be checked.
TEST(ProtectionOptionTest, AFailingGeneratorDropsThePassword) {
  test::CryptoSeamScope seams;
  seams.FailRandom();
  std::uint32_t flags = 0;
  DocumentProtection record;
  ReadProtectionOption(u"Example", &flags, &record);
  EXPECT_TRUE(record.hash.empty());
  EXPECT_EQ(record.enforceOnExport, 0);
}

}  // namespace
}  // namespace ql

// ProtectionTextTest.cpp - writing and reading the protection text: the exact form, the
// round trip, the field cutting and the failures.
#include "protection/ProtectionText.h"

#include <gtest/gtest.h>

#include "protection/PasswordFunctions.h"
#include "protection/ProtectionTestSupport.h"

namespace ql {
namespace {

using test::Text;

// These tests drive the writer and reader of the protection text against each other, and against
// texts spelled out field by field. Records go through Format and come back through
// ParseProtectionRecord, so one side's output is the other's input. Fields count from 1 after the
// begin marker: the edit mode is field 1, the algorithm name 4, the legacy key 19 and its verified
// flag 20. kDefaultsText is the yardstick for a record left at or returned to its defaults.
constexpr std::u16string_view kDefaultsText =
    u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;;;;0;;hash;typeAny;;;;;;;;;;0;__QM_WPX_End__;";

// Uses EXPECT since gtest's ASSERT macros need a void function; after a failed write the text is
// still returned and compared.
std::u16string Format(const DocumentProtection& record) {
  SecureText text;
  EXPECT_EQ(FormatProtectionRecord(record, &text), platform::kS_OK);
  return Text(text);
}

TEST(ProtectionTextTest, DefaultsAreWrittenInFull) {
  DocumentProtection record;
  EXPECT_EQ(Format(record), kDefaultsText);
}

TEST(ProtectionTextTest, APasswordsRecordIsWrittenAndReadBackEqual) {
  test::CryptoSeamScope seams;
  // The salt has to be fixed before InitFromPassword draws one, as the expected text below spells
  // it out: sixteen bytes, 0 to 15, in base64.
  seams.FixedSalt();
  DocumentProtection record;
  ASSERT_EQ(InitFromPassword(&record, u"Example"), platform::kS_OK);
  const std::u16string text = Format(record);
  const std::u16string hash = Text(record.hashText);
  // The hash is taken from the record and the other fields are literal. Key 1691282814 is
  // 0x64CEED7E in decimal, the value checked after reading back.
  EXPECT_EQ(text, u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;SHA-512;" + hash +
                      u";AAECAwQFBgcICQoLDA0ODw==;100000;rsaAES;hash;typeAny;14;;;;;;24;32782;1691282814;1;"
                      u"__QM_WPX_End__;");
  DocumentProtection back;
  ASSERT_EQ(ParseProtectionRecord(&back, text, false), platform::kS_OK);
  EXPECT_EQ(Format(back), text);
  EXPECT_EQ(back.hash, record.hash);
  EXPECT_EQ(back.salt, record.salt);
  EXPECT_EQ(back.legacyKey, 0x64CEED7Eu);
  // No field of the text holds 64, so the reader has to derive the digest length from the
  // algorithm.
  EXPECT_EQ(back.digestLength, 64u);
}

// The line feed closes field 1 as empty and swallows the 'a' after it. That leaves 'b' for field 2
// and '1' for field 3.
TEST(ProtectionTextTest, ALineFeedIsAnEmptyFieldAndTakesOneCharacterAlong) {
  DocumentProtection record;
  ASSERT_EQ(ParseProtectionRecord(&record, u"__QM_PERM__;__QM_WPX_Begin__;\nab;1;__QM_WPX_End__;", false),
            platform::kS_OK);
  EXPECT_EQ(record.edit, DocumentProtection::kNone) << "the line feed's field is empty";
  EXPECT_EQ(record.formatting, 1) << "'b' is field 2, read with the on/off rule";
  EXPECT_EQ(record.enforcement, 1);
}

struct ParseCase {
  const char* name;
  const char16_t* text;
  platform::HResult result;
};
// The failing rows each break one part of the frame: the leading marker, the begin marker, or the
// end marker with its separator. An empty text and a frame without fields both succeed, and leave
// the defaults too.
const ParseCase kParse[] = {
    {"NoSeparator", u"__QM_PERM__", platform::kE_FAIL},
    {"FirstFieldNotTheMarker", u"x;__QM_PERM__;__QM_WPX_Begin__;__QM_WPX_End__;", platform::kE_FAIL},
    {"NoBegin", u"__QM_PERM__;readOnly;__QM_WPX_End__;", platform::kE_FAIL},
    {"NoEnd", u"__QM_PERM__;__QM_WPX_Begin__;readOnly;0;1;SHA-1;AAAA;AAAA;5;rsaFull;hash;typeAny;4;p;", platform::kE_FAIL},
    {"EndWithoutItsSeparator", u"__QM_PERM__;__QM_WPX_Begin__;readOnly;__QM_WPX_End__", platform::kE_FAIL},
    {"MarkersOnly", u"__QM_PERM__;__QM_WPX_Begin__;__QM_WPX_End__;", platform::kS_OK},
    {"Empty", u"", platform::kS_OK},
};
class ParseResultTest : public ::testing::TestWithParam<ParseCase> {};
TEST_P(ParseResultTest, FailuresLeaveTheDefaults) {
  DocumentProtection record;
  // The record is dirtied first, so that the test shows the parse resets old values on failure as
  // well as on success.
  record.SetEdit(u"forms");
  record.legacyKey = 9;
  EXPECT_EQ(ParseProtectionRecord(&record, GetParam().text, false), GetParam().result);
  EXPECT_EQ(Format(record), kDefaultsText);
}
// The row's name becomes part of the test's name, so it may hold just letters and digits and must
// be unique.
INSTANTIATE_TEST_SUITE_P(Rows, ParseResultTest, ::testing::ValuesIn(kParse),
                         [](const auto& i) { return std::string(i.param.name); });

// The end marker stands where field 6 would be, so the salt and everything after it keep their
// defaults. "AAEC" decodes to three bytes, and the algorithm id is filled in from the name MD5,
// its own field 18 being absent.
TEST(ProtectionTextTest, AnEarlyEndMarkerKeepsTheDefaultsForTheRest) {
  DocumentProtection record;
  ASSERT_EQ(ParseProtectionRecord(&record, u"__QM_PERM__;__QM_WPX_Begin__;readOnly;1;0;MD5;AAEC;__QM_WPX_End__;", false),
            platform::kS_OK);
  EXPECT_EQ(record.edit, DocumentProtection::kReadOnly);
  EXPECT_EQ(record.formatting, 1);
  EXPECT_EQ(record.enforcement, 0);
  EXPECT_EQ(record.algorithmIndex, 4);
  EXPECT_EQ(record.hash.size(), 3u);
  EXPECT_EQ(record.spinCount, 0u);
  EXPECT_EQ(record.algId, 0x8003u) << "completed";
}

// Names match by exact case, so "readonly" and "Hash" are unknown. The edit mode falls back to
// none, while the other three become -1 and are written as empty fields, unlike the "hash;typeAny"
// of a default record.
TEST(ProtectionTextTest, UnknownNamesReadAsTheirDefaultsAndAreWrittenEmpty) {
  DocumentProtection record;
  ASSERT_EQ(ParseProtectionRecord(&record, u"__QM_PERM__;__QM_WPX_Begin__;readonly;0;1;;;;0;aes;Hash;any;;;;;;;;;;0;__QM_WPX_End__;", false),
            platform::kS_OK);
  EXPECT_EQ(record.edit, DocumentProtection::kNone);
  EXPECT_EQ(record.providerType, -1);
  EXPECT_EQ(record.algorithmClass, -1);
  EXPECT_EQ(record.algorithmType, -1);
  EXPECT_EQ(Format(record), u"__QM_PERM__;__QM_WPX_Begin__;none;0;1;;;;0;;;;;;;;;;;;;0;__QM_WPX_End__;");
}

// Field 19 is 0 and field 20 is 1, yet the text written back ends in 0. The empty class and type
// fields read as "hash" and "typeAny", which is how the result can equal the defaults.
TEST(ProtectionTextTest, KeyVerifiedIsWrittenOnlyWithAKey) {
  DocumentProtection record;
  ASSERT_EQ(ParseProtectionRecord(&record, u"__QM_PERM__;__QM_WPX_Begin__;;;;;;;;;;;;;;;;;;;0;1;__QM_WPX_End__;", false),
            platform::kS_OK);
  EXPECT_EQ(record.legacyKey, 0u);
  EXPECT_EQ(Format(record), kDefaultsText);
}

TEST(ProtectionTextTest, FieldsThatWouldShiftAreWrittenSafely) {
  DocumentProtection record;
  // Written raw from field 12, this value's seven separators would carry 123 into field 19, the
  // legacy key.
  record.cryptProvider.Assign(std::u16string_view(u"x;;;;;;;123;"));
  record.algIdExtSource.Assign(std::u16string_view(u"a\nb"));
  record.SetHashValue(u"AAEC;AwQF");  // a crafted hash text; its bytes are what counts
  const std::u16string text = Format(record);
  DocumentProtection back;
  ASSERT_EQ(ParseProtectionRecord(&back, text, false), platform::kS_OK);
  EXPECT_TRUE(back.cryptProvider.empty());
  EXPECT_TRUE(back.algIdExtSource.empty());
  EXPECT_EQ(back.legacyKey, 0u) << "nothing reached field 19";
  // The hash text is written anew from its six bytes, which drops the separator inside it.
  EXPECT_EQ(Text(back.hashText), u"AAECAwQF");
  EXPECT_EQ(back.hash, record.hash);
}

// The algorithm name in field 4 is empty here, so SHA-1 has to come from the numeric fields, 4 in
// field 11 or 32772 in field 18.
TEST(ProtectionTextTest, ALegacyFormReadsItsNumbers) {
  DocumentProtection record;
  ASSERT_EQ(ParseProtectionRecord(&record,
                                  u"__QM_PERM__;__QM_WPX_Begin__;forms;1;1;;AAAA;BBBB;100000;rsaFull;hash;typeAny;4;;;;;;1;32772;12345;0;__QM_WPX_End__;",
                                  false),
            platform::kS_OK);
  EXPECT_EQ(record.edit, DocumentProtection::kForms);
  EXPECT_EQ(Text(record.algorithmName), u"SHA-1");
  EXPECT_EQ(record.providerTypeNumber, 1u);
  EXPECT_EQ(record.algId, 32772u);
  EXPECT_EQ(record.legacyKey, 12345u);
  EXPECT_EQ(record.keyVerified, 0);
}

}  // namespace
}  // namespace ql

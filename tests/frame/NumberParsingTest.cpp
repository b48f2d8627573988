// NumberParsingTest.cpp - the acceptance rules of the simple-type parsers.
#include "frame/NumberParsing.h"

#include <optional>

#include <gtest/gtest.h>

namespace {

// Gives one expected result per parser for the same text, with nullopt for a refusal. The 64-bit
// type holds both INT32_MIN and the largest unsigned 32-bit value.
struct IntCase {
  const char* name;
  std::u16string_view text;
  std::optional<std::int64_t> int32, int8, uint32, unsignedDecimal;
};

constexpr std::nullopt_t no = std::nullopt;

// The last column differs from the uint32 one in two ways. It has no upper limit but wraps modulo
// 2^32, so 4294967296 gives 0 and 10^23 - 1 gives 4135583743. It also takes no minus sign, so "-0"
// is refused there while the range-checked parsers read it as 0.
const IntCase kIntCases[] = {
    {"Plus", u"+7", 7, 7, 7, 7},
    {"Minus", u"-7", -7, -7, no, no},
    {"Int32Min", u"-2147483648", INT32_MIN, no, no, no},
    {"Int32MaxPlusOne", u"2147483648", no, no, 2147483648u, 2147483648u},
    {"UInt32Max", u"4294967295", no, no, 4294967295u, 4294967295u},
    {"UInt32MaxPlusOneWraps", u"4294967296", no, no, no, 0},
    {"ManyDigits", u"99999999999999999999999", no, no, no, 4135583743u},
    {"Int8Min", u"-128", -128, -128, no, no},
    {"Int8MaxPlusOne", u"128", 128, no, 128, 128},
    {"MinusZero", u"-0", 0, 0, 0, no},
    {"LeadingZeros", u"+0012", 12, 12, 12, 12},
    {"Empty", u"", no, no, no, no},
    {"LoneMinus", u"-", no, no, no, no},
    {"LonePlus", u"+", no, no, no, no},
    {"LeadingSpace", u" 1", no, no, no, no},
    {"TrailingSpace", u"1 ", no, no, no, no},
    {"Decimal", u"1.0", no, no, no, no},
    {"FullWidthDigit", u"\uFF11", no, no, no, no},
    {"DoubleSign", u"+-1", no, no, no, no},
};

class IntParseTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntParseTest, AcceptsExactlyItsRange) {
  const IntCase& c = GetParam();
  // A refused text must leave the output as it was. No row expects 12345, so a stray write would
  // show.
  const std::int32_t sentinel = 12345;
  std::int32_t i = sentinel;
  EXPECT_EQ(ql::ParseInt32(c.text, &i), c.int32.has_value());
  EXPECT_EQ(i, c.int32.value_or(sentinel));
  i = sentinel;
  EXPECT_EQ(ql::ParseInt8(c.text, &i), c.int8.has_value());
  EXPECT_EQ(i, c.int8.value_or(sentinel));
  std::uint32_t u = sentinel;
  EXPECT_EQ(ql::ParseUInt32(c.text, &u), c.uint32.has_value());
  EXPECT_EQ(u, static_cast<std::uint32_t>(c.uint32.value_or(sentinel)));
  u = sentinel;
  EXPECT_EQ(ql::ParseUnsignedDecimal(c.text, &u), c.unsignedDecimal.has_value());
  EXPECT_EQ(u, static_cast<std::uint32_t>(c.unsignedDecimal.value_or(sentinel)));
}

INSTANTIATE_TEST_SUITE_P(Rows, IntParseTest, ::testing::ValuesIn(kIntCases),
                         [](const auto& i) { return std::string(i.param.name); });

// digits is the number of characters the caller wants read, which need not be the length of the
// text.
struct HexCase {
  const char* name;
  std::u16string_view text;
  std::uint32_t digits;
  std::optional<std::uint32_t> value;
};

// With two digits wanted, "ffx" gives 255 because reading stops before the x, while "F" is too
// short. A lone "0" is accepted although six digits are wanted. Asking for zero digits is a
// refusal, not the value 0.
const HexCase kHexCases[] = {
    {"TwoDigits", u"FF", 2, 255},
    {"LowerCase", u"ff", 2, 255},
    {"ThirdCharacterNotLookedAt", u"ffx", 2, 255},
    {"TooShort", u"F", 2, no},
    {"LoneZero", u"0", 6, 0},
    {"ColourDigits", u"1A2b3C", 6, 0x1A2B3C},
    {"NotHex", u"GG", 2, no},
    {"SignNotAllowed", u"+F", 2, no},
    {"EightDigits", u"FFFFFFFF", 8, 0xFFFFFFFF},
    {"ZeroDigits", u"F", 0, no},
};

class HexParseTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParseTest, ReadsItsDigits) {
  const HexCase& c = GetParam();
  std::uint32_t v = 777;
  EXPECT_EQ(ql::ParseHexDigits(c.text, &v, c.digits), c.value.has_value());
  EXPECT_EQ(v, c.value.value_or(777));
}

INSTANTIATE_TEST_SUITE_P(Rows, HexParseTest, ::testing::ValuesIn(kHexCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BooleanParseTest, XsdBooleanIsExactAndCaseSensitive) {
  bool b = false;
  EXPECT_TRUE(ql::ParseXsdBoolean(u"1", &b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(ql::ParseXsdBoolean(u"false", &b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(ql::ParseXsdBoolean(u"true", &b));
  EXPECT_TRUE(ql::ParseXsdBoolean(u"0", &b));
  EXPECT_FALSE(b);
  // Starts from true, so a refusal that still wrote false would be noticed.
  b = true;
  // The words "on" and "off" are refused here; they belong to NormaliseOnOffValue, tested next.
  for (std::u16string_view bad : {u"on", u"off", u"True", u"", u"yes", u" 1"}) {
    EXPECT_FALSE(ql::ParseXsdBoolean(bad, &b));
    EXPECT_TRUE(b);
  }
}

TEST(BooleanParseTest, OnOffValuesAreNormalised) {
  struct Row {
    std::u16string in;
    bool ok;
    std::u16string out;
  };
  // Just "on" and "off" are rewritten; "0" and "true" are accepted as they stand. "o" and "onx"
  // check that a partial match is not enough, and refused text is left unchanged.
  const Row rows[] = {{u"on", true, u"true"}, {u"off", true, u"false"}, {u"0", true, u"0"},
                      {u"true", true, u"true"}, {u"On", false, u"On"},  {u"", false, u""},
                      {u"o", false, u"o"},     {u"onx", false, u"onx"}};
  for (const Row& r : rows) {
    std::u16string v = r.in;
    EXPECT_EQ(ql::NormaliseOnOffValue(v), r.ok);
    EXPECT_EQ(v, r.out);
  }
}

// The two results are for the same text with the last argument of ParseDecimalW false and true.
struct LenientCase {
  const char* name;
  const char16_t* text;
  std::int32_t plain, clamped;
};

// Without clamping, a magnitude that fits 32 bits keeps its bit pattern: 3000000000 - 2^32 =
// -1294967296, and with a minus sign 1294967296. A larger magnitude gives -1 whatever its sign.
// With clamping, both kinds go to the int32 limit on the side of the sign. Reading stops at the
// first character that is not a digit, so "  -12abc" is -12.
const LenientCase kLenientCases[] = {
    {"Null", nullptr, 0, 0},
    {"Empty", u"", 0, 0},
    {"OnlySpace", u" \t ", 0, 0},
    {"SpacesThenNegativeWithTail", u"  -12abc", -12, -12},
    {"LoneSign", u"-", 0, 0},
    {"NoDigits", u"abc", 0, 0},
    {"ElevenNines", u"99999999999", -1, INT32_MAX},
    {"NegativeElevenNines", u"-99999999999", -1, INT32_MIN},
    {"ThreeBillionAsBitPattern", u"3000000000", static_cast<std::int32_t>(3000000000u), INT32_MAX},
    {"NegativeThreeBillion", u"-3000000000", static_cast<std::int32_t>(0u - 3000000000u), INT32_MIN},
    {"UInt32Max", u"4294967295", -1, INT32_MAX},
    {"Int32Max", u"2147483647", INT32_MAX, INT32_MAX},
    {"Plus", u"+5", 5, 5},
};

class LenientDecimalTest : public ::testing::TestWithParam<LenientCase> {};

// This parser reports no failure: null, empty text and text without digits give 0 in both modes.
TEST_P(LenientDecimalTest, ReadsLikeTheHost) {
  const LenientCase& c = GetParam();
  EXPECT_EQ(ql::ParseDecimalW(c.text, false), c.plain);
  EXPECT_EQ(ql::ParseDecimalW(c.text, true), c.clamped);
}

INSTANTIATE_TEST_SUITE_P(Rows, LenientDecimalTest, ::testing::ValuesIn(kLenientCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

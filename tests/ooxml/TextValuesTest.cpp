// TextValuesTest.cpp - control characters, ST_Xstring escapes, PANOSE text, line borders.
#include "ooxml/TextValues.h"

#include <gtest/gtest.h>

#include <string>

#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// Checks the text helpers at the edges of their input: escape decoding by a table of rows, the
// others by single tests. Each EscapeCase is copied into a string, decoded in place by
// DecodeXmlEscapes and compared with the expected text, and its name becomes the suffix of the
// test name.
struct EscapeCase {
  const char* name;
  std::u16string_view in, out;
};

// A decoded underscore does not open a new escape: in _x005F_x0041_ the first seven characters
// become _, and the rest, x0041_, is copied as it stands.
const EscapeCase kEscapes[] = {
    {"ControlCharacter", u"a_x0001_b", u"a\u0001b"},
    {"NotFourHexDigits", u"_x00G1_", u"_x00G1_"},
    {"NoClosingUnderscore", u"_x0041x", u"_x0041x"},
    {"EscapedUnderscoreProtectsWhatFollows", u"_x005F_x0041_", u"_x0041_"},
    {"TwoEscapesInARow", u"_x0041__x0042_", u"AB"},
    {"LowerCaseDigits", u"_x00e9_", u"\u00e9"},
    {"TruncatedAtEnd", u"ab_x004", u"ab_x004"},
    {"UpperCaseXIsNoEscape", u"_X0041_", u"_X0041_"},
    {"Empty", u"", u""},
};

class DecodeXmlEscapesTest : public ::testing::TestWithParam<EscapeCase> {};
TEST_P(DecodeXmlEscapesTest, DecodesOnlyWholeEscapes) {
  std::u16string s(GetParam().in);
  DecodeXmlEscapes(s);
  EXPECT_TRUE(s == GetParam().out);
}
// The names become test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Rows, DecodeXmlEscapesTest, ::testing::ValuesIn(kEscapes),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextValuesTest, ControlCharactersAreTheC0AndC1Ranges) {
  EXPECT_TRUE(IsControlCharacter(0x0000));
  EXPECT_TRUE(IsControlCharacter(0x001F));
  EXPECT_FALSE(IsControlCharacter(0x0020));
  EXPECT_FALSE(IsControlCharacter(0x007E));
  EXPECT_TRUE(IsControlCharacter(0x007F));
  EXPECT_TRUE(IsControlCharacter(0x009F));
  EXPECT_FALSE(IsControlCharacter(0x00A0));
}

TEST(TextValuesTest, PanoseIsTwentyUpperCaseDigits) {
  // 0x0B checks that a leading zero is kept, 0xFF that the digits are upper case.
  const std::uint8_t bytes[10] = {0x02, 0x0B, 0x06, 0x04, 0x02, 0x02, 0x02, 0x02, 0x02, 0xFF};
  // Twenty digits and the terminator, which the string built from out below relies on.
  char16_t out[21];
  EXPECT_EQ(FormatPanose(out, bytes), 20u);
  EXPECT_EQ(std::u16string(out), u"020B06040202020202FF");
}

TEST(TextValuesTest, LineBorderStylesAreTheTwentyFiveLineRows) {
  int lines = 0;
  for (std::int32_t row = 0; row < std::int32_t(kBorderStyleNamesCount); ++row) lines += IsLineBorderStyle(row);
  EXPECT_EQ(lines, 25);
  EXPECT_TRUE(IsLineBorderStyle(kBorder_single));
  EXPECT_TRUE(IsLineBorderStyle(kBorder_wave));
  EXPECT_FALSE(IsLineBorderStyle(kBorder_nil));
  EXPECT_FALSE(IsLineBorderStyle(kBorder_none));
  EXPECT_FALSE(IsLineBorderStyle(kBorder_apples));
  // Rows just outside the table, -1 and the count itself, must give false.
  EXPECT_FALSE(IsLineBorderStyle(-1));
  EXPECT_FALSE(IsLineBorderStyle(std::int32_t(kBorderStyleNamesCount)));
}

}  // namespace
}  // namespace ql

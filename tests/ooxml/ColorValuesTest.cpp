// ColorValuesTest.cpp - hexadecimal, VML and system colours.
#include "ooxml/ColorValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ooxml/generated/OoxmlValues.h"
#include "platform/SysColor.h"

namespace ql {
namespace {

enum class Reader { Hex, HexOrAuto, Vml };

struct ColorCase {
  const char* name;
  Reader reader;
  std::u16string_view text;
  std::optional<std::uint32_t> expected;
};

const ColorCase kColors[] = {
    {"HexWithHash", Reader::Hex, u"#FF0000", 0x0000FF},
    {"HexShortForm", Reader::Hex, u"F00", 0x0000FF},
    {"HexLowerCase", Reader::Hex, u"00ff80", 0x80FF00},
    {"HexCharactersAfterSixIgnored", Reader::Hex, u"FF00001", 0x0000FF},
    {"HexShortFormWithFourCharacters", Reader::Hex, u"1234", 0x332211},
    {"HexOneCharacterRefused", Reader::Hex, u"#F", std::nullopt},
    {"HexTwoDigitsRefused", Reader::Hex, u"FF", std::nullopt},
    {"HexBadDigitRefused", Reader::Hex, u"FF00G0", std::nullopt},
    {"Auto", Reader::HexOrAuto, u"auto", kAutoColor},
    {"AutoWithCapitalIsHex", Reader::HexOrAuto, u"Auto", std::nullopt},
    {"AutoEmptyRefused", Reader::HexOrAuto, u"", std::nullopt},
    {"VmlNameWithPaletteIndex", Reader::Vml, u"red [10]", 0x0000FF},
    {"VmlName", Reader::Vml, u"teal", 0x808000},
    {"VmlNameCaseMatters", Reader::Vml, u"Red", std::nullopt},
    {"VmlHex", Reader::Vml, u"#00FF00", 0x00FF00},
    {"VmlHexWithPaletteIndexTrimmed", Reader::Vml, u" #00FF00 [3]", 0x00FF00},
    {"VmlOnlyPaletteIndexRefused", Reader::Vml, u"  [4]", std::nullopt},
    {"VmlUnknownSystemNameRefused", Reader::Vml, u"buttonFace", std::nullopt},
    {"VmlEmptyRefused", Reader::Vml, u"", std::nullopt},
};

class ColorTest : public ::testing::TestWithParam<ColorCase> {};
TEST_P(ColorTest, GivesItsColorrefOrRefuses) {
  const ColorCase& c = GetParam();
  std::uint32_t out = 0x12345678;
  bool ok = false;
  switch (c.reader) {
    case Reader::Hex: ok = ParseHexColor(c.text, out); break;
    case Reader::HexOrAuto: ok = ParseHexColorOrAuto(c.text, out); break;
    case Reader::Vml: ok = ParseVmlColor(c.text, out); break;
  }
  EXPECT_EQ(ok, c.expected.has_value());
  EXPECT_EQ(out, c.expected.value_or(0x12345678));
}
INSTANTIATE_TEST_SUITE_P(Rows, ColorTest, ::testing::ValuesIn(kColors),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SystemColorTest, NamesGiveTheSystemColourOfTheirIndex) {
  std::uint32_t out = 0;
  ASSERT_TRUE(ParseVmlColor(u"btnFace", out));
  EXPECT_EQ(out, platform::GetSysColor(15));
  ASSERT_TRUE(ParseVmlColor(u"windowText [8]", out));
  EXPECT_EQ(out, platform::GetSysColor(8));
}

TEST(SystemColorTest, RowsMapToWindowsIndexes) {
  EXPECT_EQ(SystemColorId(kSysClr_3dDkShadow), 21);
  EXPECT_EQ(SystemColorId(kSysClr_btnFace), 15);
  EXPECT_EQ(SystemColorId(kSysClr_menuBar), 30);
  EXPECT_EQ(SystemColorId(kSysClr_windowText), 8);
  EXPECT_EQ(SystemColorId(29), 8);
  EXPECT_EQ(SystemColorId(30), -1);
}

}  // namespace
}  // namespace ql

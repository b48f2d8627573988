// RunPropertiesTest.cpp - direct run properties read into the current run format.
#include "import/core/RunProperties.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"

namespace ql {
namespace {

using test::WalkFragment;

// Each check gets an importer of its own, so nothing carries over between fragments. start becomes
// the current run format before the walk, and whatever the handler leaves there is returned.
// Seeding an unusual value therefore tells a kept field from a written one; without start, a kept
// field shows the CharacterFormat default.
CharacterFormat Read(const std::string& children, const CharacterFormat& start = CharacterFormat{}, bool strict = false) {
  CWpxImporter importer;
  importer.m_characterFormat = start;
  WalkFragment(importer, children, RunPropertiesHandler, strict);
  return importer.m_characterFormat;
}

TEST(RunProperties, OnOffChildren) {
  EXPECT_EQ(Read("<w:b/>").flags, chr::kBold);
  CharacterFormat bold;
  bold.flags = chr::kBold | chr::kItalic;
  // bold holds two bits and an explicit false takes away kBold alone. The word in the next check
  // is no boolean at all, and that counts as on.
  EXPECT_EQ(Read("<w:b w:val=\"false\"/>", bold).flags, chr::kItalic);
  EXPECT_EQ(Read("<w:b w:val=\"maybe\"/>").flags, chr::kBold);
  // Direct reading never toggles.
  EXPECT_EQ(Read("<w:i/>", bold).flags, bold.flags);
  EXPECT_EQ(Read("<w:caps/><w:smallCaps w:val=\"1\"/><w:strike/><w:dstrike/><w:vanish/><w:noProof/><w:rtl/><w:cs/>"
                 "<w:specVanish/><w:bCs/><w:iCs/>")
                .flags,
            chr::kCaps | chr::kSmallCaps | chr::kStrike | chr::kDoubleStrike | chr::kVanish | chr::kNoProof | chr::kRtl |
                chr::kCs | chr::kSpecVanish | chr::kBoldCs | chr::kItalicCs);
  EXPECT_EQ(Read("<w:b/>", CharacterFormat{}, true).flags, chr::kBold);
  EXPECT_EQ(Read("<o:b/><w:kern w:val=\"1\"/><w:emboss/>").flags, 0u);
}

struct ValueCase {
  const char* name;
  const char* xml;
  // A pointer to member lets one test body compare whichever field a row names. Values that can go
  // negative, such as spacing, are checked in a test of their own.
  std::uint32_t CharacterFormat::*field;
  std::uint32_t value;
};
// Rows start from a default format, so the Keeps rows expect its size 20 and underline 11, the
// latter distinct from the 12 of an unknown style. Sizes count half points: 12pt is 24. Scale
// gives 100 both for 0 and without val, and 1000 is cut to 600. Colours have red in the low byte,
// so yellow, FFFF00 in markup, is 0x00FFFF.
const ValueCase kValueCases[] = {
    {"SizePlain", "<w:sz w:val=\"24\"/>", &CharacterFormat::size, 24},
    {"SizeInPoints", "<w:sz w:val=\"12pt\"/>", &CharacterFormat::size, 24},
    {"SizeNotANumberKeeps", "<w:sz w:val=\"big\"/>", &CharacterFormat::size, 20},
    {"SizeWithoutValKeeps", "<w:sz/>", &CharacterFormat::size, 20},
    {"SizeCs", "<w:szCs w:val=\"40\"/>", &CharacterFormat::sizeCs, 40},
    {"ScaleBelowOne", "<w:w w:val=\"0\"/>", &CharacterFormat::scale, 100},
    {"ScaleAboveMax", "<w:w w:val=\"1000\"/>", &CharacterFormat::scale, 600},
    {"ScaleWithoutVal", "<w:w/>", &CharacterFormat::scale, 100},
    {"Scale", "<w:w w:val=\"66\"/>", &CharacterFormat::scale, 66},
    {"HighlightName", "<w:highlight w:val=\"yellow\"/>", &CharacterFormat::highlight, 0x00FFFF},
    {"HighlightUnknown", "<w:highlight w:val=\"orange\"/>", &CharacterFormat::highlight, kColorAuto},
    {"UnderlineName", "<w:u w:val=\"double\" w:color=\"FF0000\"/>", &CharacterFormat::underline, 10},
    {"UnderlineUnknownIsSingle", "<w:u w:val=\"zigzag\"/>", &CharacterFormat::underline, 12},
    {"UnderlineWithoutValKeeps", "<w:u w:color=\"FF0000\"/>", &CharacterFormat::underline, 11},
    {"VertAlign", "<w:vertAlign w:val=\"superscript\"/>", &CharacterFormat::vertAlign, 2},
    {"VertAlignUnknown", "<w:vertAlign w:val=\"up\"/>", &CharacterFormat::vertAlign, 0},
    {"FontHintUnknown", "<w:rFonts w:hint=\"x\"/>", &CharacterFormat::fontHint, 1},
    {"FontHint", "<w:rFonts w:hint=\"eastAsia\"/>", &CharacterFormat::fontHint, 2},
};
class RunValueTest : public ::testing::TestWithParam<ValueCase> {};
TEST_P(RunValueTest, Stores) { EXPECT_EQ(Read(GetParam().xml).*GetParam().field, GetParam().value); }
INSTANTIATE_TEST_SUITE_P(Rows, RunValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RunProperties, SpacingAndPosition) {
  CharacterFormat start;
  start.spacing = 30;
  start.position = 8;
  EXPECT_EQ(Read("<w:spacing w:val=\"40000\"/>").spacing, 31680);
  EXPECT_EQ(Read("<w:spacing w:val=\"-40000\"/>").spacing, -31680);
  // Unreadable text keeps the seeded 30, while an absent val resets spacing to 0. Position follows
  // another rule: unreadable text gives 0 there, not the seeded 8.
  EXPECT_EQ(Read("<w:spacing w:val=\"wide\"/>", start).spacing, 30);
  EXPECT_EQ(Read("<w:spacing/>", start).spacing, 0);
  EXPECT_EQ(Read("<w:position w:val=\"-6\"/>").position, -6);
  EXPECT_EQ(Read("<w:position w:val=\"high\"/>", start).position, 0);
}

TEST(RunProperties, ColourAndThemeColour) {
  CharacterFormat base;
  base.themeColor = {4, 0x20, -1};
  // A plain colour has to drop the seeded theme reference as well as store its own value.
  CharacterFormat cf = Read("<w:color w:val=\"FF0000\"/>", base);
  EXPECT_EQ(cf.color, 0x000000FFu);
  EXPECT_EQ(cf.themeColor, ThemeColorRef{});
  cf = Read("<w:color w:val=\"FF0000\" w:themeColor=\"accent2\" w:themeShade=\"BF\"/>");
  // With a theme colour present the literal FF0000 gives way to kColorAuto. accent2 is stored as
  // index 1, and the shade is hexadecimal: BF is 191.
  EXPECT_EQ(cf.color, kColorAuto);
  EXPECT_EQ(cf.themeColor.color, 1u);
  EXPECT_EQ(cf.themeColor.shade, 0xBF);
  // An unknown theme name stores none but still wins over the value.
  cf = Read("<w:color w:val=\"00FF00\" w:themeColor=\"glow\" w:themeTint=\"q\"/>");
  EXPECT_EQ(cf.color, kColorAuto);
  EXPECT_EQ(cf.themeColor.color, kNoThemeColor);
  EXPECT_EQ(cf.themeColor.tint, -1);
  EXPECT_EQ(Read("<w:color w:val=\"auto\"/>").color, kColorAuto);
  // "val" counts in any namespace the filter knows.
  const char* w14 = "xmlns:x=\"http://schemas.microsoft.com/office/word/2010/wordml\"";
  EXPECT_EQ(Read(std::string("<w:color ") + w14 + " x:val=\"00FF00\"/>").color, 0x00FF00u);
  EXPECT_EQ(Read(std::string("<w:lang ") + w14 + " x:val=\"de-DE\"/>").languages[0], 0x407u);
}

TEST(RunProperties, FontsAreAddedOnceAndClearTheirThemeFonts) {
  CWpxImporter importer;
  // Two faces already sit at 0 and 1. Arial is appended as 2 and ARIAL finds that same record, so
  // the table ends at three.
  importer.m_fontFaces = {FontRecord{u"Times New Roman"}, FontRecord{u"MS Gothic"}};
  importer.m_characterFormat.themeFonts = {1, 2, 3, 4};
  // Faces compare without ASCII case.
  WalkFragment(importer, "<w:rFonts w:ascii=\"Arial\" w:cs=\"ms gothic\" w:cstheme=\"minorBidi\"/><w:rFonts w:hAnsi=\"ARIAL\"/>",
               RunPropertiesHandler);
  const CharacterFormat& cf = importer.m_characterFormat;
  ASSERT_EQ(importer.m_fontFaces.size(), 3u);
  EXPECT_EQ(importer.m_fontFaces[2].face, u"Arial");
  // Slots 0 and 2 belong to ascii and hAnsi, slot 3 to cs. Naming a face sets that slot's theme
  // font to -1, but cs came together with cstheme, whose 5 stands beside face 1. Slot 1 was not
  // named and keeps the seeded 2.
  EXPECT_EQ(cf.fonts, (std::array<std::uint32_t, 4>{2, 0, 2, 1}));
  EXPECT_EQ(cf.themeFonts, (std::array<std::int32_t, 4>{-1, 2, -1, 5}));
}

TEST(RunProperties, LanguagesAndShading) {
  // The digits 0411 are read as a hexadecimal language id, while text that names no language ends
  // as kLanguageNotSet.
  CharacterFormat cf = Read("<w:lang w:val=\"en-US\" w:eastAsia=\"0411\" w:bidi=\"klingon-!\"/>"
                            "<w:shd w:val=\"solid\" w:color=\"0000FF\"/>");
  EXPECT_EQ(cf.languages, (std::array<std::uint32_t, 3>{0x409, 0x411, kLanguageNotSet}));
  EXPECT_EQ(cf.shading.pattern, 30u);
  EXPECT_EQ(cf.shading.color, 0x00FF0000u);
}

TEST(RunProperties, StyleReferenceWithoutStylesChangesNothing) {
  CharacterFormat start;
  // An odd size and a comparison of the whole format show that a style the importer does not hold
  // resets nothing.
  start.size = 31;
  EXPECT_EQ(Read("<w:rStyle w:val=\"Strong\"/>", start), start);
}

}  // namespace
}  // namespace ql

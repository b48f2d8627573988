// AttributeReadersTest.cpp - shading, border, width, margin and frame attributes read from
// real elements.
#include "import/core/AttributeReaders.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"

namespace ql {
namespace {

using test::WalkFragment;

// Reads one element with a fresh importer and returns the shading by value, so the result outlives
// the importer and no state carries over between calls. The unary plus turns the captureless
// lambda into a plain function pointer; such a lambda can reach the record only through the
// importer it is passed.
ShadingRecord Shading(const std::string& element) {
  CWpxImporter importer;
  WalkFragment(importer, element, +[](CWpxImporter& i) {
    MarkHandled(i);
    ReadShadingAttributes(i, i.m_paragraphFormat.shading);
  });
  return importer.m_paragraphFormat.shading;
}

Border ReadBorder(const std::string& element) {
  CWpxImporter importer;
  WalkFragment(importer, element, +[](CWpxImporter& i) {
    MarkHandled(i);
    ReadBorderAttributes(i, i.m_paragraphFormat.borders[BorderSet::kTop]);
  });
  return importer.m_paragraphFormat.borders[BorderSet::kTop];
}

TEST(AttributeReaders, ShadingClearAutoOnYellow) {
  const ShadingRecord s = Shading("<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"FFFF00\"/>");
  EXPECT_EQ(s.pattern, 0u);
  EXPECT_EQ(s.color, kColorAuto);
  // The hex text is red, green, blue, but the stored value keeps red in the lowest byte: FFFF00
  // becomes 0x0000FFFF, and FF0000 elsewhere becomes 0x000000FF.
  EXPECT_EQ(s.fill, 0x0000FFFFu);
}

TEST(AttributeReaders, ShadingValuesAndFallbacks) {
  // Mixes good and bad values to show that one unreadable attribute does not spoil the others. The
  // tint "3F" is read as hexadecimal, while an unknown theme name gives kNoThemeColor and an
  // unreadable shade gives -1.
  ShadingRecord s = Shading("<w:shd w:val=\"pct10\" w:color=\"\" w:themeFill=\"accent2\" w:themeFillTint=\"3F\""
                            " w:themeColor=\"nonsense\" w:themeShade=\"zz\"/>");
  EXPECT_EQ(s.pattern, 6u);
  EXPECT_EQ(s.color, kColorAuto);  // an empty colour is skipped
  EXPECT_EQ(s.themeFill.color, 1u);
  EXPECT_EQ(s.themeFill.tint, 0x3F);
  EXPECT_EQ(s.themeColor.color, kNoThemeColor);
  EXPECT_EQ(s.themeColor.shade, -1);
  s = Shading("<w:shd w:val=\"checkers\" w:color=\"00FF00\" w:fill=\"bogus\"/>");
  // An unknown pattern name is kept apart from "clear": it yields all ones, where "clear" yields
  // 0.
  EXPECT_EQ(s.pattern, 0xFFFFFFFFu);
  EXPECT_EQ(s.color, 0x0000FF00u);
  EXPECT_EQ(s.fill, kColorAuto);
  // A second reading starts from the default record.
  s = Shading("<w:shd/>");
  EXPECT_EQ(s, ShadingRecord{});
}

TEST(AttributeReaders, ShadingInTheStrictNamespace) {
  CWpxImporter importer;
  // The foreign attribute stands after the real one on purpose. A reader that compared local names
  // alone would let the later "clear" replace the 30 from "solid" with 0.
  WalkFragment(
      importer, "<w:shd w:val=\"solid\" w:fill=\"FF0000\" o:val=\"clear\"/>",
      +[](CWpxImporter& i) {
        MarkHandled(i);
        ReadShadingAttributes(i, i.m_paragraphFormat.shading);
      },
      true);
  EXPECT_EQ(importer.m_paragraphFormat.shading.pattern, 30u);  // the other namespace's val is skipped
  EXPECT_EQ(importer.m_paragraphFormat.shading.fill, 0x000000FFu);
}

TEST(AttributeReaders, BorderAttributes) {
  // The space is multiplied by 20 on reading, so 4 is stored as 80, while the size keeps its
  // number unscaled. A negative size wraps into the unsigned field and comes back as -4 through
  // the cast.
  Border b = ReadBorder("<w:top w:val=\"double\" w:sz=\"-4\" w:space=\"4\" w:color=\"0000FF\" w:themeColor=\"text1\""
                        " w:themeTint=\"80\" w:shadow=\"on\" w:frame=\"off\"/>");
  EXPECT_EQ(b.style, 61u);
  EXPECT_EQ(static_cast<std::int32_t>(b.size), -4);
  EXPECT_EQ(b.space, 80u);
  EXPECT_EQ(b.color, 0x00FF0000u);
  EXPECT_EQ(b.themeColor.color, 15u);
  EXPECT_EQ(b.themeColor.tint, 0x80);
  EXPECT_EQ(b.flags, Border::kShadow);
  // Leading blanks and tabs are skipped and reading stops at the first non-digit, so "12pt" gives
  // 12. The oversized space first becomes 0xFFFFFFFF and is then multiplied by 20 modulo 2^32,
  // which leaves 0xFFFFFFEC.
  b = ReadBorder("<w:top w:val=\"wavyLines\" w:sz=\" \t12pt\" w:space=\"99999999999\" w:frame=\"true\"/>");
  EXPECT_EQ(b.style, kBorderStyleNone);  // not a border style name
  EXPECT_EQ(b.size, 12u);
  EXPECT_EQ(b.space, 0xFFFFFFECu);
  EXPECT_EQ(b.flags, Border::kFrame);
  b = ReadBorder("<w:top w:val=\"single\" w:sz=\"99999999999\"/>");
  EXPECT_EQ(b.size, 0xFFFFFFFFu);
  EXPECT_EQ(BorderWidthTwips(b, false), 5u);  // clamped where the width is computed
  b = ReadBorder("<w:top w:val=\"single\" w:sz=\"x\"/>");
  EXPECT_EQ(b.size, 0u);
}

struct IntegerCase {
  const char16_t* text;
  std::uint32_t value;
};
class BorderIntegerTest : public ::testing::TestWithParam<IntegerCase> {};
TEST_P(BorderIntegerTest, ReadsLeniently) { EXPECT_EQ(ReadBorderInteger(GetParam().text), GetParam().value); }
// The last two rows stand on either side of the signed 32-bit limit: 2147483647 is kept, and one
// more gives all ones. Text without digits, including a lone minus, gives 0.
INSTANTIATE_TEST_SUITE_P(Rows, BorderIntegerTest,
                         ::testing::Values(IntegerCase{u"24", 24}, IntegerCase{u"  +7x", 7}, IntegerCase{u"-4", 0xFFFFFFFC},
                                           IntegerCase{u"", 0}, IntegerCase{u"-", 0}, IntegerCase{u"abc", 0},
                                           IntegerCase{u"2147483647", 0x7FFFFFFF},
                                           IntegerCase{u"2147483648", 0xFFFFFFFF}));

TEST(AttributeReaders, BorderElementsFillTheirSides) {
  CWpxImporter importer;
  // Marks the sides as not given first, so that a side no element wrote can be told from one that
  // was set. Top keeps the mark because its element is in another namespace, and bottom because
  // "middle" names no side.
  importer.m_borderScratch.Reset(kBorderNotGiven);
  WalkFragment(importer,
               "<w:start w:val=\"single\"/><w:insideH w:val=\"dotted\"/><w:bar w:val=\"thick\"/>"
               "<w:end w:val=\"double\"/><w:middle w:val=\"single\"/><o:top w:val=\"single\"/>",
               BorderElementHandler);
  const BorderSet& s = importer.m_borderScratch;
  EXPECT_EQ(s[BorderSet::kLeft].style, 143u);
  EXPECT_EQ(s[BorderSet::kBetween].style, 60u);  // "dotted"
  EXPECT_EQ(s[BorderSet::kBar].style, 156u);
  EXPECT_EQ(s[BorderSet::kRight].style, 61u);
  EXPECT_EQ(s[BorderSet::kTop].style, kBorderNotGiven);
  EXPECT_EQ(s[BorderSet::kBottom].style, kBorderNotGiven);
}

struct WidthCase {
  const char* name;
  const char* attributes;
  WidthValue width;
};
// The expected pair is type, then value. An absent, empty or unknown type counts as dxa, and auto
// and nil discard the number. A percent sign scales by 50, so 50% is 2500, and 1in is 1440 twips;
// a unit that does not suit the type gives 0.
const WidthCase kWidthCases[] = {
    {"PctPlain", "w:type=\"pct\" w:w=\"2500\"", {3, 2500}},
    {"PctPercentSign", "w:type=\"pct\" w:w=\"50%\"", {3, 2500}},
    {"AutoKeepsZero", "w:type=\"auto\" w:w=\"2500\"", {0, 0}},
    {"NilKeepsZero", "w:type=\"nil\" w:w=\"100\"", {2, 0}},
    {"UnknownTypeIsDxa", "w:type=\"wide\" w:w=\"1440\"", {1, 1440}},
    {"DxaMeasure", "w:w=\"1in\" w:type=\"dxa\"", {1, 1440}},
    {"DxaPercentIsZero", "w:type=\"dxa\" w:w=\"50%\"", {1, 0}},
    {"PctMeasureIsZero", "w:type=\"pct\" w:w=\"1in\"", {3, 0}},
    {"EmptyTypeIsDxa", "w:type=\"\" w:w=\"12\"", {1, 12}},
    {"NoAttributes", "", {1, 0}},
};
class WidthValueTest : public ::testing::TestWithParam<WidthCase> {};
TEST_P(WidthValueTest, Reads) {
  CWpxImporter importer;
  // Static storage lets the captureless lambda name the result. It is shared by all rows, so it is
  // set to {9, 9} before each walk; the NoAttributes row then proves that the reader writes both
  // members itself.
  static WidthValue result;
  result = WidthValue{9, 9};
  WalkFragment(importer, std::string("<w:tblW ") + GetParam().attributes + "/>", +[](CWpxImporter& i) {
    MarkHandled(i);
    ReadWidthValue(i, result);
  });
  EXPECT_EQ(result, GetParam().width);
}
INSTANTIATE_TEST_SUITE_P(Rows, WidthValueTest, ::testing::ValuesIn(kWidthCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AttributeReaders, CellMarginsAndTheStrictSideNames) {
  CWpxImporter importer;
  const char* margins = "<w:left w:w=\"100\" w:type=\"dxa\"/><w:top w:w=\"20\"/><w:right w:w=\"5\" w:type=\"pct\"/>"
                        "<w:bottom w:w=\"40\"/><w:end w:w=\"60\"/>";
  WalkFragment(importer, margins, CellMarginHandler);
  // The slots run left, top, right, bottom. "right" and "end" share the third slot, and the later
  // element's 60 is what stays.
  EXPECT_EQ(importer.m_marginScratch, (std::array<std::int32_t, 4>{100, 20, 60, 40}));
  CWpxImporter strict;
  // The sevens reveal which slots are written. In strict mode "left" and "right" are not side
  // names, so just "start" changes its slot.
  strict.m_marginScratch = {7, 7, 7, 7};
  WalkFragment(strict, "<w:left w:w=\"100\"/><w:right w:w=\"5\"/><w:start w:w=\"3\"/>", CellMarginHandler, true);
  EXPECT_EQ(strict.m_marginScratch, (std::array<std::int32_t, 4>{3, 7, 7, 7}));
}

TEST(AttributeReaders, FrameProperties) {
  CWpxImporter importer;
  // Covers measures with units and unknown words together: 1cm is 1440 / 2.54, rounded to 567
  // twips. A negative offset such as -720 is accepted, unlike a negative hSpace.
  WalkFragment(importer,
               "<w:framePr w:dropCap=\"margin\" w:lines=\"3\" w:w=\"1in\" w:h=\"500\" w:hSpace=\"-5\""
               " w:wrap=\"tight\" w:hAnchor=\"page\" w:vAnchor=\"bogus\" w:x=\"-720\" w:y=\"1cm\""
               " w:xAlign=\"right\" w:yAlign=\"nowhere\" w:hRule=\"exact\" w:anchorLock=\"off\"/>",
               +[](CWpxImporter& i) {
                 MarkHandled(i);
                 ReadFrameProperties(i, i.m_paragraphFormat.frame);
               });
  const FrameProperties& f = importer.m_paragraphFormat.frame;
  EXPECT_EQ(f.dropCap, 1u);
  EXPECT_EQ(f.lines, 3);
  EXPECT_EQ(f.w, 1440u);
  EXPECT_EQ(f.h, 500u);
  EXPECT_EQ(f.hSpace, 0u);  // negative: left as it was
  EXPECT_EQ(f.wrap, 5u);
  EXPECT_EQ(f.hAnchor, 1u);
  EXPECT_EQ(f.vAnchor, 2u);
  EXPECT_EQ(f.x, -720);
  EXPECT_EQ(f.y, 567);
  EXPECT_EQ(f.xAlign, 4);
  EXPECT_EQ(f.yAlign, 1);
  EXPECT_EQ(f.hRule, 2u);
  EXPECT_EQ(f.anchorLock, 0u);
}

}  // namespace
}  // namespace ql

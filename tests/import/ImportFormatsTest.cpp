// ImportFormatsTest.cpp - defaults, border merging, border widths and the value lists.
#include "import/core/ImportFormats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ql {
namespace {

// Checks the formatting records that an import fills, the width computed for a border and the
// lists that turn attribute names into numbers. The records store list indexes, so their defaults
// are compared with a lookup of the matching name. Border sides carry a style that tells a side
// never given from one set to no border, and merging depends on that difference. Widths come out
// in twips and are tested both as a table of cases and at the ends of the clamped range.
TEST(ImportFormats, NewParagraphFormatHasItsDefaults) {
  const ParagraphFormat p;
  EXPECT_EQ(p.flags, para::kWidowControl);
  EXPECT_EQ(p.jc, 5u);
  // The stored 5 is a position in a sorted list, so a name inserted ahead of "left" would shift
  // it. Checking the number and the lookup together catches that.
  EXPECT_EQ(FindValueIndex(ValueList::kJustification, u"left"), p.jc);
  // With the auto rule a line height counts in 240ths of a line, so 240 is single spacing.
  EXPECT_EQ(p.line, 240);
  EXPECT_EQ(p.lineRule, FindValueIndex(ValueList::kLineRule, u"auto"));
  EXPECT_EQ(p.outlineLevel, 9u);
  for (std::size_t i = 0; i < BorderSet::kSides; ++i) EXPECT_EQ(p.borders[i].style, kBorderStyleNone);
  EXPECT_EQ(p.shading.pattern, FindValueIndex(ValueList::kShadingPattern, u"nil"));
}

TEST(ImportFormats, NewCharacterFormatHasItsDefaults) {
  const CharacterFormat c;
  EXPECT_EQ(c.underline, FindValueIndex(ValueList::kUnderline, u"none"));
  EXPECT_EQ(c.fontHint, FindValueIndex(ValueList::kFontHint, u"default"));
  EXPECT_EQ(c.size, 20u);
  EXPECT_EQ(c.scale, 100u);
  EXPECT_EQ(c.themeColor.color, FindValueIndex(ValueList::kThemeColor, u"none"));
  EXPECT_EQ(c.languages[2], kLanguageNotSet);
}

TEST(ImportFormats, MergeFromCopiesOnlyTheSidesGiven) {
  BorderSet target(kBorderStyleNone);
  // The scratch set leaves the left side at kBorderNotGiven, so this size has to survive the
  // merge.
  target[BorderSet::kLeft].size = 7;
  BorderSet scratch(kBorderNotGiven);
  scratch[BorderSet::kTop].style = 143;
  scratch[BorderSet::kTop].size = 12;
  scratch[BorderSet::kTop].color = 0x0000FF;
  target.MergeFrom(scratch);
  EXPECT_EQ(target[BorderSet::kTop], scratch[BorderSet::kTop]);
  EXPECT_EQ(target[BorderSet::kLeft].style, kBorderStyleNone);
  EXPECT_EQ(target[BorderSet::kLeft].size, 7u);
  // Starting at 2 relies on kTop and kLeft being the first two sides.
  for (std::size_t i = 2; i < BorderSet::kSides; ++i) EXPECT_EQ(target[i], Border{});
}

TEST(ImportFormats, AssignCopiesTabsAndSelfAssignKeepsTheRecord) {
  ParagraphFormat a;
  a.tabs.push_back({720, 5, 0});
  ParagraphFormat b;
  b.Assign(a);
  // Emptying the source after the assignment shows that b holds tabs of its own.
  a.tabs.clear();
  ASSERT_EQ(b.tabs.size(), 1u);
  EXPECT_EQ(b.tabs[0].position, 720);

  CharacterFormat c;
  c.color = 0x123456;
  c.flags = chr::kBold;
  const CharacterFormat before = c;
  // An Assign that cleared its target before copying would lose the record here.
  c.Assign(c);
  EXPECT_EQ(c, before);
}

// One row of the width table. The name becomes the test's suffix, so it must be unique and hold
// only letters, digits or underscores.
struct WidthCase {
  const char* name;
  std::uint32_t style, size;
  bool artInPoints;
  std::uint32_t twips;
};
// An eighth of a point is 2.5 twips. Single at 12 gives 30; double at 4 gives 10 for each of 2
// parts, so 20; triple at 4 gives 30. Size 0 counts as 2 eighths, hence 5, 10 and 15. An art
// border of 10 gives 10 x 20 = 200 when its size is in points and 25 when it is not. None, nil and
// not given are 0 whatever the size.
constexpr WidthCase kWidths[] = {
    {"NoneIsZero", 109, 24, false, 0},          {"NilIsZero", 108, 24, false, 0},
    {"NotGivenIsZero", kBorderNotGiven, 8, false, 0},
    {"SingleEighthsOfAPoint", 143, 12, false, 30}, {"SingleSizeZero", 143, 0, false, 5},
    {"DoubleTwice", 61, 4, false, 20},          {"DoubleSizeZero", 61, 0, false, 10},
    {"ThickSizeZero", 156, 0, false, 5},        {"TripleThrice", 183, 4, false, 30},
    {"TripleSizeZero", 183, 0, false, 15},      {"ArtInPoints", 0, 10, true, 200},
    {"ArtWithoutPoints", 0, 10, false, 25},     {"LineStyleIgnoresPoints", 143, 8, true, 20},
};
class BorderWidthTest : public ::testing::TestWithParam<WidthCase> {};
TEST_P(BorderWidthTest, GivesItsTwips) {
  const WidthCase& c = GetParam();
  Border b;
  b.style = c.style;
  b.size = c.size;
  EXPECT_EQ(BorderWidthTwips(b, c.artInPoints), c.twips);
}
// Sizes outside the schema's range are clamped where the width is computed, never wrapped.
TEST(ImportFormats, BorderSizesOutsideTheSchemaRangeAreClamped) {
  Border b;
  b.style = 183;
  // The size is clamped as a signed number. Clamped as unsigned, this value would land on the
  // upper bound and give 720 instead of 15.
  b.size = 0xFFFFFFFF;  // -1 as read
  EXPECT_EQ(BorderWidthTwips(b, false), 15u);  // 3 x 2 eighths
  b.size = 99999999;
  EXPECT_EQ(BorderWidthTwips(b, false), 720u);  // 3 x 96 eighths
  b.style = 143;
  b.size = static_cast<std::uint32_t>(-4);
  EXPECT_EQ(BorderWidthTwips(b, false), 5u);
  b.style = 0;
  b.size = 500;
  EXPECT_EQ(BorderWidthTwips(b, true), 620u);  // 31 points
}

INSTANTIATE_TEST_SUITE_P(Rows, BorderWidthTest, ::testing::ValuesIn(kWidths),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ImportFormats, EveryValueListIsSortedAndUnique) {
  for (std::uint32_t l = 0; l < static_cast<std::uint32_t>(ValueList::kCount); ++l) {
    const auto names = ValueNames(static_cast<ValueList>(l));
    ASSERT_FALSE(names.empty()) << l;
    // greater_equal finds a neighbour pair that is out of order or equal, so finding none proves
    // the list strictly ascending.
    EXPECT_TRUE(std::adjacent_find(names.begin(), names.end(), std::greater_equal<>()) == names.end()) << l;
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(FindValueIndex(static_cast<ValueList>(l), names[i]), i);
  }
  EXPECT_EQ(ValueNames(ValueList::kShadingPattern).size(), 38u);
  EXPECT_EQ(ValueNames(ValueList::kThemeColor).size(), 17u);
  EXPECT_EQ(ValueNames(ValueList::kUnderline).size(), 18u);
  EXPECT_EQ(FindValueIndex(ValueList::kTabKind, u"clear"), 2u);
  // Lookup is case-sensitive, and a name not in the list gives all ones.
  EXPECT_EQ(FindValueIndex(ValueList::kTabKind, u"Clear"), 0xFFFFFFFFu);
}

TEST(ImportFormats, HighlightNamesGiveTheirColours) {
  std::uint32_t c = 7;
  ASSERT_TRUE(FindHighlightColor(u"red", c));
  // Red sits in the lowest byte. Dark yellow, half red and half green, is therefore 0x008080 with
  // the blue byte zero.
  EXPECT_EQ(c, 0x0000FFu);
  ASSERT_TRUE(FindHighlightColor(u"darkYellow", c));
  EXPECT_EQ(c, 0x008080u);
  ASSERT_TRUE(FindHighlightColor(u"none", c));
  EXPECT_EQ(c, kColorAuto);
  // The 7 is a marker: a failed lookup must leave the caller's colour as it was, whereas "none"
  // succeeds and gives the automatic colour.
  c = 7;
  EXPECT_FALSE(FindHighlightColor(u"pink", c));
  EXPECT_EQ(c, 7u);
}

}  // namespace
}  // namespace ql

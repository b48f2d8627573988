// HostParagraphFormatTest.cpp - the importer's paragraph format in the host's record.
#include "import/core/HostParagraphFormat.h"

#include <gtest/gtest.h>

#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

// Without an importer passed in, each call starts from a fresh one. With one, the state flags add
// up over calls, and resizing to one section keeps a section the test has already set up. The
// section has to exist before the conversion, as the text width comes from it.
StoryParaFormat Build(const ParagraphFormat& pf, std::uint32_t extraState = 0, CWpxImporter* use = nullptr) {
  CWpxImporter local;
  CWpxImporter& importer = use ? *use : local;
  importer.m_stateFlags |= extraState;
  importer.m_importSections.resize(1);  // a Letter page: 8640 twips between the margins
  importer.m_paragraphFormat = pf;
  BuildHostParagraphFormat(importer);
  return importer.m_hostParagraph;
}

struct LineCase {
  const char* name;
  std::int32_t line;
  std::uint32_t rule;
  std::uint16_t spacing;
  bool exact;
};
// Automatic spacing becomes a percentage of 240, so 360 gives 150, kept between 1 and 10000. Exact
// and at-least heights stay in twips, marked by 0x8000, with exact ones kept between 20 (0x14) and
// 32000. At least 0 falls back to 100 percent, and a negative height is exact whatever the rule
// says.
const LineCase kLineCases[] = {
    {"AutoOneAndAHalf", 360, 1, 150, false}, {"AutoSingle", 240, 1, 100, false},
    {"AutoTiny", 0, 1, 1, false},            {"AutoHuge", 999999, 1, 10000, false},
    {"ExactMinimum", 10, 2, 0x8014, true},   {"ExactMaximum", 40000, 2, 0x8000 | 32000, true},
    {"AtLeast", 300, 0, 0x8000 | 300, false}, {"AtLeastZero", 0, 0, 100, false},
    {"NegativeIsExact", -300, 1, 0x8000 | 300, true},
};
class LineSpacingTest : public ::testing::TestWithParam<LineCase> {};
TEST_P(LineSpacingTest, Converts) {
  ParagraphFormat pf;
  pf.line = GetParam().line;
  pf.lineRule = GetParam().rule;
  const StoryParaFormat p = Build(pf);
  EXPECT_EQ(le::U16(p, 12), GetParam().spacing);
  // The spacing word looks the same for exact and at-least heights; bit 0x2 of the first word
  // tells them apart.
  EXPECT_EQ((le::U16(p, 0) & 0x2) != 0, GetParam().exact);
}
INSTANTIATE_TEST_SUITE_P(Rows, LineSpacingTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Left and right swap in a right-to-left paragraph: left there gives the 0x4000 that right gives
// otherwise.
TEST(HostParagraphFormat, AlignmentFollowsTheDirection) {
  ParagraphFormat pf;
  pf.jc = 9;  // right
  EXPECT_EQ(le::U16(Build(pf), 0) & 0xC200, 0x4000);
  pf.flags |= para::kBidi;
  EXPECT_EQ(le::U16(Build(pf), 0) & 0xC300, 0x100);
  pf.jc = 5;  // left
  EXPECT_EQ(le::U16(Build(pf), 0) & 0xC200, 0x4000);
  pf.flags &= ~para::kBidi;
  pf.jc = 6;  // lowKashida
  EXPECT_EQ(le::U16(Build(pf), 0) & 0xC200, 0xC200);
}

TEST(HostParagraphFormat, IndentsAreClampedAndTheFirstLineStaysOnThePage) {
  ParagraphFormat pf;
  // The first line may reach back only as far as the left indent, so a hanging indent of 1440 at
  // an indent of 720 is stored as -720.
  pf.startIndent = 720;
  pf.hanging = 1440;
  StoryParaFormat p = Build(pf);
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(p, 6)), -720);
  // Out-of-range values are limited to what a signed 16-bit field holds, and a negative right
  // indent becomes 0.
  pf.startIndent = 70000;
  pf.endIndent = -4;
  pf.hanging = 40000;
  p = Build(pf);
  EXPECT_EQ(le::U16(p, 2), 32767);
  EXPECT_EQ(le::U16(p, 4), 0);
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(p, 6)), -32767);
}

TEST(HostParagraphFormat, BorderWidthFlagsAndColour) {
  ParagraphFormat pf;
  // Sizes are eighths of a point and are stored in twips, 2.5 to the eighth: 4 gives 10, 24 gives
  // 60, and the upper limit of 96 gives 240.
  pf.borders[BorderSet::kLeft] = {61, 4, 40, 0, 0x0000FF, {}};
  pf.borders[BorderSet::kBottom] = {143, 24, 0, 0, kColorAuto, {}};
  StoryParaFormat p = Build(pf);
  // The bottom is visited before the left, so it gives width and colour.
  EXPECT_EQ(le::U16(p, 14), 0x220 | 0x8 | 0x1 | 0x80);
  EXPECT_EQ(le::U16(p, 16), 60);
  EXPECT_EQ(le::U32(p, 44), 0x40000000u);
  // With the bottom border gone its flag 0x8 disappears, and the left border now supplies the
  // width 10 and the colour.
  pf.borders[BorderSet::kBottom].style = kBorderStyleNone;
  p = Build(pf);
  EXPECT_EQ(le::U16(p, 14), 0x240 | 0x1 | 0x80);
  EXPECT_EQ(le::U16(p, 16), 10);
  EXPECT_EQ(le::U16(p, 18), 40);
  EXPECT_EQ(le::U32(p, 44), 0x0000FFu);
  pf.borders[BorderSet::kLeft].size = 99999999;  // clamped to 96 eighths
  EXPECT_EQ(le::U16(Build(pf), 16), 240);
}

// The 14 stops start at offset 52 and take four bytes each: byte 1 is the kind and bytes 2 and 3
// the position. Byte 0, the leader, is not returned.
std::vector<std::pair<int, int>> Tabs(const StoryParaFormat& p) {
  std::vector<std::pair<int, int>> t;
  for (std::size_t k = 0; k < 14; ++k) t.push_back({p[52 + 4 * k + 1], le::U16(p, 52 + 4 * k + 2)});
  return t;
}

TEST(HostParagraphFormat, HangingTabThenDefaultStops) {
  ParagraphFormat pf;
  pf.startIndent = 720;
  pf.hanging = 360;
  const auto t = Tabs(Build(pf));
  // The first stop is the hanging tab at the indent 720; the default stops go on from there in
  // steps of 720, up to 10080.
  for (std::size_t k = 0; k < 14; ++k) EXPECT_EQ(t[k], (std::pair<int, int>{1, 720 * int(k + 1)})) << k;
}

TEST(HostParagraphFormat, WithoutTheHangingTabTheDefaultArrayIsCopied) {
  CWpxImporter importer;
  // Multiples of 1000 cannot be mistaken for computed default stops, which are multiples of 720,
  // so a copied array shows at once.
  for (std::size_t k = 0; k < 14; ++k) importer.m_leftTabStops[k] = {0, 1, static_cast<std::uint16_t>(1000 * (k + 1))};
  ParagraphFormat pf;
  pf.startIndent = 720;
  pf.hanging = 360;
  const auto t = Tabs(Build(pf, 0x40, &importer));
  EXPECT_EQ(t[0], (std::pair<int, int>{1, 1000}));
  EXPECT_EQ(t[13], (std::pair<int, int>{1, 14000}));
}

TEST(HostParagraphFormat, TheCompatibilityOptionOffDropsTheHangingTab) {
  CWpxImporter importer;
  importer.m_compatibilityOptions = 0;
  for (std::size_t k = 0; k < 14; ++k) importer.m_leftTabStops[k] = {0, 1, static_cast<std::uint16_t>(720 * (k + 1))};
  ParagraphFormat pf;
  pf.startIndent = 720;
  pf.hanging = 360;
  // The first default stop would be the first multiple of 720 above 388: 720 itself, so
  // the default array is copied.
  const auto t = Tabs(Build(pf, 0, &importer));
  EXPECT_EQ(t[0], (std::pair<int, int>{1, 720}));
  EXPECT_EQ(t[13], (std::pair<int, int>{1, 10080}));
}

struct NumberedCase {
  const char* name;
  std::vector<TabStop> tabs;
  std::uint32_t listFormat;
  int firstPosition;
};
// A stop exactly at the indent moves one twip on, from 720 to 721, when the list has a number
// format. It stays when another stop follows closely, here at 740, or when the list format is 9.
const NumberedCase kNumberedCases[] = {
    {"StopAtTheIndentMovesOn", {{720, 5, 4}}, 0, 721},
    {"NextStopTooClose", {{720, 5, 4}, {740, 5, 4}}, 0, 720},
    {"NoNumberFormatKeepsIt", {{720, 5, 4}}, 9, 720},
};
class NumberedHangingTest : public ::testing::TestWithParam<NumberedCase> {};
TEST_P(NumberedHangingTest, MovesTheStopAtTheIndent) {
  CWpxImporter importer;
  importer.m_listNumberFormat = GetParam().listFormat;
  ParagraphFormat pf;
  pf.startIndent = 720;
  pf.hanging = 360;
  pf.tabs = GetParam().tabs;
  EXPECT_EQ(Tabs(Build(pf, 0x20, &importer))[0].second, GetParam().firstPosition);
}
INSTANTIATE_TEST_SUITE_P(Rows, NumberedHangingTest, ::testing::ValuesIn(kNumberedCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The importer's only style, with a blank host record that the document record shares.
void WithHostRecord(CWpxImporter& importer, const StyleRecord& style) {
  // Style numbers count from one, so pf.style = 1 in the tests means m_styles[0]. The blank record
  // is handed to the document only after it has been filled, and later writes must show up on both
  // sides.
  importer.m_styles = {style};
  importer.m_styleCount = 1;
  const std::vector<std::uint8_t> blank(hoststyle::kHeadSize + 2, 0);
  importer.m_styleRecords.Assign(blank.data(), blank.size());
  importer.m_docData->SetStyleRecords(1, importer.m_styleRecords);
}

TEST(HostParagraphFormat, AMarkedStyleTakesTheFirstBodyParagraphsStops) {
  CWpxImporter importer;
  importer.m_storyKind = 0;
  StyleRecord style;
  style.flags = StyleRecord::kTabTransfer | StyleRecord::kHostStyle;
  WithHostRecord(importer, style);
  ParagraphFormat pf;
  pf.style = 1;
  pf.endIndent = 720;
  pf.startIndent = 360;
  // The text width is 8640, so the stop at 9000 is clipped to one twip inside it, 8639.
  pf.tabs = {{2000, 5, 0}, {9000, 5, 2}};  // the second lies beyond the text width
  StoryParaFormat p = Build(pf, 0, &importer);
  auto t = Tabs(p);
  // Clipped to the text width with the right indent not counted, which is dropped; no
  // hanging tab and no default stops.
  EXPECT_EQ(t[0], (std::pair<int, int>{1, 2000}));
  EXPECT_EQ(t[1], (std::pair<int, int>{1, 8639}));
  EXPECT_EQ(t[2], (std::pair<int, int>{1, 32767}));
  EXPECT_EQ(le::U16(p, 4), 0);
  EXPECT_TRUE(importer.m_styles[0].flags & StyleRecord::kTabTransferDone);
  // Into the style's host record, which the document record shares.
  const std::span<const std::uint8_t> r = importer.m_docData->StyleRecords().Bytes();
  EXPECT_EQ(r[hoststyle::PackedTabAt(1)], 1);
  EXPECT_EQ(le::U16(r, hoststyle::PackedTabAt(1) + 1), 8639);
  EXPECT_EQ(le::U16(r, hoststyle::PackedTabAt(2) + 1), 32767);
  EXPECT_EQ(r[hoststyle::kTabLeaders], 0x31);  // dot in the low nibble, hyphen in the high one
  // Done once: the next paragraph is an ordinary one.
  t = Tabs(Build(pf, 0, &importer));
  EXPECT_EQ(t[0], (std::pair<int, int>{1, 360}));
}

TEST(HostParagraphFormat, AStyleAskingForTheRightMarginStopGetsNothingWithoutOne) {
  CWpxImporter importer;
  importer.m_storyKind = 0;
  StyleRecord style;
  style.flags = StyleRecord::kTabTransferIfRightMargin | StyleRecord::kHostStyle;
  WithHostRecord(importer, style);
  ParagraphFormat pf;
  pf.style = 1;
  // The only stop lies far from the right margin at 8640, so the condition fails. The style is
  // still marked as done, and its host record keeps its zeros.
  pf.tabs = {{2000, 5, 0}};
  Build(pf, 0, &importer);
  EXPECT_TRUE(importer.m_styles[0].flags & StyleRecord::kTabTransferDone);
  EXPECT_EQ(le::U16(importer.m_styleRecords.Bytes(), hoststyle::PackedTabAt(0) + 1), 0);  // untouched
}

TEST(HostParagraphFormat, RightTabAtTheMarginAndLeaders) {
  ParagraphFormat pf;
  // The stop at 8630 is close enough to the margin at 8640 to become kind 5 with position 0, and
  // the stop after it is the end value 32767. The leaders are stored as 1 for dots and 4 for
  // underscores.
  pf.tabs = {{1440, 3, 0}, {8630, 7, 5}};  // decimal with dots, right with underscores
  auto t = Tabs(Build(pf));
  EXPECT_EQ(t[0], (std::pair<int, int>{4, 1440}));
  EXPECT_EQ(t[1], (std::pair<int, int>{5, 0}));
  EXPECT_EQ(t[2], (std::pair<int, int>{1, 32767}));
  StoryParaFormat p = Build(pf);
  EXPECT_EQ(p[52], 1);
  EXPECT_EQ(p[56], 4);
  // Away from the margin it stays an ordinary right stop, followed by default stops.
  pf.tabs = {{6000, 7, 4}};
  t = Tabs(Build(pf));
  EXPECT_EQ(t[0], (std::pair<int, int>{2, 6000}));
  EXPECT_EQ(t[1], (std::pair<int, int>{1, 6480}));
}

// In a section of equal columns the right margin a stop is matched and clipped against is
// one column's right edge.
struct ColumnTabCase {
  const char* name;
  std::uint32_t columns, spacing;
  std::int32_t tab;
  std::uint32_t tabKind;  // 7 right, 1 centre
  bool clipping;
  int hostKind, hostPosition;
};
// A column is (8640 - (n - 1) * spacing) / n wide: 3960 for two columns with 720 between them,
// 4320 for two without, 2400 and 2880 for three. Right stops at 3950 and 2390 lie 10 twips short
// of the edge and still match it. A stop beyond the edge is clipped to one twip inside, 3959 or
// 2879, and one inside the column stays.
const ColumnTabCase kColumnTabCases[] = {
    {"TwoSpacedStopAtTheColumnEdge", 2, 720, 3950, 7, false, 5, 0},
    {"TwoSpacedStopAtThePageEdgeIsOrdinary", 2, 720, 8630, 7, false, 2, 8630},
    {"TwoUnspacedStopAtTheColumnEdge", 2, 0, 4320, 7, false, 5, 0},
    {"ThreeSpacedStopAtTheColumnEdge", 3, 720, 2390, 7, false, 5, 0},
    {"ThreeUnspacedStopAtTheColumnEdge", 3, 0, 2880, 7, false, 5, 0},
    {"TwoSpacedClippedToTheColumn", 2, 720, 6000, 1, true, 3, 3959},
    {"ThreeUnspacedClippedToTheColumn", 3, 0, 6000, 1, true, 3, 2879},
    {"ThreeSpacedStopInsideTheColumnStays", 3, 720, 2000, 1, true, 3, 2000},
};
class ColumnTabTest : public ::testing::TestWithParam<ColumnTabCase> {};
TEST_P(ColumnTabTest, MeetsTheColumnsRightEdge) {
  const ColumnTabCase& c = GetParam();
  CWpxImporter importer;
  importer.m_storyKind = 0;
  // The section is set up here, before Build, whose own resize to one section leaves these column
  // values in place.
  importer.m_importSections.resize(1);
  importer.m_importSections[0].columnCount = c.columns;
  importer.m_importSections[0].columnSpacings[0] = c.spacing;
  ParagraphFormat pf;
  pf.tabs = {{c.tab, c.tabKind, 4}};
  const auto t = Tabs(Build(pf, c.clipping ? 0x800000 : 0, &importer));
  EXPECT_EQ(t[0], (std::pair<int, int>{c.hostKind, c.hostPosition}));
}
INSTANTIATE_TEST_SUITE_P(Rows, ColumnTabTest, ::testing::ValuesIn(kColumnTabCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

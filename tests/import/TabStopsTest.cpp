// TabStopsTest.cpp - merging stops into a paragraph's list and reading w:tabs.
#include "import/core/TabStops.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"

namespace ql {
namespace {

using test::WalkFragment;

// Checks how tab stops merge into one list kept in order of position, first through direct
// InsertTabStop calls and then by walking w:tab elements into the importer's paragraph format. A
// stop at an occupied position replaces the one there, a clear stop removes it, and an unusable
// kind or position leaves the list as it was.
constexpr std::uint32_t kCenter = 1, kDecimal = 3, kLeft = 5, kRight = 7;

std::vector<std::int32_t> Positions(const std::vector<TabStop>& tabs) {
  std::vector<std::int32_t> p;
  for (const TabStop& t : tabs) p.push_back(t.position);
  return p;
}

TEST(TabStops, InsertKeepsAscendingOrder) {
  std::vector<TabStop> tabs;
  for (std::int32_t pos : {2880, 720, 1440}) InsertTabStop(tabs, {pos, kLeft, 4});
  EXPECT_EQ(Positions(tabs), (std::vector<std::int32_t>{720, 1440, 2880}));
}

TEST(TabStops, ReplaceAndClear) {
  std::vector<TabStop> tabs;
  InsertTabStop(tabs, {720, kLeft, 4});
  InsertTabStop(tabs, {1440, kLeft, 4});
  InsertTabStop(tabs, {1440, kCenter, 0});
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[1], (TabStop{1440, kCenter, 0}));
  InsertTabStop(tabs, {1440, kTabKindClear, 4});
  EXPECT_EQ(Positions(tabs), (std::vector<std::int32_t>{720}));
  // Clearing a position that holds no stop must neither add an entry at 2000 nor disturb the stop
  // at 720.
  InsertTabStop(tabs, {2000, kTabKindClear, 4});
  EXPECT_EQ(Positions(tabs), (std::vector<std::int32_t>{720}));
}

TEST(TabStops, IgnoredStops) {
  std::vector<TabStop> tabs;
  InsertTabStop(tabs, {720, kTabKindBar, 4});
  InsertTabStop(tabs, {720, 0xFFFFFFFFu, 4});
  InsertTabStop(tabs, {720, 9, 4});
  // The accepted positions run from 1 to 32766: 0, 32767 and -5 are refused here, and both ends
  // are accepted below.
  InsertTabStop(tabs, {0, kLeft, 4});
  InsertTabStop(tabs, {32767, kLeft, 4});
  InsertTabStop(tabs, {-5, kLeft, 4});
  EXPECT_TRUE(tabs.empty());
  InsertTabStop(tabs, {1, kLeft, 4});
  InsertTabStop(tabs, {32766, kLeft, 4});
  EXPECT_EQ(tabs.size(), 2u);
}

TEST(TabStops, ReadsTabElements) {
  CWpxImporter importer;
  WalkFragment(importer,
               "<w:tab w:leader=\"dot\" w:val=\"decimal\" w:pos=\"4320\"/>"
               "<w:tab w:pos=\"720\"/>"                      // no kind
               "<w:tab w:val=\"bar\" w:pos=\"1000\"/>"       // bar tabs are not imported
               "<w:tab w:val=\"right\" w:pos=\"0.5in\" w:leader=\"stars\"/>"
               "<w:tab w:val=\"left\" w:pos=\"32767\"/>"
               "<w:other w:val=\"left\" w:pos=\"100\"/>",
               ReadTabStop);
  const auto& tabs = importer.m_paragraphFormat.tabs;
  // 0.5in is 720 twips, so the right stop lands on the position of the one without a kind and the
  // two leave one entry.
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0], (TabStop{720, kRight, 4}));
  EXPECT_EQ(tabs[1], (TabStop{4320, kDecimal, 0}));
}

TEST(TabStops, ParagraphStopsMergeWithTheStylesStops) {
  CWpxImporter importer;
  // These stand for stops taken over from a style, so the clear element has something to remove.
  importer.m_paragraphFormat.tabs = {{720, kLeft, 4}, {1440, kLeft, 4}};
  WalkFragment(importer, "<w:tab w:val=\"clear\" w:pos=\"720\"/><w:tab w:val=\"right\" w:pos=\"9000\"/>", ReadTabStop);
  EXPECT_EQ(Positions(importer.m_paragraphFormat.tabs), (std::vector<std::int32_t>{1440, 9000}));
}

}  // namespace
}  // namespace ql

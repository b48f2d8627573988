// StoryChunksTest.cpp - moving a story's leading characters into a chunk story: the split
// of a paragraph and a run at a line-break cut, the field data that continues, section
// ranges, tables, objects and named ranges.
#include <gtest/gtest.h>

#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/StoryBuilder.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "support/CodeOf.h"

namespace {

using test::CharRuns;
using test::ParaRuns;

// "abcd\n" | "efgh\n" in field 3 (format 2) | "ij\n", then the terminator.
class StoryChunkTest : public ::testing::Test {
protected:
  // Positions count from 1: the paragraphs are 1-5, 6-10 and 11-13, and the terminator is 14 with
  // a paragraph format of its own. It is appended last, after all text and runs.
  void SetUp() override {
    test::ResetDrawing();
    test::StoryBuilder(story).Run(u"abcd").Para().Run(u"efgh", 2, 3, 1).Para().Run(u"ij", 1).Para();
    story.m_fieldData.Add(3, 1, 0, 0, 0, 0, {});
    story.AppendTerminator();
  }
  // The chunk's text as the block writer gives it: the leading p characters, and a
  // paragraph end when the cut is at a line break.
  void Cut(std::uint32_t p, bool lineBreak) {
    // For a cut at 8 with a line break the text is "abcd\nefg" plus the added paragraph end, 9
    // characters. The chunk's own terminator then comes at 10.
    chunk.m_text.assign(story.m_text, 0, p);
    if (lineBreak) chunk.m_text.push_back(u'\n');
    story.MoveParagraphRunsToChunk(chunk, p, lineBreak);
    runsGone = story.MoveCharRunsToChunk(chunk, p, lineBreak, &firstField, &lastField);
  }
  ql::CStory story{nullptr};
  // Declared after `story`, so the story it is given is already built and is destroyed later than
  // the chunk.
  ql::CStory chunk{nullptr, &story};
  std::uint32_t firstField = 0, lastField = 0;
  bool runsGone = false;
};

TEST_F(StoryChunkTest, ACutAtAParagraphEnd) {
  ASSERT_EQ(ParaRuns(story), "1-5/1 6-10/1 11-13/1 14-14/2");
  Cut(5, false);
  // The chunk gets a terminator at 6 that the cut text did not have, with a new paragraph format
  // 2. The story's positions all drop by 5, so its terminator goes from 14 to 9.
  EXPECT_EQ(ParaRuns(chunk), "1-5/1 6-6/2");
  EXPECT_EQ(chunk.m_text.size(), 6u);
  EXPECT_EQ(ParaRuns(story), "1-5/1 6-8/1 9-9/2");
  EXPECT_EQ(CharRuns(chunk), "1+5:1");
  EXPECT_EQ(CharRuns(story), "1+5:2[3] 6+3:1");
  EXPECT_EQ(story.m_charFormats.size(), 2u);
  EXPECT_EQ(chunk.m_charFormats.size(), 1u);
  EXPECT_EQ(firstField, 0u);
  EXPECT_FALSE(runsGone);
}

TEST_F(StoryChunkTest, ALineBreakCutSplitsTheParagraphAndTheFieldRun) {
  Cut(8, true);
  EXPECT_EQ(ParaRuns(chunk), "1-5/1 6-9/1 10-10/2");
  EXPECT_EQ(ParaRuns(story), "1-2/1 3-5/1 6-6/2");
  // The field run gives "efg" to the chunk and is extended over the added paragraph end, hence
  // length 4. The story keeps "h" and its own mark, length 2, in the same field and format.
  EXPECT_EQ(CharRuns(chunk), "1+5:1 6+4:2[3]");
  EXPECT_EQ(CharRuns(story), "1+2:2[3] 3+3:1");
  EXPECT_EQ(firstField, 3u);
  EXPECT_EQ(lastField, 3u);
  // The field continues in the story: its item goes to both.
  story.m_fieldData.MoveRange(chunk.m_fieldData, firstField, lastField,
                              story.m_charRuns.front().FieldId() == lastField);
  EXPECT_EQ(chunk.m_fieldData.Items().size(), 1u);
  EXPECT_EQ(story.m_fieldData.Items().size(), 1u);
}

TEST_F(StoryChunkTest, SectionRangesAreSplitAtTheChunksEnd) {
  // A last position of 0 leaves the range open. The chunk's half is closed at its terminator, and
  // the story's half stays open and starts again at 1.
  story.m_sectionRanges = {{1, 1, 5}, {2, 6, 0}};
  Cut(8, true);
  story.MoveSectionRangesToChunk(chunk, 8, runsGone, true);
  ASSERT_EQ(chunk.m_sectionRanges.size(), 2u);
  EXPECT_EQ(chunk.m_sectionRanges[1].section, 2u);
  EXPECT_EQ(chunk.m_sectionRanges[1].first, 6u);
  EXPECT_EQ(chunk.m_sectionRanges[1].last, 10u);  // the chunk's terminator
  ASSERT_EQ(story.m_sectionRanges.size(), 1u);
  EXPECT_EQ(story.m_sectionRanges[0].first, 1u);
  EXPECT_EQ(story.m_sectionRanges[0].last, 0u);
}

// Section 2 has no text before the cut, yet the chunk's terminator at 6 still needs a section, so
// it gets the range 6-6. The story's range is closed and moves with the text: 13 - 5 = 8.
TEST_F(StoryChunkTest, ASectionEndingBeforeTheTerminatorGivesTheChunkAPointRange) {
  story.m_sectionRanges = {{1, 1, 5}, {2, 6, 13}};
  Cut(5, false);
  story.m_sectionRanges[0].last = 5;
  story.MoveSectionRangesToChunk(chunk, 5, runsGone, false);
  ASSERT_EQ(chunk.m_sectionRanges.size(), 2u);
  EXPECT_EQ(chunk.m_sectionRanges[1].section, 2u);
  EXPECT_EQ(chunk.m_sectionRanges[1].first, 6u);
  EXPECT_EQ(chunk.m_sectionRanges[1].last, 6u);
  EXPECT_EQ(story.m_sectionRanges[0].first, 1u);
  EXPECT_EQ(story.m_sectionRanges[0].last, 8u);
}

// The one cell covers 1 to 9 and the cut falls after 5. A table with a single row has no row
// boundary to split at, so the move throws.
TEST_F(StoryChunkTest, CuttingThroughASingleRowTableFailsWithNine) {
  story.m_tables.tables.push_back({1, 1, 0, 0, 1, 0});
  story.m_tables.tableProps.resize(1);
  ql::CellRecord cell;
  cell.SetFirst(1);
  cell.SetLast(9);
  cell.SetProps(1);
  story.m_tables.cells.push_back(cell);
  EXPECT_EQ(test::CodeOf([&] { story.MoveTablesToChunk(chunk, 5); }), 9u);
}

TEST_F(StoryChunkTest, TablesBeforeTheCutMoveWithTheirPropertiesRenumbered) {
  story.m_tables.tables = {{1, 1, 0, 0, 1, 0}, {1, 1, 0, 1, 2, 0}};
  story.m_tables.tableProps.resize(2);
  story.m_tables.tableProps[0][0] = 'a';
  story.m_tables.tableProps[1][0] = 'b';
  // The cells refer to the properties crosswise, with numbers that count from 1: the first table
  // uses 'b' as 2, the second 'a' as 1. After the move each side holds just the entry it uses, as
  // number 1, and the second cell starts at 7 - 5 = 2.
  for (auto [first, last, props] : {std::tuple{1u, 4u, 2}, {7u, 9u, 1}}) {
    ql::CellRecord c;
    c.SetFirst(first);
    c.SetLast(last);
    c.SetProps(static_cast<std::uint16_t>(props));
    story.m_tables.cells.push_back(c);
  }
  story.MoveTablesToChunk(chunk, 5);
  ASSERT_EQ(chunk.m_tables.tables.size(), 1u);
  ASSERT_EQ(chunk.m_tables.tableProps.size(), 1u);
  EXPECT_EQ(chunk.m_tables.tableProps[0][0], 'b');
  EXPECT_EQ(chunk.m_tables.cells[0].Props(), 1);
  ASSERT_EQ(story.m_tables.tables.size(), 1u);
  EXPECT_EQ(story.m_tables.tables[0].firstCell, 0u);
  EXPECT_EQ(story.m_tables.cells[0].First(), 2u);
  ASSERT_EQ(story.m_tables.tableProps.size(), 1u);
  EXPECT_EQ(story.m_tables.tableProps[0][0], 'a');
  EXPECT_EQ(story.m_tables.cells[0].Props(), 1);
}

TEST_F(StoryChunkTest, ObjectsFramesAndNamedRangesFollowTheirAnchors) {
  for (std::uint32_t at : {3u, 9u}) {
    story.m_objects.push_back(std::make_shared<ql::CObject>());
    story.m_objects.back()->charPos = at;
    story.m_frames.push_back(std::make_shared<ql::CFIShape>());
    story.m_frames.back()->anchorCharPos = at;
  }
  // Starts just before, at and after the cut at 5. The one at 5 stays with the story and becomes
  // 0, and 9 becomes 4.
  for (std::uint32_t start : {4u, 5u, 9u}) {
    ql::NamedRange r;
    r.start = start;
    story.m_namedRanges.push_back(r);
  }
  story.MoveObjectsToChunk(chunk, 5, true);  // no run left: named ranges up to 4 only
  EXPECT_EQ(chunk.m_objects.size(), 1u);
  EXPECT_EQ(story.m_objects[0]->charPos, 4u);
  EXPECT_EQ(chunk.m_frames.size(), 1u);
  EXPECT_EQ(story.m_frames[0]->anchorCharPos, 4u);
  ASSERT_EQ(chunk.m_namedRanges.size(), 1u);
  ASSERT_EQ(story.m_namedRanges.size(), 2u);
  EXPECT_EQ(story.m_namedRanges[0].start, 0u);
  EXPECT_EQ(story.m_namedRanges[1].start, 4u);
}

}  // namespace

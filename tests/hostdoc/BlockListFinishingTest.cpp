// BlockListFinishingTest.cpp - continuous character numbers over a block list, the layout
// calls, and the deletion of anchor characters no object record claimed.
#include "hostdoc/BlockListFinishing.h"

#include <gtest/gtest.h>

#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/StoryBuilder.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ParsedBlock.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"

namespace {

using Blocks = std::vector<std::shared_ptr<ql::TBlock>>;
using ql::BlockSection;

using test::Parse;

// One block of `text` (paragraph marks closing paragraphs) written from a story.
std::shared_ptr<ql::TBlock> BlockOf(const std::u16string& text, std::uint32_t before = 0,
                                    void (*extra)(ql::CStory&) = nullptr) {
  ql::CStory s(nullptr);
  test::StoryBuilder b(s);
  std::u16string piece;
  for (char16_t c : text) {
    if (c == u'\n') {
      b.Run(piece);
      b.Para();
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  // Text after the last newline still gets a paragraph of its own, so no run is left outside one.
  if (!piece.empty()) b.Run(piece).Para();
  s.AppendTerminator();
  s.m_writtenChars = before;
  // Counted from the finished text, so an anchor character that a test put there is recorded with
  // the story before the block is written.
  s.m_anchorCount = static_cast<std::uint32_t>(std::count_if(s.m_text.begin(), s.m_text.end(), ql::IsAnchorChar));
  // Runs just before writing, so the added records can refer to positions in the final text.
  if (extra) extra(s);
  Blocks blocks;
  s.WriteBlock(&blocks);
  return blocks.at(0);
}

TEST(FinishBlockListTest, NumbersBecomeContinuousAndObjectsAreLaidOut) {
  test::ResetDrawing();
  // 99 letters and a paragraph mark make 100 characters, so the second block belongs at 100. It is
  // written as starting at 200 to show that it is renumbered, to 100 up to 150.
  Blocks blocks{BlockOf(std::u16string(99, u'a') + u"\n", 0), BlockOf(std::u16string(49, u'b') + u"\n", 200)};
  blocks[1]->m_objects.push_back(std::make_shared<ql::CFIShape>());
  const std::uint64_t size = blocks[0]->m_bytes.Size() + blocks[1]->m_bytes.Size();
  EXPECT_EQ(ql::FinishBlockList(nullptr, blocks, 0), size);
  EXPECT_EQ(blocks[0]->m_firstChar, 0u);
  EXPECT_EQ(blocks[0]->m_lastChar, 100u);
  EXPECT_EQ(blocks[1]->m_firstChar, 100u);
  EXPECT_EQ(blocks[1]->m_lastChar, 150u);
  EXPECT_TRUE(blocks[1]->m_objects.empty());
  const auto& calls = test::Drawing().calls;
  // One call orders the objects and one lays them out; the first block has no object and gets no
  // layout call.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].op, "AssignZOrder");
  EXPECT_EQ(calls[1].op, "LayoutBlockObjects");
  EXPECT_EQ(calls[1].first, 100u);  // laid out with its new numbers
}

struct StrayCase {
  const char* name;
  std::uint32_t at;  // 1-based position of the stray U+FFFE
  // Document ranges counted from 0, with an end just past the last character: {14, 15} holds one
  // character.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> before, after;
};
class StrayAnchorTest : public ::testing::TestWithParam<StrayCase> {};

TEST_P(StrayAnchorTest, TheDocumentRangesLoseTheCharacter) {
  const StrayCase& c = GetParam();
  test::ResetDrawing();
  ql::CWpxImporter importer;
  std::vector<ql::RangeRecord> ranges;
  for (auto [start, end] : c.before) ranges.push_back(ql::RangeRecord::Bookmark(start, end, 1));
  importer.m_docData->SetRangeRecords(ranges, {u"b"});
  std::u16string text(29, u'x');
  text[c.at - 1] = 0xFFFE;
  // The prefix and its paragraph mark are 7 characters, which is why the second block is written
  // with 7 before it.
  Blocks blocks{BlockOf(u"prefix\n", 0), BlockOf(text + u"\n", 7)};
  blocks[0]->m_lastChar = 0;  // an empty first block: the second keeps its numbers
  const std::uint32_t bytesBefore = static_cast<std::uint32_t>(blocks[1]->m_bytes.Size());
  const std::uint64_t total = ql::FinishBlockList(&importer, std::span(blocks).subspan(1), 1);
  // One 16-bit character is gone and nothing else, since the run around it still has other
  // characters.
  EXPECT_EQ(total, bytesBefore - 2u);
  EXPECT_EQ(blocks[1]->m_pendingAnchors, 0u);
  // The block had 29 characters and a paragraph mark, 30 in all, and has lost one.
  EXPECT_EQ(blocks[1]->m_lastChar, 7u + 29u);
  auto p = Parse(*blocks[1]);
  EXPECT_EQ(p->view.Text(), std::u16string(28, u'x') + u"\n");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
  for (const auto& r : importer.m_docData->RangeRecords()) got.emplace_back(r.start, r.end);
  EXPECT_EQ(got, c.after);
  ASSERT_FALSE(test::Drawing().calls.empty());
  EXPECT_EQ(test::Drawing().calls.back().op, "RemoveObjectRecordsInRange");
  // The drawing side gets a position counted from 1 over the whole story: 8 in the block becomes
  // 15.
  EXPECT_EQ(test::Drawing().calls.back().first, 7u + c.at);
}

// Story position 15, counted from 1, is 14 in the ranges, which count from 0. So {10, 20} shrinks
// to {10, 19}, {14, 15} becomes empty and is dropped, and a range ending before the character
// stays as it is.
const StrayCase kStrayCases[] = {
    // Positions are story-wide: the block begins after 7 characters.
    {"InsideARange", 15 - 7, {{10, 20}}, {{10, 19}}},
    {"BeforeARange", 5, {{14, 20}}, {{13, 19}}},
    {"TheOnlyCharacterOfARange", 15 - 7, {{14, 15}, {0, 3}}, {{0, 3}}},
    {"BehindARange", 20, {{0, 3}}, {{0, 3}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, StrayAnchorTest, ::testing::ValuesIn(kStrayCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DeleteBlockCharacterTest, ParagraphEndsInlineObjectsAndBadPositionsAreRefused) {
  // The literal is split because c is a hex digit and would otherwise become part of the escape.
  auto block = BlockOf(u"ab\x0001" u"c\n");
  const std::vector<std::uint8_t> before(block->m_bytes.Bytes().begin(), block->m_bytes.Bytes().end());
  // Counted from 1, 3 is the inline object and 5 the paragraph mark, while 0 and 7 lie outside the
  // text.
  for (std::uint16_t at : {0, 3, 5, 7}) EXPECT_FALSE(ql::DeleteBlockCharacter(block.get(), at)) << at;
  // A refused deletion must leave every byte as it was.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), block->m_bytes.Bytes().begin()));
}

// Plants records of many kinds around character 3 of an eight-character text. Bookmarks count from
// 0 with an open end, so {2, 3} is exactly that character, while cells count from 1 and include
// their last, so 1 to 4 holds it and 5 to 8 lies behind it.
void AddEverything(ql::CStory& s) {
  s.m_sectionRanges.push_back({1, 1, 9});
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(1, 3, 0));  // holds the character
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(3, 5, 0));  // behind it
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(2, 3, 0));  // only it: removed
  ql::NamedRange point;
  point.start = 4;
  s.m_namedRanges.push_back(point);
  ql::TocFieldRecord toc;
  toc.start = 0;
  toc.end = 8;
  s.m_tocFields.push_back(toc);
  ql::NoteReference n;
  n.SetFirst(5);
  n.SetLast(6);
  s.m_noteRefs.push_back(n);
  s.m_tables.tables.push_back({1, 2, 0, 0, 2, 0});
  s.m_tables.tableProps.resize(1);
  for (auto [first, last] : {std::pair{1u, 4u}, {5u, 8u}}) {
    ql::CellRecord c;
    c.SetFirst(first);
    c.SetLast(last);
    c.SetProps(1);
    s.m_tables.cells.push_back(c);
  }
}

TEST(DeleteBlockCharacterTest, EveryPositionBehindMoves) {
  auto block = BlockOf(u"ab\xFDD5" u"defg\n", 0, AddEverything);
  ASSERT_TRUE(ql::DeleteBlockCharacter(block.get(), 3));
  auto p = Parse(*block);
  const ql::TextBlockView& v = p->view;
  EXPECT_EQ(v.Text(), u"abdefg\n");
  // Each paragraph run is 6 bytes, so offset 4 is the end of the first and offsets 8 and 10 are
  // the start and end of the second.
  const auto paras = v.Records(BlockSection::kParaRuns);
  EXPECT_EQ(ql::le::U16(paras, 4), 7);    // the paragraph holding it
  EXPECT_EQ(ql::le::U16(paras, 8), 8);    // the terminator's paragraph moved
  EXPECT_EQ(ql::le::U16(paras, 10), 8);
  EXPECT_EQ(v.SectionRanges().at(0).last, 8);
  const auto bookmarks = v.Records(BlockSection::kBookmarks);
  // Three bookmarks went in, and the one holding only the deleted character is gone. The others
  // follow each other at 37 bytes apiece.
  ASSERT_EQ(v.Section(BlockSection::kBookmarks).count, 2u);
  EXPECT_EQ(ql::RangeRecord::Read(bookmarks).end, 2u);
  EXPECT_EQ(ql::RangeRecord::Read(bookmarks.subspan(37)).start, 2u);
  EXPECT_EQ(ql::le::U32(v.Records(BlockSection::kNamedPositions), 0), 3u);
  EXPECT_EQ(ql::le::U32(v.Records(BlockSection::kTocRanges), 4), 7u);
  EXPECT_EQ(ql::le::U32(v.Records(BlockSection::kNoteData), 0), 4u);
  // The cells come after a 12-byte table header, 18 bytes each, with the first position at offset
  // 0 and the last at 2.
  const auto tables = v.Records(BlockSection::kTables);
  EXPECT_EQ(ql::le::U16(tables, 12 + 2), 3);       // the first cell holds it
  EXPECT_EQ(ql::le::U16(tables, 12 + 18), 4);      // the second moved
  EXPECT_EQ(ql::le::U16(tables, 12 + 18 + 2), 7);
}

TEST(DeleteBlockCharacterTest, ARunOfItsOwnGoesWithItsMarkAndFormat) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"ab").Run(u"\xFDD0", 2, 1, 1).Run(u"cd").Para();
  s.m_fieldData.Add(1, 1, 0, 0, 0, 0, {});
  s.AppendTerminator();
  Blocks blocks;
  s.WriteBlock(&blocks);
  ASSERT_TRUE(ql::DeleteBlockCharacter(blocks[0].get(), 3));
  auto p = Parse(*blocks[0]);
  EXPECT_EQ(p->view.Count(0), 1u);  // the runs around it became one
  EXPECT_EQ(p->view.Count(1), 1u);
  EXPECT_EQ(p->view.Count(7), 0u);
  // The merged run covers ab, cd and the paragraph mark, 5 characters.
  EXPECT_EQ(ql::le::U16(p->view.Records(BlockSection::kCharRuns), 4), 5);
}

TEST(DeleteBlockCharacterTest, TheLastRunStaysEvenWhenEmpty) {
  ql::CStory s(nullptr);
  s.m_text = u"\xFFFF";
  s.AppendCharRun(test::RunTail(1));
  s.m_charFormats.resize(1);
  s.AppendParagraph({}, test::ParaFormat());
  s.AppendTerminator();
  // Set by hand, as this story is not made through BlockOf, which counts the anchors itself.
  s.m_anchorCount = 1;
  Blocks blocks;
  s.WriteBlock(&blocks);
  // There is no importer here, so the deletion must work without document ranges to adjust.
  const std::uint64_t total = ql::FinishBlockList(nullptr, blocks, 0);
  EXPECT_EQ(total, blocks[0]->m_bytes.Size());
  auto p = Parse(*blocks[0]);
  EXPECT_EQ(p->view.N(), 0u);
  // A run left empty is normally dropped, but a block keeps at least one character run even when
  // it has no text.
  EXPECT_EQ(p->view.Count(0), 1u);
}

TEST(ExpandBlockRunsTest, RunsWithoutExtensionGetTheDefaultScale) {
  std::vector<std::uint8_t> bytes(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end());
  ql::TBlock block;
  block.m_bytes.Assign(bytes.data(), bytes.size());
  const ql::ExpandedRuns e = ql::ExpandBlockRuns(block);
  ASSERT_EQ(e.runs.size(), 1u);
  // An expanded run is the 20-byte run followed by its extension, so this reads offset 13 of the
  // extension.
  EXPECT_EQ(ql::le::U16(e.runs[0], 20 + 13), 100);
  ASSERT_EQ(e.formats.size(), 1u);
  EXPECT_EQ(e.formats[0][18], 'A');
  // The 8-bit letter at byte 18 of the 50-byte format must appear again as a 16-bit one in the
  // part added behind it.
  EXPECT_EQ(ql::le::U16(e.formats[0], 50 + 16), u'A');
}

}  // namespace

// BlockWriterTest.cpp - writing stories as text blocks: every section a story fills, and
// the cutting of long stories at table rows, paragraph ends and line breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>

#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/StoryBuilder.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ParsedBlock.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "support/CodeOf.h"

namespace {

using Blocks = std::vector<std::shared_ptr<ql::TBlock>>;
using ql::BlockSection;

using test::Parse;

// One story gets something in nearly every list the writer knows, goes through a single WriteBlock
// and is read back by Parse. The names come from four importer tables and the story's own bookmark
// names, so the test also shows how separate id spaces are merged into one string list in the
// block.
TEST(WriteBlockTest, EverySectionOfTheStoryReadsBack) {
  test::ResetDrawing();
  ql::CWpxImporter importer;
  importer.m_storyKind = 1;
  const std::uint32_t author = importer.m_authors.Add(u"Ann");
  const std::uint32_t editor = static_cast<std::uint32_t>(importer.m_permissionEditors.Add(u"Bob"));
  const std::uint32_t text = importer.m_commentTexts.Add(u"Note this");
  const std::uint32_t objectName = importer.m_objectNames.Add(u"Picture 1");
  // The story keeps a pointer to the importer, whose tables supply the names, so the importer is
  // declared first and is destroyed after the story.
  ql::CStory s(&importer);
  // This gives the text "abc", a paragraph end, "de" and another paragraph end: 7 characters
  // before the terminator. Character positions count from 1, so the run in field 1 ("c") sits at
  // 3.
  test::StoryBuilder(s).Run(u"ab").Run(u"c", 2, 1, 1).Para().Run(u"de").Para(5);
  s.m_fieldData.Add(1, 1, 0, 0, 3, 0, std::vector<std::uint8_t>{1, 2, 3});
  s.AppendTerminator();
  s.m_sectionRanges.push_back({1, 1, 7});
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(0, 2, static_cast<std::uint16_t>(s.m_bookmarkNames->Add(u"mark"))));
  auto p = ql::NewRangePermission();
  p->m_start = 1;
  p->m_end = 3;
  p->m_editor = static_cast<std::int32_t>(editor);
  s.m_permissions.push_back(p);
  ql::RevisionRange r;
  r.start = 4;
  r.end = 6;
  r.author = author;
  r.kind = ql::RevisionRange::kDeletion;
  // All eight bytes differ, so the check on the low half (0x05060708) would notice swapped or
  // shifted bytes.
  r.date = 0x0102030405060708ull;
  s.m_revisions.push_back(r);
  ql::NamedRange point;
  point.start = 5;
  point.name = s.m_bookmarkNames->Add(u"here");
  point.flags2 = ql::NamedRange::kNamedByReference;
  s.m_namedRanges.push_back(point);
  ql::CommentRange c;
  c.start = 0;
  c.end = 3;
  c.ordinal = 1;
  c.authorId = author;
  c.textId = text;
  c.parentId = 4;
  s.m_comments.push_back(c);
  ql::NoteReference n;
  n.SetFirst(2);
  n.SetLast(3);
  ql::le::PutU32(n.bytes, ql::NoteReference::kNoteId, 12);
  // A nonzero value is planted at byte 23 so that the later check for 0 there proves the writer
  // does not copy this field from the story.
  ql::le::PutU32(n.bytes, 23, 999);
  s.m_noteRefs.push_back(n);
  auto object = std::make_shared<ql::CObject>();
  object->nameAtom = objectName;
  object->kind = ql::CObject::kSignatureLine;
  // The test keeps its own pointer to the object, which lets it look at internFlags after the
  // write has handed the story's objects to the block.
  object->charPos = 1;
  s.m_objects.push_back(object);
  s.m_frames.push_back(std::make_shared<ql::CFIShape>());
  // Pretends that 40 characters went out in earlier blocks. The new block must then cover 40 to
  // 47, and the counter must move on by the 7 characters written, without the terminator.
  s.m_writtenChars = 40;
  s.m_anchorCount = 2;

  Blocks blocks;
  s.WriteBlock(&blocks);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->m_firstChar, 40u);
  EXPECT_EQ(blocks[0]->m_lastChar, 47u);
  EXPECT_EQ(blocks[0]->m_pendingAnchors, 2u);
  EXPECT_EQ(blocks[0]->m_objects.size(), 1u);
  EXPECT_EQ(s.m_writtenChars, 47u);
  EXPECT_TRUE(s.m_text.empty());
  EXPECT_TRUE(s.m_fieldData.Items().empty());

  // The view is reached through the parsed object, so that object has to stay in a variable for as
  // long as v is used.
  auto parsed = Parse(*blocks[0]);
  const ql::TextBlockView& v = parsed->view;
  EXPECT_EQ(v.N(), 7u);
  EXPECT_EQ(v.Text(), u"abc\nde\n");
  EXPECT_EQ(v.Count(0), 3u);  // runs
  EXPECT_EQ(v.Count(1), 2u);
  EXPECT_EQ(v.Count(2), 3u);
  EXPECT_EQ(v.Count(3), 3u);
  EXPECT_EQ(v.Count(4), 1u);
  EXPECT_EQ(v.Count(7), 1u);  // one mark
  const std::uint16_t expected1 = 0x801D | ql::blk::kSectionRanges | ql::blk::kStrings | ql::blk::kObjectExt |
                                  ql::blk::kBookmarks | ql::blk::kPermissions | ql::blk::kRevisions;
  // Flags are compared for equality, not tested bit by bit, so a section that turns up without
  // content fails the test just as a missing one does.
  EXPECT_EQ(v.Flags1(), expected1);
  EXPECT_EQ(v.Flags2(), ql::blk::kParaFormatExt2 | ql::blk::kNamedPositions | ql::blk::kCommentRanges | ql::blk::kNoteData);
  const auto runs = v.Records(BlockSection::kCharRuns);
  // Run records are 20 bytes long, so adding 20 reaches the second record; the start is at offset
  // 2 and the length at offset 4.
  EXPECT_EQ(ql::le::U16(runs, 20 + 2), 3);   // the field run starts at 3
  EXPECT_EQ(ql::le::U16(runs, 20 + 12), 1);  // with its field id
  const auto marks = v.Records(BlockSection::kMarks);
  EXPECT_EQ(marks.size(), 17u);
  // The order of this list fixes the numbers checked below, counted from 1: mark is 1, Bob 2, Ann
  // 3, here 4, "Note this" 5 and "Picture 1" 6. Ann is stored once although both the revision and
  // the comment name her, so both must read 3. A change in the order in which the writer collects
  // names changes all these expectations.
  EXPECT_EQ(v.Strings(), (std::vector<std::u16string>{u"mark", u"Bob", u"Ann", u"here", u"Note this", u"Picture 1"}));
  const auto bookmark = ql::RangeRecord::Read(v.Records(BlockSection::kBookmarks));
  EXPECT_EQ(bookmark.nameId, 1);
  const auto permission = ql::RangeRecord::Read(v.Records(BlockSection::kPermissions));
  EXPECT_EQ(permission, ql::RangeRecord::Permission(1, 3, 2));
  const auto revision = v.Records(BlockSection::kRevisions);
  EXPECT_EQ(ql::le::U32(revision, 8), 0x000A0000u);
  EXPECT_EQ(ql::le::U16(revision, 17), 3);
  EXPECT_EQ(ql::le::U32(revision, 19), 0x05060708u);
  EXPECT_EQ(ql::le::U16(revision, 27), ql::RevisionRange::kDeletion);
  const auto position = v.Records(BlockSection::kNamedPositions);
  EXPECT_EQ(ql::le::U32(position, 0), 5u);
  EXPECT_EQ(ql::le::U16(position, 6), ql::NamedRange::kNamedByReference);
  EXPECT_EQ(ql::le::U16(position, 14), 4);
  const auto comment = v.Records(BlockSection::kCommentRanges);
  EXPECT_EQ(ql::le::U16(comment, 10), 1544);  // a reply
  EXPECT_EQ(ql::le::U16(comment, 17), 3);
  EXPECT_EQ(ql::le::U16(comment, 27), 5);
  const auto note = v.Records(BlockSection::kNoteData);
  EXPECT_EQ(ql::le::U32(note, 17), 12u);
  EXPECT_EQ(ql::le::U32(note, 23), 0u);
  const auto ext = v.Records(BlockSection::kObjectExt);
  EXPECT_EQ(ql::le::U16(ext, ql::blk::kObjectExtName), 6);
  EXPECT_EQ(ql::le::U16(ext, ql::blk::kObjectExtSignature), 1);
  EXPECT_TRUE(object->internFlags & ql::CObject::kStringsInterned);
  const auto sections = v.SectionRanges();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].last, 7);
}

// A story of paragraphs of `length` characters each (the last one the mark), terminated.
void BuildParagraphs(ql::CStory& s, std::size_t count, std::size_t length) {
  // The length must be at least 1, since one character is kept for the mark and length - 1 would
  // wrap around at 0. Run formats alternate between 1 and 2. The terminator comes on top: 50
  // paragraphs of 1,000 give a TextLength of 50,001.
  test::StoryBuilder b(s);
  for (std::size_t i = 0; i < count; ++i) b.Run(std::u16string(length - 1, u'x'), 1 + i % 2).Para();
  s.AppendTerminator();
}

// N leaves out the terminator, so the lengths add up to the story's own characters plus any
// paragraph ends that cuts have added.
std::vector<std::uint32_t> Lengths(const Blocks& blocks) {
  std::vector<std::uint32_t> n;
  for (const auto& b : blocks) n.push_back(Parse(*b)->view.N());
  return n;
}

TEST(WriteBlocksTest, TwentyThousandCharactersAreOneBlock) {
  ql::CStory exact(nullptr);
  // The limit counts the terminator: 19,998 letters, one mark and the terminator make exactly
  // 20,000, and the block then reports 19,999.
  test::StoryBuilder(exact).Run(std::u16string(19998, u'x')).Para();
  exact.AppendTerminator();
  ASSERT_EQ(exact.TextLength(), 20000u);
  Blocks blocks;
  exact.WriteBlocks(&blocks);
  EXPECT_EQ(Lengths(blocks), std::vector<std::uint32_t>{19999});
}

TEST(WriteBlocksTest, LongStoriesAreCutAtParagraphEnds) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 50, 1000);
  Blocks blocks;
  s.WriteBlocks(&blocks);
  // Paragraph ends fall on every multiple of 1,000, so one lies exactly at 20,000 and is taken.
  // The rest is measured afresh from the cut: 30,000 gives another 20,000, and the last 10,000
  // need no cut.
  EXPECT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{20000, 20000, 10000}));
  // m_firstChar is the number of story characters before the block, so it equals m_lastChar of the
  // block before, and the block's character 1 is story character 20,001.
  EXPECT_EQ(blocks[1]->m_firstChar, 20000u);
  EXPECT_EQ(blocks[2]->m_lastChar, 50000u);
}

TEST(WriteBlocksTest, ParagraphEndsInsideAFieldAreNoCut) {
  ql::CStory s(nullptr);
  test::StoryBuilder b(s);
  for (int i = 0; i < 19; ++i) b.Run(std::u16string(999, u'x')).Para();
  // Both runs carry field id 1, so the paragraph end at 20,000 lies between two parts of the same
  // field. The cut falls back to the paragraph end at 19,000, and the remaining 2,000 + 10,000
  // characters fit in one block.
  b.Run(std::u16string(999, u'f'), 2, 1, 3).Para().Run(std::u16string(999, u'f'), 2, 1, 3).Para();
  for (int i = 0; i < 10; ++i) b.Run(std::u16string(999, u'x')).Para();
  s.AppendTerminator();
  Blocks blocks;
  s.WriteBlocks(&blocks);
  EXPECT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{19000, 12000}));
}

// The second cut splits a run at a line break while many runs still follow: the part left
// to the story must begin right behind the cut, where the next block begins.
TEST(WriteBlocksTest, ARunSplitByALaterCutBeginsTheNextBlock) {
  ql::CStory s(nullptr);
  test::StoryBuilder b(s);
  // Formats alternate so that neighbouring runs stay separate records, which puts 3,000 runs in
  // front of the first cut.
  for (int i = 0; i < 3000; ++i) b.Run(std::u16string(10, u'a'), static_cast<std::uint16_t>(1 + i % 2));
  b.Para();
  std::u16string longRun(70000, u'y');
  // Index 49,999 is character 50,000 of the long run. Its paragraph has 70,001 characters, too
  // long to stay whole, so the cut lands on this line break and leaves 20,000 letters and the
  // mark, 20,001 in all, for the next block.
  longRun[49999] = ql::blk::kLineBreak;
  b.Run(longRun, 3).Para();
  // These 2,000 short paragraphs leave about 10,000 runs behind the second cut, so the split run
  // has to be put back in front of a long remainder.
  for (int i = 0; i < 2000; ++i) {
    for (int r = 0; r < 5; ++r) b.Run(std::u16string(10, u'z'), static_cast<std::uint16_t>(1 + r % 2));
    b.Para();
  }
  s.AppendTerminator();
  Blocks blocks;
  s.WriteBlocks(&blocks);
  const std::vector<std::uint32_t> lengths = Lengths(blocks);
  ASSERT_GE(lengths.size(), 4u);
  EXPECT_EQ(std::vector<std::uint32_t>(lengths.begin(), lengths.begin() + 3),
            (std::vector<std::uint32_t>{30001, 50000, 20001}));
  for (std::size_t k : {1, 2}) {
    auto p = Parse(*blocks[k]);
    const auto runs = p->view.Records(BlockSection::kCharRuns);
    ASSERT_EQ(runs.size(), 20u) << k;  // the long run alone
    // Positions restart in each block: the split run must begin at 1 and reach over the whole
    // block, its closing paragraph end included. A stale start or length from before the cut would
    // show here.
    EXPECT_EQ(ql::le::U16(runs, 2), 1) << k;
    EXPECT_EQ(ql::le::U16(runs, 4), lengths[k]) << k;
    EXPECT_EQ(p->view.Records(BlockSection::kCharFormats)[0], 3) << k;
  }
}

TEST(WriteBlocksTest, OneLongParagraphBelow64001StaysWhole) {
  ql::CStory s(nullptr);
  // The paragraph is beyond 20,000 characters, but it has no earlier paragraph end to cut at and
  // is short enough for one block, so it is kept in one piece.
  BuildParagraphs(s, 1, 30000);
  Blocks blocks;
  s.WriteBlocks(&blocks);
  EXPECT_EQ(Lengths(blocks), std::vector<std::uint32_t>{30000});
}

TEST(WriteBlocksTest, AVeryLongParagraphIsCutAtItsLastLineBreak) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 1, 70000);
  s.m_text[49999] = ql::blk::kLineBreak;
  s.m_text[30000] = ql::blk::kLineBreak;  // before character 40,001: not a cut
  Blocks blocks;
  s.WriteBlocks(&blocks);
  ASSERT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{50000, 20000}));
  auto first = Parse(*blocks[0]);
  // The line break at the cut is turned into a paragraph end in place, so no character is added
  // and the lengths still sum to 70,000. The earlier line break, which was not used, stays as it
  // was.
  EXPECT_EQ(first->view.Text()[49999], ql::blk::kParagraphEnd);
  EXPECT_EQ(first->view.Text()[30000], ql::blk::kLineBreak);
}

TEST(WriteBlocksTest, AVeryLongParagraphWithoutLineBreakGetsOne) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 1, 70000);
  Blocks blocks;
  s.WriteBlocks(&blocks);
  // Here the cut adds a character: 64,000 letters plus a new paragraph end make 64,001, and 70,000
  // - 64,000 = 6,000 remain. The sum is therefore one more than the story had.
  ASSERT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{64001, 6000}));
  auto first = Parse(*blocks[0]);
  EXPECT_EQ(first->view.Text().back(), ql::blk::kParagraphEnd);
  const auto paras = first->view.Records(BlockSection::kParaRuns);
  EXPECT_EQ(ql::le::U16(paras, 4), 64001);  // the paragraph ends on the added mark
  const auto runs = first->view.Records(BlockSection::kCharRuns);
  // The last run must grow by one to cover the added mark too, or that character would have no
  // format.
  EXPECT_EQ(ql::le::U16(runs, runs.size() - 20 + 4), 64001);
}

// A table of one row whose row ends at `rowEnd`, at the front of a 70,000-character story.
void BuildTableStory(ql::CStory& s, std::uint32_t rowEnd) {
  BuildParagraphs(s, 70, 1000);
  // The record gives rows and columns first; its fourth and fifth numbers are the first cell and
  // the end behind the last one, as indexes into the shared cell list, and the last number is the
  // nesting depth. Property records are named from 1, so SetProps(1) means tableProps[0].
  s.m_tables.tables.push_back({1, 1, 0, 0, 1, 0});
  s.m_tables.tableProps.resize(1);
  ql::CellRecord cell;
  cell.SetFirst(1);
  cell.SetLast(rowEnd);
  cell.SetProps(1);
  s.m_tables.cells.push_back(cell);
}

TEST(WriteBlocksTest, ARowEndCutAtTheU16Boundary) {
  ql::CStory fits(nullptr);
  // The row end is taken as a cut although it lies inside a paragraph and far beyond 20,000. With
  // 65,534 characters the terminator stands at 65,535, the highest position 16 bits can hold.
  BuildTableStory(fits, 65534);
  Blocks blocks;
  fits.WriteBlocks(&blocks);
  ASSERT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{65534, 4466}));
  auto first = Parse(*blocks[0]);
  EXPECT_TRUE(first->view.Flags1() & ql::blk::kTables);
  EXPECT_EQ(first->view.CellCount(), 1u);
  EXPECT_FALSE(Parse(*blocks[1])->view.Flags1() & ql::blk::kTables);

  ql::CStory over(nullptr);
  BuildTableStory(over, 65535);
  Blocks none;
  // One character more would put the terminator at 65,536, so the writer gives up with code 9 and
  // does not look for another cut.
  EXPECT_EQ(test::CodeOf([&] { over.WriteBlocks(&none); }), 9u);
}

// A three-row table of one column over characters 1 to 45,000 of a 70,000-character story.
void BuildRowStory(ql::CStory& s, bool withNestedTable) {
  BuildParagraphs(s, 70, 1000);
  s.m_tables.tables.push_back({3, 1, 0, 0, 3, 0});
  s.m_tables.tableProps.resize(1);
  for (std::uint32_t row = 0; row < 3; ++row) {
    ql::CellRecord cell;
    // Rows cover 1 to 15,000, 15,001 to 30,000 and 30,001 to 45,000, without gaps.
    cell.SetFirst(row * 15000 + 1);
    cell.SetLast(row * 15000 + 15000);
    cell.SetProps(1);
    s.m_tables.cells.push_back(cell);
  }
  if (withNestedTable) {
    // The one-cell table uses cell 3, behind the three row cells, and lies at characters 100 to
    // 200 inside the first row.
    s.m_tables.tables.push_back({1, 1, 0, 3, 4, 1});
    ql::CellRecord cell;
    cell.SetFirst(100);
    cell.SetLast(200);
    cell.SetProps(1);
    s.m_tables.cells.push_back(cell);
  }
}

TEST(WriteBlocksTest, RowEndsAreCuts) {
  ql::CStory s(nullptr);
  BuildRowStory(s, false);
  Blocks blocks;
  s.WriteBlocks(&blocks);
  // Each of the three rows becomes a block of its own even though 15,000 is below the usual
  // 20,000. The 25,000 characters behind the table are then cut at paragraph ends.
  ASSERT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{15000, 15000, 15000, 20000, 5000}));
  for (std::size_t i = 0; i < 3; ++i) {
    auto p = Parse(*blocks[i]);
    ASSERT_EQ(p->view.CellCount(), 1u) << i;
    const auto tables = p->view.Records(BlockSection::kTables);
    EXPECT_EQ(ql::le::U16(tables, 12), 1) << i;  // each row begins its block
    EXPECT_EQ(ql::le::U16(tables, 14), 15000) << i;
  }
}

TEST(WriteBlocksTest, ATableHoldingTablesIsCutOnlyAtItsEnd) {
  ql::CStory s(nullptr);
  BuildRowStory(s, true);
  Blocks blocks;
  s.WriteBlocks(&blocks);
  // The nested table rules out the row ends at 15,000 and 30,000, so the first block takes all
  // 45,000 characters, with the three row cells and the nested one.
  ASSERT_EQ(Lengths(blocks), (std::vector<std::uint32_t>{45000, 20000, 5000}));
  EXPECT_EQ(Parse(*blocks[0])->view.CellCount(), 4u);
}

// Table records over a 130,000-character story of 1,000-character paragraphs, one paragraph
// per cell, with gaps between the tables; rows x columns up to 4 x 3. `nested` adds behind
// some tables a one-cell table inside their first cell; `reversed` lists some neighbouring
// tables without one in the opposite order of their text. Each cell names one of six property records,
// tagged in their first byte, and the story lists two more that no cell names.
struct CutCell {
  std::uint32_t first, last;
  std::uint8_t tag;
  bool operator==(const CutCell&) const = default;
  friend std::ostream& operator<<(std::ostream& o, const CutCell& c) {
    // The tag is converted to int because a std::uint8_t would be printed as a character in
    // failure messages.
    return o << c.first << "-" << c.last << ":" << int(c.tag);
  }
};

// Returns the cells in the order of the records, at story positions and with the tag byte their
// property record holds, which is the form BlockCells reads back from the blocks. Tables are first
// collected with their cells and only then written to the story, so that they can still be
// reordered.
std::vector<CutCell> BuildTablesStory(ql::CStory& s, std::mt19937& random, bool nested, bool reversed) {
  BuildParagraphs(s, 130, 1000);
  s.m_tables.tableProps.resize(8);
  for (std::size_t i = 0; i < 8; ++i) s.m_tables.tableProps[i][0] = static_cast<std::uint8_t>(0x40 + i);
  const std::uint32_t paragraphs = 129;  // the last one stays plain text
  std::vector<std::pair<ql::TableRecord, std::vector<CutCell>>> tables;
  for (std::uint32_t k = random() % 3; k < paragraphs;) {
    const std::uint32_t rows = 1 + random() % 4, columns = 1 + random() % 3;
    if (k + rows * columns > paragraphs) break;
    std::vector<CutCell> cells;
    for (std::uint32_t i = 0; i < rows * columns; ++i, ++k)
      cells.push_back({k * 1000 + 1, k * 1000 + 1000, static_cast<std::uint8_t>(random() % 6)});
    tables.push_back({{rows, columns, 0, 0, 0, 0}, cells});
    // The nested table is listed right behind its holder and covers 21 characters within the
    // holder's first cell, starting 10 characters in.
    if (nested && random() % 3 == 0) {
      const std::uint32_t first = cells.front().first + 10;
      tables.push_back({{1, 1, 0, 0, 0, 1}, {{first, first + 20, static_cast<std::uint8_t>(random() % 6)}}});
    }
    k += random() % 4;
  }
  // The step of at least 2 means no table is swapped twice, and pairs with a nested table are left
  // alone.
  if (reversed)
    for (std::size_t i = 0; i + 1 < tables.size(); i += 2 + random() % 4)
      if (tables[i].first.nested == 0 && tables[i + 1].first.nested == 0) std::swap(tables[i], tables[i + 1]);
  std::vector<CutCell> all;
  for (auto& [record, cells] : tables) {
    // Cell indexes are given out after the swapping, so each record's cells stay in one unbroken
    // stretch of the shared list.
    record.firstCell = static_cast<std::uint32_t>(s.m_tables.cells.size());
    for (const CutCell& c : cells) {
      ql::CellRecord cell;
      cell.SetFirst(c.first);
      cell.SetLast(c.last);
      // Names count from 1: a tag of 3 names record 5, which is tableProps[4] and starts with
      // 0x44, the same as 0x41 + 3 stored in the result.
      cell.SetProps(static_cast<std::uint16_t>(2 + c.tag));  // records 1 and 8 stay unnamed
      s.m_tables.cells.push_back(cell);
      all.push_back({c.first, c.last, static_cast<std::uint8_t>(0x41 + c.tag)});
    }
    record.endCell = static_cast<std::uint32_t>(s.m_tables.cells.size());
    s.m_tables.tables.push_back(record);
  }
  return all;
}

// The cells a block holds, at the story's positions, with their property record's tag.
std::vector<CutCell> BlockCells(const ql::TBlock& block) {
  auto p = Parse(block);
  const auto tables = p->view.Records(BlockSection::kTables);
  const auto props = p->view.Records(BlockSection::kTableProps);
  std::vector<CutCell> out;
  std::size_t at = 0;
  for (std::uint32_t t = 0; t < p->view.Section(BlockSection::kTables).count; ++t) {
    const std::uint32_t cells = std::uint32_t(ql::le::U16(tables, at)) * ql::le::U16(tables, at + 2);
    at += ql::blk::kTableHeadSize;
    for (std::uint32_t i = 0; i < cells; ++i, at += ql::blk::kCellSize) {
      const std::uint16_t index = ql::le::U16(tables, at + 12);
      EXPECT_TRUE(index >= 1 && index * ql::blk::kTablePropsSize <= props.size()) << index;
      // A bad index is reported above and then read as tag 0, so the test fails without reading
      // outside the property records.
      const std::uint8_t tag = index >= 1 && index * ql::blk::kTablePropsSize <= props.size()
                                   ? props[(index - 1) * ql::blk::kTablePropsSize] : 0;
      out.push_back({block.m_firstChar + ql::le::U16(tables, at), block.m_firstChar + ql::le::U16(tables, at + 2), tag});
    }
  }
  return out;
}

struct TablesCutCase {
  const char* name;
  bool nested, reversed;
};

class TablesCutTest : public ::testing::TestWithParam<TablesCutCase> {};

// However the records are listed, every cell reaches the block its text went to, in the
// records' order, at its own position there and with the property record it named.
TEST_P(TablesCutTest, CellsGoToTheBlockOfTheirTextWithTheirProperties) {
  // The fixed seed yields the same stories on each run, so the round number in a failure message
  // is enough to find the case again.
  std::mt19937 random(4321);
  for (int round = 0; round < 12; ++round) {
    ql::CStory s(nullptr);
    const std::vector<CutCell> all = BuildTablesStory(s, random, GetParam().nested, GetParam().reversed);
    Blocks blocks;
    s.WriteBlocks(&blocks);
    ASSERT_GE(blocks.size(), 5u);
    std::size_t seen = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      std::vector<CutCell> expected;
      for (const CutCell& c : all)
        if (c.first > blocks[b]->m_firstChar && c.first <= blocks[b]->m_lastChar) expected.push_back(c);
      EXPECT_EQ(BlockCells(*blocks[b]), expected) << "round " << round << " block " << b;
      seen += expected.size();
    }
    // Comparing the total catches cells that fall in no block's range or in two of them.
    EXPECT_EQ(seen, all.size()) << "round " << round;
  }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
constexpr TablesCutCase kTablesCutCases[] = {
    {"InTextOrder", false, false},
    {"WithNestedTablesBehindTheirHolders", true, false},
    {"SomeListedBackwards", false, true},
};
INSTANTIATE_TEST_SUITE_P(Orders, TablesCutTest, ::testing::ValuesIn(kTablesCutCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Generated stories: the blocks together hold the story's text, with line-break cuts as the
// only additions, and every block reads back with its positions inside it.
TEST(WriteBlocksTest, GeneratedStoriesCutIntoConsistentBlocks) {
  std::mt19937 random(1234);
  for (int round = 0; round < 40; ++round) {
    ql::CStory s(nullptr);
    test::StoryBuilder b(s);
    const std::uint32_t target = 5000 + random() % 150000;
    std::uint16_t field = 0;
    while (s.TextLength() < target) {
      // About one run in eight has 20,000 to 79,999 characters, long enough to force cuts at line
      // breaks and added paragraph ends; the others stay at 3,000 or below.
      const std::uint32_t length = random() % 8 == 0 ? 20000 + random() % 60000 : 1 + random() % 3000;
      std::u16string text(length, u'x');
      if (random() % 3 == 0) text[random() % length] = ql::blk::kLineBreak;
      const bool inField = random() % 5 == 0;
      // Each field run gets a new id, so no two of them join into one field.
      b.Run(text, static_cast<std::uint16_t>(1 + random() % 3), inField ? ++field : 0, inField ? 3 : 0);
      if (random() % 4) b.Para(static_cast<std::uint16_t>(random() % 3));
    }
    b.Para();
    s.AppendTerminator();
    const std::u16string original = s.m_text.substr(0, s.TextLength() - 1);
    Blocks blocks;
    s.WriteBlocks(&blocks);

    std::u16string joined;
    std::uint32_t expectedFirst = 0;
    for (const auto& block : blocks) {
      auto p = Parse(*block);
      const ql::TextBlockView& v = p->view;
      ASSERT_LE(v.N(), ql::CStory::kMaxBlockCut);
      EXPECT_EQ(block->m_firstChar, expectedFirst);
      EXPECT_EQ(block->m_lastChar, expectedFirst + v.N());
      expectedFirst = block->m_lastChar;
      joined += v.Text();
      std::uint32_t next = 1;
      const auto runs = v.Records(BlockSection::kCharRuns);
      // Runs must follow each other without gap or overlap, starting at 1. They may also cover the
      // terminator at N + 1, which lets next reach N + 2.
      for (std::size_t at = 0; at < runs.size(); at += 20) {
        EXPECT_EQ(ql::le::U16(runs, at + 2), next) << "round " << round;
        next += ql::le::U16(runs, at + 4);
        EXPECT_LE(ql::le::U16(runs, at), v.Count(1));
      }
      EXPECT_LE(next, v.N() + 2);
      std::uint32_t paraNext = 1;
      const auto paras = v.Records(BlockSection::kParaRuns);
      for (std::size_t at = 0; at < paras.size(); at += 6) {
        EXPECT_EQ(ql::le::U16(paras, at + 2), paraNext) << "round " << round;
        // Paragraph records hold their last position, not a length, hence the + 1 to reach the
        // next start.
        paraNext = ql::le::U16(paras, at + 4) + 1u;
        EXPECT_LE(ql::le::U16(paras, at), v.Count(3));
      }
      EXPECT_EQ(paraNext, v.N() + 2) << "round " << round;  // the last paragraph ends on the terminator
    }
    // Walk the original against the blocks: the blocks may replace a line break by a
    // paragraph end or add a paragraph end, nothing else.
    std::size_t i = 0, j = 0, added = 0;
    while (i < original.size() && j < joined.size()) {
      if (original[i] == joined[j] || (original[i] == ql::blk::kLineBreak && joined[j] == ql::blk::kParagraphEnd)) {
        ++i, ++j;
      } else {
        ASSERT_EQ(joined[j], ql::blk::kParagraphEnd) << "round " << round;
        ++j, ++added;
      }
    }
    EXPECT_EQ(i, original.size());
    // Together with the check on i, this shows that the walk used up both texts and left nothing
    // behind in the blocks.
    EXPECT_EQ(joined.size(), original.size() + added) << "round " << round;
  }
}

// Generated stories with many formats and fields: every character of every block keeps the
// character and paragraph format it had in the story, however many cuts came before it.
TEST(WriteBlocksTest, GeneratedStoriesKeepTheFormatsOfEveryCharacter) {
  std::mt19937 random(77);
  for (int round = 0; round < 16; ++round) {
    ql::CStory s(nullptr);
    test::StoryBuilder b(s);
    const std::uint32_t target = 30000 + random() % 200000;
    const std::uint32_t formats = 1 + random() % 40;
    const bool shortRuns = round % 2 == 0;
    std::uint16_t field = 0;
    while (s.TextLength() < target) {
      const std::uint32_t length = shortRuns ? 1 + random() % 80 : random() % 10 == 0 ? 20000 + random() % 50000 : 1 + random() % 3000;
      std::u16string text(length, u'x');
      if (random() % 4 == 0) text[random() % length] = ql::blk::kLineBreak;
      const bool inField = random() % 6 == 0;
      const std::uint16_t format = static_cast<std::uint16_t>(1 + random() % formats);
      b.Run(text, format, inField ? ++field : 0, inField ? 3 : 0);
      // Empty runs are mixed in to check that a cut does not lose its place on runs of length 0.
      if (random() % 3 == 0) b.Run(u"", format);
      if (random() % 3) b.Para(static_cast<std::uint16_t>(random() % formats));
    }
    b.Para();
    s.AppendTerminator();
    const std::u16string original = s.m_text.substr(0, s.TextLength() - 1);
    // The expected formats are noted per character before WriteBlocks, because writing takes the
    // text and records out of the story. Index 0 stands for character 1.
    std::vector<std::uint8_t> charFormat(original.size());
    std::vector<std::uint16_t> paraFormat(original.size());
    for (const ql::CharacterRun& r : s.m_charRuns)
      for (std::uint32_t c = r.start; c < r.start + r.length && c <= original.size(); ++c)
        charFormat[c - 1] = s.m_charFormats[r.Format() - 1u][0];
    for (const ql::ParagraphRun& r : s.m_paraRuns)
      for (std::uint32_t c = r.first; c <= r.last && c <= original.size(); ++c)
        paraFormat[c - 1] = ql::le::U16(s.m_paraFormats[r.format - 1u], 6);
    Blocks blocks;
    s.WriteBlocks(&blocks);
    if (shortRuns) {
      // Only the rounds with short runs are sure to be cut; with long runs a story may be one
      // paragraph that fits in a block.
      ASSERT_GT(blocks.size(), 1u);
    }

    std::size_t i = 0;  // the story's character that the block's next character stands for
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      auto p = Parse(*blocks[k]);
      const ql::TextBlockView& v = p->view;
      const auto runs = v.Records(BlockSection::kCharRuns);
      const auto charFormats = v.Records(BlockSection::kCharFormats);
      const auto paras = v.Records(BlockSection::kParaRuns);
      const auto paraFormats = v.Records(BlockSection::kParaFormats);
      // A block keeps only the formats its runs name.
      std::vector<bool> named(v.Count(1) + 1), paraNamed(v.Count(3) + 1);
      // Slot 0 stays unused as formats count from 1, and at() throws on an index beyond the
      // block's own formats.
      for (std::size_t at = 0; at < runs.size(); at += 20) named.at(ql::le::U16(runs, at)) = true;
      for (std::size_t at = 0; at < paras.size(); at += 6) paraNamed.at(ql::le::U16(paras, at)) = true;
      EXPECT_EQ(std::count(named.begin() + 1, named.end(), false), 0) << "round " << round << " block " << k;
      EXPECT_EQ(std::count(paraNamed.begin() + 1, paraNamed.end(), false), 0) << "round " << round << " block " << k;
      std::size_t run = 0, para = 0;
      for (std::uint32_t c = 1; c <= v.N(); ++c) {
        const char16_t ch = v.Text()[c - 1];
        const bool same = i < original.size() && (original[i] == ch || (original[i] == ql::blk::kLineBreak &&
                                                                          ch == ql::blk::kParagraphEnd));
        // Steps over empty runs and runs ending before c. A run at 1 with length 50 is kept up to
        // c = 50 and left at 51. Both cursors only move forward, which relies on the records being
        // in text order.
        while (run + 20 <= runs.size() &&
               (ql::le::U16(runs, run + 4) == 0 || ql::le::U16(runs, run + 2) + ql::le::U16(runs, run + 4) <= c))
          run += 20;
        while (para + 6 <= paras.size() && ql::le::U16(paras, para + 4) < c) para += 6;
        ASSERT_LT(run, runs.size()) << "round " << round << " block " << k << " char " << c;
        ASSERT_LT(para, paras.size()) << "round " << round << " block " << k << " char " << c;
        if (!same) {
          ASSERT_EQ(ch, ql::blk::kParagraphEnd) << "round " << round;  // a paragraph end the cut added
          // The added mark has no counterpart in the story, so i stays put and the next block
          // character is compared with the same story character.
          continue;
        }
        const std::uint16_t cf = ql::le::U16(runs, run), pf = ql::le::U16(paras, para);
        ASSERT_TRUE(cf >= 1 && cf * 50u <= charFormats.size()) << "round " << round << " block " << k;
        ASSERT_TRUE(pf >= 1 && pf * 62u <= paraFormats.size()) << "round " << round << " block " << k;
        ASSERT_EQ(charFormats[(cf - 1u) * 50], charFormat[i]) << "round " << round << " block " << k << " char " << c;
        ASSERT_EQ(ql::le::U16(paraFormats, (pf - 1u) * 62 + 6), paraFormat[i])
            << "round " << round << " block " << k << " char " << c;
        ++i;
      }
    }
    EXPECT_EQ(i, original.size()) << "round " << round;
  }
}

}  // namespace

// The named positions of each block by start; the ranges' order in the story decides only
// how the writer moves them, never where they land.
std::vector<std::vector<std::uint32_t>> PositionsByBlock(const std::vector<std::uint32_t>& starts) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 50, 1000);
  for (std::uint32_t start : starts) {
    ql::NamedRange r;
    r.start = start;
    r.flags = ql::NamedRange::kPoint;
    s.m_namedRanges.push_back(r);
  }
  Blocks blocks;
  s.WriteBlocks(&blocks);
  std::vector<std::vector<std::uint32_t>> out;
  for (const auto& b : blocks) {
    const auto parsed = Parse(*b);
    const auto positions = parsed->view.Records(BlockSection::kNamedPositions);
    std::vector<std::uint32_t> at;
    for (std::size_t i = 0; i + ql::blk::kNamedPositionSize <= positions.size(); i += ql::blk::kNamedPositionSize)
      at.push_back(ql::le::U32(positions, i));
    std::sort(at.begin(), at.end());
    out.push_back(at);
  }
  return out;
}

TEST(WriteBlocksTest, NamedRangesGoToTheBlockOfTheirStartInAnyOrder) {
  // The blocks end at 20,000, 40,000 and 50,000. A start exactly on a cut belongs to the block it
  // ends: 20,000 stays in the first, 20,001 becomes 1 in the second, 40,000 becomes 20,000 there,
  // and 45,000 becomes 5,000 in the third. The doubled 20,000 must survive as two entries.
  const std::vector<std::vector<std::uint32_t>> expected = {{0, 19999, 20000, 20000}, {1, 19999, 20000}, {5000}};
  const std::vector<std::uint32_t> sorted = {0, 19999, 20000, 20000, 20001, 39999, 40000, 45000};
  EXPECT_EQ(PositionsByBlock(sorted), expected);
  // The same eight starts out of order, with neighbours in the list belonging to different blocks.
  EXPECT_EQ(PositionsByBlock({45000, 0, 20001, 20000, 39999, 19999, 40000, 20000}), expected);
}

// TextBlockTest.cpp - block edits: strings, object anchors, embedded objects, the leading
// marker and the cell moves, each checked by reading the edited block back.
#include "hostdoc/TextBlock.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "support/CodeOf.h"

namespace {

using ql::TBlock;
using ql::TextBlockView;
using test::BlockBuilder;
using test::Bytes;
using S = ql::BlockSection;
namespace TextBlock = ql::TextBlock;

TBlock Make(const Bytes& bytes) {
  TBlock block;
  block.m_bytes.Assign(bytes.data(), bytes.size());
  return block;
}

// Takes a separate copy of the block's bytes, so it can be compared after later edits.
Bytes Of(const TBlock& block) { return Bytes(block.m_bytes.Bytes().begin(), block.m_bytes.Bytes().end()); }

// Reads the block back; the parse fails when the size word or a count went wrong.
std::unique_ptr<TextBlockView> View(TBlock& block) {
  auto view = ql::MakeTextBlockView({block.m_bytes.Data(), block.m_bytes.Size()}, TextBlockView::kCollectStrings);
  // Parsing alone would accept extra bytes behind the block; comparing the sizes also finds a size
  // word that was not raised or lowered with an edit.
  EXPECT_EQ(view->Block().size(), block.m_bytes.Size()) << "the size word covers the whole block";
  return view;
}

ql::Atoms Table(std::initializer_list<std::u16string> strings) {
  ql::Atoms a;
  for (const auto& s : strings) a.Add(s);
  return a;
}

// Collects one little-endian u16 from each record of the given size, at the same offset.
// Words(runs, 20, 4), for example, gives the lengths of all character runs. An incomplete record
// at the end is ignored.
std::vector<std::uint16_t> Words(std::span<const std::uint8_t> records, std::size_t size, std::size_t at) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i + size <= records.size(); i += size) out.push_back(static_cast<std::uint16_t>(records[i + at] | records[i + at + 1] << 8));
  return out;
}

// The edits run on one block in turn, so each starts from the section the last one left: made,
// rewritten at the same size, grown, shrunk and removed.
TEST(SetStringsTest, GrowsShrinksAndRemovesTheSection) {
  const Bytes plain = BlockBuilder(u"text").Build();
  TBlock block = Make(plain);
  TextBlock::SetStrings(&block, Table({u"a", u"bc"}));
  EXPECT_EQ(View(block)->Strings(), (std::vector<std::u16string>{u"a", u"bc"}));
  EXPECT_TRUE(View(block)->Flags1() & ql::blk::kStrings);
  // Two bytes hold the string count, and each string takes a two-byte length and its UTF-16 text:
  // 4 bytes for "a" and 6 for "bc".
  EXPECT_EQ(block.m_bytes.Size(), plain.size() + 2 + 10);
  TextBlock::SetStrings(&block, Table({u"xy", u"z"}));
  EXPECT_EQ(View(block)->Strings(), (std::vector<std::u16string>{u"xy", u"z"})) << "same size";
  TextBlock::SetStrings(&block, Table({u"longer one"}));
  EXPECT_EQ(View(block)->Strings(), std::vector<std::u16string>{u"longer one"});
  TextBlock::SetStrings(&block, Table({u"s"}));
  EXPECT_EQ(View(block)->Strings(), std::vector<std::u16string>{u"s"});
  TextBlock::SetStrings(&block, ql::Atoms());
  EXPECT_EQ(Of(block), plain) << "an empty table removes the section and its flag";
}

TEST(SetStringsTest, RewritingTheSameTableChangesNoByte) {
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    const Bytes bytes = test::FullBlock(rng, round == 0, true).Build();
    TBlock block = Make(bytes);
    ql::Atoms same;
    // Held in a variable because the loop walks over strings owned by the view; a temporary view
    // could be gone before the first pass.
    const auto view = View(block);
    for (const auto& s : view->Strings()) same.Add(s);
    TextBlock::SetStrings(&block, same);
    ASSERT_EQ(Of(block), bytes) << "round " << round;
  }
}

// The copy shares its buffer with the block, so an edit has to write into bytes of its own. The
// vector before is an independent copy to compare with.
TEST(SetStringsTest, SharedBytesAreNotChanged) {
  TBlock block = Make(BlockBuilder(u"t").Build());
  const ql::CSharedBuffer copy = block.m_bytes;
  const Bytes before(copy.Bytes().begin(), copy.Bytes().end());
  TextBlock::SetStrings(&block, Table({u"new"}));
  EXPECT_EQ(Bytes(copy.Bytes().begin(), copy.Bytes().end()), before);
}

// The id counts from 1, names a string of the source on entry and the same string in the block on
// return. The result is true only when the string had to be added: "b" is already second in the
// block, while "x" becomes the third.
TEST(InternStringTest, AddsOnlyNewStrings) {
  TBlock block = Make(BlockBuilder(u"t").Counted(S::kStrings, 2, test::Cat({test::U16Text(u"a"), test::U16Text(u"b")})).Build());
  const std::vector<std::u16string> source{u"x", u"b"};
  std::uint32_t id = 2;
  EXPECT_FALSE(TextBlock::InternString(&block, source, &id));
  EXPECT_EQ(id, 2u);
  id = 1;
  EXPECT_TRUE(TextBlock::InternString(&block, source, &id));
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(View(block)->Strings(), (std::vector<std::u16string>{u"a", u"b", u"x"}));
  // 0 names no string and 9 lies beyond the two in the source; both give id 0 and add nothing.
  for (std::uint32_t bad : {0u, 9u}) {
    id = bad;
    EXPECT_FALSE(TextBlock::InternString(&block, source, &id));
    EXPECT_EQ(id, 0u);
  }
  // A block without a string section gets one, and its first string has id 1.
  TBlock none = Make(BlockBuilder(u"t").Build());
  id = 1;
  EXPECT_TRUE(TextBlock::InternString(&none, source, &id));
  EXPECT_EQ(id, 1u);
  EXPECT_EQ(View(none)->Strings(), std::vector<std::u16string>{u"x"});
}

// Text "abcd" with two runs, two paragraphs, a table cell and one record of every range kind.
BlockBuilder Positions() {
  BlockBuilder b(u"abcd");
  // The second paragraph runs to 5 because the last paragraph also covers the terminator at N + 1,
  // while the character runs end with the text at 4.
  b.Fixed(S::kCharRuns, 2, test::Cat({test::CharRun(1, 1, 2), test::CharRun(1, 3, 2)}))
      .Fixed(S::kParaRuns, 2, test::Cat({test::ParaRun(1, 1, 2), test::ParaRun(1, 3, 5)}))
      .Fixed(S::kTableProps, 1, Bytes(28))
      .Counted(S::kTables, 1, test::Table(1, 2, {test::Cell(1, 2, 1), test::Cell(3, 4, 1)}))
      .Counted(S::kSectionRanges, 1, test::Rec(22).U16(0, 1).U16(2, 3).U16(4, 4))
      .Counted(S::kBookmarks, 1, test::Rec(37).U32(0, 2).U32(4, 4))
      .Counted(S::kPermissions, 1, test::Rec(37).U32(0, 0).U32(4, 1))
      .Counted(S::kRevisions, 1, test::Rec(45).U32(0, 3).U32(4, 3))
      .Counted(S::kNamedPositions, 1, test::Rec(32).U32(0, 3))
      .Counted(S::kTocRanges, 1, test::Rec(49).U32(0, 1).U32(4, 4))
      .Counted(S::kCommentRanges, 1, test::Rec(47).U32(0, 4).U32(4, 4))
      .Counted(S::kNoteData, 1, test::Rec(43).U32(0, 2).U32(4, 3));
  return b;
}

std::uint32_t U32At(std::span<const std::uint8_t> r, std::size_t at) {
  // The last byte is widened to unsigned before the shift, since a value of 0x80 or more shifted
  // by 24 would not fit a signed int.
  return r[at] | r[at + 1] << 8 | r[at + 2] << 16 | std::uint32_t(r[at + 3]) << 24;
}

// The character goes in at 3, where the second run, paragraph and cell start. Those keep their
// start and grow to take it in, while the stored range positions at 3 or behind move up by 1.
TEST(InsertObjectAnchorTest, NewCharacterMovesEveryPosition) {
  TBlock block = Make(Positions().Build());
  const auto record = TextBlock::InsertObjectAnchor(&block, 3, 3, false, nullptr);
  EXPECT_EQ(record.size(), 23u);
  EXPECT_EQ(U32At(record, 16), 3u);
  auto v = View(block);
  // The literal is split because a hex escape takes in every hex digit that follows, and "c" and
  // "d" are hex digits.
  EXPECT_EQ(v->Text(), u"ab\x0001" u"cd");
  EXPECT_EQ(v->Count(4), 1u);
  EXPECT_EQ(record.data(), v->Records(S::kObjects).data()) << "the returned record is the block's";
  EXPECT_EQ(Words(v->Records(S::kCharRuns), 20, 4), (std::vector<std::uint16_t>{2, 3})) << "the run holding 3 grows";
  EXPECT_EQ(Words(v->Records(S::kParaRuns), 6, 2), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_EQ(Words(v->Records(S::kParaRuns), 6, 4), (std::vector<std::uint16_t>{2, 6}));
  const auto tables = v->Records(S::kTables);
  EXPECT_EQ(Words(tables.subspan(12), 18, 0), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_EQ(Words(tables.subspan(12), 18, 2), (std::vector<std::uint16_t>{2, 5}));
  EXPECT_EQ(Words(v->Records(S::kSectionRanges), 22, 2), std::vector<std::uint16_t>{4});
  EXPECT_EQ(Words(v->Records(S::kSectionRanges), 22, 4), std::vector<std::uint16_t>{5});
  auto range = [&](S s, std::size_t at) { return U32At(v->Records(s), at); };
  EXPECT_EQ(range(S::kBookmarks, 0), 2u);
  EXPECT_EQ(range(S::kBookmarks, 4), 5u);
  EXPECT_EQ(range(S::kPermissions, 4), 1u) << "positions before the insertion stay";
  EXPECT_EQ(range(S::kRevisions, 0), 4u);
  EXPECT_EQ(range(S::kNamedPositions, 0), 4u);
  EXPECT_EQ(range(S::kTocRanges, 4), 5u);
  EXPECT_EQ(range(S::kCommentRanges, 0), 5u);
  EXPECT_EQ(range(S::kNoteData, 4), 4u);
  EXPECT_FALSE(v->Section(S::kObjectExt).present) << "no extension section was asked for or present";
}

// With the fourth argument true, the U+FDD0 at the position is replaced by U+0001, so the text
// keeps its length and one pending anchor is used up. Object records follow the order of the
// U+0001 characters, which puts the new one second.
TEST(InsertObjectAnchorTest, PlaceholderBecomesTheAnchor) {
  BlockBuilder b(u"\x0001" u"a\xFDD0");
  b.Fixed(S::kObjects, 1, test::Cat({test::Rec(20).U32(16, 2), Bytes{7, 7}})).Fixed(S::kObjectExt, 1, Bytes(42, 9));
  TBlock block = Make(b.Build());
  block.m_pendingAnchors = 1;
  std::span<std::uint8_t> ext;
  const auto record = TextBlock::InsertObjectAnchor(&block, 0, 3, true, &ext);
  auto v = View(block);
  EXPECT_EQ(v->Text(), u"\x0001" u"a\x0001");
  EXPECT_EQ(block.m_pendingAnchors, 0u);
  EXPECT_EQ(v->Count(4), 2u);
  // The earlier record is 20 bytes with 2 more behind it, so the new one starts at 22: object
  // records differ in length and cannot be found by index alone.
  EXPECT_EQ(record.data(), v->Records(S::kObjects).data() + 22) << "behind the record of the earlier U+0001";
  ASSERT_EQ(ext.size(), 42u);
  EXPECT_EQ(ext.data(), v->Records(S::kObjectExt).data() + 42);
  EXPECT_EQ(Bytes(ext.begin(), ext.end()), Bytes(42, 0));
  EXPECT_EQ(v->Records(S::kObjectExt)[0], 9) << "the old extension stays in front";
}

TEST(InsertObjectAnchorTest, WrongPlaceholderIsCode9) {
  TBlock block = Make(BlockBuilder(u"ab\xFDD0").Build());
  // Position 1 holds an "a", 0 is before the text and 4 is behind its three characters; none of
  // them is a placeholder that could be replaced.
  for (std::uint32_t position : {0u, 1u, 4u}) {
    EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertObjectAnchor(&block, 0, position, true, nullptr); }), 9u) << position;
  }
  const Bytes narrow = BlockBuilder().Narrow({'a'}).Build();
  TBlock eight = Make(narrow);
  EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertObjectAnchor(&eight, 0, 1, false, nullptr); }), 9u)
      << "edits take only UTF-16 blocks";
}

// The object already present has no extension. Once the section exists it must match the records
// one to one, so the old object gets an extension too: 2 * 42 = 84 bytes.
TEST(InsertObjectAnchorTest, ExtensionSectionIsMadeWhenAskedFor) {
  BlockBuilder b(u"\x0001");
  b.Fixed(S::kObjects, 1, test::Rec(20));
  TBlock block = Make(b.Build());
  std::span<std::uint8_t> ext;
  TextBlock::InsertObjectAnchor(&block, 0, 9, false, &ext);  // beyond N + 1: at the end
  auto v = View(block);
  EXPECT_EQ(v->Text(), u"\x0001\x0001");
  EXPECT_TRUE(v->Flags1() & ql::blk::kObjectExt);
  EXPECT_EQ(v->Records(S::kObjectExt).size(), 84u) << "one extension per record";
  EXPECT_EQ(ext.data(), v->Records(S::kObjectExt).data() + 42);
}

// A character appended behind a field must not become part of it. The field's run keeps its length
// of 4, and a second run with the same format but no field takes position 5.
TEST(InsertObjectAnchorTest, FieldRunAtTheEndGetsAPlainRunBehindIt) {
  BlockBuilder b(u"abcd");
  Bytes run = test::CharRun(2, 1, 4, 7);
  run[14] = 3;
  run[15] = 8;
  // The extension carries field values and one other value, 100, to show that the new run's
  // extension copies the latter and clears the former.
  b.Fixed(S::kCharRuns, 1, run).Fixed(S::kCharFormats, 2, Bytes(100)).Fixed(S::kCharRunExt, 1, test::Rec(18).U8(2, 5).U32(6, 9).U16(12, 100));
  TBlock block = Make(b.Build());
  TextBlock::InsertObjectAnchor(&block, 0, 5, false, nullptr);
  auto v = View(block);
  ASSERT_EQ(v->Count(0), 2u);
  const auto runs = v->Records(S::kCharRuns);
  EXPECT_EQ(Bytes(runs.begin(), runs.begin() + 20), run) << "the field's run keeps its characters";
  EXPECT_EQ(Bytes(runs.begin() + 20, runs.end()), test::Rec(20).U16(0, 2).U16(2, 5).U16(4, 1).U32(8, 0x40000000).U32(16, 0x50000000).bytes());
  const auto exts = v->Records(S::kCharRunExt);
  EXPECT_EQ(Bytes(exts.begin() + 18, exts.end()), test::Rec(18).U16(12, 100).bytes()) << "field flags and value zeroed";
}

// The counterpart to the field case: the last run belongs to no field, so it simply grows from 2
// to 3, and the paragraph's end moves with the terminator from 3 to 4.
TEST(InsertObjectAnchorTest, PlainLastRunTakesTheAppendedCharacter) {
  TBlock block = Make(BlockBuilder(u"ab").Build());
  TextBlock::InsertObjectAnchor(&block, 0, 3, false, nullptr);
  auto v = View(block);
  EXPECT_EQ(Words(v->Records(S::kCharRuns), 20, 4), std::vector<std::uint16_t>{3});
  EXPECT_EQ(Words(v->Records(S::kParaRuns), 6, 4), std::vector<std::uint16_t>{4});
}

TEST(InsertObjectAnchorTest, FullBlockIsCode9) {
  TBlock block = Make(BlockBuilder(std::u16string(0xFFFF, u'x')).Build());
  EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertObjectAnchor(&block, 0, 1, false, nullptr); }), 9u);
  TBlock terminator = Make(BlockBuilder(std::u16string(0xFFFE, u'x')).Build());
  EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertObjectAnchor(&terminator, 0, 1, false, nullptr); }), 9u)
      << "the terminator's position must fit its u16 too";
  // The largest text that still takes a character: it grows to 0xFFFE characters and puts the
  // terminator at 0xFFFF, the highest u16.
  TBlock room = Make(BlockBuilder(std::u16string(0xFFFD, u'x')).Build());
  TextBlock::InsertObjectAnchor(&room, 0, 1, false, nullptr);
  EXPECT_EQ(View(room)->N(), 0xFFFEu);
}

// A record is 60 bytes plus the data length asked for, which is stored at offset 56: 65 bytes for
// 5 and 60 for 0, 125 together. The first span is read before the second call changes the block
// again.
TEST(AddEmbeddedObjectTest, CreatesThenAppends) {
  TBlock block = Make(BlockBuilder(u"a").Build());
  auto first = TextBlock::AddEmbeddedObject(&block, 5);
  EXPECT_EQ(first.size(), 65u);
  EXPECT_EQ(U32At(first, 56), 5u);
  auto second = TextBlock::AddEmbeddedObject(&block, 0);
  auto v = View(block);
  EXPECT_TRUE(v->Flags1() & ql::blk::kV1Objects);
  EXPECT_EQ(v->Section(S::kV1Objects).count, 2u);
  EXPECT_EQ(v->Records(S::kV1Objects).size(), 125u);
  EXPECT_EQ(second.data(), v->Records(S::kV1Objects).data() + 65);
}

BlockBuilder MarkerBlock() {
  // All extension records are filled with 1, so the zeroed records that the marker adds can be
  // told apart from the old ones.
  BlockBuilder b(u"ab");
  b.Fixed(S::kCharFormatExt, 1, Bytes(80, 1))
      .Fixed(S::kParaFormatExt, 1, Bytes(32, 1))
      .Fixed(S::kCharRunExt, 1, Bytes(18, 1))
      .Fixed(S::kParaRunExt, 1, Bytes(18, 1))
      .Fixed(S::kParaFormatExt2, 1, Bytes(32, 1))
      .Counted(S::kTables, 1, test::Table(1, 1, {test::Cell(1, 2, 1)}))
      .Counted(S::kBookmarks, 1, test::Rec(37).U32(0, 0).U32(4, 2));
  return b;
}

// The marker character and the line feed each get a run, and together they form a paragraph of
// their own, 1-2. All old positions move up by 2, including the bookmark start at 0.
TEST(InsertLeadingMarkerTest, TwoCharactersGetTheirOwnRunsAndParagraph) {
  TBlock block = Make(MarkerBlock().Build());
  TextBlock::InsertLeadingMarker(&block, 2);
  auto v = View(block);
  EXPECT_EQ(v->Text(), u"\xFDD1\x000A" u"ab");
  EXPECT_EQ(v->Count(0), 3u);
  EXPECT_EQ(v->Count(1), 2u);
  EXPECT_EQ(v->Count(2), 2u);
  EXPECT_EQ(v->Count(3), 2u);
  // The new format is appended as number 2, so the old text still names format 1; the new runs go
  // in front because runs follow the text.
  EXPECT_EQ(Words(v->Records(S::kCharRuns), 20, 0), (std::vector<std::uint16_t>{2, 2, 1}));
  EXPECT_EQ(Words(v->Records(S::kCharRuns), 20, 2), (std::vector<std::uint16_t>{1, 2, 3}));
  EXPECT_EQ(Words(v->Records(S::kParaRuns), 6, 0), (std::vector<std::uint16_t>{2, 1}));
  EXPECT_EQ(Words(v->Records(S::kParaRuns), 6, 2), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_EQ(Words(v->Records(S::kParaRuns), 6, 4), (std::vector<std::uint16_t>{2, 5}));
  const auto z = [](std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); };
  // The zeroed records lie where their lists grew: at the end for formats, at the front for runs.
  EXPECT_EQ(z(v->Records(S::kCharFormatExt).subspan(80)), Bytes(80, 0));
  EXPECT_EQ(z(v->Records(S::kCharRunExt).first(36)), Bytes(36, 0));
  EXPECT_EQ(z(v->Records(S::kParaRunExt).first(18)), Bytes(18, 0));
  EXPECT_EQ(z(v->Records(S::kParaFormats).subspan(62)), Bytes(62, 0));
  EXPECT_EQ(z(v->Records(S::kParaFormatExt).subspan(32)), Bytes(32, 0));
  EXPECT_EQ(z(v->Records(S::kParaFormatExt2).subspan(32)), Bytes(32, 0));
  EXPECT_EQ(Words(v->Records(S::kTables).subspan(12), 18, 0), std::vector<std::uint16_t>{3});
  EXPECT_EQ(U32At(v->Records(S::kBookmarks), 0), 2u);
  EXPECT_EQ(U32At(v->Records(S::kBookmarks), 4), 4u);
}

// Without the line feed there is no new paragraph, so the counts of paragraph runs and paragraph
// formats stay at 1.
TEST(InsertLeadingMarkerTest, OneCharacterAddsOnlyARun) {
  TBlock block = Make(MarkerBlock().Build());
  TextBlock::InsertLeadingMarker(&block, 1);
  auto v = View(block);
  EXPECT_EQ(v->Text(), u"\xFDD1" u"ab");
  EXPECT_EQ(v->Count(0), 2u);
  EXPECT_EQ(v->Count(2), 1u);
  EXPECT_EQ(v->Count(3), 1u);
}

// The marker has one or two characters, nothing else. The run extensions must already be there,
// and the text must have room: 0xFFFE characters plus 2 no longer fit the u16 positions.
TEST(InsertLeadingMarkerTest, RefusedWithCode9) {
  TBlock block = Make(MarkerBlock().Build());
  for (std::uint32_t count : {0u, 3u}) {
    EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertLeadingMarker(&block, count); }), 9u) << count;
  }
  TBlock bare = Make(BlockBuilder(u"ab").Build());
  EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertLeadingMarker(&bare, 1); }), 9u) << "no run extensions";
  TBlock full = Make(MarkerBlock().Text(std::u16string(0xFFFE, u'x')).Build());
  EXPECT_EQ(test::CodeOf([&] { TextBlock::InsertLeadingMarker(&full, 2); }), 9u);
}

Bytes TwoTables() {
  return test::Cat({test::Table(1, 2, {test::Cell(3, 4, 1), test::Cell(5, 6, 1)}), test::Table(1, 1, {test::Cell(10, 12, 1)})});
}

std::vector<std::uint16_t> CellWords(const Bytes& t) {
  std::vector<std::uint16_t> out;
  // A table is a 12-byte head followed by 18 bytes for each cell, with first and last at the start
  // of a cell. The first table takes 12 + 2 * 18 = 48 bytes, so the cell of the second begins at
  // 60.
  for (std::size_t at : {12u, 14u, 30u, 32u, 60u, 62u}) out.push_back(test::Get16(t, at));
  return out;
}

struct ShiftCase {
  const char* name;
  std::uint32_t position;
  std::vector<std::uint16_t> cells;  // first, last of the three cells
};

// A last position moves when it is at or behind the insertion, a first only when it is behind.
// Inserting at 3 therefore turns the cell 3-4 into 3-5, which takes in the new character, and 5-6
// into 6-7.
const ShiftCase kShifts[] = {
    {"BeforeBothTables", 1, {4, 5, 6, 7, 11, 13}},
    {"AtTheFirstCell", 3, {3, 5, 6, 7, 11, 13}},
    {"InTheSecondCell", 5, {3, 4, 5, 7, 11, 13}},
    {"BetweenTables", 8, {3, 4, 5, 6, 11, 13}},
    {"BehindAll", 20, {3, 4, 5, 6, 10, 12}},
};

class ShiftTableCellsTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftTableCellsTest, ForInsert) {
  Bytes t = TwoTables();
  ql::ShiftTableCellsForInsert(t, 2, GetParam().position);
  EXPECT_EQ(CellWords(t), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Rows, ShiftTableCellsTest, ::testing::ValuesIn(kShifts),
                         [](const auto& i) { return std::string(i.param.name); });

// Here every position moves by the same amount, without comparing it to an insertion point.
TEST(ShiftTableCellsTest, ByDelta) {
  Bytes t = TwoTables();
  ql::ShiftTableCells(t, 2, 3);
  EXPECT_EQ(CellWords(t), (std::vector<std::uint16_t>{6, 7, 8, 9, 13, 15}));
  // The bytes hold two tables but the call asks for three, so the walk has to stop at the end of
  // the section.
  EXPECT_EQ(test::CodeOf([&] { ql::ShiftTableCells(t, 3, 1); }), 9u) << "a table count beyond the section";
  EXPECT_EQ(test::CodeOf([&] { ql::ShiftTableCells(t, 2, 0xFFF0); }), 9u) << "a position beyond its u16";
}

}  // namespace

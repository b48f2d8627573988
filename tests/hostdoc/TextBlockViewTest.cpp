// TextBlockViewTest.cpp - reading blocks: the bounded walk, refused blocks, 8-bit text,
// sanitising, section ranges, table cells and block lists.
#include "hostdoc/TextBlockView.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/TextBlockFormat.h"
#include "support/CodeOf.h"

namespace {

using ql::BlockSection;
using ql::TextBlockView;
using test::BlockBuilder;
using test::Bytes;
using S = BlockSection;

// Copies the viewed bytes into a vector, since std::span has no operator== and the checks must
// compare content and not addresses.
Bytes Span(std::span<const std::uint8_t> s) { return Bytes(s.begin(), s.end()); }

// Parses in a fresh view and gives back the code that CodeOf reports for the parse. The buffer is
// taken by value, so whatever the parse does to it stays away from the caller's bytes; the cut
// loop and the refused rows rely on this to pass temporaries.
std::uint32_t ParseCode(Bytes bytes, std::uint32_t flags = 0) {
  return test::CodeOf([&] {
    TextBlockView view;
    view.Parse(bytes, flags);
  });
}

TEST(TextBlockViewTest, EmptyBlockParses) {
  Bytes block(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end());
  block.push_back(0xAB);  // the next block's first byte is not part of this one
  TextBlockView view;
  view.Parse(block);
  // One byte less than the buffer handed in: the size comes from the block's own size word, not
  // from the length of the span.
  EXPECT_EQ(view.Block().size(), 246u);
  EXPECT_EQ(view.N(), 0u);
  EXPECT_EQ(view.Width(), 2u);
  // The text starts at byte 4 and has one 16-bit unit more than N, so with N = 0 the size word
  // stands at 4 + 2 * 1 = 6.
  EXPECT_EQ(view.SizeWordOffset(), 6u);
  EXPECT_EQ(view.Flags1(), 1u);
  const auto runs = view.Records(S::kCharRuns);
  // Must be an ASSERT, because the next check indexes into the records. One run of 20 bytes is
  // expected, with its 16-bit length at bytes 4 and 5, low byte first.
  ASSERT_EQ(runs.size(), 20u);
  EXPECT_EQ(runs[4] | runs[5] << 8, 0) << "one run of length 0";
  const auto paras = view.Records(S::kParaRuns);
  // Three 16-bit words with the low byte first, each of them 1. A paragraph run ends one past the
  // character count, so an empty block ends at 1.
  EXPECT_EQ(Span(paras), (Bytes{1, 0, 1, 0, 1, 0})) << "one paragraph from 1 to 1";
  EXPECT_EQ(view.Records(S::kCharFormatExt).size(), 80u);
  EXPECT_FALSE(view.Section(S::kStrings).present);
  EXPECT_EQ(view.Section(S::kStrings).offset, 246u) << "an absent section stands where it would be inserted";
}

TEST(TextBlockViewTest, ReadsBackWhatWasWritten) {
  // A fixed seed makes the 200 random blocks the same on each run, so a round number in a failure
  // message is enough to reproduce it.
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    const BlockBuilder b = test::FullBlock(rng, round == 0);
    Bytes bytes = b.Build();
    // Taken before the filler bytes are appended; both the size check and the cut loop need the
    // length of the block alone.
    const std::size_t size = bytes.size();
    bytes.insert(bytes.end(), 7, 0xCC);  // a following block must not be read
    TextBlockView view;
    view.Parse(bytes, TextBlockView::kCollectStrings);
    ASSERT_EQ(view.Block().size(), size) << "round " << round;
    EXPECT_EQ(view.Text(), u"Hello\x0001 world\x000A");
    for (std::size_t i = 0; i < ql::kBlockSectionCount; ++i) {
      const auto s = static_cast<S>(i);
      // Skipped before anything is compared, so this loop checks neither the presence nor the
      // content of kFlags2.
      if (s == S::kFlags2) continue;
      // Sections 0 to 7 are expected in each block, whatever the builder says; from index 8 on,
      // presence depends on what the random block was given.
      const bool present = i < 8 || b.Present(s);
      ASSERT_EQ(view.Section(s).present, present) << "section " << i << " round " << round;
      if (!present) continue;
      EXPECT_EQ(Span(view.Records(s)), b.Records(s)) << "section " << i << " round " << round;
      // Counted sections have a count of their own, compared here with the builder's. For the
      // others just the record bytes are compared.
      if (BlockBuilder::IsCounted(i)) {
        EXPECT_EQ(view.Section(s).count, b.Own(s)) << "section " << i;
      }
    }
    EXPECT_EQ(view.LeadingMarks(), 2u);
    EXPECT_EQ(view.OtherMarks(), 1u);
    if (b.Present(S::kTables)) {
      EXPECT_EQ(view.CellCount(), 2u);
    }
    if (b.Present(S::kStrings)) {
      EXPECT_EQ(view.Strings(), (std::vector<std::u16string>{u"one", u"", u"th\x00E9"}));
      std::u16string s;
      // Strings are numbered from 1, so 3 is the last of the three. Number 4 must fail and also
      // clear s, which still holds the third string from the call before.
      EXPECT_TRUE(view.GetString(3, &s));
      EXPECT_EQ(s, u"th\x00E9");
      EXPECT_FALSE(view.GetString(4, &s));
      EXPECT_TRUE(s.empty());
    }
    // Every shorter buffer cuts the block somewhere: always code 1, never a read beyond.
    if (round < 20) {
      // The cut runs from 0 to size - 1. The full size is left out because that buffer parses.
      // Since each cut means another parse, the loop is kept to the first 20 rounds.
      for (std::size_t cut = 0; cut < size; ++cut) {
        ASSERT_EQ(ParseCode(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))), 1u) << "cut " << cut;
      }
    }
  }
}

// The builder is a plain function pointer, so the rows can use lambdas as long as they capture
// nothing. The block is built when the test runs, not when the table is set up. The name becomes
// part of the test name and must be unique and made of letters, digits or underscores.
struct RefusedCase {
  const char* name;
  Bytes (*make)();
  std::uint32_t code;
};

// The smallest block the rows start from. It parses as it stands, so a row that patches one field
// is refused for that field.
Bytes Minimal() { return BlockBuilder(u"ab").Build(); }
// Offsets in a block of two UTF-16 characters: size word at 10, counts at 14.
constexpr std::size_t kSizeAt = 10, kCountsAt = 14;

// Each row spoils one thing. CountBeyondSizeWord appends 20 bytes so that the additional record
// fits the buffer and the size word alone is exceeded. ObjectBodyBeyond uses a length near the top
// of 32 bits: 20 + 0xFFFFFFF0 would wrap to 4 in 32-bit arithmetic and look as if it fitted. The
// size word is tried one too large and one too small, to pin the limit from both sides.
const RefusedCase kRefused[] = {
    {"NoCharRuns", [] { return BlockBuilder(u"ab").Count(0, 0).Build(); }, 1},
    {"NoCharFormats", [] { return BlockBuilder(u"ab").Count(1, 0).Build(); }, 1},
    {"NoParaRuns", [] { return BlockBuilder(u"ab").Count(2, 0).Build(); }, 1},
    {"NoParaFormats", [] { return BlockBuilder(u"ab").Count(3, 0).Build(); }, 1},
    {"SizeWordBeyondBuffer", [] { Bytes b = Minimal(); test::Put32(b, kSizeAt, test::Get32(b, kSizeAt) + 1); return b; }, 1},
    {"SizeWordHuge", [] { Bytes b = Minimal(); test::Put32(b, kSizeAt, 0xFFFFFFFF); return b; }, 1},
    {"TextBeyondBuffer", [] { Bytes b = Minimal(); test::Put32(b, 0, 0x2FFFF); return b; }, 1},
    {"CountBeyondSizeWord", [] { Bytes b = Minimal(); test::Put16(b, kCountsAt, 2); b.insert(b.end(), 20, 0); return b; }, 1},
    {"SizeWordShorterThanRecords", [] { Bytes b = Minimal(); test::Put32(b, kSizeAt, test::Get32(b, kSizeAt) - 1); return b; }, 1},
    {"ObjectBodyBeyond", [] { return BlockBuilder(u"ab").Fixed(S::kObjects, 1, test::Rec(20).U32(16, 0xFFFFFFF0)).Build(); }, 1},
    {"MarkDataBeyond", [] { return BlockBuilder(u"ab").Fixed(S::kMarks, 1, test::Rec(14).U32(10, 1)).Build(); }, 1},
    {"MarkCountBeyond", [] { return BlockBuilder(u"ab").Fixed(S::kMarks, 0xFFFF, test::Rec(14)).Build(); }, 1},
    {"InlineCellsBeyond", [] { return BlockBuilder(u"ab").Fixed(S::kInlineTables, 1, test::Table(0xFFFF, 0xFFFF, {})).Build(); }, 1},
    {"TableCellsBeyond", [] { return BlockBuilder(u"ab").Counted(S::kTables, 1, test::Table(3, 3, {test::Cell(1, 1, 1)})).Build(); }, 1},
    {"TableCountBeyond", [] { return BlockBuilder(u"ab").Counted(S::kTables, 2, test::Table(1, 1, {test::Cell(1, 1, 1)})).Build(); }, 1},
    {"CellExtensionsBeyond", [] {
       // The table has two cells, and each needs a 20-byte extension record. With 20 bytes given,
       // the second cell's record is missing.
       return BlockBuilder(u"ab").Counted(S::kTables, 1, test::Table(1, 2, {test::Cell(1, 1, 1), test::Cell(2, 2, 1)}))
           .Fixed(S::kCellExt, 1, Bytes(20)).Build(); }, 1},
    {"StringUnterminated", [] { return BlockBuilder(u"ab").Counted(S::kStrings, 1, test::U16Text(u"abc", false)).Build(); }, 1},
    {"StringsMoreThanThere", [] { return BlockBuilder(u"ab").Counted(S::kStrings, 3, test::U16Text(u"abc")).Build(); }, 1},
    {"RangesBeyond", [] { return BlockBuilder(u"ab").Counted(S::kBookmarks, 2, Bytes(37)).Build(); }, 1},
    {"V1BodyBeyond", [] { return BlockBuilder(u"ab").Counted(S::kV1Objects, 1, test::Rec(60).U32(56, 1)).Build(); }, 1},
    {"NoteDataBeyond", [] { return BlockBuilder(u"ab").Counted(S::kNoteData, 1, test::Rec(43).U32(23, 300)).Build(); }, 1},
    {"MarkShapedBeyond", [] { return BlockBuilder(u"ab").Counted(S::kMarkShaped, 1, test::Rec(14).U32(10, 9)).Build(); }, 1},
    {"CodePageRecordShort", [] { return BlockBuilder(u"ab").Fixed(S::kCodePage, 1, Bytes(19)).Build(); }, 1},
    {"Flags2Missing", [] { Bytes b = Minimal(); test::Put16(b, kCountsAt + 16, 0x8000); return b; }, 1},
    {"ExtensionsBeyond", [] { Bytes b = Minimal(); test::Put16(b, kCountsAt + 16, 0x0001); return b; }, 1},
    {"NarrowLengthMismatch", [] {
       // The three bytes decode to two characters, so the paragraph run would have to end at 3. It
       // ends at 4, which claims three characters, and this disagreement has code 9 instead of 1.
       return BlockBuilder().Narrow({0x82, 0xA0, 'a'}).Fixed(S::kParaRuns, 1, test::ParaRun(1, 1, 4))
           .Fixed(S::kCodePage, 1, test::Rec(20).U32(16, 932)).Build(); }, 9},
};

class TextBlockRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

// The second argument of ParseCode is the flags value, not the expected code, although both are 1
// in most rows.
TEST_P(TextBlockRefusedTest, FailsWithItsCode) { EXPECT_EQ(ParseCode(GetParam().make(), 1), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(Rows, TextBlockRefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextBlockViewTest, Windows1252TextUsesTheBuiltInTable) {
  // The same text is parsed without and with a code page record naming 1252; both must give the
  // same result, so 1252 is what 8-bit text gets when no page is named.
  for (bool withRecord : {false, true}) {
    BlockBuilder b;
    // Four characters, so the paragraph run ends at 5, one past the count.
    b.Narrow({0x80, 0x81, 'A', 0x9D}).Fixed(S::kParaRuns, 1, test::ParaRun(1, 1, 5));
    if (withRecord) b.Fixed(S::kCodePage, 1, test::Rec(20).U32(16, 1252));
    Bytes bytes = b.Build();
    TextBlockView view;
    view.Parse(bytes);
    EXPECT_EQ(view.Width(), 1u);
    // 0x80 is the euro sign, while 0x81 and 0x9D have no character in 1252 and keep their value as
    // U+0081 and U+009D. The literal is split before the A because a hex escape takes as many hex
    // digits as follow and would swallow it.
    EXPECT_EQ(view.Text(), u"\x20AC\x0081" u"A\x009D");
    EXPECT_EQ(view.N(), 4u);
  }
}

TEST(TextBlockViewTest, InvalidCodePageFallsBackToTheAnsiPage) {
  Bytes bytes = BlockBuilder().Narrow({0x80}).Fixed(S::kParaRuns, 1, test::ParaRun(1, 1, 2))
                    .Fixed(S::kCodePage, 1, test::Rec(20).U32(16, 12345)).Build();
  TextBlockView view;
  view.Parse(bytes);
  // The number from the record is still reported as it was read, even though the text was
  // converted with another page.
  EXPECT_EQ(view.CodePage(), 12345u);
  // Just the length is checked, because the character that 0x80 becomes depends on the ANSI page
  // of the machine.
  EXPECT_EQ(view.Text().size(), 1u);
}

TEST(TextBlockViewTest, MultiByteTextTakesItsLengthFromTheParagraphs) {
  // Shift_JIS: 0x82 0xA0 is one character, 'a' another.
  Bytes bytes = BlockBuilder().Narrow({0x82, 0xA0, 'a'}).Fixed(S::kParaRuns, 1, test::ParaRun(1, 1, 3))
                    .Fixed(S::kCodePage, 1, test::Rec(20).U32(16, 932)).Build();
  TextBlockView view;
  view.Parse(bytes);
  EXPECT_EQ(view.Text(), u"\x3042" u"a");
  // N counts characters after conversion: three bytes, two characters. The paragraph run's end of
  // 3 agrees with that, being one past the count.
  EXPECT_EQ(view.N(), 2u);
}

struct SanitizeCase {
  const char* name;
  std::u16string in, out;
};

// Each bad 16-bit unit becomes one U+FDD0, so the length stays the same and the text can be
// replaced in place. The first pair encodes U+1FFFE, a noncharacter, and both halves are replaced.
// In HighHigh the first high surrogate has no partner, while the second pairs with the low one and
// stays. U+FDF0 and U+FFFD lie just outside the replaced ranges.
const SanitizeCase kSanitize[] = {
    {"NoncharacterPair", u"\xD83F\xDFFE", u"\xFDD0\xFDD0"},
    {"PairFFFF", u"\xDBFF\xDFFF", u"\xFDD0\xFDD0"},
    {"GoodPairStays", u"\xD83D\xDE00", u"\xD83D\xDE00"},
    {"LoneLow", u"a\xDC00" u"b", u"a\xFDD0" u"b"},
    {"LoneHighAtEnd", u"a\xD800", u"a\xFDD0"},
    {"HighHigh", u"\xD800\xD800\xDC00", u"\xFDD0\xD800\xDC00"},
    {"AnchorRange", u"\xFDD1\xFDEF\xFDF0", u"\xFDD0\xFDD0\xFDF0"},
    {"FFFEAndFFFF", u"\xFFFE\xFFFF\xFFFD", u"\xFDD0\xFDD0\xFFFD"},
    {"PlainText", u"plain \x0001\x0002", u"plain \x0001\x0002"},
};

class TextBlockSanitizeTest : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(TextBlockSanitizeTest, SanitizesInTheGivenBuffer) {
  const SanitizeCase& c = GetParam();
  Bytes bytes = BlockBuilder(c.in).Build();
  // Kept to show that a parse without the flag leaves the caller's buffer untouched; the second
  // parse then writes into that same buffer.
  const Bytes original = bytes;
  TextBlockView plain;
  plain.Parse(bytes);
  EXPECT_EQ(plain.Text(), c.in) << "without the flag nothing changes";
  EXPECT_EQ(bytes, original);
  TextBlockView view;
  view.Parse(bytes, TextBlockView::kSanitize);
  EXPECT_EQ(view.Text(), c.out);
  // The text begins at byte 4 with two bytes per unit. Comparing the raw buffer shows that the
  // change was made there and not in a copy held by the view.
  EXPECT_EQ(Bytes(bytes.begin() + 4, bytes.begin() + 4 + 2 * c.out.size()), test::U16Text(c.out, false))
      << "the buffer holds the sanitised text";
}

INSTANTIATE_TEST_SUITE_P(Rows, TextBlockSanitizeTest, ::testing::ValuesIn(kSanitize),
                         [](const auto& i) { return std::string(i.param.name); });

// Joins blocks of the given text lengths end to end with nothing between them, so each block's
// size must lead exactly to the start of the next.
Bytes Blocks(std::initializer_list<std::size_t> lengths) {
  Bytes all;
  for (std::size_t n : lengths) {
    const Bytes b = BlockBuilder(std::u16string(n, u'x')).Build();
    all.insert(all.end(), b.begin(), b.end());
  }
  return all;
}

TEST(TextBlockListTest, OpenNumbersTheBlocks) {
  Bytes all = Blocks({10, 20, 5});
  ql::TextBlockList list;
  ql::TextBlockView* first = list.Open(all, 3);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(list.Views().size(), 3u);
  EXPECT_EQ(list.m_current, first);
  EXPECT_EQ(list.m_next, list.Views()[1].get());
  EXPECT_EQ(list.m_currentNumber, 1u);
  EXPECT_TRUE(list.m_valid);
  // Characters before, characters up to the end, and number from 1. The first two are running sums
  // of the lengths 10, 20 and 5, so each block starts where the one before it ended.
  const std::uint32_t expect[3][3] = {{0, 10, 1}, {10, 30, 2}, {30, 35, 3}};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& v = *list.Views()[i];
    EXPECT_EQ(v.m_charsBefore, expect[i][0]);
    EXPECT_EQ(v.m_charsEnd, expect[i][1]);
    EXPECT_EQ(v.m_number, expect[i][2]);
    EXPECT_EQ(v.m_isLast, i == 2);
  }
  // A failed or empty Open must also drop the state of the earlier successful one: with a count of
  // 0 the list is no longer valid and has no current block.
  EXPECT_EQ(list.Open(all, 0), nullptr);
  EXPECT_FALSE(list.m_valid);
  EXPECT_EQ(list.m_current, nullptr);
  EXPECT_EQ(list.Open({}, 3), nullptr);
  // The first two blocks are whole and the third lacks its last byte. The whole call fails with
  // code 1; the list does not settle for the two good blocks.
  EXPECT_EQ(test::CodeOf([&] { list.Open(std::span(all).first(all.size() - 1), 3); }), 1u) << "the last block is cut";
}

TEST(TextBlockListTest, ViewOverSeveralBlocksStaysOnTheLast) {
  Bytes all = Blocks({3, 4, 6});
  TextBlockView view(all, 3);
  // The three lengths differ, so 6 shows that the view has walked on to the third block.
  EXPECT_EQ(view.N(), 6u);
  EXPECT_EQ(test::CodeOf([&] { view.Parse({}, 0); }), 1u) << "nothing follows the last block";
}

Bytes WithSectionRanges(std::initializer_list<std::pair<std::uint16_t, std::uint16_t>> ranges) {
  Bytes records;
  std::uint16_t number = 1;
  // Each record has 22 bytes: its number from 1 at offset 0, the first position at 2 and the last
  // at 4, with the rest zero. The ranges given in the tests end at 20 or before, well inside the
  // 40 characters.
  for (auto [first, last] : ranges) records = test::Cat({records, test::Rec(22).U16(0, number++).U16(2, first).U16(4, last)});
  return BlockBuilder(std::u16string(40, u'x')).Counted(S::kSectionRanges, static_cast<std::uint32_t>(ranges.size()), records).Build();
}

std::vector<std::pair<int, int>> Ranges(const TextBlockView& v) {
  std::vector<std::pair<int, int>> out;
  for (const auto& r : v.SectionRanges()) out.emplace_back(r.first, r.last);
  return out;
}

TEST(TextBlockViewTest, SetRangeEndSwallowsFollowingRanges) {
  Bytes bytes = WithSectionRanges({{1, 5}, {6, 10}, {11, 15}, {16, 20}});
  const Bytes original = bytes;
  TextBlockView view;
  view.Parse(bytes);
  // Set to 9, a value no range here has, so the checks show that the call wrote both results.
  std::uint32_t first = 9, last = 9;
  // The range is chosen by an index from 0, but the swallowed ones are reported by number from 1.
  // Moving the end of 1..5 to 16 covers 6..10 and 11..15, numbers 2 and 3, which go; 16..20 is
  // partly covered and now starts at 17.
  view.SetRangeEnd(0, 16, &first, &last);
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 3u);
  EXPECT_EQ(Ranges(view), (std::vector<std::pair<int, int>>{{1, 16}, {17, 20}}));
  EXPECT_EQ(bytes, original) << "edits go to the view's own copy";
  view.SetRangeEnd(1, 20, &first, &last);
  EXPECT_EQ(first, 0u) << "a range that already ends there is left alone";
  // Index 5 is past the two ranges left; the call must change nothing.
  view.SetRangeEnd(5, 3, &first, &last);
  EXPECT_EQ(Ranges(view).size(), 2u);
}

TEST(TextBlockViewTest, SetRangeEndStopsAtAnAdjacentOrLongerRange) {
  Bytes bytes = WithSectionRanges({{1, 5}, {6, 10}, {11, 15}});
  TextBlockView view;
  view.Parse(bytes);
  std::uint32_t first = 0, last = 0;
  // The new end 8 falls inside 6..10, which is shortened to 9..10 and not removed, so first comes
  // back as 0.
  view.SetRangeEnd(0, 8, &first, &last);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(Ranges(view), (std::vector<std::pair<int, int>>{{1, 8}, {9, 10}, {11, 15}}));
  // Now 9..10 is covered to its last position and goes, reported as 2 to 2. The next range starts
  // at 11, directly after the new end, and keeps its start.
  view.SetRangeEnd(0, 10, &first, &last);
  EXPECT_EQ(first, 2u);
  EXPECT_EQ(last, 2u);
  EXPECT_EQ(Ranges(view), (std::vector<std::pair<int, int>>{{1, 10}, {11, 15}}));
}

// The result and the cell are separate answers: a position in the text but in no cell gives true
// with a cleared reference, while false stands for a position or cell that cannot be resolved.
struct CellCase {
  const char* name;
  std::uint32_t position;
  bool result;
  std::uint32_t cellInBlock;  // 0: out cleared
};

// Two tables: cells 3..4, 5..6 (empty 8..7 between) 8..9; then 20..25 with a props index 0.
Bytes TableBlock() {
  // The sizes must match the tables: two property records of 28 bytes, and five extensions of 20
  // bytes, one for each cell of both tables, counting the empty one. The last argument of a cell
  // is its property record, numbered from 1, so the 0 in the second table names none.
  return BlockBuilder(std::u16string(30, u'x'))
      .Fixed(S::kTableProps, 2, Bytes(56, 0))
      .Counted(S::kTables, 2,
               test::Cat({test::Table(2, 2, {test::Cell(3, 4, 1), test::Cell(5, 6, 2), test::Cell(8, 7, 1), test::Cell(8, 9, 2)}),
                          test::Table(1, 1, {test::Cell(20, 25, 0)})}))
      .Fixed(S::kCellExt, 5, Bytes(100, 0))
      .Build();
}

// Position 7 lies between cell 5..6 and cell 8..9. The third cell, 8..7, ends before it starts and
// is passed over, so 7 and 8 both give cell 4. The text has 30 characters, which puts 31 outside
// it.
const CellCase kCells[] = {
    {"BeforeFirstTable", 1, true, 0}, {"FirstCell", 3, true, 1},      {"SecondCell", 6, true, 2},
    {"GapTakesNextCell", 7, true, 4}, {"SkipsEmptyCell", 8, true, 4}, {"BetweenTables", 12, true, 0},
    {"PropsIndexZero", 22, false, 0}, {"AfterTables", 28, true, 0},   {"BeyondText", 31, false, 0},
};

class FindTableCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(FindTableCellTest, Finds) {
  const CellCase& c = GetParam();
  Bytes bytes = TableBlock();
  TextBlockView view;
  view.Parse(bytes);
  ql::TableCellRef ref;
  // A leftover value, so the rows expecting 0 show that the reference is really cleared and not
  // just left alone.
  ref.cellInBlock = 99;
  EXPECT_EQ(view.FindTableCell(c.position, &ref), c.result);
  EXPECT_EQ(ref.cellInBlock, c.cellInBlock);
  if (c.cellInBlock) {
    EXPECT_EQ(ref.cell.size(), 18u);
    EXPECT_EQ(ref.cellExtension.size(), 20u);
    EXPECT_EQ(ref.tableProps.size(), 28u);
    EXPECT_EQ(ref.tablesLookedAt, 1u);
    // Equal just because the rows that find a cell all find it in the first table, which is also
    // why one table was looked at. A row for a cell in the second table would need its own
    // numbers.
    EXPECT_EQ(ref.cellInTable, c.cellInBlock);
  } else {
    EXPECT_TRUE(ref.cell.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, FindTableCellTest, ::testing::ValuesIn(kCells),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FindTableCellTest, InlineTablesAreNotSearched) {
  // Position 1 is inside the inline table's cell 1..2, but the block has no kTables section, and
  // the search must not fall back to the inline one.
  Bytes bytes = BlockBuilder(u"abcd").Fixed(S::kInlineTables, 1, test::Table(1, 1, {test::Cell(1, 2, 1)})).Build();
  TextBlockView view;
  view.Parse(bytes);
  ql::TableCellRef ref;
  EXPECT_FALSE(view.FindTableCell(1, &ref));
}

TEST(TextBlockViewTest, EmptyTemplateIsKnownByItsAddress) {
  // The function takes the address of a pointer and looks at where that pointer leads, not at the
  // bytes there. A null pointer in the slot and a null slot both count as the empty template.
  const std::uint8_t* slot = ql::blk::kEmptyBlockTemplate.data();
  EXPECT_TRUE(ql::IsEmptyBlockTemplate(&slot));
  const Bytes copy(ql::blk::kEmptyBlockTemplate.begin(), ql::blk::kEmptyBlockTemplate.end());
  slot = copy.data();
  EXPECT_FALSE(ql::IsEmptyBlockTemplate(&slot)) << "an equal copy is a real block";
  slot = nullptr;
  EXPECT_TRUE(ql::IsEmptyBlockTemplate(&slot));
  EXPECT_TRUE(ql::IsEmptyBlockTemplate(nullptr));
}

}  // namespace

// CStoryTest.cpp - the story under construction: appending paragraphs, runs and the
// terminator, the format-usage map and compaction, table records and cell strings.
#include "hostdoc/CStory.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "hostdoc/StoryBuilder.h"
#include "import/core/CWpxImporter.h"

namespace {

using test::CharRuns;
using test::ParaRuns;

TEST(CStoryTest, ConstructionTakesKindAndSharesNamesWithItsParent) {
  ql::CWpxImporter importer;
  // Must be set before the stories are made, since the constructor takes the kind from the
  // importer. Without an importer the kind is 0.
  importer.m_storyKind = 2;
  ql::CStory parent(&importer);
  ql::CStory chunk(&importer, &parent);
  ql::CStory alone(nullptr);
  EXPECT_EQ(parent.m_kind, 2u);
  EXPECT_EQ(alone.m_kind, 0u);
  // The chunk uses the very same name and text tables as its parent, so ids given out in one are
  // valid in the other. A story without a parent gets its own.
  EXPECT_EQ(chunk.m_bookmarkNames, parent.m_bookmarkNames);
  EXPECT_EQ(chunk.m_texts, parent.m_texts);
  EXPECT_NE(alone.m_bookmarkNames, parent.m_bookmarkNames);
  EXPECT_GE(parent.m_paraRuns.capacity(), 1000u);
  EXPECT_GE(parent.m_charRuns.capacity(), 500u);
  EXPECT_EQ(parent.m_tables.story, &parent);
}

TEST(CStoryTest, ParagraphsAreContiguousAndShareEqualFormats) {
  ql::CStory s(nullptr);
  test::StoryBuilder b(s);
  b.Run(u"ab").Para(0).Run(u"cd").Para(0).Run(u"e").Para(7);
  // ParaRuns prints first-last/format, with positions and format numbers counted from 1. The
  // paragraph end takes a position too, so "ab" covers 1 to 3. The equal formats of the first two
  // paragraphs share record 1.
  EXPECT_EQ(ParaRuns(s), "1-3/1 4-6/1 7-8/2");
  EXPECT_EQ(s.m_paraFormats.size(), 2u);
  // A paragraph end with no text since the last one: first lies above last.
  s.AppendParagraph({}, test::ParaFormat(0));
  EXPECT_EQ(ParaRuns(s), "1-3/1 4-6/1 7-8/2 9-8/1");
  // The empty paragraph starts at 9 and ends at 8, so the end position does not move and the next
  // paragraph starts at 9 again.
  EXPECT_EQ(s.m_paragraphEnd, 8u);
}

TEST(CStoryTest, RunWithTheLastRunsTailExtendsIt) {
  ql::CStory s(nullptr);
  test::StoryBuilder b(s);
  b.Run(u"abc", 1).Run(u"de", 1);
  // CharRuns prints start+length:format, so both pieces form one run of five characters.
  EXPECT_EQ(CharRuns(s), "1+5:1");
  b.Run(u"f", 2);
  EXPECT_EQ(CharRuns(s), "1+5:1 6+1:2");
  // Even without new text an equal tail extends rather than adds.
  EXPECT_FALSE(s.AppendCharRun(test::RunTail(2)));
  EXPECT_TRUE(s.AppendCharRun(test::RunTail(1)));
  EXPECT_EQ(CharRuns(s), "1+5:1 6+1:2 7+0:1");
}

// The tail is compared by whole words: a difference in any one byte, the last two (beyond the
// last whole word) included, makes a new run.
TEST(CStoryTest, ARunDifferingInAnyOneTailByteIsANewRun) {
  for (std::size_t at = 0; at < sizeof(ql::CharacterRun{}.tail); ++at) {
    ql::CStory s(nullptr);
    s.m_text = u"ab";
    ql::CharacterRun first = test::RunTail(1);
    ASSERT_TRUE(s.AppendCharRun(first));
    s.m_text += u"cd";
    ql::CharacterRun other = first;
    // Flips a single bit of one byte, the smallest difference the comparison must notice.
    other.tail[at] ^= 0x40;
    EXPECT_TRUE(s.AppendCharRun(other)) << "byte " << at;
    s.m_text += u"e";
    EXPECT_FALSE(s.AppendCharRun(other)) << "byte " << at;
    ASSERT_EQ(s.m_charRuns.size(), 2u);
    // Lengths come from how far m_text has grown since the last call: "cd" starts the second run
    // and "e" extends it to 3.
    EXPECT_EQ(s.m_charRuns[1].length, 3u);
  }
}

// The anchor characters are U+FDD0 to U+FDEF, U+FFFE and U+FFFF; their neighbours are not.
TEST(CStoryTest, AnchorCharactersAreCountedAsTheyAreTold) {
  std::u16string text;
  for (const char16_t c : {0x0000, 0x0041, 0xFDCF, 0xFDD0, 0xFDD7, 0xFDEF, 0xFDF0, 0xFFFD, 0xFFFE, 0xFFFF, 0x022E})
    text.push_back(c);
  // A fixed seed and simple generator give the same text on each run, so a failure can be
  // repeated.
  std::uint32_t seed = 5;
  for (int i = 0; i < 5000; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Draws from 0xFDC0 to 0xFDFF or from 0xFFF0 to 0xFFFF, so anchors and their close neighbours
    // are mixed in both ranges.
    const char16_t c = (seed >> 16) % 3 == 0 ? static_cast<char16_t>(0xFDC0 + (seed >> 8) % 0x40)
                                             : static_cast<char16_t>(0xFFF0 + (seed >> 8) % 0x10);
    text.push_back(c);
  }
  for (const std::size_t length : {std::size_t(0), std::size_t(11), std::size_t(17), text.size()}) {
    const std::u16string_view part(text.data(), length);
    const auto expected = static_cast<std::uint32_t>(std::count_if(part.begin(), part.end(), ql::IsAnchorChar));
    EXPECT_EQ(ql::CountAnchorChars(part), expected) << length;
  }
  // The loop above only shows that two functions agree. This fixed number also pins IsAnchorChar:
  // among the first 11 characters 0xFDD0, 0xFDD7, 0xFDEF, 0xFFFE and 0xFFFF count.
  EXPECT_EQ(ql::CountAnchorChars(std::u16string_view(text.data(), 11)), 5u);
}

TEST(CStoryTest, TerminatorClosesALastParagraphWithPlainBorders) {
  ql::CStory s(nullptr);
  test::StoryBuilder b(s);
  ql::StoryParaFormat f = test::ParaFormat(3);
  // These three fields get values the terminator must overwrite, so the checks below cannot pass
  // on a mere copy of the format.
  ql::le::PutU16(f, 14, 0x1234);
  ql::le::PutU16(f, 20, 5);
  ql::le::PutU16(f, 36, 9);
  s.m_text = u"ab\n";
  s.AppendCharRun(test::RunTail(1));
  s.AppendParagraph({}, f);
  s.m_paraRuns.back().ext[4] = 0x55;
  ASSERT_TRUE(s.AppendTerminator());
  EXPECT_EQ(s.m_text, std::u16string(u"ab\n") + u'\0');
  // The terminator is a paragraph of one character at position 4. Its changed format is a new
  // record, and the format of the real last paragraph stays as it was.
  EXPECT_EQ(ParaRuns(s), "1-3/1 4-4/2");
  const ql::StoryParaFormat& t = s.m_paraFormats.at(1);
  EXPECT_EQ(ql::le::U16(t, 6), 3);  // the rest of the format is the last paragraph's
  EXPECT_EQ(ql::le::U16(t, 14), 0x0220);
  EXPECT_EQ(ql::le::U16(t, 16), 15);
  EXPECT_EQ(ql::le::U16(t, 18), 0);
  EXPECT_EQ(ql::le::U16(t, 20), 1);
  EXPECT_EQ(ql::le::U16(t, 36), 0);
  EXPECT_EQ(ql::le::U32(t, 44), 0x40000000u);
  EXPECT_EQ(ql::le::U32(t, 48), 0x50000000u);
  // The extra bytes of the run are carried over from the last paragraph as well.
  EXPECT_EQ(s.m_paraRuns.back().ext[4], 0x55);
}

TEST(CStoryTest, TerminatorWithoutParagraphsIsStillAppended) {
  ql::CStory s(nullptr);
  s.m_text = u"x";
  // False says that no closing paragraph was made; the NUL is added to the text all the same.
  EXPECT_FALSE(s.AppendTerminator());
  EXPECT_EQ(s.m_text.size(), 2u);
  EXPECT_TRUE(s.m_paraRuns.empty());
}

struct CompactCase {
  const char* name;
  std::vector<std::uint16_t> named;  // the format index of each paragraph run
  std::vector<std::uint16_t> expected;
  std::size_t formatsLeft;
};
class CompactionTest : public ::testing::TestWithParam<CompactCase> {};

TEST_P(CompactionTest, UnnamedFormatsGoAndTheRestAreRenumbered) {
  const CompactCase& c = GetParam();
  ql::CStory s(nullptr);
  // Each format carries its own number at offset 6, so a record can still be recognised after it
  // has moved.
  for (std::uint16_t i = 1; i <= 5; ++i) s.m_paraFormats.push_back(test::ParaFormat(i));
  // Format indexes count from 1. With 1, 4, 5, 4 named, records 2 and 3 go, 4 becomes 2 and 5
  // becomes 3, which gives 1, 2, 3, 2.
  for (std::uint16_t f : c.named) s.m_paraRuns.push_back({1, 1, f, {}});
  s.CompactParagraphFormats(false);
  std::vector<std::uint16_t> got;
  for (const auto& r : s.m_paraRuns) got.push_back(r.format);
  EXPECT_EQ(got, c.expected);
  ASSERT_EQ(s.m_paraFormats.size(), c.formatsLeft);
  // The records keep their order: the first kept one is the lowest named.
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(ql::le::U16(s.m_paraFormats.at(got[i] - 1), 6), c.named[i]);
  EXPECT_EQ(s.m_mapUseCount, 0u);
}

const CompactCase kCompactCases[] = {
    {"AllNamedStay", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 5},
    {"TwoAndThreeUnnamed", {1, 4, 5, 4}, {1, 2, 3, 2}, 3},
    {"OnlyTheLast", {5}, {1}, 1},
};
INSTANTIATE_TEST_SUITE_P(Rows, CompactionTest, ::testing::ValuesIn(kCompactCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CStoryTest, RemoveCharFormatOnlyWhenNoRunNamesIt) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"a", 1).Run(u"b", 3).Run(u"c", 2);
  // The run of "b" still names format 3, so this call leaves the table alone. Once that run is
  // erased, the same call removes the record, and "c" keeps its number 2.
  s.RemoveCharFormat(3);
  EXPECT_EQ(s.m_charFormats.size(), 3u);
  s.m_charRuns.erase(s.m_charRuns.begin() + 1);
  s.RemoveCharFormat(3);
  EXPECT_EQ(s.m_charFormats.size(), 2u);
  EXPECT_EQ(s.m_charRuns[1].Format(), 2);
}

TEST(CStoryTest, FormatMapRestartsItsUseCountWhenNegative) {
  ql::CStory s(nullptr);
  // Negative when read as a signed number. The count starts over, and this call makes it 1.
  s.m_mapUseCount = 0x80000005u;
  auto& map = s.ClearFormatMap(3);
  EXPECT_EQ(s.m_mapUseCount, 1u);
  // One entry more than there are formats, so that numbers from 1 to 3 can be used directly as
  // indexes.
  EXPECT_EQ(map.size(), 4u);
  map[2] = 7;
  // Entry 2 is read although only one format is asked for, so the map must keep its earlier length
  // and be cleared throughout.
  EXPECT_EQ(s.ClearFormatMap(1)[2], 0u);
}

TEST(CStoryTest, TablesAndCellStringsInBlockForm) {
  ql::CWpxImporter importer;
  const std::uint32_t name = importer.m_objectTitles.Add(u"cellname");
  const std::uint32_t formula = importer.m_objectTitles.Add(u"=SUM");
  ql::CStory s(&importer);
  s.m_tables.tables.push_back({1, 2, 0, 0, 2, 0});
  for (std::uint32_t i = 0; i < 2; ++i) {
    ql::CellRecord c;
    c.SetFirst(70000 + 5 * i);  // the block keeps the low halves
    c.SetLast(70003 + 5 * i);
    c.SetProps(1);
    ql::le::PutU32(c.bytes, 8, 0x11223344);
    c.SetImporterString(0, name);
    s.m_tables.cells.push_back(c);
  }
  s.m_tables.cells[1].SetImporterString(1, formula);
  s.m_tables.cells[1].SetImporterString(2, 999);  // beyond the table
  ql::Atoms block;
  // "other" takes id 1 in the block, so "cellname" gets 2 and "=SUM" gets 3. The importer's ids
  // are translated by text, and the one without a string becomes 0.
  block.Add(u"other");
  EXPECT_TRUE(s.InternCellStrings(block));
  EXPECT_EQ(s.m_tables.cells[0].BlockString(0), 2);
  EXPECT_EQ(s.m_tables.cells[1].BlockString(1), 3);
  EXPECT_EQ(s.m_tables.cells[1].BlockString(2), 0);

  // Room for the 2 bytes before the start offset, one table of 12 bytes and two cells of 18.
  std::vector<std::uint8_t> out(2 + 12 + 2 * 18, 0xEE);
  // Returns the offset behind the last record, here 50, so the next writer can go on from there.
  EXPECT_EQ(s.WriteTableRecords(out, 2), out.size());
  EXPECT_EQ(ql::le::U16(out, 2), 1);
  EXPECT_EQ(ql::le::U16(out, 4), 2);
  EXPECT_EQ(out[6], 0xEE);  // the reserved bytes are passed over
  // The first cell starts at 14, behind the table record. Of 70000 only the low 16 bits are kept,
  // which is 4464.
  EXPECT_EQ(ql::le::U16(out, 14), static_cast<std::uint16_t>(70000));
  EXPECT_EQ(ql::le::U32(out, 18), 0x11223344u);
  EXPECT_EQ(ql::le::U16(out, 26), 1);
  EXPECT_EQ(ql::le::U16(out, 30), 2);
}

TEST(CStoryTest, CellStringsReportTheFlagByteAlone) {
  ql::CStory s(nullptr);
  s.m_tables.cells.resize(2);
  ql::Atoms block;
  EXPECT_FALSE(s.InternCellStrings(block));
  // No cell has a string, yet a flag byte in any one of them is enough for true.
  s.m_tables.cells[1].bytes[ql::CellRecord::kFlag] = 1;
  EXPECT_TRUE(s.InternCellStrings(block));
}

}  // namespace

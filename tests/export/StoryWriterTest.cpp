// StoryWriterTest.cpp - the body as the story writer makes it: one run per host run, the
// characters that become breaks and hyphens or nothing, paragraphs, section breaks, and a
// story of several blocks written once.
#include <gtest/gtest.h>

#include "ExportFixture.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::CharRun;
using ::test::ParaRun;

// Exports small streams and checks document.xml as text: which characters share a run, what breaks
// and dropped characters leave behind, and where paragraphs and section properties stand. The text
// tests go through Body(), which also expects code 0; the tables of section ranges and block
// records look at the export's code itself, 2 for a record outside its bounds. The layout is kept
// in the returned text, so a tab inside a run can be checked. Characters count from 1 here, and
// the block's terminator is one past the text.
std::string Body(const Bytes& stream) {
  const ExportResult r = ExportToMemory(stream);
  EXPECT_EQ(r.code, 0);
  return r.Part("word/document.xml");
}

std::string BodyOf(const std::u16string& text) { return Body(OneBlock(text).Build()); }

TEST(StoryWriter, LetterTabLetterIsOneRun) {
  const std::string body = BodyOf(u"a\tb");
  EXPECT_EQ(Count(body, "<w:r>"), 1u);
  EXPECT_NE(body.find("<w:t xml:space=\"preserve\">a\tb</w:t>"), std::string::npos);
}

TEST(StoryWriter, PageBreakSplitsARun) {
  const std::string body = BodyOf(u"one\x0Ctwo");
  EXPECT_EQ(Count(body, "<w:r>"), 2u);
  const std::size_t one = body.find(">one</w:t>"), br = body.find("<w:br w:type=\"page\">"),
                    end = body.find("</w:r>"), two = body.find(">two</w:t>");
  // npos is the largest size_t, so once two is known to be found, the chain of less-than checks
  // below also fails if any of the other three is missing.
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(one, br);
  EXPECT_LT(br, end) << "the break belongs to the run the flush made";
  EXPECT_LT(end, two);
}

// The runs field counts the runs of the whole body. A break closes the run it is in, so one
// between two letters gives 2 and one after the last letter gives 1.
struct CharacterCase {
  const char* name;
  std::u16string text;
  std::string expected;  // in the body
  std::size_t runs;
};

// Some literals are split because a hex escape takes in every hex digit that follows: \x0B
// directly before b would be read as the single number 0xBB. The surrogates D83D and DE00 form one
// character, U+1F600, which is F0 9F 98 80 in UTF-8.
const CharacterCase kCharacters[] = {
    {"LineBreak", u"a\x0B" u"b", "<w:br w:type=\"textWrapping\"></w:br>", 2},
    {"ColumnBreak", u"a\x0E", "<w:br w:type=\"column\"></w:br>", 1},
    {"SoftHyphenAloneMakesARun", u"\x1F", "<w:softHyphen></w:softHyphen>", 1},
    {"RightToLeftEmbeddingIsDropped", u"ab\x202B" u"cd", ">abcd</w:t>", 1},
    {"OtherControlsAreDropped", u"a\x03\x07" u"b", ">ab</w:t>", 1},
    {"SurrogatePairStays", u"x\xD83D\xDE00y", ">x\xF0\x9F\x98\x80y</w:t>", 1},
    {"NoncharacterBecomesNothing", u"a\xFFFF" u"b", ">ab</w:t>", 1},
    {"AmpersandIsEscaped", u"a&b<c", ">a&amp;b&lt;c</w:t>", 1},
};

class StoryCharacterTest : public ::testing::TestWithParam<CharacterCase> {};

TEST_P(StoryCharacterTest, IsWrittenAsTheTableSays) {
  const CharacterCase& c = GetParam();
  const std::string body = BodyOf(c.text);
  EXPECT_NE(body.find(c.expected), std::string::npos) << body;
  EXPECT_EQ(Count(body, "<w:r>"), c.runs) << body;
}

INSTANTIATE_TEST_SUITE_P(Rows, StoryCharacterTest, ::testing::ValuesIn(kCharacters),
                         [](const auto& i) { return std::string(i.param.name); });

// The third number of CharRun works as a count here: 1 and 2 cover ab, 3 and 4 cover cdef. Both
// runs use format 1 and still stay apart, so equal formats don't merge them.
TEST(StoryWriter, OneRunPerHostRun) {
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(u"abcdef")
                         .Fixed(S::kCharRuns, 2, Cat({CharRun(1, 1, 2), CharRun(1, 3, 4)}))
                         .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 7}}))
                         .Build());
  s.sections.emplace_back();
  const std::string body = Body(s.Build());
  EXPECT_EQ(Count(body, "<w:r>"), 2u);
  EXPECT_LT(body.find(">ab</w:t>"), body.find(">cdef</w:t>"));
}

// Two host paragraphs in two sections: the break is a paragraph of its own carrying the
// first section's properties; the last section's are the body's.
StreamSpec TwoSections(std::uint16_t secondFrom, const std::u16string& text) {
  // secondFrom is the first character of the second paragraph and section, one past the line
  // break. For first\nsecond and 7, the ranges are 1 to 6 and 7 to 13, where 13 is the terminator.
  // Section two gets a wide page so that its properties can be told from the default ones.
  StreamSpec s;
  const auto n = static_cast<std::uint16_t>(text.size());
  s.blocks.push_back(BlockBuilder(text)
                         .Fixed(S::kParaRuns, 2, Cat({ParaRun(1, 1, secondFrom - 1), ParaRun(1, secondFrom, n + 1)}))
                         .Counted(S::kSectionRanges, 2, SectionRanges({{1, 1, static_cast<std::uint16_t>(secondFrom - 1)},
                                                                     {2, secondFrom, static_cast<std::uint16_t>(n + 1)}}))
                         .Build());
  s.sections.emplace_back();
  s.sections.emplace_back();
  s.sections[1].width = 15840;
  s.sections[1].height = 12240;
  return s;
}

TEST(StoryWriter, TwoSectionsGiveThreeParagraphs) {
  const std::string body = Body(TwoSections(7, u"first\nsecond").Build());
  EXPECT_EQ(Count(body, "<w:p>"), 3u);
  EXPECT_EQ(Count(body, "<w:sectPr>"), 2u);
  const std::size_t breakAt = body.find("<w:sectPr>");
  EXPECT_LT(body.find(">first"), breakAt);
  EXPECT_LT(breakAt, body.find(">second</w:t>"));
  EXPECT_NE(body.find("<w:pgSz w:h=\"15840\" w:w=\"12240\"></w:pgSz>"), std::string::npos);
  const std::size_t last = body.rfind("<w:sectPr>");
  EXPECT_NE(body.find("<w:pgSz w:h=\"12240\" w:w=\"15840\"></w:pgSz>", last), std::string::npos);
  EXPECT_LT(body.rfind("</w:p>"), last) << "the last section's properties follow the last paragraph";
}

// Thirty-eight letters and the line break fill characters 1 to 39, so the second section starts at
// 40.
TEST(StoryWriter, SecondSectionFromCharacterForty) {
  const std::u16string text = std::u16string(38, u'x') + u"\n" + std::u16string(10, u'y');
  const std::string body = Body(TwoSections(40, text).Build());
  EXPECT_NE(body.find(">" + std::string(38, 'x') + "</w:t>"), std::string::npos);
  EXPECT_LT(body.find("<w:sectPr>"), body.find(std::string(10, 'y')));
}

struct RangeCase {
  const char* name;
  std::array<std::uint16_t, 3> range;
  std::uint16_t code;
};
// The values are section, first and last character. For ab the valid characters are 1 to 3 and the
// valid section is 1; each row but the last breaks one of these bounds, and WholeBlock meets them
// exactly.
const RangeCase kRanges[] = {
    {"FirstCharacterZero", {1, 0, 3}, 2},       {"FirstAfterLast", {1, 3, 2}, 2},
    {"BeyondTheText", {1, 1, 9}, 2},             {"SectionZero", {0, 1, 3}, 2},
    {"SectionBeyondTheRecords", {2, 1, 3}, 2},   {"WholeBlock", {1, 1, 3}, 0},
};
class SectionRangeTest : public ::testing::TestWithParam<RangeCase> {};
TEST_P(SectionRangeTest, IsCheckedAgainstTheBlockAndTheSections) {
  const RangeCase& c = GetParam();
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(u"ab").Counted(S::kSectionRanges, 1, SectionRanges({c.range})).Build());
  s.sections.emplace_back();
  EXPECT_EQ(ExportToMemory(s.Build()).code, c.code);
}
INSTANTIATE_TEST_SUITE_P(Rows, SectionRangeTest, ::testing::ValuesIn(kRanges),
                         [](const auto& i) { return std::string(i.param.name); });

struct RecordCase {
  const char* name;
  Bytes charRun, paraRun;
};
// Each row takes CharRun(1, 1, 2) with ParaRun(1, 1, 3) and spoils one of the two. A paragraph may
// end at 3, the terminator of ab, but not at 4.
const RecordCase kRecords[] = {
    {"CharFormatZero", CharRun(0, 1, 2), ParaRun(1, 1, 3)},
    {"CharFormatBeyondTheFormats", CharRun(2, 1, 2), ParaRun(1, 1, 3)},
    {"RunBeyondTheText", CharRun(1, 2, 5), ParaRun(1, 1, 3)},
    {"ParaFormatBeyondTheFormats", CharRun(1, 1, 2), ParaRun(2, 1, 3)},
    {"ParagraphBeyondTheText", CharRun(1, 1, 2), ParaRun(1, 1, 4)},
    {"ParagraphBackwards", CharRun(1, 1, 2), ParaRun(1, 3, 1)},
};
class BlockRecordTest : public ::testing::TestWithParam<RecordCase> {};
TEST_P(BlockRecordTest, OutsideTheBlockIsBadData) {
  const RecordCase& c = GetParam();
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(u"ab").Fixed(S::kCharRuns, 1, c.charRun).Fixed(S::kParaRuns, 1, c.paraRun).Build());
  EXPECT_EQ(ExportToMemory(s.Build()).code, 2);
}
INSTANTIATE_TEST_SUITE_P(Rows, BlockRecordTest, ::testing::ValuesIn(kRecords),
                         [](const auto& i) { return std::string(i.param.name); });

// A story of 45,000 characters in three blocks: each block's last paragraph, at its
// terminator, goes on in the next block, so every character is written exactly once.
TEST(StoryWriter, ThreeBlocksAreEachWrittenOnce) {
  StreamSpec s;
  for (char16_t letter : {u'a', u'b', u'c'}) {
    const std::u16string text(15000, letter);
    BlockBuilder b(text);
    b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 15001}}));
    // The terminator's own paragraph in the first two blocks is what the next block continues. The
    // last block has nothing after it and gets no such paragraph, which keeps the count at three.
    if (letter != u'c') b.Fixed(S::kParaRuns, 2, Cat({ParaRun(1, 1, 15000), ParaRun(1, 15001, 15001)}));
    s.blocks.push_back(b.Build());
  }
  s.sections.emplace_back();
  const std::string body = Body(s.Build());
  // Comparing the whole text catches lost characters as well as repeated ones.
  EXPECT_EQ(TextOf(body), std::string(15000, 'a') + std::string(15000, 'b') + std::string(15000, 'c'));
  EXPECT_EQ(Count(body, "<w:p>"), 3u);
  EXPECT_EQ(Count(body, "<w:sectPr>"), 1u) << "one section over three blocks";
}

}  // namespace
}  // namespace ql::test

// RevisionMarksTest.cpp - tracked insertions, deletions and moves into revision ranges: the
// dates under a time zone, the authors, marks without an id, moves, nested marks, paragraph
// marks and table rows, and what the end of the story makes of equal dates.
#include "import/core/RevisionMarks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "hostdoc/CStory.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentPass.h"
#include "import/core/Stories.h"
#include "platform/Time.h"

namespace ql {
namespace {

constexpr std::uint32_t kIns = RevisionRange::kInsertion, kDel = RevisionRange::kDeletion;
// Starts with a space because it is pasted straight behind other attributes. It declares the
// prefix on the mark itself, so only the rows that use dateUtc need it.
constexpr const char* kW16du = " xmlns:w16du=\"http://schemas.microsoft.com/office/word/2023/wordml/word16du\"";

std::string R(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }
// The attributes go directly behind the element name, so a string that is not empty must begin
// with a space.
std::string Mark(const std::string& element, const std::string& attributes, const std::string& content) {
  return "<w:" + element + attributes + ">" + content + "</w:" + element + ">";
}

// The paragraphs walked into a fresh story; the ranges as the text flow left them.
struct Walked {
  explicit Walked(const std::string& paragraphs) {
    // The block handler writes text and ranges into the importer's current story, so one must be
    // started before the walk.
    NewStory(importer);
    test::HandlerWalk walk(test::Fragment(paragraphs));
    // Only the text flow runs here. The end of the story, which joins touching ranges and
    // separates equal dates, is not reached, so expected ranges may still be split.
    walk.Walk(importer, StoryBlockChildHandler, 0);
  }
  const std::vector<RevisionRange>& Ranges() const { return importer.m_story->m_revisions; }
  std::u16string Text() const { return importer.m_story->m_text; }
  std::string Author(const RevisionRange& r) const {
    std::u16string s;
    AtomById(importer.m_authors.Strings(), r.author, &s);
    // Narrows each UTF-16 unit to one char, which is right only for the plain ASCII names used
    // here.
    return std::string(s.begin(), s.end());
  }
  CWpxImporter importer;
};

platform::FileTime Utc(std::uint16_t hour, std::uint16_t minute = 0) {
  platform::SystemTime st;
  st.wYear = 2020;
  st.wMonth = 1;
  st.wDay = 1;
  st.wHour = hour;
  st.wMinute = minute;
  platform::FileTime ft = 0;
  // The result counts units of 100 nanoseconds, so adding 1 to it gives the next distinct instant.
  platform::SystemTimeToFileTime(st, ft);
  return ft;
}

// The hour is written in UTC, so a row shows directly what the zone or an offset did to the time
// in the markup.
struct DateCase {
  const char* label;
  std::string attributes;
  int hour;  // of 2020-01-01 in UTC; -1: no date
};

// A time without a zone is local: 10:00 five hours west of UTC is 15:00 UTC. An offset is
// subtracted, so 10:00+02:00 is 8:00 UTC. dateUtc is taken as UTC even without a Z, and it wins on
// either side of date, so attribute order must not decide. An empty dateUtc counts as absent and
// leaves the local date in force.
const DateCase kDates[] = {
    {"ZonelessDateIsLocalTime", " w:date=\"2020-01-01T10:00:00\"", 15},
    {"DateWithZoneIsAsGiven", " w:date=\"2020-01-01T10:00:00Z\"", 10},
    {"DateWithOffset", " w:date=\"2020-01-01T10:00:00+02:00\"", 8},
    {"DateUtcBeforeDateWins", std::string(kW16du) + " w16du:dateUtc=\"2020-01-01T09:00:00Z\" w:date=\"2020-01-01T10:00:00\"", 9},
    {"DateUtcAfterDateWins", std::string(kW16du) + " w:date=\"2020-01-01T10:00:00\" w16du:dateUtc=\"2020-01-01T09:00:00Z\"", 9},
    {"ZonelessDateUtcIsUtc", std::string(kW16du) + " w16du:dateUtc=\"2020-01-01T09:00:00\"", 9},
    {"EmptyDateUtcLeavesTheDate", std::string(kW16du) + " w16du:dateUtc=\"\" w:date=\"2020-01-01T10:00:00\"", 15},
    {"NoDate", "", -1},
    {"UnreadableDate", " w:date=\"yesterday\"", -1},
};

// Dates are read under a zone five hours west of UTC in January.
class RevisionDateTest : public ::testing::TestWithParam<DateCase> {
protected:
  void SetUp() override { platform::SetTimeZoneForTesting("EST5EDT,M3.2.0,M11.1.0"); }
  // Null puts the system's own zone back. Without this the setting would leak into later tests in
  // the same process.
  void TearDown() override { platform::SetTimeZoneForTesting(nullptr); }
};

TEST_P(RevisionDateTest, TheUtcInstantIsKept) {
#ifdef _WIN32
  GTEST_SKIP() << "the time zone cannot be set for a test on this system";
#else
  const DateCase& c = GetParam();
  Walked w("<w:p>" + Mark("ins", " w:id=\"1\"" + c.attributes, R("ab")) + "</w:p>");
  ASSERT_EQ(w.Ranges().size(), 1u);
  // A missing or unreadable date is stored as 0, and the range itself is still recorded.
  EXPECT_EQ(w.Ranges()[0].date, c.hour < 0 ? 0 : Utc(static_cast<std::uint16_t>(c.hour)));
#endif
}
INSTANTIATE_TEST_SUITE_P(Dates, RevisionDateTest, ::testing::ValuesIn(kDates),
                         [](const auto& info) { return std::string(info.param.label); });

// Author 0 means nobody. Only the whole word in any letter case counts as unknown, so "Unknown
// Ann" remains a real name.
TEST(RevisionAuthors, UnknownInAnyCaseIsNoAuthorOthersAreInterned) {
  const struct {
    const char* attribute;
    const char* author;  // "" for author 0
  } cases[] = {{" w:author=\"Ann\"", "Ann"}, {" w:author=\"unknown\"", ""}, {" w:author=\"UnKnown\"", ""},
               {" w:author=\"Unknown Ann\"", "Unknown Ann"}, {"", ""}};
  for (const auto& c : cases) {
    Walked w("<w:p>" + Mark("del", std::string(" w:id=\"1\"") + c.attribute, R("ab")) + "</w:p>");
    ASSERT_EQ(w.Ranges().size(), 1u) << c.attribute;
    // Compares two yes-or-no answers: the id must be 0 exactly when the expected name is empty.
    // The id itself depends on interning and is not fixed here.
    EXPECT_EQ(w.Ranges()[0].author == 0, *c.author == 0) << c.attribute;
    EXPECT_EQ(w.Author(w.Ranges()[0]), c.author) << c.attribute;
  }
}

// start and end are positions in the story's text, and end is the first one not covered. Each
// paragraph end takes up one position.
struct Expected {
  std::uint32_t start, end, kind;
  const char* author;
};

struct ContentCase {
  const char* label;
  std::string paragraphs;
  std::u16string text;
  std::vector<Expected> ranges;  // in the story's order
};

const std::string kA = " w:id=\"1\" w:author=\"A\"", kB = " w:id=\"2\" w:author=\"B\"";

// The id decides what happens to a mark. Without a readable one an insertion keeps its text
// unmarked, while a deletion loses its text, since unmarked it would come back as live content. A
// nested insertion interrupts the outer one: in "xabcy" A has 1 to 2, B has 2 to 3, and A has 3 to
// 4 again. A deletion inside an insertion does not interrupt it; both cover 1 to 2, with the
// deletion listed first. A marked paragraph mark covers just the paragraph end, such as 2 to 3 in
// "ab\nc\n".
const ContentCase kContent[] = {
    {"Insertion", "<w:p>" + R("x") + Mark("ins", kA, R("ab")) + "</w:p>", u"xab\n", {{1, 3, kIns, "A"}}},
    {"DeletedTextIsKeptAndMarked", "<w:p>" + R("x") + Mark("del", kA, R("ab")) + R("y") + "</w:p>", u"xaby\n",
     {{1, 3, kDel, "A"}}},
    {"DelTextInADeletion", "<w:p>" + Mark("del", kA, "<w:r><w:delText>gone</w:delText></w:r>") + "</w:p>", u"gone\n",
     {{0, 4, kDel, "A"}}},
    {"InsertionWithoutIdKeepsItsTextUnmarked", "<w:p>" + R("x") + Mark("ins", " w:author=\"A\"", R("ab")) + "</w:p>",
     u"xab\n", {}},
    {"InsertionWithUnreadableIdKeepsItsText", "<w:p>" + Mark("ins", " w:id=\"one\"", R("ab")) + "</w:p>", u"ab\n", {}},
    {"DeletionWithoutIdIsDropped", "<w:p>" + R("x") + Mark("del", " w:author=\"A\"", R("ab")) + R("y") + "</w:p>",
     u"xy\n", {}},
    {"MoveFromIsADeletion", "<w:p>" + Mark("moveFrom", kA, R("ab")) + "</w:p>", u"ab\n", {{0, 2, kDel, "A"}}},
    {"MoveToIsAnInsertion", "<w:p>" + Mark("moveTo", kA, R("ab")) + "</w:p>", u"ab\n", {{0, 2, kIns, "A"}}},
    {"MoveFromWithoutIdIsDropped", "<w:p>" + Mark("moveFrom", "", R("ab")) + R("y") + "</w:p>", u"y\n", {}},
    {"MoveToWithoutIdKeepsItsText", "<w:p>" + Mark("moveTo", "", R("ab")) + "</w:p>", u"ab\n", {}},
    {"NestedInsertionHoldsUntilItsEndThenTheOuterAgain",
     "<w:p>" + R("x") + Mark("ins", kA, R("a") + Mark("ins", kB, R("b")) + R("c")) + R("y") + "</w:p>", u"xabcy\n",
     {{1, 2, kIns, "A"}, {2, 3, kIns, "B"}, {3, 4, kIns, "A"}}},
    {"DeletionInsideAnInsertionMarksBoth", "<w:p>" + Mark("ins", kA, R("a") + Mark("del", kB, R("b"))) + "</w:p>",
     u"ab\n", {{0, 1, kIns, "A"}, {1, 2, kDel, "B"}, {1, 2, kIns, "A"}}},
    {"InsertedParagraphMark",
     "<w:p><w:pPr><w:rPr><w:ins" + kA + "/></w:rPr></w:pPr>" + R("ab") + "</w:p><w:p>" + R("c") + "</w:p>", u"ab\nc\n",
     {{2, 3, kIns, "A"}}},
    {"DeletedParagraphMarkAfterDeletedText",
     "<w:p><w:pPr><w:rPr><w:b/><w:del" + kB + "/></w:rPr></w:pPr>" + Mark("del", kA, R("ab")) + "</w:p><w:p>" + R("c") +
         "</w:p>",
     u"ab\nc\n", {{0, 2, kDel, "A"}, {2, 3, kDel, "B"}}},
    {"MovedParagraphMarks",
     "<w:p><w:pPr><w:rPr><w:moveFrom" + kA + "/></w:rPr></w:pPr>" + R("a") + "</w:p><w:p><w:pPr><w:rPr><w:moveTo" + kB +
         "/></w:rPr></w:pPr>" + R("b") + "</w:p>",
     u"a\nb\n", {{1, 2, kDel, "A"}, {3, 4, kIns, "B"}}},
    {"ParagraphMarkWithoutIdIsNotMarked",
     "<w:p><w:pPr><w:rPr><w:del w:author=\"A\"/></w:rPr></w:pPr>" + R("ab") + "</w:p>", u"ab\n", {}},
};

class RevisionContentTest : public ::testing::TestWithParam<ContentCase> {};
TEST_P(RevisionContentTest, TextAndRanges) {
  const ContentCase& c = GetParam();
  Walked w(c.paragraphs);
  EXPECT_EQ(w.Text(), c.text);
  // Has to be an ASSERT, as the loop indexes the walked ranges by the expected count.
  ASSERT_EQ(w.Ranges().size(), c.ranges.size());
  for (std::size_t i = 0; i < c.ranges.size(); ++i) {
    const RevisionRange& r = w.Ranges()[i];
    EXPECT_EQ(r.start, c.ranges[i].start) << i;
    EXPECT_EQ(r.end, c.ranges[i].end) << i;
    EXPECT_EQ(r.kind, c.ranges[i].kind) << i;
    EXPECT_EQ(w.Author(r), c.ranges[i].author) << i;
  }
  // Every mark is closed with its element or its paragraph.
  EXPECT_EQ(w.importer.m_insertion.kind, 0u);
  EXPECT_EQ(w.importer.m_deletion.kind, 0u);
  EXPECT_TRUE(w.importer.m_outerRevisions.empty());
}
INSTANTIATE_TEST_SUITE_P(Content, RevisionContentTest, ::testing::ValuesIn(kContent),
                         [](const auto& info) { return std::string(info.param.label); });

// The revision ranges of the body's first block after a whole import.
struct BlockRevision {
  std::uint32_t start, end, kind;
  std::string author;
  std::uint64_t date;
};
// Unlike Walked, this imports a whole package and reads the ranges back from the finished stream,
// so it sees them after the end of the story has tidied them.
struct ImportedRevisions {
  explicit ImportedRevisions(const std::string& body) {
    test::PackageBuilder p;
    p.body = body;
    test::ImportRun run(p);
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    // at() throws when the stream has no block, which fails the test instead of reading past an
    // empty list.
    const TextBlockView& b = *view.blocks.Views().at(0);
    TextBlockView strings;
    // A second view parses the same block just to collect its strings, because the revision
    // records hold an author as a string id and not as text.
    strings.Parse(b.Block(), TextBlockView::kCollectStrings);
    text = std::u16string(b.Text());
    const auto r = b.Records(BlockSection::kRevisions);
    // Records have a fixed size and lie end to end. The bound asks for a whole record, so a
    // shorter rest at the end is not read.
    for (std::size_t at = 0; at + blk::kRevisionRangeSize <= r.size(); at += blk::kRevisionRangeSize) {
      std::u16string name;
      strings.GetString(le::U16(r, at + 17), &name);
      // The fields are not aligned, so they are read by byte offset: the author id at 17, the date
      // at 19 and 23 as low and high halves, and the kind at 27 as 16 bits. The cast to 64 bits
      // comes before the shift, because shifting a 32-bit value by 32 would be undefined.
      ranges.push_back({le::U32(r, at), le::U32(r, at + 4), le::U16(r, at + 27), std::string(name.begin(), name.end()),
                        le::U32(r, at + 19) | std::uint64_t{le::U32(r, at + 23)} << 32});
    }
  }
  std::u16string text;
  std::vector<BlockRevision> ranges;
};

std::string P(const std::string& content, const std::string& pPr = "") {
  // Without properties no w:pPr is written at all, so plain paragraphs stay free of an empty
  // element.
  return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + content + "</w:p>";
}
std::string Tc(const std::string& text) { return "<w:tc>" + P(R(text)) + "</w:tc>"; }

// A row mark stands in the row's properties but has to cover the text of all its cells. Two cells
// of one letter and one paragraph end make 4 positions, so the rows run 0 to 4 and 4 to 8.
TEST(RowRevisions, ADeletedAndAnInsertedRowCoverTheirCells) {
  const std::string del = "<w:trPr><w:del w:id=\"7\" w:author=\"A\" w:date=\"2020-01-01T10:00:00Z\"/></w:trPr>";
  const std::string ins = "<w:trPr><w:ins w:id=\"8\" w:author=\"B\" w:date=\"2020-01-01T11:00:00Z\"/></w:trPr>";
  const std::string noId = "<w:trPr><w:ins w:author=\"C\"/></w:trPr>";
  ImportedRevisions d("<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
                      "<w:tr>" + del + Tc("a") + Tc("b") + "</w:tr><w:tr>" + ins + Tc("c") + Tc("d") +
                      "</w:tr><w:tr>" + noId + Tc("e") + Tc("f") + "</w:tr></w:tbl>" + P(R("after")));
  // The third row's mark has no id, so it makes no range; its cells are still imported unmarked.
  ASSERT_EQ(d.ranges.size(), 2u);
  // Each cell holds its letter and its paragraph end.
  EXPECT_EQ(d.ranges[0].start, 0u);
  EXPECT_EQ(d.ranges[0].end, 4u);
  EXPECT_EQ(d.ranges[0].kind, kDel);
  EXPECT_EQ(d.ranges[0].author, "A");
  EXPECT_EQ(d.ranges[0].date, Utc(10));
  EXPECT_EQ(d.ranges[1].start, 4u);
  EXPECT_EQ(d.ranges[1].end, 8u);
  EXPECT_EQ(d.ranges[1].kind, kIns);
  EXPECT_EQ(d.ranges[1].author, "B");
  EXPECT_EQ(d.ranges[1].date, Utc(11));
  // Only the start of the text is compared, since the paragraph after the table follows.
  EXPECT_EQ(d.text.substr(0, 12), u"a\nb\nc\nd\ne\nf\n");
}

TEST(RevisionCommit, EqualDatesWithinARangeBecomeDistinctAndLaterRangesKeepTheirs) {
  // All three marks share author and date, so only their position can decide which of them gets a
  // new date.
  const std::string at = " w:author=\"A\" w:date=\"2020-01-01T10:00:00Z\"";
  // The deletion inside the insertion has the insertion's date; so has the insertion after
  // the plain text, which lies outside it.
  ImportedRevisions d(P(Mark("ins", " w:id=\"1\"" + at, R("a") + Mark("del", " w:id=\"2\"" + at, R("b"))) + R("x") +
                        Mark("ins", " w:id=\"3\"" + at, R("c"))));
  // Compared without the tail, so the test does not depend on how the story ends.
  EXPECT_EQ(d.text.substr(0, 4), u"abxc");
  ASSERT_EQ(d.ranges.size(), 3u);
  EXPECT_EQ(d.ranges[0].kind, kIns);
  EXPECT_EQ(d.ranges[0].start, 0u);
  EXPECT_EQ(d.ranges[0].end, 2u);  // the two insertion runs are one range
  EXPECT_EQ(d.ranges[0].date, Utc(10));
  EXPECT_EQ(d.ranges[1].kind, kDel);
  EXPECT_EQ(d.ranges[1].start, 1u);
  // One unit of 100 nanoseconds is added, which is enough to tell the deletion from the insertion
  // around it and far too little to alter the time shown.
  EXPECT_EQ(d.ranges[1].date, Utc(10) + 1);
  EXPECT_EQ(d.ranges[2].kind, kIns);
  EXPECT_EQ(d.ranges[2].start, 3u);
  // This range starts at 3, behind the end of the first one at 2, so its equal date causes no
  // clash and stays as it was.
  EXPECT_EQ(d.ranges[2].date, Utc(10));
}

TEST(RevisionCommit, AMarkedLastParagraphIsNoStoryEndAndKeepsItsMark) {
  // The second paragraph has no text, only a tracked mark. Were it taken for the story's closing
  // paragraph, the insertion would have nothing left to cover.
  ImportedRevisions d(P(R("a")) + P("", "<w:rPr><w:ins w:id=\"4\" w:author=\"A\"/></w:rPr>"));
  ASSERT_EQ(d.ranges.size(), 1u);
  EXPECT_EQ(d.ranges[0].kind, kIns);
  // Position 0 is the letter and 1 its paragraph end, so the empty paragraph's own end is at 2,
  // and the mark covers that single position.
  EXPECT_EQ(d.ranges[0].start, 2u);
  EXPECT_EQ(d.ranges[0].end, 3u);
  EXPECT_EQ(d.text.substr(0, 3), u"a\n\n");
}

}  // namespace
}  // namespace ql

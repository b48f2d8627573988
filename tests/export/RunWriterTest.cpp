// RunWriterTest.cpp - runs split by tracked changes and written inside w:ins and w:del:
// authors, ids, dates, deleted text, the paragraph mark, and runs without properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <set>

#include "ExportFixture.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::CharRun;
using ::test::U16Text;

constexpr std::uint16_t kInsertion = 0x1000, kDeletion = 0x2000;
// 2024-05-01T10:00:00Z.
constexpr std::uint64_t kMay1st10h = 133590312000000000ull;

// A revision range over the characters after start up to end.
Bytes Revision(std::uint32_t start, std::uint32_t end, std::uint16_t author, std::uint64_t date, std::uint16_t flags) {
  // The record is 45 bytes with its fields packed at odd offsets, so each is written singly. The
  // date goes in as two 32-bit halves, low half first, and bytes not written stay zero.
  Bytes r(45, 0);
  ::test::Put32(r, 0, start);
  ::test::Put32(r, 4, end);
  ::test::Put16(r, 17, author);
  ::test::Put32(r, 19, static_cast<std::uint32_t>(date));
  ::test::Put32(r, 23, static_cast<std::uint32_t>(date >> 32));
  ::test::Put16(r, 27, flags);
  return r;
}

// The strings follow one another in list order, and that order gives the author index used in
// Revision: 1 is the first string.
Bytes Strings(std::initializer_list<std::u16string> strings) {
  Bytes out;
  for (const auto& s : strings) {
    const Bytes b = U16Text(s);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

// One block of text in one run with the revisions and the block strings.
BlockBuilder RevisedBlock(const std::u16string& text, std::initializer_list<Bytes> revisions,
                          std::initializer_list<std::u16string> strings) {
  // The section range ends at text.size() + 1, one past the text, to take in the closing paragraph
  // mark: "abc" gives 4. Revision positions count from 0 instead, so Revision(2, 4, ...) over
  // "abcdef" covers "cd".
  BlockBuilder b(text);
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}));
  b.Counted(S::kRevisions, static_cast<std::uint32_t>(revisions.size()), Cat(revisions));
  // An empty list leaves the string table out of the block altogether, while the revisions are
  // written even with a count of 0.
  if (strings.size() != 0) b.Counted(S::kStrings, static_cast<std::uint32_t>(strings.size()), Strings(strings));
  return b;
}

std::string BodyOf(const BlockBuilder& block) {
  StreamSpec s;
  s.blocks.push_back(block.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  // EXPECT rather than ASSERT, because ASSERT macros return without a value and compile only in
  // void functions. A failed export is reported here and the caller's checks still run.
  EXPECT_EQ(r.code, 0);
  return r.Part("word/document.xml");
}

// The attributes of every element named `name`, in document order.
std::vector<std::map<std::string, std::string>> Elements(const std::string& xml, const std::string& name) {
  std::vector<std::map<std::string, std::string>> out;
  static const std::regex kAttribute("([A-Za-z0-9:]+)=\"([^\"]*)\"");
  for (std::size_t at = xml.find("<" + name); at != std::string::npos; at = xml.find("<" + name, at + 1)) {
    // The search matches a prefix, so "w:ins" would also hit a longer element name beginning the
    // same way. Only a space, ">" or "/" after the name proves that it ended. Closing tags never
    // match, as their "<" is followed by "/".
    const char next = xml[at + 1 + name.size()];
    if (next != ' ' && next != '>' && next != '/') continue;
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    std::map<std::string, std::string> attributes;
    // The regex iterators point into tag, so it has to be a named string that outlives the loop.
    for (auto it = std::sregex_iterator(tag.begin(), tag.end(), kAttribute); it != std::sregex_iterator(); ++it)
      attributes[(*it)[1]] = (*it)[2];
    out.push_back(attributes);
  }
  return out;
}

TEST(RunWriter, InsertionSplitsTheRunAndWrapsItsPart) {
  // The range 2 to 4 cuts "abcdef" into "ab", "cd" and "ef", hence three runs with only the middle
  // one between the w:ins tags. The date 0 stands for no date.
  const std::string body = BodyOf(RevisedBlock(u"abcdef", {Revision(2, 4, 1, 0, kInsertion)}, {u"Ann"}));
  EXPECT_EQ(Count(body, "<w:r>"), 3u) << body;
  const std::size_t ins = body.find("<w:ins "), end = body.find("</w:ins>");
  ASSERT_NE(ins, std::string::npos) << body;
  EXPECT_LT(body.find(">ab</w:t>"), ins);
  const std::size_t cd = body.find(">cd</w:t>");
  EXPECT_LT(ins, cd);
  EXPECT_LT(cd, end);
  EXPECT_LT(end, body.find(">ef</w:t>"));
  const auto marks = Elements(body, "w:ins");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].at("w:author"), "Ann");
  EXPECT_EQ(marks[0].count("w:date"), 0u) << "a revision without a date has id and author only";
  EXPECT_EQ(marks[0].count("w16du:dateUtc"), 0u);
  EXPECT_EQ(marks[0].count("w:id"), 1u);
}

// One row: the block's string table, the 1-based author index stored in the revision, and the
// w:author expected from them.
struct AuthorCase {
  const char* name;
  std::vector<std::u16string> strings;
  std::uint16_t author;
  std::string expected;
};

// An index of 0, an index past the table, an empty name and "unknown" in any letter case must all
// end in the same spelling, "Unknown".
const AuthorCase kAuthors[] = {
    {"Named", {u"Ann"}, 1, "Ann"},
    {"UnknownInAnyCaseIsNone", {u"uNkNoWn"}, 1, "Unknown"},
    {"EmptyIsNone", {u""}, 1, "Unknown"},
    {"IndexZeroIsNone", {u"Ann"}, 0, "Unknown"},
    {"IndexBeyondTheStringsIsNone", {u"Ann"}, 2, "Unknown"},
};

class AuthorTest : public ::testing::TestWithParam<AuthorCase> {};
TEST_P(AuthorTest, NamesTheMark) {
  const AuthorCase& c = GetParam();
  // Built by hand because RevisedBlock takes initializer lists, which can't be made from the row's
  // vector.
  BlockBuilder b(u"abc");
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 4}}));
  b.Counted(S::kRevisions, 1, Revision(0, 3, c.author, 0, kInsertion));
  Bytes strings;
  for (const auto& s : c.strings) strings = Cat({strings, U16Text(s)});
  b.Counted(S::kStrings, static_cast<std::uint32_t>(c.strings.size()), strings);
  const auto marks = Elements(BodyOf(b), "w:ins");
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks[0].at("w:author"), c.expected);
}
// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Rows, AuthorTest, ::testing::ValuesIn(kAuthors),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RunWriter, LongAuthorsAreCutThenTrimmedAndShareOneName) {
  // Each author is 250 + 5 + 45 = 300 units long. Cutting at 255 drops the part that differs, and
  // trimming then removes the five spaces, leaving 250. Trimming first would find no spaces at the
  // end and leave them in the name.
  const std::u16string head = std::u16string(250, u'x') + u"     ";  // 255 units, the last five spaces
  const std::u16string a = head + std::u16string(45, u'a'), b = head + std::u16string(45, u'b');
  const std::string body = BodyOf(RevisedBlock(
      u"abcd", {Revision(0, 2, 1, 0, kInsertion), Revision(2, 4, 2, 0, kInsertion)}, {a, b}));
  const auto marks = Elements(body, "w:ins");
  // The names come out equal, yet the two adjoining insertions must stay separate marks.
  ASSERT_EQ(marks.size(), 2u) << body;
  EXPECT_EQ(marks[0].at("w:author"), std::string(250, 'x'));
  EXPECT_EQ(marks[1].at("w:author"), marks[0].at("w:author"));
}

TEST(RunWriter, InsertedThenDeletedIsInsDelRunWithDeletedText) {
  // The deletion's date is 36000000000 units of 100 ns later, which is one hour, so 10:00 becomes
  // 11:00 below.
  const std::string body = BodyOf(RevisedBlock(
      u"abc", {Revision(0, 3, 1, kMay1st10h, kInsertion), Revision(0, 3, 2, kMay1st10h + 36000000000ull, kDeletion)},
      {u"Ann", u"Bob"}));
  // The insertion has to be the outer element. [\s\S] is used because "." doesn't match line
  // breaks in this regex grammar.
  const std::regex nested("<w:ins [^>]*>\\s*<w:del [^>]*>\\s*<w:r>[\\s\\S]*?<w:delText xml:space=\"preserve\">abc</w:delText>");
  EXPECT_TRUE(std::regex_search(body, nested)) << body;
  EXPECT_EQ(body.find("<w:t "), std::string::npos) << "deleted text is no w:t";
  const auto ins = Elements(body, "w:ins"), del = Elements(body, "w:del");
  ASSERT_FALSE(ins.empty());
  ASSERT_FALSE(del.empty());
  EXPECT_EQ(ins[0].at("w:author"), "Ann");
  EXPECT_EQ(del[0].at("w:author"), "Bob");
  EXPECT_NE(ins[0].at("w:id"), del[0].at("w:id"));
  // The UTC attribute is compared because w:date depends on the time zone of the machine running
  // the test.
  EXPECT_EQ(ins[0].at("w16du:dateUtc"), "2024-05-01T10:00:00Z");
  EXPECT_EQ(del[0].at("w16du:dateUtc"), "2024-05-01T11:00:00Z");
}

TEST(RunWriter, DeletionAfterAnInsertionCarriesThatInsertion) {
  // The deletion covers only part of the insertion: that part is an inserted-then-deleted run.
  const std::string body = BodyOf(RevisedBlock(
      u"abcd", {Revision(0, 4, 1, 0, kInsertion), Revision(1, 3, 2, 0, kDeletion)}, {u"Ann", u"Bob"}));
  // The deletion from 1 to 3 cuts "abcd" into "a", "bc" and "d".
  EXPECT_EQ(Count(body, "<w:r>"), 3u) << body;
  EXPECT_EQ(Count(body, "<w:del "), 1u) << body;
  EXPECT_NE(body.find("<w:delText xml:space=\"preserve\">bc</w:delText>"), std::string::npos) << body;
}

TEST(RunWriter, DeletionBesideAnInsertionIsNoDeletedInsertion) {
  // "ab" inserted, "cd" deleted: the deletion follows the insertion but does not lie in it.
  const std::string body = BodyOf(RevisedBlock(
      u"abcd", {Revision(0, 2, 1, 0, kInsertion), Revision(2, 4, 2, 0, kDeletion)}, {u"Ann", u"Bob"}));
  EXPECT_EQ(Count(body, "<w:ins "), 1u) << body;
  EXPECT_EQ(Count(body, "<w:del "), 1u) << body;
  EXPECT_LT(body.find("</w:ins>"), body.find("<w:del ")) << "the deletion stands outside the insertion: " << body;
}

#ifndef _WIN32
// Local time as the zone the test sets, restored afterwards.
class ZoneGuard {
public:
  explicit ZoneGuard(const char* zone) {
    // The value is copied because setenv may invalidate the pointer from getenv. m_had tells an
    // unset TZ from an empty one, so the destructor knows whether to restore or unset it.
    if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (m_had) ::setenv("TZ", m_old.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

private:
  std::string m_old;
  bool m_had = false;
};
#endif

TEST(RunWriter, DateIsLocalTimeAndTheUtcInstant) {
#ifdef _WIN32
  GTEST_SKIP() << "the zone is set through TZ";
#else
  // POSIX zone strings give the hours to add to local time to reach UTC, so "UTC-2" lies east and
  // 10:00 UTC reads 12:00. The guard must live through the export, which converts the date.
  ZoneGuard zone("UTC-2");  // two hours east of UTC
  const auto marks = Elements(BodyOf(RevisedBlock(u"abc", {Revision(0, 3, 1, kMay1st10h, kInsertion)}, {u"Ann"})), "w:ins");
  ASSERT_EQ(marks.size(), 1u);
  // w:date holds the local time although it ends in "Z"; only w16du:dateUtc is the true instant.
  EXPECT_EQ(marks[0].at("w:date"), "2024-05-01T12:00:00Z");
  EXPECT_EQ(marks[0].at("w16du:dateUtc"), "2024-05-01T10:00:00Z");
#endif
}

TEST(RunWriter, RangeBeyondTheBlockEndsAtItsEnd) {
  // The end 500 is cut to the text's end, so the deletion covers "bc" and "a" stays ordinary text.
  const std::string body = BodyOf(RevisedBlock(u"abc", {Revision(1, 500, 1, 0, kDeletion)}, {u"Ann"}));
  EXPECT_NE(body.find(">a</w:t>"), std::string::npos) << body;
  EXPECT_NE(body.find("<w:delText xml:space=\"preserve\">bc</w:delText>"), std::string::npos) << body;
}

TEST(RunWriter, InsertedParagraphMarkCarriesTheMark) {
  // "ab" and "cd": the insertion holds "b" and the first paragraph's mark.
  BlockBuilder b = RevisedBlock(u"ab\ncd", {Revision(1, 3, 1, 0, kInsertion)}, {u"Ann"});
  // Paragraph runs count from 1 with both ends included: 1 to 3 is "ab" and its mark, 4 to 6 is
  // "cd" and the closing mark.
  b.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 3), ::test::ParaRun(1, 4, 6)}));
  const std::string body = BodyOf(b);
  // The lookahead keeps the match from crossing a </w:rPr>, so the w:ins found belongs to the
  // paragraph mark's own properties.
  const std::regex mark("<w:pPr>[\\s\\S]*?<w:rPr>\\s*<w:ins [^>]*w:author=\"Ann\"[^>]*>\\s*</w:ins>(?:(?!</w:rPr>)[\\s\\S])*</w:rPr>\\s*</w:pPr>");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(body, m, mark)) << body;
  EXPECT_LT(static_cast<std::size_t>(m.position(0)), body.find(">cd</w:t>")) << "only the first mark is inserted";
  // One w:ins wraps the run "b" and the other sits in the paragraph mark's properties.
  EXPECT_EQ(Count(body, "<w:ins "), 2u) << body;
}

TEST(RunWriter, ParagraphMarksTakeTheirRunsProperties) {
  // "ab" and "cd" in one bold run: each mark's w:rPr repeats the run's properties, after the
  // change it lies in when there is one. The block's last mark, past the run, takes the
  // format of the run ending at it.
  for (const bool inserted : {false, true}) {
    BlockBuilder b = inserted ? RevisedBlock(u"ab\ncd", {Revision(1, 3, 1, 0, kInsertion)}, {u"Ann"})
                              : RevisedBlock(u"ab\ncd", {}, {});
    b.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 3), ::test::ParaRun(1, 4, 6)}));
    // The run covers positions 1 to 5, so the first mark at 3 lies inside it and the closing mark
    // at 6 just past it.
    b.Fixed(S::kCharRuns, 1, CharRun(1, 1, 5));
    b.Fixed(S::kCharFormats, 1, ::test::Rec(50).U16(0, static_cast<std::uint16_t>(-240)).U16(8, 700));
    // Without line breaks and tabs, "." can span the elements and the property strings compare
    // exactly whatever the indentation.
    const std::string body = std::regex_replace(BodyOf(b), std::regex("[\\n\\t]"), "");
    std::smatch run;
    ASSERT_TRUE(std::regex_search(body, run, std::regex("<w:r><w:rPr>(.*?)</w:rPr><w:t"))) << body;
    const std::string properties = run[1];
    EXPECT_NE(properties.find("<w:b></w:b>"), std::string::npos) << body;
    const std::regex mark("<w:pPr><w:rPr>(.*?)</w:rPr></w:pPr>");
    std::vector<std::string> marks;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), mark); it != std::sregex_iterator(); ++it)
      marks.push_back((*it)[1]);
    ASSERT_EQ(marks.size(), 2u) << body;
    const std::regex change("^<w:ins [^>]*w:author=\"Ann\"[^>]*></w:ins>");
    EXPECT_EQ(std::regex_search(marks[0], change), inserted) << marks[0];
    // With the leading change removed, the rest must equal the run's properties, in both passes of
    // the loop. The pattern is anchored at the start, so a change placed after the properties
    // would fail.
    EXPECT_EQ(std::regex_replace(marks[0], change, ""), properties) << body;
    EXPECT_EQ(marks[1], properties) << body;
  }
}

TEST(RunWriter, RunWithoutPropertiesHasNoEmptyRunProperties) {
  const std::string body = BodyOf(RevisedBlock(u"abc", {}, {}));
  EXPECT_NE(body.find("<w:r>"), std::string::npos);
  EXPECT_FALSE(std::regex_search(body, std::regex("<w:rPr>\\s*</w:rPr>"))) << body;
}

TEST(RunWriter, RevisionIdsAreUniqueAcrossBodyAndHeader) {
  StreamSpec s;
  s.blocks.push_back(RevisedBlock(u"abcd", {Revision(0, 2, 1, 0, kInsertion), Revision(2, 4, 1, 0, kDeletion)}, {u"Ann"}).Build());
  s.sections.emplace_back();
  // The header's text carries a revision of its own, so ids numbered afresh for each part would
  // collide with the body's.
  s.sections[0].blocks[1] = RevisedBlock(u"head", {Revision(0, 4, 1, 0, kInsertion)}, {u"Ann"}).Build();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  std::set<std::string> ids;
  std::size_t marks = 0;
  for (const auto& [name, xml] : r.parts)
    for (const char* element : {"w:ins", "w:del"})
      for (const auto& e : Elements(xml, element)) {
        ++marks;
        // The set drops repeated ids, so its size equals the number of marks only if none is
        // shared. A mark without an id makes at() throw, which fails the test.
        ids.insert(e.at("w:id"));
      }
  EXPECT_GE(marks, 3u);
  EXPECT_EQ(ids.size(), marks) << "every mark has an id of its own";
}

}  // namespace
}  // namespace ql::test

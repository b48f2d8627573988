// FieldWriterTest.cpp - fields of a block written as complex fields: hyperlinks with their
// anchors and tooltips, page fields with their number formats, instruction fields; fields
// that carry nothing writable keep their result as plain text; argument escaping and the
// rewriting of addresses against the document's own path.
#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "FieldRecords.h"
#include "export/core/CWpxExporter.h"
#include "export/core/FieldCollection.h"
#include "frame/Uri.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::CharRun;
using ::test::Rec;
using ::test::U16Text;

// One paragraph of text whose runs and marks are given.
std::string BodyWith(const std::u16string& text, std::initializer_list<Bytes> runs, std::initializer_list<Bytes> marks,
                     const std::u16string& tooltip = u"") {
  BlockBuilder b(text);
  // A character run gives a first position and a count, unlike paragraph runs and section ranges,
  // which give first and last.
  b.Fixed(S::kCharRuns, static_cast<std::uint32_t>(runs.size()), Cat(runs));
  b.Fixed(S::kMarks, static_cast<std::uint32_t>(marks.size()), Cat(marks));
  // The range covers one position more than the text: the nine characters of "go there!" give 1 to
  // 10.
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}));
  // The tooltip is the block's only string, so a mark refers to it as number 1; 0 in a mark means
  // no tooltip.
  if (!tooltip.empty()) b.Counted(S::kStrings, 1, U16Text(tooltip));
  StreamSpec s;
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_EQ(r.code, 0);
  // Part returns a reference into r, so the string has to be returned by value to outlive it.
  return r.Part("word/document.xml");
}

TEST(FieldWriter, HyperlinkWithAnchorAndTooltipIsOneCompleteField) {
  // "go there!" with "there" a link.
  const std::string body = BodyWith(u"go there!", {CharRun(1, 1, 3), FieldRun(1, 4, 5, 7, 1), CharRun(1, 9, 1)},
                                    {Mark(7, 1, U16Text(u"http://example.org/x#sec"), 1)}, u"say \"hi\"");
  // The address is split at "#": the part before it is the argument, the part after it follows \l.
  // The tooltip follows \o, with its quotes escaped by backslashes.
  EXPECT_EQ(Instructions(body),
            std::vector<std::string>{" HYPERLINK \"http://example.org/x\" \\l \"sec\" \\o \"say \\\"hi\\\"\" "})
      << body;
  const std::size_t begin = body.find("fldCharType=\"begin\""), separate = body.find("fldCharType=\"separate\""),
                    result = body.find(">there<"), end = body.find("fldCharType=\"end\"");
  // npos is the largest value, so once end is known to be found, the chain of comparisons below
  // also proves that begin, separate and result were found.
  ASSERT_NE(end, std::string::npos) << body;
  EXPECT_LT(body.find(">go <"), begin);
  EXPECT_LT(begin, separate);
  EXPECT_LT(separate, result);
  EXPECT_LT(result, end);
  EXPECT_LT(end, body.find(">!<"));
}

// One field over the middle character of "abc". The run has id 3 and the given kind; the marks are
// listed separately so that a case can leave them out or make them disagree with the run.
struct FieldCase {
  const char* name;
  std::vector<Bytes> marks;
  std::uint8_t kind;
  std::vector<std::string> instructions;  // empty: no field written, the text stays
};

// A mark counts for a run only when both id and kind agree: id 4 against 3, or kind 2 against 1,
// writes no field. The upper half of a page mark's value selects the number format, 6 giving ROMAN
// and 4 alphabetic. An instruction gets a blank on each side unless it has them already, so "DATE"
// with its switch is padded while " DATE " stays as it is.
const FieldCase kFields[] = {
    {"AnchorOnly", {Mark(3, 1, U16Text(u"#top"))}, 1, {" HYPERLINK \\l \"top\" "}},
    {"BookmarkLink", {Mark(3, 2, U16Text(u"Chapter_2"))}, 2, {" HYPERLINK \\l \"Chapter_2\" "}},
    {"HashAloneWritesNothing", {Mark(3, 1, U16Text(u"#"))}, 1, {}},
    {"EmptyTargetWritesNothing", {Mark(3, 1, U16Text(u""))}, 1, {}},
    {"MissingMarkWritesNothing", {Mark(4, 1, U16Text(u"http://a.example/"))}, 1, {}},
    {"MarkOfAnotherKindWritesNothing", {Mark(3, 2, U16Text(u"x"))}, 1, {}},
    {"RomanPage", {Mark(3, 3, {}, 0, 6u << 16)}, 3, {" PAGE \\* ROMAN \\* MERGEFORMAT "}},
    {"LowerLettersPage", {Mark(3, 3, {}, 0, 4u << 16)}, 3, {" PAGE \\* alphabetic \\* MERGEFORMAT "}},
    {"PageCountWithoutMark", {}, 9, {" NUMPAGES \\* Arabic \\* MERGEFORMAT "}},
    {"Instruction", {Mark(3, 8, U16Text(u"DATE \\@ \"d.M.yyyy\""))}, 8, {" DATE \\@ \"d.M.yyyy\" "}},
    {"InstructionWithBlanksKept", {Mark(3, 8, U16Text(u" DATE "))}, 8, {" DATE "}},
    {"InstructionWithoutTerminator", {Mark(3, 8, U16Text(u"DATE", false))}, 8, {}},
    {"KindNotWrittenKeepsText", {Mark(3, 5, U16Text(u"x"))}, 5, {}},
};

class FieldKinds : public ::testing::TestWithParam<FieldCase> {};
TEST_P(FieldKinds, WriteTheirInstructionOrPlainText) {
  const FieldCase& c = GetParam();
  BlockBuilder b(u"abc");
  Bytes marks;
  for (const Bytes& m : c.marks) marks = Cat({marks, m});
  b.Fixed(S::kCharRuns, 3, Cat({CharRun(1, 1, 1), FieldRun(1, 2, 1, 3, c.kind), CharRun(1, 3, 1)}));
  // With no marks the section is left out altogether rather than written with a count of 0, so the
  // page count case runs on a block that has no mark section.
  if (!c.marks.empty()) b.Fixed(S::kMarks, static_cast<std::uint32_t>(c.marks.size()), marks);
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 4}}));
  StreamSpec s;
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Instructions(body), c.instructions) << body;
  // A written field has exactly one begin, one separate and one end; a case without an instruction
  // must have none of the three.
  const std::size_t fields = c.instructions.size();
  EXPECT_EQ(Count(body, "fldCharType=\"begin\""), fields) << body;
  EXPECT_EQ(Count(body, "fldCharType=\"separate\""), fields);
  EXPECT_EQ(Count(body, "fldCharType=\"end\""), fields);
  EXPECT_EQ(TextOf(body), "abc") << "the result is written once, as text";
}
// The case names become test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, FieldKinds, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldWriter, AdjacentFieldsAndFieldsAcrossParagraphsStayBalanced) {
  // Two links side by side, then one whose runs go on into the next paragraph.
  BlockBuilder b(u"abcd\nef");
  // The runs cover "ab", "cd" and then positions 5 to 7, the paragraph mark and "ef". All three
  // are of the same kind, so only their ids separate the neighbouring links.
  b.Fixed(S::kCharRuns, 3, Cat({FieldRun(1, 1, 2, 1, 1), FieldRun(1, 3, 2, 2, 1), FieldRun(1, 5, 3, 3, 1)}));
  b.Fixed(S::kMarks, 3,
          Cat({Mark(1, 1, U16Text(u"http://one.example/")), Mark(2, 1, U16Text(u"http://two.example/")),
               Mark(3, 1, U16Text(u"http://three.example/"))}));
  b.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 5), ::test::ParaRun(1, 6, 8)}));
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 8}}));
  StreamSpec s;
  s.blocks.push_back(b.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Instructions(body), (std::vector<std::string>{" HYPERLINK \"http://one.example/\" ",
                                                          " HYPERLINK \"http://two.example/\" ",
                                                          " HYPERLINK \"http://three.example/\" "}))
      << body;
  // The third link begins at the first paragraph's mark and ends in the second, around
  // its text there.
  const std::size_t second = body.find("<w:p>", body.find("<w:p>") + 1);
  // Without a second paragraph the split below would throw, so the test stops here.
  ASSERT_NE(second, std::string::npos);
  const std::string p1 = body.substr(0, second), p2 = body.substr(second);
  // All three links begin in the first paragraph but only two end there; the open one is closed in
  // the second paragraph without a new begin.
  EXPECT_EQ(Count(p1, "\"begin\""), 3u);
  EXPECT_EQ(Count(p1, "\"end\""), 2u);
  EXPECT_EQ(Count(p2, "\"begin\""), 0u);
  EXPECT_EQ(Count(p2, "\"end\""), 1u);
  EXPECT_LT(p2.find(">ef<"), p2.find("\"end\""));
  EXPECT_EQ(TextOf(body).find("abcd"), 0u);
}

struct SpanCase {
  const char* name;
  std::vector<std::u16string> paragraphs;  // of the one block
  std::uint16_t fieldFirst, fieldCount;    // the field's runs (one run), 1-based positions
  // Ranges {section, first, last}; when empty, the test makes one section over the whole text.
  std::vector<std::array<std::uint16_t, 3>> sections;
  // per paragraph: begins and ends written there
  std::vector<std::pair<std::size_t, std::size_t>> perParagraph;
};

// Positions count the paragraph marks. In the first case "b" is 2 and the marks are 3, 6 and 9, so
// six characters from 2 end with "e" at 7, in the third paragraph. The section break case lists
// four paragraphs for three texts because the break adds one of its own, and the field isn't begun
// again after it.
const SpanCase kSpans[] = {
    {"OverThreeParagraphs", {u"ab", u"cd", u"ef", u"g"}, 2, 6, {}, {{1, 0}, {0, 0}, {0, 1}, {0, 0}}},
    // A mark inside the field puts its end into the next paragraph, before its text.
    {"EndingAtAParagraphMark", {u"ab", u"cd", u"ef"}, 1, 6, {}, {{1, 0}, {0, 0}, {0, 1}}},
    {"EndingBeforeAParagraphMark", {u"ab", u"cd", u"ef"}, 1, 5, {}, {{1, 0}, {0, 1}, {0, 0}}},
    // The break paragraph between the sections holds no field: the field ends before it.
    {"OverASectionBreak", {u"ab", u"cd", u"ef"}, 1, 5, {{1, 1, 3}, {2, 4, 9}}, {{1, 1}, {0, 0}, {0, 0}, {0, 0}}},
};

class FieldSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(FieldSpans, KeepTheFieldOpenWhereItsRunsGoOn) {
  const SpanCase& c = GetParam();
  std::u16string text;
  Bytes paras;
  std::uint16_t at = 1;
  for (std::size_t i = 0; i < c.paragraphs.size(); ++i) {
    text += c.paragraphs[i];
    if (i + 1 < c.paragraphs.size()) text += u'\n';
    // The last position includes the paragraph's mark: "ab", "cd" and "ef" give 1 to 3, 4 to 6 and
    // 7 to 9, the final one reaching one past the text.
    const std::uint16_t last = static_cast<std::uint16_t>(at + c.paragraphs[i].size());
    paras = Cat({paras, ::test::ParaRun(1, at, last)});
    at = static_cast<std::uint16_t>(last + 1);
  }
  BlockBuilder b(text);
  std::vector<Bytes> runs;
  // Text outside the field gets runs with field id 0. A field that starts at position 1 has
  // nothing before it, and no empty run is made.
  if (c.fieldFirst > 1) runs.push_back(CharRun(1, 1, c.fieldFirst - 1, 0));
  runs.push_back(FieldRun(1, c.fieldFirst, c.fieldCount, 7, 8));
  const std::uint16_t after = static_cast<std::uint16_t>(c.fieldFirst + c.fieldCount);
  // What remains runs to the end of the text. With a field of 6 from position 2 in ten characters,
  // after is 8 and the count is 11 - 8 = 3.
  if (after <= text.size()) runs.push_back(CharRun(1, after, static_cast<std::uint16_t>(text.size() + 1 - after), 0));
  Bytes runBytes;
  for (const Bytes& run : runs) runBytes.insert(runBytes.end(), run.begin(), run.end());
  b.Fixed(S::kCharRuns, static_cast<std::uint32_t>(runs.size()), runBytes);
  b.Fixed(S::kMarks, 1, Mark(7, 8, U16Text(u" INDEX \\e ")));
  b.Fixed(S::kParaRuns, static_cast<std::uint32_t>(c.paragraphs.size()), paras);
  Bytes ranges;
  for (const auto& r : c.sections) ranges = Cat({ranges, SectionRanges({r})});
  if (c.sections.empty()) ranges = SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}});
  b.Counted(S::kSectionRanges, static_cast<std::uint32_t>(c.sections.empty() ? 1 : c.sections.size()), ranges);
  StreamSpec s;
  s.blocks.push_back(b.Build());
  // There has to be one section record for each range written into the block.
  s.sections.resize(c.sections.empty() ? 1 : c.sections.size());
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  std::vector<std::pair<std::size_t, std::size_t>> found;
  // The closing bracket in the search text keeps it from matching longer element names such as
  // w:pPr.
  for (std::size_t p = body.find("<w:p>"); p != std::string::npos; p = body.find("<w:p>", p + 1)) {
    const std::string para = body.substr(p, body.find("</w:p>", p) - p);
    found.push_back({Count(para, "\"begin\""), Count(para, "\"end\"")});
  }
  // Comparing whole vectors also checks the number of paragraphs, so a missing or additional one
  // fails even if it holds no field.
  EXPECT_EQ(found, c.perParagraph) << body;
  EXPECT_EQ(Instructions(body), std::vector<std::string>{" INDEX \\e "});
  std::string all;
  for (const auto& p : c.paragraphs) all += std::string(p.begin(), p.end());
  // Paragraph marks aren't part of any w:t text, so the paragraphs are joined without a separator.
  EXPECT_EQ(TextOf(body), all);
}

INSTANTIATE_TEST_SUITE_P(All, FieldSpans, ::testing::ValuesIn(kSpans),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldWriter, EscapesFieldArguments) {
  const std::u16string text = u"a\tb\r\nc\rd\"e\\f\x01g";
  std::u16string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = AppendEscapedFieldChar(&out, text, at);
    // Each call handles what stands at one position and returns where to go on. If it didn't
    // advance, the loop would never end, hence the fatal check.
    ASSERT_GT(next, at);
    at = next;
  }
  // The tab, the CR LF pair and the lone CR each become one blank, the quote and the backslash get
  // a backslash in front, and U+0001 is passed over without output.
  EXPECT_EQ(out, u"a b c d\\\"e\\\\fg");
  // Built by count, since a string made from a literal would stop at the null character and be
  // empty.
  std::u16string nul(1, u'\0');
  EXPECT_EQ(AppendEscapedFieldChar(&out, nul, 0), 0u) << "U+0000 is not consumed";
}

struct TargetCase {
  const char* name;
  std::u16string base, target, expected;
};

// Paths are relative to the folder of the base, so its file name doesn't count: from
// C:\docs\report.docx one step up reaches C:\other. Drive, server and folder names compare without
// case, and a different drive or server leaves the target absolute. With an empty base a path is
// only brought into Windows form, with backslashes and %20 turned into a blank.
const TargetCase kTargets[] = {
    {"SameFolder", u"C:\\docs\\report.docx", u"C:\\docs\\img\\a.png", u"img\\a.png"},
    {"SiblingFolder", u"C:\\docs\\report.docx", u"C:\\other\\x.png", u"..\\other\\x.png"},
    {"OtherDriveStaysAbsolute", u"C:\\docs\\report.docx", u"D:\\x.png", u"D:\\x.png"},
    {"DriveAndPathIgnoreCase", u"C:\\docs\\report.docx", u"c:\\DOCS\\a.png", u"a.png"},
    {"FragmentKept", u"C:\\docs\\report.docx", u"C:\\docs\\page.htm#top", u"page.htm#top"},
    {"ServerPath", u"\\\\srv\\share\\d\\r.docx", u"\\\\SRV\\share\\e\\x.doc", u"..\\e\\x.doc"},
    {"OtherServer", u"\\\\srv\\share\\r.docx", u"\\\\other\\share\\x.doc", u"\\\\other\\share\\x.doc"},
    {"WebAddressUnchanged", u"C:\\docs\\report.docx", u"http://example.org/a/b?c=d", u"http://example.org/a/b?c=d"},
    {"NoBase", u"", u"C:/docs/a.png", u"C:\\docs\\a.png"},
    {"FileUriWithDrive", u"", u"file:///C:/docs/a%20b.png", u"C:\\docs\\a b.png"},
    {"FileUriOnServer", u"", u"file://srv/share/x.doc", u"\\\\srv\\share\\x.doc"},
};

class Targets : public ::testing::TestWithParam<TargetCase> {};
TEST_P(Targets, AreRewrittenAgainstTheDocument) {
  const TargetCase& c = GetParam();
  CWpxExporter e;
  e.m_basePath = c.base;
  // No export is run here, so the test fills in the parsed parts of the base itself; for an empty
  // base they keep their initial state.
  if (!e.m_basePath.empty()) ParseUriOrPath(e.m_basePath, &e.m_basePathParts, nullptr);
  // The target is rewritten in place and the case is const, so a copy is passed. The return value
  // is the length of the rewritten target.
  std::u16string target = c.target;
  EXPECT_EQ(e.MakeRelativeTarget(target, nullptr), c.expected.size());
  EXPECT_EQ(target, c.expected);
}
INSTANTIATE_TEST_SUITE_P(All, Targets, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ql::test

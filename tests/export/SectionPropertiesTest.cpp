// SectionPropertiesTest.cpp - the section properties an export writes: section start,
// orientation, page borders, columns, page numbering, footnote settings and the order of
// the children.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "ExportFixture.h"

namespace ql::test {
namespace {

// The final w:sectPr of the body, or empty.
std::string FinalSectPr(const ExportResult& r) {
  const std::string& body = r.Part("word/document.xml");
  // Searches from the back because earlier sections keep their own w:sectPr inside the body; the
  // last one belongs to the final section.
  const auto at = body.rfind("<w:sectPr");
  if (at == std::string::npos) return {};
  const auto end = body.find("</w:sectPr>", at);
  // 11 is the length of the end tag, which stays in the result. Without an end tag the rest of the
  // body comes back, so a failing check can still print it.
  return end == std::string::npos ? body.substr(at) : body.substr(at, end - at + 11);
}

// The element names among the children of the section, in order.
std::vector<std::string> ChildNames(const std::string& sectPr) {
  std::vector<std::string> names;
  // Counts the open elements. The text must begin with the section's own start tag: it is met at
  // depth 0 and passed over, and its direct children are met at depth 1.
  std::size_t depth = 0;
  // The attribute part is lazy so that the slash of an empty element lands in the third group; a
  // greedy match would swallow it and the depth would stay one too high.
  static const std::regex kTag("<(/?)([A-Za-z0-9]+:[A-Za-z0-9]+)[^>]*?(/?)>");
  for (auto it = std::sregex_iterator(sectPr.begin(), sectPr.end(), kTag); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    if (m[1] == "/") {
      --depth;
      continue;
    }
    if (depth == 1) names.push_back(m[2]);
    if (m[3] != "/") ++depth;
  }
  return names;
}

ExportResult ExportSection(const SectionSpec& section, CDocData doc = {}) {
  StreamSpec s = OneBlock(u"text");
  s.sections[0] = section;
  s.doc = std::move(doc);
  return ExportToMemory(s.Build());
}

struct SectPrCase {
  const char* name;
  SectionSpec section;
  std::vector<std::string> present, absent;
};

// Starts from a default section, so a row names only the fields that differ from it.
SectionSpec With(std::function<void(SectionSpec&)> f) {
  SectionSpec s;
  f(s);
  return s;
}

// The strings are compared as raw text, so they depend on the writer's habits: attributes in
// alphabetical order and a separate end tag even for an empty element. In the last argument of
// PageBorder, 0x1 measures from the text instead of the page, 0x8 means the first page only and
// 0x10 all but the first.
std::vector<SectPrCase> SectPrCases() {
  using A = std::array<std::int16_t, 4>;
  return {
      {"PortraitOnePageColumnHasNoExtras", SectionSpec{},
       {"<w:pgSz w:h=\"15840\" w:w=\"12240\">", "<w15:footnoteColumns w:val=\"1\">"},
       {"w:orient", "<w:type", "<w:cols", "<w:pgBorders", "<w:pgNumType", "<w:footnotePr"}},
      {"LandscapeKeepsItsStoredSize", With([](SectionSpec& s) { s.width = 15840, s.height = 12240, s.bits = 0x40000020; }),
       {"<w:pgSz w:h=\"12240\" w:orient=\"landscape\" w:w=\"15840\">"}, {}},
      {"ContinuousSection", With([](SectionSpec& s) { s.bits = 0x120; }), {"<w:type w:val=\"continuous\">"}, {}},
      {"BorderWidthsAndDistances", With([](SectionSpec& s) {
         // Both arrays run left, top, right, bottom. Widths are twips turned into eighths of a
         // point, at most 255: 40 gives 16, 2 gives 0.8 and so 1, 4000 gives 1600 and so 255.
         // Distances are twips turned into points, held between 0 and 31: 480 gives 24, 1000 gives
         // 50 and so 31, -30 gives 0. The colour has red in its low byte, so 0x0000FF is written
         // FF0000.
         s.pageBorder = PageBorder(A{2, 40, 100, 4000}, A{480, 1000, -30, 0}, 0x0000FF, 0);
       }),
       {"<w:pgBorders w:display=\"allPages\" w:offsetFrom=\"page\">",
        "<w:top w:color=\"FF0000\" w:space=\"31\" w:sz=\"16\" w:val=\"single\">",
        "<w:left w:color=\"FF0000\" w:space=\"24\" w:sz=\"1\" w:val=\"single\">",
        "<w:bottom w:color=\"FF0000\" w:space=\"0\" w:sz=\"255\" w:val=\"single\">",
        "<w:right w:color=\"FF0000\" w:space=\"0\" w:sz=\"40\" w:val=\"single\">"},
       {}},
      {"BorderOnFirstPageFromText", With([](SectionSpec& s) { s.pageBorder = PageBorder(A{0, 20, 0, 0}, A{}, 0x40000000, 0x9); }),
       {"<w:pgBorders w:display=\"firstPage\" w:offsetFrom=\"text\">", "<w:top w:color=\"auto\""}, {"<w:left", "<w:right"}},
      {"BorderNotOnFirstPage", With([](SectionSpec& s) { s.pageBorder = PageBorder(A{20, 0, 0, 0}, A{}, 0, 0x10); }),
       {"w:display=\"notFirstPage\""}, {}},
      {"NoBorderFromTextOnAllPagesIsNotWritten", With([](SectionSpec& s) { s.pageBorder = PageBorder(A{}, A{}, 0, 0x1); }),
       {}, {"<w:pgBorders"}},
      {"NoBorderFromThePageIsStillWritten", With([](SectionSpec& s) { s.pageBorder = PageBorder(A{}, A{}, 0, 0); }),
       {"<w:pgBorders w:display=\"allPages\" w:offsetFrom=\"page\"></w:pgBorders>"}, {}},
      {"EqualColumns", With([](SectionSpec& s) { s.columns = 2, s.gap = 708, s.separator = 15; }),
       {"<w:cols w:num=\"2\" w:sep=\"1\" w:space=\"708\">"}, {"w:equalWidth"}},
      {"ThreeUnequalColumns", With([](SectionSpec& s) {
         // Three columns have only two gaps between them, so the last column is written with a
         // space of 0.
         s.bits = 0, s.columns = 3, s.widths = {2000, 3000, 4000}, s.gaps = {300, 400};
       }),
       {"<w:cols w:equalWidth=\"0\" w:num=\"3\">", "<w:col w:space=\"300\" w:w=\"2000\">",
        "<w:col w:space=\"400\" w:w=\"3000\">", "<w:col w:space=\"0\" w:w=\"4000\">"},
       {"w:sep"}},
  };
}

class SectPrTest : public ::testing::TestWithParam<SectPrCase> {};
TEST_P(SectPrTest, WritesWhatTheRecordHolds) {
  const SectPrCase& c = GetParam();
  const ExportResult r = ExportSection(c.section);
  ASSERT_EQ(r.code, 0);
  const std::string sectPr = FinalSectPr(r);
  for (const std::string& s : c.present) EXPECT_NE(sectPr.find(s), std::string::npos) << s << "\n" << sectPr;
  for (const std::string& s : c.absent) EXPECT_EQ(sectPr.find(s), std::string::npos) << s << "\n" << sectPr;
}
// The row's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SectPrTest, ::testing::ValuesIn(SectPrCases()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SectPr, FiftyColumnsAreFortyFiveTheLastTakingTheRest) {
  SectionSpec s;
  s.bits = 0;
  s.columns = 50;
  for (std::uint32_t c = 0; c < 50; ++c) s.widths.push_back(100 + c);
  for (std::uint32_t c = 0; c < 49; ++c) s.gaps.push_back(10);
  const std::string sectPr = FinalSectPr(ExportSection(s));
  EXPECT_NE(sectPr.find("<w:cols w:equalWidth=\"0\" w:num=\"45\">"), std::string::npos) << sectPr;
  std::uint32_t rest = 0;
  // The last column written takes the widths of columns 44 to 49 counted from 0: 144 + 145 + 146 +
  // 147 + 148 + 149 = 879. The gaps of 10 between them are not added.
  for (std::uint32_t c = 44; c < 50; ++c) rest += 100 + c;
  EXPECT_NE(sectPr.find("<w:col w:space=\"10\" w:w=\"143\">"), std::string::npos);
  EXPECT_NE(sectPr.find("<w:col w:space=\"0\" w:w=\"" + std::to_string(rest) + "\">"), std::string::npos) << sectPr;
  std::size_t cols = 0;
  // The space after the name keeps the enclosing w:cols from being counted.
  for (std::size_t at = sectPr.find("<w:col "); at != std::string::npos; at = sectPr.find("<w:col ", at + 1)) ++cols;
  EXPECT_EQ(cols, 45u);
}

TEST(SectPr, ChildrenFollowTheSchemaOrder) {
  SectionSpec s;
  s.bits = 0x40000120;
  s.columns = 2;
  s.gap = 500;
  s.pageBorder = PageBorder({20, 20, 20, 20}, {}, 0, 0);
  s.blocks[1] = BlockBuilder(u"head").Build();
  s.blocks[4] = BlockBuilder(u"first").Build();
  const std::string sectPr = FinalSectPr(ExportSection(s));
  // The two header references come from the two blocks set above. The schema defines these
  // children as a sequence, so the order matters as much as their presence.
  const std::vector<std::string> expected = {"w:headerReference", "w:headerReference", "w:type", "w:pgSz", "w:pgMar",
                                             "w:pgBorders", "w:cols", "w:titlePg", "w15:footnoteColumns"};
  EXPECT_EQ(ChildNames(sectPr), expected) << sectPr;
}

// A document with one note; the note settings in the record's tail.
ExportResult ExportWithNote(std::uint16_t start, std::uint8_t format) {
  StreamSpec s = OneBlock(u"a");
  Bytes note(43, 0);
  ::test::Put32(note, 0, 1);
  ::test::Put32(note, 4, 2);
  s.blocks[0] = BlockBuilder(u"a\uFDD1")
                    .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 3}}))
                    .Counted(S::kNoteData, 1, note)
                    .Build();
  s.doc.SetTailPresent();
  s.doc.m_tail.footnoteStart = start;
  s.doc.m_tail.footnoteFormat = format;
  return ExportToMemory(s.Build());
}

struct NoteCase {
  const char* name;
  std::uint16_t start;
  std::uint8_t format;
  std::string expected;  // the footnotePr, empty for none
};

// Start 1 and format 3 are the defaults and are left out. Any other format brings the element
// itself, which is why format 2, having no w:numFmt to write, leaves it empty. When both settings
// are written, w:numFmt comes before w:numStart.
const NoteCase kNoteCases[] = {
    {"DecimalFromOneIsTheDefault", 1, 3, ""},
    {"DecimalFromFive", 5, 3, "<w:footnotePr><w:numStart w:val=\"5\"></w:numStart></w:footnotePr>"},
    {"UpperRomanFromOne", 1, 6, "<w:footnotePr><w:numFmt w:val=\"upperRoman\"></w:numFmt></w:footnotePr>"},
    {"BulletNamesNoFormat", 1, 2, "<w:footnotePr></w:footnotePr>"},
    {"UnknownFormatIsNone", 3, 9, "<w:footnotePr><w:numFmt w:val=\"none\"></w:numFmt><w:numStart w:val=\"3\"></w:numStart></w:footnotePr>"},
};

class NoteSettingsTest : public ::testing::TestWithParam<NoteCase> {};
TEST_P(NoteSettingsTest, GiveTheFootnoteProperties) {
  const NoteCase& c = GetParam();
  const ExportResult r = ExportWithNote(c.start, c.format);
  ASSERT_EQ(r.code, 0);
  std::string sectPr = FinalSectPr(r);
  // The writer breaks and indents between elements while the expected strings are one run, so line
  // breaks and tabs go first.
  sectPr.erase(std::remove_if(sectPr.begin(), sectPr.end(), [](char ch) { return ch == '\n' || ch == '\t'; }), sectPr.end());
  if (c.expected.empty()) EXPECT_EQ(sectPr.find("footnotePr"), std::string::npos) << sectPr;
  else EXPECT_NE(sectPr.find(c.expected), std::string::npos) << sectPr;
}
INSTANTIATE_TEST_SUITE_P(Rows, NoteSettingsTest, ::testing::ValuesIn(kNoteCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SectPr, DocumentWithoutNotesWritesNoFootnoteSettings) {
  StreamSpec s = OneBlock(u"a");
  s.doc.SetTailPresent();
  // Neither value is a default, so either one would show up if the settings were written without a
  // note to use them.
  s.doc.m_tail.footnoteStart = 7;
  s.doc.m_tail.footnoteFormat = 6;
  EXPECT_EQ(FinalSectPr(ExportToMemory(s.Build())).find("footnotePr"), std::string::npos);
}

// The spec sets no start number, so this also shows that a start of 0 is written and not taken for
// a missing one.
TEST(SectPr, RestartedNumberingWritesTheStart) {
  SectionSpec s;
  s.bits = 0x420;  // restart page numbering
  const std::string sectPr = FinalSectPr(ExportSection(s));
  EXPECT_NE(sectPr.find("<w:pgNumType w:start=\"0\">"), std::string::npos) << sectPr;
}

}  // namespace
}  // namespace ql::test

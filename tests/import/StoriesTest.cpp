// StoriesTest.cpp - headers and footers shared between sections, slots that do not take
// their part, and the end of a story.
#include "import/core/Stories.h"

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "hostdoc/SectionRecords.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ImportEntry.h"

namespace ql {
namespace {

using test::HostBlock;
using test::ImportRun;
using test::PackageBuilder;
using test::TakeStream;

// A section ends either at a paragraph that carries w:sectPr in its properties or, for the last
// one, at a bare w:sectPr in the body. The paragraph form also adds the text "x", which counts in
// the positions checked below.
std::string SectPr(const std::string& refs, bool inParagraph) {
  const std::string s = "<w:sectPr>" + refs + "</w:sectPr>";
  return inParagraph ? "<w:p><w:pPr>" + s + "</w:pPr><w:r><w:t>x</w:t></w:r></w:p>" : s;
}
std::string Ref(const char* kind, const char* type, const char* id) {
  return std::string("<w:") + kind + "Reference w:type=\"" + type + "\" r:id=\"" + id + "\"/>";
}

// The shared part is imported for the first section only. The later two hold no block of their
// own, yet their slot mask still says that the header is in use.
TEST(Stories, ThreeSectionsSharingOneDefaultHeaderImportItOnce) {
  PackageBuilder p;
  p.Header("rH", "header1.xml", "<w:p><w:r><w:t>Head</w:t></w:r></w:p>");
  const std::string ref = Ref("header", "default", "rH");
  p.body = SectPr(ref, true) + SectPr(ref, true) + "<w:p/>" + SectPr(ref, false);
  ImportRun run(p);
  auto& sections = run.Importer().m_sections;
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].slotBlocks[kDefaultHeader].size(), 1u);
  EXPECT_TRUE(sections[0].Flags() & sec::kBlockFlag[kDefaultHeader]);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_TRUE(sections[i].slotBlocks[kDefaultHeader].empty()) << i;
    // The bit 0x10000 is expected here, where the section directly before uses the same part. In
    // the test with parts A, B and A it must be clear, and a source word makes the link.
    EXPECT_TRUE(sections[i].Bits() & 0x10000) << i;
    EXPECT_TRUE(sections[i].slotMask & sec::kBlockFlag[kDefaultHeader]) << i;
  }
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  EXPECT_EQ(view.sectionCount, 3);
}

TEST(Stories, SectionsEndAtTheirClosingParagraphs) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>ab</w:t></w:r></w:p>" + SectPr("", true) + "<w:p><w:r><w:t>cd</w:t></w:r></w:p>" +
           SectPr("", false);
  ImportRun run(p);
  const auto& s = run.Importer().m_importSections;
  ASSERT_EQ(s.size(), 2u);
  // "ab\n", "x\n" close section 1; "cd\n" and the story end belong to section 2.
  EXPECT_EQ(s[0].firstPosition, 1u);
  EXPECT_EQ(s[0].endPosition, 5u);
  EXPECT_EQ(s[1].firstPosition, 6u);
  EXPECT_EQ(s[1].endPosition, 9u);
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  const auto ranges = view.blocks.Views().at(0)->SectionRanges();
  EXPECT_EQ(ranges.size(), 2u);
}

// The third section cannot simply follow the one before it, which shows B, so it has to point back
// to the section where A was imported.
TEST(Stories, APartMetAgainAfterAnotherLinksToItsFirstSection) {
  PackageBuilder p;
  p.Header("rA", "a.xml", "<w:p><w:r><w:t>A</w:t></w:r></w:p>");
  p.Header("rB", "b.xml", "<w:p><w:r><w:t>B</w:t></w:r></w:p>");
  p.body = SectPr(Ref("header", "default", "rA"), true) + SectPr(Ref("header", "default", "rB"), true) +
           SectPr(Ref("header", "default", "rA"), false);
  ImportRun run(p);
  auto& sections = run.Importer().m_sections;
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[1].slotBlocks[kDefaultHeader].size(), 1u);
  EXPECT_TRUE(sections[2].slotBlocks[kDefaultHeader].empty());
  // Sections are numbered from 1 in this word: the value 1 means sections[0], which holds the
  // block for part A.
  EXPECT_EQ(sections[2].HeaderWord(sec::kSourceWordAt[kDefaultHeader]), 1u);
  EXPECT_FALSE(sections[2].Bits() & 0x10000);
}

// The first section names a first-page header but has no w:titlePg, and the second has w:titlePg
// but no header. The part name moves along with the imported block, leaving the first section's
// slot empty in both lists.
TEST(Stories, FirstPageHeaderWithoutTitlePageMovesToTheNextSection) {
  PackageBuilder p;
  p.Header("rF", "first.xml", "<w:p><w:r><w:t>F</w:t></w:r></w:p>");
  p.body = SectPr(Ref("header", "first", "rF"), true) + SectPr("<w:titlePg/>", false);
  ImportRun run(p);
  auto& imported = run.Importer().m_importSections;
  EXPECT_TRUE(imported[0].partNames[kFirstHeader].empty());
  EXPECT_EQ(imported[1].partNames[kFirstHeader], u"word/first.xml");
  EXPECT_TRUE(run.Importer().m_sections[0].slotBlocks[kFirstHeader].empty());
  EXPECT_EQ(run.Importer().m_sections[1].slotBlocks[kFirstHeader].size(), 1u);
}

TEST(Stories, FooterPartInAHeaderSlotImportsNothing) {
  PackageBuilder p;
  // The part is related as a header, but its root element and content type are those of a footer.
  // The slot must then stay empty and its flag clear.
  p.parts.push_back({"footer1.xml", "header", "rX",
                     std::string("<w:ftr xmlns:w=\"") + test::kW + "\"><w:p><w:r><w:t>F</w:t></w:r></w:p></w:ftr>",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"});
  p.body = SectPr(Ref("header", "default", "rX"), false);
  ImportRun run(p);
  const SectionRecord& s = run.Importer().m_sections[0];
  EXPECT_TRUE(s.slotBlocks[kDefaultHeader].empty());
  EXPECT_FALSE(s.Flags() & sec::kBlockFlag[kDefaultHeader]);
}

TEST(Stories, BodyWithoutSectPrGetsOneDefaultSectionAndEndsWithTheTerminator) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>last</w:t></w:r></w:p>";
  ImportRun run(p);
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  ASSERT_EQ(view.sectionCount, 1);
  ASSERT_EQ(view.sections.size(), 1u);
  const SectionView& s = view.sections[0];
  // The default page is 12240 by 15840 twips, which is 8.5 by 11 inches at 1440 to the inch. The
  // fields are read straight from the section header bytes, so a change in that layout has to be
  // followed here.
  EXPECT_EQ(le::U32(s.header, 22), 12240u);
  EXPECT_EQ(le::U32(s.header, 26), 15840u);
  EXPECT_EQ(le::U16(s.header, 30), 1800u);
  EXPECT_EQ(le::U16(s.header, 32), 1440u);
  EXPECT_EQ(view.blocks.Views().at(0)->Text(), std::u16string_view(u"last\n"));
}

// The control ends exactly where the story does. Its record must be closed by then, with no
// current control and a depth of 0, or it would carry over into the next story.
TEST(Stories, AStoryEndsWithItsContentControlRecords) {
  PackageBuilder p;
  p.body = "<w:sdt><w:sdtContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:sdtContent></w:sdt>";
  ImportRun run(p);
  const StructureState& st = run.Importer().m_structure;
  EXPECT_TRUE(st.sdts.empty());
  EXPECT_EQ(st.currentSdt, nullptr);
  EXPECT_EQ(st.sdtDepth, 0u);
}

// One row is a complete main document part and the code ImportPackage must return for it.
struct RootCase {
  const char* name;
  const char* document;
  std::uint16_t code;
};
// Both a missing w:body and a root other than w:document give code 1, the latter even with a body
// inside. The strict namespace is accepted just like the transitional one.
const RootCase kRoots[] = {
    {"NoBody", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>", 1},
    {"OtherRoot", "<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body/></w:hdr>", 1},
    {"StrictRootImports", "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body><w:p/></w:body></w:document>", 0},
};
class MainRootTest : public ::testing::TestWithParam<RootCase> {};
TEST_P(MainRootTest, GivesItsCode) {
  PackageBuilder p;
  p.document = GetParam().document;
  HostBlock block(p.Build());
  std::uint64_t slot = 1800;
  EXPECT_EQ(ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0), GetParam().code);
  // The slot is handed to TakeStream for the failing rows too, not only after a successful import.
  TakeStream(slot);
}
// The row's name becomes part of the test name, so it must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Rows, MainRootTest, ::testing::ValuesIn(kRoots),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

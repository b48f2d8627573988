// StructurePassTest.cpp - what the first walk over a story records: table rows and cell
// ends, nesting, content controls, and the closing paragraph of a section.
#include "import/core/StructurePass.h"

#include <gtest/gtest.h>

#include "StoryWalk.h"
#include "frame/Errors.h"
#include "import/core/ImportSection.h"
#include "support/CodeOf.h"

namespace ql {
namespace {

using test::Document;
using test::StoryWalk;
using test::Tag;

// Builds small w:document trees, runs the structure pass over them through StoryWalk and checks
// what it leaves on the importer: table records, content controls and import sections. Row makes
// table rows whose paragraphs carry a tag of prefix plus 1-based cell number, so Row(2, "a") gives
// a1 and a2, and Tag reads these back from the elements the pass recorded. Each walk gets its own
// importer, because results gather in m_structure and m_importSections.
std::string Row(int cells, const std::string& prefix) {
  std::string r = "<w:tr><w:trPr/>";
  for (int i = 1; i <= cells; ++i)
    r += "<w:tc><w:tcPr/><w:p tag=\"" + prefix + std::to_string(i) + "\"/></w:tc>";
  return r + "</w:tr>";
}

TEST(StructurePass, RowsWithTheSameCellCountShareAGroup) {
  StoryWalk doc(Document("<w:tbl><w:tblPr/><w:tblGrid/>" + Row(2, "a") + Row(2, "b") + Row(3, "c") +
                         "</w:tbl><w:p tag=\"after\"/>"));
  CWpxImporter importer;
  doc.Structure(importer);
  const StructureState& st = importer.m_structure;
  ASSERT_EQ(st.tables.size(), 1u);
  const TableInfo& t = st.tables[0];
  ASSERT_EQ(t.rowGroups.size(), 2u);
  // A group is first row, last row and cells per row, with rows counted from 1: rows 1 and 2 have
  // two cells each, and row 3 starts a new group with three.
  EXPECT_EQ(t.rowGroups[0], (RowGroup{1, 2, 2}));
  EXPECT_EQ(t.rowGroups[1], (RowGroup{3, 3, 3}));
  // The ends of 2 + 2 + 3 cells stand in one list for the whole table, so index 6 is the last cell
  // of row 3.
  ASSERT_EQ(t.cellEnds.size(), 7u);
  EXPECT_EQ(Tag(t.cellEnds[0]), u"a1");
  EXPECT_EQ(Tag(t.cellEnds[6]), u"c3");
  EXPECT_EQ(t.level, 1u);
  EXPECT_EQ(t.parentTable, nullptr);
  // The depth must be back at 0 here, or the paragraph behind the table would not count as the end
  // of the main story.
  EXPECT_EQ(st.tableDepth, 0u);
  EXPECT_EQ(Tag(st.mainStoryEnd), u"after");
}

TEST(StructurePass, NestedTableNamesItsParentAndTheOuterOneResumes) {
  StoryWalk doc(Document(
      "<w:tbl tag=\"outer\"><w:tr><w:tc><w:p/><w:tbl tag=\"inner\">" + Row(1, "i") +
      "</w:tbl><w:p tag=\"x\"/></w:tc><w:tc><w:p tag=\"y\"/></w:tc></w:tr></w:tbl>"));
  CWpxImporter importer;
  doc.Structure(importer);
  const auto& tables = importer.m_structure.tables;
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(Tag(tables[1].table), u"inner");
  EXPECT_EQ(tables[1].level, 2u);
  // The parent is named by its table element, not by its TableInfo entry.
  EXPECT_EQ(tables[1].parentTable, tables[0].table);
  // The outer table's second cell was counted on it, not on the closed inner table.
  ASSERT_EQ(tables[0].cellEnds.size(), 2u);
  EXPECT_EQ(Tag(tables[0].cellEnds[0]), u"x");
  EXPECT_EQ(Tag(tables[0].cellEnds[1]), u"y");
  EXPECT_EQ(tables[0].rowGroups, (std::vector<RowGroup>{{1, 1, 2}}));
  EXPECT_EQ(tables[1].rowGroups, (std::vector<RowGroup>{{1, 1, 1}}));
}

TEST(StructurePass, ContentControlsGetTheLevelOfWhereTheyStand) {
  StoryWalk doc(Document(
      "<w:sdt tag=\"block\"><w:sdtPr/><w:sdtContent><w:p><w:sdt tag=\"run\"><w:sdtContent><w:r/></w:sdtContent>"
      "</w:sdt></w:p></w:sdtContent></w:sdt>"
      "<w:tbl><w:customXml><w:sdt tag=\"row\"><w:sdtContent>" + Row(1, "r") +
      "</w:sdtContent></w:sdt></w:customXml><w:tr><w:sdt tag=\"cell\"><w:sdtContent><w:tc><w:p/></w:tc>"
      "</w:sdtContent></w:sdt></w:tr></w:tbl>"));
  CWpxImporter importer;
  doc.Structure(importer);
  const auto& sdts = importer.m_structure.sdts;
  ASSERT_EQ(sdts.size(), 4u);
  EXPECT_EQ(Tag(sdts[0]->element), u"block");
  // The host type follows from where the control stands: 102 among blocks, 101 inside a paragraph,
  // 103 around rows and 100 around cells.
  EXPECT_EQ(sdts[0]->hostType, 102u);
  EXPECT_EQ(Tag(sdts[1]->element), u"run");
  EXPECT_EQ(sdts[1]->hostType, 101u);
  EXPECT_EQ(sdts[1]->parent, sdts[0].get());
  // Two controls are open at this point, the block one and this one, hence depth 2.
  EXPECT_EQ(sdts[1]->depth, 2u);
  EXPECT_EQ(Tag(sdts[2]->element), u"row");
  EXPECT_EQ(sdts[2]->hostType, 103u);
  EXPECT_EQ(Tag(sdts[3]->element), u"cell");
  EXPECT_EQ(sdts[3]->hostType, 100u);
  for (const auto& r : sdts) EXPECT_TRUE(r->propertiesFinished) << r->listIndex;  // also without w:sdtPr
  EXPECT_EQ(importer.m_structure.sdtDepth, 0u);
  EXPECT_EQ(importer.m_structure.currentSdt, nullptr);
  // The row-level control's rows were counted on the table.
  EXPECT_EQ(importer.m_structure.tables[0].rowCount, 2u);
}

struct ClosingCase {
  const char* name;
  const char* runs;
  bool hasText;
};
// A tab or a soft hyphen counts as text without a w:t, while an empty w:t does not.
const ClosingCase kClosing[] = {
    {"TabOnly", "<w:r><w:tab/></w:r>", true},
    {"Text", "<w:r><w:t>x</w:t></w:r>", true},
    {"SoftHyphen", "<w:r><w:softHyphen/></w:r>", true},
    {"NoRuns", "", false},
    {"RunWithoutText", "<w:r><w:rPr/><w:t></w:t></w:r>", false},
};
class ClosingParagraphTest : public ::testing::TestWithParam<ClosingCase> {};
TEST_P(ClosingParagraphTest, MarksTheSectionOnlyForText) {
  const ClosingCase& c = GetParam();
  // The second paragraph has text in each case, so a row expecting false fails if text behind the
  // section break is credited to the section before it.
  StoryWalk doc(Document(std::string("<w:p><w:pPr><w:sectPr/></w:pPr>") + c.runs + "</w:p><w:p><w:r><w:t>later</w:t></w:r></w:p>"));
  CWpxImporter importer;
  doc.Structure(importer);
  // The single entry comes from the w:sectPr; the paragraph after it adds no default section.
  ASSERT_EQ(importer.m_importSections.size(), 1u);
  EXPECT_EQ((importer.m_importSections[0].flags & ImportSection::kClosingParagraphHasText) != 0, c.hasText);
}
INSTANTIATE_TEST_SUITE_P(Rows, ClosingParagraphTest, ::testing::ValuesIn(kClosing),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(StructurePass, SectionInsideATableCellOrAnotherStoryMakesNone) {
  StoryWalk doc(Document("<w:tbl><w:tr><w:tc><w:p><w:pPr><w:sectPr/></w:pPr></w:p></w:tc></w:tr></w:tbl>"
                         "<w:p tag=\"last\"/>"));
  CWpxImporter importer;
  doc.Structure(importer);
  ASSERT_EQ(importer.m_importSections.size(), 1u);  // the default one made at the end
  EXPECT_EQ(Tag(importer.m_importSections[0].endElement), u"last");

  StoryWalk header(Document("<w:p><w:pPr><w:sectPr/></w:pPr></w:p><w:sectPr/>"));
  CWpxImporter other;
  // Story kind 2 gets no section from either w:sectPr, the paragraph's or the body's, and no
  // default one at the end.
  header.Structure(other, 2);
  EXPECT_TRUE(other.m_importSections.empty());
}

}  // namespace
}  // namespace ql

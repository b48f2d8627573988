// ImportSectionTest.cpp - w:sectPr read into sections, the checks of FinishSection and the
// host record it fills, and the close of the list.
#include "import/core/ImportSection.h"

#include <gtest/gtest.h>

#include "StoryWalk.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "ooxml/generated/OoxmlValues.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

using test::Document;
using test::StoryWalk;
using test::Tag;

// The sections of a body whose final w:sectPr holds these children.
CWpxImporter& Read(CWpxImporter& importer, const std::string& sectPr, StoryWalk** keep = nullptr) {
  // The static keeps the document alive after the return. The next call destroys it, so a pointer
  // handed out through keep is good only until then.
  static std::unique_ptr<StoryWalk> doc;
  doc = std::make_unique<StoryWalk>(Document("<w:p tag=\"p\"/><w:sectPr>" + sectPr + "</w:sectPr>"));
  doc->Structure(importer);
  if (keep) *keep = doc.get();
  return importer;
}

TEST(ImportSection, BodyWithoutSectPrGetsTheDefaultSection) {
  StoryWalk doc(Document("<w:p tag=\"only\"><w:r><w:t>a</w:t></w:r></w:p>"));
  CWpxImporter importer;
  doc.Structure(importer);
  ASSERT_EQ(importer.m_importSections.size(), 1u);
  ASSERT_EQ(importer.m_sections.size(), 1u);
  const ImportSection& s = importer.m_importSections[0];
  EXPECT_EQ(s.number, 1u);
  // With no w:sectPr to close it, the section ends at the body's last paragraph.
  EXPECT_EQ(Tag(s.endElement), u"only");
  const SectionRecord& host = importer.m_sections[0];
  // At 1440 twips to the inch the default page is 8.5 x 11 inches. Its margins follow as left,
  // top, right, bottom: 1.25 inches at the sides, 1 inch above and below.
  EXPECT_EQ(le::U32(host.header, 22), 12240u);
  EXPECT_EQ(le::U32(host.header, 26), 15840u);
  EXPECT_EQ(le::U16(host.header, 30), 1800u);
  EXPECT_EQ(le::U16(host.header, 32), 1440u);
  EXPECT_EQ(le::U16(host.header, 34), 1800u);
  EXPECT_EQ(le::U16(host.header, 36), 1440u);
  EXPECT_EQ(le::U16(host.header, 14), 720u);
  EXPECT_EQ(le::U16(host.header, 18), 720u);
  EXPECT_EQ(le::U16(host.geometry, 0), 1u);
  EXPECT_EQ(host.Bits(), sec::kPortrait | sec::kNewPage | sec::kOneColumnOrEqual | sec::kContinueNumbering);
  EXPECT_EQ(host.Flags(), sec::kPageBorder);
  // A 50-byte header, 28 bytes of geometry and a 44-byte page border, which repeats its own size
  // in its first two bytes. Columns of unequal width add to this.
  EXPECT_EQ(host.RecordSize(), 50u + 28u + 44u);
  EXPECT_EQ(le::U16(host.pageBorder, 0), 44u);
  EXPECT_EQ(le::U32(host.pageBorder, 34), 6u + 1u);  // the document's options, offset from text
  const CDocData& docData = *importer.m_docData;
  // The page values of the section also reach the document record.
  EXPECT_EQ(docData.m_pageWidth, 12240u);
  EXPECT_EQ(docData.m_leftMargin, 1800);
}

TEST(ImportSection, PageSizeMarginsAndOrientation) {
  CWpxImporter importer;
  Read(importer, "<w:pgSz w:w=\"16838\" w:h=\"0\" w:orient=\"landscape\" w:code=\"9\"/>"
                 "<w:pgMar w:left=\"1in\" w:top=\"-5\" w:right=\"x\" w:bottom=\"1000\" w:header=\"bad\" w:footer=\"400\"/>"
                 "<w:type w:val=\"continuous\"/>");
  const ImportSection& s = importer.m_importSections[0];
  EXPECT_EQ(s.pageWidth, 16838u);
  EXPECT_EQ(s.pageHeight, 15840u);  // 0 is ignored
  // A measure may carry a unit: 1in is 1440 twips.
  EXPECT_EQ(s.left, 1440);
  EXPECT_EQ(s.top, 0);  // negative becomes 0
  // Text that is no measure leaves the right margin at its default of 1800, while the unreadable
  // header distance two checks below becomes 0.
  EXPECT_EQ(s.right, 1800);
  EXPECT_EQ(s.bottom, 1000);
  EXPECT_EQ(s.headerDistance, 0u);
  EXPECT_EQ(s.footerDistance, 400u);
  const std::uint32_t bits = importer.m_sections[0].Bits();
  EXPECT_TRUE(bits & sec::kLandscape);
  // A continuous section swaps the new-page bit for the no-break bit; the two are not set
  // together.
  EXPECT_TRUE(bits & sec::kNoPageBreak);
  EXPECT_FALSE(bits & sec::kNewPage);
}

TEST(ImportSection, MarginsThatFillThePageBecomeZero) {
  CWpxImporter importer;
  // 6000 + 6240 is exactly the default width of 12240, which leaves no room for text, so both side
  // margins drop to 0. The vertical pair is judged apart from them and keeps its values.
  Read(importer, "<w:pgMar w:left=\"6000\" w:right=\"6240\" w:top=\"100\" w:bottom=\"100\"/>");
  const ImportSection& s = importer.m_importSections[0];
  EXPECT_EQ(s.left, 0);
  EXPECT_EQ(s.right, 0);
  EXPECT_EQ(s.top, 100);
}

TEST(ImportSection, HeaderDistanceOfHalfThePage) {
  CWpxImporter importer;
  // Half of the default height 15840 is 7920. A distance that reaches it falls back to 720, and
  // one twip less is kept.
  Read(importer, "<w:pgMar w:header=\"7920\" w:footer=\"7919\"/>");
  EXPECT_EQ(importer.m_importSections[0].headerDistance, 720u);
  EXPECT_EQ(importer.m_importSections[0].footerDistance, 7919u);
  CWpxImporter small;
  // Half of this page is 720, so the header distance reaches the limit again. The fallback of 720
  // would reach it as well, which is why the result is 0.
  Read(small, "<w:pgSz w:h=\"1440\"/><w:pgMar w:top=\"0\" w:bottom=\"0\" w:header=\"720\"/>");
  EXPECT_EQ(small.m_importSections[0].headerDistance, 0u);
}

TEST(ImportSection, ColumnCountIsCappedAndEqualColumnsKeepTheirSpacing) {
  CWpxImporter importer;
  Read(importer, "<w:cols w:num=\"60\" w:space=\"360\" w:sep=\"1\"/>");
  const SectionRecord& host = importer.m_sections[0];
  // The 60 columns asked for are cut to 45, and the host geometry carries the capped count too.
  EXPECT_EQ(importer.m_importSections[0].columnCount, 45u);
  EXPECT_EQ(le::U16(host.geometry, 0), 45u);
  EXPECT_EQ(le::U16(host.geometry, 2), 15u);
  EXPECT_EQ(le::U32(host.geometry, 8), 360u);
  EXPECT_TRUE(host.Bits() & sec::kOneColumnOrEqual);
  // Equal columns share the one spacing in the geometry, so even 45 of them leave the record as
  // long as a single column does.
  EXPECT_EQ(host.RecordSize(), 50u + 28u + 44u);
}

TEST(ImportSection, UnequalColumnsKeepTheColumnsWithAWidth) {
  CWpxImporter importer;
  Read(importer, "<w:cols w:equalWidth=\"0\" w:num=\"3\"><w:col w:w=\"2000\" w:space=\"300\"/>"
                 "<w:col w:space=\"100\"/><w:col w:w=\"3000\" w:space=\"0\"/></w:cols>");
  const ImportSection& s = importer.m_importSections[0];
  // The w:col without a width is dropped together with its spacing of 100, so the count is 2
  // although w:num says 3, and the third w:col moves up to index 1.
  ASSERT_EQ(s.columnCount, 2u);
  EXPECT_EQ(s.columnWidths[0], 2000u);
  EXPECT_EQ(s.columnSpacings[0], 300u);
  EXPECT_EQ(s.columnWidths[1], 3000u);
  const SectionRecord& host = importer.m_sections[0];
  EXPECT_EQ(host.Flags() & (sec::kColumnWidths | sec::kColumnSpaces), sec::kColumnWidths | sec::kColumnSpaces);
  // This bit also stands for a single column, so it is clear only where the columns have widths of
  // their own.
  EXPECT_FALSE(host.Bits() & sec::kOneColumnOrEqual);
  // Two widths and the one gap between them follow the geometry.
  EXPECT_EQ(host.RecordSize(), 50u + 28u + (8u * 2 - 4) + 44u);
  EXPECT_EQ(host.columnWidths[1], 3000u);
}

TEST(ImportSection, PageNumbering) {
  CWpxImporter importer;
  Read(importer, "<w:pgNumType w:fmt=\"bullet\" w:start=\"0\"/>");
  const ImportSection& s = importer.m_importSections[0];
  EXPECT_EQ(s.pageNumberFormat, 13u);
  // A start of 0 is raised to 1 but still counts as given, so numbering restarts.
  EXPECT_EQ(s.pageNumberStart, 1u);
  EXPECT_TRUE(s.flags & ImportSection::kRestartNumbering);
  EXPECT_TRUE(importer.m_sections[0].Bits() & sec::kRestartNumbering);
  CWpxImporter roman;
  Read(roman, "<w:pgNumType w:fmt=\"upperRoman\"/>");
  EXPECT_NE(roman.m_importSections[0].pageNumberFormat, 13u);
  // A format without w:start changes the look of the numbers and leaves them running on from the
  // section before.
  EXPECT_FALSE(roman.m_importSections[0].flags & ImportSection::kRestartNumbering);
}

TEST(ImportSection, NewSectionKeepsThePageNumberStartBeforeIt) {
  // The w:sectPr inside the first paragraph closes section 1, and the one at the end of the body
  // closes section 2.
  StoryWalk doc(Document("<w:p><w:pPr><w:sectPr><w:pgNumType w:start=\"5\"/><w:titlePg/></w:sectPr></w:pPr></w:p>"
                         "<w:p tag=\"end\"/><w:sectPr><w:titlePg w:val=\"off\"/></w:sectPr>"));
  CWpxImporter importer;
  doc.Structure(importer);
  ASSERT_EQ(importer.m_importSections.size(), 2u);
  EXPECT_EQ(importer.m_importSections[1].number, 2u);
  EXPECT_EQ(importer.m_importSections[1].pageNumberStart, 5u);
  // Only the number 5 carries over. The restart flag belongs to the section that gave w:start, so
  // section 2 goes on counting.
  EXPECT_FALSE(importer.m_importSections[1].flags & ImportSection::kRestartNumbering);
  EXPECT_TRUE(importer.m_importSections[0].flags & ImportSection::kTitlePage);
  // "off" reads as false, and the title-page flag of section 1 is not inherited.
  EXPECT_FALSE(importer.m_importSections[1].flags & ImportSection::kTitlePage);
  EXPECT_EQ(Tag(importer.m_importSections[1].endElement), u"end");
}

TEST(ImportSection, FootnoteColumnsAndPageBorderDisplay) {
  std::string sectPr = "<w:pgBorders w:display=\"notFirstPage\" w:offsetFrom=\"page\"/>"
                       "<w15:footnoteColumns xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" w:val=\"99\"/>";
  CWpxImporter importer;
  Read(importer, sectPr);
  // Footnote columns have the same upper limit of 45 as text columns.
  EXPECT_EQ(importer.m_importSections[0].footnoteColumns, 45u);
  // notFirstPage adds 0x10 to the base of 6. Offset from the page adds nothing, while the default
  // offset from the text adds 1.
  EXPECT_EQ(le::U32(importer.m_sections[0].pageBorder, 34), 6u + 0x10u);
}

TEST(ImportSection, PageBorderSidesGiveWidthsSpacesAndColours) {
  CWpxImporter importer;
  Read(importer,
       "<w:pgBorders w:offsetFrom=\"page\">"
       "<w:top w:val=\"single\" w:sz=\"8\" w:space=\"24\" w:color=\"FF0000\"/>"
       "<w:left w:val=\"double\" w:sz=\"12\" w:space=\"4\" w:color=\"auto\"/>"
       "<w:bottom w:val=\"apples\" w:sz=\"10\" w:color=\"00FF00\" w:themeColor=\"accent1\"/>"
       "</w:pgBorders>");
  const auto& pb = importer.m_sections[0].pageBorder;
  // Left, top, right, bottom: widths, then spaces, then colours.
  EXPECT_EQ(le::U16(pb, 2), 60u);   // double, 1.5 pt
  EXPECT_EQ(le::U16(pb, 4), 20u);   // single, 1 pt
  EXPECT_EQ(le::U16(pb, 6), 0u);    // not given
  EXPECT_EQ(le::U16(pb, 8), 200u);  // an art border's size is in points
  // Spaces are given in points and stored in twips: 4 x 20 = 80 for the left side, 24 x 20 = 480
  // for the top.
  EXPECT_EQ(le::U16(pb, 10), 80u);
  EXPECT_EQ(le::U16(pb, 12), 480u);
  EXPECT_EQ(le::U16(pb, 14), 0u);
  EXPECT_EQ(le::U32(pb, 18), 0x40000000u);  // automatic
  // The attribute is written red first, but the record holds red in the lowest byte, so FF0000
  // becomes 0x000000FF.
  EXPECT_EQ(le::U32(pb, 22), 0x000000FFu);
  // A side that was not given gets the automatic colour, not 0, which would read as black.
  EXPECT_EQ(le::U32(pb, 26), 0x40000000u);
  // Without a theme the border keeps its own colour.
  EXPECT_EQ(le::U32(pb, 30), 0x0000FF00u);
  EXPECT_EQ(le::U32(pb, 34), 6u);  // the document's options, offset from the page
}

TEST(ImportSection, PageBordersMetAgainStartOver) {
  CWpxImporter importer;
  Read(importer,
       "<w:pgBorders><w:top w:val=\"single\" w:sz=\"8\"/></w:pgBorders>"
       "<w:pgBorders><w:left w:val=\"single\" w:sz=\"16\"/></w:pgBorders>");
  // The second w:pgBorders replaces the first as a whole: the top side is gone, and the left
  // side's 16 eighths are 2 points, or 40 twips.
  const auto& pb = importer.m_sections[0].pageBorder;
  EXPECT_EQ(le::U16(pb, 2), 40u);
  EXPECT_EQ(le::U16(pb, 4), 0u);
}

TEST(ImportSection, FootnotePropertiesOfTheSectionAndTheDocumentRecord) {
  CWpxImporter importer;
  Read(importer,
       "<w:footnotePr><w:pos w:val=\"docEnd\"/><w:numFmt w:val=\"upperRoman\"/>"
       "<w:numStart w:val=\"5\"/><w:numRestart w:val=\"eachSect\"/></w:footnotePr>");
  EXPECT_EQ(importer.m_importSections[0].footnotes, (FootnoteProperties{5, 2, 1, kNumFmt_upperRoman}));
  // This is the first section, so its start and format go into the document record as well.
  EXPECT_EQ(importer.m_docData->m_tail.footnoteStart, 5u);
  EXPECT_EQ(importer.m_docData->m_tail.footnoteFormat, 6u);
}

TEST(ImportSection, FootnotePropertiesThatDoNotReadKeepTheirValues) {
  CWpxImporter importer;
  // Values other than a new importer's would have, so that a property reset to its default cannot
  // pass for one that was kept.
  importer.m_footnoteProperties = {3, 1, 0, kNumFmt_lowerLetter};
  // Each child fails in its own way: an empty value, an unknown name, text for a number, a name in
  // the wrong case and no value at all.
  Read(importer,
       "<w:footnotePr><w:pos w:val=\"\"/><w:numFmt w:val=\"bogus\"/><w:numStart w:val=\"x\"/>"
       "<w:numRestart w:val=\"EachSect\"/><w:numStart/></w:footnotePr>");
  EXPECT_EQ(importer.m_importSections[0].footnotes, (FootnoteProperties{3, 1, 0, kNumFmt_lowerLetter}));
  // The kept format still reaches the document record, although nothing in this section set it.
  EXPECT_EQ(importer.m_docData->m_tail.footnoteFormat, 4u);
}

TEST(ImportSection, OnlyTheFirstSectionNumbersTheDocumentsNotes) {
  StoryWalk doc(Document("<w:p><w:pPr><w:sectPr><w:footnotePr><w:numStart w:val=\"0\"/></w:footnotePr></w:sectPr>"
                         "</w:pPr></w:p><w:sectPr><w:footnotePr><w:numStart w:val=\"9\"/>"
                         "<w:numFmt w:val=\"lowerRoman\"/></w:footnotePr></w:sectPr>"));
  CWpxImporter importer;
  doc.Structure(importer);
  ASSERT_EQ(importer.m_importSections.size(), 2u);
  // The second section keeps its own start of 9, but that number stays out of the document record,
  // which takes its start from section 1.
  EXPECT_EQ(importer.m_importSections[1].footnotes.start, 9u);
  EXPECT_EQ(importer.m_docData->m_tail.footnoteStart, 1u);  // 0 is no start
  EXPECT_EQ(importer.m_docData->m_tail.footnoteFormat, 3u);
}

// Gives the importer a folder and a relationship table before the body is read, since a reference
// holds only an id. The id is looked up in this table and its target is joined to the folder, so
// rH1 becomes /word/header1.xml.
class PartReferenceTest : public ::testing::Test {
protected:
  void SetUp() override {
    importer.m_partFolder = u"/word/";
    importer.m_partRelationships = {{u"rH1", u"header1.xml", kRel_header, 1},
                                    {u"rH2", u"header2.xml", kRel_headerStrict, 1},
                                    {u"rF1", u"footer1.xml", kRel_footer, 1},
                                    {u"rF2", u"footer2.xml", kRel_footer, 1},
                                    {u"rX", u"http://x/h.xml", kRel_header, 0}};
  }
  const ImportSection& Section(const std::string& refs) {
    Read(importer, refs);
    // A test may call this twice on the same importer, so the section just read is taken from the
    // end of the list.
    return importer.m_importSections.back();
  }
  CWpxImporter importer;
};

TEST_F(PartReferenceTest, ReferencesFillTheirSlots) {
  const ImportSection& s = Section(
      "<w:headerReference w:type=\"default\" r:id=\"rH1\"/><w:headerReference w:type=\"first\" r:id=\"rH2\"/>"
      "<w:footerReference w:type=\"default\" r:id=\"rF1\"/>");
  EXPECT_EQ(s.partNames[kDefaultHeader], u"/word/header1.xml");
  EXPECT_EQ(s.partNames[kFirstHeader], u"/word/header2.xml");
  EXPECT_EQ(s.partNames[kDefaultFooter], u"/word/footer1.xml");
}

TEST_F(PartReferenceTest, EvenReferencesNeedEvenAndOddHeaders) {
  EXPECT_TRUE(Section("<w:headerReference w:type=\"even\" r:id=\"rH1\"/>").partNames[kEvenHeader].empty());
  // The flag has to be set before the body is read: the first call dropped the very same
  // reference.
  importer.m_stateFlags |= sec::kEvenAndOddHeaders;
  EXPECT_EQ(Section("<w:headerReference w:type=\"even\" r:id=\"rH1\"/>").partNames[kEvenHeader], u"/word/header1.xml");
}

TEST_F(PartReferenceTest, SecondTypelessReferenceIsDropped) {
  // A reference without w:type counts as the default one. The first to fill that slot keeps it, so
  // rF2 is ignored.
  const ImportSection& s = Section("<w:footerReference r:id=\"rF1\"/><w:footerReference r:id=\"rF2\"/>");
  EXPECT_EQ(s.partNames[kDefaultFooter], u"/word/footer1.xml");
}

TEST_F(PartReferenceTest, ForeignOrExternalOrUnknownTargetsAreDropped) {
  // An id must lead to an internal target of the same kind as the reference. rF1 is a footer named
  // by a header reference and rH1 the reverse, rX is external, and "nope" is not in the table.
  // Each slot then stays empty, and the rest of the section is still read.
  const ImportSection& s = Section(
      "<w:headerReference r:id=\"rF1\"/><w:footerReference r:id=\"rH1\"/>"
      "<w:headerReference w:type=\"first\" r:id=\"rX\"/><w:footerReference w:type=\"first\" r:id=\"nope\"/>"
      "<w:footerReference w:type=\"even\" r:id=\"\"/>");
  for (const auto& name : s.partNames) EXPECT_TRUE(name.empty()) << std::string(name.begin(), name.end());
}

}  // namespace
}  // namespace ql

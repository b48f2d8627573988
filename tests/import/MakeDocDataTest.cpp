// MakeDocDataTest.cpp - the document record of a text frame's nested document: the
// importer's style records shared, its style names copied, everything else as new.
#include "hostdoc/CDocData.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"

namespace ql {
namespace {

// Two host style records, each led by its own u32 size.
constexpr std::uint8_t kStyleRecords[] = {6, 0, 0, 0, 'a', 'b', 8, 0, 0, 0, 'c', 'd', 'e', 'f'};

// An importer whose style data a document has already given it.
struct StyledImporter {
  StyledImporter() {
    importer.m_styleRecordCount = 2;
    importer.m_styleRecords.Assign(kStyleRecords, sizeof kStyleRecords);
    importer.m_styleNames.Add(u"Normal");
    importer.m_styleNames.Add(u"Heading 1");
  }
  CWpxImporter importer;
};

TEST(MakeDocDataTest, GivesTheFrameARecordWithTheImportersStyles) {
  StyledImporter s;
  CFIShape frame;
  CDocData* doc = MakeDocData(&s.importer, &frame);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc, frame.docData.get()) << "the frame holds the record it was given";
  EXPECT_NE(doc, s.importer.m_docData.get()) << "a record of its own, not the main one";
  EXPECT_EQ(doc->StyleCount(), 2u);
  EXPECT_EQ(doc->StyleRecords().Data(), s.importer.m_styleRecords.Data()) << "the style bytes are shared";
  EXPECT_EQ(doc->Names().Strings(), s.importer.m_styleNames.Strings());
  EXPECT_EQ(doc->Names().Order(), s.importer.m_styleNames.Order());
  EXPECT_EQ(doc->TotalSize(), CDocData::kHeaderSize + sizeof kStyleRecords + s.importer.m_styleNames.Bytes());

  // The rest is a new record's: no tail (the caller adds it), no title or base path, the
  // default page.
  const CDocData fresh;
  EXPECT_EQ(doc->Flags(), 0u);
  EXPECT_TRUE(doc->Title().empty());
  EXPECT_TRUE(doc->BasePath().empty());
  EXPECT_TRUE(doc->RangeRecords().empty());
  EXPECT_EQ(doc->m_pageWidth, fresh.m_pageWidth);
  EXPECT_EQ(doc->m_pageHeight, fresh.m_pageHeight);
  EXPECT_EQ(doc->m_leftMargin, fresh.m_leftMargin);
  EXPECT_EQ(doc->m_pageColor, fresh.m_pageColor);
}

// The nested record must serialise into what the stream's readers accept, counts and all.
TEST(MakeDocDataTest, RecordSerialisesAndValidates) {
  StyledImporter s;
  CFIShape frame;
  CDocData* doc = MakeDocData(&s.importer, &frame);
  doc->SetTailPresent();
  std::vector<std::uint8_t> bytes(doc->SerializedSize());
  EXPECT_TRUE(doc->Serialize(bytes).empty());
  DocRecordView view;
  ASSERT_TRUE(ValidateDocumentRecord(std::span<const std::uint8_t>(bytes).subspan(4), &view));
  EXPECT_EQ(view.styleCount, 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(view.styles.begin(), view.styles.end()),
            std::vector<std::uint8_t>(std::begin(kStyleRecords), std::end(kStyleRecords)));
  EXPECT_EQ(view.nameCount, 2u);
  EXPECT_EQ(view.tail.size(), DocRecordTail::kSize);
  std::vector<std::u16string> names;
  LoadDocRecordStrings(std::span<const std::uint8_t>(bytes).subspan(4), &names);
  EXPECT_EQ(names, s.importer.m_styleNames.Strings());
}

TEST(MakeDocDataTest, ReplacesAndReleasesTheFramesPreviousRecord) {
  StyledImporter s;
  CFIShape frame;
  CDocData* first = MakeDocData(&s.importer, &frame);
  first->SetTitle(u"old");
  std::weak_ptr<CDocData> previous = frame.docData;
  CDocData* second = MakeDocData(&s.importer, &frame);
  EXPECT_TRUE(previous.expired()) << "the frame was the previous record's only owner";
  EXPECT_EQ(frame.docData.get(), second);
  EXPECT_TRUE(second->Title().empty());
}

// The names are a copy taken now; the style bytes stay shared without being tied to the
// importer's later changes.
TEST(MakeDocDataTest, LaterStyleChangesOfTheImporterDoNotReachTheRecord) {
  StyledImporter s;
  CFIShape frame;
  CDocData* doc = MakeDocData(&s.importer, &frame);
  const std::uint32_t total = doc->TotalSize();
  s.importer.m_styleNames.Add(u"Title");
  s.importer.m_styleRecordCount = 3;
  s.importer.m_styleRecords.Clear();
  EXPECT_EQ(doc->Names().Count(), 2u);
  EXPECT_EQ(doc->StyleCount(), 2u);
  EXPECT_EQ(doc->StyleRecords().Size(), sizeof kStyleRecords);
  EXPECT_EQ(doc->StyleRecords().Data()[4], 'a');
  EXPECT_EQ(doc->TotalSize(), total);
}

TEST(MakeDocDataTest, ImporterWithoutStylesGivesAnEmptyRecord) {
  CWpxImporter importer;
  CFIShape frame;
  CDocData* doc = MakeDocData(&importer, &frame);
  EXPECT_EQ(doc->StyleCount(), 0u);
  EXPECT_EQ(doc->Names().Count(), 0u);
  EXPECT_EQ(doc->TotalSize(), CDocData::kHeaderSize);
}

}  // namespace
}  // namespace ql

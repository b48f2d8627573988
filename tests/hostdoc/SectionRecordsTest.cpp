// SectionRecordsTest.cpp - header and footer inheritance when sections are prepared, the
// record bytes they are written as, and the reader's checks of records from the host.
#include "hostdoc/SectionRecords.h"

#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"
#include "support/CodeOf.h"

namespace {

using test::Bytes;
using ql::SectionRecord;
namespace sec = ql::sec;

// A record without blocks is 50 bytes of header and 28 of geometry. The block of a default header
// goes between the two, at offset 50, so whatever follows the geometry starts at 78 plus the size
// of that block.
constexpr std::uint32_t kBase = 78;  // header and geometry
const Bytes kEmpty(ql::blk::kEmptyBlock.begin(), ql::blk::kEmptyBlock.end());

// Builds the block's bytes from the text and sets m_lastChar to the text's length in UTF-16 units,
// not in bytes.
std::shared_ptr<ql::TBlock> Block(const std::u16string& text) {
  auto b = std::make_shared<ql::TBlock>();
  const Bytes bytes = test::BlockBuilder(text).Build();
  b->m_bytes.Assign(bytes.data(), bytes.size());
  b->m_lastChar = static_cast<std::uint32_t>(text.size());
  return b;
}
std::uint32_t SizeOf(const std::shared_ptr<ql::TBlock>& b) { return static_cast<std::uint32_t>(b->m_bytes.Size()); }

// A test fills importer.m_sections through Give and Section, then Prepare settles inheritance,
// flags and record sizes and keeps the sum in `total`. Written sizes its buffer by `total`, which
// is 0 until then, so Prepare has to run first.
class PrepareSectionsTest : public ::testing::Test {
protected:
  void SetUp() override { test::ResetDrawing(); }
  // Sections are numbered from 1, and asking for number n also creates the missing ones before it.
  // The resize can move the records, so don't use a reference from an earlier call after a call
  // that grows the list.
  SectionRecord& Section(std::size_t n) {
    if (importer.m_sections.size() < n) importer.m_sections.resize(n);
    return importer.m_sections[n - 1];
  }
  // Replaces the slot's list with this one block and leaves the flag and the record size alone,
  // since PrepareSections derives both. The returned pointer is the stored one, so a test can
  // check that a block moved to another section is the same object.
  std::shared_ptr<ql::TBlock> Give(std::size_t n, std::uint32_t slot, const std::u16string& text) {
    auto b = Block(text);
    Section(n).slotBlocks[slot] = {b};
    return b;
  }
  // Writing empties the object lists, so a second call would not give the same bytes for a section
  // that had objects. EXPECT is used because a gtest ASSERT cannot stand in a function that
  // returns a value.
  Bytes Written() {
    Bytes out(total);
    EXPECT_TRUE(ql::WriteSections(&importer, out).empty());
    return out;
  }
  void Prepare() { total = ql::PrepareSections(&importer); }

  ql::CWpxImporter importer;
  std::uint64_t total = 0;
};

TEST_F(PrepareSectionsTest, ASectionWithoutADefaultHeaderInheritsTheEarlierOne) {
  const auto header = Give(1, ql::kDefaultHeader, u"Header");
  Section(2);
  Prepare();
  const SectionRecord& s1 = importer.m_sections[0];
  const SectionRecord& s2 = importer.m_sections[1];
  EXPECT_EQ(s1.Flags(), sec::kBlockFlag[ql::kDefaultHeader]);
  EXPECT_EQ(s1.RecordSize(), kBase + SizeOf(header));
  EXPECT_EQ(s1.Bits(), sec::kAllInherited) << "the first record carries every inheritance bit";
  EXPECT_EQ(s2.Flags(), 0);
  // Inheritance costs no bytes: section 2 has the bit but neither flag nor block, so its record
  // stays at 78 and the total is 156 plus the one header block.
  EXPECT_EQ(s2.Bits(), sec::kInherited[ql::kDefaultHeader]);
  EXPECT_EQ(s2.RecordSize(), kBase) << "no block of its own";
  EXPECT_EQ(total, 2 * kBase + SizeOf(header));
  const Bytes out = Written();
  EXPECT_EQ(Bytes(out.begin() + 50, out.begin() + 50 + SizeOf(header)),
            Bytes(header->m_bytes.Bytes().begin(), header->m_bytes.Bytes().end()));
}

TEST_F(PrepareSectionsTest, EvenAndOddHeadersGiveAnOnlyDefaultHeaderAnEmptyEvenOne) {
  importer.m_stateFlags |= sec::kEvenAndOddHeaders;
  const auto header = Give(1, ql::kDefaultHeader, u"Odd");
  Section(2);
  Prepare();
  const SectionRecord& s1 = importer.m_sections[0];
  EXPECT_EQ(s1.Flags(), sec::kBlockFlag[ql::kDefaultHeader] | sec::kBlockFlag[ql::kEvenHeader]);
  EXPECT_EQ(s1.addedEmptyParts, sec::kBlockFlag[ql::kEvenHeader]);
  // The added even header takes 248 bytes: a source word of 2 and the empty block of 246.
  EXPECT_EQ(s1.RecordSize(), kBase + SizeOf(header) + 2 + 246);
  const SectionRecord& s2 = importer.m_sections[1];
  EXPECT_EQ(s2.Bits(), sec::kInherited[ql::kDefaultHeader] | sec::kInherited[ql::kEvenHeader]);
  EXPECT_EQ(s2.Flags(), 0) << "the inherited empty even header is not repeated";
  const Bytes out = Written();
  // The even header comes after the geometry, so its offset is the 50-byte header, the default
  // header's block and the 28 bytes of geometry.
  const std::size_t evenAt = 50 + SizeOf(header) + 28;
  EXPECT_EQ(test::Get16(out, evenAt), 0) << "a source word of 0 before the block";
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(evenAt + 2), out.begin() + static_cast<std::ptrdiff_t>(evenAt + 248)),
            kEmpty);
}

// The rule works in both directions and for footers: whichever of the default and even parts is
// missing gets the empty block. Both flags are set, but addedEmptyParts names just the part that
// was made up.
TEST_F(PrepareSectionsTest, EvenAndOddHeadersGiveAnOnlyEvenFooterAnEmptyDefaultOne) {
  importer.m_stateFlags |= sec::kEvenAndOddHeaders;
  Give(1, ql::kEvenFooter, u"Even");
  Prepare();
  const SectionRecord& s1 = importer.m_sections[0];
  EXPECT_EQ(s1.Flags(), sec::kBlockFlag[ql::kEvenFooter] | sec::kBlockFlag[ql::kDefaultFooter]);
  EXPECT_EQ(s1.addedEmptyParts, sec::kBlockFlag[ql::kDefaultFooter]);
}

TEST_F(PrepareSectionsTest, TitlePageSectionsInheritTheFirstPageHeader) {
  // 1: title page, default header only -> an empty first-page header of its own.
  // 2: title page after it -> the first-page header of the previous section.
  // 3: no title page. 4: title page, holder 2 is not the previous one -> source word 2.
  Give(1, ql::kDefaultHeader, u"H");
  Section(1).options = SectionRecord::kTitlePage;
  Section(2).options = SectionRecord::kTitlePage;
  Section(3);
  Section(4).options = SectionRecord::kTitlePage;
  Prepare();
  const auto& s = importer.m_sections;
  EXPECT_EQ(s[0].addedEmptyParts, sec::kBlockFlag[ql::kFirstHeader]);
  EXPECT_TRUE(s[0].Flags() & sec::kBlockFlag[ql::kFirstHeader]);
  // A first-page header taken from the section directly before is expressed by the bit, with the
  // word at 44 left at 0. Section 4 has section 3 in between, so it gets the word and not the bit.
  EXPECT_EQ(s[1].Bits() & sec::kInherited[ql::kFirstHeader], sec::kInherited[ql::kFirstHeader]);
  EXPECT_EQ(s[1].HeaderWord(44), 0);
  EXPECT_EQ(s[1].addedEmptyParts, 0);
  EXPECT_EQ(s[2].Bits() & sec::kInherited[ql::kFirstHeader], 0u);
  EXPECT_EQ(s[3].HeaderWord(44), 2) << "the holder's number";
  EXPECT_EQ(s[3].Bits() & sec::kInherited[ql::kFirstHeader], 0u);
  EXPECT_EQ(s[3].addedEmptyParts, 0);
}

// Section 1's first-page header is a made-up empty one and section 2 has no title page, so section
// 3 neither inherits nor names a holder. Its record is 78 + 246 = 324 bytes, with no 2 extra for a
// source word, because that word lies in the header at 44.
TEST_F(PrepareSectionsTest, AfterAnAddedEmptyFirstPageHeaderASectionGetsItsOwnEmptyOne) {
  Give(1, ql::kDefaultHeader, u"H");
  Section(1).options = SectionRecord::kTitlePage;
  Section(2);
  Section(3).options = SectionRecord::kTitlePage;
  Prepare();
  const SectionRecord& s3 = importer.m_sections[2];
  EXPECT_EQ(s3.HeaderWord(44), 0) << "no source word";
  EXPECT_EQ(s3.addedEmptyParts, sec::kBlockFlag[ql::kFirstHeader]);
  EXPECT_EQ(s3.RecordSize(), kBase + 246);
}

TEST_F(PrepareSectionsTest, AFirstPageHeaderWithoutATitlePageMovesOn) {
  const auto first = Give(1, ql::kFirstHeader, u"First");
  // The word and the mask are set beforehand so that the test can see the move clear them along
  // with the block.
  Section(1).SetHeaderWord(44, 7);
  Section(1).slotMask = sec::kBlockFlag[ql::kFirstHeader];
  Section(2);
  Section(3).options = SectionRecord::kTitlePage;
  Prepare();
  const auto& s = importer.m_sections;
  EXPECT_TRUE(s[0].slotBlocks[ql::kFirstHeader].empty());
  EXPECT_EQ(s[0].Flags(), 0);
  EXPECT_EQ(s[0].HeaderWord(44), 0) << "its source word is cleared";
  EXPECT_EQ(s[0].slotMask, 0);
  EXPECT_TRUE(s[1].slotBlocks[ql::kFirstHeader].empty()) << "section 2 has no title page";
  ASSERT_EQ(s[2].slotBlocks[ql::kFirstHeader].size(), 1u);
  EXPECT_EQ(s[2].slotBlocks[ql::kFirstHeader][0], first);
  EXPECT_EQ(s[2].Flags(), sec::kBlockFlag[ql::kFirstHeader]);
  EXPECT_EQ(s[2].RecordSize(), kBase + SizeOf(first));
}

// Each first-page part moves towards the next title page, but not past a section that has a part
// in the same slot. Section 2's footer therefore reaches section 3, while section 1's ends up
// nowhere.
TEST_F(PrepareSectionsTest, TheMoveStopsAtALaterSectionWithItsOwn) {
  Give(1, ql::kFirstFooter, u"Dropped");
  const auto own = Give(2, ql::kFirstFooter, u"Own");
  Section(3).options = SectionRecord::kTitlePage;
  Prepare();
  const auto& s = importer.m_sections;
  EXPECT_TRUE(s[0].slotBlocks[ql::kFirstFooter].empty());
  EXPECT_TRUE(s[1].slotBlocks[ql::kFirstFooter].empty()) << "without a title page it moves on too";
  ASSERT_EQ(s[2].slotBlocks[ql::kFirstFooter].size(), 1u);
  EXPECT_EQ(s[2].slotBlocks[ql::kFirstFooter][0], own) << "section 1's part stopped at section 2";
}

TEST_F(PrepareSectionsTest, ABlockFlagWithoutABlockIsDropped) {
  Section(1).SetFlags(sec::kBlockFlag[ql::kDefaultFooter] | sec::kBlockFlag[ql::kEvenHeader]);
  Section(2).SetFlags(sec::kBlockFlag[ql::kEvenFooter]);
  Section(2).evenFooterSource = 1;  // shows section 1's even footer: the word, no block
  Prepare();
  EXPECT_EQ(importer.m_sections[0].Flags(), 0);
  EXPECT_EQ(importer.m_sections[1].Flags(), sec::kBlockFlag[ql::kEvenFooter]);
  EXPECT_EQ(importer.m_sections[1].RecordSize(), kBase + 2);
  const Bytes out = Written();
  // Section 1 lost both flags and is a bare 78 bytes, so section 2's word lies after its own
  // header and geometry, at 78 + 50 + 28 = 156.
  EXPECT_EQ(test::Get16(out, kBase + 50 + 28), 1);
}

TEST_F(PrepareSectionsTest, ObjectListsAreWrittenWithTheirCountAndEmptied) {
  const auto header = Give(1, ql::kDefaultHeader, u"H");
  SectionRecord& s = Section(1);
  // The value 4 at offset 22 is the length of the bytes appended after the 36 fixed ones, which
  // makes a record of 40.
  const Bytes record = test::Rec(36).U32(22, 4).Append(Bytes{1, 2, 3, 4});
  s.slotObjects[ql::kDefaultHeader].resize(1);
  s.slotObjects[ql::kDefaultHeader][0].Assign(record.data(), record.size());
  s.slotCounts[ql::kDefaultHeader] = 2 + 40;
  // The size set here must already include the object list, 2 bytes of count and 40 of record.
  // PrepareSections adds the header's block to it, and the writer rejects a size that doesn't
  // match the parts.
  s.SetRecordSize(kBase + 42);
  s.SetFlags(sec::kObjectFlag[ql::kDefaultHeader]);
  Prepare();
  const Bytes out = Written();
  const std::size_t at = 50 + SizeOf(header);
  EXPECT_EQ(test::Get16(out, at), 1);
  EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(at + 2), out.begin() + static_cast<std::ptrdiff_t>(at + 42)), record);
  EXPECT_TRUE(importer.m_sections[0].slotObjects[ql::kDefaultHeader].empty());
}

TEST_F(PrepareSectionsTest, ARecordWhoseSizeDisagreesWithItsPartsIsNotWritten) {
  Give(1, ql::kDefaultHeader, u"H");
  Prepare();
  importer.m_sections[0].SetFlags(importer.m_sections[0].Flags() | sec::kPageBorder);  // 44 bytes nobody counted
  // The buffer has room for the 44 bytes of the border, so the failure comes from the size check
  // and not from running out of space.
  Bytes out(total + 44);
  EXPECT_EQ(test::CodeOf([&] { ql::WriteSections(&importer, out); }), 9u);
}

TEST_F(PrepareSectionsTest, WrittenSectionsReadBack) {
  importer.m_stateFlags |= sec::kEvenAndOddHeaders;
  const auto header = Give(1, ql::kDefaultHeader, u"Header");
  const auto footer = Give(1, ql::kDefaultFooter, u"Footer");
  SectionRecord& s = Section(1);
  s.columnCount = 2;
  s.columnWidths = {4000, 3000};
  s.columnSpaces = {720};
  ql::le::PutU16(s.geometry, 0, 2);
  ql::le::PutU16(s.pageBorder, 0, 44);
  ql::le::PutU32(s.pageBorder, 20, 0x40000000);
  s.SetFlags(sec::kColumnWidths | sec::kColumnSpaces | sec::kPageBorder);
  // Two widths take 8 bytes, one space 4 and the border 44, so the size before preparation is 134.
  // The header and footer blocks are left out because PrepareSections adds them.
  s.SetRecordSize(kBase + 8 + 4 + 44);
  // Naming section 1 as the source keeps section 2 from carrying a block of its own. This call can
  // grow the list, so it comes after the last use of `s`.
  Section(2).evenFooterSource = 1;
  Prepare();
  Bytes out = Written();

  std::vector<ql::SectionView> views;
  EXPECT_TRUE(ql::ReadHostSections(&views, out, 2).empty());
  ASSERT_EQ(views.size(), 2u);
  const ql::SectionView& v = views[0];
  // Copies a part out of its view, because std::span has no equality operator to compare it with
  // Bytes.
  const auto bytesOf = [](std::span<std::uint8_t> b) { return Bytes(b.begin(), b.end()); };
  EXPECT_EQ(bytesOf(v.blocks[ql::kDefaultHeader]), Bytes(header->m_bytes.Bytes().begin(), header->m_bytes.Bytes().end()));
  EXPECT_EQ(bytesOf(v.blocks[ql::kDefaultFooter]), Bytes(footer->m_bytes.Bytes().begin(), footer->m_bytes.Bytes().end()));
  EXPECT_EQ(bytesOf(v.blocks[ql::kEvenHeader]), kEmpty);
  EXPECT_EQ(bytesOf(v.blocks[ql::kEvenFooter]), kEmpty);
  ASSERT_EQ(v.columnWidths.size(), 8u);
  EXPECT_EQ(test::Get32(bytesOf(v.columnWidths), 4), 3000u);
  ASSERT_EQ(v.columnSpaces.size(), 4u);
  EXPECT_EQ(test::Get32(bytesOf(v.columnSpaces), 0), 720u);
  ASSERT_EQ(v.pageBorder.size(), 44u);
  EXPECT_EQ(test::Get32(bytesOf(v.pageBorder), 20), 0x40000000u);
  const ql::SectionView& v2 = views[1];
  EXPECT_EQ(v2.sourceWords[ql::kEvenFooter], 1);
  EXPECT_TRUE(v2.blocks[ql::kEvenFooter].empty()) << "a source word instead of a block";
  EXPECT_TRUE(v2.Flags() & sec::kBlockFlag[ql::kEvenFooter]);
}

}  // namespace

// HeaderFooterLayoutTest.cpp - header and footer heights measured by a host window that
// reads the stream it is sent, and frames resized and moved against the page areas.
#include "hostdoc/HeaderFooterLayout.h"

#include <gtest/gtest.h>

#include "hostdoc/BlockBuilder.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/SectionRecords.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "platform/GlobalMemory.h"
#include "support/TestHostWindow.h"

namespace {

using test::Bytes;
using ql::CFIShape;
using ql::SectionRecord;


// Makes a block from plain text through the block builder, its last character number being the
// length of the text.
std::shared_ptr<ql::TBlock> Block(const std::u16string& text) {
  auto b = std::make_shared<ql::TBlock>();
  const Bytes bytes = test::BlockBuilder(text).Build();
  b->m_bytes.Assign(bytes.data(), bytes.size());
  b->m_lastChar = static_cast<std::uint32_t>(text.size());
  return b;
}

class HeaderFooterLayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    importer.m_hostVersion = 1800;
    importer.m_hostWindow = window.Handle();
    importer.m_sections.resize(1);
    SectionRecord& s = Section();
    // A page of 12240 with margins of 1800 leaves a text width of 8640, the number that many
    // expected positions below start from.
    s.pageWidth = 12240;
    s.pageHeight = 15840;
    s.leftMargin = s.rightMargin = 1800;
    s.topMargin = s.bottomMargin = 1440;
    s.headerDistance = s.footerDistance = 720;
    // Points into m_sections, so a test that resized the list afterwards would leave this pointer
    // dangling.
    importer.m_currentSection = &s;
  }
  SectionRecord& Section() { return importer.m_sections[0]; }
  // Gives the slot a block and marks it in use.
  void Fill(std::uint32_t slot, const std::u16string& text) {
    // Both go together: the list holds the slot's blocks and the mask bit says that the slot is in
    // use.
    Section().slotBlocks[slot] = {Block(text)};
    Section().slotMask |= ql::sec::kBlockFlag[slot];
  }
  // A frame of the slot with its anchored record (header, no body, a 44-byte anchor block).
  std::shared_ptr<CFIShape> Frame(std::uint32_t slot, ql::FrameRect rect) {
    auto f = std::make_shared<CFIShape>();
    f->rect = rect;
    // The position fields at 8 and 10 start as 0x1234 and 0x5678, so a test can tell a record that
    // was written from one left alone.
    const Bytes record = test::Rec(36 + 44).U32(0, 44).U32(22, 44).U16(8, 0x1234).U32(10, 0x5678);
    auto& list = Section().slotObjects[slot];
    list.emplace_back();
    list.back().Assign(record.data(), record.size());
    // The link from frame to record is one-based, so it is taken after the record has been added;
    // RecordOf subtracts the one again.
    f->layoutWord3 = static_cast<std::uint32_t>(list.size());
    Section().slotFrames[slot].push_back(f);
    return f;
  }
  Bytes RecordOf(std::uint32_t slot, const CFIShape& f) {
    const auto b = Section().slotObjects[slot][f.layoutWord3 - 1].Bytes();
    return Bytes(b.begin(), b.end());
  }
  // Read as signed, since a frame left of the text has a negative x, such as -1800 at the page
  // edge.
  std::int16_t X(std::uint32_t slot, const CFIShape& f) { return static_cast<std::int16_t>(test::Get16(RecordOf(slot, f), 8)); }
  std::int32_t Y(std::uint32_t slot, const CFIShape& f) { return static_cast<std::int32_t>(test::Get32(RecordOf(slot, f), 10)); }
  void Layout(std::uint32_t header, std::uint32_t footer) { ql::LayoutHeaderFooterFrames(&importer, &Section(), header, footer); }

  // Declared before the importer, which holds its handle, so the window is destroyed after it.
  test::TestHostWindow window;
  ql::CWpxImporter importer;
};

TEST_F(HeaderFooterLayoutTest, TheHostReadsTheOneBlockStreamAtTheTextWidth) {
  const auto block = Block(u"One\x000ATwo");
  // The line feed parts the text into two paragraphs, each one line high.
  EXPECT_EQ(importer.MeasureBlockHeight(block.get()), 2 * test::TestHostWindow::kLineHeight);
  EXPECT_EQ(window.measureCalls, 1u);
  EXPECT_EQ(window.rejectedStreams, 0u);
  EXPECT_EQ(window.lastWidth, 8640);
  EXPECT_EQ(window.lastVersion, 1800);
  EXPECT_EQ(window.lastText, u"One\x000ATwo");
  EXPECT_EQ(window.lastDocRecordSize, importer.m_docData->TotalSize());

  const auto wide = Block(std::u16string(100, u'w'));  // 72 characters fit a line
  EXPECT_EQ(importer.MeasureBlockHeight(wide.get()), 2 * test::TestHostWindow::kLineHeight);
}

TEST_F(HeaderFooterLayoutTest, NoHeightWithoutAnAnswer) {
  const auto block = Block(u"x");
  EXPECT_EQ(importer.MeasureBlockHeight(nullptr), 0);
  // The low half of this answer is zero, so code that tests the full value would take it for
  // success.
  window.answer = 0x10000;  // non-zero, but not in the low 16 bits
  EXPECT_EQ(importer.MeasureBlockHeight(block.get()), 0);
  window.answer = 1;
  // One line is 240 high, so taking 240 away leaves the bottom at the top.
  window.extraHeight = -240;  // bottom not below top
  EXPECT_EQ(importer.MeasureBlockHeight(block.get()), 0);
  window.extraHeight = 0;
  ql::platform::FailGlobalAllocAfter(1);
  const std::int32_t failed = importer.MeasureBlockHeight(block.get());
  // The failure setting is global, so it is put back before anything is checked; otherwise later
  // allocations would still be subject to it.
  ql::platform::FailGlobalAllocAfter(0);
  EXPECT_EQ(failed, 0);
  const std::uint32_t calls = window.measureCalls;
  importer.m_hostWindow = nullptr;
  EXPECT_EQ(importer.MeasureBlockHeight(block.get()), 0);
  EXPECT_EQ(window.measureCalls, calls) << "no window, no message";
}

TEST_F(HeaderFooterLayoutTest, WithoutHeaderFramesOnlyTheFooterIsMeasured) {
  Fill(ql::kDefaultHeader, u"Header");
  Fill(ql::kDefaultFooter, u"Footer");
  Layout(ql::kDefaultHeader, ql::kDefaultFooter);
  EXPECT_EQ(window.measureCalls, 1u);
  EXPECT_EQ(window.lastText, u"Footer");
  // The footer ends 720 above the page end and is one line of 240 high, which puts its top at
  // 14880.
  EXPECT_EQ(importer.m_headerFooterLayout.footerTop, 15840 - 720 - 240);
}

TEST_F(HeaderFooterLayoutTest, AHalfPageFooterFrameIsHalfThePageHigh) {
  Fill(ql::kDefaultFooter, u"Footer");
  auto f = Frame(ql::kDefaultFooter, {0, 0, 1000, 1000});
  // Percentages are in thousandths, so 100000 is the whole: 15840 * 50000 / 100000 gives the 7920
  // expected below.
  f->pctHeight = 50000;
  f->sizeRelFromV = 1;
  Layout(ql::kDefaultHeader, ql::kDefaultFooter);
  EXPECT_EQ(f->rect.bottom - f->rect.top, 7920);
  // The anchor block follows the 36-byte header and holds the width at 18 and the height at 22, so
  // a resize must reach the record as well as the frame.
  EXPECT_EQ(test::Get32(RecordOf(ql::kDefaultFooter, *f), 36 + 22), 7920u) << "the anchor block's height";
}

TEST_F(HeaderFooterLayoutTest, ARightAlignedMarginFrameEndsAtTheTextWidth) {
  Fill(ql::kDefaultHeader, u"Header");
  auto f = Frame(ql::kDefaultHeader, {0, 0, 2000, 500});
  f->posRelFromH = 0;
  f->posAlignH = 3;
  Layout(ql::kDefaultHeader, ql::kDefaultFooter);
  // The text width of 8640 less the frame's 2000.
  EXPECT_EQ(X(ql::kDefaultHeader, *f), 6640);
  EXPECT_EQ(f->rect.left, 0) << "the frame's own edges stay";
}

TEST_F(HeaderFooterLayoutTest, AFramePlacedAtZeroKeepsItsRecordsX) {
  Fill(ql::kDefaultHeader, u"Header");
  auto f = Frame(ql::kDefaultHeader, {0, 0, 2000, 500});
  f->posRelFromH = 0;
  f->posAlignH = 4;  // inside: left in a default header
  Layout(ql::kDefaultHeader, ql::kDefaultFooter);
  // The computed x is 0, and a result of 0 is not written, so the record still holds what Frame()
  // put there.
  EXPECT_EQ(test::Get16(RecordOf(ql::kDefaultHeader, *f), 8), 0x1234);
}

TEST_F(HeaderFooterLayoutTest, ScalingFromNoLengthKeepsTheStartEdge) {
  Fill(ql::kDefaultHeader, u"Header");
  // Left and right are both 100, so there is no old width to take a ratio from; the new width,
  // half of 12240, is laid on from the left edge.
  auto f = Frame(ql::kDefaultHeader, {100, 0, 100, 500});
  f->pctWidth = 50000;
  f->sizeRelFromH = 1;  // half the page
  Layout(ql::kDefaultHeader, ql::kDefaultFooter);
  EXPECT_EQ(f->rect.left, 100);
  EXPECT_EQ(f->rect.right, 100 + 6120);
  EXPECT_EQ(test::Get32(RecordOf(ql::kDefaultHeader, *f), 36 + 18), 6120u);
}

TEST_F(HeaderFooterLayoutTest, ChildrenScaleAndMoveWithTheirFrame) {
  auto parent = Frame(ql::kDefaultHeader, {0, 0, 1000, 1000});
  auto child = Frame(ql::kDefaultHeader, {500, 0, 1000, 1000});
  // Takes the child out of the slot's own list so that it is reached through its parent only. Its
  // record stays in slotObjects, which keeps its one-based link right.
  Section().slotFrames[ql::kDefaultHeader].pop_back();
  parent->children.push_back(child);
  // From 1000 to 2000 doubles distances from 0, so the child's edges go from 500 and 1000 to 1000
  // and 2000.
  ql::ScaleFrameWidth(&importer, &Section(), ql::kDefaultHeader, parent.get(), 2000, 1000, 0);
  EXPECT_EQ(child->rect.left, 1000);
  EXPECT_EQ(child->rect.right, 2000);
  EXPECT_EQ(test::Get32(RecordOf(ql::kDefaultHeader, *child), 36 + 18), 1000u);
  ql::MoveFrameVertically(&importer, &Section(), ql::kDefaultHeader, parent.get(), 300);
  EXPECT_EQ(Y(ql::kDefaultHeader, *parent), 300);
  // The record held 0x5678 before, so 300 shows that the y is replaced from the frame and not
  // added to.
  EXPECT_EQ(Y(ql::kDefaultHeader, *child), 300);
}

TEST_F(HeaderFooterLayoutTest, ARecordWithoutAnAnchorBlockKeepsItsReservedBytes) {
  auto f = Frame(ql::kDefaultHeader, {0, 0, 1000, 1000});
  // The record ends with its 36-byte header, so a height written at 36 + 22 would lie beyond it.
  // Comparing all the bytes shows that nothing else was touched either.
  const Bytes bare = test::Rec(36).U32(22, 0);
  Section().slotObjects[ql::kDefaultHeader][0].Assign(bare.data(), bare.size());
  ql::ScaleFrameHeight(&importer, &Section(), ql::kDefaultHeader, f.get(), 40000, 1000, 0);
  EXPECT_EQ(RecordOf(ql::kDefaultHeader, *f), bare);
}

TEST_F(HeaderFooterLayoutTest, AHeaderFrameAtTheBodyTopWaitsForTheHeaderHeight) {
  // The literal is split because a digit right behind \x000A would be read as part of the escape.
  Fill(ql::kDefaultHeader, u"1\x000A" u"2\x000A" u"3\x000A" u"4");  // 960 twips
  auto f = Frame(ql::kDefaultHeader, {0, 0, 1000, 200});
  f->posRelFromV = 0;
  f->posAlignV = 1;
  Layout(ql::kDefaultHeader, ql::kDefaultFooter);
  // The one call is for the header; the footer slot has no block to measure.
  EXPECT_EQ(window.measureCalls, 1u);
  // The body starts below the header (720 + 960) rather than at the 1440 margin.
  EXPECT_EQ(Y(ql::kDefaultHeader, *f), 720 + 960 - 720);
}

// A row gives the slot, the horizontal reference and alignment codes, and the x expected for a
// frame 2000 wide.
struct PlacementCase {
  const char* name;
  std::uint32_t slot;
  std::int32_t kind, alignment;
  std::int16_t x;
};
// Horizontal codes: 6 is the outside margin, 7 the inside one.
constexpr PlacementCase kPlacements[] = {
    {"EvenInsideInMarginIsRight", ql::kEvenHeader, 0, 4, 6640},
    {"PageCentred", ql::kDefaultHeader, 1, 2, -1800 + (12240 - 2000) / 2},
    {"LeftMarginInsideOnOddPageIsRight", ql::kDefaultHeader, 4, 4, -2000},
    {"LeftMarginInsideOnEvenPageIsLeft", ql::kEvenHeader, 4, 4, -1800},
    {"OutsideMarginOnEvenPageIsTheLeftMargin", ql::kEvenHeader, 6, 1, -1800},
    {"OutsideMarginOnOddPageIsTheRightMargin", ql::kDefaultHeader, 6, 1, 8640},
    {"InsideMarginOnEvenPageIsTheRightMargin", ql::kEvenHeader, 7, 1, 8640},
    {"InsideMarginOnOddPageIsTheLeftMargin", ql::kDefaultHeader, 7, 1, -1800},
    {"UnsetAlignmentWithoutPercentIsTheStart", ql::kDefaultHeader, 5, -1, 8640},
    {"CharacterRightAligned", ql::kDefaultHeader, 3, 3, -2000},
};
class FramePlacementTest : public HeaderFooterLayoutTest, public ::testing::WithParamInterface<PlacementCase> {};
// The expected x counts from the left margin, so the page starts at -1800 and the right margin at
// 8640. Centring on the page gives -1800 + 5120 = 3320. Right alignment in the left margin, which
// ends at 0, gives -2000.
TEST_P(FramePlacementTest, PutsTheFrameWhereItsReferenceSays) {
  const PlacementCase& c = GetParam();
  Fill(c.slot, u"Header");
  auto f = Frame(c.slot, {0, 0, 2000, 500});
  f->posRelFromH = c.kind;
  f->posAlignH = c.alignment;
  f->anchorCharPos = 1;
  // The footer slot is chosen to match the header's, even with even, since the pair is laid out in
  // one call.
  Layout(c.slot, c.slot == ql::kEvenHeader ? ql::kEvenFooter : ql::kDefaultFooter);
  EXPECT_EQ(X(c.slot, *f), c.x);
}
INSTANTIATE_TEST_SUITE_P(Rows, FramePlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& i) { return std::string(i.param.name); });

// A header whose text lies in one table cell at offset 1000, 3000 wide, with insets.
class AnchorContextTest : public HeaderFooterLayoutTest {
protected:
  void SetUp() override {
    // Must come first: it creates the section whose slot is filled below.
    HeaderFooterLayoutTest::SetUp();
    using S = ql::BlockSection;
    // The cell starts at 1000 and is 3000 wide, so it ends at 4000; the other tests here count
    // from these two edges.
    const Bytes cell = test::Rec(18).U16(0, 1).U16(2, 4).U32(4, 1000).U32(8, 3000).U16(12, 1);
    // The insets come in pairs: 60 and 50 are added on the left, 70 and 80 taken off on the right.
    const Bytes props = test::Rec(28).U16(0, 60).U16(4, 70).U16(8, 50).U16(12, 80);
    const Bytes paraFormat = test::Rec(62).U16(0, 0x100).U16(2, 200).U16(6, 100);  // right to left
    const Bytes bytes = test::BlockBuilder(u"cell")
                            .Fixed(S::kParaFormats, 1, paraFormat)
                            .Fixed(S::kTableProps, 1, props)
                            .Counted(S::kTables, 1, test::Table(1, 1, {cell}))
                            .Build();
    auto b = std::make_shared<ql::TBlock>();
    b->m_bytes.Assign(bytes.data(), bytes.size());
    Section().slotBlocks[ql::kDefaultHeader] = {b};
    Section().slotMask |= ql::sec::kBlockFlag[ql::kDefaultHeader];
  }
  // Adds a frame 500 wide, lays out the slot and gives the x from the frame's record. The codes
  // are those of posRelFromH and posAlignH.
  std::int16_t Place(std::int32_t kind, std::int32_t alignment) {
    auto f = Frame(ql::kDefaultHeader, {0, 0, 500, 500});
    f->posRelFromH = kind;
    f->posAlignH = alignment;
    f->anchorCharPos = 2;
    Layout(ql::kDefaultHeader, ql::kDefaultFooter);
    return X(ql::kDefaultHeader, *f);
  }
};

TEST_F(AnchorContextTest, AColumnFrameInACellStartsInsideTheCell) {
  EXPECT_EQ(Place(2, 1), 60 + 50 + 1000);
  const auto& st = importer.m_headerFooterLayout;
  EXPECT_TRUE(st.flags & ql::HeaderFooterLayoutState::kAnchorInCell);
  // The usable area ends at 4000 - 150 = 3850, not at the cell's edge.
  EXPECT_EQ(st.areaRight, 1000 + 3000 - 70 - 80);
}

// The paragraph's indents of 200 and 100 come off the inner right edge, 3850, which gives 3550;
// the frame's own width of 500 does not enter into it.
TEST_F(AnchorContextTest, ACharacterFrameOfARightToLeftParagraphCountsFromTheRightEdge) {
  // The reference: the cell's right edge less the left and first-line indents.
  EXPECT_EQ(Place(3, 1), 1000 + 3000 - 70 - 80 - 200 - 100);
}

TEST(TestHostWindowTest, ALineHeightPerParagraphAndWrappedLine) {
  using W = test::TestHostWindow;
  // Empty text still takes one line.
  EXPECT_EQ(W::HeightOf(u"", 1200), W::kLineHeight);
  // A closing line feed ends its paragraph without opening another one.
  EXPECT_EQ(W::HeightOf(u"abc\x000A", 1200), W::kLineHeight);
  EXPECT_EQ(W::HeightOf(u"abcdefghijk", 1200), 2 * W::kLineHeight) << "ten characters a line";
  // U+000B breaks the line like a paragraph end. The literal is split since b is a hex digit and
  // would join the escape.
  EXPECT_EQ(W::HeightOf(u"a\x000B" u"b", 1200), 2 * W::kLineHeight);
}

}  // namespace

// TextFrameLayoutTest.cpp - text frames with real stories: the text area, the host window's
// measuring (the stream request, the content's need, the minimum track size, the laid-out
// extent) and the frame's growth, and the record each placement writes with its nested
// stream and document record; the object anchor of an inline text frame.
#include "import/drawing/TextFrameLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestPackage.h"
#include "TextBoxTree.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/core/Stories.h"
#include "import/core/TextFlow.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/DrawingOperations.h"
#include "support/TestHostWindow.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;
using test::TextBoxTree;
using S = BlockSection;
using namespace objrec;

// Checks how a text frame is measured, grown and written, using frames whose stories are read from
// small XML trees. The fixture runs one import and fills a frame's blocks through
// ImportTextFrameStories; WriteTextFrame then takes those blocks, sizes the frame with the test
// host window and writes its record. The frame's flags decide where that record goes: the
// importer's object table or one of two object sections of the anchoring block. The window's
// answers and counters last for a whole test, so the table loops set them per case or compare
// differences. Sizes are in twips, 1440 to the inch.
struct AreaCase {
  const char* name;
  std::int32_t width;
  std::uint32_t insetLeft, insetRight;
  bool line;
  std::uint32_t lineWidth;
  std::int32_t dpi;
  std::int32_t area;
};
// The width loses both insets and then the larger of two pixels and twice the line width. At 96
// dpi two pixels are 30 twips, so a 15-twip line ties with them and 1440 - 288 - 30 gives 1122. A
// 20-twip line wins with 40, and at 192 dpi the two pixels come to 15.
TEST(TextArea, WidthLessInsetsAndTheLargerOfTwoPixelsAndTheLine) {
  const AreaCase cases[] = {
      {"LineOf15At96", 1440, 144, 144, true, 15, 96, 1122},
      {"NoLineTwoPixels", 1440, 144, 144, false, 15, 96, 1122},
      {"LineOf20", 1440, 144, 144, true, 20, 96, 1400 - 288},
      {"TwoPixelsAt192", 1440, 144, 144, false, 15, 192, 1440 - 288 - 15},
      {"InsetsWiderThanTheFrame", 300, 144, 144, true, 15, 96, -18},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    CFIShape f;
    // The left edge is 100, not 0, so a result taken from the right edge alone would be 100 too
    // wide.
    f.rect = {100, 0, 100 + c.width, 720};
    f.insets = {c.insetLeft, 72, c.insetRight, 72};
    // A new shape has the line flag set, so it must be cleared here. The width of 15 stays and has
    // to be ignored: at 192 dpi only 15 twips come off, not the 30 of a doubled line.
    if (!c.line) f.flags &= ~CFIShape::kHasLine;
    f.lineWidth = c.lineWidth;
    CFIShape::ComputeTextArea(&f, c.dpi);
    // The cast reads the stored value as signed, because insets wider than the frame leave a
    // negative area: 300 - 288 - 30 is -18.
    EXPECT_EQ(static_cast<std::int32_t>(f.textArea[0]), c.area);
  }
}

// A finished import and frames whose stories are read into it, measured by a test window.
class TextFrames : public ::testing::Test {
protected:
  TextFrames() : run(Body()) {}
  static PackageBuilder Body() {
    PackageBuilder p;
    p.body = "<w:p><w:r><w:t>body</w:t></w:r></w:p>";
    return p;
  }
  // A 2880 x 1440 frame at (0, 0) whose story holds text (one paragraph per entry).
  std::shared_ptr<CFIShape> StoryFrame(const std::vector<std::string>& paragraphs, std::uint32_t flags = 0) {
    // The count of trees so far makes the tag unique within a test, so several frames can be told
    // apart by their markup.
    const std::string tag = "t" + std::to_string(trees.size());
    std::string content = "<w:txbxContent tag=\"" + tag + "\">";
    for (const auto& p : paragraphs) content += "<w:p><w:r><w:t>" + p + "</w:t></w:r></w:p>";
    content += "</w:txbxContent>";
    trees.push_back(std::make_unique<TextBoxTree>(content));
    auto f = std::make_shared<CFIShape>();
    // The tag is plain ASCII, so widening it character by character gives the right UTF-16 string
    // for the lookup.
    f->textBoxContent = trees.back()->Find(std::u16string(tag.begin(), tag.end()));
    f->rect = {0, 0, 2880, 1440};
    // The flags are added to the defaults, which already include line and fill; assigning them
    // would change the text area and the transparency.
    f->flags |= flags;
    auto anchor = std::make_shared<TBlock>();
    anchor->m_objects = {f};
    // The story is read here, so the frame comes back with its blocks filled and its content
    // pointer used up. The rectangle has to be set before this call, as the import also works out
    // the text area from it.
    ImportTextFrameStories(importer, 6, {anchor});
    return f;
  }
  // Tests that check measuring call this before they write a frame. It is separate from the
  // constructor so that stories can also be read and written without the test window.
  void UseWindow() { importer.m_hostWindow = window.Handle(); }

  ImportRun run;
  // Refers into run, so run must stay declared above it: members are built in this order and
  // destroyed in reverse.
  CWpxImporter& importer = run.Importer();
  ::test::TestHostWindow window;
  // Owns the elements that a frame's content pointer refers to until its story is read. The
  // unique_ptr keeps each tree at a fixed address when the vector grows.
  std::vector<std::unique_ptr<TextBoxTree>> trees;
};

// Default insets 144/72 and the 15-twip line: text area 2562 x 1266.
constexpr std::int32_t kAreaW = 2880 - 288 - 30, kAreaH = 1440 - 144 - 30;

// One row holds the host's answers, the wrap distances beforehand, and the edges, wrap distances
// and call counts expected afterwards. A zero in takeAnswer or needAnswer means that the host
// refuses that request.
struct MeasureCase {
  const char* name;
  std::intptr_t takeAnswer, needAnswer;
  std::int32_t needW, needH, minTrackX, minTrackY;
  std::uint32_t wrapRight, wrapBottom;
  std::int32_t right, bottom;
  std::uint32_t expectWrapRight, expectWrapBottom;
  std::uint32_t needCalls, minMaxCalls;
};
// A side that is short grows by the shortage plus one, and the wrap distance on that side gives up
// the same amount but stops at zero. A height short by 100 moves the bottom from 1440 to 1541; a
// wrap distance of 300 becomes 199, while one of 50 becomes 0. The minimum track size is asked for
// only when the host gives no need, and a refused stream ends measuring before either question.
TEST_F(TextFrames, MeasuringGrowsTheFrameToWhatItsContentNeeds) {
  const MeasureCase cases[] = {
      {"ContentFits", 1, 1, 100, 1000, 0, 0, 180, 50, 2880, 1440, 180, 50, 1, 0},
      {"HeightShortBy100GrowsBy101", 1, 1, 0, kAreaH + 100, 0, 0, 180, 50, 2880, 1541, 180, 0, 1, 0},
      {"WrapDistanceShrinksByTheGrowth", 1, 1, 0, kAreaH + 100, 0, 0, 180, 300, 2880, 1541, 180, 199, 1, 0},
      {"WidthShortBy10", 1, 1, kAreaW + 10, 0, 0, 0, 180, 0, 2891, 1440, 169, 0, 1, 0},
      {"HostDeclinesTheStream", 0, 1, 5000, 5000, 0, 0, 180, 50, 2880, 1440, 180, 50, 0, 0},
      // 120 pixels at 96 dpi are 1800 twips.
      {"NoNeedTakesTheMinimumTrackSize", 1, 0, 5000, 5000, 0, 120, 180, 50, 2880, 1440 + 1800 - kAreaH + 1, 180, 0, 1, 1},
      {"NoNeedNorTrackSize", 1, 0, 5000, 5000, 0, 0, 180, 50, 2880, 1440, 180, 50, 1, 1},
  };
  UseWindow();
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = StoryFrame({"measured"});
    // Only the right and bottom distances vary, since growth moves those two edges and leaves left
    // and top where they are.
    f->wrapDistance = {180, 0, c.wrapRight, c.wrapBottom};
    window.takeAnswer = c.takeAnswer;
    window.needAnswer = c.needAnswer;
    window.needWidth = c.needW;
    window.needHeight = c.needH;
    window.minTrackX = c.minTrackX;
    window.minTrackY = c.minTrackY;
    // These two are reset and checked as absolute counts, whereas the take and measure counters
    // run on and are compared with the values saved below.
    window.needCalls = window.minMaxCalls = 0;
    const std::uint32_t takes = window.takeCalls, measures = window.measureCalls;
    auto block = MakeEmptyBlock();
    block->m_objects = {f};
    f->flags |= CFIShape::kInline;
    ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
    EXPECT_EQ(window.takeCalls, takes + 1);
    EXPECT_EQ(window.badRequests, 0u);
    EXPECT_EQ(window.needCalls, c.needCalls);
    EXPECT_EQ(window.minMaxCalls, c.minMaxCalls);
    EXPECT_EQ(window.measureCalls, measures);  // a frame with room is not laid out again
    EXPECT_EQ(f->rect.right, c.right);
    EXPECT_EQ(f->rect.bottom, c.bottom);
    EXPECT_EQ(f->wrapDistance.right, c.expectWrapRight);
    EXPECT_EQ(f->wrapDistance.bottom, c.expectWrapBottom);
    // The text area must follow the grown frame, not the original one: a bottom of 1541 leaves
    // 1541 - 144 - 30 = 1367.
    EXPECT_EQ(static_cast<std::int32_t>(f->textArea[1]), c.bottom - 144 - 30);
  }
}

TEST_F(TextFrames, TheHostTakesTheStreamFromTheRequestAndIsPreparedOncePerImport) {
  UseWindow();
  auto a = StoryFrame({"first", "second"}), b = StoryFrame({"other"});
  // The text is checked inside the loop because the window keeps just the last stream it took.
  // Looking for the second paragraph of the first frame shows that the stream did not stop after
  // one paragraph.
  for (auto* f : {a.get(), b.get()}) {
    f->flags |= CFIShape::kInline;
    auto block = MakeEmptyBlock();
    ASSERT_TRUE(WriteTextFrame(importer, f, block.get()));
    EXPECT_NE(window.takenText.find(f == a.get() ? u"second" : u"other"), std::u16string::npos);
  }
  // Two frames are written but the host is prepared once, so the importer has to remember that
  // across calls to WriteTextFrame.
  EXPECT_EQ(window.prepareCalls, 1u);
  EXPECT_EQ(window.lastPrepareWParam, 16u);
  EXPECT_EQ(window.takeCalls, 2u);
  EXPECT_EQ(window.badRequests, 0u);
  EXPECT_EQ(window.takenStreams, 2u);
  EXPECT_EQ(window.takenVersion, importer.m_hostVersion);
  // The window's values now describe the second frame, which is why the record size is compared
  // with b and not with a.
  EXPECT_EQ(window.takenBlocks, 1u);
  EXPECT_EQ(window.takenDocRecordSize, b->docData ? b->docData->TotalSize() : 0u);
  // The scratch block is released after each frame.
  EXPECT_EQ(importer.m_textFrameStream.Handle(), nullptr);
}

// The widening goes in three steps: 18 to bring the negative area up to zero, 501 for the need,
// then 182 for the laid-out width, so the right edge ends at 1001. The last step also shrinks the
// height by 1025, from 1440 to 415, and the bottom wrap distance gains those 1025, going from 10
// to 1035. Without a window the first step alone happens.
TEST_F(TextFrames, AFrameWithoutTextWidthGrowsToTheNeedThenToTheLaidOutWidth) {
  struct Case {
    const char* name;
    bool window;
    std::uint32_t wrapBottom;
    std::int32_t right, bottom;
    std::uint32_t expectWrapBottom;
  };
  // 300 wide: the text area is -18. The content needs 500 (501 more than 0); the host then lays
  // it out 700 wide and 240 high (one line), 181 wider and 1026 lower than the frame's area.
  const Case cases[] = {
      {"Measured", true, 10, 300 + 18 + 501 + 182, 1440 + 240 - kAreaH + 1, 10 + kAreaH - 240 - 1},
      {"NoWindowKeepsTheFirstGrowthOnly", false, 10, 300 + 18, 1440, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    importer.m_hostWindow = c.window ? window.Handle() : nullptr;
    window.needWidth = 500;
    window.needHeight = 0;
    window.frameLayoutWidth = 700;
    auto f = StoryFrame({"x"}, CFIShape::kInline);
    // The frame is narrowed after its story was read at full width, so the write must compute the
    // text area again instead of using the one left by the import.
    f->rect.right = 300;
    f->wrapDistance.bottom = c.wrapBottom;
    const std::uint32_t measures = window.measureCalls;
    auto block = MakeEmptyBlock();
    ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
    // The extra layout pass runs once, for a frame that began without text width; the measuring
    // test above shows that a frame with room does not cause it.
    EXPECT_EQ(window.measureCalls, measures + (c.window ? 1 : 0));
    if (c.window) {
      // Confirms the 240 used in the expected edges, so a change to the test window's line height
      // fails here and not as an unexplained bottom edge.
      EXPECT_EQ(::test::TestHostWindow::HeightOf(window.lastText, 700), 240);
    }
    EXPECT_EQ(f->rect.right, c.right);
    EXPECT_EQ(f->rect.bottom, c.bottom);
    EXPECT_EQ(f->wrapDistance.bottom, c.expectWrapBottom);
  }
}

// The nested stream of a record: its version, block count and document record.
struct NestedStream {
  std::uint16_t blocks = 0;
  std::u16string text;
  std::uint32_t recordSize = 0;
  std::size_t size = 0;
};
// Walks the stream and checks its frame on the way: a 14-byte header with the block count at 2 and
// the offset of the first block at 4, the blocks, a zero word, the size of the document record,
// that record and a closing 16-bit zero. The blocks carry no total size in front, so each must be
// parsed to find the next.
NestedStream ReadNested(std::span<const std::uint8_t> s) {
  NestedStream n;
  n.blocks = le::U16(s, 2);
  EXPECT_EQ(le::U32(s, 4), 14u);
  std::size_t at = 14;
  for (std::uint16_t b = 0; b < n.blocks; ++b) {
    // A block ends behind its size word and the bytes that word counts.
    std::vector<std::uint8_t> copy(s.begin() + static_cast<std::ptrdiff_t>(at), s.end());
    TextBlockView view;
    view.Parse(copy);
    n.text += std::u16string(view.Text());
    at += view.SizeWordOffset() + 4 + le::U32(copy, view.SizeWordOffset());
  }
  EXPECT_EQ(le::U32(s, at), 0u);
  n.recordSize = le::U32(s, at + 4);
  // Eight bytes for the zero word and the size word, then the record, then the two closing bytes.
  // Callers compare this total with the length fields in the record headers.
  n.size = at + 8 + n.recordSize + 2;
  EXPECT_EQ(le::U16(s, n.size - 2), 0u);
  return n;
}

// The rest length counts everything behind the header, which is the nested stream plus the anchor
// block; the anchor block has a length field of its own. A reader finds the anchor block by
// skipping the stream, so a wrong stream size would misplace it.
TEST_F(TextFrames, AFloatingFrameGoesToTheObjectTableWithItsStreamAndAnchorBlock) {
  auto f = StoryFrame({"floating text"}, CFIShape::kFloating | CFIShape::kAnchored);
  f->flags &= ~CFIShape::kHasFill;
  f->layoutPos[0] = 720;
  f->layoutPos[1] = 1440;
  f->wrapMode = 1;
  auto block = MakeEmptyBlock();
  // The import may have left records in the table, so the test counts from here and looks at the
  // last one.
  const std::size_t before = importer.m_objectRecords.size();
  ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
  // Writing uses up the frame's blocks, so they are gone once the record exists.
  EXPECT_TRUE(f->textBlocks.empty());
  ASSERT_EQ(importer.m_objectRecords.size(), before + 1);
  const auto& rec = importer.m_objectRecords.back();
  const std::span<const std::uint8_t> r(rec.Data(), rec.Size());
  EXPECT_EQ(le::U16(r, kV2Kind), CFIShape::kKindTextFrame);
  EXPECT_EQ(le::U16(r, kV2Wrap), 2u);
  EXPECT_EQ(le::U16(r, kV2X), 720u);
  EXPECT_EQ(le::U32(r, kV2Y), 1440u);
  EXPECT_EQ(le::U16(r, kV2ScaleX), 100u);
  EXPECT_EQ(le::U16(r, kV2ScaleY), 100u);
  const std::uint32_t anchorSize = le::U32(r, kV2AnchorBlockLength);
  const NestedStream n = ReadNested(r.subspan(kV2HeaderSize));
  EXPECT_EQ(n.text.substr(0, 13), u"floating text");
  EXPECT_EQ(le::U32(r, kV2RestLength), n.size + anchorSize);
  EXPECT_EQ(r.size(), kV2HeaderSize + n.size + anchorSize);
  const auto anchor = r.subspan(kV2HeaderSize + n.size);
  // Without fill the frame is written fully transparent.
  EXPECT_EQ(le::U16(anchor, kAnchorTransparency), 255u);
  EXPECT_EQ(le::U32(anchor, kAnchorWidth), 2880u);
  EXPECT_EQ(le::U32(anchor, kAnchorHeight), 1440u);
}

struct BorderCase {
  const char* name;
  bool line;
  std::uint32_t style, width;
  std::uint16_t expectStyle, expectWidth;
};
// Compound lines are written as style 64 with a third of the width, rounded down: 30 and 31 both
// give 10. A single line keeps style 32 and its full width, and a frame without a line keeps that
// style with width 0. The insets become the record's margins.
TEST_F(TextFrames, TheNestedDocumentRecordDescribesTheBox) {
  const BorderCase cases[] = {
      {"DoubleOf30", true, 1, 30, 64, 10},
      {"ThinThickOf31", true, 3, 31, 64, 10},
      {"SingleOf30", true, 0, 30, 32, 30},
      {"NoLine", false, 0, 30, 32, 0},
  };
  for (const BorderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = StoryFrame({"box"}, CFIShape::kInline);
    if (!c.line) f->flags &= ~CFIShape::kHasLine;
    f->lineStyle = c.style;
    f->lineWidth = c.width;
    f->lineColor = 0x0000FF;
    f->fillColor = 0x00FF00;
    f->insets = {10, 20, 30, 40};
    auto block = MakeEmptyBlock();
    ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
    const CDocData& d = *f->docData;
    EXPECT_EQ(d.m_frameLineWidth, c.expectWidth);
    EXPECT_EQ(d.m_tail.frameLineStyle, c.expectStyle);
    EXPECT_EQ(d.m_tail.frameLineColor, 0x0000FFu);
    EXPECT_EQ(d.m_pageColor, 0x00FF00u);
    EXPECT_TRUE(d.Flags() & CDocData::kFlagTail);
    EXPECT_EQ(d.m_leftMargin, 10);
    EXPECT_EQ(d.m_topMargin, 20);
    EXPECT_EQ(d.m_rightMargin, 30);
    EXPECT_EQ(d.m_bottomMargin, 40);
  }
  // A system colour is no page colour.
  auto f = StoryFrame({"box"}, CFIShape::kInline);
  // The high bit marks a system colour index instead of an RGB value, so the record gets
  // 0x80000000 and the index 5 is dropped.
  f->fillColor = 0x80000005;
  auto block = MakeEmptyBlock();
  ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
  EXPECT_EQ(f->docData->m_pageColor, 0x80000000u);
}

// The first block alone decides. The second one has text, yet the call returns false, drops both
// blocks, does not offer the host a stream and leaves the anchoring block's bytes as they were.
TEST_F(TextFrames, AnEmptyFirstBlockWritesNothingAndLosesTheBlocks) {
  auto f = std::make_shared<CFIShape>();
  f->flags |= CFIShape::kInline;
  f->rect = {0, 0, 1440, 720};
  f->textBlocks = {MakeEmptyBlock(), StoryFrame({"later"})->textBlocks.front()};
  UseWindow();
  auto block = MakeEmptyBlock();
  const auto bytes = block->m_bytes.Bytes();
  const std::vector<std::uint8_t> before(bytes.begin(), bytes.end());
  EXPECT_FALSE(WriteTextFrame(importer, f.get(), block.get()));
  EXPECT_TRUE(f->textBlocks.empty());
  EXPECT_EQ(window.takeCalls, 0u);
  const auto after = block->m_bytes.Bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.end()), before);
}

// The object character goes in at position 1 of a block whose m_firstChar is 10, so it becomes
// body character 11. A range start counts the characters in front of it, so start 10 means first
// character 11 and moves to 11, while start 8 stays and just its end moves from 20 to 21.
TEST_F(TextFrames, AnInlineFrameBecomesAnObjectCharacterAndMovesWhatComesBehind) {
  auto f = StoryFrame({"inline"}, CFIShape::kInline);
  f->anchorCharPos = 1;
  auto block = MakeEmptyBlock();
  block->m_firstChar = 10;
  // Bookmarks over characters 9..20, 3..4 and 11..15, and anchored records at 5, 11 and 0.
  importer.m_docData->SetRangeRecords(
      {RangeRecord::Bookmark(8, 20, 0), RangeRecord::Bookmark(2, 4, 0), RangeRecord::Bookmark(10, 15, 0)}, {});
  // Builds a record without a nested stream. Rest length and anchor block length are therefore
  // equal, which places the anchor block directly behind the header, where the position is stored.
  const auto record = [](std::uint32_t anchorAt) {
    std::vector<std::uint8_t> r(kV2HeaderSize + kAnchorBlockHead, 0);
    le::PutU32(r, kV2AnchorBlockLength, kAnchorBlockHead);
    le::PutU32(r, kV2RestLength, kAnchorBlockHead);
    le::PutU32(r, kV2HeaderSize + kAnchorCharPos, anchorAt);
    CSharedBuffer b;
    b.Assign(r.data(), r.size());
    return b;
  };
  // Emptied so that indexes 0 to 2 below are the records of this test.
  importer.m_objectRecords.clear();
  for (std::uint32_t at : {5u, 11u, 0u}) importer.m_objectRecords.push_back(record(at));
  ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()));
  EXPECT_EQ(view.Text().substr(0, 1), std::u16string_view(u"\u0001"));
  const auto objects = view.Records(S::kObjects);
  ASSERT_GE(objects.size(), kV0HeaderSize);
  EXPECT_EQ(le::U32(objects, kV0Kind), CFIShape::kKindTextFrame);
  EXPECT_EQ(le::U16(objects, kV0ScaleX), 100u);
  EXPECT_EQ(le::U16(objects, kV0ScaleY), 100u);
  const std::uint32_t length = le::U32(objects, kV0BodyLength);
  // An inline record has no anchor block: the body length covers the nested stream and nothing
  // else.
  ASSERT_EQ(objects.size(), kV0HeaderSize + length);
  const NestedStream n = ReadNested(objects.subspan(kV0HeaderSize));
  EXPECT_EQ(n.size, length);
  EXPECT_EQ(n.text.substr(0, 6), u"inline");
  // The body character 11 is new: what lies at or behind it moves on.
  const auto& ranges = importer.m_docData->RangeRecords();
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].start, 8u);
  EXPECT_EQ(ranges[0].end, 21u);
  EXPECT_EQ(ranges[1].start, 2u);
  EXPECT_EQ(ranges[1].end, 4u);
  EXPECT_EQ(ranges[2].start, 11u);
  EXPECT_EQ(ranges[2].end, 16u);
  const auto anchorOf = [&](std::size_t i) {
    return le::U32(std::span<const std::uint8_t>(importer.m_objectRecords[i].Data(), importer.m_objectRecords[i].Size()),
                   kV2HeaderSize + kAnchorCharPos);
  };
  // Position 5 lies in front of the new character and stays, 11 is pushed to 12, and 0 is left
  // alone.
  EXPECT_EQ(anchorOf(0), 5u);
  EXPECT_EQ(anchorOf(1), 12u);
  EXPECT_EQ(anchorOf(2), 0u);
}

// The block is empty and holds no object character, although the layout flag is set. The write has
// to insert one, as it does without the flag, or the record would have no character to belong to.
TEST_F(TextFrames, APlaceholderTheStoryNeverWroteGetsACharacterOfItsOwn) {
  auto f = StoryFrame({"inline"}, CFIShape::kInline);
  f->layoutFlags |= 1;
  f->anchorCharPos = 1;
  auto block = MakeEmptyBlock();
  ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()));
  EXPECT_EQ(view.Text().substr(0, 1), std::u16string_view(u"\u0001"));
}

// With kAnchored but neither kInline nor kFloating, the record goes to the block itself. The
// position is that of the outer edge, so the left and top wrap distances come off: 400 - 100 = 300
// and 300 - 50 = 250, while width and height stay those of the frame.
TEST_F(TextFrames, AFrameMovingWithTheTextGoesToTheBlocksSecondSectionWithItsNames) {
  auto f = StoryFrame({"moving"}, CFIShape::kAnchored);
  f->nameAtom = importer.m_objectNames.Add(u"Text Box 1");
  f->layoutPos[0] = 400;
  f->layoutPos[1] = 300;
  f->wrapDistance = {100, 50, 100, 50};
  f->zOrder = 3;
  f->anchorCharPos = 2;
  auto block = MakeEmptyBlock();
  ASSERT_TRUE(WriteTextFrame(importer, f.get(), block.get()));
  EXPECT_TRUE(f->flags & CFIShape::kStringsInBlock);
  TextBlockView view;
  // Strings are collected only on request, and the name is needed here. The record refers to it by
  // a number counted from 1, so the first string is 1.
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()), TextBlockView::kCollectStrings);
  ASSERT_EQ(view.Strings().size(), 1u);
  EXPECT_EQ(view.Strings()[0], u"Text Box 1");
  const auto r = view.Records(S::kV1Objects);
  ASSERT_GE(r.size(), kV1HeaderSize);
  EXPECT_EQ(le::U16(r, kV1Kind), CFIShape::kKindTextFrame);
  EXPECT_EQ(le::U16(r, kV1AnchorPos), 2u);
  EXPECT_EQ(le::I32(r, kV1X), 300);
  EXPECT_EQ(le::I32(r, kV1Y), 250);
  EXPECT_EQ(le::U32(r, kV1Width), 2880u);
  EXPECT_EQ(le::U32(r, kV1Height), 1440u);
  EXPECT_EQ(le::U16(r, kV1Name), 1u);
  EXPECT_EQ(le::U32(r, kV1ZOrder), 3u);
  EXPECT_EQ(le::U16(r, kV1Transparency), 0u);
  const std::uint32_t length = le::U32(r, kV1BodyLength);
  ASSERT_EQ(r.size(), kV1HeaderSize + length);
  EXPECT_EQ(ReadNested(r.subspan(kV1HeaderSize)).text.substr(0, 6), u"moving");
}

TEST_F(TextFrames, TheBlockLayoutWritesItsTextFrames) {
  auto f = StoryFrame({"laid out"}, CFIShape::kInline);
  f->anchorCharPos = 1;
  auto block = MakeEmptyBlock();
  block->m_objects = {f};
  // Goes through the general block layout instead of calling WriteTextFrame directly; the used-up
  // blocks below show that the frame was really written.
  LayoutBlockObjects(&importer, block.get(), 1);
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()));
  EXPECT_EQ(view.Count(4), 1u);
  EXPECT_TRUE(f->textBlocks.empty());
}

TEST_F(TextFrames, AnObjectAnchorIsCountedUnlessTheStoryTakesNoText) {
  NewStory(importer);
  // The flag is cleared so that the new story accepts text; with it set, the call has to fail and
  // change neither the text nor the anchor count.
  importer.m_stateFlags &= ~kStoryEnded;
  const std::uint32_t before = importer.m_story->TextLength();
  ASSERT_TRUE(AppendObjectAnchor(importer));
  EXPECT_EQ(importer.m_story->TextLength(), before + 1);
  EXPECT_EQ(importer.m_story->m_text.back(), blk::kAnchorFirst);
  EXPECT_EQ(importer.m_story->m_anchorCount, 1u);
  importer.m_stateFlags |= kStoryEnded;
  EXPECT_FALSE(AppendObjectAnchor(importer));
  EXPECT_EQ(importer.m_story->TextLength(), before + 1);
  EXPECT_EQ(importer.m_story->m_anchorCount, 1u);
  // Drops the story opened by this test, so that none is left open when the fixture is torn down.
  importer.m_story.reset();
}

}  // namespace
}  // namespace ql

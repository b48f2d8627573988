// BlockObjectLayoutTest.cpp - where a committed block's frames go: z-order ranks, the header
// fit, host position codes of floating frames and groups, offsets of frames that move with
// the text, and the records written for them (version 0 in the text, version 1 in the block,
// version 2 in the object table or a header slot), with the object table kept right when body
// characters are deleted.
#include "import/drawing/BlockObjectLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"
#include "import/drawing/ObjectPositions.h"
#include "import/drawing/ZOrder.h"

namespace ql {
namespace {

using Bytes = std::vector<std::uint8_t>;
using S = BlockSection;
const Bytes kPng = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3, 4};

std::shared_ptr<CFIShape> Frame(std::uint32_t flags, std::uint32_t z = 0, std::uint32_t wrap = 2) {
  auto f = std::make_shared<CFIShape>();
  f->flags = flags;
  f->zOrder = z;
  f->wrapMode = wrap;
  return f;
}

// The block shares ownership of the frames with the caller, so a test can still inspect its own
// pointers after the layout has changed them.
std::shared_ptr<TBlock> BlockWith(std::vector<std::shared_ptr<CFIShape>> frames) {
  auto b = MakeEmptyBlock();
  b->m_objects = std::move(frames);
  return b;
}

// Ranks behind the text are negative but live in an unsigned field, so they have to be cast back
// before they are compared.
std::int32_t Rank(const std::shared_ptr<CFIShape>& f) { return static_cast<std::int32_t>(f->zOrder); }

std::shared_ptr<CObject> Picture(std::uint32_t width, std::uint32_t height) {
  auto p = std::make_shared<CObject>();
  p->kind = objrec::kKindPicture;
  p->imageKind = 63;
  p->pictureBuffer.Assign(kPng.data(), kPng.size());
  // The data view points into the picture's own buffer, so the buffer must be filled first and not
  // be refilled afterwards.
  p->pictureData = {p->pictureBuffer.Data(), static_cast<std::uint32_t>(kPng.size())};
  p->width = width;
  p->height = height;
  return p;
}

// A frame holding a picture, sized w x h at (x, y), against the given bases.
std::shared_ptr<CFIShape> PictureFrame(std::uint32_t flags, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  auto f = Frame(flags | CFIShape::kAnchored);
  f->kind = objrec::kKindPicture;
  f->rect = {x, y, x + w, y + h};
  // The natural size stays 0 unless a test sets it on the payload. With 0 the records take their
  // size from the frame's rectangle; with a real size they carry that size and a scale.
  f->anchoredPayload = Picture(0, 0);
  f->anchorCharPos = 1;
  return f;
}

// Text area of this page, used in the sums below: 12240 - 2 * 1800 = 8640 twips wide. A page
// position becomes a position in the text by subtracting the left margin of 1800.
SectionRecord Letter() {
  SectionRecord s;
  s.pageWidth = 12240;
  s.pageHeight = 15840;
  s.leftMargin = s.rightMargin = 1800;
  s.topMargin = s.bottomMargin = 1440;
  return s;
}

TEST(ZOrder, RanksBehindWrappingAndFront) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> frames;  // flags, raw, wrap
    std::vector<std::int32_t> ranks;
  };
  const std::uint32_t behind = CFIShape::kBehindText;
  // Frames behind the text with wrap mode 3 get negative ranks that end at -1. Those behind the
  // text that do wrap get positive ranks, but below the front frames: raw 5 behind still ranks
  // under raw 1 in front. Equal raw values keep their document order, and inline frames neither
  // change nor use up a rank.
  const Case cases[] = {
      {"FrontInRawOrder", {{0, 300, 2}, {0, 100, 2}, {0, 300, 2}}, {2, 1, 3}},
      {"BehindWithoutWrapBelowFront", {{behind, 7, 3}, {0, 9, 2}}, {-1, 1}},
      {"WrappingBehindAboveNotWrapping", {{behind, 5, 2}, {behind, 3, 3}, {0, 1, 2}}, {1, -1, 2}},
      {"ThreeBehindWithoutWrapEndAtMinusOne", {{behind, 9, 3}, {behind, 1, 3}, {behind, 5, 3}}, {-1, -3, -2}},
      {"InlineKeepsItsValue", {{CFIShape::kInline, 42, 2}, {0, 7, 2}}, {42, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::shared_ptr<CFIShape>> frames;
    for (auto [flags, raw, wrap] : c.frames) frames.push_back(Frame(flags, raw, wrap));
    // The frames are split over two blocks to show that ranking runs across the whole document and
    // does not start again in each block.
    const std::vector<std::shared_ptr<TBlock>> blocks = {BlockWith({frames[0]}),
                                                         BlockWith({frames.begin() + 1, frames.end()})};
    AssignZOrder(nullptr, blocks, 1);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(Rank(frames[i]), c.ranks[i]) << i;
  }
}

TEST(ZOrder, GroupMembersShareTheGroupsValue) {
  auto group = Frame(CFIShape::kGroup, 10, 2);
  auto a = Frame(0, 99), b = Frame(0, 1), dropped = Frame(CFIShape::kDropped, 5);
  for (auto* c : {&a, &b, &dropped}) {
    (*c)->nestingLevel = 1;
    group->children.push_back(*c);
  }
  // Its raw value 11 lies just above the group's 10 but far below the 99 of the first member. It
  // still ranks third, because members are placed by the group's value and then by child order,
  // not by their own raw values. A dropped member keeps its value and takes no rank.
  auto after = Frame(0, 11);
  AssignZOrder(nullptr, std::vector{BlockWith({group, after})}, 1);
  EXPECT_EQ(Rank(a), 1);
  EXPECT_EQ(Rank(b), 2);
  EXPECT_EQ(Rank(after), 3);
  EXPECT_EQ(Rank(dropped), 5);
  EXPECT_EQ(group->zOrder, 10u);

  // Behind the text without wrapping, the members do not wrap either.
  auto back = Frame(CFIShape::kGroup | CFIShape::kBehindText, 4, 3);
  auto m = Frame(0, 0, 2);
  m->nestingLevel = 1;
  back->children.push_back(m);
  AssignZOrder(nullptr, std::vector{BlockWith({back})}, 1);
  EXPECT_EQ(m->wrapMode, 3u);
  EXPECT_EQ(Rank(m), -1);
}

TEST(ZOrder, CollectFramesPutsDescendantsBehindTheirGroup) {
  auto g = Frame(CFIShape::kGroup), inner = Frame(CFIShape::kGroup), leaf = Frame(0), sibling = Frame(0);
  inner->children.push_back(leaf);
  g->children = {inner, sibling};
  std::vector<CFIShape*> out;
  // The result is depth first, with children in their stored order. It holds raw pointers, so the
  // frames must outlive it; the dropped frame is a temporary that ends with this statement, which
  // does no harm as it is not collected.
  CollectFrames({Frame(CFIShape::kDropped), g}, &out);
  EXPECT_EQ(out, (std::vector<CFIShape*>{g.get(), inner.get(), leaf.get(), sibling.get()}));
}

TEST(HeaderFooterFit, TallFrameMovingWithTextIsDropped) {
  CWpxImporter importer;
  importer.m_importSections.resize(1);  // 15840 twips high
  struct Case {
    const char* name;
    std::uint32_t storyKind, flags;
    std::int32_t top, height;
    bool kept;
  };
  // Half of the page height is 7920 twips, and the limit applies to the frame's bottom edge, not
  // to its height alone. A bottom at exactly 7920 still fits, while 7000 + 1000 = 8000 does not.
  // Floating frames and body frames are not held to it.
  const Case cases[] = {
      {"TallerThanHalfThePage", 2, 0, 0, 9000, false},
      {"FloatingStays", 2, CFIShape::kFloating, 0, 9000, true},
      {"HalfFits", 2, 0, 0, 7920, true},
      {"BottomBelowHalf", 2, 0, 7000, 1000, false},
      {"BodyFrameStays", 0, 0, 0, 9000, true},
      {"DroppedAlready", 2, CFIShape::kDropped, 0, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Frame(c.flags);
    f->storyKind = c.storyKind;
    f->rect = {0, c.top, 100, c.top + c.height};
    EXPECT_EQ(CheckHeaderFooterObjectFits(importer, f.get()), c.kept);
    // The check also has a side effect: a header frame that was not dropped before the call loses
    // its wrapping, whatever the answer. The frames start with wrap mode 2, so the 3 comes from
    // the call.
    if (c.storyKind == 2 && !(c.flags & CFIShape::kDropped)) { EXPECT_EQ(f->wrapMode, 3u); }
  }
  EXPECT_TRUE(CheckHeaderFooterObjectFits(importer, nullptr));
}

TEST(AnchorPosition, SingleFramesKeepCodesForTheHost) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  auto block = MakeEmptyBlock();
  block->m_firstChar = 40;
  struct Case {
    const char* name;
    std::int32_t baseH, alignH, pctH, baseV, alignV, pctV;
    std::uint16_t codeH, codeV;
    std::int32_t x, y;
  };
  const std::int32_t u = CFIShape::kUnsetPercent;
  // In the codes the low byte tells the base and the high byte how the position is given: 0x101 is
  // an offset from the page, 0x102 an offset from the margin, 0x201 a percentage of the page.
  // Percentages come in thousandths and leave in hundredths, so 25000 becomes 250. For the
  // paragraph base both positions become 0.
  const Case cases[] = {
      {"PercentOfThePage", 1, -1, 25000, 1, 0, u, 0x201, 0x101, 250, 200},
      {"OffsetFromTheMargin", 0, 0, u, 0, 0, u, 0x102, 0x102, 100, 200},
      {"AlignedRightInTheRightMargin", 5, 3, u, 4, 2, u, 0x808, 0x1004, 100, 200},
      {"InsideAndOutsideMargins", 7, 4, u, 7, 5, u, 0x410, 0x820, 100, 200},
      {"ParagraphBaseStandsInText", 2, 0, u, 2, 0, u, 0x102, 0x102, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = Frame(CFIShape::kFloating);
    f->rect = {100, 200, 1100, 700};
    f->anchorCharPos = 3;
    f->posRelFromH = c.baseH, f->posAlignH = c.alignH, f->posPctH = c.pctH;
    f->posRelFromV = c.baseV, f->posAlignV = c.alignV, f->posPctV = c.pctV;
    ComputeAnchorPosition(&importer, f.get(), block.get(), false);
    EXPECT_EQ(f->hostPosCodeH, c.codeH);
    EXPECT_EQ(f->hostPosCodeV, c.codeV);
    EXPECT_EQ(f->layoutPos[0], c.x);
    EXPECT_EQ(f->layoutPos[1], c.y);
    // The anchor is stored relative to the block, and the layout turns it into a document
    // position: 40 + 3 = 43.
    EXPECT_EQ(f->layoutWord4, 43u);
  }
}

TEST(AnchorPosition, FloatingGroupIsResolvedOntoThePage) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  auto block = MakeEmptyBlock();
  struct Case {
    const char* name;
    std::int32_t base, align;
    std::int32_t x;
    std::uint16_t code;
  };
  // Unlike a single frame, a group has its alignment worked out here, so its codes are of the
  // offset kind. The group is 2000 wide: centred on the page it stands at (12240 - 2000) / 2 =
  // 5120, and right-aligned in a margin of 1800 it starts at -200.
  const Case cases[] = {
      {"CentredOnThePage", 1, 2, (12240 - 2000) / 2, 0x101},
      {"LeftOfThePage", 1, 1, 0, 0x101},
      {"RightInTheInsideMargin", 7, 3, 1800 - 2000, 0x110},
      {"RightInTheOutsideMargin", 6, 3, 1800 - 2000, 0x120},
      {"PercentOfTheMargin", 0, -1, 8640 * 10 / 100, 0x102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto g = Frame(CFIShape::kGroup | CFIShape::kFloating, 0, 3);
    g->rect = {500, 600, 2500, 1600};
    g->childRect = {0, 0, 2000, 1000};
    g->posRelFromH = c.base, g->posAlignH = c.align;
    g->posPctH = c.align < 0 ? 10000 : CFIShape::kUnsetPercent;
    g->posRelFromV = 1, g->posAlignV = 0;
    auto child = PictureFrame(CFIShape::kFloating, 100, 50, 400, 300);
    // The parent link is a plain pointer while the group owns the child, so there is no ownership
    // cycle; the group has to stay alive as long as the link is used.
    child->parent = g.get();
    g->children.push_back(child);
    // The group's position has to be computed before the frame is prepared, since the children are
    // placed from it. The child at (100, 50) ends at the group's new left edge plus 100 and at 600
    // + 50 = 650 from the top.
    ComputeAnchorPosition(&importer, g.get(), block.get(), true);
    PrepareFloatingFrame(g.get());
    EXPECT_EQ(g->hostPosCodeH, c.code);
    EXPECT_EQ(g->layoutPos[0], c.x);
    EXPECT_EQ(g->rect.left, c.x);
    EXPECT_EQ(g->rect.right, c.x + 2000);
    // The child stands at its place in the group and carries the group's codes.
    EXPECT_EQ(child->rect.left, c.x + 100);
    EXPECT_EQ(child->rect.top, 650);
    EXPECT_EQ(child->layoutPos[0], c.x + 100);
    EXPECT_EQ(child->hostPosCodeH, c.code);
    EXPECT_EQ(child->hostPosCodeV, 0x101);
  }
}

TEST(AnchorPosition, GroupHandsItsWrappingToTheFirstPicture) {
  auto g = Frame(CFIShape::kGroup | CFIShape::kFloating, 0, 2);
  g->rect = {1000, 1000, 3000, 2000};
  g->childRect = {0, 0, 2000, 1000};
  g->wrapDistance = {100, 100, 100, 100};
  auto empty = Frame(CFIShape::kFloating);
  empty->rect = {0, 0, 10, 10};
  auto pic = PictureFrame(CFIShape::kFloating, 200, 0, 1000, 1000);
  pic->wrapDistance = {50, 500, 50, 50};
  // The member without a picture comes first on purpose: it has to be passed over when the
  // wrapping is handed on.
  g->children = {empty, pic};
  PrepareFloatingFrame(g.get());
  EXPECT_EQ(empty->wrapDistance.left, 0u);  // members lose their own distances
  // The picture's distances grow to cover the whole group. It stands at 1200 to 2200 inside 1000
  // to 3000, so the left distance is 100 + 200 = 300 and the right one 100 + 800 = 900. Its own
  // distances of 50 and 500 are replaced.
  EXPECT_EQ(pic->wrapDistance.left, 100u - 1000 + 1200);
  EXPECT_EQ(pic->wrapDistance.top, 100u);
  EXPECT_EQ(pic->wrapDistance.right, 100u + 3000 - 2200);
  EXPECT_EQ(pic->wrapDistance.bottom, 100u);
  EXPECT_EQ(pic->wrapMode, 2u);
}

TEST(PositionsInText, FramesSharingAnAnchorKeepTheirDistance) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  auto a = PictureFrame(0, 0, 1440, 500, 500), b = PictureFrame(0, 0, 4320, 500, 500);
  for (auto* f : {&a, &b}) (*f)->posRelFromV = 0, (*f)->posAlignV = 0, (*f)->posRelFromH = 0, (*f)->posAlignH = 0;
  auto block = BlockWith({a, b});
  PositionFramesInText(&importer, block.get());
  // Both frames are anchored at the same character, so the upper one becomes the zero point and
  // the lower one keeps the difference: 4320 - 1440 = 2880.
  EXPECT_EQ(a->layoutPos[1], 0);
  EXPECT_EQ(b->layoutPos[1], 2880);
  EXPECT_TRUE(a->flags & CFIShape::kMovesWithText);
}

TEST(PositionsInText, HorizontalBasesAndAlignmentWords) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  struct Case {
    const char* name;
    std::int32_t base, align, pct;
    std::int32_t x;
    std::uint32_t word;
  };
  const std::int32_t u = CFIShape::kUnsetPercent;
  // Results are measured from the left edge of the text, so PageRight subtracts the margin: 12240
  // - 1000 - 1800 = 9440. Alignment to the margin, page or column replaces the frame's own offset
  // of 300, while the two side-margin rows and the percentage row add to it. An alignment word is
  // produced for the column base but not for the others, and the position is computed even when
  // there is a word.
  const Case cases[] = {
      {"MarginOffset", 0, 0, u, 300, 0},
      {"MarginCentred", 0, 2, u, (8640 - 1000) / 2, 0},
      {"PageRight", 1, 3, u, 12240 - 1000 - 1800, 0},
      {"ColumnLeftIsAWord", 2, 1, u, 0, 2},
      {"ColumnCentredIsAWord", 2, 2, u, (8640 - 1000) / 2, 8},
      {"ColumnRightIsAWord", 2, 3, u, 8640 - 1000, 4},
      {"InsideMarginIsTheLeftOne", 7, 3, u, 300 - 1000, 0},
      {"OutsideMarginIsTheRightOne", 6, 1, u, 300 + 8640, 0},
      {"PercentOfTheColumn", 2, -1, 50000, 300 + 4320, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = PictureFrame(0, 300, 0, 1000, 400);
    f->posRelFromH = c.base, f->posAlignH = c.align, f->posPctH = c.pct;
    f->posRelFromV = 2, f->posAlignV = 0;
    auto block = BlockWith({f});
    PositionFramesInText(&importer, block.get());
    EXPECT_EQ(f->layoutPos[0], c.x);
    EXPECT_EQ(f->layoutWord1, c.word);
  }
}

TEST(SectionValues, ColumnGapsWiderThanTheTextLeaveNoColumn) {
  CWpxImporter importer;
  SectionRecord s = Letter();
  s.columnCount = 3;
  s.options = SectionRecord::kEqualColumns;
  s.columnSpaces[0] = 720;
  importer.m_sections.push_back(s);
  // Three columns have two gaps, so 2 * 720 comes off the text width before dividing: 7200 / 3 =
  // 2400.
  EXPECT_EQ(SectionValues(&importer, 0, 0).columnWidth, (8640 - 1440) / 3);
  EXPECT_EQ(SectionValues(&importer, 0, 2).columnWidth, 8640);  // a header measures the text
  importer.m_sections[0].columnSpaces[0] = 5000;
  // Two gaps of 5000 exceed the 8640 of text; the width stops at 0 instead of turning negative,
  // which would upset later position sums.
  EXPECT_EQ(SectionValues(&importer, 0, 0).columnWidth, 0);
  importer.m_sections[0].options = 0;
  importer.m_sections[0].columnSpaces[0] = 720;
  // Without the equal-columns option the division is not used, so the gap of 720 that gave 2400
  // above now gives 0.
  EXPECT_EQ(SectionValues(&importer, 0, 0).columnWidth, 0);
}

TEST(BlockLayout, FloatingPictureBecomesAnAnchoredRecord) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  auto f = PictureFrame(CFIShape::kFloating, 720, 360, 2880, 1440);
  f->posRelFromH = 1, f->posAlignH = 0, f->posRelFromV = 1, f->posAlignV = 0;
  f->zOrder = 3;
  f->wrapMode = 1;
  f->wrapDistance = {10, 20, 30, 40};
  f->alpha = 0x8000;
  f->nameAtom = importer.m_objectNames.Add(u"Logo");
  f->titleAtom = importer.m_objectTitles.Add(u"T");
  f->anchoredPayload->width = 1440;
  f->anchoredPayload->height = 1440;
  auto block = BlockWith({f});
  block->m_firstChar = 100;
  LayoutBlockObjects(&importer, block.get(), 1);
  ASSERT_EQ(importer.m_objectRecords.size(), 1u);
  // The layout releases the picture once its record has been written, so anything needed from the
  // payload must be read before this call.
  EXPECT_FALSE(f->anchoredPayload);
  // This is a view into the importer's record, valid only while that record is neither resized nor
  // moved.
  const std::span<const std::uint8_t> r(importer.m_objectRecords[0].Data(), importer.m_objectRecords[0].Size());
  using namespace objrec;
  EXPECT_EQ(le::U16(r, kV2Kind), kKindPicture);
  // The record numbers its wrap modes differently from the frame: mode 1 is written as 2.
  EXPECT_EQ(le::U16(r, kV2Wrap), 2);
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(r, kV2X)), 720);
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(r, kV2Y)), 360);
  EXPECT_EQ(le::U16(r, kV2ScaleX), 200);  // 2880 wide against 1440 natural
  EXPECT_EQ(le::U16(r, kV2ScaleY), 100);
  EXPECT_EQ(le::U16(r, kV2WrapDistance + 6), 40);
  const std::uint32_t anchorLength = le::U32(r, kV2AnchorBlockLength);
  // Texts are stored as 16-bit units with a terminator: "Logo" takes 5 and "T" takes 2. The absent
  // description takes none, not even a terminator. The title therefore starts 5 units, or 10
  // bytes, after the block's head.
  ASSERT_EQ(anchorLength, kAnchorBlockHead + 2 * (5 + 2));
  EXPECT_EQ(kV2HeaderSize + le::U32(r, kV2RestLength), r.size());
  // The anchor block closes the record, after picture data of varying length, so it is found by
  // counting back from the end.
  const auto a = r.subspan(r.size() - anchorLength);
  EXPECT_EQ(le::U32(a, kAnchorNameLength), 5u);
  EXPECT_EQ(le::U32(a, kAnchorZOrder), 3u);
  // The exact result is 127.5, and MulDiv rounds it up.
  EXPECT_EQ(le::U16(a, kAnchorTransparency), 128);  // MulDiv(0x8000, 255, 0x10000)
  EXPECT_EQ(le::U32(a, kAnchorWidth), 1440u);
  EXPECT_EQ(le::U32(a, kAnchorCharPos), 101u);
  EXPECT_EQ(le::U16(a, kAnchorPosCodeH), 0x101);
  EXPECT_EQ(le::U16(a, kAnchorPosCodeV), 0x101);
  EXPECT_EQ(le::U16(a, kAnchorTitleLength), 2);
  EXPECT_EQ(le::U16(a, kAnchorDescriptionLength), 0);
  EXPECT_EQ(le::U16(a, kAnchorBlockHead), u'L');
  EXPECT_EQ(le::U16(a, kAnchorBlockHead + 10), u'T');
}

TEST(BlockLayout, AnchorBlockTextsAreCutToTheirLengthField) {
  CWpxImporter importer;
  auto f = Frame(0);
  // The text is longer than a 16-bit length can express. Stored length and written characters must
  // be cut alike, or a reader would look for whatever follows at the wrong place.
  f->titleAtom = importer.m_objectTitles.Add(std::u16string(70000, u'x'));
  std::vector<std::uint8_t> block;
  const std::uint32_t size = BuildAnchorBlock(importer, f.get(), &block);
  EXPECT_EQ(le::U16(block, objrec::kAnchorTitleLength), 0xFFFF);
  EXPECT_EQ(size, objrec::kAnchorBlockHead + 2u * 0xFFFF);
  EXPECT_EQ(block.size(), size);
}

TEST(BlockLayout, PictureMovingWithTextGoesToTheBlocksSecondSection) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  auto f = PictureFrame(0, 300, 200, 2880, 720);
  f->posRelFromH = 2, f->posAlignH = 3, f->posRelFromV = 2, f->posAlignV = 0;
  f->wrapDistance = {100, 50, 0, 0};
  f->descriptionAtom = importer.m_objectDescriptions.Add(u"alt");
  f->anchoredPayload->width = 1440;
  f->anchoredPayload->height = 720;
  auto block = BlockWith({f});
  LayoutBlockObjects(&importer, block.get(), 1);
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()), TextBlockView::kCollectStrings);
  ASSERT_EQ(view.Section(S::kV1Objects).count, 1u);
  const auto r = view.Records(S::kV1Objects);
  using namespace objrec;
  EXPECT_EQ(le::U16(r, kV1Kind), kKindPicture);
  // The wrap distances on the left and top are taken off the position, so the record gives the
  // outer corner of the wrapped area: 8640 - 2880 - 100 = 5660 across and 200 - 50 = 150 down.
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(r, kV1X)), 8640 - 2880 - 100);
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(r, kV1Y)), 200 - 50);
  EXPECT_EQ(le::U32(r, kV1Width), 1440u);
  EXPECT_EQ(le::U16(r, kV1ScaleX), 200);
  EXPECT_EQ(le::U16(r, kV1ScaleY), 100);
  EXPECT_EQ(le::U16(r, kV1Alignment), 4);
  std::u16string alt;
  // The record holds a number that refers to the block's string list, not the text itself, which
  // is why the view was parsed with kCollectStrings.
  ASSERT_TRUE(view.GetString(le::U16(r, kV1Description), &alt));
  EXPECT_EQ(alt, u"alt");
  EXPECT_EQ(le::U32(r, kV1BodyLength), r.size() - kV1HeaderSize);
}

TEST(BlockLayout, PicturesMovingWithTextKeepTheirOrderAndNames) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  std::vector<std::shared_ptr<CFIShape>> frames;
  for (std::int32_t i = 0; i < 3; ++i) {
    // The differing widths identify the frames, so the loop below can prove that the records keep
    // the order of the frames.
    auto f = PictureFrame(0, 0, 0, 1000 + 100 * i, 500);
    f->posRelFromH = 2, f->posAlignH = 0, f->posRelFromV = 2, f->posAlignV = 0;
    f->nameAtom = importer.m_objectNames.Add(i == 1 ? u"same" : u"Pic " + std::u16string(1, char16_t(u'0' + i)));
    // The third frame drops the name it was just given, "Pic 2". That name stays in the importer's
    // table but no frame uses it, and the block's string list does not receive it.
    if (i == 2) f->nameAtom = importer.m_objectNames.Add(u"same");
    frames.push_back(f);
  }
  auto block = BlockWith(frames);
  LayoutBlockObjects(&importer, block.get(), 1);
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()), TextBlockView::kCollectStrings);
  ASSERT_EQ(view.Section(S::kV1Objects).count, 3u);
  auto r = view.Records(S::kV1Objects);
  std::vector<std::u16string> names;
  for (std::uint32_t width : {1000u, 1100u, 1200u}) {
    ASSERT_GE(r.size(), objrec::kV1HeaderSize);
    EXPECT_EQ(le::U32(r, objrec::kV1Width), width);
    std::u16string name;
    view.GetString(le::U16(r, objrec::kV1Name), &name);
    names.push_back(name);
    // Records vary in length, so the next one is reached through the header size plus the stored
    // body length. The size check at the top of the loop keeps the header reads inside the
    // section.
    r = r.subspan(objrec::kV1HeaderSize + le::U32(r, objrec::kV1BodyLength));
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Pic 0", u"same", u"same"}));
  EXPECT_EQ(view.Strings().size(), 2u);  // one string for the name both share
}

TEST(BlockLayout, FrameStandingInTextBecomesAnInlineObject) {
  CWpxImporter importer;
  auto f = PictureFrame(CFIShape::kStandsInText, 0, 0, 1440, 720);
  auto later = PictureFrame(0, 0, 0, 100, 100);  // anchored at the same character, not inline
  auto block = BlockWith({f, later});
  const std::uint32_t last = block->m_lastChar;
  LayoutBlockObjects(&importer, block.get(), 1);
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), block->m_bytes.Size()));
  // Anchor positions within a block count from 1: the frame anchored at 1 puts its placeholder
  // character at index 0 of the text. The block's last character moves by one in step with it.
  EXPECT_EQ(view.Text().substr(0, 1), std::u16string_view(u"\u0001"));
  EXPECT_EQ(view.Count(4), 1u);
  EXPECT_EQ(block->m_lastChar, last + 1);
  EXPECT_TRUE(f->flags & CFIShape::kWrittenInline);
  const auto ext = view.Records(S::kObjectExt);
  ASSERT_EQ(ext.size(), blk::kObjectExtSize);
  EXPECT_EQ(le::U32(ext, blk::kObjectExtValue1), 1440u);
  EXPECT_EQ(le::U32(ext, blk::kObjectExtValue2), 720u);
  EXPECT_EQ(later->anchorCharPos, 1u);  // not inline: it stays
}

TEST(BlockLayout, InlineInsertMovesOnlyUnwrittenInlineFramesAtThePosition) {
  auto atInline = Frame(CFIShape::kInline), atWritten = Frame(CFIShape::kInline | CFIShape::kWrittenInline),
       atOther = Frame(0), after = Frame(0), child = Frame(CFIShape::kInline);
  atInline->anchorCharPos = atWritten->anchorCharPos = atOther->anchorCharPos = 1;
  after->anchorCharPos = 2;
  after->children.push_back(child);
  child->anchorCharPos = 2;
  auto block = BlockWith({atInline, atWritten, atOther, after});
  // Inserting at position 1 moves everything anchored further on, children included. At the
  // position itself an inline frame still waiting to be written moves along, so that it lands
  // after the new object; one already written belongs to a character in place and must stay.
  InsertInlineObject(block.get(), 0, 1, 0, 0, 0, 0x10000, 10, 10, false);
  EXPECT_EQ(atInline->anchorCharPos, 2u);
  EXPECT_EQ(atWritten->anchorCharPos, 1u);
  EXPECT_EQ(atOther->anchorCharPos, 1u);
  EXPECT_EQ(after->anchorCharPos, 3u);
  EXPECT_EQ(child->anchorCharPos, 3u);
}

TEST(BlockLayout, HeaderFrameGoesToItsSlotWithoutWrapping) {
  for (const bool ours : {false, true}) {
    SCOPED_TRACE(ours ? "written by this filter" : "other producer");
    CWpxImporter importer;
    if (ours) importer.m_stateFlags |= 0x400;
    importer.m_sections.push_back(Letter());
    // The current section is a pointer into the vector, so no section may be added after this
    // line.
    importer.m_currentSection = &importer.m_sections[0];
    auto f = PictureFrame(CFIShape::kFloating, 0, 0, 500, 500);
    f->storyKind = 2;
    f->storySlot = 1;
    f->wrapMode = 2;
    f->posRelFromH = 1, f->posRelFromV = 1;
    auto block = BlockWith({f});
    const std::uint32_t before = importer.m_sections[0].RecordSize();
    LayoutBlockObjects(&importer, block.get(), 0);
    const SectionRecord& s = importer.m_sections[0];
    ASSERT_EQ(s.slotObjects[1].size(), 1u);
    ASSERT_EQ(s.slotFrames[1].size(), 1u);
    EXPECT_EQ(f->layoutWord3, 1u);
    EXPECT_TRUE(importer.m_objectRecords.empty());
    const auto r = std::span<const std::uint8_t>(s.slotObjects[1][0].Data(), s.slotObjects[1][0].Size());
    // The same frame with wrap mode 2 is written with 3 or 1, depending on the state flag set
    // above; neither outcome keeps the wrapping that the frame asked for.
    EXPECT_EQ(le::U16(r, objrec::kV2Wrap), ours ? 3 : 1);
    // The slot's count includes two bytes beyond the record, and the section record grows by the
    // same amount. The two must agree, as must the flag and the mask bit that announce the slot.
    EXPECT_EQ(s.slotCounts[1], r.size() + 2);
    EXPECT_EQ(s.RecordSize(), before + r.size() + 2);
    EXPECT_TRUE(s.Flags() & sec::kObjectFlag[1]);
    EXPECT_TRUE(s.slotMask & sec::kBlockFlag[1]);
    const auto a = r.subspan(r.size() - le::U32(r, objrec::kV2AnchorBlockLength));
    EXPECT_EQ(le::U16(a, objrec::kAnchorPosCodeH), 0);  // header objects carry no codes
  }
}

TEST(BlockLayout, GroupWritesOneRecordPerPicture) {
  CWpxImporter importer;
  importer.m_sections.push_back(Letter());
  auto g = Frame(CFIShape::kGroup | CFIShape::kFloating, 0, 2);
  g->rect = {0, 0, 2000, 1000};
  g->childRect = {0, 0, 2000, 1000};
  g->posRelFromH = 1, g->posRelFromV = 1, g->posAlignH = 0, g->posAlignV = 0;
  auto inner = Frame(CFIShape::kGroup | CFIShape::kFloating, 0, 2);
  inner->rect = inner->childRect = {0, 0, 1000, 1000};
  // Gives the outer and the inner group one picture each. The inner group is attached afterwards,
  // and the expected total of two shows that nested groups are followed and that groups write no
  // record of their own.
  for (auto* parent : {&g, &inner}) {
    auto pic = PictureFrame(CFIShape::kFloating, 0, 0, 500, 500);
    pic->parent = parent->get();
    (*parent)->children.push_back(pic);
  }
  inner->parent = g.get();
  g->children.push_back(inner);
  auto block = BlockWith({g});
  LayoutBlockObjects(&importer, block.get(), 1);
  EXPECT_EQ(importer.m_objectRecords.size(), 2u);
}

// An anchored record whose anchor block says the anchor character.
CSharedBuffer AnchoredRecord(std::uint32_t anchor, bool withBlock = true) {
  std::vector<std::uint8_t> r(objrec::kV2HeaderSize + (withBlock ? objrec::kAnchorBlockHead : 0), 0);
  if (withBlock) {
    le::PutU32(r, objrec::kV2AnchorBlockLength, objrec::kAnchorBlockHead);
    le::PutU32(r, objrec::kV2RestLength, objrec::kAnchorBlockHead);
    // With no picture data in between, the anchor block directly follows the header, so the anchor
    // can be written at a fixed offset. AnchorOf relies on the same layout and answers 0xFFFFFFFF
    // for a record that has no anchor block.
    le::PutU32(r, objrec::kV2HeaderSize + objrec::kAnchorCharPos, anchor);
  }
  CSharedBuffer b;
  b.Assign(r.data(), r.size());
  return b;
}
std::uint32_t AnchorOf(const CSharedBuffer& b) {
  const std::span<const std::uint8_t> r(b.Data(), b.Size());
  return r.size() > objrec::kV2HeaderSize ? le::U32(r, objrec::kV2HeaderSize + objrec::kAnchorCharPos) : 0xFFFFFFFF;
}

TEST(RemoveObjectRecords, DeletedAnchorsGoLaterOnesMoveDown) {
  CWpxImporter importer;
  for (std::uint32_t a : {0u, 9u, 10u, 14u, 20u}) importer.m_objectRecords.push_back(AnchoredRecord(a));
  importer.m_objectRecords.push_back(AnchoredRecord(12, false));
  // Both ends of the range are included: the anchors 10 and 14 go, and 20 moves down by the five
  // deleted characters to 15. The record without an anchor block names no character, so it is kept
  // as it is.
  RemoveObjectRecordsInRange(&importer, 10, 14);
  std::vector<std::uint32_t> anchors;
  for (const auto& r : importer.m_objectRecords) anchors.push_back(AnchorOf(r));
  EXPECT_EQ(anchors, (std::vector<std::uint32_t>{0, 9, 15, 0xFFFFFFFF}));

  // Not while another story than the body is being built.
  importer.m_story = std::make_unique<CStory>(&importer);
  importer.m_story->m_kind = 2;
  // The range would cover all the remaining anchors. Character positions in another story are
  // unrelated to those of the body, so a deletion there must leave the table alone.
  RemoveObjectRecordsInRange(&importer, 0, 100);
  EXPECT_EQ(importer.m_objectRecords.size(), 4u);
}

}  // namespace
}  // namespace ql

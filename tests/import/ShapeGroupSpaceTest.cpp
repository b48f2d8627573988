// ShapeGroupSpaceTest.cpp - group members taken from the group's child space into its parent
// space, members placed from their transforms, the East Asian flow flag of a shape, and the
// canvas's background fill and whole-canvas line.
#include "import/drawing/ShapeGroupSpace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HandlerWalk.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/ShapeModel.h"

namespace ql {
namespace {

using ooxml::CT_GroupTransform2D;
using ooxml::CT_Transform2D;

constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";

// One number serves both axes, so a case that needs them to differ has to change the record
// afterwards, as wideOnly does with chExt.cy.
CT_GroupTransform2D Group(std::int64_t off, std::int64_t ext, std::int64_t chOff, std::int64_t chExt) {
  CT_GroupTransform2D g;
  g.off = {off, off};
  g.ext = {ext, ext};
  g.chOff = {chOff, chOff};
  g.chExt = {chExt, chExt};
  return g;
}

struct MapCase {
  const char* name;
  CT_GroupTransform2D group;
  // The first four numbers are the member's offset and extent in child space, the e-prefixed four
  // what they must be in the parent's space.
  std::int64_t x, y, cx, cy;
  std::int64_t ex, ey, ecx, ecy;
};
TEST(MapToParentSpace, MembersComeFromTheChildSpaceOntoTheGroupsBox) {
  CT_GroupTransform2D wideOnly = Group(1000, 1000, 0, 2000);
  wideOnly.chExt.cy = 0;  // no scaling down
  CT_GroupTransform2D noTransform;
  // An offset maps as off + (x - chOff) * ext / chExt, an extent by the scale alone. HalfScale
  // gives 1000 + 1000 * 1000 / 2000 = 1500 and an extent of 500. A child extent of 0 is not
  // divided by: wideOnly's y becomes 1000 + 1000 = 2000 at full size. In the rounding row 0.5 goes
  // to 1, -0.5 to -1, 1.5 to 2 and 2.5 to 3.
  const MapCase cases[] = {
      {"HalfScale", Group(1000, 1000, 0, 2000), 1000, 1000, 1000, 1000, 1500, 1500, 500, 500},
      {"ChildSpaceEqualsTheBoxOnlyMoves", Group(500, 4000, 500, 4000), 700, 900, 100, 200, 700, 900, 100, 200},
      {"ChildOffsetOnly", Group(3000, 4000, 1000, 4000), 1500, 1000, 10, 20, 3500, 3000, 10, 20},
      {"ChExtZeroLeavesThatAxisUnscaled", wideOnly, 1000, 1000, 1000, 1000, 1500, 2000, 500, 1000},
      {"RoundsHalfAwayFromZero", Group(0, 1, 0, 2), 1, -1, 3, 5, 1, -1, 2, 3},
      {"NoTransformChangesNothing", noTransform, 123, 456, 7, 8, 123, 456, 7, 8},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    CT_Transform2D t;
    t.off = {c.x, c.y};
    t.ext = {c.cx, c.cy};
    MapToParentSpace(c.group, t);
    EXPECT_EQ(t.off.x, c.ex);
    EXPECT_EQ(t.off.y, c.ey);
    EXPECT_EQ(t.ext.cx, c.ecx);
    EXPECT_EQ(t.ext.cy, c.ecy);
  }
}

TEST(PlaceFromTransform, RectangleAndPayloadSizeInTwips) {
  CT_Transform2D t;
  t.off = {635 * 100, 635 * 50 - 318};  // the second rounds down to 49
  // A twip is 635 EMU. The top of 31432 EMU is 49.4995 twips, hence 49, and the right and bottom
  // edges are the position plus the extent: 100 + 1440 and 49 + 720.
  t.ext = {635 * 1440, 635 * 720};
  CFIShape f;
  CObject p;
  PlaceFromTransform(t, f, &p);
  EXPECT_EQ(f.rect.left, 100);
  EXPECT_EQ(f.rect.top, 49);
  EXPECT_EQ(f.rect.right, 1540);
  EXPECT_EQ(f.rect.bottom, 769);
  EXPECT_EQ(p.width, 1440u);
  EXPECT_EQ(p.height, 720u);
  PlaceFromTransform(t, f, nullptr);  // a member without payload keeps only its rectangle
  EXPECT_EQ(f.rect.right, 1540);
}

TEST(PlaceGroupMember, PicturesAndShapesWithATransformAreMappedAndPlaced) {
  // In twips the group's box starts at 1000 and is 1000 wide, while its child space is 2000 wide.
  // A member at 1000 with size 1000 is halved and moved: it starts at 1500, is 500 wide and ends
  // at 2000.
  const CT_GroupTransform2D g = Group(635 * 1000, 635 * 1000, 0, 635 * 2000);
  const auto withTransform = [](auto& spPr) {
    spPr.xfrm = std::make_shared<CT_Transform2D>();
    spPr.xfrm->off = {635 * 1000, 635 * 1000};
    spPr.xfrm->ext = {635 * 1000, 635 * 1000};
  };
  CFIShape picture;
  picture.shapeType = kEl_pic;
  picture.pictureModel = std::make_shared<ooxml::CT_Picture>();
  picture.payload = std::make_shared<CObject>();
  withTransform(picture.pictureModel->spPr);
  CFIShape shape;
  shape.shapeType = kEl_wsp;
  shape.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
  withTransform(shape.shapeModel->spPr);
  // The picture keeps its transform in pictureModel and the shape in shapeModel, so both kinds go
  // through the same checks to show that PlaceGroupMember finds either one.
  for (CFIShape* f : {&picture, &shape}) {
    ASSERT_TRUE(PlaceGroupMember(&g, *f));
    EXPECT_EQ(f->rect.left, 1500);
    EXPECT_EQ(f->rect.top, 1500);
    EXPECT_EQ(f->rect.right, 2000);
    EXPECT_EQ(f->rect.bottom, 2000);
    // Because the transform itself is overwritten, a member should be mapped once per group level;
    // a second call with the same group would scale and shift the mapped values again.
    EXPECT_EQ(MemberTransform(*f)->off.x, 635 * 1500);  // rewritten in place
  }
  EXPECT_EQ(picture.payload->width, 500u);
  EXPECT_EQ(picture.payload->height, 500u);
  // Without a group transform only the member's own place counts.
  picture.pictureModel->spPr.xfrm->off = {635 * 10, 635 * 20};
  ASSERT_TRUE(PlaceGroupMember(nullptr, picture));
  EXPECT_EQ(picture.rect.left, 10);
  EXPECT_EQ(picture.rect.top, 20);
  // Members without a transform, or of another kind, stay where they are.
  CFIShape bare, other;
  bare.shapeType = kEl_wsp;
  bare.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
  bare.rect = {1, 2, 3, 4};
  other.shapeType = kEl_wgp;
  // False reports that nothing was placed: bare has a model but no xfrm, and kEl_wgp is a kind
  // this call does not handle. The preset rectangle shows that the refusal leaves it as it was.
  for (CFIShape* f : {&bare, &other}) EXPECT_FALSE(PlaceGroupMember(&g, *f));
  EXPECT_EQ(bare.rect.right, 3);
}

TEST(ContainerMembers, LeaveTheContainerWithItsLocksAndTakeItsAnchoring) {
  CFIShape canvas, parent;
  canvas.flags |= CFIShape::kPositionLocked | CFIShape::kAnchored | CFIShape::kBehindText;
  canvas.rect = {1000, 2000, 5000, 6000};
  canvas.zOrder = 7;
  canvas.posRelFromH = 1;
  canvas.posAlignH = 2;
  canvas.pctWidth = 40000;
  CFIShape box;
  box.shapeType = kEl_wsp;
  box.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
  box.shapeModel->spPr.xfrm = std::make_shared<CT_Transform2D>();
  box.shapeModel->spPr.xfrm->off = {635 * 100, 635 * 200};
  box.shapeModel->spPr.xfrm->ext = {635 * 300, 635 * 400};
  box.flags |= CFIShape::kChild | CFIShape::kSizeLocked;
  box.nestingLevel = 2;
  // Releasing moves the box up one level: it gets the new parent, loses kChild and goes from
  // nesting level 2 to 1. The canvas's position lock is added to the lock the box already had. The
  // rectangle comes from the transform, 200 + 400 = 600 at the bottom, and is still relative to
  // the canvas.
  ReleaseContainerMember(canvas, box, &parent);
  EXPECT_EQ(box.parent, &parent);
  EXPECT_FALSE(box.flags & CFIShape::kChild);
  EXPECT_EQ(box.nestingLevel, 1u);
  EXPECT_TRUE(box.flags & CFIShape::kPositionLocked);
  EXPECT_TRUE(box.flags & CFIShape::kSizeLocked);  // its own lock stays
  EXPECT_EQ(box.rect.left, 100);
  EXPECT_EQ(box.rect.bottom, 600);

  // Relative to the paragraph (host base 2) or the line (3) it moves with the text; relative
  // to the page (1) or a margin it floats.
  const std::pair<std::int32_t, bool> bases[] = {{2, false}, {3, false}, {1, true}, {0, true}, {5, true}, {-1, false}};
  for (const auto& [base, floats] : bases) {
    SCOPED_TRACE(base);
    // Each pass works on a copy, because taking the anchoring adds the canvas's corner to the
    // rectangle: 1000 + 100 = 1100 and 2000 + 200 = 2200. Repeated on the same box, the shift
    // would add up.
    CFIShape member = box;
    // The canvas lacks this bit, so it is set first to show that the member loses it.
    member.flags |= CFIShape::kLayoutInCell;
    canvas.posRelFromV = base;
    TakeContainerAnchoring(canvas, member);
    EXPECT_EQ((member.flags & CFIShape::kFloating) != 0, floats);
    EXPECT_TRUE(member.flags & CFIShape::kAnchored);
    EXPECT_TRUE(member.flags & CFIShape::kBehindText);
    EXPECT_FALSE(member.flags & CFIShape::kLayoutInCell);
    EXPECT_EQ(member.zOrder, 7u);
    EXPECT_EQ(member.posRelFromH, 1);
    EXPECT_EQ(member.posAlignH, 2);
    EXPECT_EQ(member.posRelFromV, base);
    EXPECT_EQ(member.pctWidth, 40000);
    EXPECT_EQ(member.rect.left, 1100);
    EXPECT_EQ(member.rect.top, 2200);
    EXPECT_EQ(member.rect.right, 1400);
    EXPECT_EQ(member.rect.bottom, 2600);
  }
}

TEST(EastAsianFlowFlag, OnlyTheThreeFalseSpellingsClearIt) {
  // The spellings are compared exactly: Off with a capital, no and the empty string all leave the
  // flag at 1.
  const std::pair<const char16_t*, std::uint8_t> cases[] = {
      {u"0", 0}, {u"false", 0}, {u"off", 0}, {u"on", 1}, {u"1", 1}, {u"true", 1}, {u"", 1}, {u"Off", 1}, {u"no", 1},
  };
  for (const auto& [value, flag] : cases) EXPECT_EQ(EastAsianFlowFlag(value), flag) << std::u16string(value).size();
}

TEST(CanvasFormatting, BackgroundFillAndWholeLineGoToTheCanvasModel) {
  CWpxImporter importer;
  CFIShape canvas;
  canvas.canvasModel = std::make_shared<ooxml::CT_WordprocessingCanvas>();
  canvas.canvasModel->bg = std::make_shared<ooxml::CT_BackgroundFormatting>();
  canvas.canvasModel->whole = std::make_shared<ooxml::CT_WholeE2oFormatting>();
  // The handlers reach their target through the importer's current frame, and bg and whole already
  // exist at this point; the walk fills them in.
  importer.m_drawingFrame = &canvas;
  const std::string ns = std::string(" xmlns:a=\"") + kA + "\"";
  test::WalkFragment(importer, "<a:solidFill" + ns + "><a:srgbClr val=\"FF0000\"/></a:solidFill>", CanvasBackgroundChildHandler);
  EXPECT_EQ(canvas.canvasModel->bg->fill.kind, kEl_solidFill);
  // Only a:ln is the whole canvas's line; a fill there is passed over.
  test::WalkFragment(importer, "<a:solidFill" + ns + "/>", CanvasWholeChildHandler);
  EXPECT_EQ(canvas.canvasModel->whole->ln, nullptr);
  test::WalkFragment(importer, "<a:ln" + ns + " w=\"12700\"><a:noFill/></a:ln>", CanvasWholeChildHandler);
  ASSERT_NE(canvas.canvasModel->whole->ln, nullptr);
  EXPECT_EQ(canvas.canvasModel->whole->ln->w, 12700);
  // Without a canvas nothing is read.
  importer.m_drawingFrame = nullptr;
  test::WalkFragment(importer, "<a:ln" + ns + " w=\"1\"/>", CanvasWholeChildHandler);
  // The width of 1 from the last fragment did not arrive, so the record still has its earlier
  // 12700.
  EXPECT_EQ(canvas.canvasModel->whole->ln->w, 12700);
}

}  // namespace
}  // namespace ql

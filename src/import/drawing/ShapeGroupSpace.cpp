// ShapeGroupSpace.cpp - group child space, member placement, the East Asian flow flag and the
// canvas's own formatting.
#include "import/drawing/ShapeGroupSpace.h"

#include <algorithm>
#include <memory>

#include "frame/MulDivRound64.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingUnits.h"
#include "import/drawing/DrawingWalk.h"
#include "import/drawing/FillReaders.h"
#include "import/drawing/ShapeModel.h"

namespace ql {
namespace {

// One axis: position and extent from the child space onto the group's box.
void MapAxis(std::int64_t off, std::int64_t ext, std::int64_t chOff, std::int64_t chExt, std::int64_t& x,
             std::int64_t& cx) {
  // With off 1000, ext 2000, chOff 100 and chExt 1000, a member at 600 with extent 300 goes to
  // 500, is scaled to 1000 with extent 600, and ends at 2000.
  x -= chOff;
  // Keeps a zero child extent out of the division; without scaling, the member is only shifted and
  // its extent stays.
  if (ext > 0 && chExt > 0 && ext != chExt) {
    x = MulDivRound64(x, ext, chExt);
    cx = MulDivRound64(cx, ext, chExt);
  }
  x += off;
}

ooxml::CT_WordprocessingCanvas* CanvasModel(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  return f ? f->canvasModel.get() : nullptr;
}

}  // namespace

void MapToParentSpace(const ooxml::CT_GroupTransform2D& g, ooxml::CT_Transform2D& t) {
  MapAxis(g.off.x, g.ext.cx, g.chOff.x, g.chExt.cx, t.off.x, t.ext.cx);
  MapAxis(g.off.y, g.ext.cy, g.chOff.y, g.chExt.cy, t.off.y, t.ext.cy);
}

void PlaceFromTransform(const ooxml::CT_Transform2D& t, CFIShape& f, CObject* p) {
  const std::int32_t width = EmuToTwips(t.ext.cx), height = EmuToTwips(t.ext.cy);
  if (p) {
    // A negative extent gives the payload 0, while the frame's rectangle below keeps the sign.
    p->width = static_cast<std::uint32_t>(std::max(0, width));
    p->height = static_cast<std::uint32_t>(std::max(0, height));
  }
  f.rect.left = EmuToTwips(t.off.x);
  f.rect.top = EmuToTwips(t.off.y);
  // Adds the converted width to the converted left edge, so rounding cannot make the frame and its
  // payload differ in width. The sum is formed in 64 bits and clamped to the range of the field.
  f.rect.right = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(f.rect.left) + width, INT32_MIN, INT32_MAX));
  f.rect.bottom = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(f.rect.top) + height, INT32_MIN, INT32_MAX));
}

// Returns a pointer into the member's own model, so what a caller changes through it stays
// changed.
ooxml::CT_Transform2D* MemberTransform(CFIShape& f) {
  if (f.shapeType == kEl_pic && f.pictureModel) return f.pictureModel->spPr.xfrm.get();
  if (f.shapeType == kEl_wsp && f.shapeModel) return f.shapeModel->spPr.xfrm.get();
  return nullptr;
}

bool PlaceGroupMember(const ooxml::CT_GroupTransform2D* group, CFIShape& f) {
  ooxml::CT_Transform2D* t = MemberTransform(f);
  if (!t) return false;
  // The transform is rewritten in place, so a second call with the same group would map it twice.
  // An all-zero group transform neither shifts nor scales.
  MapToParentSpace(group ? *group : ooxml::CT_GroupTransform2D{}, *t);
  PlaceFromTransform(*t, f, f.payload.get());
  return true;
}

void ReleaseContainerMember(const CFIShape& container, CFIShape& f, CFIShape* parent) {
  f.parent = parent;
  // Sets the rectangle afresh, so this has to come before TakeContainerAnchoring, which adds the
  // container's offset to it.
  if (const ooxml::CT_Transform2D* t = MemberTransform(f)) PlaceFromTransform(*t, f, f.payload.get());
  f.flags &= ~CFIShape::kChild;
  f.nestingLevel = 1;
  // The container's locks are added; those the member already has stay.
  f.flags |= container.flags & (CFIShape::kPositionLocked | CFIShape::kSizeLocked);
}

void TakeContainerAnchoring(const CFIShape& c, CFIShape& f) {
  f.flags |= CFIShape::kAnchored;
  f.zOrder = c.zOrder;
  // Both flags are cleared first, so the member also loses one that the container does not have.
  f.flags = (f.flags & ~(CFIShape::kBehindText | CFIShape::kLayoutInCell)) |
            (c.flags & (CFIShape::kBehindText | CFIShape::kLayoutInCell));
  f.posRelFromH = c.posRelFromH;
  f.posAlignH = c.posAlignH;
  f.posPctH = c.posPctH;
  f.posRelFromV = c.posRelFromV;
  // Host vertical bases 2 and 3 (paragraph, line) move with the text; unset (-1) too.
  const std::int32_t v = c.posRelFromV;
  CFIShape::SetFloating(&f, v == 0 || v == 1 || (v >= 4 && v <= 7));
  f.posAlignV = c.posAlignV;
  f.posPctV = c.posPctV;
  f.sizeRelFromH = c.sizeRelFromH;
  f.pctWidth = c.pctWidth;
  f.sizeRelFromV = c.sizeRelFromV;
  f.pctHeight = c.pctHeight;
  const auto move = [](std::int32_t& edge, std::int32_t by) {
    edge = static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(edge) + by, INT32_MIN, INT32_MAX));
  };
  // Left and right move by the same amount, which keeps the width: edges 200 and 500 in a
  // container at 1000 become 1200 and 1500.
  move(f.rect.left, c.rect.left);
  move(f.rect.right, c.rect.left);
  move(f.rect.top, c.rect.top);
  move(f.rect.bottom, c.rect.top);
}

std::uint8_t EastAsianFlowFlag(std::u16string_view value) {
  return value == u"0" || value == u"false" || value == u"off" ? 0 : 1;
}

void CanvasBackgroundChildHandler(CWpxImporter& importer) {
  if (ooxml::CT_WordprocessingCanvas* c = CanvasModel(importer); c && c->bg) ReadFillProperties(importer, c->bg->fill);
}

void CanvasWholeChildHandler(CWpxImporter& importer) {
  ooxml::CT_WordprocessingCanvas* c = CanvasModel(importer);
  if (!c || !c->whole || drawing::DrawingElement(importer) != kEl_ln) return;
  // A new record for each a:ln, so a repeated one replaces the earlier line instead of adding to
  // it.
  c->whole->ln = std::make_shared<ooxml::CT_LineProperties>();
  ReadLineProperties(importer, *c->whole->ln);
}

}  // namespace ql

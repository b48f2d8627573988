// ShapePropertyWriters.cpp - wp:spPr, a group's a:xfrm and a:custGeom of the stored drawing.
#include "import/drawing/ShapePropertyWriters.h"

#include "import/drawing/DrawingNodes.h"
#include "import/drawing/FillWriters.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using namespace ooxml;

// A guide name when there is one, else the number when it is set, else nothing.
void Coordinate(Parsers::Element& e, std::int32_t attribute, const AdjCoordinate& c) {
  if (!c.guide.empty())
    dnode::Text(e, attribute, c.guide);
  else if (c.value != kUnset64)
    dnode::I64(e, attribute, c.value);
}
// Follows the rule of Coordinate with the 32-bit marker. An angle of 0 is written, since only the
// marker counts as unset.
void Angle(Parsers::Element& e, std::int32_t attribute, const AdjAngle& a) {
  if (!a.guide.empty())
    dnode::Text(e, attribute, a.guide);
  else if (a.value != kUnset32)
    dnode::I32(e, attribute, a.value);
}
// An empty name stands for no guide, and the attribute is then left out instead of being written
// empty.
void GuideReference(Parsers::Element& e, std::int32_t attribute, const std::u16string& name) {
  if (!name.empty()) dnode::Text(e, attribute, name);
}

// The element is created even when neither coordinate is set, so a point keeps its place among its
// siblings.
void Point(Parsers::Element& parent, std::int32_t element, const CT_AdjPoint2D& p) {
  Parsers::Element* e = dnode::A(parent, element);
  Coordinate(*e, kAttr_x, p.x);
  Coordinate(*e, kAttr_y, p.y);
}

// Takes plain numbers without guides or an unset marker, so x and y are written also when they are
// 0.
void Offset(Parsers::Element& parent, std::int32_t element, const CT_Point2D& p) {
  Parsers::Element* e = dnode::A(parent, element);
  dnode::I64(*e, kAttr_x, p.x);
  dnode::I64(*e, kAttr_y, p.y);
}
void Extent(Parsers::Element& parent, std::int32_t element, const CT_PositiveSize2D& s) {
  Parsers::Element* e = dnode::A(parent, element);
  dnode::I64(*e, kAttr_cx, s.cx);
  dnode::I64(*e, kAttr_cy, s.cy);
}

// An empty list still gives its element; callers leave it out by testing their pointer first. The
// guides keep their order, because a formula may refer to guides defined before it.
void GuideList(Parsers::Element& parent, std::int32_t element, const CT_GeomGuideList& list) {
  Parsers::Element* e = dnode::A(parent, element);
  for (const CT_GeomGuide& g : list.guides) {
    Parsers::Element* gd = dnode::A(*e, kEl_gd);
    dnode::Text(*gd, kAttr_name, g.name);
    dnode::Text(*gd, kAttr_fmla, g.fmla);
  }
}

void Handles(Parsers::Element& custGeom, const CT_AdjustHandleList& list) {
  Parsers::Element* ahLst = dnode::A(custGeom, kEl_ahLst);
  for (const AdjustHandle& h : list.handles) {
    // The handle field selects the record to read, and a handle of another kind writes nothing.
    if (h.handle == kEl_ahXY) {
      Parsers::Element* e = dnode::A(*ahLst, kEl_ahXY);
      // A handle without its record keeps its empty element, so the handles after it do not move
      // up.
      if (!h.xy) continue;
      GuideReference(*e, kAttr_gdRefX, h.xy->gdRefX);
      Coordinate(*e, kAttr_minX, h.xy->minX);
      Coordinate(*e, kAttr_maxX, h.xy->maxX);
      GuideReference(*e, kAttr_gdRefY, h.xy->gdRefY);
      Coordinate(*e, kAttr_minY, h.xy->minY);
      Coordinate(*e, kAttr_maxY, h.xy->maxY);
      Point(*e, kEl_pos, h.xy->pos);
    } else if (h.handle == kEl_ahPolar) {
      Parsers::Element* e = dnode::A(*ahLst, kEl_ahPolar);
      if (!h.polar) continue;
      GuideReference(*e, kAttr_gdRefR, h.polar->gdRefR);
      Coordinate(*e, kAttr_minR, h.polar->minR);
      Coordinate(*e, kAttr_maxR, h.polar->maxR);
      GuideReference(*e, kAttr_gdRefAng, h.polar->gdRefAng);
      // The radius limits are coordinates but the angle limits are angles, so the two pairs go
      // through different helpers and unset markers.
      Angle(*e, kAttr_minAng, h.polar->minAng);
      Angle(*e, kAttr_maxAng, h.polar->maxAng);
      Point(*e, kEl_pos, h.polar->pos);
    }
  }
}

void Command(Parsers::Element& path, const CT_Path2DCommand& c) {
  // The command doubles as the index of its element name, so it is checked against the name table
  // before an element is made. A negative or too large one leaves no trace in the path.
  if (c.command < 0 || c.command >= static_cast<std::int32_t>(kElementNameCount)) return;
  Parsers::Element* e = dnode::A(path, c.command);
  switch (c.command) {
    case kEl_moveTo: Point(*e, kEl_pt, c.moveTo); return;
    case kEl_lnTo: Point(*e, kEl_pt, c.lnTo); return;
    case kEl_arcTo:
      Coordinate(*e, kAttr_wR, c.wR);
      Coordinate(*e, kAttr_hR, c.hR);
      Angle(*e, kAttr_stAng, c.stAng);
      Angle(*e, kAttr_swAng, c.swAng);
      return;
    case kEl_quadBezTo:
      // The curve takes a control point and an end point. With any other count the points are left
      // out and the element stays empty.
      if (c.quadBezTo.size() == 2)
        for (const CT_AdjPoint2D& p : c.quadBezTo) Point(*e, kEl_pt, p);
      return;
    case kEl_cubicBezTo:
      // Two control points and the end point are needed here; another count is treated as for the
      // quadratic curve.
      if (c.cubicBezTo.size() == 3)
        for (const CT_AdjPoint2D& p : c.cubicBezTo) Point(*e, kEl_pt, p);
      return;
    default:  // close, and any other command: the empty element
      return;
  }
}

}  // namespace

// The parts are added in the sequence the DrawingML schema sets for shape properties: transform,
// geometry, fill, line. Moving one of these blocks changes the element order of the stored
// document.
void WriteShapeProperties(const CT_ShapeProperties& spPr, Parsers::Element& parent) {
  dnode::Name(parent, kAttr_bwMode, spPr.bwMode, kBlackWhiteModeNames);
  if (spPr.xfrm) {
    Parsers::Element* xfrm = dnode::A(parent, kEl_xfrm);
    // A rotation of 0 is written here, whereas WriteGroupTransform leaves it out.
    if (spPr.xfrm->rot != kUnset32) dnode::I32(*xfrm, kAttr_rot, spPr.xfrm->rot);
    dnode::One(*xfrm, kAttr_flipH, spPr.xfrm->flipH != 0);
    dnode::One(*xfrm, kAttr_flipV, spPr.xfrm->flipV != 0);
    Offset(*xfrm, kEl_off, spPr.xfrm->off);
    Extent(*xfrm, kEl_ext, spPr.xfrm->ext);
  }
  // Only the geometry named by this field is written, even when the record of the other kind is
  // also filled.
  if (spPr.geometry == kEl_custGeom) {
    Parsers::Element* custGeom = dnode::A(parent, kEl_custGeom);
    // When the kind is set but no record exists, a default geometry stands in, so a:custGeom still
    // gets its a:pathLst.
    WriteCustomGeometry(spPr.custGeom ? *spPr.custGeom : CT_CustomGeometry2D{}, *custGeom);
  } else if (spPr.geometry == kEl_prstGeom) {
    Parsers::Element* prstGeom = dnode::A(parent, kEl_prstGeom);
    dnode::Name(*prstGeom, kAttr_prst, spPr.prstGeom.prst, kPresetShapeNames);
    if (spPr.prstGeom.avLst) GuideList(*prstGeom, kEl_avLst, *spPr.prstGeom.avLst);
  }
  WriteFill(spPr.fill, parent);
  // The a:ln element is created in the argument, so it exists only for a shape with a line and
  // follows the fill.
  if (spPr.ln) WriteLine(*spPr.ln, *dnode::A(parent, kEl_ln));
}

// Fills an a:xfrm that the caller has already created, whereas WriteShapeProperties makes its own.
void WriteGroupTransform(const CT_GroupTransform2D& xfrm, Parsers::Element& element) {
  if (xfrm.rot != 0 && xfrm.rot != kUnset32) dnode::I32(element, kAttr_rot, xfrm.rot);
  dnode::One(element, kAttr_flipH, xfrm.flipH != 0);
  dnode::One(element, kAttr_flipV, xfrm.flipV != 0);
  Offset(element, kEl_off, xfrm.off);
  Extent(element, kEl_ext, xfrm.ext);
  Offset(element, kEl_chOff, xfrm.chOff);
  Extent(element, kEl_chExt, xfrm.chExt);
}

// The blocks follow the schema order: adjust values, guides, handles, connection sites, text
// rectangle, paths. A null list leaves its element out.
void WriteCustomGeometry(const CT_CustomGeometry2D& geometry, Parsers::Element& custGeom) {
  if (geometry.avLst) GuideList(custGeom, kEl_avLst, *geometry.avLst);
  if (geometry.gdLst) GuideList(custGeom, kEl_gdLst, *geometry.gdLst);
  if (geometry.ahLst) Handles(custGeom, *geometry.ahLst);
  if (geometry.cxnLst) {
    Parsers::Element* list = dnode::A(custGeom, kEl_cxnLst);
    for (const CT_ConnectionSite& site : geometry.cxnLst->sites) {
      Parsers::Element* cxn = dnode::A(*list, kEl_cxn);
      Angle(*cxn, kAttr_ang, site.ang);
      Point(*cxn, kEl_pos, site.pos);
    }
  }
  if (geometry.rect) {
    Parsers::Element* rect = dnode::A(custGeom, kEl_rect);
    Coordinate(*rect, kAttr_l, geometry.rect->l);
    Coordinate(*rect, kAttr_t, geometry.rect->t);
    Coordinate(*rect, kAttr_r, geometry.rect->r);
    Coordinate(*rect, kAttr_b, geometry.rect->b);
  }
  Parsers::Element* pathLst = dnode::A(custGeom, kEl_pathLst);
  for (const CT_Path2D& p : geometry.pathLst) {
    Parsers::Element* path = dnode::A(*pathLst, kEl_path);
    // In DrawingML, w and h give the path's own coordinate space, which is scaled to the size of
    // the shape.
    dnode::I64(*path, kAttr_w, p.w);
    dnode::I64(*path, kAttr_h, p.h);
    dnode::Name(*path, kAttr_fill, p.fill, kPathFillModeNames);
    dnode::Bool(*path, kAttr_stroke, p.stroke != 0);
    dnode::Bool(*path, kAttr_extrusionOk, p.extrusionOk != 0);
    // The order matters, because a drawing command starts at the point where the one before it
    // ended.
    for (const CT_Path2DCommand& c : p.commands) Command(*path, c);
  }
}

}  // namespace ql

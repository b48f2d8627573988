// GeometryReaders.cpp - a:prstGeom and a:custGeom into the geometry records. Values that do
// not parse leave their field as it was; nothing here fails the import. The record being
// filled is reached through the importer while its element is open.
#include "import/drawing/GeometryReaders.h"

#include <memory>

#include "import/core/CWpxImporter.h"
#include "import/drawing/DrawingWalk.h"
#include "import/drawing/GeometryModel.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using drawing::DrawingElement;
using drawing::OwnNamespace;
using drawing::Value;

// --- Guides ------------------------------------------------------------------------------

void GuideListChildHandler(CWpxImporter& importer) {
  // The list pointer is set only while the guide list element is open, between ReadGuideList and
  // EndGuideList. Without it, or for a child other than a:gd, the element is left unmarked.
  ooxml::CT_GeomGuideList* list = importer.m_drawingGuideList;
  if (!list || DrawingElement(importer) != kEl_gd) return;
  MarkHandled(importer);
  ooxml::CT_GeomGuide guide;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_name)) guide.name = Value(importer);
    else if (AttributeIs(importer, kAttr_fmla)) guide.fmla = Value(importer);
  }
  // The guide is collected in a local first, so one lacking its name or formula never enters the
  // list. Order is kept and duplicate names are not merged.
  if (!guide.name.empty() && !guide.fmla.empty()) list->guides.push_back(std::move(guide));
}

// The pointer is cleared before the parent's handler returns, so no later element can add guides
// to a finished list.
void EndGuideList(CWpxImporter& importer) {
  importer.m_drawingGuideList = nullptr;
  RestoreHandler(importer);
}

// A new list into the slot, its a:gd children read into it.
void ReadGuideList(CWpxImporter& importer, std::shared_ptr<ooxml::CT_GeomGuideList>& slot) {
  // The slot gets a fresh list each time, so a repeated avLst or gdLst in one geometry replaces
  // the earlier one. The importer borrows a raw pointer; the slot keeps ownership. One pointer
  // serves both lists because they are siblings and never open together.
  slot = std::make_shared<ooxml::CT_GeomGuideList>();
  importer.m_drawingGuideList = slot.get();
  PushHandler(importer, GuideListChildHandler, EndGuideList);
}

// --- Preset geometry ---------------------------------------------------------------------

void PresetGeometryChildHandler(CWpxImporter& importer) {
  // The adjust list is the only child taken. When it closes, EndGuideList brings this handler back
  // and the geometry pointer is still set.
  ooxml::CT_PresetGeometry2D* geometry = importer.m_drawingPresetGeometry;
  if (geometry && DrawingElement(importer) == kEl_avLst) ReadGuideList(importer, geometry->avLst);
}

void EndPresetGeometry(CWpxImporter& importer) {
  importer.m_drawingPresetGeometry = nullptr;
  RestoreHandler(importer);
}

// --- Positions and points ----------------------------------------------------------------

void PositionChildHandler(CWpxImporter& importer) {
  // Handles and connection sites share this handler; it knows just the point to fill, not which
  // record the point belongs to.
  ooxml::CT_AdjPoint2D* point = importer.m_drawingAdjPoint;
  if (!point || DrawingElement(importer) != kEl_pos) return;
  MarkHandled(importer);
  ReadAdjPoint2D(importer, *point);
}

void EndPosition(CWpxImporter& importer) {
  importer.m_drawingAdjPoint = nullptr;
  RestoreHandler(importer);
}

// The a:pos child of the element being dispatched into point.
void ReadPositionChild(CWpxImporter& importer, ooxml::CT_AdjPoint2D& point) {
  // The importer keeps the address of a point inside the caller's record, so that record must not
  // move until EndPosition runs at the end of the parent element. The caller must have read its
  // own attributes by now, since a:pos arrives in a later dispatch.
  importer.m_drawingAdjPoint = &point;
  PushHandler(importer, PositionChildHandler, EndPosition);
}

// --- Adjust handles and connection sites -------------------------------------------------

void AdjustHandleListChildHandler(CWpxImporter& importer) {
  ooxml::CT_CustomGeometry2D* geometry = importer.m_drawingCustomGeometry;
  if (!geometry || !geometry->ahLst) return;
  const std::int32_t element = DrawingElement(importer);
  if (element == kEl_ahXY) {
    // The entry is stored before its contents are read. Its data sits in a separate shared record,
    // so the point address kept by ReadPositionChild stays valid even if the vector of handles
    // grows.
    ooxml::AdjustHandle& entry = geometry->ahLst->handles.emplace_back();
    entry.handle = kEl_ahXY;
    entry.xy = std::make_shared<ooxml::CT_XYAdjustHandle>();
    ReadXYAdjustHandle(importer, *entry.xy);
  } else if (element == kEl_ahPolar) {
    ooxml::AdjustHandle& entry = geometry->ahLst->handles.emplace_back();
    entry.handle = kEl_ahPolar;
    entry.polar = std::make_shared<ooxml::CT_PolarAdjustHandle>();
    ReadPolarAdjustHandle(importer, *entry.polar);
  }
}

void ConnectionSiteListChildHandler(CWpxImporter& importer) {
  ooxml::CT_CustomGeometry2D* geometry = importer.m_drawingCustomGeometry;
  if (!geometry || !geometry->cxnLst || DrawingElement(importer) != kEl_cxn) return;
  // The site is held by value in the vector, and ReadPositionChild below keeps the address of its
  // pos. That works because the next site can be appended, and the vector reallocated, only after
  // this a:cxn has closed and EndPosition has cleared the pointer.
  ooxml::CT_ConnectionSite& site = geometry->cxnLst->sites.emplace_back();
  while (NextAttribute(importer))
    if (OwnNamespace(importer) && AttributeIs(importer, kAttr_ang)) ooxml::ReadAdjAngle(site.ang, Value(importer));
  ReadPositionChild(importer, site.pos);
}

// --- Paths -------------------------------------------------------------------------------

// The command the path's child appended, while that child is open.
ooxml::CT_Path2DCommand* CurrentCommand(CWpxImporter& importer) {
  // While a command's child handler is on top, PathChildHandler cannot append another command, so
  // the last one is the one that is open. The pointer is for use within the current call, as a
  // later append may move the commands.
  ooxml::CT_Path2D* path = importer.m_drawingPath;
  return path && !path->commands.empty() ? &path->commands.back() : nullptr;
}

bool IsPoint(CWpxImporter& importer) { return DrawingElement(importer) == kEl_pt; }

// Serves both moveTo and lnTo; the id stored in the command decides which point is filled. A
// second a:pt overwrites the coordinates it gives.
void SinglePointChildHandler(CWpxImporter& importer) {
  ooxml::CT_Path2DCommand* command = CurrentCommand(importer);
  if (!command || !IsPoint(importer)) return;
  MarkHandled(importer);
  ReadAdjPoint2D(importer, command->command == kEl_moveTo ? command->moveTo : command->lnTo);
}

void AppendPoint(CWpxImporter& importer, std::vector<ooxml::CT_AdjPoint2D>& points, std::size_t limit) {
  MarkHandled(importer);
  // Points beyond the limit are marked handled but dropped. For a quadratic curve with limit 2,
  // the first two points find sizes 0 and 1 and are stored; a third finds 2 and is ignored.
  if (points.size() < limit) ReadAdjPoint2D(importer, points.emplace_back());
}

void QuadPointsChildHandler(CWpxImporter& importer) {
  ooxml::CT_Path2DCommand* command = CurrentCommand(importer);
  if (command && IsPoint(importer)) AppendPoint(importer, command->quadBezTo, ooxml::kMaxQuadBezierPoints);
}

void CubicPointsChildHandler(CWpxImporter& importer) {
  ooxml::CT_Path2DCommand* command = CurrentCommand(importer);
  if (command && IsPoint(importer)) AppendPoint(importer, command->cubicBezTo, ooxml::kMaxCubicBezierPoints);
}

// Each value is a literal or a guide name: wR="1800000" stores that number, while wR="wd2" stores
// the name and leaves the value at kUnset64. Angles count 60000ths of a degree, so stAng="5400000"
// is 90 degrees. Attributes not given keep their unset markers.
void ReadArcTo(CWpxImporter& importer, ooxml::CT_Path2DCommand& command) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_wR: ooxml::ReadAdjCoordinate(command.wR, Value(importer)); break;
      case kAttr_hR: ooxml::ReadAdjCoordinate(command.hR, Value(importer)); break;
      case kAttr_stAng: ooxml::ReadAdjAngle(command.stAng, Value(importer)); break;
      case kAttr_swAng: ooxml::ReadAdjAngle(command.swAng, Value(importer)); break;
      default: break;
    }
  }
}

void PathChildHandler(CWpxImporter& importer) {
  ooxml::CT_Path2D* path = importer.m_drawingPath;
  if (!path) return;
  // The command is appended before its kind is known, so that ReadArcTo and the point handlers can
  // fill it in place. Each accepted kind either pushes a handler for its points or, having no
  // children to read, is marked handled at once.
  ooxml::CT_Path2DCommand& command = path->commands.emplace_back();
  const std::int32_t element = DrawingElement(importer);
  command.command = element;
  switch (element) {
    case kEl_moveTo:
    case kEl_lnTo: PushHandler(importer, SinglePointChildHandler, RestoreHandler); break;
    case kEl_arcTo:
      MarkHandled(importer);
      ReadArcTo(importer, command);
      break;
    case kEl_quadBezTo: PushHandler(importer, QuadPointsChildHandler, RestoreHandler); break;
    case kEl_cubicBezTo: PushHandler(importer, CubicPointsChildHandler, RestoreHandler); break;
    case kEl_close: MarkHandled(importer); break;
    // Takes the entry back out, so the list holds only the six known commands and CurrentCommand
    // never meets an unknown one. The reference above is dead after this.
    default: path->commands.pop_back(); break;
  }
}

void EndPath(CWpxImporter& importer) {
  importer.m_drawingPath = nullptr;
  RestoreHandler(importer);
}

void ReadPathAttributes(CWpxImporter& importer, ooxml::CT_Path2D& path) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      // Width and height keep their initial 0 when the text does not parse.
      case kAttr_w: ParsePositiveCoordinate(Value(importer), path.w); break;
      case kAttr_h: ParsePositiveCoordinate(Value(importer), path.h); break;
      case kAttr_fill: path.fill = drawing::Row(importer, kPathFillModeNames, kPathFillModeNamesCount); break;
      case kAttr_stroke: path.stroke = ooxml::ReadBooleanAttribute(Value(importer)); break;
      case kAttr_extrusionOk: path.extrusionOk = ooxml::ReadBooleanAttribute(Value(importer)); break;
      default: break;
    }
  }
}

void PathListChildHandler(CWpxImporter& importer) {
  ooxml::CT_CustomGeometry2D* geometry = importer.m_drawingCustomGeometry;
  if (!geometry || DrawingElement(importer) != kEl_path) return;
  // Paths are held by value and the importer keeps the address of this one. The next path is
  // appended only after EndPath has cleared the pointer, so a reallocation cannot leave it
  // dangling. The attributes are read now because the pushed handler sees only the children.
  ooxml::CT_Path2D& path = geometry->pathLst.emplace_back();
  ReadPathAttributes(importer, path);
  importer.m_drawingPath = &path;
  PushHandler(importer, PathChildHandler, EndPath);
}

// --- Custom geometry ---------------------------------------------------------------------

void ReadGeomRect(CWpxImporter& importer, ooxml::CT_GeomRect& rect) {
  // The four sides are independent: one that is missing stays unset, and each may be a number or a
  // guide name, as in r="r".
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_l: ooxml::ReadAdjCoordinate(rect.l, Value(importer)); break;
      case kAttr_t: ooxml::ReadAdjCoordinate(rect.t, Value(importer)); break;
      case kAttr_r: ooxml::ReadAdjCoordinate(rect.r, Value(importer)); break;
      case kAttr_b: ooxml::ReadAdjCoordinate(rect.b, Value(importer)); break;
      default: break;
    }
  }
}

void CustomGeometryChildHandler(CWpxImporter& importer) {
  ooxml::CT_CustomGeometry2D* geometry = importer.m_drawingCustomGeometry;
  if (!geometry) return;
  // A repeated guide, handle or site list starts a new record and drops the earlier one, but paths
  // of a second a:pathLst are added to those already there.
  switch (DrawingElement(importer)) {
    case kEl_avLst: ReadGuideList(importer, geometry->avLst); break;
    case kEl_gdLst: ReadGuideList(importer, geometry->gdLst); break;
    case kEl_ahLst:
      // The list must exist before the handler is pushed, because AdjustHandleListChildHandler
      // ignores every child while ahLst is null. The same holds for cxnLst below.
      geometry->ahLst = std::make_shared<ooxml::CT_AdjustHandleList>();
      PushHandler(importer, AdjustHandleListChildHandler, RestoreHandler);
      break;
    case kEl_cxnLst:
      geometry->cxnLst = std::make_shared<ooxml::CT_ConnectionSiteList>();
      PushHandler(importer, ConnectionSiteListChildHandler, RestoreHandler);
      break;
    case kEl_rect:
      MarkHandled(importer);
      geometry->rect = std::make_shared<ooxml::CT_GeomRect>();
      ReadGeomRect(importer, *geometry->rect);
      break;
    case kEl_pathLst: PushHandler(importer, PathListChildHandler, RestoreHandler); break;
    default: break;
  }
}

// Runs when a:custGeom closes, after the nested handlers have been restored. Until then the list
// handlers reach the geometry through this pointer.
void EndCustomGeometry(CWpxImporter& importer) {
  importer.m_drawingCustomGeometry = nullptr;
  RestoreHandler(importer);
}

}  // namespace

void ReadPresetGeometry(CWpxImporter& importer, ooxml::CT_PresetGeometry2D& geometry) {
  std::int32_t row = -1;
  while (NextAttribute(importer))
    if (OwnNamespace(importer) && AttributeIs(importer, kAttr_prst))
      row = drawing::Row(importer, kPresetShapeNames, kPresetShapeNamesCount);
  // The row is negative when prst is missing or names no known shape. The outline falls back to a
  // plain rectangle, and since PresetGeometryChildHandler is not pushed, adjust values meant for
  // another shape do not end up beside it.
  if (row < 0) {
    geometry.prst = kPrstShape_rect;
    MarkHandled(importer);
    return;
  }
  geometry.prst = row;
  // The geometry is borrowed, not copied: the caller must keep it alive and in place until the
  // element closes and EndPresetGeometry clears the pointer.
  importer.m_drawingPresetGeometry = &geometry;
  PushHandler(importer, PresetGeometryChildHandler, EndPresetGeometry);
}

void ReadCustomGeometry(CWpxImporter& importer, ooxml::CT_CustomGeometry2D& geometry) {
  // No attributes are read here; everything comes from the children. The same lifetime rule
  // applies as for a preset geometry, up to EndCustomGeometry.
  importer.m_drawingCustomGeometry = &geometry;
  PushHandler(importer, CustomGeometryChildHandler, EndCustomGeometry);
}

// Only coordinates that are present are changed, so a point given just x keeps its earlier y. The
// attributes are consumed during the call and no handler is pushed, so the point need not stay in
// place afterwards.
void ReadAdjPoint2D(CWpxImporter& importer, ooxml::CT_AdjPoint2D& point) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_x)) ooxml::ReadAdjCoordinate(point.x, Value(importer));
    else if (AttributeIs(importer, kAttr_y)) ooxml::ReadAdjCoordinate(point.y, Value(importer));
  }
}

// The gdRef attributes name the guide that a drag changes and are kept as plain text. The limits
// may be numbers or guide names, and are neither compared nor checked against each other.
void ReadXYAdjustHandle(CWpxImporter& importer, ooxml::CT_XYAdjustHandle& handle) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_gdRefX: handle.gdRefX = Value(importer); break;
      case kAttr_gdRefY: handle.gdRefY = Value(importer); break;
      case kAttr_minX: ooxml::ReadAdjCoordinate(handle.minX, Value(importer)); break;
      case kAttr_maxX: ooxml::ReadAdjCoordinate(handle.maxX, Value(importer)); break;
      case kAttr_minY: ooxml::ReadAdjCoordinate(handle.minY, Value(importer)); break;
      case kAttr_maxY: ooxml::ReadAdjCoordinate(handle.maxY, Value(importer)); break;
      default: break;
    }
  }
  // Comes last because it hands over to the a:pos child. The handle must stay in place until its
  // element closes, which the shared record made by AdjustHandleListChildHandler ensures.
  ReadPositionChild(importer, handle.pos);
}

// Works like the XY handle, but the two directions differ in type: radius limits are coordinates
// and may carry a unit, while angle limits are plain integers or guide names.
void ReadPolarAdjustHandle(CWpxImporter& importer, ooxml::CT_PolarAdjustHandle& handle) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_gdRefR: handle.gdRefR = Value(importer); break;
      case kAttr_gdRefAng: handle.gdRefAng = Value(importer); break;
      case kAttr_minR: ooxml::ReadAdjCoordinate(handle.minR, Value(importer)); break;
      case kAttr_maxR: ooxml::ReadAdjCoordinate(handle.maxR, Value(importer)); break;
      case kAttr_minAng: ooxml::ReadAdjAngle(handle.minAng, Value(importer)); break;
      case kAttr_maxAng: ooxml::ReadAdjAngle(handle.maxAng, Value(importer)); break;
      default: break;
    }
  }
  ReadPositionChild(importer, handle.pos);
}

}  // namespace ql

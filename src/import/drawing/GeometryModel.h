// GeometryModel.h - a shape's outline as read: a preset name with its adjust values, or a
// custom geometry (adjust values, guides, adjust handles, connection sites, text rectangle
// and paths). Formulas stay text and nothing is evaluated; coordinates and angles are either
// a literal value or the name of a guide.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/drawing/DrawingModel.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql::ooxml {

inline constexpr std::int32_t kAngleFromGuide = 0x7FFFFFFF;  // AdjAngle value when guide names it

// A literal EMU coordinate (empty guide) or a guide name (value kUnset64); never given:
// empty guide and kUnset64.
struct AdjCoordinate {
  std::u16string guide;
  std::int64_t value = kUnset64;
};
// A literal angle (60000ths of a degree) or a guide name (value kAngleFromGuide); never
// given: kUnset32.
struct AdjAngle {
  std::u16string guide;
  std::int32_t value = kUnset32;
};

// Clears the guide and reads text as a coordinate (EMU or a universal measure); text that is
// no coordinate becomes the guide name, the value kUnset64.
void ReadAdjCoordinate(AdjCoordinate& target, std::u16string_view text);
// Clears the guide and reads text as a 32-bit integer; anything else non-empty becomes the
// guide name, the value kAngleFromGuide.
void ReadAdjAngle(AdjAngle& target, std::u16string_view text);

struct CT_GeomGuide {
  std::u16string name;
  std::u16string fmla;
};
struct CT_GeomGuideList {
  std::vector<CT_GeomGuide> guides;
};

struct CT_PresetGeometry2D {
  std::shared_ptr<CT_GeomGuideList> avLst;
  std::int32_t prst = -1;  // row of kPresetShapeNames
};

struct CT_AdjPoint2D {
  AdjCoordinate x, y;
};
struct CT_XYAdjustHandle {
  CT_AdjPoint2D pos;
  std::u16string gdRefX;
  AdjCoordinate minX, maxX;
  std::u16string gdRefY;
  AdjCoordinate minY, maxY;
};
struct CT_PolarAdjustHandle {
  CT_AdjPoint2D pos;
  std::u16string gdRefR;
  AdjCoordinate minR, maxR;
  std::u16string gdRefAng;
  AdjAngle minAng, maxAng;
};
struct AdjustHandle {
  std::int32_t handle = -1;  // element id of ahXY or ahPolar
  std::shared_ptr<CT_XYAdjustHandle> xy;
  std::shared_ptr<CT_PolarAdjustHandle> polar;
};
struct CT_AdjustHandleList {
  std::vector<AdjustHandle> handles;
};
struct CT_ConnectionSite {
  CT_AdjPoint2D pos;
  AdjAngle ang;
};
struct CT_ConnectionSiteList {
  std::vector<CT_ConnectionSite> sites;
};
struct CT_GeomRect {
  AdjCoordinate l, t, r, b;
};

inline constexpr std::size_t kMaxQuadBezierPoints = 2;
inline constexpr std::size_t kMaxCubicBezierPoints = 3;

struct CT_Path2DCommand {
  std::int32_t command = -1;  // element id of moveTo, lnTo, arcTo, quadBezTo, cubicBezTo or close
  CT_AdjPoint2D moveTo;
  CT_AdjPoint2D lnTo;
  AdjCoordinate wR, hR;  // arcTo
  AdjAngle stAng, swAng;  // arcTo
  std::vector<CT_AdjPoint2D> quadBezTo;  // at most kMaxQuadBezierPoints
  std::vector<CT_AdjPoint2D> cubicBezTo;  // at most kMaxCubicBezierPoints
};

struct CT_Path2D {
  std::vector<CT_Path2DCommand> commands;
  std::int64_t w = 0, h = 0;
  std::int32_t fill = kPathFill_norm;  // row of kPathFillModeNames
  std::uint8_t stroke = 1;
  std::uint8_t extrusionOk = 1;
};

struct CT_CustomGeometry2D {
  std::shared_ptr<CT_GeomGuideList> avLst, gdLst;
  std::shared_ptr<CT_AdjustHandleList> ahLst;
  std::shared_ptr<CT_ConnectionSiteList> cxnLst;
  std::shared_ptr<CT_GeomRect> rect;
  std::vector<CT_Path2D> pathLst;
};

}  // namespace ql::ooxml

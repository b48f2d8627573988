// FillModel.h - the fill and line records of a DrawingML shape and of the theme's style lists,
// as read: kinds are element ids (-1 none read), enumerations rows of sorted name tables
// (-1 absent), and every other field has a marker that tells an absent value from zero.
// Copying a fill, gradient or line record copies what it holds, so that a theme style taken
// into one shape never changes when another shape's copy is merged or normalised.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "import/drawing/ColorRecord.h"
#include "import/drawing/DrawingModel.h"

namespace ql::ooxml {

inline constexpr std::uint32_t kUnsetPosition = 0xFFFFFFFFu;  // stop position; any value above 100000 counts as unset
inline constexpr std::uint32_t kUnsetU32 = 0xFFFFFFFFu;

struct CT_SolidColorFillProperties {
  ColorRecord color;
};

struct CT_GradientStop {
  ColorRecord color;
  std::uint32_t pos = kUnsetPosition;  // thousandths of a percent
};

struct CT_GradientStopList {
  std::vector<std::shared_ptr<CT_GradientStop>> stops;

  CT_GradientStopList() = default;
  CT_GradientStopList(const CT_GradientStopList& other) { *this = other; }
  CT_GradientStopList& operator=(const CT_GradientStopList& other);
  CT_GradientStopList(CT_GradientStopList&&) = default;
  CT_GradientStopList& operator=(CT_GradientStopList&&) = default;
};

struct EG_ShadeProperties {
  std::int32_t shade = -1;  // element id of lin or path
  std::uint32_t ang = kUnsetU32;  // lin: 60000ths of a degree
  std::int32_t scaled = kUnset32;  // lin: 0 or 1 once read
  CT_RelativeRect fillToRect;  // path
  std::int32_t path = -1;  // circle, rect, shape
};

struct CT_GradientFillProperties {
  std::shared_ptr<CT_GradientStopList> gsLst;
  std::shared_ptr<EG_ShadeProperties> shade;
  CT_RelativeRect tileRect;
  std::int32_t flip = -1;  // none, x, xy, y
  std::int32_t rotWithShape = kUnset32;  // 0 or 1 once read

  CT_GradientFillProperties() = default;
  CT_GradientFillProperties(const CT_GradientFillProperties& other) { *this = other; }
  CT_GradientFillProperties& operator=(const CT_GradientFillProperties& other);
  CT_GradientFillProperties(CT_GradientFillProperties&&) = default;
  CT_GradientFillProperties& operator=(CT_GradientFillProperties&&) = default;
};

struct CT_PatternFillProperties {
  ColorRecord fgClr;
  ColorRecord bgClr;
  std::int32_t prst = -1;  // row of the 54 pattern names
};

struct EG_FillProperties {
  std::int32_t kind = -1;  // element id of noFill, solidFill, gradFill, blipFill, pattFill or grpFill
  std::shared_ptr<CT_SolidColorFillProperties> solid;
  std::shared_ptr<CT_GradientFillProperties> grad;
  std::shared_ptr<CT_BlipFillProperties> blip;
  std::shared_ptr<CT_PatternFillProperties> patt;

  EG_FillProperties() = default;
  EG_FillProperties(const EG_FillProperties& other) { *this = other; }
  EG_FillProperties& operator=(const EG_FillProperties& other);
  EG_FillProperties(EG_FillProperties&&) = default;
  EG_FillProperties& operator=(EG_FillProperties&&) = default;
};

// The fill of a line: as EG_FillProperties without the picture fill.
struct LineFillProperties {
  std::int32_t kind = -1;  // element id of noFill, solidFill, gradFill or pattFill
  std::shared_ptr<CT_SolidColorFillProperties> solid;
  std::shared_ptr<CT_GradientFillProperties> grad;
  std::shared_ptr<CT_PatternFillProperties> patt;

  LineFillProperties() = default;
  LineFillProperties(const LineFillProperties& other) { *this = other; }
  LineFillProperties& operator=(const LineFillProperties& other);
  LineFillProperties(LineFillProperties&&) = default;
  LineFillProperties& operator=(LineFillProperties&&) = default;
};

struct CT_DashStop {
  std::uint32_t d = 0, sp = 0;  // thousandths of a percent of the line width
  bool operator==(const CT_DashStop&) const = default;
};

struct CT_DashStopList {
  std::vector<CT_DashStop> stops;
};

struct CT_LineEndProperties {
  std::int32_t type = -1;  // arrow, diamond, none, oval, stealth, triangle
  std::int32_t w = -1;  // lg, med, sm
  std::int32_t len = -1;  // lg, med, sm
};

struct CT_LineProperties {
  LineFillProperties fill;
  std::int32_t dash = -1;  // element id of prstDash or custDash
  std::int32_t prstDash = -1;  // row of the eleven dash names
  std::shared_ptr<CT_DashStopList> custDash;
  std::int32_t join = -1;  // element id of bevel, miter or round
  std::uint32_t miterLim = kUnsetU32;
  CT_LineEndProperties headEnd;
  CT_LineEndProperties tailEnd;
  std::int32_t w = kUnset32;  // EMU
  std::int32_t cap = -1;  // flat, rnd, sq
  std::int32_t cmpd = -1;  // dbl, sng, thickThin, thinThick, tri
  std::int32_t algn = -1;  // ctr, in

  CT_LineProperties() = default;
  CT_LineProperties(const CT_LineProperties& other) { *this = other; }
  CT_LineProperties& operator=(const CT_LineProperties& other);
  CT_LineProperties(CT_LineProperties&&) = default;
  CT_LineProperties& operator=(CT_LineProperties&&) = default;
};

// A reference from a shape's style to an entry of the theme's style lists, with the colour
// that stands in for the entry's placeholder colour.
struct CT_StyleMatrixReference {
  ColorRecord color;
  std::uint32_t idx = kUnsetU32;
};

// A shape's style references and the fill and line they resolve to.
struct CT_ShapeStyle {
  CT_StyleMatrixReference lnRef, fillRef, effectRef;
  EG_FillProperties fill;
  CT_LineProperties line;
};

// A deep copy of a picture fill: a new blip with the source's ids and forced kind.
void CopyBlipFill(CT_BlipFillProperties& destination, const CT_BlipFillProperties& source);

}  // namespace ql::ooxml

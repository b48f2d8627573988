// DrawingModel.h - what a w:drawing holds while it is read, before it becomes a host frame:
// the anchor, inline and picture records, in the document's own units (EMU, thousandths of
// a percent), with markers that tell an absent value from zero. Enumerations are rows of
// the reader's sorted name tables (-1 absent or unknown) or element ids.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ql::ooxml {

inline constexpr std::int32_t kUnset32 = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::int64_t kUnset64 = static_cast<std::int64_t>(0x8000000000000000ull);
inline constexpr std::uint32_t kUnsetDistance = 0xFFFFFFFFu;

struct CT_Point2D {
  std::int64_t x = 0, y = 0;
};
struct CT_PositiveSize2D {
  std::int64_t cx = 0, cy = 0;
};
struct CT_EffectExtent {
  std::int64_t l = 0, t = 0, r = 0, b = 0;
};
struct CT_PosH {
  std::int32_t align = -1;  // center, inside, left, outside, right
  std::int32_t posOffset = kUnset32;
  std::int32_t pctPos = kUnset32;
  std::int32_t relativeFrom = -1;  // character, column, insideMargin, leftMargin, margin, outsideMargin, page, rightMargin
};
struct CT_PosV {
  std::int32_t align = -1;  // bottom, center, inside, outside, top
  std::int32_t posOffset = kUnset32;
  std::int32_t pctPos = kUnset32;
  std::int32_t relativeFrom = -1;  // bottomMargin, insideMargin, line, margin, outsideMargin, page, paragraph, topMargin
};
struct CT_SizeRelH {
  std::int32_t pct = -1;
  std::int32_t relativeFrom = -1;  // insideMargin, leftMargin, margin, outsideMargin, page, parentContainer, rightMargin
};
struct CT_SizeRelV {
  std::int32_t pct = -1;
  std::int32_t relativeFrom = -1;  // bottomMargin, insideMargin, keepAspectRatio, margin, outsideMargin, page, topMargin
};
struct CT_WrapSquare {
  CT_EffectExtent effectExtent;
  std::int32_t wrapText = -1;  // bothSides, largest, left, right
  std::uint32_t distT = kUnsetDistance, distB = kUnsetDistance, distL = kUnsetDistance, distR = kUnsetDistance;
};
struct CT_WrapTight {
  std::int32_t wrapText = -1;
  std::uint32_t distL = kUnsetDistance, distR = kUnsetDistance;
};
using CT_WrapThrough = CT_WrapTight;
struct CT_WrapTopBottom {
  CT_EffectExtent effectExtent;
  std::uint32_t distT = kUnsetDistance, distB = kUnsetDistance;
};
struct CT_NonVisualDrawingProps {
  std::u16string hyperlink;  // the resolved target of a:hlinkClick
  std::u16string name;
  std::u16string descr;
  std::uint32_t id = 0;
  std::uint8_t hidden = 0;
};
struct CT_GraphicalObjectFrameLocking {
  std::uint8_t noGrp = 0, noDrilldown = 0, noSelect = 0, noChangeAspect = 0, noMove = 0, noResize = 0;
};

struct CT_Anchor {
  CT_Point2D simplePos;
  CT_PosH positionH;
  CT_PosV positionV;
  CT_PositiveSize2D extent;
  CT_EffectExtent effectExtent;
  CT_SizeRelH sizeRelH;
  CT_SizeRelV sizeRelV;
  std::int32_t wrap = -1;  // element id of the wrap element read
  CT_WrapSquare wrapSquare;
  CT_WrapTight wrapTight;
  CT_WrapThrough wrapThrough;
  CT_WrapTopBottom wrapTopAndBottom;
  CT_NonVisualDrawingProps docPr;
  CT_GraphicalObjectFrameLocking graphicFrameLocks;
  std::uint32_t distT = 0, distB = 0, distL = 114300, distR = 114300;
  std::uint32_t relativeHeight = 0;
  std::uint8_t simplePosFlag = 0;  // the simplePos attribute
  std::uint8_t behindDoc = 0, locked = 0, layoutInCell = 0, hidden = 0, allowOverlap = 0;
};

struct CT_Inline {
  CT_PositiveSize2D extent;
  CT_EffectExtent effectExtent;
  CT_NonVisualDrawingProps docPr;
  CT_GraphicalObjectFrameLocking graphicFrameLocks;
  std::uint32_t distT = 0, distB = 0, distL = 0, distR = 0;  // never read
};

struct CT_PictureLocking {
  std::uint8_t noGrp = 0, noSelect = 0, noRot = 0, noChangeAspect = 0, noMove = 0, noResize = 0, noEditPoints = 0,
               noAdjustHandles = 0, noChangeArrowheads = 0, noChangeShapeType = 0, noCrop = 0;
};
struct CT_NonVisualPictureProperties {
  CT_PictureLocking picLocks;
  std::uint8_t preferRelativeResize = 0;
};
struct CT_Blip {
  std::u16string embed;
  std::u16string link;
  std::int32_t forcedImageKind = -1;  // 64 after the vector-picture extension
};
struct CT_RelativeRect {
  std::int32_t l = kUnset32, t = kUnset32, r = kUnset32, b = kUnset32;
};
struct CT_TileInfoProperties {
  std::int64_t tx = kUnset64, ty = kUnset64;
  std::int32_t sx = kUnset32, sy = kUnset32;
  std::int32_t flip = -1;  // none, x, xy, y
  std::int32_t algn = -1;  // b, bl, br, ctr, l, r, t, tl, tr
};
struct CT_BlipFillProperties {
  std::shared_ptr<CT_Blip> blip;
  CT_RelativeRect srcRect;
  std::int32_t fillMode = -1;  // element id of stretch or tile
  CT_TileInfoProperties tile;
  CT_RelativeRect fillRect;
  std::uint32_t dpi = 0xFFFFFFFFu;
  std::int32_t rotWithShape = kUnset32;
};
// xsd:boolean as these records read it: present is 1, "0" and "false" give 0.
inline std::uint8_t ReadBooleanAttribute(std::u16string_view value) {
  return value == u"0" || value == u"false" ? 0 : 1;
}

}  // namespace ql::ooxml

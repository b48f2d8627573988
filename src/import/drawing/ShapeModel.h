// ShapeModel.h - a DrawingML shape, group or canvas of a document as read, before it becomes
// a host frame: shape and group properties (transform, geometry, fill, line), the
// non-visual properties and locks, the connector's connections, the text body properties,
// and the canvas's background and whole-canvas line. Units and markers as in DrawingModel.h.
//
// The readers (ShapeProperties.h, Geometry.h) fill these; the shape, group and canvas
// readers own them through the frame, and the stored-document writer writes them back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "import/drawing/DrawingModel.h"
#include "import/drawing/FillModel.h"
#include "import/drawing/GeometryModel.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql::ooxml {

struct CT_Transform2D {
  CT_Point2D off;
  CT_PositiveSize2D ext;
  std::int32_t rot = kUnset32;  // 60000ths of a degree
  std::uint8_t flipH = 0, flipV = 0;
};

struct CT_GroupTransform2D {
  CT_Point2D off;
  CT_PositiveSize2D ext;
  CT_Point2D chOff;
  CT_PositiveSize2D chExt;
  std::int32_t rot = 0;
  std::uint8_t flipH = 0, flipV = 0;
};

struct CT_ShapeProperties {
  std::shared_ptr<CT_Transform2D> xfrm;
  std::int32_t geometry = -1;  // element id of custGeom or prstGeom
  std::shared_ptr<CT_CustomGeometry2D> custGeom;
  CT_PresetGeometry2D prstGeom;
  EG_FillProperties fill;
  std::shared_ptr<CT_LineProperties> ln;
  std::int32_t bwMode = -1;  // row of kBlackWhiteModeNames
};

struct CT_GroupShapeProperties {
  std::shared_ptr<CT_GroupTransform2D> xfrm;
  EG_FillProperties fill;
  std::int32_t bwMode = -1;
};

// The ten locking flags that shapes, connectors and pictures share, by position in the
// flag arrays below (a shape adds noTextEdit at kLockNoTextEdit).
enum LockFlag : std::uint8_t {
  kLockNoGrp = 0,
  kLockNoSelect = 1,
  kLockNoRot = 2,
  kLockNoChangeAspect = 3,
  kLockNoMove = 4,
  kLockNoResize = 5,
  kLockNoEditPoints = 6,
  kLockNoAdjustHandles = 7,
  kLockNoChangeArrowheads = 8,
  kLockNoChangeShapeType = 9,
  kLockNoTextEdit = 10,
};
inline constexpr std::size_t kSharedLockCount = 10;

struct CT_ShapeLocking {
  std::array<std::uint8_t, kSharedLockCount + 1> flags{};  // by LockFlag
};
struct CT_ConnectorLocking {
  std::array<std::uint8_t, kSharedLockCount> flags{};  // by LockFlag
};

// Group locks, by position in CT_GroupLocking::flags.
enum GroupLockFlag : std::uint8_t {
  kGroupLockNoGrp = 0,
  kGroupLockNoUngrp = 1,
  kGroupLockNoSelect = 2,
  kGroupLockNoRot = 3,
  kGroupLockNoChangeAspect = 4,
  kGroupLockNoMove = 5,
  kGroupLockNoResize = 6,
};
struct CT_GroupLocking {
  std::array<std::uint8_t, 7> flags{};  // by GroupLockFlag
};

struct CT_Connection {
  std::uint32_t id = 0;
  std::uint32_t idx = 0;
};

struct CT_NonVisualDrawingShapeProps {
  std::shared_ptr<CT_ShapeLocking> spLocks;
  std::uint8_t txBox = 0;
};

struct CT_NonVisualConnectorProperties {
  std::shared_ptr<CT_ConnectorLocking> cxnSpLocks;
  CT_Connection stCxn;
  CT_Connection endCxn;
};

// The text body properties of a shape; the defaults are those of a new shape.
struct CT_TextBodyProperties {
  std::int32_t autofit = kEl_noAutofit;  // element id of noAutofit, normAutofit or spAutoFit
  std::int32_t rot = 0;
  std::uint8_t spcFirstLastPara = 0;
  std::int32_t vertOverflow = kTextVertOverflow_overflow;  // row of kTextVertOverflowNames
  std::int32_t horzOverflow = kTextHorzOverflow_overflow;  // row of kTextHorzOverflowNames
  std::int32_t vert = kTextVert_horz;  // row of kTextVerticalNames
  std::int32_t wrap = kTextWrap_square;  // row of kTextWrapNames
  std::int32_t lIns = 91440, tIns = 45720, rIns = 91440, bIns = 45720;  // EMU
  std::int32_t numCol = 1;
  std::int32_t spcCol = 0;  // EMU
  std::uint8_t rtlCol = 0;
  std::uint8_t fromWordArt = 0;
  std::int32_t anchor = kTextAnchor_t;  // row of kTextAnchorNames
  std::uint8_t anchorCtr = 0, forceAA = 0, upright = 0, compatLnSpc = 0;
};

struct CT_WordprocessingShape {
  std::shared_ptr<CT_NonVisualDrawingProps> cNvPr;
  std::shared_ptr<CT_NonVisualDrawingShapeProps> cNvSpPr;
  std::shared_ptr<CT_NonVisualConnectorProperties> cNvCnPr;
  CT_ShapeProperties spPr;
  CT_TextBodyProperties bodyPr;
  std::uint8_t normalEastAsianFlow = 0;
};

struct CT_WordprocessingGroup {
  std::shared_ptr<CT_NonVisualDrawingProps> cNvPr;
  std::shared_ptr<CT_GroupLocking> grpSpLocks;
  CT_GroupShapeProperties grpSpPr;
};

// A pic:pic; a group or canvas member takes its place from its shape properties' transform.
struct CT_Picture {
  CT_NonVisualDrawingProps cNvPr;
  CT_NonVisualPictureProperties cNvPicPr;
  CT_BlipFillProperties blipFill;
  CT_ShapeProperties spPr;
};

struct CT_BackgroundFormatting {
  EG_FillProperties fill;
};
struct CT_WholeE2oFormatting {
  std::shared_ptr<CT_LineProperties> ln;
};

struct CT_WordprocessingCanvas {
  std::shared_ptr<CT_BackgroundFormatting> bg;
  std::shared_ptr<CT_WholeE2oFormatting> whole;
};

}  // namespace ql::ooxml

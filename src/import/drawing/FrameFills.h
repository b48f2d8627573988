// FrameFills.h - a shape's fill and line reduced to what a host frame holds: one fill colour
// with an opacity, one line colour, width and style. The records are rewritten to the reduced
// form too, so the drawing stored for the host shows what the frame got.
#pragma once

#include <cstdint>

#include "import/drawing/FillModel.h"

namespace ql {

class CWpxImporter;
class CFIShape;

// The fill onto the importer's current frame (nothing without one): no fill clears the
// frame's fill flag; a gradient becomes its average colour; a picture, pattern or group fill
// becomes the default drawing colour. Afterwards the fill is noFill or solidFill.
void ApplyFillToFrame(CWpxImporter& importer, ooxml::EG_FillProperties& fill);
// The solid fill's colour (the default drawing colour when unset) and alpha onto the frame.
void ApplySolidFill(CWpxImporter& importer, ooxml::EG_FillProperties& fill);
// The line's solid colour with an unset one made the default drawing colour and its alpha
// clamped to opaque; 0xFF000000 without a solid fill.
std::uint32_t LineColor(CWpxImporter& importer, ooxml::CT_LineProperties* line);
// The line onto the current frame: colour, width in twips and style, with the record's unset
// fields given their defaults (solid dash, round join, plain ends, 9525 EMU, single).
void ApplyLineToFrame(CWpxImporter& importer, ooxml::CT_LineProperties& line);

}  // namespace ql

// FillReaders.h - DrawingML fills and lines as they occur in shape, group and canvas
// properties and in the theme's format scheme, read into the fill and line records.
#pragma once

#include "import/drawing/FillModel.h"

namespace ql {

class CWpxImporter;

// The element being dispatched, when it is one of the six fill choices, into the fill (the
// element is then taken); true when it was one.
bool ReadFillProperties(CWpxImporter& importer, ooxml::EG_FillProperties& fill);
// Attributes and children of an a:gradFill.
void ReadGradientFill(CWpxImporter& importer, ooxml::CT_GradientFillProperties& fill);
// Attributes and children of an a:pattFill.
void ReadPatternFill(CWpxImporter& importer, ooxml::CT_PatternFillProperties& fill);
// Attributes and children of an a:ln.
void ReadLineProperties(CWpxImporter& importer, ooxml::CT_LineProperties& line);
// Attributes of an a:headEnd or a:tailEnd.
void ReadLineEnd(CWpxImporter& importer, ooxml::CT_LineEndProperties& end);
// The line's fill made a new unset solid fill.
void SetSolidLineFill(ooxml::CT_LineProperties& line);
// The dash kind, preset and custom stops of the source (the stop list shared).
void CopyDashSettings(ooxml::CT_LineProperties& destination, const ooxml::CT_LineProperties& source);

}  // namespace ql

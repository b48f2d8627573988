// FillWriters.h - the fills, colours and lines of the stored drawing document, written from
// records already merged and normalised: plain RGB with an optional alpha, no theme or style
// references, no colour transforms. Each writer appends to the element it is given.
#pragma once

#include "import/drawing/ColorRecord.h"
#include "import/drawing/FillModel.h"

namespace Parsers {
class Element;
}

namespace ql {

// a:srgbClr (and its a:alpha below 100000) when the colour is set; nothing otherwise.
void WriteColor(const ColorRecord& colour, Parsers::Element& parent);
// The element of the fill's kind; nothing for an unset kind or a picture fill.
void WriteFill(const ooxml::EG_FillProperties& fill, Parsers::Element& parent);
// Into a:gradFill: flip, rotWithShape, the stops, the shade and the tile rectangle.
void WriteGradientFill(const ooxml::CT_GradientFillProperties& gradient, Parsers::Element& gradFill);
// Into a:pattFill: prst and the two colours whose records were read.
void WritePatternFill(const ooxml::CT_PatternFillProperties& pattern, Parsers::Element& pattFill);
// Into a:ln: width, cap, compound, alignment, then fill, dash, join and line ends.
void WriteLine(const ooxml::CT_LineProperties& line, Parsers::Element& ln);

}  // namespace ql

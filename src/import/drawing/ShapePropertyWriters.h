// ShapePropertyWriters.h - the shape properties of the stored drawing document: a shape's
// wp:spPr (black-and-white mode, transform, geometry, fill, line), a group's transform, and
// a custom geometry with its guides, handles, sites, text rectangle and paths.
#pragma once

#include "import/drawing/ShapeModel.h"

namespace Parsers {
class Element;
}

namespace ql {

// Into wp:spPr.
void WriteShapeProperties(const ooxml::CT_ShapeProperties& spPr, Parsers::Element& parent);
// Into a group's a:xfrm: rot only when neither 0 nor unset, the flips, then off, ext, chOff
// and chExt, always.
void WriteGroupTransform(const ooxml::CT_GroupTransform2D& xfrm, Parsers::Element& element);
// Into a:custGeom; a:pathLst is written also when there is no path.
void WriteCustomGeometry(const ooxml::CT_CustomGeometry2D& geometry, Parsers::Element& custGeom);

}  // namespace ql

// VmlShapes.h - the VML of w:pict (and of w:object) into frames and payloads: rectangles,
// rounded rectangles, ovals and shapes with their shape types, groups with their coordinate
// spaces, text boxes, v:imagedata pictures, fills, strokes, wrapping, and o:OLEObject
// descriptions paired with their shapes.
//
// Entry points for the embedded-object reader: BeginPictOrObject records the story's frame
// count, ReadVmlChild and EndPictOrObject are the child and end handlers of w:pict and
// w:object, m_vmlInsideObject (CWpxImporter) tells the readers they are inside w:object, and
// ReadVmlOleObject reads an o:OLEObject being dispatched.
#pragma once

#include <cstdint>

namespace ql {

class CFIShape;
class CWpxImporter;

// Start of w:pict or w:object: the story's frame count is recorded.
void BeginPictOrObject(CWpxImporter& importer);
// Children of w:pict and w:object.
void ReadVmlChild(CWpxImporter& importer);
// End of w:pict and w:object: an inline picture or text frame into the text, the new
// frames' names settled, then the handler restored.
void EndPictOrObject(CWpxImporter& importer);

// Children of v:group, of a shape and of v:shapetype.
void VmlGroupChildHandler(CWpxImporter& importer);
void VmlShapeChildHandler(CWpxImporter& importer);
// End of a VML shape and of v:group.
void EndVmlFrame(CWpxImporter& importer);
void EndVmlGroup(CWpxImporter& importer);
// v:shapetype: a frame of the shape-type list while it is read.
void BeginShapeType(CWpxImporter& importer);
void EndShapeType(CWpxImporter& importer);
// The type attribute of v:shape (current attribute): the shape type named takes effect.
void ApplyShapeType(CWpxImporter& importer);

// The current attribute when it is one of theirs (true), else false.
bool ReadVmlCommonAttribute(CWpxImporter& importer);
bool ReadVmlLineAttribute(CWpxImporter& importer);
bool ReadVmlFillAttribute(CWpxImporter& importer);

// The elements being dispatched.
void ReadVmlFill(CWpxImporter& importer);
void ReadVmlStroke(CWpxImporter& importer);
void ReadVmlImageData(CWpxImporter& importer);
void ReadVmlTextbox(CWpxImporter& importer, bool standalone);
void VmlTextboxChildHandler(CWpxImporter& importer);
void ReadVmlOleObject(CWpxImporter& importer);

}  // namespace ql

// ShapeReaders.h - DrawingML shapes (wsp), groups (wgp, grpSp) and canvases (wpc) inside
// w:drawing: a shape with a text box becomes a text frame whose story is read later, any
// other shape and a canvas as a whole a drawing object carrying its stored document; groups
// are broken up or merged, and pictures and text boxes inside containers become objects of
// their own.
#pragma once

#include <string>

namespace ql {

class CFIShape;
class CObject;
class CWpxImporter;

// Children of a:graphicData for the shape, group and canvas graphics.
void ShapeGraphicHandler(CWpxImporter& importer);
void GroupGraphicHandler(CWpxImporter& importer);
void CanvasGraphicHandler(CWpxImporter& importer);

void BeginShape(CWpxImporter& importer, bool topLevel);
void BeginGroup(CWpxImporter& importer, bool topLevel);
void BeginCanvas(CWpxImporter& importer);

// The inline object path a finished inline picture takes too: a hyperlink field round the
// object when its payload carries a link and no field is open, U+0001 with its run, the
// anchor position, and the payload into the story's object list.
void CommitInlineObject(CWpxImporter& importer, CFIShape& frame, CObject& payload);

// A hyperlink field round what the story takes next, begun when the target is not empty and
// no field is open; true when one was begun. CloseObjectLink ends it, so that the text after
// stays outside.
bool OpenObjectLink(CWpxImporter& importer, const std::u16string& target);
void CloseObjectLink(CWpxImporter& importer);

}  // namespace ql

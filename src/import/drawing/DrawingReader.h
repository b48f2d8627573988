// DrawingReader.h - w:drawing in a story: its inline or anchored object, the non-visual
// properties and frame locks, the anchor's position and wrapping carried onto the frame,
// and the pictures that reach the story as U+0001 or as anchored frames.
#pragma once

namespace ql {

class CWpxImporter;
namespace ooxml {
struct CT_Anchor;
struct CT_BlipFillProperties;
struct CT_NonVisualDrawingProps;
struct CT_Point2D;
struct CT_PositiveSize2D;
struct CT_RelativeRect;
}  // namespace ooxml

// Children of w:drawing: wp:anchor and wp:inline.
void DrawingChildHandler(CWpxImporter& importer);
// End of w:drawing: the drawing state reset, then the handler restored.
void EndDrawingElement(CWpxImporter& importer);
// The anchor as read so far onto the current frame and payload (at a:graphic).
void ApplyAnchorToFrame(CWpxImporter& importer, const ooxml::CT_Anchor& anchor);
// wp:docPr or a cNvPr of the element being dispatched; apply carries it into the frame at
// its end.
void ReadNonVisualProps(CWpxImporter& importer, ooxml::CT_NonVisualDrawingProps& record, bool apply);
// A pic:pic: with directGraphic, the graphic of the current inline or anchor frame.
void BeginPicture(CWpxImporter& importer, bool directGraphic);
// Attributes and children of a blip fill element.
void ReadBlipFill(CWpxImporter& importer, ooxml::CT_BlipFillProperties& record);
// x and y of the element being dispatched (a:off, a:chOff, wp:simplePos); both 0 unless
// both are coordinates.
bool ReadPoint2D(CWpxImporter& importer, ooxml::CT_Point2D& p);
// cx and cy (a:ext, a:chExt, wp:extent); both 0 unless both are non-negative coordinates.
bool ReadPositiveSize2D(CWpxImporter& importer, ooxml::CT_PositiveSize2D& s);
// l, t, r, b of the element being dispatched, all four 0 first.
void ReadRelativeRect(CWpxImporter& importer, ooxml::CT_RelativeRect& record);

}  // namespace ql

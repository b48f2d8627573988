// StoredDrawing.h - the stored drawing document: a DrawingML shape, group or canvas written as
// a small standalone Strict document (w:document holding one wp:wsp, wp:wgp or wp:wpc) that a
// drawing object (kind 32785) carries as its control data. The host keeps it untouched; the
// export parses it to rebuild the drawing.
#pragma once

namespace Parsers {
class Element;
}

namespace ql {

class CFIShape;
class CObject;

// The entry point at the end of a shape, group or canvas that is to become a drawing object,
// called once the frame has been read completely (fills merged and reduced). Writes the
// document in UTF-8 without byte-order mark into payload.controlText and its byte count into
// the control-data header (100, 16, length, 0); the record writer copies both into the
// object record. Sets the x and y of the frame's own a:off to 0 in its model: its place lives
// in the host frame. True when the payload holds a document; on false the payload's header
// is (100, 16, 0, 0) with no data, and the caller discards the drawing.
bool SerializeDrawingForHost(CFIShape& frame, CObject& payload);

// Frees the payload's control-data block (unlocked, freed unless not owned) and clears it
// and the view of it.
void ReleaseControlData(CObject& payload) noexcept;

// The frame's children into parent, in order: a group as wp:wgp with its own children inside
// (to any depth, walked with a stack of its own), a shape as wp:wsp; pictures and every other
// kind are not written.
void WriteChildFrames(const CFIShape& frame, Parsers::Element& parent);

}  // namespace ql

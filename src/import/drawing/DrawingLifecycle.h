// DrawingLifecycle.h - how every drawing reader begins, finishes and discards a frame with
// its payload, keeping the importer's current frame, parent and payload in step, and pairs
// a waiting OLE object description with its payload.
#pragma once

#include <cstdint>

namespace ql {

class CFIShape;
class CObject;
class CWpxImporter;

// Bits of the begin flags with a meaning here (OR-ed into the new frame's flags).
inline constexpr std::uint32_t kBeginContainer = 0x8000001;  // a group (0x1) or canvas (0x8000000)
inline constexpr std::uint32_t kBeginInline = 0x2;
inline constexpr std::uint32_t kBeginDrawingML = 0x4000000;

// A new frame and payload made current under the current frame, or, for a container that
// starts directly in a DrawingML inline frame, that frame made the group.
void BeginDrawingObject(CWpxImporter& importer, const std::uint32_t& beginFlags);
// Drops the current frame when its name begins with "_qm_ignore".
void CheckIgnoredFrameName(CWpxImporter& importer);
// The finishing rules every frame goes through when its element ends.
std::int32_t FinishFrame(CWpxImporter& importer);
// Unlinks the frame from its parent or from the top-level slot.
void DiscardDrawingObject(CWpxImporter& importer, CFIShape* frame);
// End of w:drawing: the next drawing begins clean (the top-level frame released, no current
// frame, parent or payload).
void EndDrawing(CWpxImporter& importer);
// Unless the current frame is dropped, the top-level frame joins the current story's frames.
void AppendFrameToStory(CWpxImporter& importer);
// Gives the payload the first waiting OLE object of that shape id and origin.
void AttachPendingOleObject(CWpxImporter& importer, CObject& payload, std::uint32_t shapeId, std::uint8_t fromDrawingML);
// A name "_qm_id_", digits, "_" and the rest gets the rest (interned again; an empty rest
// gives 0); true when the id changed.
bool StripIdPrefix(CWpxImporter& importer, std::uint32_t& nameId);

}  // namespace ql

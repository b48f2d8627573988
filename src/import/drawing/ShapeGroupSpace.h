// ShapeGroupSpace.h - what the shape, group and canvas readers share about their members:
// a member's transform taken from its group's child space into the group's parent space,
// a member placed from its transform, the shape's East Asian flow flag, and the canvas's
// background and whole-canvas line read into its model.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

class CFIShape;
class CObject;
class CWpxImporter;

namespace ooxml {
struct CT_GroupTransform2D;
struct CT_Transform2D;
}  // namespace ooxml

// x := x - chOff.x, scaled by ext.cx / chExt.cx (rounded half away from zero) when both are
// positive and differ, then x += off.x; the extent scaled alike; the same down.
void MapToParentSpace(const ooxml::CT_GroupTransform2D& group, ooxml::CT_Transform2D& member);
// The payload's width and height from the transform's extent, the frame's rectangle from its
// offset and that extent, in twips.
void PlaceFromTransform(const ooxml::CT_Transform2D& transform, CFIShape& frame, CObject* payload);
// The transform a group or canvas member takes its place from: a picture's or a shape's
// shape-property transform, null for other members or without one.
ooxml::CT_Transform2D* MemberTransform(CFIShape& member);
// A group's member with a transform: the transform rewritten into the group's parent space
// (none given: the group has no transform, all values 0) and the member placed from it.
// False for a member without a transform, which is left as it is.
bool PlaceGroupMember(const ooxml::CT_GroupTransform2D* group, CFIShape& member);
// A member leaving its canvas or group container: parent, place from its own transform,
// no longer a group child, nesting level 1, and the container's position and size locks.
void ReleaseContainerMember(const CFIShape& container, CFIShape& member, CFIShape* parent);
// A member of an anchored container takes the container's anchoring: z-order, behind-text
// and in-cell flags, both positions and size-relative fields; it floats exactly when the
// vertical base is one of margin, page or a margin (not paragraph or line); its rectangle
// moves by the container's offset.
void TakeContainerAnchoring(const CFIShape& container, CFIShape& member);
// normalEastAsianFlow: 1 unless the value is "0", "false" or "off".
std::uint8_t EastAsianFlowFlag(std::u16string_view value);

// Children of the canvas's wpc:bg: its fill. Of wpc:whole: its a:ln.
void CanvasBackgroundChildHandler(CWpxImporter& importer);
void CanvasWholeChildHandler(CWpxImporter& importer);

}  // namespace ql

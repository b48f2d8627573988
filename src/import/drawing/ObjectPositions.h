// ObjectPositions.h - where a committed block's frames stand: host position codes and values
// of floating frames, the page geometry of floating groups, and the offsets from the anchor
// paragraph of frames that move with the text.
#pragma once

#include <cstdint>

namespace ql {

class CFIShape;
class CWpxImporter;
struct FrameRect;
struct TBlock;

// Page values of a section as the layout measures against them.
struct LayoutSection {
  std::int64_t pageWidth = 12240, pageHeight = 15840;
  std::int64_t left = 1800, top = 1440, right = 1800, bottom = 1440;
  std::int64_t textWidth = 0, textHeight = 0, columnWidth = 0;
};
// The values of the importer's section record index (defaults when there is none); story
// kind 0 (body) measures a column of a multi-column section.
LayoutSection SectionValues(const CWpxImporter* importer, std::uint32_t index, std::uint32_t storyKind);

// Host codes and layoutPos of a floating frame, layoutWord4 its anchor in the story. With
// resolve (groups) every value becomes twips against the section and the rect moves there.
void ComputeAnchorPosition(const CWpxImporter* importer, CFIShape* frame, const TBlock* block, bool resolve);
// Starting layoutPos of a floating frame (a text frame grows by its line); a group places its
// whole subtree on the page.
void PrepareFloatingFrame(CFIShape* frame);
// The group's subtree moved from its child space onto the page. *firstContent is the first
// descendant holding text or a picture; bounds grows to enclose every child.
void PlaceGroupChildrenAbsolute(CFIShape* group, CFIShape** firstContent, FrameRect* bounds, bool keepWrapDistances);
// Copies layoutWord4 and both host codes to every descendant.
void PropagateAnchorCodes(CFIShape* group);
// layoutPos (and layoutWord1, the tracked flag) of every frame of the block that does not float.
void PositionFramesInText(const CWpxImporter* importer, TBlock* block);
// A group moving with the text: children's layoutPos from the group's, as PlaceGroupChildrenAbsolute.
void LayoutGroupChildren(CFIShape* group, CFIShape** firstContent, FrameRect* bounds, bool keepWrapDistances);
// Every descendant's layoutPos moved down by dy.
void ShiftGroupChildren(CFIShape* group, std::int32_t dy);

}  // namespace ql

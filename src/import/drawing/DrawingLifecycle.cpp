// DrawingLifecycle.cpp - the frame lifecycle the DrawingML, VML and object readers share.
#include "import/drawing/DrawingLifecycle.h"

#include <algorithm>
#include <memory>

#include "hostdoc/BookmarkNames.h"
#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"

namespace ql {
namespace {

// Keeps the importer's current frame, parent, payload and top-level frame in step while a drawing
// is read. BeginDrawingObject links a new frame into the current frame's children or into the
// top-level slot, FinishFrame settles fill, wrap and text placement, and DiscardDrawingObject
// unlinks a frame again. Shared pointers in the children lists and in m_drawingTopFrame own the
// frames, while m_drawingFrame and m_drawingParent are plain pointers into that tree.
// AppendFrameToStory therefore has to run before EndDrawing, which releases the top-level frame.
constexpr std::uint32_t kStoryHeaderFooter = 2;
constexpr std::uint32_t kCompatWrittenByThisFilter = 0x4;  // paragraph compatibility flags
constexpr std::u16string_view kIgnoreMarker = u"_qm_ignore";

// Atom ids count from 1, so id 1 is Strings()[0] and 0 means no name; an id past the table gives
// null.
const std::u16string* NameText(const Atoms& names, std::uint32_t id) {
  if (id == 0 || id > names.Count()) return nullptr;
  return &names.Strings()[id - 1];
}

}  // namespace

void BeginDrawingObject(CWpxImporter& importer, const std::uint32_t& beginFlags) {
  CFIShape* current = importer.m_drawingFrame;
  // The first container in such a frame reuses it. Since kGroup is then set, a further container
  // nested in it fails this test and gets a child frame of its own.
  if ((beginFlags & kBeginContainer) && current) {
    const std::uint32_t f = current->flags;
    if ((f & CFIShape::kFromDrawingML) && (f & CFIShape::kInline) && !(f & (CFIShape::kGroup | CFIShape::kCanvas))) {
      current->flags |= CFIShape::kGroup;
      return;
    }
  }
  CFIShape* parent = current;
  importer.m_drawingParent = parent;
  auto frame = std::make_shared<CFIShape>();
  frame->flags |= beginFlags;
  frame->payload = std::make_shared<CObject>();
  CObject& payload = *frame->payload;
  importer.m_drawingFrame = frame.get();
  importer.m_drawingPayload = &payload;
  // The pending size counts only when both sides are non-zero, and is cleared either way, so it
  // cannot reach a later object.
  if (importer.m_pendingObjectSize[0] != 0 && importer.m_pendingObjectSize[1] != 0) {
    payload.width = importer.m_pendingObjectSize[0];
    payload.height = importer.m_pendingObjectSize[1];
  }
  importer.m_pendingObjectSize[0] = importer.m_pendingObjectSize[1] = 0;
  if (beginFlags & kBeginDrawingML) payload.flags |= CObject::kFromDrawingML;
  if (parent) {
    frame->flags &= ~CFIShape::kInline;
    parent->children.push_back(frame);
    // Taken after the push, so the index is 1-based: the first child gets 1. DiscardDrawingObject
    // relies on this.
    frame->indexInParent = static_cast<std::uint32_t>(parent->children.size());
    frame->parent = parent;
    frame->nestingLevel = parent->nestingLevel + 1;
    CFIShape::SetStoryPlacement(frame.get(), parent->storyKind, parent->storySlot, parent->sectionIndex,
                                parent->anchorCharPos);
    frame->flags |= (parent->flags & CFIShape::kFloating) | CFIShape::kChild;
    return;
  }
  frame->nestingLevel = 1;
  const CStory* story = importer.m_story.get();
  // The anchor is the position after the text read so far: 10 characters give 11, and no story
  // gives 1.
  const std::uint32_t anchor = (story ? story->TextLength() : 0) + 1;
  const std::uint32_t storyKind = importer.m_storyKind < 0 ? 0 : static_cast<std::uint32_t>(importer.m_storyKind);
  const std::uint32_t slot = importer.m_headerFooterSlot < 0 ? 0 : static_cast<std::uint32_t>(importer.m_headerFooterSlot);
  // The section being read (m_sectionNumber counts sections only while the stream is written).
  const auto section = static_cast<std::uint32_t>(importer.m_currentImportSection);
  CFIShape::SetStoryPlacement(frame.get(), storyKind, slot, section, anchor);
  if (!(frame->flags & CFIShape::kInline)) {
    frame->flags |= CFIShape::kAnchored;
    if (story && story->m_tables.depth > 0) frame->flags |= CFIShape::kAnchorInCell;
  }
  // Until this move the local pointer is the owner, so the raw pointers set above stay valid only
  // because the slot takes the frame over.
  importer.m_drawingTopFrame = std::move(frame);
}

void CheckIgnoredFrameName(CWpxImporter& importer) {
  CFIShape* frame = importer.m_drawingFrame;
  // kNameChecked limits the lookup to once per name; ApplyNonVisualProps clears it when it sets a
  // new one.
  if (!frame || frame->nameAtom == 0 || (frame->flags & CFIShape::kNameChecked)) return;
  frame->flags |= CFIShape::kNameChecked;
  const std::u16string* name = NameText(importer.m_objectNames, frame->nameAtom);
  if (name && name->size() >= kIgnoreMarker.size() && std::u16string_view(*name).substr(0, kIgnoreMarker.size()) == kIgnoreMarker)
    frame->flags |= CFIShape::kDropped;
}

std::int32_t FinishFrame(CWpxImporter& importer) {
  CheckIgnoredFrameName(importer);
  CFIShape* frame = importer.m_drawingFrame;
  if (!frame) return 0;
  const std::uint32_t kind = frame->kind;
  if (frame->vmlShapeType != 75 && kind != 32768 && kind != 32769 && (frame->flags & CFIShape::kHasFill) &&
      frame->anchoredPayload && (frame->fillType == 1 || frame->fillType == 2)) {
    // A picture fill of a shape that is no picture is not carried.
    frame->fillType = 0;
    frame->flags &= ~CFIShape::kHasFill;
    frame->anchoredPayload.reset();
  }
  // For the anchor reader, code 3 is "character" horizontally and "line" vertically. A top-level
  // frame at 0,0 of both stands in the text, as does a direct graphic with no wrap given.
  if (!(frame->flags & (CFIShape::kStandsInText | CFIShape::kChild)) && frame->rect.left == 0 && frame->rect.top == 0) {
    if (frame->posRelFromH == 3 && frame->posRelFromV == 3)
      frame->flags |= CFIShape::kStandsInText;
    else if ((frame->flags & (CFIShape::kDirectGraphic | CFIShape::kWrapGiven)) == CFIShape::kDirectGraphic)
      frame->flags |= CFIShape::kStandsInText;
  }
  if (frame->storyKind == kStoryHeaderFooter && !(importer.m_compatibilityOptions & kCompatWrittenByThisFilter))
    frame->wrapMode = 3;
  const std::uint32_t color = frame->fillColor;
  // A colour survives only with a fill and below 0x1000000; otherwise it becomes the marker
  // 0x80000000. The picture fill rule above must come first, since it may clear kHasFill.
  if (color != 0x80000000 && !((frame->flags & CFIShape::kHasFill) && color < 0x1000000)) frame->fillColor = 0x80000000;
  return 1;
}

void DiscardDrawingObject(CWpxImporter& importer, CFIShape* frame) {
  if (!frame) return;
  if (frame == importer.m_drawingFrame) importer.m_drawingFrame = nullptr;
  if (CFIShape* parent = frame->parent) {
    auto& children = parent->children;
    if (children.empty()) return;
    std::size_t at = frame->indexInParent;  // 1-based
    // The stored index is used only if that slot really holds the frame; otherwise the children
    // are renumbered and searched by pointer.
    if (at < 1 || at > children.size() || children[at - 1].get() != frame) {
      CFIShape::RenumberChildren(parent);
      const auto it = std::find_if(children.begin(), children.end(),
                                   [frame](const std::shared_ptr<CFIShape>& c) { return c.get() == frame; });
      if (it == children.end()) return;
      at = static_cast<std::size_t>(it - children.begin()) + 1;
    }
    const bool last = at == children.size();
    // This may free the frame, so it is not touched afterwards.
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(at - 1));
    // Erasing child 2 of 3 leaves the old third with a stale index, while erasing the last
    // disturbs none.
    if (!last) CFIShape::RenumberChildren(parent);
    return;
  }
  if (importer.m_drawingTopFrame.get() == frame) importer.m_drawingTopFrame.reset();
}

void EndDrawing(CWpxImporter& importer) {
  importer.m_drawingTopFrame.reset();
  importer.m_drawingFrame = nullptr;
  importer.m_drawingParent = nullptr;
  importer.m_drawingPayload = nullptr;
}

void AppendFrameToStory(CWpxImporter& importer) {
  const CFIShape* current = importer.m_drawingFrame;
  // The current frame's flag decides, but the top-level frame is what is appended; the story then
  // shares its ownership.
  if ((current && (current->flags & CFIShape::kDropped)) || !importer.m_drawingTopFrame || !importer.m_story) return;
  importer.m_story->m_frames.push_back(importer.m_drawingTopFrame);
}

void AttachPendingOleObject(CWpxImporter& importer, CObject& payload, std::uint32_t shapeId, std::uint8_t fromDrawingML) {
  auto& pending = importer.m_pendingOleObjects;
  // Shape id 0 is accepted only for a DrawingML origin.
  if (pending.empty() || (shapeId == 0 && fromDrawingML == 0)) return;
  const auto it = std::find_if(pending.begin(), pending.end(), [&](const std::shared_ptr<COleObject>& o) {
    return o && o->shapeId == shapeId && o->fromDrawingML == fromDrawingML;
  });
  if (it == pending.end()) return;
  payload.oleObject = *it;
  // Removed once paired, so that a second payload with the same id gets the next waiting object,
  // if there is one.
  pending.erase(it);
}

bool StripIdPrefix(CWpxImporter& importer, std::uint32_t& nameId) {
  const std::u16string* name = NameText(importer.m_objectNames, nameId);
  if (!name) return false;
  // Works on a copy, leaving the interned string intact for other users of that id.
  std::u16string rest = *name;
  if (!StripQmIdPrefix(rest)) return false;
  nameId = importer.m_objectNames.Add(rest);
  return true;
}

}  // namespace ql

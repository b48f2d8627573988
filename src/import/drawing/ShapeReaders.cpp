// ShapeReaders.cpp - wsp, wgp/grpSp and wpc into frames: their children read into the
// models, and at their ends text frames, stored drawings and the members that leave a
// container placed into the story, inside the container's own link when it stands inline.
#include "import/drawing/ShapeReaders.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TextFlow.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingLifecycle.h"
#include "import/drawing/DrawingReader.h"
#include "import/drawing/DrawingUnits.h"
#include "import/drawing/DrawingWalk.h"
#include "import/drawing/ExtensionLists.h"
#include "import/drawing/FrameFills.h"
#include "import/drawing/ShapeGroupSpace.h"
#include "import/drawing/ShapeModel.h"
#include "import/drawing/ShapePropertyReaders.h"
#include "import/drawing/StoredDrawing.h"
#include "import/drawing/ZOrder.h"

namespace ql {
namespace {

using drawing::DrawingElement;
using drawing::Top;

constexpr std::uint32_t kKindDrawing = 32785;
constexpr std::uint32_t kKindTextFrame = 32775;
constexpr std::uint32_t kVmlTextBox = 202;
constexpr std::uint32_t kLayoutInlineTextFrame = 0x1;
constexpr std::u16string_view kIgnoreMarker = u"_qm_ignore";

bool IsWpStrict(std::int32_t ns) { return ns == kNs_wpStrict; }
bool IsShapeNs(std::int32_t ns) { return ns == kNs_wps || ns == kNs_wps2008 || IsWpStrict(ns); }
bool IsGroupNs(std::int32_t ns) { return ns == kNs_wpg || IsWpStrict(ns); }
bool IsCanvasNs(std::int32_t ns) { return ns == kNs_wpc || IsWpStrict(ns); }
bool IsPicNs(std::int32_t ns) { return ns == kNs_pic || ns == kNs_picStrict; }

// Kinds that take the plain object path (U+0001 and the object list) when placed inline.
bool IsObjectKind(std::uint32_t kind) {
  return kind == 32768 || kind == 32769 || kind == 32777 || kind == 32784 || kind == 32792;
}

// A member object that leaves its container: a picture without picture data leaves nothing,
// as it would standing on its own.
bool IsKeptObject(const CFIShape& c) {
  if (!IsObjectKind(c.kind) || !c.payload || (c.flags & CFIShape::kDropped)) return false;
  return c.kind != 32768 || !c.payload->partName.empty() || !c.payload->linkedPath.empty();
}

void SkipAll(CWpxImporter&) {}

// A pic:pic member of a group or canvas, in either picture namespace or as the strict wp:pic.
bool IsPictureMember(const ElementRecord& top) {
  return top.localIndex == kEl_pic && (IsPicNs(top.namespaceIndex) || IsWpStrict(top.namespaceIndex));
}

// The parent becomes current again, with its own parent and payload.
void RestoreParent(CWpxImporter& importer, CFIShape* parent) {
  importer.m_drawingPayload = nullptr;
  importer.m_drawingFrame = parent;
  importer.m_drawingParent = parent ? parent->parent : nullptr;
  if (parent) importer.m_drawingPayload = parent->payload.get();
}

void SetKind(CFIShape& f, std::uint32_t kind) {
  f.kind = kind;
  if (f.payload) f.payload->kind = kind;
}

// The story's frame list takes the frame unless it was dropped.
void AppendToFrames(CWpxImporter& importer, const std::shared_ptr<CFIShape>& f) {
  if (importer.m_story && f && !(f->flags & CFIShape::kDropped)) importer.m_story->m_frames.push_back(f);
}

// The inline text-frame path: U+FDD0 in the story, counted as an anchor, the frame's place
// and the frame into the frame list.
void PlaceInlineTextFrame(CWpxImporter& importer, const std::shared_ptr<CFIShape>& f) {
  if (!importer.m_story) return;
  f->layoutFlags |= kLayoutInlineTextFrame;
  AppendObjectAnchor(importer);
  const std::uint32_t at = importer.m_story->TextLength();
  CFIShape::SetAnchorPosition(f.get(), at);
  if (f->payload) f->payload->charPos = at;
  AppendToFrames(importer, f);
}

// The link of an inline group or canvas: one hyperlink field round every object it leaves in
// the story, so that a member's own link inside it is not written (as inside any open field).
// It is begun before the first object, so it never stands empty; the container's payload
// gives its link up to it.
class ContainerLink {
public:
  ContainerLink(CWpxImporter& importer, CObject* payload) : m_importer(importer) {
    if (payload) m_target = std::exchange(payload->hyperlink, std::u16string());
  }
  ContainerLink(const ContainerLink&) = delete;
  ContainerLink& operator=(const ContainerLink&) = delete;
  ~ContainerLink() { Close(); }

  // Before each object the container places in the story.
  void BeforeObject() {
    if (m_target.empty()) return;
    m_open = OpenObjectLink(m_importer, m_target);
    m_target.clear();
  }
  // After the last one: the text that follows stays outside.
  void Close() {
    if (m_open) CloseObjectLink(m_importer);
    m_open = false;
  }

private:
  CWpxImporter& m_importer;
  std::u16string m_target;
  bool m_open = false;
};

// Step 1 of the non-visual rules shared by groups and shapes: id, name and link from cNvPr
// when no wp:docPr reached the frame. Sets done when there is nothing more to apply.
bool ApplyDrawingNonVisual(CWpxImporter& importer, CFIShape& f, CObject& p,
                           const ooxml::CT_NonVisualDrawingProps* nv, bool& done) {
  done = false;
  if (f.drawingId != 0) return true;
  if (!nv) {
    done = true;
    return true;
  }
  f.drawingId = p.id = nv->id;
  const std::u16string& name = nv->name;
  if (name.size() >= kIgnoreMarker.size() && name.compare(0, kIgnoreMarker.size(), kIgnoreMarker) == 0) {
    f.flags |= CFIShape::kDropped;
    return false;
  }
  if (!name.empty()) {
    std::uint32_t atom = importer.m_objectNames.Add(name);
    StripIdPrefix(importer, atom);
    f.nameAtom = p.nameAtom = atom;
    f.flags &= ~(CFIShape::kNameState | CFIShape::kNameChecked);
  }
  p.hyperlink = nv->hyperlink;
  return true;
}

void ApplyMoveSizeLocks(CFIShape& f, CObject& p, bool noMove, bool noResize) {
  if (noMove) {
    p.flags |= CObject::kPositionLocked;
    f.flags |= CFIShape::kPositionLocked;
  }
  if (noResize) {
    p.flags |= CObject::kSizeLocked;
    f.flags |= CFIShape::kSizeLocked;
  }
}

// --- Shape -------------------------------------------------------------------------------

bool ApplyShapeNonVisualProps(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  CObject* p = importer.m_drawingPayload;
  if (!f || !p || (f->flags & CFIShape::kDropped) || !f->shapeModel) return false;
  ooxml::CT_WordprocessingShape& m = *f->shapeModel;
  bool done = false;
  if (!ApplyDrawingNonVisual(importer, *f, *p, m.cNvPr.get(), done)) return false;
  if (done) {
    // Nothing names this shape a text box, so its text box is not read either: left in
    // place, the story pass would take the frame for a text frame.
    if (f->kind != kKindTextFrame) f->textBoxContent = nullptr;
    return true;
  }
  if (m.cNvSpPr) {
    if (m.cNvSpPr->txBox) {
      SetKind(*f, kKindTextFrame);
      f->vmlShapeType = kVmlTextBox;
    }
    if (const ooxml::CT_ShapeLocking* locks = m.cNvSpPr->spLocks.get())
      ApplyMoveSizeLocks(*f, *p, locks->flags[ooxml::kLockNoMove] != 0, locks->flags[ooxml::kLockNoResize] != 0);
  }
  const auto twips = [](std::int32_t emu) { return static_cast<std::uint32_t>(std::max(0, EmuToTwips(emu))); };
  f->insets = {twips(m.bodyPr.lIns), twips(m.bodyPr.tIns), twips(m.bodyPr.rIns), twips(m.bodyPr.bIns)};
  // Only a text frame reads its text box.
  if (f->kind != kKindTextFrame) f->textBoxContent = nullptr;
  return true;
}

void ShapeChildHandler(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f || !f->shapeModel) return;
  ooxml::CT_WordprocessingShape& m = *f->shapeModel;
  const ElementRecord& top = Top(importer);
  if (DrawingElement(importer) == kEl_extLst) {
    BeginExtensionList(importer);
    return;
  }
  if (!IsShapeNs(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_cNvPr:
      m.cNvPr = std::make_shared<ooxml::CT_NonVisualDrawingProps>();
      ReadNonVisualProps(importer, *m.cNvPr, false);
      break;
    case kEl_cNvSpPr:
      m.cNvSpPr = std::make_shared<ooxml::CT_NonVisualDrawingShapeProps>();
      ReadNonVisualShapeProps(importer, *m.cNvSpPr);
      break;
    case kEl_cNvCnPr:
      m.cNvCnPr = std::make_shared<ooxml::CT_NonVisualConnectorProperties>();
      ReadNonVisualConnectorProps(importer, *m.cNvCnPr);
      break;
    case kEl_spPr: ReadShapeProperties(importer, m.spPr); break;
    case kEl_style: BeginShapeStyle(importer); break;
    case kEl_txbx: ReadTextBox(importer); break;
    case kEl_textbox:
      if (top.namespaceIndex == kNs_wps2008) ReadTextBox(importer);
      break;
    case kEl_bodyPr: ReadBodyProperties(importer, m.bodyPr); break;
    default: break;
  }
}

void EndShape(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  CFIShape* parent = importer.m_drawingParent;
  RestoreHandler(importer);
  if (!f || !f->shapeModel || (f->flags & CFIShape::kDropped)) {
    DiscardDrawingObject(importer, f);
    RestoreParent(importer, parent);
    return;
  }
  ooxml::CT_WordprocessingShape& m = *f->shapeModel;
  f->flags &= ~(CFIShape::kHasLine | CFIShape::kHasFill);
  ApplyFillToFrame(importer, m.spPr.fill);
  if (m.spPr.ln) ApplyLineToFrame(importer, *m.spPr.ln);
  if (!ApplyShapeNonVisualProps(importer)) {
    DiscardDrawingObject(importer, f);
    RestoreParent(importer, parent);
    return;
  }
  CFIShape::NormalizePositionFields(f);
  if (f->flags & CFIShape::kChild) {
    // A member stays with its container, which places it at its own end.
    RestoreParent(importer, parent);
    return;
  }
  const bool anchored = (f->flags & CFIShape::kAnchored) != 0;
  if (anchored && !CheckHeaderFooterObjectFits(importer, f)) {
    DiscardDrawingObject(importer, f);
    RestoreParent(importer, parent);
    return;
  }
  CObject* p = f->payload.get();
  if (f->kind == kKindTextFrame) {
    if (!anchored && importer.m_story) {
      f->layoutFlags |= kLayoutInlineTextFrame;
      AppendObjectAnchor(importer);
      CFIShape::SetAnchorPosition(f, importer.m_story->TextLength());
    }
    AppendFrameToStory(importer);
  } else if (f->kind != kKindDrawing || !p || !SerializeDrawingForHost(*f, *p)) {
    DiscardDrawingObject(importer, f);
  } else {
    p->kind = kKindDrawing;
    if (anchored) {
      p->charPos = f->anchorCharPos;
      f->anchoredPayload = f->payload;
      AppendFrameToStory(importer);
    } else {
      CommitInlineObject(importer, *f, *p);
    }
  }
  RestoreParent(importer, parent);
}

// --- Group -------------------------------------------------------------------------------

bool ApplyGroupNonVisualProps(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  CObject* p = importer.m_drawingPayload;
  if (!f || !p || (f->flags & CFIShape::kDropped) || !f->groupModel) return false;
  ooxml::CT_WordprocessingGroup& m = *f->groupModel;
  bool done = false;
  if (!ApplyDrawingNonVisual(importer, *f, *p, m.cNvPr.get(), done)) return false;
  if (done) return true;
  if (const ooxml::CT_GroupLocking* locks = m.grpSpLocks.get())
    ApplyMoveSizeLocks(*f, *p, locks->flags[ooxml::kGroupLockNoMove] != 0, locks->flags[ooxml::kGroupLockNoResize] != 0);
  if (const ooxml::CT_GroupTransform2D* t = m.grpSpPr.xfrm.get()) {
    f->childRect.left = EmuToTwips(t->off.x);
    f->childRect.top = EmuToTwips(t->off.y);
    f->childRect.right = EmuToTwips(t->off.x + t->ext.cx);
    f->childRect.bottom = EmuToTwips(t->off.y + t->ext.cy);
  }
  return true;
}

// The children groups and canvases read alike: their extension list, a picture member and a
// shape member. True when `top` was one of them.
bool BeginContainerMember(CWpxImporter& importer, const ElementRecord& top) {
  if (DrawingElement(importer) == kEl_extLst) {
    BeginExtensionList(importer);
    return true;
  }
  if (IsPictureMember(top)) {
    BeginPicture(importer, false);
    return true;
  }
  if (top.localIndex == kEl_wsp && IsShapeNs(top.namespaceIndex)) {
    BeginShape(importer, false);
    return true;
  }
  return false;
}

void GroupChildHandler(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f || !f->groupModel) return;
  ooxml::CT_WordprocessingGroup& m = *f->groupModel;
  const ElementRecord& top = Top(importer);
  if (BeginContainerMember(importer, top)) return;
  if (!IsGroupNs(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_grpSp: BeginGroup(importer, false); break;
    case kEl_grpSpPr: ReadGroupShapeProperties(importer, m.grpSpPr); break;
    case kEl_cNvGrpSpPr: ReadNonVisualGroupProps(importer, m.grpSpLocks); break;
    case kEl_cNvPr:
      m.cNvPr = std::make_shared<ooxml::CT_NonVisualDrawingProps>();
      ReadNonVisualProps(importer, *m.cNvPr, false);
      break;
    default: break;
  }
}

// A shape member of a top-level group stored as a drawing of its own; false when it cannot be.
bool SerializeMember(CFIShape& c) {
  if (c.kind != 0 || c.shapeType != kEl_wsp || !c.payload) return false;
  if (!SerializeDrawingForHost(c, *c.payload)) return false;
  SetKind(c, kKindDrawing);
  return true;
}

void EndGroup(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  CFIShape* parent = importer.m_drawingParent;
  RestoreHandler(importer);
  if (!f || (f->flags & CFIShape::kDropped) || !ApplyGroupNonVisualProps(importer) || f->children.empty()) {
    DiscardDrawingObject(importer, f);
    RestoreParent(importer, parent);
    return;
  }
  CFIShape::NormalizePositionFields(f);
  const ooxml::CT_GroupTransform2D* transform = f->groupModel->grpSpPr.xfrm.get();
  const bool nested = (f->flags & CFIShape::kChild) != 0;
  const bool anchoredTop = !nested && (f->flags & CFIShape::kAnchored);
  std::vector<std::shared_ptr<CFIShape>> members = std::move(f->children);
  f->children.clear();
  ContainerLink link(importer, nested || anchoredTop ? nullptr : f->payload.get());
  for (const std::shared_ptr<CFIShape>& c : members) {
    if (!anchoredTop) c->parent = parent;
    PlaceGroupMember(transform, *c);
    if (nested) continue;
    CObject* cp = c->payload.get();
    if (anchoredTop) {
      if (c->kind == 0) SerializeMember(*c);
      if ((IsObjectKind(c->kind) || c->kind == kKindDrawing) && cp) {
        CFIShape::SetAnchorPosition(c.get(), f->anchorCharPos);
        cp->charPos = f->anchorCharPos;
        c->anchoredPayload = c->payload;
      }
      continue;
    }
    // A top-level inline group is broken up into its members, in document order.
    c->flags = (c->flags | CFIShape::kInline) & ~CFIShape::kChild;
    c->flags |= f->flags & (CFIShape::kPositionLocked | CFIShape::kSizeLocked);
    c->nestingLevel = 1;
    if (c->kind == 0 && !SerializeMember(*c)) continue;
    if ((IsKeptObject(*c) || c->kind == kKindDrawing) && cp) {
      link.BeforeObject();
      CommitInlineObject(importer, *c, *cp);
    } else if (c->kind == kKindTextFrame) {
      link.BeforeObject();
      PlaceInlineTextFrame(importer, c);
    }
  }
  link.Close();
  if (anchoredTop) {
    f->children = std::move(members);
    CFIShape::RenumberChildren(f);
    AppendFrameToStory(importer);
  } else if (nested && parent) {
    // The members take the nested group's place in its parent.
    auto& siblings = parent->children;
    std::size_t at = 0;
    while (at < siblings.size() && siblings[at].get() != f) ++at;
    if (at < siblings.size()) {
      const std::shared_ptr<CFIShape> keep = siblings[at];
      siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(at));
      siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), members.begin(), members.end());
      CFIShape::RenumberChildren(parent);
      if (importer.m_drawingFrame == f) importer.m_drawingFrame = nullptr;
    }
  } else {
    DiscardDrawingObject(importer, f);
  }
  RestoreParent(importer, parent);
}

// --- Canvas ------------------------------------------------------------------------------

void CanvasChildHandler(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  if (!f || !f->canvasModel) return;
  ooxml::CT_WordprocessingCanvas& m = *f->canvasModel;
  const ElementRecord& top = Top(importer);
  if (BeginContainerMember(importer, top)) return;
  if (top.localIndex == kEl_wgp && (top.namespaceIndex == kNs_wpg || IsWpStrict(top.namespaceIndex))) {
    BeginGroup(importer, false);
    return;
  }
  if (!IsCanvasNs(top.namespaceIndex)) return;
  if (top.localIndex == kEl_bg) {
    m.bg = std::make_shared<ooxml::CT_BackgroundFormatting>();
    PushHandler(importer, CanvasBackgroundChildHandler, RestoreHandler);
  } else if (top.localIndex == kEl_whole) {
    m.whole = std::make_shared<ooxml::CT_WholeE2oFormatting>();
    PushHandler(importer, CanvasWholeChildHandler, RestoreHandler);
  }
}

void EndCanvas(CWpxImporter& importer) {
  CFIShape* f = importer.m_drawingFrame;
  CFIShape* parent = importer.m_drawingParent;
  RestoreHandler(importer);
  if (!f || (f->flags & CFIShape::kDropped) || !f->canvasModel) {
    DiscardDrawingObject(importer, f);
    RestoreParent(importer, parent);
    return;
  }
  // Keeps the canvas alive through the discards below.
  std::shared_ptr<CFIShape> self = f->parent ? nullptr : importer.m_drawingTopFrame;
  ooxml::CT_WordprocessingCanvas& m = *f->canvasModel;
  if (m.bg) ApplyFillToFrame(importer, m.bg->fill);
  if (m.whole && m.whole->ln) ApplyLineToFrame(importer, *m.whole->ln);
  // Objects of their own leave the canvas; plain shapes stay in its stored document.
  std::vector<std::shared_ptr<CFIShape>> members;
  std::vector<std::shared_ptr<CFIShape>> kept;
  for (std::shared_ptr<CFIShape>& c : f->children) (c->kind != 0 ? members : kept).push_back(std::move(c));
  f->children = std::move(kept);
  CFIShape::RenumberChildren(f);
  const bool anchored = (f->flags & CFIShape::kAnchored) != 0;
  CObject* p = f->payload.get();
  // Round the canvas and the members that follow it, even when the canvas itself is lost.
  ContainerLink link(importer, anchored ? nullptr : p);
  const bool stored = p && SerializeDrawingForHost(*f, *p);
  if (stored) {
    f->children.clear();
    f->flags &= ~CFIShape::kGroup;
    if (anchored) {
      p->charPos = f->anchorCharPos;
      f->anchoredPayload = f->payload;
      if (!f->parent) AppendFrameToStory(importer);
    } else {
      link.BeforeObject();
      CommitInlineObject(importer, *f, *p);
    }
  }
  for (const std::shared_ptr<CFIShape>& c : members) {
    ReleaseContainerMember(*f, *c, parent);
    CObject* cp = c->payload.get();
    if (!anchored) {
      c->flags |= CFIShape::kInline;
      if (IsKeptObject(*c) && cp) {
        link.BeforeObject();
        CommitInlineObject(importer, *c, *cp);
      } else if (c->kind == kKindTextFrame) {
        link.BeforeObject();
        PlaceInlineTextFrame(importer, c);
      }
      continue;
    }
    TakeContainerAnchoring(*f, *c);
    if (IsKeptObject(*c) && cp) {
      CFIShape::SetAnchorPosition(c.get(), f->anchorCharPos);
      cp->charPos = f->anchorCharPos;
      c->anchoredPayload = c->payload;
    }
    if (IsKeptObject(*c) || c->kind == kKindTextFrame) AppendToFrames(importer, c);
  }
  link.Close();
  if (!stored) DiscardDrawingObject(importer, f);
  RestoreParent(importer, parent);
}

}  // namespace

void BeginShape(CWpxImporter& importer, bool topLevel) {
  auto model = std::make_shared<ooxml::CT_WordprocessingShape>();
  if (FindAttribute(importer, kAttr_normalEastAsianFlow))
    model->normalEastAsianFlow = EastAsianFlowFlag(drawing::Value(importer));
  CFIShape* current = importer.m_drawingFrame;
  if (!(topLevel && current)) BeginDrawingObject(importer, topLevel ? 0x5000000 : 0x4000000);
  CFIShape* f = importer.m_drawingFrame;
  if (f->flags & CFIShape::kDropped) {
    PushHandler(importer, SkipAll, EndShape);
    return;
  }
  if (!(f->flags & CFIShape::kChild)) SetKind(*f, kKindDrawing);
  f->shapeModel = std::move(model);
  f->shapeType = kEl_wsp;
  f->flags &= ~CFIShape::kHasLine;
  PushHandler(importer, ShapeChildHandler, EndShape);
}

void BeginGroup(CWpxImporter& importer, bool topLevel) {
  CFIShape* current = importer.m_drawingFrame;
  if (current && (current->flags & CFIShape::kDropped)) {
    PushHandler(importer, SkipAll, EndGroup);
    return;
  }
  if (topLevel && current) {
    current->flags |= CFIShape::kGroup;
    if (!(current->flags & CFIShape::kChild)) current->flags |= CFIShape::kDirectGraphic;
  } else {
    BeginDrawingObject(importer, topLevel ? 0x5000001 : 0x4000001);
  }
  CFIShape* f = importer.m_drawingFrame;
  f->groupModel = std::make_shared<ooxml::CT_WordprocessingGroup>();
  f->shapeType = kEl_wgp;
  f->flags &= ~CFIShape::kHasLine;
  PushHandler(importer, GroupChildHandler, EndGroup);
}

void BeginCanvas(CWpxImporter& importer) {
  CFIShape* current = importer.m_drawingFrame;
  if (current && (current->flags & (CFIShape::kDropped | CFIShape::kChild))) {
    current->flags |= CFIShape::kDropped;
    PushHandler(importer, SkipAll, EndCanvas);
    return;
  }
  if (current) current->flags |= CFIShape::kCanvas | CFIShape::kDirectGraphic;
  else BeginDrawingObject(importer, 0xD000000);
  CFIShape* f = importer.m_drawingFrame;
  SetKind(*f, kKindDrawing);
  f->canvasModel = std::make_shared<ooxml::CT_WordprocessingCanvas>();
  f->shapeType = kEl_wpc;
  f->flags &= ~(CFIShape::kHasLine | CFIShape::kHasFill);
  PushHandler(importer, CanvasChildHandler, EndCanvas);
}

void ShapeGraphicHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.localIndex == kEl_wsp && IsShapeNs(top.namespaceIndex)) BeginShape(importer, true);
}

void GroupGraphicHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.localIndex == kEl_wgp && (IsGroupNs(top.namespaceIndex) || top.namespaceIndex == kNs_wpg2008))
    BeginGroup(importer, true);
}

void CanvasGraphicHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.localIndex == kEl_wpc && IsCanvasNs(top.namespaceIndex)) BeginCanvas(importer);
}

}  // namespace ql

// StoredDrawing.cpp - writing a shape, group or canvas frame as the stored drawing document.
#include "import/drawing/StoredDrawing.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frame/CodePages.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingNodes.h"
#include "import/drawing/FillWriters.h"
#include "import/drawing/ShapeModel.h"
#include "import/drawing/ShapePropertyWriters.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql {
namespace {

using namespace ooxml;

// A frame that reaches the writer without its model is written with the record defaults.
const CT_WordprocessingShape kNoShape{};
const CT_WordprocessingGroup kNoGroup{};
const CT_WordprocessingCanvas kNoCanvas{};

// Entry i names the attribute for flags[i], so this order must follow the order of the lock flags.
// Shapes and connectors share the list; noTextEdit is outside it and is written by WriteShape for
// shapes alone.
constexpr std::int32_t kLockAttributes[kSharedLockCount] = {
    kAttr_noGrp,  kAttr_noSelect,       kAttr_noRot,          kAttr_noChangeAspect,      kAttr_noMove,
    kAttr_noResize, kAttr_noEditPoints, kAttr_noAdjustHandles, kAttr_noChangeArrowheads, kAttr_noChangeShapeType};
// Groups number their flags differently: flags[1] is noUngrp here but noSelect in the shared list,
// so the two lists cannot be exchanged.
constexpr std::int32_t kGroupLockAttributes[] = {kAttr_noGrp,          kAttr_noUngrp, kAttr_noSelect, kAttr_noRot,
                                                 kAttr_noChangeAspect, kAttr_noMove,  kAttr_noResize};
// Locks reads one flag per attribute through a bare pointer, so a longer list would read past the
// array. The check covers the count, not the order.
static_assert(std::size(kGroupLockAttributes) == std::tuple_size_v<decltype(CT_GroupLocking::flags)>);

// N comes from the attribute list; flags must point to at least N entries.
template <std::size_t N>
void Locks(Parsers::Element& e, const std::int32_t (&attributes)[N], const std::uint8_t* flags) {
  for (std::size_t i = 0; i < N; ++i) dnode::One(e, attributes[i], flags[i] != 0);
}

// An empty description is left out, while the name is handed on even when empty.
void WriteNonVisual(const CT_NonVisualDrawingProps& p, Parsers::Element& parent) {
  Parsers::Element* e = dnode::Wp(parent, kEl_cNvPr);
  dnode::U32(*e, kAttr_id, p.id);
  dnode::Text(*e, kAttr_name, p.name);
  if (!p.descr.empty()) dnode::Text(*e, kAttr_descr, p.descr);
  dnode::One(*e, kAttr_hidden, p.hidden != 0);
}

void WriteBodyProperties(const CT_TextBodyProperties& b, Parsers::Element& e) {
  dnode::I32(e, kAttr_rot, b.rot);
  dnode::Bool(e, kAttr_spcFirstLastPara, b.spcFirstLastPara != 0);
  dnode::Name(e, kAttr_vertOverflow, b.vertOverflow, kTextVertOverflowNames);
  dnode::Name(e, kAttr_horzOverflow, b.horzOverflow, kTextHorzOverflowNames);
  dnode::Name(e, kAttr_vert, b.vert, kTextVerticalNames);
  dnode::Name(e, kAttr_wrap, b.wrap, kTextWrapNames);
  dnode::I32(e, kAttr_lIns, b.lIns);
  dnode::I32(e, kAttr_tIns, b.tIns);
  dnode::I32(e, kAttr_rIns, b.rIns);
  dnode::I32(e, kAttr_bIns, b.bIns);
  dnode::I32(e, kAttr_numCol, b.numCol);
  dnode::I32(e, kAttr_spcCol, b.spcCol);
  dnode::Bool(e, kAttr_rtlCol, b.rtlCol != 0);
  dnode::Bool(e, kAttr_fromWordArt, b.fromWordArt != 0);
  dnode::Name(e, kAttr_anchor, b.anchor, kTextAnchorNames);
  dnode::Bool(e, kAttr_anchorCtr, b.anchorCtr != 0);
  dnode::Bool(e, kAttr_forceAA, b.forceAA != 0);
  dnode::Bool(e, kAttr_compatLnSpc, b.compatLnSpc != 0);
  dnode::One(e, kAttr_upright, b.upright != 0);
}

// The calls follow the child order of the wsp schema, so a new child must be added at its place in
// that sequence. The shape and body properties are written even for the default record; the others
// depend on the model having them.
void WriteShape(const CT_WordprocessingShape& s, Parsers::Element& wsp) {
  dnode::One(wsp, kAttr_normalEastAsianFlow, s.normalEastAsianFlow != 0);
  if (s.cNvPr) WriteNonVisual(*s.cNvPr, wsp);
  if (s.cNvSpPr) {
    Parsers::Element* e = dnode::Wp(wsp, kEl_cNvSpPr);
    dnode::One(*e, kAttr_txBox, s.cNvSpPr->txBox != 0);
    if (const auto& locks = s.cNvSpPr->spLocks) {
      Parsers::Element* l = dnode::A(*e, kEl_spLocks);
      Locks(*l, kLockAttributes, locks->flags.data());
      dnode::One(*l, kAttr_noTextEdit, locks->flags[kLockNoTextEdit] != 0);
    }
  }
  if (s.cNvCnPr) {
    Parsers::Element* e = dnode::Wp(wsp, kEl_cNvCnPr);
    if (const auto& locks = s.cNvCnPr->cxnSpLocks) Locks(*dnode::A(*e, kEl_cxnSpLocks), kLockAttributes, locks->flags.data());
  }
  WriteShapeProperties(s.spPr, *dnode::Wp(wsp, kEl_spPr));
  WriteBodyProperties(s.bodyPr, *dnode::Wp(wsp, kEl_bodyPr));
}

// Both property elements are written even when the model is empty. The group's children are not
// written here: WriteChildFrames adds them afterwards, behind the properties.
void WriteGroup(const CT_WordprocessingGroup& g, Parsers::Element& wgp) {
  if (g.cNvPr) WriteNonVisual(*g.cNvPr, wgp);
  Parsers::Element* nonVisual = dnode::Wp(wgp, kEl_cNvGrpSpPr);
  if (g.grpSpLocks) Locks(*dnode::A(*nonVisual, kEl_grpSpLocks), kGroupLockAttributes, g.grpSpLocks->flags.data());
  Parsers::Element* properties = dnode::Wp(wgp, kEl_grpSpPr);
  dnode::Name(*properties, kAttr_bwMode, g.grpSpPr.bwMode, kBlackWhiteModeNames);
  if (g.grpSpPr.xfrm) WriteGroupTransform(*g.grpSpPr.xfrm, *dnode::A(*properties, kEl_xfrm));
  WriteFill(g.grpSpPr.fill, *properties);
}

// A background or whole-canvas element appears if the model has one, so a whole without a line
// still leaves its empty element.
void WriteCanvas(const CT_WordprocessingCanvas& c, Parsers::Element& wpc) {
  if (c.bg) WriteFill(c.bg->fill, *dnode::Wp(wpc, kEl_bg));
  if (c.whole) {
    Parsers::Element* whole = dnode::Wp(wpc, kEl_whole);
    if (c.whole->ln) WriteLine(*c.whole->ln, *dnode::A(*whole, kEl_ln));
  }
}

// Brings the payload to the state of having no stored document: length slot 0, text empty, control
// data released. SerializeDrawingForHost starts from it and returns to it on failure, so an older
// document never stays behind.
void ResetControlData(CObject& payload) noexcept {
  payload.controlHeader[0] = 100;
  payload.controlHeader[1] = 16;
  payload.controlHeader[2] = payload.controlHeader[3] = 0;
  ReleaseControlData(payload);
  payload.controlText.clear();
}

}  // namespace

// Data and view are cleared together; the header and controlText are left as they are.
void ReleaseControlData(CObject& payload) noexcept {
  payload.controlData.Free();
  payload.controlView = {};
}

// Writes the descendants depth first in child order. The caller must already have written the
// frame's own properties into parent. For children A, G (holding B) and C, A is written, G is
// opened with next at 2 in the outer entry, B goes into G, G is popped, and C follows from index
// 2.
void WriteChildFrames(const CFIShape& frame, Parsers::Element& parent) {
  // Groups nest as deep as the document nests them: a stack of open groups, not recursion.
  struct Open {
    const CFIShape* frame;
    Parsers::Element* element;
    // Index of the child to write next, where the loop resumes once a nested group is finished.
    std::size_t next;
  };
  std::vector<Open> open{{&frame, &parent, 0}};
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next >= top.frame->children.size()) {
      open.pop_back();
      continue;
    }
    // next is advanced before anything is pushed: push_back may move the entries and leave top
    // dangling, so top must not be used after the push below.
    const CFIShape* child = top.frame->children[top.next++].get();
    if (child == nullptr) continue;
    // A child that is neither group nor shape gets no element, and its own children are not
    // visited.
    if (child->shapeType == kEl_wgp) {
      Parsers::Element* wgp = dnode::Wp(*top.element, kEl_wgp);
      WriteGroup(child->groupModel ? *child->groupModel : kNoGroup, *wgp);
      open.push_back({child, wgp, 0});
    } else if (child->shapeType == kEl_wsp) {
      WriteShape(child->shapeModel ? *child->shapeModel : kNoShape, *dnode::Wp(*top.element, kEl_wsp));
    }
  }
}

// True means controlText holds the document and controlHeader[2] its length; on false the payload
// has been reset. The frame's model may be changed on the way.
bool SerializeDrawingForHost(CFIShape& frame, CObject& payload) {
  ResetControlData(payload);
  const std::int32_t type = frame.shapeType;
  // The reset comes first, so a frame of another type also loses an earlier stored document.
  if (type != kEl_wsp && type != kEl_wgp && type != kEl_wpc) return false;

  const std::unique_ptr<Parsers::Document> document(Parsers::Document::create());
  AddXmlDeclaration(*document);
  const NamespaceRow& w = kNamespaces[kNs_wStrict];
  static constexpr std::uint32_t kDeclared[] = {kNs_aStrict, kNs_wpStrict};
  Parsers::Element* root =
      CreateRootElement(static_cast<std::uint32_t>(kEl_document), u"w", 1, w.uri, w.length, kDeclared, nullptr, 0);
  document->appendChild(root);
  // The frame's type doubles as the local name of the element below the root.
  Parsers::Element* body = dnode::Wp(*root, type);
  if (type == kEl_wsp) {
    // Resets the offset in the frame's own model, not in a copy, so later readers of the model see
    // it too. The rest of the transform stays, and so do the offsets of child frames.
    if (frame.shapeModel && frame.shapeModel->spPr.xfrm) frame.shapeModel->spPr.xfrm->off = {};
    WriteShape(frame.shapeModel ? *frame.shapeModel : kNoShape, *body);
  } else if (type == kEl_wgp) {
    if (frame.groupModel && frame.groupModel->grpSpPr.xfrm) frame.groupModel->grpSpPr.xfrm->off = {};
    WriteGroup(frame.groupModel ? *frame.groupModel : kNoGroup, *body);
    WriteChildFrames(frame, *body);
  } else {
    WriteCanvas(frame.canvasModel ? *frame.canvasModel : kNoCanvas, *body);
    WriteChildFrames(frame, *body);
  }

  std::u16string text;
  document->serialize(text);
  // An empty serialization counts as failure and falls through to the reset.
  if (!text.empty()) {
    // Names and descriptions come from the document: a control character or a lone surrogate
    // in one must not make the stored document ill-formed or lose it.
    EscapeXmlInvalidCharacters(text);
    // The length must fit the 32-bit header slot. It counts UTF-8 bytes, not UTF-16 units: U+00E9
    // is one unit but adds 2.
    if (Utf16ToUtf8(text.data(), text.size(), &payload.controlText) &&
        payload.controlText.size() <= std::numeric_limits<std::uint32_t>::max()) {
      payload.controlHeader[2] = static_cast<std::uint32_t>(payload.controlText.size());
      return true;
    }
  }
  // A failed conversion or an oversized result may have left text in controlText; clearing it
  // keeps text and length slot in agreement.
  ResetControlData(payload);
  return false;
}

}  // namespace ql

// StoredDrawingReemit.cpp - the structure of a stored drawing rebuilt in the export tree:
// canvas, groups, shapes, non-visual properties with their ids, locks, connections and
// text-body properties, in the transitional namespaces consumers expect.
#include "export/core/CWpxExporter.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/Objects.h"
#include "export/drawing/StoredRebuild.h"
#include "hostdoc/BookmarkNames.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"

namespace ql::exp {
namespace stored {

// Rebuilds a stored drawing element by element under graphicData, reading nodes in the strict
// namespaces and writing their counterparts in the transitional ones. ReemitStoredDrawing checks
// the state, picks the namespace for the kind and hands the top node to the group, shape or canvas
// walker, which call one another for nested content. Each walker fills an output node its caller
// has already created, skips children it does not recognise and returns false when a needed value
// is missing; the false travels up to the entry point. The walkers share one id map per drawing,
// filled by non-visual properties and read by connections.
Parsers::Element* NextElement(Parsers::Node& parent, Parsers::Element* after) {
  Parsers::Node* n = after ? after->nextSibling() : parent.firstChild();
  while (n != nullptr && n->nodeType() != Parsers::NodeType::Element) n = n->nextSibling();
  return static_cast<Parsers::Element*>(n);
}

bool Is(Parsers::Element& element, std::int32_t ns, std::int32_t local) {
  return ElementLocalId(element) == local && ElementNamespaceId(element) == ns;
}

Parsers::Element* FirstNamed(Parsers::Node& parent, std::int32_t local) {
  for (Parsers::Element* e = NextElement(parent, nullptr); e != nullptr; e = NextElement(parent, e))
    if (ElementLocalId(*e) == local) return e;
  return nullptr;
}

// A null parent gives null, but a failed add throws, so a caller that passes a real parent can use
// the result unchecked.
CWpxDomNode* AddA(CWpxDomNode* parent, std::int32_t element) {
  if (parent == nullptr) return nullptr;
  CWpxDomNode* node = parent->AddChild(static_cast<std::uint32_t>(element), kNs_a, false);
  if (node == nullptr || node->Element() == nullptr) ThrowOutOfMemory();
  return node;
}

namespace {

// Null means the attribute is missing, while a present but empty one comes back with an empty
// value. CopyBool depends on that difference.
const Parsers::BasicAttribute* Find(Parsers::Element& from, std::int32_t attribute) {
  return from.findAttribute(AttributeName(static_cast<std::uint32_t>(attribute)), {});
}

}  // namespace

void Copy(Parsers::Element& from, CWpxDomNode* to, std::initializer_list<std::int32_t> attributes) {
  for (std::int32_t a : attributes)
    if (const Parsers::BasicAttribute* found = Find(from, a); found && !found->value().empty())
      SetAttribute(*to->Element(), static_cast<std::uint32_t>(a), std::u16string_view(found->value()));
}

// A missing attribute stays missing, so the consumer's default still applies. For example noGrp=""
// is written as "1", while no noGrp at all writes nothing.
void CopyBool(Parsers::Element& from, CWpxDomNode* to, std::initializer_list<std::int32_t> attributes) {
  for (std::int32_t a : attributes)
    if (const Parsers::BasicAttribute* found = Find(from, a))
      SetAttribute(*to->Element(), static_cast<std::uint32_t>(a),
                   found->value().empty() ? std::u16string_view(u"1") : std::u16string_view(found->value()));
}

// Attributes are set as the list is walked, so a false return can leave some behind: with x
// present and y missing, x is already on the node. Callers give up on the drawing rather than use
// such a node.
bool CopyRequired(Parsers::Element& from, CWpxDomNode* to, std::initializer_list<std::int32_t> attributes) {
  for (std::int32_t a : attributes) {
    const Parsers::BasicAttribute* found = Find(from, a);
    if (found == nullptr || found->value().empty()) return false;
    SetAttribute(*to->Element(), static_cast<std::uint32_t>(a), std::u16string_view(found->value()));
  }
  return true;
}

}  // namespace stored

namespace {

using stored::AddA;
using stored::Copy;
using stored::CopyBool;
using stored::Is;
using stored::Children;

// Stored elements are matched against these two namespace rows only. Output goes under kNs_wps,
// kNs_wpg, kNs_wpc or kNs_a, so the two sets must not be mixed.
constexpr std::int32_t kWp = kNs_wpStrict;
constexpr std::int32_t kA = kNs_aStrict;

// Unlike AddA this needs a real parent. The result is not null, because a failed add throws.
CWpxDomNode* Add(CWpxDomNode* parent, std::int32_t element, std::int32_t ns) {
  CWpxDomNode* node = parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(ns), false);
  if (node == nullptr || node->Element() == nullptr) ThrowOutOfMemory();
  return node;
}

// Dereferences both pointers unchecked; ReemitStoredDrawing tests them before any walker runs.
StoredDrawingState& State(CWpxExporter& exporter) { return *exporter.m_objects->storedDrawing; }

// Shapes and connectors share the first list; noTextEdit is written for shapes only, so connectors
// pass false.
void ReemitLocks(Parsers::Element& stored, CWpxDomNode* out, bool shape) {
  CopyBool(stored, out,
           {kAttr_noAdjustHandles, kAttr_noChangeArrowheads, kAttr_noChangeAspect, kAttr_noChangeShapeType,
            kAttr_noEditPoints, kAttr_noGrp, kAttr_noMove, kAttr_noResize, kAttr_noRot, kAttr_noSelect});
  if (shape) CopyBool(stored, out, {kAttr_noTextEdit});
}

// Points a connector end at the new id of its target shape. If stored id 7 was rewritten as 12
// earlier in the walk, the end is written with 12.
bool ReemitConnection(CWpxExporter& exporter, CWpxDomNode* out, Parsers::Element& stored) {
  const std::u16string_view id = stored.getAttribute(u"id");
  const std::u16string_view idx = stored.getAttribute(u"idx");
  if (!id.empty()) {
    const auto& ids = State(exporter).ids;
    // Only ids registered so far in this drawing are found; another id is written as it was
    // stored.
    if (auto it = ids.find(std::u16string(id)); it != ids.end())
      SetAttributeUInt(*out->Element(), kAttr_id, it->second);
    else
      SetAttribute(*out->Element(), kAttr_id, id);
  }
  Copy(stored, out, {kAttr_idx});
  // Both the target id and the site index are needed. An end without either fails the drawing.
  return !id.empty() && !idx.empty();
}

// Gives the object an id and name from the root exporter's name table and records the stored id
// against the new one for later connections. The stored id must have a value; the name must be
// present but may be empty.
bool ReemitNonVisualProperties(CWpxExporter& exporter, const ObjectRecord& record, CWpxDomNode* out,
                               Parsers::Element& stored, bool topLevel) {
  Copy(stored, out, {kAttr_descr, kAttr_title});
  CopyBool(stored, out, {kAttr_hidden});
  const Parsers::BasicAttribute* idAttr = stored.findAttribute(u"id", {});
  const Parsers::BasicAttribute* nameAttr = stored.findAttribute(u"name", {});
  if (idAttr == nullptr || idAttr->value().empty() || nameAttr == nullptr) return false;
  // The table belongs to the root exporter, so names stay unique across nested exporters as well.
  ObjectState& names = *exporter.m_root->m_objects;
  std::uint32_t id = 0;
  std::u16string name;
  // Only the outermost shape or group takes the record's own name, and only if its id lies within
  // the table. Otherwise it gets a fresh name like a nested object.
  if (topLevel && record.nameId != 0 && record.nameId <= names.objectNames.Count()) {
    // The drawing's own name, the one its wp:docPr carries.
    id = record.nameId;
    // Ids count from 1 and the list from 0, so id 3 reads entry 2.
    name = names.objectNames.Strings()[id - 1];
  } else {
    id = MakeUniqueIdName(std::u16string(nameAttr->value()), names.objectNames, names.nameCounter);
    if (id != 0 && id <= names.objectNames.Count()) name = names.objectNames.Strings()[id - 1];
  }
  // emplace keeps the first entry, so when a stored id occurs twice, connections resolve to the
  // object met first.
  State(exporter).ids.emplace(std::u16string(idAttr->value()), id);
  SetAttributeUInt(*out->Element(), kAttr_id, id);
  SetAttribute(*out->Element(), kAttr_name, name);
  return true;
}

// Of the children only the autofit choice is carried over, as a bare element without its
// attributes.
void ReemitTextBodyProperties(CWpxDomNode* out, Parsers::Element& stored) {
  Copy(stored, out,
       {kAttr_anchor, kAttr_bIns, kAttr_horzOverflow, kAttr_lIns, kAttr_numCol, kAttr_rIns, kAttr_rot, kAttr_spcCol,
        kAttr_tIns, kAttr_vert, kAttr_vertOverflow, kAttr_wrap});
  CopyBool(stored, out,
           {kAttr_anchorCtr, kAttr_compatLnSpc, kAttr_forceAA, kAttr_fromWordArt, kAttr_rtlCol, kAttr_spcFirstLastPara,
            kAttr_upright});
  for (Parsers::Element* c : Children(stored)) {
    if (Is(*c, kA, kEl_noAutofit)) AddA(out, kEl_noAutofit);
    else if (Is(*c, kA, kEl_normAutofit)) AddA(out, kEl_normAutofit);
    else if (Is(*c, kA, kEl_spAutoFit)) AddA(out, kEl_spAutoFit);
  }
}

// The offset and extent are not used here but passed on to the shape properties, where they count
// only for a top-level shape.
bool ReemitShape(CWpxExporter& exporter, const ObjectRecord& record, CWpxDomNode* out, Parsers::Element& stored,
                 bool topLevel, const EmuPair* offset, const EmuPair* extent) {
  CopyBool(stored, out, {kAttr_normalEastAsianFlow});
  for (Parsers::Element* c : Children(stored)) {
    bool ok = true;
    if (Is(*c, kWp, kEl_bodyPr)) {
      ReemitTextBodyProperties(Add(out, kEl_bodyPr, kNs_wps), *c);
    } else if (Is(*c, kWp, kEl_cNvCnPr)) {
      CWpxDomNode* nv = Add(out, kEl_cNvCnPr, kNs_wps);
      for (Parsers::Element* g : Children(*c)) {
        if (Is(*g, kA, kEl_cxnSpLocks)) ReemitLocks(*g, AddA(nv, kEl_cxnSpLocks), false);
        else if (Is(*g, kA, kEl_stCxn)) ok = ReemitConnection(exporter, AddA(nv, kEl_stCxn), *g);
        else if (Is(*g, kA, kEl_endCxn)) ok = ReemitConnection(exporter, AddA(nv, kEl_endCxn), *g);
        // Tested after each child, because a good end connection would otherwise overwrite the
        // failure of the start connection before it.
        if (!ok) return false;
      }
    } else if (Is(*c, kWp, kEl_cNvPr)) {
      ok = ReemitNonVisualProperties(exporter, record, Add(out, kEl_cNvPr, kNs_wps), *c, topLevel);
    } else if (Is(*c, kWp, kEl_cNvSpPr)) {
      // Its own attributes (txBox among them) are not carried over.
      CWpxDomNode* nv = Add(out, kEl_cNvSpPr, kNs_wps);
      for (Parsers::Element* g : Children(*c))
        if (Is(*g, kA, kEl_spLocks)) ReemitLocks(*g, AddA(nv, kEl_spLocks), true);
    } else if (Is(*c, kWp, kEl_spPr)) {
      ok = stored::ReemitShapeProperties(exporter, Add(out, kEl_spPr, kNs_wps), *c, topLevel, offset, extent);
    }
    if (!ok) return false;
  }
  return true;
}

// Groups nest as deep as the stored document does; the depth is bounded so that hostile
// control data cannot run the stack out.
constexpr std::uint32_t kMaxGroupDepth = 64;

bool ReemitGroup(CWpxExporter& exporter, const ObjectRecord& record, CWpxDomNode* out, Parsers::Element& stored,
                 bool topLevel, std::uint32_t depth) {
  // The top-level group enters at depth 0, so depth 64 is still accepted and 65 fails the whole
  // drawing.
  if (depth > kMaxGroupDepth) return false;
  // Counts the non-visual group properties and the group shape properties together; the total is
  // checked after the loop.
  std::uint32_t required = 0;
  for (Parsers::Element* c : Children(stored)) {
    bool ok = true;
    if (Is(*c, kWp, kEl_cNvGrpSpPr)) {
      ++required;
      CWpxDomNode* nv = Add(out, kEl_cNvGrpSpPr, kNs_wpg);
      for (Parsers::Element* g : Children(*c))
        if (Is(*g, kA, kEl_grpSpLocks))
          CopyBool(*g, AddA(nv, kEl_grpSpLocks),
                   {kAttr_noChangeAspect, kAttr_noGrp, kAttr_noMove, kAttr_noResize, kAttr_noRot, kAttr_noSelect,
                    kAttr_noUngrp});
    } else if (Is(*c, kWp, kEl_cNvPr)) {
      ok = ReemitNonVisualProperties(exporter, record, Add(out, kEl_cNvPr, kNs_wpg), *c, topLevel);
    } else if (Is(*c, kWp, kEl_grpSp)) {
      ok = ReemitGroup(exporter, record, Add(out, kEl_grpSp, kNs_wpg), *c, false, depth + 1);
    } else if (Is(*c, kWp, kEl_grpSpPr)) {
      ++required;
      ok = stored::ReemitGroupShapeProperties(exporter, Add(out, kEl_grpSpPr, kNs_wpg), *c, topLevel);
    } else if (Is(*c, kWp, kEl_wsp)) {
      // A shape inside a group keeps its stored position and size, which are relative to the
      // group, hence no offset or extent.
      ok = ReemitShape(exporter, record, Add(out, kEl_wsp, kNs_wps), *c, false, nullptr, nullptr);
    }
    if (!ok) return false;
  }
  // A group that lacks one of the two counted parts is refused, even if its shapes were rebuilt
  // without trouble.
  return required == 2;
}

// Rebuilds background, outline and contents of a canvas. Its children are passed as not top-level,
// so they get names of their own and the record's name stays with the drawing.
bool ReemitCanvas(CWpxExporter& exporter, const ObjectRecord& record, CWpxDomNode* out, Parsers::Element& stored) {
  for (Parsers::Element* c : Children(stored)) {
    bool ok = true;
    if (Is(*c, kWp, kEl_bg)) {
      CWpxDomNode* bg = Add(out, kEl_bg, kNs_wpc);
      for (Parsers::Element* f : Children(*c)) {
        if (Is(*f, kA, kEl_noFill)) AddA(bg, kEl_noFill);
        else if (Is(*f, kA, kEl_solidFill)) ok = stored::ReemitSolidFill(exporter, AddA(bg, kEl_solidFill), *f);
        if (!ok) return false;
      }
    } else if (Is(*c, kWp, kEl_grpSp) || Is(*c, kWp, kEl_wgp)) {
      // Both stored spellings of a group become wgp directly under a canvas. Depth starts at 1
      // here, as the canvas is the outer level.
      ok = ReemitGroup(exporter, record, Add(out, kEl_wgp, kNs_wpg), *c, false, 1);
    } else if (Is(*c, kWp, kEl_whole)) {
      CWpxDomNode* whole = Add(out, kEl_whole, kNs_wpc);
      for (Parsers::Element* l : Children(*c)) {
        if (Is(*l, kA, kEl_ln)) ok = stored::ReemitLine(exporter, AddA(whole, kEl_ln), *l);
        if (!ok) return false;
      }
    } else if (Is(*c, kWp, kEl_wsp)) {
      ok = ReemitShape(exporter, record, Add(out, kEl_wsp, kNs_wps), *c, false, nullptr, nullptr);
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// On false, nodes already added stay under graphicData, since nothing here removes them; the
// caller has to deal with the partial content.
bool ReemitStoredDrawing(CWpxExporter& exporter, const ObjectRecord& record, CWpxDomNode* graphicData,
                         Parsers::Element& stored, std::int32_t kind, std::int32_t, const EmuPair*, const EmuPair* extent) {
  if (graphicData == nullptr || graphicData->Element() == nullptr || !exporter.m_objects ||
      !exporter.m_objects->storedDrawing)
    return false;
  // Stored ids are unique to one drawing at best, so entries left from the previous one would send
  // connections to the wrong shapes.
  State(exporter).ids.clear();
  std::int32_t ns = 0;
  if (kind == kEl_wgp) ns = kNs_wpg;
  else if (kind == kEl_wsp) ns = kNs_wps;
  else if (kind == kEl_wpc) ns = kNs_wpc;
  else return false;
  // The uri comes from the same namespace row as the top element, which keeps the two in
  // agreement.
  SetAttribute(*graphicData->Element(), kAttr_uri, kNamespaces[ns].uri);
  CWpxDomNode* top = graphicData->AddChild(static_cast<std::uint32_t>(kind), static_cast<std::uint32_t>(ns), true);
  if (top == nullptr || top->Element() == nullptr) ThrowOutOfMemory();
  // The drawing's place is the anchor's: the top-level shape or group sits at 0, 0.
  static constexpr EmuPair kOrigin{0, 0};
  bool ok = false;
  if (kind == kEl_wgp) ok = ReemitGroup(exporter, record, top, stored, true, 0);
  else if (kind == kEl_wsp) ok = ReemitShape(exporter, record, top, stored, true, &kOrigin, extent);
  else ok = ReemitCanvas(exporter, record, top, stored);
  if (!ok) return false;
  // Added last, so that the extension follows the rebuilt children of the top element.
  if (record.ids.Id(0) != 0) WriteControlExtension(exporter, record, top, 2, false, true);
  return true;
}

}  // namespace ql::exp

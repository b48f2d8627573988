// DrawingReader.cpp - w:drawing with its wp:inline or wp:anchor: the frame made for it, the
// non-visual properties, the frame locks, the anchor geometry and the graphic's reader.
#include "import/drawing/DrawingReader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "frame/NumberParsing.h"
#include "frame/Uri.h"
#include "hostdoc/CDocData.h"
#include "import/core/CWpxImporter.h"
#include "import/core/CellExtension.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingLifecycle.h"
#include "import/drawing/DrawingModel.h"
#include "import/drawing/DrawingUnits.h"
#include "import/drawing/ShapeReaders.h"
#include "ooxml/MeasureValues.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

// Reads a drawing through nested element handlers: each looks at the element on top of the walk,
// reads its attributes and, where children matter, pushes a handler for them with another for the
// element's end. BeginInline or BeginAnchor makes the frame and hangs a record on it, which the
// child handlers fill in document units. When a:graphic begins, the geometry is converted to twips
// and host codes and written to both frame and payload. GraphicDataHandler then chooses the
// picture, shape, group or canvas reader, which works on the current frame and payload held by the
// importer.
constexpr std::uint32_t kParagraphHasInlineDrawing = 0x200;
constexpr std::u16string_view kIgnoreMarker = u"_qm_ignore";

// These three tests accept the transitional and the strict namespace alike, so documents of both
// conformance classes take the same path.
bool IsWp(std::int32_t ns) { return ns == kNs_wp || ns == kNs_wpStrict; }
bool IsA(std::int32_t ns) { return ns == kNs_a || ns == kNs_aStrict; }
bool IsR(std::int32_t ns) { return ns == kNs_r || ns == kNs_rStrict; }

const ElementRecord& Top(CWpxImporter& importer) { return WalkState(importer).Top(); }
// Compares the local name and the namespace together, because the same local name can occur in
// several vocabularies.
bool Is(CWpxImporter& importer, bool (*ns)(std::int32_t), std::int32_t local) {
  const ElementRecord& top = Top(importer);
  return top.localIndex == local && ns(top.namespaceIndex);
}
// The current attribute is in the namespace of the element being dispatched.
bool OwnNamespace(CWpxImporter& importer) {
  return Cursor(importer).currentNamespaceIndex == Top(importer).namespaceIndex;
}
const std::u16string& Value(CWpxImporter& importer) { return Cursor(importer).Value(); }

// Row of value in a sorted table (exact), -1 when absent.
template <std::size_t N>
std::int32_t Row(const std::array<std::u16string_view, N>& table, std::u16string_view value) {
  // The binary search needs the table in ascending code unit order; a row put in the wrong place
  // would make some names impossible to find.
  const auto it = std::lower_bound(table.begin(), table.end(), value);
  return it != table.end() && *it == value ? static_cast<std::int32_t>(it - table.begin()) : -1;
}

// A row number from these tables is also the index into the matching code table below, so a row
// added here needs its code at the same place there. The order is that of the search, not of the
// host codes: "page" is row 6 here and gives code 1.
constexpr std::array<std::u16string_view, 8> kRelFromH = {u"character", u"column", u"insideMargin", u"leftMargin",
                                                         u"margin", u"outsideMargin", u"page", u"rightMargin"};
constexpr std::array<std::u16string_view, 8> kRelFromV = {u"bottomMargin", u"insideMargin", u"line", u"margin",
                                                         u"outsideMargin", u"page", u"paragraph", u"topMargin"};
constexpr std::array<std::u16string_view, 5> kAlignH = {u"center", u"inside", u"left", u"outside", u"right"};
constexpr std::array<std::u16string_view, 5> kAlignV = {u"bottom", u"center", u"inside", u"outside", u"top"};
constexpr std::array<std::u16string_view, 7> kSizeRelH = {u"insideMargin", u"leftMargin", u"margin", u"outsideMargin",
                                                          u"page", u"parentContainer", u"rightMargin"};
constexpr std::array<std::u16string_view, 7> kSizeRelV = {u"bottomMargin", u"insideMargin", u"keepAspectRatio",
                                                          u"margin", u"outsideMargin", u"page", u"topMargin"};
constexpr std::array<std::u16string_view, 4> kWrapText = {u"bothSides", u"largest", u"left", u"right"};
// Host codes of the rows above; -1 for a row that gives none.
constexpr std::array<std::int32_t, 8> kRelFromHCode = {3, 2, 7, 4, 0, 6, 1, 5};
// Row 2, "line", gives 3 and row 6, "paragraph", gives 2. ApplyAnchorToFrame treats just these two
// codes as not floating.
constexpr std::array<std::int32_t, 8> kRelFromVCode = {5, 6, 3, 0, 7, 1, 2, 4};
// No row gives 0, because ApplyAnchorToFrame uses 0 to say that an offset, not an alignment,
// places the frame.
constexpr std::array<std::int32_t, 5> kAlignHCode = {2, 4, 1, 5, 3};
constexpr std::array<std::int32_t, 5> kAlignVCode = {3, 2, 4, 5, 1};
// "parentContainer" here and "keepAspectRatio" in the next table have no host code; the -1 makes
// ApplyAnchorToFrame leave the relative size out.
constexpr std::array<std::int32_t, 7> kSizeRelHCode = {4, 2, 0, 5, 1, -1, 3};
constexpr std::array<std::int32_t, 7> kSizeRelVCode = {3, 4, -1, 0, 5, 1, 2};

CFIShape* Frame(CWpxImporter& importer) { return importer.m_drawingFrame; }
ooxml::CT_Anchor* AnchorModel(CWpxImporter& importer) {
  CFIShape* f = Frame(importer);
  // Null for an inline frame as well as for no frame, so the anchor handlers do nothing in both
  // cases.
  return f ? f->anchorModel.get() : nullptr;
}

// --- Position children: element text converted at the end ------------------------------

void BeginElementText(CWpxImporter& importer, EndHandler end) {
  // The buffer is shared by the text elements of the anchor, so what the previous one left has to
  // go before this one collects. Conversion waits for the end handler, when the text is complete.
  importer.m_collectedText.clear();
  PushHandler(importer, nullptr, end);
  PartWalkState& walk = WalkState(importer);
  walk.textTarget = &importer.m_collectedText;
  walk.textCallback = CollectElementText;
}
void EndElementText(CWpxImporter& importer) {
  ClearTextHandler(importer);
}

void StoreOffset(CWpxImporter& importer, std::int32_t& target) {
  std::int32_t v = 0;
  // Text that is no number leaves the target at kUnset32, which ApplyAnchorToFrame reads as no
  // offset given; a real 0 stays distinct from that.
  if (ParseInt32(importer.m_collectedText, &v)) target = v;
}
void StorePercentOffset(CWpxImporter& importer, std::int32_t& target) {
  std::int64_t v = 0;
  // The unit is a thousandth of a percent, so 50000 is 50% and the limits are 1000% either way. A
  // value outside them leaves the target unset, and the check also makes the narrowing to 32 bits
  // exact.
  if (ReadPercentOffset(importer.m_collectedText, &v) && v >= -1000000 && v <= 1000000) target = static_cast<std::int32_t>(v);
}
void StorePercentSize(CWpxImporter& importer, std::int32_t& target) {
  std::int32_t v = 0;
  // A negative size is refused because -1 marks the percentage as absent.
  if (ParsePercentage(importer.m_collectedText, v) && v >= 0) target = v;
}

// The storing function is a template argument, so each instance is a plain function that can serve
// as an end handler without carrying data.
template <void (*Store)(CWpxImporter&, ooxml::CT_Anchor&)>
void EndAnchorText(CWpxImporter& importer) {
  if (ooxml::CT_Anchor* a = AnchorModel(importer)) Store(importer, *a);
  // Runs even without an anchor record; otherwise the text handler set up by BeginElementText
  // would stay in place after its element.
  EndElementText(importer);
}

// Unlike the offsets, an unknown word here overwrites the field with -1, and the frame then keeps
// the alignment it had.
void StoreAlignH(CWpxImporter& im, ooxml::CT_Anchor& a) { a.positionH.align = Row(kAlignH, im.m_collectedText); }
void StoreAlignV(CWpxImporter& im, ooxml::CT_Anchor& a) { a.positionV.align = Row(kAlignV, im.m_collectedText); }
void StoreOffsetH(CWpxImporter& im, ooxml::CT_Anchor& a) { StoreOffset(im, a.positionH.posOffset); }
void StoreOffsetV(CWpxImporter& im, ooxml::CT_Anchor& a) { StoreOffset(im, a.positionV.posOffset); }
void StorePctH(CWpxImporter& im, ooxml::CT_Anchor& a) { StorePercentOffset(im, a.positionH.pctPos); }
void StorePctV(CWpxImporter& im, ooxml::CT_Anchor& a) { StorePercentOffset(im, a.positionV.pctPos); }
void StoreWidth(CWpxImporter& im, ooxml::CT_Anchor& a) { StorePercentSize(im, a.sizeRelH.pct); }
void StoreHeight(CWpxImporter& im, ooxml::CT_Anchor& a) { StorePercentSize(im, a.sizeRelV.pct); }

// wp:align and wp:posOffset of the position element, and its wp14 percentage.
void PositionChild(CWpxImporter& importer, std::int32_t pctElement, EndHandler align, EndHandler offset,
                   EndHandler pct) {
  // The percentage belongs to the wp14 namespace and its element name differs between the two
  // axes, hence the parameter. An element that matches none of the three gets no handler.
  const ElementRecord& top = Top(importer);
  if (IsWp(top.namespaceIndex) && top.localIndex == kEl_align) BeginElementText(importer, align);
  else if (IsWp(top.namespaceIndex) && top.localIndex == kEl_posOffset) BeginElementText(importer, offset);
  else if (top.namespaceIndex == kNs_wp14 && top.localIndex == pctElement) BeginElementText(importer, pct);
}
void PositionHChildHandler(CWpxImporter& importer) {
  PositionChild(importer, kEl_pctPosHOffset, EndAnchorText<StoreAlignH>, EndAnchorText<StoreOffsetH>,
                EndAnchorText<StorePctH>);
}
void PositionVChildHandler(CWpxImporter& importer) {
  PositionChild(importer, kEl_pctPosVOffset, EndAnchorText<StoreAlignV>, EndAnchorText<StoreOffsetV>,
                EndAnchorText<StorePctV>);
}
void SizeRelHChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.namespaceIndex == kNs_wp14 && top.localIndex == kEl_pctWidth) BeginElementText(importer, EndAnchorText<StoreWidth>);
}
void SizeRelVChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.namespaceIndex == kNs_wp14 && top.localIndex == kEl_pctHeight)
    BeginElementText(importer, EndAnchorText<StoreHeight>);
}

}  // namespace

// --- Attribute readers -------------------------------------------------------------------

bool ReadPoint2D(CWpxImporter& importer, ooxml::CT_Point2D& p) {
  bool x = false, y = false;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_x)) x = ParseCoordinate(Value(importer), p.x);
    else if (AttributeIs(importer, kAttr_y)) y = ParseCoordinate(Value(importer), p.y);
  }
  // Half a point is no point: x="100" without a readable y gives 0,0 and false, not 100,0.
  if (!x || !y) p.x = p.y = 0;
  return x && y;
}

bool ReadPositiveSize2D(CWpxImporter& importer, ooxml::CT_PositiveSize2D& s) {
  bool cx = false, cy = false, failed = false;
  // Stops at the first bad value, so a later good duplicate cannot hide it.
  while (!failed && NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    // The inner assignment records whether cx was read, and its negation ends the loop; both flags
    // come from one parse.
    if (AttributeIs(importer, kAttr_cx)) failed = !(cx = ParsePositiveCoordinate(Value(importer), s.cx));
    else if (AttributeIs(importer, kAttr_cy)) failed = !(cy = ParsePositiveCoordinate(Value(importer), s.cy));
  }
  if (failed || !cx || !cy) {
    // Clears a side that was already stored, so a caller that ignores the result sees 0 by 0 and
    // not half a size.
    s.cx = s.cy = 0;
    return false;
  }
  return true;
}

namespace {

void ReadEffectExtent(CWpxImporter& importer, ooxml::CT_EffectExtent& e) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    std::int64_t v = 0;
    std::int64_t* target = AttributeIs(importer, kAttr_l)   ? &e.l
                           : AttributeIs(importer, kAttr_t) ? &e.t
                           : AttributeIs(importer, kAttr_r) ? &e.r
                           : AttributeIs(importer, kAttr_b) ? &e.b
                                                            : nullptr;
    // Parsed into a local first, so unreadable text leaves that side as it was.
    if (target && ParseCoordinate(Value(importer), v)) *target = v;
  }
}

void ReadDistance(CWpxImporter& importer, std::uint32_t& target) {
  std::uint32_t v = 0;
  // A failed parse keeps the record's default, and these differ: 114300 for the anchor's left and
  // right, kUnsetDistance for the wrap elements. The same reader serves relativeHeight and the
  // drawing id.
  if (ParseUInt32(Value(importer), &v)) target = v;
}

// --- Non-visual properties ---------------------------------------------------------------

bool ResolveAddress(CWpxImporter& importer, std::u16string& address) {
  std::u16string base = importer.m_docData->BasePath();
  UriParts baseParts;
  // With no base path the parts stay empty, and the address is resolved against nothing but
  // itself.
  if (!base.empty()) {
    const std::uint32_t flags = kUriBaseMode;
    ParseUriOrPath(base, &baseParts, &flags);
  }
  const UriParts none;
  return ResolveUri(address, base, baseParts, std::u16string(), none, nullptr) != 0;
}

void HyperlinkClickHandler(CWpxImporter& importer) {
  // Set only between ReadNonVisualProps and the end handler it pushes, so a null pointer means
  // there is no record to fill.
  ooxml::CT_NonVisualDrawingProps* record = importer.m_drawingNvProps;
  if (!record || !Is(importer, IsA, kEl_hlinkClick)) return;
  MarkHandled(importer);
  while (NextAttribute(importer)) {
    // The id attribute is in the relationships namespace while its element is in the drawing
    // namespace, so the usual own-namespace test would reject it.
    if (!IsR(Cursor(importer).currentNamespaceIndex) || !AttributeIs(importer, kAttr_id) || Value(importer).empty())
      continue;
    Relationship* rel = nullptr;
    if (!FindRelationshipById(importer, Value(importer), &rel) || !rel) continue;
    // The relationship has to be a hyperlink with target mode 0; any other leaves the record's
    // hyperlink unchanged.
    if ((rel->type != kRel_hyperlink && rel->type != kRel_hyperlinkStrict) || rel->targetMode != 0) continue;
    std::u16string target = rel->target;
    if (!target.empty()) ResolveAddress(importer, target);
    record->hyperlink = target;
  }
}

// Runs at the end of the properties element and not after its attributes, because the hyperlink
// comes from a child element.
void ApplyNonVisualProps(CWpxImporter& importer) {
  CFIShape* f = Frame(importer);
  CObject* p = importer.m_drawingPayload;
  const ooxml::CT_NonVisualDrawingProps* record = importer.m_drawingNvProps;
  if (f && p && record) {
    // Tells a later ReadNonVisualProps without apply that this frame already has its properties,
    // so they are not overwritten.
    f->flags |= CFIShape::kDocPrApplied;
    f->drawingId = p->id = record->id;
    if (!record->name.empty()) {
      // Tests the name as written, before StripIdPrefix shortens it. A name such as
      // "_qm_id_7__qm_ignore" passes here, but its interned rest "_qm_ignore" is caught by
      // CheckIgnoredFrameName.
      if (record->name.size() >= kIgnoreMarker.size() && record->name.compare(0, kIgnoreMarker.size(), kIgnoreMarker) == 0)
        f->flags |= CFIShape::kDropped;
      std::uint32_t atom = importer.m_objectNames.Add(record->name);
      StripIdPrefix(importer, atom);
      f->nameAtom = p->nameAtom = atom;
      // The name is new, so an earlier check no longer holds; clearing the bit lets FinishFrame
      // look at it again.
      f->flags &= ~(CFIShape::kNameState | CFIShape::kNameChecked);
    }
    if (!record->descr.empty()) f->descriptionAtom = p->descriptionAtom = importer.m_objectDescriptions.Add(record->descr);
    p->hyperlink = record->hyperlink;
  }
  // The pointer goes into a record owned elsewhere, so it must not outlast this element.
  importer.m_drawingNvProps = nullptr;
  RestoreHandler(importer);
}

// The counterpart for properties that are read but not carried: the record keeps its values, while
// frame and payload stay as they were.
void EndNonVisualProps(CWpxImporter& importer) {
  importer.m_drawingNvProps = nullptr;
  RestoreHandler(importer);
}

// --- Frame locks ---------------------------------------------------------------------------

ooxml::CT_GraphicalObjectFrameLocking* FrameLocks(CWpxImporter& importer) {
  CFIShape* f = Frame(importer);
  if (!f) return nullptr;
  // A frame begun here has one of the two records, depending on whether wp:anchor or wp:inline
  // made it; null means that neither is there to hold locks.
  if (f->anchorModel) return &f->anchorModel->graphicFrameLocks;
  if (f->inlineModel) return &f->inlineModel->graphicFrameLocks;
  return nullptr;
}

void GraphicFrameLocksHandler(CWpxImporter& importer) {
  ooxml::CT_GraphicalObjectFrameLocking* locks = FrameLocks(importer);
  if (!locks || !Is(importer, IsA, kEl_graphicFrameLocks)) return;
  MarkHandled(importer);
  // FrameLocks gave a record, so there is a current frame to dereference.
  CFIShape& f = *Frame(importer);
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    const std::uint8_t v = ooxml::ReadBooleanAttribute(Value(importer));
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_noGrp: locks->noGrp = v; break;
      case kAttr_noDrilldown: locks->noDrilldown = v; break;
      case kAttr_noSelect: locks->noSelect = v; break;
      case kAttr_noChangeAspect: locks->noChangeAspect = v; break;
      case kAttr_noMove:
        locks->noMove = v;
        // The frame's flag follows the attribute at once, and an explicit "0" clears it. The
        // payload's flag waits until a:graphic begins.
        f.flags = v ? f.flags | CFIShape::kPositionLocked : f.flags & ~CFIShape::kPositionLocked;
        break;
      case kAttr_noResize:
        locks->noResize = v;
        f.flags = v ? f.flags | CFIShape::kSizeLocked : f.flags & ~CFIShape::kSizeLocked;
        break;
      default: break;
    }
  }
}

// --- Graphic -----------------------------------------------------------------------------

void PictureGraphicHandler(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  if (top.localIndex == kEl_pic && (top.namespaceIndex == kNs_pic || top.namespaceIndex == kNs_picStrict))
    BeginPicture(importer, true);
}

void GraphicDataHandler(CWpxImporter& importer) {
  if (!Is(importer, IsA, kEl_graphicData)) return;
  // The uri attribute decides, not the child element. A missing, empty or unknown uri matches no
  // branch, so no reader is pushed and the content is passed over.
  std::int32_t ns = -1;
  if (FindAttribute(importer, kAttr_uri) && OwnNamespace(importer) && !Value(importer).empty())
    ns = FindNamespace(Value(importer));
  // Charts and diagrams leave nothing in the document.
  if (ns == kNs_pic || ns == kNs_picStrict) PushHandler(importer, PictureGraphicHandler, RestoreHandler);
  else if (ns == kNs_wps || ns == kNs_wps2008) PushHandler(importer, ShapeGraphicHandler, RestoreHandler);
  else if (ns == kNs_wpg || ns == kNs_wpg2008) PushHandler(importer, GroupGraphicHandler, RestoreHandler);
  else if (ns == kNs_wpc) PushHandler(importer, CanvasGraphicHandler, RestoreHandler);
}

// Common children of wp:inline and wp:anchor; true when handled.
bool FrameCommonChild(CWpxImporter& importer, ooxml::CT_PositiveSize2D& extent, ooxml::CT_EffectExtent& effect,
                      ooxml::CT_NonVisualDrawingProps& docPr) {
  // A true result tells the caller to stop; the anchor and inline handlers then look at just the
  // children they do not share.
  const ElementRecord& top = Top(importer);
  if (!IsWp(top.namespaceIndex)) return false;
  switch (top.localIndex) {
    case kEl_extent: MarkHandled(importer); ReadPositiveSize2D(importer, extent); return true;
    case kEl_effectExtent: MarkHandled(importer); ReadEffectExtent(importer, effect); return true;
    // Not marked handled here, since ReadNonVisualProps pushes its own handler. The true argument
    // makes these properties apply to the frame even if others were applied before.
    case kEl_docPr: ReadNonVisualProps(importer, docPr, true); return true;
    case kEl_cNvGraphicFramePr: PushHandler(importer, GraphicFrameLocksHandler, RestoreHandler); return true;
    default: return false;
  }
}

void WrapEffectExtentHandler(CWpxImporter& importer) {
  ooxml::CT_Anchor* a = AnchorModel(importer);
  if (!a || !Is(importer, IsWp, kEl_effectExtent)) return;
  MarkHandled(importer);
  // ReadWrap pushes this handler for just two elements, so a wrap that is not square must be top
  // and bottom.
  ReadEffectExtent(importer, a->wrap == kEl_wrapSquare ? a->wrapSquare.effectExtent : a->wrapTopAndBottom.effectExtent);
}

void ReadWrap(CWpxImporter& importer, ooxml::CT_Anchor& a, std::int32_t element) {
  // Records which of the wrap structures holds the data. A second wrap element would replace the
  // choice, while the first one's values stay unused in their own structure.
  a.wrap = element;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    const std::int32_t attr = Cursor(importer).currentLocalIndex;
    switch (element) {
      case kEl_wrapSquare:
        if (attr == kAttr_distT) ReadDistance(importer, a.wrapSquare.distT);
        else if (attr == kAttr_distB) ReadDistance(importer, a.wrapSquare.distB);
        else if (attr == kAttr_distL) ReadDistance(importer, a.wrapSquare.distL);
        else if (attr == kAttr_distR) ReadDistance(importer, a.wrapSquare.distR);
        else if (attr == kAttr_wrapText) a.wrapSquare.wrapText = Row(kWrapText, Value(importer));
        break;
      case kEl_wrapTight:
      case kEl_wrapThrough: {
        ooxml::CT_WrapTight& w = element == kEl_wrapTight ? a.wrapTight : a.wrapThrough;
        if (attr == kAttr_distL) ReadDistance(importer, w.distL);
        else if (attr == kAttr_distR) ReadDistance(importer, w.distR);
        else if (attr == kAttr_wrapText) w.wrapText = Row(kWrapText, Value(importer));
        break;
      }
      case kEl_wrapTopAndBottom:
        if (attr == kAttr_distT) ReadDistance(importer, a.wrapTopAndBottom.distT);
        else if (attr == kAttr_distB) ReadDistance(importer, a.wrapTopAndBottom.distB);
        break;
      default: break;
    }
  }
  // Square and top-and-bottom wraps can hold an effectExtent child, so they need a handler. Tight
  // and through get none, which means their contour is not read.
  if (element == kEl_wrapSquare || element == kEl_wrapTopAndBottom)
    PushHandler(importer, WrapEffectExtentHandler, RestoreHandler);
  else
    MarkHandled(importer);
}

void AnchorChildHandler(CWpxImporter& importer) {
  ooxml::CT_Anchor* a = AnchorModel(importer);
  if (!a) return;
  // Comes first, so extent, effectExtent, docPr and the frame locks never reach the switch below.
  if (FrameCommonChild(importer, a->extent, a->effectExtent, a->docPr)) return;
  const ElementRecord& top = Top(importer);
  if (top.namespaceIndex == kNs_wp14) {
    if (top.localIndex == kEl_sizeRelH) {
      // FindAttribute leaves the cursor on the attribute it found, which is what OwnNamespace and
      // Value then look at. Without the attribute the row stays -1.
      if (FindAttribute(importer, kAttr_relativeFrom) && OwnNamespace(importer))
        a->sizeRelH.relativeFrom = Row(kSizeRelH, Value(importer));
      PushHandler(importer, SizeRelHChildHandler, RestoreHandler);
    } else if (top.localIndex == kEl_sizeRelV) {
      if (FindAttribute(importer, kAttr_relativeFrom) && OwnNamespace(importer))
        a->sizeRelV.relativeFrom = Row(kSizeRelV, Value(importer));
      PushHandler(importer, SizeRelVChildHandler, RestoreHandler);
    }
    return;
  }
  if (Is(importer, IsA, kEl_graphic)) {
    // Position, extent and wrap precede a:graphic in the schema, so the record holds them by now.
    // They must be applied before the graphic's reader starts, as it works on this same frame.
    ApplyAnchorToFrame(importer, *a);
    PushHandler(importer, GraphicDataHandler, RestoreHandler);
    return;
  }
  if (!IsWp(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_simplePos: MarkHandled(importer); ReadPoint2D(importer, a->simplePos); break;
    case kEl_positionH:
      if (FindAttribute(importer, kAttr_relativeFrom) && OwnNamespace(importer))
        a->positionH.relativeFrom = Row(kRelFromH, Value(importer));
      PushHandler(importer, PositionHChildHandler, RestoreHandler);
      break;
    case kEl_positionV:
      if (FindAttribute(importer, kAttr_relativeFrom) && OwnNamespace(importer))
        a->positionV.relativeFrom = Row(kRelFromV, Value(importer));
      PushHandler(importer, PositionVChildHandler, RestoreHandler);
      break;
    case kEl_wrapNone: MarkHandled(importer); a->wrap = kEl_wrapNone; break;
    case kEl_wrapSquare:
    case kEl_wrapTight:
    case kEl_wrapThrough:
    case kEl_wrapTopAndBottom: ReadWrap(importer, *a, top.localIndex); break;
    default: break;
  }
}

void InlineChildHandler(CWpxImporter& importer) {
  CFIShape* f = Frame(importer);
  if (!f || !f->inlineModel) return;
  ooxml::CT_Inline& in = *f->inlineModel;
  if (FrameCommonChild(importer, in.extent, in.effectExtent, in.docPr)) return;
  if (!Is(importer, IsA, kEl_graphic)) return;
  CFIShape::NormalizePositionFields(f);
  // Right and bottom take the plain width and height, which counts on left and top being 0. An
  // extent of 914400 EMU, one inch, gives 1440 twips.
  f->rect.right = EmuToTwips(in.extent.cx);
  f->rect.bottom = EmuToTwips(in.extent.cy);
  if (CObject* p = importer.m_drawingPayload) {
    p->width = static_cast<std::uint32_t>(f->rect.right);
    p->height = static_cast<std::uint32_t>(f->rect.bottom);
    // The payload gets its locks here because GraphicFrameLocksHandler sets only the frame's
    // flags.
    if (in.graphicFrameLocks.noMove) p->flags |= CObject::kPositionLocked;
    if (in.graphicFrameLocks.noResize) p->flags |= CObject::kSizeLocked;
  }
  if (in.graphicFrameLocks.noMove) f->flags |= CFIShape::kPositionLocked;
  if (in.graphicFrameLocks.noResize) f->flags |= CFIShape::kSizeLocked;
  PushHandler(importer, GraphicDataHandler, RestoreHandler);
}

void BeginAnchor(CWpxImporter& importer) {
  // With no current frame, BeginDrawingObject takes its top-level path: nesting level 1, an anchor
  // in the story, and the top-level slot. Otherwise the drawing would become a child of whatever
  // frame was current.
  importer.m_drawingFrame = nullptr;
  importer.m_drawingPayload = nullptr;
  BeginDrawingObject(importer, kBeginDrawingML);
  CFIShape& f = *Frame(importer);
  f.anchorModel = std::make_shared<ooxml::CT_Anchor>();
  ooxml::CT_Anchor& a = *f.anchorModel;
  while (NextAttribute(importer)) {
    // Attributes not given keep the defaults of CT_Anchor, such as 114300 EMU, or 180 twips, for
    // distL and distR.
    if (!IsWp(Cursor(importer).currentNamespaceIndex)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_distT: ReadDistance(importer, a.distT); break;
      case kAttr_distB: ReadDistance(importer, a.distB); break;
      case kAttr_distL: ReadDistance(importer, a.distL); break;
      case kAttr_distR: ReadDistance(importer, a.distR); break;
      case kAttr_relativeHeight: ReadDistance(importer, a.relativeHeight); break;
      case kAttr_simplePos: a.simplePosFlag = ooxml::ReadBooleanAttribute(Value(importer)); break;
      case kAttr_behindDoc: a.behindDoc = ooxml::ReadBooleanAttribute(Value(importer)); break;
      case kAttr_locked: a.locked = ooxml::ReadBooleanAttribute(Value(importer)); break;
      case kAttr_layoutInCell: a.layoutInCell = ooxml::ReadBooleanAttribute(Value(importer)); break;
      case kAttr_hidden: a.hidden = ooxml::ReadBooleanAttribute(Value(importer)); break;
      case kAttr_allowOverlap: a.allowOverlap = ooxml::ReadBooleanAttribute(Value(importer)); break;
      default: break;
    }
  }
  PushHandler(importer, AnchorChildHandler, RestoreHandler);
}

void BeginInline(CWpxImporter& importer) {
  importer.m_drawingFrame = nullptr;
  importer.m_drawingPayload = nullptr;
  // The inline bit keeps BeginDrawingObject from marking the frame as anchored, and later lets a
  // group that starts directly in it take this frame over.
  BeginDrawingObject(importer, kBeginDrawingML | kBeginInline);
  importer.m_paragraphState |= kParagraphHasInlineDrawing;
  Frame(importer)->inlineModel = std::make_shared<ooxml::CT_Inline>();
  PushHandler(importer, InlineChildHandler, RestoreHandler);
}

}  // namespace

// The entry point for the children of w:drawing: one of the two elements makes the frame, and
// other children are left alone.
void DrawingChildHandler(CWpxImporter& importer) {
  if (Is(importer, IsWp, kEl_anchor)) BeginAnchor(importer);
  else if (Is(importer, IsWp, kEl_inline)) BeginInline(importer);
}

void EndDrawingElement(CWpxImporter& importer) {
  // Releases the top-level frame, so a frame that no story holds by now is gone. The handler is
  // restored after that.
  EndDrawing(importer);
  RestoreHandler(importer);
}

void ReadNonVisualProps(CWpxImporter& importer, ooxml::CT_NonVisualDrawingProps& record, bool apply) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_id: ReadDistance(importer, record.id); break;
      case kAttr_name: record.name = Value(importer); break;
      case kAttr_descr:
        // A description of nothing but two quotation marks counts as none.
        if (Value(importer) != u"\"\"") record.descr = Value(importer);
        break;
      case kAttr_hidden: record.hidden = ooxml::ReadBooleanAttribute(Value(importer)); break;
      default: break;
    }
  }
  // Keeps a pointer to the caller's record until the element ends, so the record must live at
  // least that long.
  importer.m_drawingNvProps = &record;
  const CFIShape* f = Frame(importer);
  // Without apply, the properties still go to a frame that has none yet; after docPr has been
  // applied they are only stored in the record.
  const bool carry = apply || (f && !(f->flags & CFIShape::kDocPrApplied));
  PushHandler(importer, HyperlinkClickHandler, carry ? ApplyNonVisualProps : EndNonVisualProps);
}

void ApplyAnchorToFrame(CWpxImporter& importer, const ooxml::CT_Anchor& a) {
  CFIShape* fp = Frame(importer);
  CObject* p = importer.m_drawingPayload;
  if (!fp || !p) return;
  CFIShape& f = *fp;
  // The anchor's own distances come first as the base; the wrap element may replace single sides
  // further down.
  f.wrapDistance = {static_cast<std::uint32_t>(EmuToTwips(a.distL)), static_cast<std::uint32_t>(EmuToTwips(a.distT)),
                    static_cast<std::uint32_t>(EmuToTwips(a.distR)), static_cast<std::uint32_t>(EmuToTwips(a.distB))};
  f.zOrder = a.relativeHeight;
  f.flags = a.behindDoc == 1 ? f.flags | CFIShape::kBehindText : f.flags & ~CFIShape::kBehindText;
  f.flags = a.layoutInCell == 1 ? f.flags | CFIShape::kLayoutInCell : f.flags & ~CFIShape::kLayoutInCell;
  // Only a top-level frame decides whether it floats; a child has taken that from its parent in
  // BeginDrawingObject.
  const bool topLevel = f.nestingLevel == 1;
  // The simple position replaces positionH and positionV altogether: code 1 is "page" on both
  // axes, alignment is switched off and the percentages are unset.
  if (a.simplePosFlag == 1) {
    f.posRelFromH = 1;
    f.posAlignH = 0;
    f.posPctH = ooxml::kUnset32;
    f.posRelFromV = 1;
    if (topLevel && !(f.flags & CFIShape::kFloating)) CFIShape::SetFloating(&f, true);
    f.posAlignV = 0;
    f.posPctV = ooxml::kUnset32;
    f.rect.left = EmuToTwips(a.simplePos.x);
    f.rect.top = EmuToTwips(a.simplePos.y);
  } else {
    // Reset first, so an axis without an offset starts at 0 and does not keep an earlier position.
    f.rect.left = f.rect.top = 0;
    const auto& h = a.positionH;
    // Row -1, for an absent or unknown word, fails the range check; the frame then keeps its code
    // and the table is not read out of bounds.
    if (h.relativeFrom >= 0 && h.relativeFrom < 8) f.posRelFromH = kRelFromHCode[h.relativeFrom];
    if (h.align >= 0 && h.align < 5) f.posAlignH = kAlignHCode[h.align];
    if (h.posOffset != ooxml::kUnset32) {
      f.rect.left = EmuToTwips(h.posOffset);
      // An offset wins over an alignment when both are present, so this has to follow the
      // alignment.
      f.posAlignH = 0;
    }
    f.posPctH = h.pctPos;
    const auto& v = a.positionV;
    if (v.relativeFrom >= 0 && v.relativeFrom < 8) {
      const std::int32_t c = kRelFromVCode[v.relativeFrom];
      f.posRelFromV = c;
      if (topLevel) {
        // A frame placed from its paragraph (2) or line (3) moves with the text and does not
        // float; margin, page and the other bases make it float. SetFloating is called only when
        // the state changes.
        const bool floating = c != 2 && c != 3;
        if (floating && !(f.flags & CFIShape::kFloating)) CFIShape::SetFloating(&f, true);
        else if (!floating && (f.flags & CFIShape::kFloating)) CFIShape::SetFloating(&f, false);
      }
    }
    if (v.align >= 0 && v.align < 5) f.posAlignV = kAlignVCode[v.align];
    if (v.posOffset != ooxml::kUnset32) {
      f.rect.top = EmuToTwips(v.posOffset);
      f.posAlignV = 0;
    }
    f.posPctV = v.pctPos;
    // Comes last in this branch because it works on the fields that both axes have just set.
    CFIShape::NormalizePositionFields(&f);
  }
  // Base and percentage are both needed, and the base must have a host code; otherwise the frame
  // keeps its relative size fields and the absolute extent below gives its size.
  if (a.sizeRelH.relativeFrom >= 0 && a.sizeRelH.relativeFrom < 7 && a.sizeRelH.pct >= 0 &&
      kSizeRelHCode[a.sizeRelH.relativeFrom] >= 0) {
    f.sizeRelFromH = static_cast<std::uint32_t>(kSizeRelHCode[a.sizeRelH.relativeFrom]);
    f.pctWidth = a.sizeRelH.pct;
  }
  if (a.sizeRelV.relativeFrom >= 0 && a.sizeRelV.relativeFrom < 7 && a.sizeRelV.pct >= 0 &&
      kSizeRelVCode[a.sizeRelV.relativeFrom] >= 0) {
    f.sizeRelFromV = static_cast<std::uint32_t>(kSizeRelVCode[a.sizeRelV.relativeFrom]);
    f.pctHeight = a.sizeRelV.pct;
  }
  const auto take = [](std::uint32_t& side, std::uint32_t d) {
    // The unset marker separates "not given" from 0: with an anchor distL of 114300, a wrapSquare
    // without distL keeps 180 twips, while distL="0" gives 0.
    if (d != ooxml::kUnsetDistance) side = static_cast<std::uint32_t>(EmuToTwips(d));
  };
  bool wrapped = true;
  switch (a.wrap) {
    case kEl_wrapNone: f.wrapMode = 3; break;
    case kEl_wrapSquare:
      f.wrapMode = 2;
      take(f.wrapDistance.left, a.wrapSquare.distL);
      take(f.wrapDistance.top, a.wrapSquare.distT);
      take(f.wrapDistance.right, a.wrapSquare.distR);
      take(f.wrapDistance.bottom, a.wrapSquare.distB);
      break;
    case kEl_wrapTight:
    case kEl_wrapThrough: {
      // Both wraps share one structure and have just left and right distances, so top and bottom
      // keep the anchor's values.
      const ooxml::CT_WrapTight& w = a.wrap == kEl_wrapTight ? a.wrapTight : a.wrapThrough;
      f.wrapMode = a.wrap == kEl_wrapTight ? 4 : 5;
      take(f.wrapDistance.left, w.distL);
      take(f.wrapDistance.right, w.distR);
      break;
    }
    case kEl_wrapTopAndBottom:
      f.wrapMode = 1;
      take(f.wrapDistance.top, a.wrapTopAndBottom.distT);
      take(f.wrapDistance.bottom, a.wrapTopAndBottom.distB);
      break;
    // Without a wrap element the mode is untouched and kWrapGiven stays as it was; FinishFrame
    // looks at that flag when it decides whether a direct graphic at 0,0 stands in the text.
    default: wrapped = false; break;
  }
  if (wrapped) f.flags |= CFIShape::kWrapGiven;
  // Twips from 32-bit EMU stay within +-3.4 million: these sums cannot overflow.
  f.rect.right = f.rect.left + EmuToTwips(a.extent.cx);
  // The rectangle holds edges and not sizes, so the extent is added to the position. With top at
  // 720 twips and a cy of 914400 EMU, bottom is 2160.
  f.rect.bottom = f.rect.top + EmuToTwips(a.extent.cy);
  // Taken back from the edges, so payload and frame agree on the size: 2160 - 720 gives 1440.
  p->width = static_cast<std::uint32_t>(f.rect.right - f.rect.left);
  p->height = static_cast<std::uint32_t>(f.rect.bottom - f.rect.top);
  // The locks are only added here; an explicit "0" has already cleared the frame's flag in
  // GraphicFrameLocksHandler.
  if (a.graphicFrameLocks.noMove) {
    f.flags |= CFIShape::kPositionLocked;
    p->flags |= CObject::kPositionLocked;
  }
  if (a.graphicFrameLocks.noResize) {
    f.flags |= CFIShape::kSizeLocked;
    p->flags |= CObject::kSizeLocked;
  }
}

}  // namespace ql

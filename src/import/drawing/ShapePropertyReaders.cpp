// ShapePropertyReaders.cpp - shape and group properties, locks, connections, text body
// properties, the text box hook and the shape style. Values that do not parse leave their
// field as it was; nothing here fails the import. The record being filled is reached
// through the importer while its element is open.
#include "import/drawing/ShapePropertyReaders.h"

#include <limits>
#include <memory>

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/DrawingReader.h"
#include "import/drawing/DrawingWalk.h"
#include "import/drawing/FillMerges.h"
#include "import/drawing/FillReaders.h"
#include "import/drawing/GeometryReaders.h"
#include "import/drawing/ShapeModel.h"
#include "import/drawing/ThemeStyles.h"
#include "import/parts/ThemePart.h"
#include "ooxml/MarkupCompatibility.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using drawing::DrawingElement;
using drawing::OwnNamespace;
using drawing::Row;
using drawing::Value;

// Upper bound of the column count that is kept; ReadColumnCount turns a count outside 1..16 into a
// single column.
constexpr std::int32_t kMaxColumns = 16;
// A fill reference above this number counts into the background fill styles from one: 1002 minus
// 1000 asks for the second of them.
constexpr std::uint32_t kBackgroundFillBase = 1000;

// The flip rule of transforms: only the four xsd:boolean words change the flag.
void ReadFlip(CWpxImporter& importer, std::uint8_t& flag) {
  bool value = false;
  if (ParseXsdBoolean(Value(importer), &value)) flag = value ? 1 : 0;
}

// The text is parsed into a local first, so a failed parse leaves the field with what it held
// before, which may be its unset marker.
void ReadInt32(CWpxImporter& importer, std::int32_t& field) {
  std::int32_t value = 0;
  if (ParseInt32(Value(importer), &value)) field = value;
}

// One body serves CT_Transform2D and CT_GroupTransform2D, which share the field names flipH, flipV
// and rot. The callers pass a freshly made transform, so an attribute that is missing or does not
// parse leaves that field at its default.
template <typename Transform>
void ReadTransformAttributes(CWpxImporter& importer, Transform& xfrm) {
  while (NextAttribute(importer)) {
    // The switch below compares only the local name, so the namespace is tested first; otherwise a
    // rot with a foreign prefix would pass for the transform's own.
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_flipH: ReadFlip(importer, xfrm.flipH); break;
      case kAttr_flipV: ReadFlip(importer, xfrm.flipV); break;
      // DrawingML counts angles in 60000ths of a degree, so 5400000 is a quarter turn. The number
      // is kept as it stands, without reducing it to one turn.
      case kAttr_rot: ReadInt32(importer, xfrm.rot); break;
      default: break;
    }
  }
}

// Gives the row of the word in kBlackWhiteModeNames, or -1 when the attribute is absent.
// WriteShapeProperties looks the number up in the same table, so the row order is part of the
// stored meaning.
std::int32_t ReadBlackWhiteMode(CWpxImporter& importer) {
  std::int32_t mode = -1;
  while (NextAttribute(importer))
    if (OwnNamespace(importer) && AttributeIs(importer, kAttr_bwMode))
      mode = Row(importer, kBlackWhiteModeNames, kBlackWhiteModeNamesCount);
  return mode;
}

// --- Shape properties --------------------------------------------------------------------

void TransformChildHandler(CWpxImporter& importer) {
  ooxml::CT_ShapeProperties* props = importer.m_drawingShapeProps;
  // ShapePropertiesChildHandler makes xfrm before it installs this handler, and the offset and
  // extent go into that record.
  if (!props || !props->xfrm) return;
  switch (DrawingElement(importer)) {
    case kEl_off: MarkHandled(importer); ReadPoint2D(importer, props->xfrm->off); break;
    case kEl_ext: MarkHandled(importer); ReadPositiveSize2D(importer, props->xfrm->ext); break;
    default: break;
  }
}

// Takes one child of the shape properties at a time. Children with children of their own get a
// further handler or reader, and what is not named here is offered to the fill reader.
void ShapePropertiesChildHandler(CWpxImporter& importer) {
  ooxml::CT_ShapeProperties* props = importer.m_drawingShapeProps;
  if (!props) return;
  switch (DrawingElement(importer)) {
    case kEl_xfrm:
      // A new record replaces an earlier one, so a repeated a:xfrm does not inherit old values.
      // Its attributes are read now, while it is the current element; off and ext arrive later
      // through the pushed handler.
      props->xfrm = std::make_shared<ooxml::CT_Transform2D>();
      ReadTransformAttributes(importer, *props->xfrm);
      PushHandler(importer, TransformChildHandler, RestoreHandler);
      break;
    case kEl_custGeom:
      // This field decides which geometry counts, and the last element read wins. With a:custGeom
      // followed by a:prstGeom the custGeom record stays allocated, but WriteShapeProperties sees
      // kEl_prstGeom and writes the preset.
      props->geometry = kEl_custGeom;
      props->custGeom = std::make_shared<ooxml::CT_CustomGeometry2D>();
      ReadCustomGeometry(importer, *props->custGeom);
      break;
    case kEl_prstGeom:
      props->geometry = kEl_prstGeom;
      // The preset is held by value, so it is reset here; without that a second a:prstGeom could
      // keep the adjust list of the first.
      props->prstGeom = {};
      ReadPresetGeometry(importer, props->prstGeom);
      break;
    case kEl_ln:
      // Even an empty a:ln makes a record. A null ln therefore means that the shape has no line
      // element, which EndShapeStyle and the writer both test.
      props->ln = std::make_shared<ooxml::CT_LineProperties>();
      ReadLineProperties(importer, *props->ln);
      break;
    // These are claimed without reading their content, which also keeps them away from the fill
    // reader in the default case.
    case kEl_scene3d:
    case kEl_sp3d:
    case kEl_extLst: MarkHandled(importer); break;
    default: ReadFillProperties(importer, props->fill); break;
  }
}

// The pointer is borrowed from the caller's record, which belongs to the frame's model. It is
// cleared because that model can be discarded with its frame, while the importer lives on.
void EndShapeProperties(CWpxImporter& importer) {
  importer.m_drawingShapeProps = nullptr;
  RestoreHandler(importer);
}

// --- Group shape properties --------------------------------------------------------------

void GroupTransformChildHandler(CWpxImporter& importer) {
  ooxml::CT_GroupShapeProperties* props = importer.m_drawingGroupProps;
  if (!props || !props->xfrm) return;
  // In DrawingML, chOff and chExt span the coordinate space in which the members are given, and
  // off and ext the space they map onto. A chExt of 200 with an ext of 100 halves the members.
  ooxml::CT_GroupTransform2D& xfrm = *props->xfrm;
  switch (DrawingElement(importer)) {
    case kEl_off: MarkHandled(importer); ReadPoint2D(importer, xfrm.off); break;
    case kEl_chOff: MarkHandled(importer); ReadPoint2D(importer, xfrm.chOff); break;
    case kEl_ext: MarkHandled(importer); ReadPositiveSize2D(importer, xfrm.ext); break;
    case kEl_chExt: MarkHandled(importer); ReadPositiveSize2D(importer, xfrm.chExt); break;
    default: break;
  }
}

// Works as ShapePropertiesChildHandler does, but has no cases for geometry or a line; a child not
// named here goes to the fill reader.
void GroupShapePropertiesChildHandler(CWpxImporter& importer) {
  ooxml::CT_GroupShapeProperties* props = importer.m_drawingGroupProps;
  if (!props) return;
  switch (DrawingElement(importer)) {
    case kEl_xfrm:
      props->xfrm = std::make_shared<ooxml::CT_GroupTransform2D>();
      ReadTransformAttributes(importer, *props->xfrm);
      PushHandler(importer, GroupTransformChildHandler, RestoreHandler);
      break;
    // No extension of group properties is read.
    case kEl_extLst:
    case kEl_scene3d: MarkHandled(importer); break;
    default: ReadFillProperties(importer, props->fill); break;
  }
}

void EndGroupShapeProperties(CWpxImporter& importer) {
  importer.m_drawingGroupProps = nullptr;
  RestoreHandler(importer);
}

// --- Locks and connections ---------------------------------------------------------------

template <std::size_t N>
void ReadSharedLocks(CWpxImporter& importer, std::array<std::uint8_t, N>& flags) {
  // The shared flags must come first in the array, because the span covers just its first
  // kSharedLockCount entries. The assertion keeps that span inside the array, and the call below
  // compiles only while the count equals the ten that ApplyLockAttributes takes.
  static_assert(N >= ooxml::kSharedLockCount);
  const std::span<std::uint8_t, ooxml::kSharedLockCount> shared(flags.data(), ooxml::kSharedLockCount);
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    // Compiled only for an array with room beyond the shared flags. For an array of exactly the
    // shared size the branch is dropped, so noTextEdit reaches ApplyLockAttributes and is ignored
    // there.
    if constexpr (N > ooxml::kSharedLockCount) {
      if (AttributeIs(importer, kAttr_noTextEdit)) {
        flags[ooxml::kLockNoTextEdit] = ooxml::ReadBooleanAttribute(Value(importer));
        continue;
      }
    }
    ApplyLockAttributes(importer, shared);
  }
}

// The lock record is made when a:spLocks turns up, so a null spLocks means the element was absent;
// ApplyShapeNonVisualProps then applies no move or size lock from it.
void ShapeLocksHandler(CWpxImporter& importer) {
  ooxml::CT_NonVisualDrawingShapeProps* props = importer.m_drawingShapeNvProps;
  if (!props || DrawingElement(importer) != kEl_spLocks) return;
  MarkHandled(importer);
  props->spLocks = std::make_shared<ooxml::CT_ShapeLocking>();
  ReadSharedLocks(importer, props->spLocks->flags);
}

void EndNonVisualShapeProps(CWpxImporter& importer) {
  importer.m_drawingShapeNvProps = nullptr;
  RestoreHandler(importer);
}

// The locks get a record of their own on demand, while the two connections are filled in place
// inside the properties.
void ConnectorPropsChildHandler(CWpxImporter& importer) {
  ooxml::CT_NonVisualConnectorProperties* props = importer.m_drawingConnectorProps;
  if (!props) return;
  switch (DrawingElement(importer)) {
    case kEl_cxnSpLocks:
      MarkHandled(importer);
      props->cxnSpLocks = std::make_shared<ooxml::CT_ConnectorLocking>();
      ReadSharedLocks(importer, props->cxnSpLocks->flags);
      break;
    case kEl_stCxn: MarkHandled(importer); ReadConnection(importer, props->stCxn); break;
    case kEl_endCxn: MarkHandled(importer); ReadConnection(importer, props->endCxn); break;
    case kEl_extLst: MarkHandled(importer); break;
    default: break;
  }
}

void EndNonVisualConnectorProps(CWpxImporter& importer) {
  importer.m_drawingConnectorProps = nullptr;
  RestoreHandler(importer);
}

// Index of the attribute in CT_GroupLocking's flags, or -1 for one that is no group lock. Groups
// have their own numbering and a noUngrp flag, so ApplyLockAttributes cannot serve them.
std::int32_t GroupLockFlag(std::int32_t attribute) {
  switch (attribute) {
    case kAttr_noGrp: return ooxml::kGroupLockNoGrp;
    case kAttr_noUngrp: return ooxml::kGroupLockNoUngrp;
    case kAttr_noSelect: return ooxml::kGroupLockNoSelect;
    case kAttr_noRot: return ooxml::kGroupLockNoRot;
    case kAttr_noChangeAspect: return ooxml::kGroupLockNoChangeAspect;
    case kAttr_noMove: return ooxml::kGroupLockNoMove;
    case kAttr_noResize: return ooxml::kGroupLockNoResize;
    default: return -1;
  }
}

void GroupLocksHandler(CWpxImporter& importer) {
  // This points at the model's shared pointer and not at a lock record, so the record can be
  // created here once a:grpSpLocks is met.
  std::shared_ptr<ooxml::CT_GroupLocking>* slot = importer.m_drawingGroupLocks;
  if (!slot) return;
  switch (DrawingElement(importer)) {
    case kEl_grpSpLocks: {
      MarkHandled(importer);
      auto locks = std::make_shared<ooxml::CT_GroupLocking>();
      while (NextAttribute(importer)) {
        if (!OwnNamespace(importer)) continue;
        const std::int32_t flag = GroupLockFlag(Cursor(importer).currentLocalIndex);
        // The test for -1 must precede the cast, which would turn it into a huge index.
        if (flag >= 0) locks->flags[static_cast<std::size_t>(flag)] = ooxml::ReadBooleanAttribute(Value(importer));
      }
      *slot = std::move(locks);
      break;
    }
    case kEl_extLst: MarkHandled(importer); break;
    default: break;
  }
}

void EndNonVisualGroupProps(CWpxImporter& importer) {
  importer.m_drawingGroupLocks = nullptr;
  RestoreHandler(importer);
}

// --- Text body properties ----------------------------------------------------------------

void BodyPropertiesChildHandler(CWpxImporter& importer) {
  ooxml::CT_TextBodyProperties* body = importer.m_drawingBodyProps;
  if (!body) return;
  const std::int32_t element = DrawingElement(importer);
  // The element index itself is stored as the autofit kind, and a later autofit child replaces an
  // earlier one. Attributes of a:normAutofit are not read here.
  if (element == kEl_noAutofit || element == kEl_normAutofit || element == kEl_spAutoFit) {
    MarkHandled(importer);
    body->autofit = element;
  }
}

void EndBodyProperties(CWpxImporter& importer) {
  importer.m_drawingBodyProps = nullptr;
  RestoreHandler(importer);
}

// A row of the table; a value not in it leaves the field.
void ReadTableValue(CWpxImporter& importer, std::int32_t& field, const NameRow* rows, std::uint32_t count) {
  const std::int32_t row = Row(importer, rows, count);
  if (row >= 0) field = row;
}

// An inset: a 32-bit coordinate, a negative one made 0.
void ReadInset(CWpxImporter& importer, std::int32_t& field) {
  std::int32_t value = 0;
  // A parsed -91440 is stored as 0, while text that does not parse leaves the inset alone.
  // ApplyShapeNonVisualProps later turns the result into twips, where 91440 EMU gives 144.
  if (ParseCoordinate32(Value(importer), value)) field = value < 0 ? 0 : value;
}

// Writes the field on every call, unlike the readers around it: 16 stays 16, while 0, 17 and text
// that is no number all become 1.
void ReadColumnCount(CWpxImporter& importer, std::int32_t& field) {
  std::int32_t value = 0;
  field = ParseInt32(Value(importer), &value) && value >= 1 && value <= kMaxColumns ? value : 1;
}

// A decimal, or a measure with a unit; a negative one, or one beyond 32 bits, leaves it.
void ReadColumnSpacing(CWpxImporter& importer, std::int32_t& field) {
  std::u16string_view text = Value(importer);
  std::int32_t value = 0;
  // A plain decimal is settled here, also when it is negative: "360000" is stored and "-5" returns
  // with the field unchanged, without trying the measure parser.
  if (ParseInt32(text, &value)) {
    if (value >= 0) field = value;
    return;
  }
  // The sign is taken off before the measure is parsed and judged afterwards, so that a negative
  // zero such as "-0in" still counts as 0 while "-1in" is turned down.
  const bool negative = !text.empty() && text.front() == u'-';
  if (negative) text.remove_prefix(1);
  std::int64_t emu = 0;
  if (!ParseUniversalMeasure(text, emu, 0)) return;
  if (negative && emu != 0) return;
  // Guards the narrowing below. At 914400 EMU to the inch, "2348in" is 2147011200 and fits, while
  // "2349in" is 2147925600 and leaves the field as it was.
  if (emu > std::numeric_limits<std::int32_t>::max()) return;
  field = static_cast<std::int32_t>(emu);
}

// --- Text box and shape style ------------------------------------------------------------

bool IsTextBoxContentNamespace(std::int32_t ns) { return ns == kNs_w || ns == kNs_wStrict || ns == kNs_wne; }

void TextBoxChildHandler(CWpxImporter& importer) {
  const ElementRecord& top = drawing::Top(importer);
  // The element pointer is part of the test because the frame keeps it and the discard below
  // dereferences it.
  if (top.localIndex != kEl_txbxContent || !IsTextBoxContentNamespace(top.namespaceIndex) || !top.element) return;
  MarkHandled(importer);
  CFIShape* frame = importer.m_drawingFrame;
  if (!frame) return;
  // The frame remembers where its text is, and the story is read from there later.
  // ApplyShapeNonVisualProps sets this back to null at the end of a shape that is not a text
  // frame.
  frame->textBoxContent = top.element;
  DiscardChildren(importer, *top.element, false);
}

// Returns kUnsetU32 when idx is missing or does not parse, which keeps that case apart from an
// explicit 0.
std::uint32_t ReadIndex(CWpxImporter& importer) {
  std::uint32_t idx = ooxml::kUnsetU32;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer) || !AttributeIs(importer, kAttr_idx)) continue;
    std::uint32_t value = 0;
    if (ParseUInt32(Value(importer), &value)) idx = value;
  }
  return idx;
}

// The theme has an entry for the fill reference: 1..999 the fill styles, 1001 up the
// background fill styles; 0 and 1000 name none.
bool HasFillEntry(const CWpxImporter& importer, std::uint32_t idx) {
  if (idx == 0 || idx == kBackgroundFillBase) return false;
  // References count from one, so the size itself is still valid: with three fill styles, 3 has an
  // entry and 4 has none.
  if (idx < kBackgroundFillBase) return idx <= importer.m_themeFillStyles.size();
  // The index is above 1000 at this point, so the unsigned subtraction cannot wrap. With three
  // background styles, 1003 has an entry and 1004 has none.
  return idx - kBackgroundFillBase <= importer.m_themeBackgroundFillStyles.size();
}

// Children of the reference go to ReadColorChoice, which works on m_currentColor, and the given
// end handler runs when the reference closes. The colour sits inside the importer's current style,
// so it stays alive until EndShapeStyle.
void ReadReferenceColor(CWpxImporter& importer, ColorRecord& colour, EndHandler end) {
  importer.m_currentColor = &colour;
  PushHandler(importer, ReadColorChoice, end);
}

// Reads the line and fill references; the other children of a style fall to the default case.
void ShapeStyleChildHandler(CWpxImporter& importer) {
  ooxml::CT_ShapeStyle* style = importer.m_drawingStyle;
  if (!style) return;
  switch (DrawingElement(importer)) {
    case kEl_lnRef: {
      const std::uint32_t idx = style->lnRef.idx = ReadIndex(importer);
      // The idx is stored either way, but a reference without a theme entry is closed off here:
      // its colour is not read and LineRefEnd is not installed. With three line styles, 1 to 3 go
      // on, and 0 and 4 stop.
      if (idx == 0 || idx > importer.m_themeLineStyles.size()) MarkHandled(importer);
      else ReadReferenceColor(importer, style->lnRef.color, LineRefEnd);
      break;
    }
    case kEl_fillRef: {
      const std::uint32_t idx = style->fillRef.idx = ReadIndex(importer);
      if (!HasFillEntry(importer, idx)) MarkHandled(importer);
      else ReadReferenceColor(importer, style->fillRef.color, FillRefEnd);
      break;
    }
    default: break;
  }
}

}  // namespace

// Returns before any child has been read: it takes the attributes, leaves a pointer to the record
// in the importer and installs the handlers. The record must therefore stay in place until
// EndShapeProperties runs.
void ReadShapeProperties(CWpxImporter& importer, ooxml::CT_ShapeProperties& properties) {
  properties.bwMode = ReadBlackWhiteMode(importer);
  importer.m_drawingShapeProps = &properties;
  PushHandler(importer, ShapePropertiesChildHandler, EndShapeProperties);
}

void ReadGroupShapeProperties(CWpxImporter& importer, ooxml::CT_GroupShapeProperties& properties) {
  properties.bwMode = ReadBlackWhiteMode(importer);
  // One slot is enough for nested groups, since a group's properties are a sibling of its members
  // and close before a member's properties open.
  importer.m_drawingGroupProps = &properties;
  PushHandler(importer, GroupShapePropertiesChildHandler, EndGroupShapeProperties);
}

// Works on the attribute under the cursor without advancing it, so the caller runs the
// NextAttribute loop and filters the namespace first.
void ApplyLockAttributes(CWpxImporter& importer, std::span<std::uint8_t, 10> flags) {
  std::size_t flag = 0;
  switch (Cursor(importer).currentLocalIndex) {
    case kAttr_noGrp: flag = ooxml::kLockNoGrp; break;
    case kAttr_noSelect: flag = ooxml::kLockNoSelect; break;
    case kAttr_noRot: flag = ooxml::kLockNoRot; break;
    case kAttr_noChangeAspect: flag = ooxml::kLockNoChangeAspect; break;
    case kAttr_noMove: flag = ooxml::kLockNoMove; break;
    case kAttr_noResize: flag = ooxml::kLockNoResize; break;
    case kAttr_noEditPoints: flag = ooxml::kLockNoEditPoints; break;
    case kAttr_noAdjustHandles: flag = ooxml::kLockNoAdjustHandles; break;
    case kAttr_noChangeArrowheads: flag = ooxml::kLockNoChangeArrowheads; break;
    case kAttr_noChangeShapeType: flag = ooxml::kLockNoChangeShapeType; break;
    // This has to return and not break, because flag still holds its initial 0 and the assignment
    // below would overwrite the first lock.
    default: return;
  }
  flags[flag] = ooxml::ReadBooleanAttribute(Value(importer));
}

// Takes txBox at once and leaves a:spLocks to the handler. At the end of the shape, txBox is what
// can turn the frame into a text frame.
void ReadNonVisualShapeProps(CWpxImporter& importer, ooxml::CT_NonVisualDrawingShapeProps& props) {
  while (NextAttribute(importer))
    if (OwnNamespace(importer) && AttributeIs(importer, kAttr_txBox)) props.txBox = ooxml::ReadBooleanAttribute(Value(importer));
  importer.m_drawingShapeNvProps = &props;
  PushHandler(importer, ShapeLocksHandler, EndNonVisualShapeProps);
}

void ReadNonVisualConnectorProps(CWpxImporter& importer, ooxml::CT_NonVisualConnectorProperties& props) {
  importer.m_drawingConnectorProps = &props;
  PushHandler(importer, ConnectorPropsChildHandler, EndNonVisualConnectorProps);
}

// The id names the shape at this end of the connector and idx the connection site on it. Both ends
// use this reader.
void ReadConnection(CWpxImporter& importer, ooxml::CT_Connection& connection) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_id)) ParseUInt32(Value(importer), &connection.id);
    else if (AttributeIs(importer, kAttr_idx)) ParseUInt32(Value(importer), &connection.idx);
  }
}

// Keeps the address of the caller's shared pointer, so the pointer itself, and not just what it
// holds, must stay put until EndNonVisualGroupProps.
void ReadNonVisualGroupProps(CWpxImporter& importer, std::shared_ptr<ooxml::CT_GroupLocking>& slot) {
  importer.m_drawingGroupLocks = &slot;
  PushHandler(importer, GroupLocksHandler, EndNonVisualGroupProps);
}

void ReadBodyProperties(CWpxImporter& importer, ooxml::CT_TextBodyProperties& body) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    // Stores the result for whatever text the attribute has, unlike ReadFlip, which keeps the old
    // flag on an unknown word.
    const auto flag = [&](std::uint8_t& field) { field = ooxml::ReadBooleanAttribute(Value(importer)); };
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_rot: ReadInt32(importer, body.rot); break;
      case kAttr_spcFirstLastPara: flag(body.spcFirstLastPara); break;
      // The enumerated attributes are stored as rows of their name tables, so reordering a table
      // changes what the stored numbers mean.
      case kAttr_vertOverflow: ReadTableValue(importer, body.vertOverflow, kTextVertOverflowNames, kTextVertOverflowNamesCount); break;
      case kAttr_horzOverflow: ReadTableValue(importer, body.horzOverflow, kTextHorzOverflowNames, kTextHorzOverflowNamesCount); break;
      case kAttr_vert: ReadTableValue(importer, body.vert, kTextVerticalNames, kTextVerticalNamesCount); break;
      case kAttr_wrap: ReadTableValue(importer, body.wrap, kTextWrapNames, kTextWrapNamesCount); break;
      case kAttr_lIns: ReadInset(importer, body.lIns); break;
      case kAttr_tIns: ReadInset(importer, body.tIns); break;
      case kAttr_rIns: ReadInset(importer, body.rIns); break;
      case kAttr_bIns: ReadInset(importer, body.bIns); break;
      case kAttr_numCol: ReadColumnCount(importer, body.numCol); break;
      case kAttr_spcCol: ReadColumnSpacing(importer, body.spcCol); break;
      case kAttr_rtlCol: flag(body.rtlCol); break;
      case kAttr_fromWordArt: flag(body.fromWordArt); break;
      case kAttr_anchor: ReadTableValue(importer, body.anchor, kTextAnchorNames, kTextAnchorNamesCount); break;
      case kAttr_anchorCtr: flag(body.anchorCtr); break;
      case kAttr_forceAA: flag(body.forceAA); break;
      case kAttr_upright: flag(body.upright); break;
      case kAttr_compatLnSpc: flag(body.compatLnSpc); break;
      default: break;
    }
  }
  importer.m_drawingBodyProps = &body;
  PushHandler(importer, BodyPropertiesChildHandler, EndBodyProperties);
}

// There is no record to let go of at the end, so the plain RestoreHandler is enough.
void ReadTextBox(CWpxImporter& importer) { PushHandler(importer, TextBoxChildHandler, RestoreHandler); }

void BeginShapeStyle(CWpxImporter& importer) {
  importer.m_shapeStyle = std::make_shared<ooxml::CT_ShapeStyle>();
  // A plain alias of the style just made, used by the child handler; m_shapeStyle owns the record,
  // and EndShapeStyle gives up both together.
  importer.m_drawingStyle = importer.m_shapeStyle.get();
  PushHandler(importer, ShapeStyleChildHandler, EndShapeStyle);
}

void EndShapeStyle(CWpxImporter& importer) {
  // Moving the style into a local empties the importer's holder while keeping the record alive for
  // the merges below.
  const std::shared_ptr<ooxml::CT_ShapeStyle> style = std::move(importer.m_shapeStyle);
  importer.m_drawingStyle = nullptr;
  CFIShape* frame = importer.m_drawingFrame;
  if (style && frame && frame->shapeModel) {
    ooxml::CT_ShapeProperties& spPr = frame->shapeModel->spPr;
    // A fresh line has every field unset, so the merge takes the style's line whole.
    if (!spPr.ln) spPr.ln = std::make_shared<ooxml::CT_LineProperties>();
    // This relies on the shape's own properties having been read first, as wps:spPr precedes
    // wps:style. An a:ln read afterwards would replace the record and lose what was merged.
    // EndShape then applies the merged line and fill to the frame.
    MergeLineProperties(*spPr.ln, style->line);
    MergeStyleFill(spPr.fill, *style);
  }
  RestoreHandler(importer);
}

}  // namespace ql

// FillReaders.cpp - a: fill choices, gradients with their stops and shades, patterns, lines
// with their dashes, joins and ends. Values that are malformed or out of range leave their
// field unset; nothing here fails the import.
#include "import/drawing/FillReaders.h"

#include <memory>

#include "frame/NumberParsing.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/DrawingReader.h"
#include "import/drawing/DrawingWalk.h"
#include "import/parts/ThemePart.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// Reads DrawingML fills and lines into the records that the caller supplies. Each reader takes the
// element's attributes at once, stores the record's address in the importer and pushes a handler;
// the children arrive later, when the walk dispatches them, and the handler finds the record
// through that address. A record must therefore stay in place until its element ends, not just
// until the reader returns. Elements without children of interest are marked handled instead of
// getting a handler. Colours at any of these places go through ReadColorInto.
constexpr std::int32_t kMaxPosition = 100000;
constexpr std::int32_t kMaxAngle = 21600000;

using drawing::DrawingElement;
using drawing::OwnNamespace;
using drawing::Row;
using drawing::Value;

// The children of the element being dispatched are colour choices into that record.
void ReadColorInto(CWpxImporter& importer, ColorRecord& colour) {
  // ReadColorChoice runs after this function has returned and is given no record, so the target is
  // left in m_currentColor, and the colour must still exist when the child is read.
  importer.m_currentColor = &colour;
  PushHandler(importer, ReadColorChoice, RestoreHandler);
}

void ReadPosition(CWpxImporter& importer, std::uint32_t& pos) {
  std::int32_t v = 0;
  // pos is written only after the range test, so 100001 or a negative value leaves the unset
  // marker, which the normalisation later replaces or uses to end the list.
  if (ParsePercentage(Value(importer), v) && v >= 0 && v <= kMaxPosition) pos = static_cast<std::uint32_t>(v);
}

// --- Gradients ---------------------------------------------------------------------------

void GradientStopListChildHandler(CWpxImporter& importer) {
  ooxml::CT_GradientFillProperties* fill = importer.m_drawingGradient;
  if (!fill || !fill->gsLst || DrawingElement(importer) != kEl_gs) return;
  auto stop = std::make_shared<ooxml::CT_GradientStop>();
  // The list holds stops by pointer, so the address of stop->color handed on below stays good when
  // later stops make the vector grow. A stop without a valid pos is kept in the list too.
  fill->gsLst->stops.push_back(stop);
  while (NextAttribute(importer))
    if (OwnNamespace(importer) && AttributeIs(importer, kAttr_pos)) ReadPosition(importer, stop->pos);
  ReadColorInto(importer, stop->color);
}

void ShadePathChildHandler(CWpxImporter& importer) {
  ooxml::CT_GradientFillProperties* fill = importer.m_drawingGradient;
  // The shade exists because the path element created it before pushing this handler; the test
  // guards the dereference below.
  if (!fill || !fill->shade || DrawingElement(importer) != kEl_fillToRect) return;
  MarkHandled(importer);
  ReadRelativeRect(importer, fill->shade->fillToRect);
}

void ReadLinearShade(CWpxImporter& importer, ooxml::EG_ShadeProperties& shade) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_ang)) {
      std::int32_t v = 0;
      // Angles are in 60000ths of a degree, so the limit of 21600000 is 360 degrees and 5400000 is
      // 90. A value outside 0 to the limit leaves ang unset, for a merge to fill.
      if (ParseInt32(Value(importer), &v) && v >= 0 && v <= kMaxAngle) shade.ang = static_cast<std::uint32_t>(v);
    } else if (AttributeIs(importer, kAttr_scaled)) {
      shade.scaled = ooxml::ReadBooleanAttribute(Value(importer));
    }
  }
}

void GradientFillChildHandler(CWpxImporter& importer) {
  ooxml::CT_GradientFillProperties* fill = importer.m_drawingGradient;
  if (!fill) return;
  switch (DrawingElement(importer)) {
    case kEl_gsLst:
      // A new list is made here, so a second gsLst in the same gradient replaces the first one's
      // stops and does not add to them.
      fill->gsLst = std::make_shared<ooxml::CT_GradientStopList>();
      PushHandler(importer, GradientStopListChildHandler, RestoreHandler);
      break;
    case kEl_lin:
      MarkHandled(importer);
      // Linear and path shades share one slot: whichever comes last wins, with a new record so
      // that no field of the earlier shade remains.
      fill->shade = std::make_shared<ooxml::EG_ShadeProperties>();
      fill->shade->shade = kEl_lin;
      ReadLinearShade(importer, *fill->shade);
      break;
    case kEl_path:
      fill->shade = std::make_shared<ooxml::EG_ShadeProperties>();
      fill->shade->shade = kEl_path;
      while (NextAttribute(importer))
        if (OwnNamespace(importer) && AttributeIs(importer, kAttr_path))
          fill->shade->path = Row(importer, kPathShadeNames, kPathShadeNamesCount);
      // The path shade may have a fillToRect child, so it gets a handler, whereas lin above is
      // complete once its attributes are read.
      PushHandler(importer, ShadePathChildHandler, RestoreHandler);
      break;
    case kEl_tileRect:
      MarkHandled(importer);
      ReadRelativeRect(importer, fill->tileRect);
      break;
    default: break;
  }
}

// --- Patterns ----------------------------------------------------------------------------

void PatternFillChildHandler(CWpxImporter& importer) {
  ooxml::CT_PatternFillProperties* fill = importer.m_drawingPattern;
  if (!fill) return;
  switch (DrawingElement(importer)) {
    // Both colours are part of the pattern record itself, so no object has to be made before their
    // addresses are passed on.
    case kEl_fgClr: ReadColorInto(importer, fill->fgClr); break;
    case kEl_bgClr: ReadColorInto(importer, fill->bgClr); break;
    default: break;
  }
}

// --- Lines -------------------------------------------------------------------------------

void DashStopChildHandler(CWpxImporter& importer) {
  ooxml::CT_LineProperties* line = importer.m_drawingLine;
  if (!line || !line->custDash || DrawingElement(importer) != kEl_ds) return;
  MarkHandled(importer);
  ooxml::CT_DashStop stop;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    // v is declared inside the loop so that a number from one attribute cannot carry over to the
    // next. The value is parsed before the name is known, and the result is used just for d and
    // sp.
    std::int32_t v = 0;
    const bool read = ParsePercentage(Value(importer), v) && v >= 0;
    if (AttributeIs(importer, kAttr_d) && read) stop.d = static_cast<std::uint32_t>(v);
    else if (AttributeIs(importer, kAttr_sp) && read) stop.sp = static_cast<std::uint32_t>(v);
  }
  // The stop is added even if a length was missing or malformed; that length is then 0, which
  // keeps the number of dashes as written.
  line->custDash->stops.push_back(stop);
}

void ReadPresetDash(CWpxImporter& importer, ooxml::CT_LineProperties& line) {
  // val is taken in any namespace: producers write it unqualified and qualified.
  AttributeCursor& cursor = Cursor(importer);
  // The search starts again from the first attribute, so it does not depend on where the cursor
  // stands.
  cursor.Rewind();
  // Without val the line's dash stays as it was, so an empty prstDash does not hide a dash from
  // the style.
  if (!FindAttribute(cursor, kAttr_val)) return;
  // The kind is set before the name is looked up, so a name that is not in the table still marks
  // the line as having a preset dash, and MergeLineProperties can supply the row from a fallback
  // that has one.
  line.dash = kEl_prstDash;
  line.prstDash = Row(cursor.Value(), kPresetDashNames, kPresetDashNamesCount);
}

void ReadMiter(CWpxImporter& importer, ooxml::CT_LineProperties& line) {
  // The join is a miter even when lim is absent or malformed; miterLim then keeps its marker and
  // can come from the style's miter.
  line.join = kEl_miter;
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer) || !AttributeIs(importer, kAttr_lim)) continue;
    std::int32_t v = 0;
    if (ParsePercentage(Value(importer), v) && v >= 0) line.miterLim = static_cast<std::uint32_t>(v);
  }
}

void LinePropertiesChildHandler(CWpxImporter& importer) {
  ooxml::CT_LineProperties* line = importer.m_drawingLine;
  if (!line) return;
  ooxml::LineFillProperties& fill = line->fill;
  // Kept in a variable because round and bevel share a case below and store the element id itself
  // as the join.
  const std::int32_t element = DrawingElement(importer);
  switch (element) {
    case kEl_noFill:
      MarkHandled(importer);
      // The kind alone decides which slot counts, so objects from an earlier fill choice need not
      // be cleared here.
      fill.kind = kEl_noFill;
      break;
    case kEl_solidFill:
      SetSolidLineFill(*line);
      ReadColorInto(importer, fill.solid->color);
      break;
    case kEl_gradFill:
      fill.kind = kEl_gradFill;
      // The record is created before the call because ReadGradientFill keeps its address for the
      // children that follow.
      fill.grad = std::make_shared<ooxml::CT_GradientFillProperties>();
      ReadGradientFill(importer, *fill.grad);
      break;
    case kEl_pattFill:
      fill.kind = kEl_pattFill;
      fill.patt = std::make_shared<ooxml::CT_PatternFillProperties>();
      ReadPatternFill(importer, *fill.patt);
      break;
    case kEl_prstDash:
      MarkHandled(importer);
      ReadPresetDash(importer, *line);
      break;
    case kEl_custDash:
      line->dash = kEl_custDash;
      // The list starts empty, and DashStopChildHandler appends one entry for each ds child in
      // document order, which is the order of the dash pattern.
      line->custDash = std::make_shared<ooxml::CT_DashStopList>();
      PushHandler(importer, DashStopChildHandler, RestoreHandler);
      break;
    case kEl_round:
    case kEl_bevel:
      MarkHandled(importer);
      line->join = element;
      break;
    case kEl_miter:
      MarkHandled(importer);
      ReadMiter(importer, *line);
      break;
    case kEl_headEnd:
      // Line ends consist of attributes alone, so they are read on the spot into the record inside
      // the line, and no handler is needed.
      MarkHandled(importer);
      ReadLineEnd(importer, line->headEnd);
      break;
    case kEl_tailEnd:
      MarkHandled(importer);
      ReadLineEnd(importer, line->tailEnd);
      break;
    default: break;
  }
}

// The line that ends is not reached through the importer afterwards (it may be released).
void EndLineProperties(CWpxImporter& importer) {
  importer.m_drawingLine = nullptr;
  RestoreHandler(importer);
}

}  // namespace

// The result tells the caller whether the element was a fill choice at all; on false the fill is
// unchanged and nothing was pushed. On true only the attributes have been read so far: colours and
// stops come with the children, so it is too early to merge or normalise.
bool ReadFillProperties(CWpxImporter& importer, ooxml::EG_FillProperties& fill) {
  const std::int32_t element = DrawingElement(importer);
  switch (element) {
    case kEl_noFill:
    // These two have no details to store, so the kind set at the end is the whole result.
    case kEl_grpFill:
      MarkHandled(importer);
      break;
    case kEl_solidFill:
      fill.solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
      ReadColorInto(importer, fill.solid->color);
      break;
    case kEl_gradFill:
      fill.grad = std::make_shared<ooxml::CT_GradientFillProperties>();
      ReadGradientFill(importer, *fill.grad);
      break;
    case kEl_blipFill:
      fill.blip = std::make_shared<ooxml::CT_BlipFillProperties>();
      ReadBlipFill(importer, *fill.blip);
      break;
    case kEl_pattFill:
      fill.patt = std::make_shared<ooxml::CT_PatternFillProperties>();
      ReadPatternFill(importer, *fill.patt);
      break;
    default: return false;
  }
  // Set once for all the cases above; an element that is not a fill has already returned, so it
  // cannot overwrite a kind read earlier.
  fill.kind = element;
  return true;
}

void ReadGradientFill(CWpxImporter& importer, ooxml::CT_GradientFillProperties& fill) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    if (AttributeIs(importer, kAttr_flip)) fill.flip = Row(importer, kTileFlipNames, kTileFlipNamesCount);
    else if (AttributeIs(importer, kAttr_rotWithShape)) fill.rotWithShape = ooxml::ReadBooleanAttribute(Value(importer));
  }
  // The importer has a single slot for the current gradient, shared by shape and line fills, so
  // the address must be in place before a child is dispatched to the handler.
  importer.m_drawingGradient = &fill;
  PushHandler(importer, GradientFillChildHandler, RestoreHandler);
}

void ReadPatternFill(CWpxImporter& importer, ooxml::CT_PatternFillProperties& fill) {
  while (NextAttribute(importer))
    if (OwnNamespace(importer) && AttributeIs(importer, kAttr_prst))
      fill.prst = Row(importer, kPresetPatternNames, kPresetPatternNamesCount);
  importer.m_drawingPattern = &fill;
  PushHandler(importer, PatternFillChildHandler, RestoreHandler);
}

void ReadLineProperties(CWpxImporter& importer, ooxml::CT_LineProperties& line) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_algn: line.algn = Row(importer, kPenAlignmentNames, kPenAlignmentNamesCount); break;
      case kAttr_cap: line.cap = Row(importer, kLineCapNames, kLineCapNamesCount); break;
      case kAttr_cmpd: line.cmpd = Row(importer, kCompoundLineNames, kCompoundLineNamesCount); break;
      case kAttr_w: {
        std::uint32_t w = 0;
        // A width that does not parse leaves the marker in line.w, so the style's width can still
        // be used; a width of 0 is a set value and is kept.
        if (ParseLineWidth(Value(importer), w)) line.w = static_cast<std::int32_t>(w);
        break;
      }
      default: break;
    }
  }
  // The line is reachable through the importer from here until EndLineProperties clears it, so it
  // must not be moved or released in between.
  importer.m_drawingLine = &line;
  PushHandler(importer, LinePropertiesChildHandler, EndLineProperties);
}

void ReadLineEnd(CWpxImporter& importer, ooxml::CT_LineEndProperties& end) {
  while (NextAttribute(importer)) {
    if (!OwnNamespace(importer)) continue;
    switch (Cursor(importer).currentLocalIndex) {
      case kAttr_type: end.type = Row(importer, kLineEndTypeNames, kLineEndTypeNamesCount); break;
      // Width and length use the same table of sizes, so equal rows mean equal sizes in both
      // fields.
      case kAttr_w: end.w = Row(importer, kLineEndSizeNames, kLineEndSizeNamesCount); break;
      case kAttr_len: end.len = Row(importer, kLineEndSizeNames, kLineEndSizeNamesCount); break;
      default: break;
    }
  }
}

void SetSolidLineFill(ooxml::CT_LineProperties& line) {
  line.fill.kind = kEl_solidFill;
  // A new object each time: the old one may be shared with a theme style after a merge, and
  // writing a colour into it would change that style as well.
  line.fill.solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
}

void CopyDashSettings(ooxml::CT_LineProperties& destination, const ooxml::CT_LineProperties& source) {
  destination.dash = source.dash;
  destination.prstDash = source.prstDash;
  // The custom list is shared, not copied, so a stop added through one line would show in the
  // other. Replacing the pointer, as the custDash case does, affects one line alone.
  destination.custDash = source.custDash;
}

}  // namespace ql

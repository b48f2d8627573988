// StoredDrawingParse.cpp - the stored DrawingML document read out of a drawing record's
// control data, and the two sizes the drawing writer takes from it before the anchor.
#include <new>

#include "export/core/CWpxExporter.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/StoredRebuild.h"
#include "frame/Errors.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/PartParser.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"

namespace ql::exp {
namespace {

// The parser is released through its own static destroy, so the unique_ptr needs this function as
// its deleter.
void DestroyParser(Parsers::Parser* parser) { Parsers::Parser::destroy(parser); }

// Creates the object state and the stored drawing state on first use and returns the same one
// afterwards, so an exporter holds one parsed drawing at a time.
StoredDrawingState& StateOf(CWpxExporter& exporter) {
  if (!exporter.m_objects) exporter.m_objects = std::make_shared<ObjectState>();
  auto& slot = exporter.m_objects->storedDrawing;
  if (!slot) slot = std::make_shared<StoredDrawingState>();
  return *slot;
}

}  // namespace

StoredDrawingState::StoredDrawingState() : parser(nullptr, DestroyParser) {}
// Members die in reverse order of declaration, so the parser goes before the text it was given;
// keep text declared ahead of parser.
StoredDrawingState::~StoredDrawingState() = default;

// The outputs are reset first, so each early return leaves element null and kind and ns at -1;
// prefix is set only on success. The document is accepted if its root is a document element whose
// first child element is a wsp, wgp or wpc in the expected namespace. Later siblings are not
// looked at.
bool ParseStoredDrawing(CWpxExporter& exporter, const ObjectRecord& record, Parsers::Element*& element,
                        std::int32_t& kind, std::int32_t& ns, std::u16string& prefix) {
  kind = ns = -1;
  element = nullptr;
  // Dropping the previous parse here ends the life of elements handed out for an earlier record,
  // so a caller must be done with them before parsing the next.
  ReleaseStoredDrawing(exporter);
  // The collection keeps only control data that lies within the record's body.
  if (record.controlData.empty()) return false;
  StoredDrawingState& state = StateOf(exporter);
  state.text.assign(record.controlData.begin(), record.controlData.end());
  std::uint8_t* data = state.text.data();
  std::uint32_t size = static_cast<std::uint32_t>(state.text.size());
  const bool utf16 = DetectTextEncoding(data, size);
  // The record's data was already known not to be empty; this tests the length that is left for
  // the parser after the detection.
  if (size == 0) return false;
  state.parser.reset(Parsers::Parser::create());
  if (!state.parser) ThrowOutOfMemory();
  try {
    state.document = state.parser->parse(data, size, 0, utf16);
  } catch (const std::bad_alloc&) {
    // Exhausted memory must not pass for an unreadable drawing, so it is caught ahead of the
    // general handler and thrown on instead of returning false.
    ThrowOutOfMemory();
  } catch (...) {
    // Text that does not decode is a drawing that does not parse: its picture is written.
    ReleaseStoredDrawing(exporter);
    return false;
  }
  if (state.document == nullptr) return false;
  Parsers::Element* root = stored::NextElement(*state.document, nullptr);
  if (root == nullptr || ElementLocalId(*root) != kEl_document) return false;
  Parsers::Element* drawing = stored::NextElement(*root, nullptr);
  if (drawing == nullptr) return false;
  const std::int32_t local = ElementLocalId(*drawing);
  if (local != kEl_wsp && local != kEl_wgp && local != kEl_wpc) return false;
  if (ElementNamespaceId(*drawing) != kNs_wpStrict) return false;
  kind = local;
  ns = kNs_wpStrict;
  prefix = local == kEl_wsp ? u"wps" : local == kEl_wgp ? u"wpg" : u"wpc";
  element = drawing;
  return true;
}

// Does nothing when no state exists, and does not go through StateOf, which could allocate. The
// document pointer is cleared and the parser destroyed before the text buffer is given up.
void ReleaseStoredDrawing(CWpxExporter& exporter) noexcept {
  if (!exporter.m_objects || !exporter.m_objects->storedDrawing) return;
  StoredDrawingState& state = *exporter.m_objects->storedDrawing;
  state.document = nullptr;
  state.parser.reset();
  state.text.clear();
  state.text.shrink_to_fit();
}

// The result is true even when nothing is found, so callers have to look for the unset value in
// each number. With a valid x and an unreadable y, offset.first is set while offset.second and the
// whole extent stay unset.
bool ReadStoredShapeTransform(CWpxExporter&, Parsers::Element& shape, EmuPair& offset, EmuPair& extent) {
  constexpr auto kUnset = static_cast<std::int32_t>(0x80000000u);
  offset = {kUnset, kUnset};
  extent = {kUnset, kUnset};
  Parsers::Element* properties = stored::FirstNamed(shape, kEl_spPr);
  Parsers::Element* transform = properties ? stored::FirstNamed(*properties, kEl_xfrm) : nullptr;
  if (transform == nullptr) return true;
  Parsers::Element* off = stored::FirstNamed(*transform, kEl_off);
  Parsers::Element* ext = stored::FirstNamed(*transform, kEl_ext);
  std::int64_t v = 0;
  // The first value that does not parse ends the reading.
  if (off != nullptr) {
    if (!ParseCoordinate(off->getAttribute(u"x"), v)) return true;
    // Going through the unsigned type keeps the low 32 bits, so -1 stays -1.
    offset.first = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    if (!ParseCoordinate(off->getAttribute(u"y"), v)) return true;
    offset.second = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  if (ext != nullptr) {
    if (!ParsePositiveCoordinate(ext->getAttribute(u"cx"), v)) return true;
    extent.first = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    if (!ParsePositiveCoordinate(ext->getAttribute(u"cy"), v)) return true;
    extent.second = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  }
  return true;
}

bool ReadCanvasLineWidth(CWpxExporter&, Parsers::Element& canvas, std::uint32_t& width) {
  width = 0;
  Parsers::Element* whole = stored::FirstNamed(canvas, kEl_whole);
  Parsers::Element* line = whole ? stored::FirstNamed(*whole, kEl_ln) : nullptr;
  std::uint32_t w = 0;
  // Parsing into a local keeps width at 0 when the attribute cannot be read, whatever the parser
  // left in w.
  if (line != nullptr && ParseLineWidth(line->getAttribute(u"w"), w)) width = w;
  return true;
}

}  // namespace ql::exp

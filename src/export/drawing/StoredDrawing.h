// StoredDrawing.h - drawings the host keeps as a stored DrawingML document in their control
// data: the document parsed out of the record, the two sizes the drawing writer asks for
// first, and the shape, group or canvas rebuilt in the export tree.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Parsers {
class Document;
class Node;
class Element;
class Parser;
}  // namespace Parsers

namespace ql {
class CWpxDomNode;
class CWpxExporter;
}  // namespace ql

namespace ql::exp {

struct ObjectRecord;

// Two EMU values: x and y of an offset, or cx and cy of an extent.
struct EmuPair {
  std::int32_t first = 0;
  std::int32_t second = 0;
};

// What one drawing's rebuild holds, from the parse until the drawing is written: a copy of
// the stored text (the parser rewrites UTF-16 in place), the parser and its document, and
// the map from stored non-visual ids to the ids given to the rebuilt elements.
struct StoredDrawingState {
  StoredDrawingState();
  ~StoredDrawingState();
  std::vector<std::uint8_t> text;
  std::unique_ptr<Parsers::Parser, void (*)(Parsers::Parser*)> parser;
  Parsers::Document* document = nullptr;
  std::map<std::u16string, std::uint32_t> ids;
};

// The stored shape (wp:wsp), group (wp:wgp) or canvas (wp:wpc) of the record, with its
// element-table row, namespace row and the prefix its markup requires ("wps", "wpg",
// "wpc"). False, with kind and ns -1, when the record holds no document or the document
// does not parse or is not a stored drawing; the drawing is then written as its picture.
// Exhausted memory is thrown.
bool ParseStoredDrawing(CWpxExporter& exporter, const ObjectRecord& record, Parsers::Element*& element,
                        std::int32_t& kind, std::int32_t& ns, std::u16string& prefix);
// Destroys the parser and its document; element pointers handed out die with them.
void ReleaseStoredDrawing(CWpxExporter& exporter) noexcept;

// Offset and extent of the stored shape's transform; 0x80000000 where not found.
bool ReadStoredShapeTransform(CWpxExporter& exporter, Parsers::Element& shape, EmuPair& offset, EmuPair& extent);
// The width of the line of the canvas's whole formatting; 0 where not found.
bool ReadCanvasLineWidth(CWpxExporter& exporter, Parsers::Element& canvas, std::uint32_t& width);

// Rebuilds the stored element into graphicData. offset and extent, when given, replace the
// top-level shape's own. False when a required value is missing or a rebuild fails; what was
// added stays, so the caller builds into a node it can drop.
bool ReemitStoredDrawing(CWpxExporter& exporter, const ObjectRecord& record, CWpxDomNode* graphicData,
                         Parsers::Element& stored, std::int32_t kind, std::int32_t ns, const EmuPair* offset,
                         const EmuPair* extent);

}  // namespace ql::exp

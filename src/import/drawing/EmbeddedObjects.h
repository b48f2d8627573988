// EmbeddedObjects.h - w:object: the object's size, its picture (a w:drawing or a VML shape)
// and its description (w:objectEmbed or o:OLEObject), paired with the picture's payload so
// that the record writer can make it an OLE item.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

class CFIShape;
class CWpxImporter;

// Bit of the importer's state word while a w:object is read.
inline constexpr std::uint32_t kStateInsideObject = 0x10000;
// Host option: embedded OLE objects are not read.
inline constexpr std::uint32_t kOptionNoOleObjects = 0x10000;

// Start of w:object (from the run-content reader): the pending size from w:dxaOrig and
// w:dyaOrig, the inside-object state, and its child and end handlers.
void BeginEmbeddedObject(CWpxImporter& importer);
// Children of w:object.
void ObjectChildHandler(CWpxImporter& importer);
// w:objectEmbed: the DrawingML object's description, kept only for an embedded content
// object with its OLE part, and paired with its picture by shapeId.
void ReadObjectEmbed(CWpxImporter& importer);
// w:dxaOrig / w:dyaOrig: twips, or a universal measure; false for anything else or a
// negative result.
bool ParseObjectOrigin(std::u16string_view text, std::uint32_t& twips);
// Index of a w:drawAspect value: "content" 0, "icon" 1, anything else -1.
std::int32_t DrawAspectIndex(std::u16string_view text);

}  // namespace ql

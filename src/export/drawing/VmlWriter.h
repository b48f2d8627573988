// VmlWriter.h - the legacy VML shapes of the body: the text-box shape, OLE objects (and the
// problem box that stands for one without parts), the picture shape type every VML picture
// refers to, and the CSS style text that sizes and places each VML shape.
#pragma once

#include <cstdint>
#include <string>

namespace ql {
class CWpxExporter;
class CWpxDomNode;
namespace exp {

struct ObjectRecord;

// The style of a shape: size, and for an anchored one position, z-index, alignment and wrap
// distances; an inline text box is placed relative to its character and line.
std::u16string BuildVmlStyle(CWpxExporter& exporter, const ObjectRecord& record, std::int64_t width, std::int64_t height,
                              std::int64_t x, std::int64_t y, std::uint32_t headerVersion, bool textBox);
// The text-box shape of the record in a w:pict of a new run under parent: its v:textbox, or
// null for a missing parent or record. Colours are COLORREF values with the system and none
// markers; the line width is in twips.
CWpxDomNode* WriteVmlTextBox(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord* record,
                             std::uint32_t fillColor, std::int32_t lineWidth, std::uint32_t lineColor, bool doubleLine);
// The text frame's insets on the v:textbox, then its story in a w:txbxContent, written by a
// nested exporter over the frame's own host document; fails by exception.
void WriteTextBoxContent(CWpxExporter& exporter, CWpxDomNode* textbox, const ObjectRecord& record, std::uint32_t slot);
// A grey box with the message in 8-point text.
void WriteOleProblemBox(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord& record,
                        const std::u16string& message);
// The OLE object as `w:object` with its presentation and embedding (relationships made on
// the parent's part once per id); one without parts is the problem box. False when the
// object or a relationship cannot be written.
bool WriteVmlOleObject(CWpxExporter& exporter, CWpxDomNode* parent, const ObjectRecord& record);
// The shape type "_x0000_t75" into parent, once per export: marks the exporter and its parent.
bool WriteVmlPictureShapeType(CWpxExporter& exporter, CWpxDomNode* parent);

}  // namespace exp
}  // namespace ql

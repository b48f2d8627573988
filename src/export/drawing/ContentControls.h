// ContentControls.h - content controls on export: form fields turned into control markup,
// the markup encoded into the exporter's token stream, and the writer that finds each
// control of a block, works out its range and level and opens and closes its w:sdt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "export/drawing/ContentControlState.h"

namespace ql {

class CWpxDomNode;
class CWpxExporter;
struct ExportFieldRecord;

namespace exp {

// The token stream.
void PushElementStart(ContentControlState& state, std::uint16_t localIndex, std::uint16_t namespaceIndex);
void PushEmptyElement(ContentControlState& state, std::uint16_t localIndex, std::uint16_t namespaceIndex);
// False (nothing pushed) for a value of kMaxTokenValue units or more.
bool PushAttribute(ContentControlState& state, std::uint16_t localIndex, std::uint16_t namespaceIndex,
                   std::u16string_view value);
// Encodes the w:sdt markup that begins one unit after text[leadingIndex] (NUL-terminated
// within text) into the state's stream: true with the cursor at the stream's start, false
// with an empty stream. Throws nothing.
bool EncodeSdtXml(ContentControlState& state, std::u16string_view text, std::size_t leadingIndex);
// Writes the stream from the cursor under parent, every element declaring its own prefix;
// the first element written at this level goes to *firstElement when given. False when the
// stream ends or breaks off before its level is closed.
bool WriteTokenStreamElements(ContentControlState& state, CWpxDomNode* parent, CWpxDomNode** firstElement);

// The writer, called by the story and table writers.
bool NextContentControl(CWpxExporter& exporter, bool restart);
CWpxDomNode* OpenSdtContent(CWpxExporter& exporter, CWpxDomNode* parent);
void OpenBlockContentControl(CWpxExporter& exporter);
bool IsRunContentControlDue(CWpxExporter& exporter);
// Whether a control of that level is open at the table depth; a row, cell or table
// control is closed by the table writer when its element ends.
bool IsControlOpenAt(const CWpxExporter& exporter, std::uint32_t level, std::uint32_t depth);
// Opens the current control when it is of level, starts at position and stands at depth;
// returns its w:sdtContent, or null when it does not open here.
CWpxDomNode* OpenStructuralControl(CWpxExporter& exporter, CWpxDomNode* parent, std::uint32_t level,
                                   std::uint32_t position, std::uint32_t depth);
// Closes the open control: returns the element holding its w:sdt (null when none was
// open), clears its state and looks for the next control.
CWpxDomNode* CloseContentControl(CWpxExporter& exporter);
// Forgets every control (a story begins or ends).
void ResetContentControls(CWpxExporter& exporter);

// Makes a form field of kind 14 to 17 a content control when its range fits a level.
void FormFieldToSdtXml(CWpxExporter& exporter, ExportFieldRecord& record);

}  // namespace exp
}  // namespace ql

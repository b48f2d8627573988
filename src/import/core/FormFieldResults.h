// FormFieldResults.h - how the result of a form field (text, date, check box, drop-down
// list) is finished when its field ends: what stays in the field, what becomes plain text
// after it, when the U+0002 placeholder the host shows for an empty one is written or
// removed, and what the drop-down and date records carry; and the pass that keeps
// placeholder widths inside their paragraph or table cell.
#pragma once

#include <cstdint>
#include <span>

namespace ql {

class CWpxImporter;

// fromControl is set when a content control, not a field end, finishes the result.
void EndTextFormField(CWpxImporter& importer, std::uint8_t fromControl);
void EndDateFormField(CWpxImporter& importer);
void EndCheckBox(CWpxImporter& importer);
// The host records of the open field's form field, made at its instruction's analysis (no
// record may be current): a text or date field collecting its result, a check box showing
// its state's glyph.
void BeginTextFormField(CWpxImporter& importer);
void BeginCheckBox(CWpxImporter& importer);
// Makes the drop-down record of the open field (its entries as data) and writes the chosen
// entry as its result; nothing with no field open or a record current.
void BeginDropDown(CWpxImporter& importer);
void EndDropDown(CWpxImporter& importer, std::uint8_t fromControl);
// At a table-cell end while no form result is collected: the placeholder of the field that
// ended the cell's last line goes when the field holds more than it.
void EndPendingPlaceholderAtCellEnd(CWpxImporter& importer, std::uint32_t cellEnd);
// The display width of every placeholder run in the count consecutive text blocks at the
// start of blocks is limited to its cell's inner width or the maximum, less its paragraph's
// indents, and never below two pixels. Blocks that do not parse are left as they are.
void ClampFieldWidths(CWpxImporter& importer, std::span<std::uint8_t> blocks, std::uint32_t count,
                      std::uint32_t maximum);

}  // namespace ql

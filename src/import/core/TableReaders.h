// TableReaders.h - the content-pass handlers of the table grid and of the table, row and
// cell properties, writing into the story's current table.
#pragma once

#include <cstdint>
#include <string_view>

#include "import/core/AttributeReaders.h"

namespace ql {

class CTable;
class CWpxImporter;

void TableChildHandler(CWpxImporter& importer);
void RowChildHandler(CWpxImporter& importer);
void CellChildHandler(CWpxImporter& importer);

// Resolves and stores the table's preferred width.
void SetTableWidth(CTable& table, WidthValue width);
// A width of an unknown type, nil, or dxa or pct below 1 is automatic.
WidthValue ValidTableWidth(WidthValue width);
// The w:gridCol width: digits as twips, else a universal measure; 0 when it reads as neither.
std::uint32_t ReadGridColumnWidth(std::u16string_view text);
// The index in the table-alignment list "center", "end", "left", "right", "start", or
// 0xFFFFFFFF.
std::uint32_t TableAlignmentIndex(std::u16string_view name);

}  // namespace ql

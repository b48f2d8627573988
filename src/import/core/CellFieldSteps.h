// CellFieldSteps.h - what the field import does at the end of a table cell: a formula field
// in the cell is completed (it may mark the cell's direction bits for the number cells), and
// the cell end is handed on for the form-field results and the placeholder pending there.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

class CWpxImporter;
class CTable;
struct TableCell;

// Before the cell takes its last position: a formula field that is all the cell holds
// becomes the cell's formula, number picture and direction bits, and leaves the text.
void CompleteCellFormula(CWpxImporter& importer, CTable& table, TableCell& cell);
// The direction bits (0x100000 ABOVE, 0x200000 BELOW, 0x400000 LEFT, 0x800000 RIGHT) of a
// formula whose AVERAGE, COUNT, MAX, MIN, PRODUCT or SUM (in capitals) takes a direction alone.
std::uint32_t FormulaDirections(std::u16string_view formula);
// After the cell took it; cellEnd is the story length.
void HandCellEndToFields(CWpxImporter& importer, std::uint32_t cellEnd);

}  // namespace ql

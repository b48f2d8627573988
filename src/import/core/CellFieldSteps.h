// CellFieldSteps.h - what the field import does at the end of a table cell: a formula field
// in the cell is completed (it may mark the cell's direction bits for the number cells), and
// the cell end is handed on for the form-field results and the placeholder pending there.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;
class CTable;
struct TableCell;

// Before the cell takes its last position.
void CompleteCellFormula(CWpxImporter& importer, CTable& table, TableCell& cell);
// After the cell took it; cellEnd is the story length.
void HandCellEndToFields(CWpxImporter& importer, std::uint32_t cellEnd);

}  // namespace ql

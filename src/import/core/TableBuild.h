// TableBuild.h - the life of an imported table: its start, rows, cells and end during the
// content pass, the row completion and column layout, the cells' format records, and the
// records the finished tree leaves in the story.
#pragma once

#include <cstdint>
#include <memory>

#include "import/core/CTable.h"

namespace ql {

class CStory;
class CWpxImporter;
struct TableContext;

// Table, row and cell start and end; positions are the story length at the call.
bool BeginTable(TableContext& context, std::uint32_t position);
void BeginRow(CTable& table, std::uint32_t position);
void EndRow(CTable& table);
void BeginCell(CTable& table, std::uint32_t position);
void EndCell(CWpxImporter& importer);
void EndTable(TableContext& context, std::uint32_t position);

// Row completion and layout.
void FinishRow(CTable& table);
void AddGridWidth(CTable& table, std::uint32_t delta);
void LayoutColumns(CTable& table);
// A WidthValue in twips against base: dxa its value, pct fiftieths of a percent of a non-zero
// base, anything else 0.
std::uint32_t ResolveWidth(const WidthValue& width, std::uint32_t base);

// Cell format records.
std::uint16_t BuildCellFormat(CTable& table, TableCell& cell, const CellProperties& props, TableRow& row);
void ClearCellSides(CTable& table, TableCell& cell, std::uint32_t mask);
void CopyCellSides(CTable& table, TableCell& cell, std::uint32_t sourceIndex, std::uint32_t mask);
// The cell's local format record, or the template when the cell refers to none.
Record80 CellFormatOf(const CTable& table, const TableCell& cell);

// Merges: horizontal ones when a table ends, vertical ones over the finished tree.
void MergeHorizontally(CTable& table);
void MergeVertically(CTable& table);

// Number cells for the formulas that refer to cells by direction: value type 1 on each
// referred cell whose text starts like a number, its separators normalised when asked.
void MarkNumericCells(CTable& table);
void MarkNumericCell(CTable& table, TableCell& cell);

// The story's records of a finished tree.
void FinalizeCellFormats(CTable& table);
void WriteTable(CTable& table);

}  // namespace ql

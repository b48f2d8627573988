// TableBuild.h - the life of an imported table: its start, rows, cells and end during the
// content pass, the row completion and column layout, the cells' format records, and the
// records the finished tree leaves in the story.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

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

// A cell that starts or continues a vertical merge, with the cells continuing it horizontally.
struct VerticalMergeRecord {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::uint32_t firstRow = 0;  // of its chain
  std::uint32_t firstCell = 0, lastCell = 0;
  std::int64_t left = 0, right = 0;
  bool continuation = false;
  bool joined = false;
  std::size_t above = kNone;  // index in the row above's records
};
// A row as the vertical merge sees it.
struct RowMergeInfo {
  std::uint32_t row = 0;
  std::vector<VerticalMergeRecord> records;
};
// Adds n empty parts after the cell (after the last cell of its horizontal merge or earlier
// parts), sharing its width, and moves the row's records; returns the index of the last new
// part. No part is added where the row would pass kMaxRowCells; then the result is cellIndex.
inline constexpr std::uint32_t kMaxRowCells = 4096;
std::uint32_t SplitCell(CTable& table, RowMergeInfo& info, std::uint32_t cellIndex, std::uint32_t n);

// Number cells for the formulas that refer to cells by direction: value type 1 on each
// referred cell whose text starts like a number, its separators normalised when asked.
void MarkNumericCells(CTable& table);
void MarkNumericCell(CTable& table, TableCell& cell);

// The story's records of a finished tree.
void FinalizeCellFormats(CTable& table);
void WriteTable(CTable& table);

}  // namespace ql

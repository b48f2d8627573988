// TableModel.h - the tables of one text block as the export writes them: nested levels with
// their cells, normalised merge flags, column grid, per-table cell formats and the borders
// and margins that hold for the whole table, plus the cursor the story writer moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace ql {

class TextBlockView;

namespace exp {

// A cell format: the host's table-property record (28 bytes) and its extension (52).
struct ExportCellFormat {
  static constexpr std::size_t kSize = 80;
  // Sides in the record's order.
  enum Side : std::size_t { kLeft, kTop, kRight, kBottom };

  std::array<std::uint8_t, kSize> bytes{};

  std::int16_t BorderWidth(Side s) const;
  std::int16_t Margin(Side s) const;
  std::uint32_t Background() const;
  std::uint8_t VerticalAlignment() const { return bytes[20]; }
  std::uint8_t RowFlags() const { return bytes[21]; }
  std::int16_t RowHeight() const;
  std::uint32_t BorderColor(Side s) const;
  void CopySide(const ExportCellFormat& from, Side s);
  bool operator==(const ExportCellFormat& o) const noexcept { return bytes == o.bytes; }
};

struct ExportCell {
  // Flags after normalisation.
  static constexpr std::uint32_t kContinuesLeft = 0x1;
  static constexpr std::uint32_t kContinuesAbove = 0x2;
  static constexpr std::uint32_t kStartsRight = 0x4;
  static constexpr std::uint32_t kContinuedBelow = 0x4000;
  static constexpr std::uint32_t kDroppedAbove = 0x8000;

  std::uint32_t first = 0, last = 0;
  std::int32_t left = 0, width = 0;
  std::uint32_t format = 0;  // 1-based into the table's formats
  std::uint32_t flags = 0;
  std::uint16_t name = 0, formula = 0, numberFormat = 0;
  std::int32_t valueType = 0;
  std::uint32_t span = 1;

  bool Empty() const noexcept { return first > last; }
  // Written as one empty paragraph: no text of its own.
  bool Textless() const noexcept { return Empty() || (flags & (kContinuesAbove | kDroppedAbove)); }
  std::int64_t Right() const noexcept { return std::int64_t{left} + width; }
};

struct VerticalMergeGroup {
  std::uint32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  std::int64_t left = 0, right = 0;
};

struct CETable {
  // flags
  static constexpr std::uint32_t kTableJustBefore = 16;
  static constexpr std::uint32_t kTableJustAfter = 32;

  CETable* parent = nullptr;
  CETable* next = nullptr;
  CETable* firstChild = nullptr;
  CETable* lastChild = nullptr;
  std::uint32_t depth = 0;
  std::uint32_t rows = 0, columns = 0;
  std::uint32_t row = 0, column = 0;
  std::uint32_t first = 0, last = 0;
  // The tracked change of the row being written.
  struct RowRevision {
    static constexpr std::uint32_t kInserted = 1, kDeleted = 2;
    std::uint32_t insertAuthor = 0, deleteAuthor = 0;
    std::uint64_t insertDate = 0, deleteDate = 0;
    std::uint32_t flags = 0;
  } rowRevision;
  // top, left, bottom, right, inside horizontal, inside vertical; eighths of a point.
  std::array<std::uint32_t, 6> borderWidths{}, borderColors{};
  // top, left, bottom, right; twips.
  std::array<std::uint32_t, 4> margins{};
  std::uint32_t flags = 0;
  std::vector<ExportCell> cells;
  std::vector<VerticalMergeGroup> groups;
  std::vector<ExportCellFormat> formats;
  std::vector<std::int64_t> edges;

  void Clear();
  ExportCell& Cell(std::uint32_t r, std::uint32_t c) { return cells[std::size_t{r} * columns + c]; }
  const ExportCell& Cell(std::uint32_t r, std::uint32_t c) const { return cells[std::size_t{r} * columns + c]; }
  ExportCell& Current() { return Cell(row, column); }
  const ExportCellFormat& FormatOf(const ExportCell& c) const { return formats.at(c.format - 1); }
};

// The table state of an exporter: the levels of the current block and the cursor.
struct TableState {
  std::vector<std::shared_ptr<CETable>> levels;  // level 0 is the root
  std::uint32_t levelsInUse = 0;
  CETable* root = nullptr;
  std::vector<CETable*> slots;                   // per depth: the next table to enter
  std::vector<std::uint32_t> formatCache;
  CETable* current = nullptr;
  std::uint32_t depth = 0;
  std::uint32_t nextTableStart = 0;
  std::uint32_t currentCellEnd = 0;
};

// A cell border width in twips as eighths of a point: 0 for none, 1 to 3 twips give 1.
std::uint32_t BorderEighths(std::int32_t twips);

void EnsureTableLevels(TableState& state, std::uint32_t count, bool reset);
void ResetTableLevels(TableState& state, bool full);
// Reads the tables of the block into the levels and sets the cursor before the first one.
// Host data that does not nest or line up fails with code 9, a cell naming no format, or
// lying outside the text or before the cell before it, with code 2.
//
// With extendSection, an outermost table that a section range of the block ends inside is
// split at the first row boundary after the end that no vertical merge crosses, and
// extendSection(range index, last character) moves the range's end behind the first part
// (or behind the whole table when no row boundary fits).
using ExtendSection = std::function<void(std::uint32_t rangeIndex, std::uint32_t lastCharacter)>;
void BuildTables(TableState& state, const TextBlockView& view, const ExtendSection& extendSection = {});
void NormalizeCellMerges(CETable& table);
void BuildVerticalMergeGroups(CETable& table);
void CollectColumnEdges(CETable& table);
void ComputeTableBorders(CETable& table);

}  // namespace exp
}  // namespace ql

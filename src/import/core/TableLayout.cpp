// TableLayout.cpp - a finished row's grid columns, widened and scaled to the table width,
// and, once the outermost table has ended, the cells' left edges and widths in twips with
// nested tables fitted into their cells and rows aligned.
#include <algorithm>

#include "frame/MulDivRound64.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TableBuild.h"

namespace ql {
namespace {

// A cell spans at most this many grid columns, and a table has at most this many: more
// would be hostile input, not a layout.
constexpr std::uint32_t kMaxGridColumns = 4096;
// Width in twips of a grid column that a cell adds without a usable preferred width.
constexpr std::uint32_t kDefaultColumnWidth = 283;

// True when the row lies against the left side: left or start in a left-to-right row, right or end
// in a right-to-left one.
bool LeftFlush(const TableRow& row) {
  const bool leftSide = row.alignment == kTableLeft || row.alignment == kTableStart;
  const bool rightSide = row.alignment == kTableEnd || row.alignment == kTableRight;
  return (leftSide && !row.rightToLeft) || (rightSide && row.rightToLeft);
}

// The upper limit is the largest signed 32-bit value, because left edges are read back as signed.
std::uint32_t Clamp32(std::int64_t v) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF)); }

// The right edge of the columns before column c (0 for column 0).
std::uint32_t EdgeBefore(const CTable& t, std::uint32_t c) {
  // A column past the grid gets the last edge: with widths 1000 and 500, columns 2 and 5 both give
  // 1500.
  if (c == 0 || t.m_grid.empty()) return 0;
  return t.m_grid[std::min<std::size_t>(c, t.m_grid.size()) - 1].rightEdge;
}
// The right edge of the last column of a cell whose column after is `after`.
std::uint32_t EdgeAfter(const CTable& t, std::uint32_t after) { return EdgeBefore(t, after); }

// Must run again after a change of column widths, since PlaceCells reads the edges and not the
// widths.
void ComputeRightEdges(CTable& t) {
  std::uint64_t sum = 0;
  for (GridColumn& g : t.m_grid) {
    sum += g.width;
    g.rightEdge = Clamp32(static_cast<std::int64_t>(std::min<std::uint64_t>(sum, 0x7FFFFFFF)));
  }
}

std::uint32_t SideSpace(const Record80& r, bool withMargins) {
  std::uint32_t v = le::U16(r, cellfmt::kBorderWidth + 2 * cellfmt::kLeft) + le::U16(r, cellfmt::kBorderWidth + 2 * cellfmt::kRight);
  if (withMargins) v += le::U16(r, cellfmt::kMargin + 2 * cellfmt::kLeft) + le::U16(r, cellfmt::kMargin + 2 * cellfmt::kRight);
  return v;
}

// Cells get left = edge before their first column + the row's offset, and width = the span
// of their columns; columns were stored as first column and column after.
void PlaceCells(CTable& t, TableRow& row, bool scaled) {
  for (TableCell& cell : row.cells) {
    // Until here Left and Width hold column numbers from FinishRow, so a row may be placed only
    // once. With edges 1000, 1500 and 2300, first 1 and after 3 give left 1000 and width 1300.
    const std::uint32_t first = cell.Left(), after = cell.Width();
    const std::uint32_t left = EdgeBefore(t, first), right = EdgeAfter(t, after);
    // A negative offset can make the left edge negative; it is stored unsigned, and readers cast
    // it back to signed.
    cell.SetLeft(static_cast<std::uint32_t>(static_cast<std::int64_t>(left) + row.leftOffset));
    cell.SetWidth(right > left ? right - left : 0);
    if (scaled && SideSpace(CellFormatOf(t, cell), true) > cell.Width()) ClearCellSides(t, cell, 0xA);
  }
}

std::int64_t RowWidth(const TableRow& row) {
  if (row.cells.empty()) return 0;
  const TableCell& last = row.cells.back();
  // The offset is part of the last cell's left edge and is taken out again: left 900, width 500
  // and offset -100 give 1500.
  return static_cast<std::int64_t>(static_cast<std::int32_t>(last.Left())) + last.Width() - row.leftOffset;
}

// The shift is the row's new offset, not a distance: from offset 100 to shift 300 the cells move
// by 200.
void MoveRow(TableRow& row, std::int64_t shift) {
  const std::int64_t by = shift - row.leftOffset;
  row.leftOffset = static_cast<std::int32_t>(shift);
  for (TableCell& cell : row.cells)
    cell.SetLeft(static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(cell.Left())) + by));
}

// A nested row wider than its cell: margins go, then every cell gives up a share.
void ShaveRow(CTable& t, TableRow& row, std::int64_t available) {
  for (TableCell& cell : row.cells) {
    const Record80 r = CellFormatOf(t, cell);
    if (le::U16(r, cellfmt::kMargin + 2 * cellfmt::kLeft) || le::U16(r, cellfmt::kMargin + 2 * cellfmt::kRight))
      ClearCellSides(t, cell, 0xA);
  }
  std::int64_t excess = RowWidth(row) - available;
  while (excess >= 1) {
    // The added 1 keeps the share above zero, so a pass that shaves makes progress. An excess of
    // 100 over three cells gives 34 each and ends at -2, slightly narrower than asked.
    const std::int64_t per = excess / static_cast<std::int64_t>(row.cells.size()) + 1;
    bool shaved = false;
    for (TableCell& cell : row.cells) {
      if (excess < 1) break;
      // A cell gives up its share only if more than its left and right borders remains.
      if (static_cast<std::int64_t>(cell.Width()) - SideSpace(CellFormatOf(t, cell), false) > per) {
        cell.SetWidth(static_cast<std::uint32_t>(cell.Width() - per));
        excess -= per;
        shaved = true;
      }
    }
    if (shaved) continue;
    // A lone cell may shrink into the room of its borders, which are then cleared, as long as some
    // width is left.
    if (row.cells.size() == 1 && row.cells.front().Width() > excess) {
      TableCell& cell = row.cells.front();
      cell.SetWidth(static_cast<std::uint32_t>(cell.Width() - excess));
      if (SideSpace(CellFormatOf(t, cell), false) != 0) ClearCellSides(t, cell, 0xA0);
    }
    // A row that cannot be narrowed keeps its widths and overflows its cell.
    break;
  }
  // The widths have changed, so the left edges are rebuilt from 0 and the row loses its offset.
  std::uint32_t left = 0;
  row.leftOffset = 0;
  for (TableCell& cell : row.cells) {
    cell.SetLeft(left);
    left += cell.Width();
  }
}

}  // namespace

std::uint32_t ResolveWidth(const WidthValue& w, std::uint32_t base) {
  if (w.type == kWidthDxa) return static_cast<std::uint32_t>(std::max(w.value, 0));
  // 2500 against a base of 9000 gives 4500.
  if (w.type == kWidthPct && base != 0) return Clamp32(MulDivRound64(w.value, base, 5000));
  return 0;
}

// The caller has already added delta to a column; here the total follows. Once it passes the table
// width, the columns shrink in proportion: two of 6000 in a table of 9000 become 4500 each.
void AddGridWidth(CTable& t, std::uint32_t delta) {
  t.m_gridWidth = Clamp32(static_cast<std::int64_t>(t.m_gridWidth) + delta);
  const std::uint32_t tableWidth = t.m_tableProps.width;
  if (tableWidth == 0 || t.m_gridWidth <= tableWidth || t.m_grid.empty()) return;
  std::int64_t sum = 0;
  for (GridColumn& g : t.m_grid) {
    g.width = Clamp32(MulDivRound64(g.width, tableWidth, t.m_gridWidth));
    sum += g.width;
  }
  GridColumn& last = t.m_grid.back();
  // The last column takes the rounding difference, so the widths add up to the table width.
  last.width = Clamp32(static_cast<std::int64_t>(last.width) - (sum - tableWidth));
  t.m_gridWidth = tableWidth;
}

// Runs once the row's cells have ended: from BeginRow for the row before, from EndTable for the
// last one. It turns spans into grid columns, growing and widening the grid shared by the table's
// rows.
void FinishRow(CTable& t) {
  TableRow* rowPtr = t.CurrentRow();
  if (!rowPtr) return;
  TableRow& row = *rowPtr;
  const RowProperties& rp = t.m_rowProps;
  const std::uint32_t W = t.m_tableProps.width != 0 ? t.m_tableProps.width : t.m_availableWidth;
  row.alignment = rp.alignment < 0 ? t.m_tableProps.alignment : static_cast<std::uint32_t>(rp.alignment);
  row.rightToLeft = rp.rightToLeft;
  const std::int32_t indent = rp.indent == kNotSet ? 0 : rp.indent;
  const bool flush = LeftFlush(row);
  const bool outermost = t.m_parent == nullptr;
  // An outermost row gets its offset further down, when the margin of its first cell is known.
  if (!outermost && flush) row.leftOffset = row.rightToLeft ? 0 : indent;
  row.rightToLeftOffset = row.rightToLeft && indent >= 0 ? indent : 0;

  std::vector<CellProperties>& props = t.m_finishedCells;
  // Cells and finished properties are paired by index, so only as many as both lists hold are
  // handled.
  const std::size_t count = std::min(row.cells.size(), props.size());
  std::uint32_t g = rp.gridBefore;
  // More skipped columns than the grid has are ignored, and the first cell spans the existing
  // columns instead. An empty grid gives span 0, raised to 1 below.
  if (g > t.m_grid.size()) {
    g = 0;
    if (count > 0) props[0].gridSpan = static_cast<std::uint32_t>(t.m_grid.size());
  } else if (g > 0) {
    const std::uint32_t before = ResolveWidth(rp.widthBefore, t.m_availableWidth);
    std::uint64_t sum = 0;
    for (std::uint32_t i = 0; i < g; ++i) sum += t.m_grid[i].width;
    if (before > sum) {
      const std::uint32_t diff = static_cast<std::uint32_t>(before - sum);
      // The missing width before the row goes to the last skipped column.
      t.m_grid[g - 1].width = Clamp32(static_cast<std::int64_t>(t.m_grid[g - 1].width) + diff);
      AddGridWidth(t, diff);
    }
  }

  std::uint32_t c = g;
  for (std::size_t i = 0; i < count; ++i) {
    TableCell& cell = row.cells[i];
    const CellProperties& p = props[i];
    cell.gridSpan = p.gridSpan;
    cell.preferredWidth = p.preferredWidth;
    if (i == 0) cell.flags |= tbl::kFirstCell;
    if (i + 1 == row.cells.size()) cell.flags |= tbl::kLastCell;
    // A merge cannot continue from above the first row, from before the first cell or past the
    // last one. The flags are cleared before the row collects them, as EndTable decides by them
    // whether to merge.
    if (row.flags & tbl::kFirstRow) cell.flags &= ~tbl::kVMergeContinue;
    if (i == 0) cell.flags &= ~tbl::kHMergeContinue;
    if (i + 1 == row.cells.size()) cell.flags &= ~tbl::kHMergeStart;
    row.flags |= cell.flags;
    cell.SetFormat(BuildCellFormat(t, cell, p, row));
    if (i == 0 && outermost) {
      // A negative margin means not yet known. The first cell to get here settles it for the
      // table, and the base copy carries it to later rows through BeginRow.
      std::int32_t& margin = t.m_baseTableProps.firstCellMargin;
      if (margin < 0) {
        const Record80 r = CellFormatOf(t, cell);
        margin = p.margins[0] == kNotSet ? 0 : std::max(p.margins[0], 0);
        // The margin is at least half the left border: a margin of 10 with a border of 40 gives
        // 20.
        margin = std::max<std::int32_t>(margin, le::U16(r, cellfmt::kBorderWidth + 2 * cellfmt::kLeft) / 2);
        t.m_tableProps.firstCellMargin = margin;
      }
      // The row starts left of the indent by the margin: indent 0 and margin 108 give -108.
      if (flush) row.leftOffset = (row.rightToLeft ? 0 : indent) - (margin < 1 ? 0 : margin);
    }
    const std::uint32_t span = std::clamp<std::uint32_t>(cell.gridSpan, 1, kMaxGridColumns);
    const std::uint32_t after = std::min(c + span, kMaxGridColumns);
    // Left and Width carry the first column and the column after until PlaceCells: column 2 with
    // span 3 stores 2 and 5.
    cell.SetLeft(c);
    cell.SetWidth(after);
    const std::uint32_t columns = static_cast<std::uint32_t>(t.m_grid.size());
    if (after > columns) {
      const std::uint32_t k = after - columns;
      std::uint32_t w = kDefaultColumnWidth;
      const WidthValue& pw = p.preferredWidth;
      // The preferred width is divided only when all the cell's columns are new: 3000 over three
      // columns gives 1000 each. Otherwise the new columns get the default.
      if (c == columns && pw.value != 0) {
        if (pw.type == kWidthDxa && pw.value > 0) {
          w = static_cast<std::uint32_t>(pw.value) / k;
        } else if (pw.type == kWidthPct && W != 0) {
          const std::uint32_t v = Clamp32(MulDivRound64(pw.value, W, 5000)) / k;
          if (v != 0) w = v;
        }
      }
      for (std::uint32_t n = 0; n < k; ++n) {
        t.m_grid.push_back({0, w, 0});
        t.m_gridWidth = Clamp32(static_cast<std::int64_t>(t.m_gridWidth) + w);
      }
    }
    c = after;
  }

  // Each cell's preferred width widens its last column where the grid is narrower.
  for (std::size_t i = 0; i < count; ++i) {
    const TableCell& cell = row.cells[i];
    const std::uint32_t target = ResolveWidth(cell.preferredWidth, W);
    std::uint32_t first = cell.Left(), after = cell.Width();
    // The preferred width at a merge start is measured against the whole merge, up to the last
    // cell continuing it.
    if (cell.flags & tbl::kHMergeStart)
      for (std::size_t j = i + 1; j < count && (row.cells[j].flags & tbl::kHMergeContinue); ++j) after = row.cells[j].Width();
    after = std::min<std::uint32_t>(after, static_cast<std::uint32_t>(t.m_grid.size()));
    std::uint64_t sum = 0;
    for (std::uint32_t k = first; k < after; ++k) sum += t.m_grid[k].width;
    std::uint32_t diff = 0;
    if (after > first && target > sum) {
      diff = static_cast<std::uint32_t>(target - sum);
      // A target of 2000 over columns of 500 and 1000 raises the last to 1500.
      t.m_grid[after - 1].width = Clamp32(static_cast<std::int64_t>(t.m_grid[after - 1].width) + diff);
    }
    // Needed even for a difference of 0: the columns added above raised the total without being
    // scaled to the table width.
    AddGridWidth(t, diff);
  }
  if (t.m_tableProps.width == 0) {
    // Without a width of its own the table takes that of the grid after its first finished row,
    // and later rows are scaled to it.
    t.m_tableProps.width = t.m_gridWidth;
    t.m_baseTableProps.width = t.m_gridWidth;
  }
  // The next row's cells must start again at index 0.
  props.clear();
  // EndTable reads the merge flags from the table.
  t.m_flags |= row.flags;
}

// Runs from the outermost table inwards, because a nested table is fitted into the final width of
// the cell holding it.
void LayoutColumns(CTable& t) {
  ComputeRightEdges(t);
  if (t.m_parent) {
    CTable& parent = *t.m_parent;
    std::int64_t available = 0;
    if (t.m_rowInParent < parent.m_rows.size() && t.m_cellInParent < parent.m_rows[t.m_rowInParent].cells.size()) {
      const TableCell& holder = parent.m_rows[t.m_rowInParent].cells[t.m_cellInParent];
      // What the nested table may use is the cell's width less its side borders and margins; it
      // stays 0 if the cell is not found.
      available = static_cast<std::int64_t>(holder.Width()) - SideSpace(CellFormatOf(parent, holder), true);
    }
    std::int64_t widest = 0, maxOffset = 0;
    bool exceeded = false;
    for (const TableRow& row : t.m_rows) {
      if (row.cells.empty()) continue;
      const std::int64_t offset = LeftFlush(row) && row.leftOffset > 0 ? row.leftOffset : 0;
      const std::int64_t extent = offset + EdgeAfter(t, row.cells.back().Width());
      if (extent > available) {
        exceeded = true;
        widest = std::max(widest, extent);
        maxOffset = std::max(maxOffset, offset);
      }
    }
    const std::int64_t fit = available - maxOffset;
    const bool scaled = exceeded && fit >= 1 && widest > 0;
    if (scaled) {
      // With 4000 available, no offset and a widest row of 5000, a column of 1000 becomes 800.
      for (GridColumn& g : t.m_grid) g.width = Clamp32(static_cast<std::int64_t>(g.width) * fit / widest);
      ComputeRightEdges(t);
    }
    for (TableRow& row : t.m_rows) {
      if (row.cells.empty()) continue;
      PlaceCells(t, row, scaled);
      const std::int64_t width = RowWidth(row);
      if (width > available) {
        ShaveRow(t, row, available);
        continue;
      }
      std::int64_t shift = 0;
      const bool rightSide = ((row.alignment == kTableEnd || row.alignment == kTableRight) && !row.rightToLeft) ||
                             ((row.alignment == kTableLeft || row.alignment == kTableStart) && row.rightToLeft);
      if (row.alignment == kTableCenter) shift = (available - width) / 2;
      else if (rightSide) shift = available - width;
      else shift = std::min<std::int64_t>(row.leftOffset, available - width);
      MoveRow(row, shift);
    }
  } else {
    const std::int64_t available = t.m_importer ? t.m_importer->m_availableWidth : t.m_availableWidth;
    std::int64_t smallest = 0;
    for (TableRow& row : t.m_rows) {
      if (row.cells.empty()) continue;
      PlaceCells(t, row, false);
      // Left-flush rows already got their offset in PlaceCells. The others are aligned here, and
      // one too wide starts at 0.
      if (!LeftFlush(row)) {
        const std::int64_t width = RowWidth(row);
        std::int64_t shift = 0;
        if (width <= available) {
          if (row.alignment == kTableCenter) shift = (available - width) / 2;
          else shift = available - row.rightToLeftOffset - width;
        }
        MoveRow(row, shift);
      }
      smallest = std::min<std::int64_t>(smallest, row.leftOffset);
    }
    // The whole table moves right by the most negative offset, which keeps the rows' relative
    // positions: offsets -108 and 0 become edges 0 and 108.
    if (smallest < 0)
      for (TableRow& row : t.m_rows)
        for (TableCell& cell : row.cells)
          cell.SetLeft(static_cast<std::uint32_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(cell.Left())) - smallest));
  }
  if (t.m_flags & tbl::kMergedAway) {
    for (TableRow& row : t.m_rows)
      for (std::size_t i = 1; i < row.cells.size(); ++i) {
        if (!(row.cells[i].flags & tbl::kMergedAway)) continue;
        std::size_t before = i - 1;
        while (before > 0 && (row.cells[before].flags & tbl::kMergedAway)) --before;
        // Widths of cells merged away go to the nearest cell before them that is still there: 1000
        // followed by 400 and 300 merged away gives 1700. This comes before the nested tables,
        // which read these widths.
        row.cells[before].SetWidth(row.cells[before].Width() + row.cells[i].Width());
      }
  }
  for (const auto& nested : t.m_nested) LayoutColumns(*nested);
}

}  // namespace ql

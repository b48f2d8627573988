// CTable.cpp - a new table, and keeping an open table tree in step with characters deleted
// from its story while it is read.
#include "import/core/CTable.h"

#include <algorithm>

namespace ql {

CTable::CTable(CWpxImporter* importer, CStory* story, CTable* parent, std::uint32_t rowIndex, std::uint32_t cellIndex,
               std::uint32_t availableWidth)
    : m_parent(parent),
      m_importer(importer),
      m_story(story),
      m_rowInParent(rowIndex),
      m_cellInParent(cellIndex),
      m_availableWidth(availableWidth) {}

Record80 CellFormatTemplate() {
  Record80 r{};
  le::PutU32(r, cellfmt::kBackground, cellfmt::kNoBackground);
  for (std::size_t s = 0; s < 4; ++s) le::PutU32(r, cellfmt::kBorderColor + 4 * s, cellfmt::kAutoColor);
  r[cellfmt::kRowBits] = 0x5;
  return r;
}

namespace {

// The row's first and last cells' positions; false for a row that lost every cell.
bool RowSpan(const TableRow& row, std::uint32_t* first, std::uint32_t* last) {
  if (row.cells.empty()) return false;
  *first = row.cells.front().First();
  *last = row.cells.back().Last();
  return true;
}

}  // namespace

void RelocateNestedTables(CTable& table) {
  std::stable_sort(table.m_nested.begin(), table.m_nested.end(),
                   [](const auto& a, const auto& b) { return a->m_first < b->m_first; });
  table.m_flags &= ~tbl::kNested;
  for (TableRow& row : table.m_rows) {
    row.flags &= ~tbl::kNested;
    for (TableCell& cell : row.cells) cell.flags &= ~tbl::kNested;
  }
  std::size_t next = 0;
  for (std::uint32_t r = 0; r < table.m_rows.size() && next < table.m_nested.size(); ++r) {
    TableRow& row = table.m_rows[r];
    for (std::uint32_t c = 0; c < row.cells.size() && next < table.m_nested.size(); ++c) {
      TableCell& cell = row.cells[c];
      if (cell.flags & tbl::kMergedAway) continue;
      while (next < table.m_nested.size()) {
        CTable& nested = *table.m_nested[next];
        if (nested.m_first < cell.First() || nested.m_last > cell.Last()) break;
        nested.m_rowInParent = r;
        nested.m_cellInParent = c;
        cell.flags |= tbl::kNested;
        row.flags |= tbl::kNested;
        table.m_flags |= tbl::kNested;
        ++next;
      }
    }
  }
}

void AdjustForDeletedRange(CTable& table, std::uint32_t first, std::uint32_t last, std::uint32_t fieldId) {
  if (last < first) return;
  if (table.m_last != 0 && first > table.m_last) return;
  const std::uint32_t n = last - first + 1;
  bool changed = false;

  auto& nested = table.m_nested;
  for (std::size_t i = 0; i < nested.size();) {
    CTable& t = *nested[i];
    if (t.m_last != 0 && first <= t.m_first && last >= t.m_last) {
      nested.erase(nested.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
      continue;
    }
    if (!(t.m_last != 0 && t.m_last < first)) AdjustForDeletedRange(t, first, last, fieldId);
    ++i;
  }

  const auto down = [n](std::uint32_t v) { return v >= n ? v - n : 0; };
  if (last < table.m_first) {
    for (TableRow& row : table.m_rows)
      for (TableCell& cell : row.cells) {
        cell.SetFirst(down(cell.First()));
        if (cell.Last() != 0) cell.SetLast(down(cell.Last()));
      }
    table.m_first = down(table.m_first);
  } else {
    for (TableRow& row : table.m_rows) {
      std::uint32_t rowFirst = 0, rowLast = 0;
      if (!RowSpan(row, &rowFirst, &rowLast)) continue;
      if (rowLast != 0 && rowLast < first) continue;
      if (rowFirst > last) {
        for (TableCell& cell : row.cells) {
          cell.SetFirst(down(cell.First()));
          if (cell.Last() != 0) cell.SetLast(down(cell.Last()));
        }
        continue;
      }
      if (rowLast != 0 && first <= rowFirst && last >= rowLast) {
        row.flags |= tbl::kRowDeleted;
        for (TableCell& cell : row.cells) {
          cell.SetFirst(first);
          cell.SetLast(first - 1);
        }
        continue;
      }
      std::size_t c = 0;
      while (c < row.cells.size() && row.cells[c].Last() != 0 && row.cells[c].Last() < first) ++c;
      if (c == row.cells.size()) continue;
      bool removed = false;
      std::uint32_t column = 0;
      while (c < row.cells.size()) {
        TableCell& cell = row.cells[c];
        const bool inside = first <= cell.First() && cell.Last() != 0 && cell.Last() <= last;
        if (!inside) break;
        if (!(cell.flags & tbl::kMergedAway)) {
          if (!removed) column = cell.Left();
          removed = true;
          changed = true;
          row.cells.erase(row.cells.begin() + static_cast<std::ptrdiff_t>(c));
          continue;
        }
        if (cell.Last() < cell.First()) {
          ++c;
          if (cell.Last() == last) break;
          continue;
        }
        cell.SetLast(cell.First() - 1);
        if (cell.flags & tbl::kNested) changed = true;
        ++c;
      }
      if (removed) {
        for (std::size_t k = c; k < row.cells.size(); ++k) {
          TableCell& cell = row.cells[k];
          const std::uint32_t span = cell.Width() > cell.Left() ? cell.Width() - cell.Left() : 1;
          cell.SetLeft(column);
          cell.SetWidth(column + span);
          column += span;
          if (last <= cell.First()) cell.SetFirst(down(cell.First()));
          if (cell.Last() != 0) cell.SetLast(down(cell.Last()));
        }
      } else if (c < row.cells.size()) {
        TableCell& cell = row.cells[c];
        if (cell.First() > last || (cell.MergeBits() & 0x3)) cell.SetFirst(down(cell.First()));
        if (cell.Last() != 0) cell.SetLast(down(cell.Last()));
        for (std::size_t k = c + 1; k < row.cells.size(); ++k) {
          row.cells[k].SetFirst(down(row.cells[k].First()));
          if (row.cells[k].Last() != 0) row.cells[k].SetLast(down(row.cells[k].Last()));
        }
      }
    }
  }
  if (table.m_last != 0) table.m_last = down(table.m_last);
  if (changed) RelocateNestedTables(table);
}

}  // namespace ql

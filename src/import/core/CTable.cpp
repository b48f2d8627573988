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

namespace {

std::uint32_t Down(std::uint32_t v, std::uint32_t n) { return v >= n ? v - n : 0; }

void ShiftRow(TableRow& row, std::uint32_t n) {
  if (n == 0) return;
  for (TableCell& cell : row.cells) {
    cell.SetFirst(Down(cell.First(), n));
    if (cell.Last() != 0) cell.SetLast(Down(cell.Last(), n));
  }
}

// One row after characters first..last (n of them) were deleted; true when the row lies
// before them and is left as it is. `changed` is set when the nested tables must be placed
// again.
bool AdjustRow(TableRow& row, std::uint32_t first, std::uint32_t last, std::uint32_t n, bool& changed) {
  const auto down = [n](std::uint32_t v) { return Down(v, n); };
  std::uint32_t rowFirst = 0, rowLast = 0;
  if (!RowSpan(row, &rowFirst, &rowLast)) return true;
  if (rowLast != 0 && rowLast < first) return true;
  if (rowFirst > last) {
    ShiftRow(row, n);
    return false;
  }
  if (rowLast != 0 && first <= rowFirst && last >= rowLast) {
    row.flags |= tbl::kRowDeleted;
    for (TableCell& cell : row.cells) {
      cell.SetFirst(first);
      cell.SetLast(first - 1);
    }
    return false;
  }
  std::size_t c = 0;
  while (c < row.cells.size() && row.cells[c].Last() != 0 && row.cells[c].Last() < first) ++c;
  if (c == row.cells.size()) return false;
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
  return false;
}

// A row not reached yet only comes down as a whole at a deletion in an earlier row if it begins
// behind that deletion and does not end before it: this holds for every row from `from` on
// when the first of them begins behind the deletion and they begin one after another, each
// ending no earlier than just before its beginning.
bool RowsInOrder(const CTable& table, std::size_t from) {
  std::uint32_t previous = 0;
  for (std::size_t r = from; r < table.m_rows.size(); ++r) {
    std::uint32_t rowFirst = 0, rowLast = 0;
    if (!RowSpan(table.m_rows[r], &rowFirst, &rowLast)) continue;
    if (rowFirst <= previous || std::uint64_t(rowLast) + 1 < rowFirst) return false;
    previous = rowFirst;
  }
  return true;
}

// The rows not reached yet take what is still pending; they keep waiting for later deletions.
void SettleRowShifts(CTable& table) {
  DeferredRowShifts& s = table.m_rowShifts;
  for (std::size_t r = s.from; r < table.m_rows.size(); ++r) ShiftRow(table.m_rows[r], s.pending);
  s.pending = 0;
}

// A deletion within the row reached last. The rows before it that no deletion reached after
// they had been passed are behind every later deletion too (deletions go forward and such a
// row does not change); the rows not reached come down with the pending shift. False, with
// nothing changed, when the deletion is not of that kind.
bool AdjustReachedRows(CTable& table, std::uint32_t first, std::uint32_t last) {
  DeferredRowShifts& s = table.m_rowShifts;
  if (first < 2 || first < s.lastFirst || s.from == 0 || last < table.m_first) return false;
  std::uint32_t rowFirst = 0, rowLast = 0;
  if (!RowSpan(table.m_rows[s.from - 1], &rowFirst, &rowLast) || first < rowFirst || last > rowLast) return false;
  for (std::size_t r = s.from; r < table.m_rows.size(); ++r) {
    if (table.m_rows[r].cells.empty()) continue;
    if (Down(table.m_rows[r].cells.front().First(), s.pending) <= last) return false;
    break;
  }
  const std::uint32_t n = last - first + 1;
  bool changed = false;
  std::erase_if(s.open, [&](std::uint32_t r) { return AdjustRow(table.m_rows[r], first, last, n, changed); });
  s.pending += n;
  s.lastFirst = first;
  if (table.m_last != 0) table.m_last = Down(table.m_last, n);
  if (changed) {
    SettleRowShifts(table);
    RelocateNestedTables(table);
  }
  return true;
}

}  // namespace

void BeginRowShifts(CTable& table) {
  DeferredRowShifts& s = table.m_rowShifts;
  if (s.active || !table.m_nested.empty() || !RowsInOrder(table, 0)) return;
  s = DeferredRowShifts{};
  s.active = true;
}

void ReachRow(CTable& table, std::size_t r) {
  DeferredRowShifts& s = table.m_rowShifts;
  if (!s.active) return;
  for (; s.from <= r && s.from < table.m_rows.size(); ++s.from) {
    ShiftRow(table.m_rows[s.from], s.pending);
    s.open.push_back(s.from);
  }
}

void ForgetReachedRow(CTable& table, std::size_t r) {
  DeferredRowShifts& s = table.m_rowShifts;
  if (!s.active) return;
  if (s.from > r) --s.from;
  std::erase(s.open, static_cast<std::uint32_t>(r));
  for (std::uint32_t& o : s.open)
    if (o > r) --o;
}

void EndRowShifts(CTable& table) {
  if (!table.m_rowShifts.active) return;
  SettleRowShifts(table);
  table.m_rowShifts = DeferredRowShifts{};
}

void AdjustForDeletedRange(CTable& table, std::uint32_t first, std::uint32_t last, std::uint32_t fieldId) {
  if (last < first) return;
  if (table.m_last != 0 && first > table.m_last) return;
  DeferredRowShifts& deferred = table.m_rowShifts;
  if (deferred.active) {
    if (AdjustReachedRows(table, first, last)) return;
    // Any other deletion moves every row; the rows reached may all be reached again.
    SettleRowShifts(table);
    deferred.open.clear();
    for (std::uint32_t r = 0; r < deferred.from; ++r) deferred.open.push_back(r);
    deferred.lastFirst = first;
  }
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

  const auto down = [n](std::uint32_t v) { return Down(v, n); };
  if (last < table.m_first) {
    for (TableRow& row : table.m_rows)
      for (TableCell& cell : row.cells) {
        cell.SetFirst(down(cell.First()));
        if (cell.Last() != 0) cell.SetLast(down(cell.Last()));
      }
    table.m_first = down(table.m_first);
  } else {
    for (TableRow& row : table.m_rows) AdjustRow(row, first, last, n, changed);
  }
  if (table.m_last != 0) table.m_last = down(table.m_last);
  if (changed) RelocateNestedTables(table);
  // Rows not reached that this deletion did not simply move down end the deferral.
  if (deferred.active && !RowsInOrder(table, deferred.from)) deferred = DeferredRowShifts{};
}

}  // namespace ql

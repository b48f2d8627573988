// TableMerges.cpp - merged cells as the host keeps them: the first cell of a merge spans the
// others, which stay in their row empty and marked; vertically merged cells join their rows
// into one host table record when the rows line up.
#include <algorithm>

#include "hostdoc/CStory.h"
#include "import/core/TableBuild.h"

namespace ql {
namespace {

// Host merge bits of a cell record.
constexpr std::uint16_t kContinuesLeft = 0x1, kContinuesAbove = 0x2, kContinuesRight = 0x4;
// A row's text is counted in u16 positions of one block.
constexpr std::uint32_t kMaxJoinedSpan = 65535;

// Removes the cell's text from the story; the story moves the open table's positions.
void DeleteCellText(CTable& t, const TableCell& cell) {
  if (cell.Last() >= cell.First() && cell.First() >= 1) t.m_story->DeleteRange(cell.First(), cell.Last(), 0, 0);
}

struct MergeRecord {
  std::uint32_t firstRow = 0;    // of its chain
  std::uint32_t firstCell = 0, lastCell = 0;
  std::int64_t left = 0, right = 0;
  std::uint32_t cellsAfter = 0;
  bool continuation = false;
  std::size_t above = static_cast<std::size_t>(-1);  // index in the previous row's records
};

std::vector<MergeRecord> RecordsOf(const TableRow& row, std::uint32_t r) {
  std::vector<MergeRecord> out;
  if (!(row.flags & (tbl::kVMergeStart | tbl::kVMergeContinue))) return out;
  const std::uint32_t n = static_cast<std::uint32_t>(row.cells.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    const TableCell& cell = row.cells[i];
    if (!(cell.flags & (tbl::kVMergeStart | tbl::kVMergeContinue))) continue;
    MergeRecord m;
    m.firstRow = r;
    m.firstCell = m.lastCell = i;
    m.left = static_cast<std::int32_t>(cell.Left());
    m.right = m.left + cell.Width();
    m.continuation = (cell.flags & tbl::kVMergeContinue) != 0;
    if (cell.flags & tbl::kHMergeStart)
      while (m.lastCell + 1 < n && (row.cells[m.lastCell + 1].flags & tbl::kHMergeContinue)) ++m.lastCell;
    m.cellsAfter = n - m.lastCell - 1;
    out.push_back(m);
    i = m.lastCell;
  }
  return out;
}

}  // namespace

void MergeHorizontally(CTable& t) {
  for (std::size_t r = 0; r < t.m_rows.size(); ++r) {
    if (!(t.m_rows[r].flags & tbl::kHMergeContinue)) continue;
    for (std::size_t i = 0; i < t.m_rows[r].cells.size(); ++i) {
      if (!(t.m_rows[r].cells[i].flags & tbl::kHMergeStart)) continue;
      std::size_t j = i + 1;
      while (j < t.m_rows[r].cells.size() && (t.m_rows[r].cells[j].flags & tbl::kHMergeContinue)) ++j;
      if (j == i + 1) continue;
      for (std::size_t k = i + 1; k < j; ++k) {
        TableCell& cell = t.m_rows[r].cells[k];
        cell.SetMergeBits(cell.MergeBits() | kContinuesLeft);
        cell.flags |= tbl::kMergedAway;
      }
      TableRow& row = t.m_rows[r];
      row.cells[i].SetMergeBits(row.cells[i].MergeBits() | kContinuesRight);
      row.flags |= tbl::kMergedAway;
      t.m_flags |= tbl::kMergedAway;
      // Deleting moves the positions of the cells after: they are read again each time.
      for (std::size_t k = i + 1; k < j && k < t.m_rows[r].cells.size(); ++k) DeleteCellText(t, t.m_rows[r].cells[k]);
      TableRow& after = t.m_rows[r];
      if (j - 1 < after.cells.size() && after.cells[j - 1].Format() != after.cells[i].Format())
        CopyCellSides(t, after.cells[i], after.cells[j - 1].Format(), 0x8000);
      i = j - 1;
    }
  }
}

void MergeVertically(CTable& t) {
  if (t.m_flags & tbl::kVMergeContinue) {
    std::vector<MergeRecord> above;
    std::uint32_t groupFirst = 0;
    for (std::size_t r = 0; r < t.m_rows.size(); ++r) {
      TableRow& row = t.m_rows[r];
      if (row.cells.empty()) {
        above.clear();
        continue;
      }
      const bool joinedAbove = r > 0 && (row.flags & tbl::kJoinedAbove);
      if (!joinedAbove) groupFirst = row.cells.front().First();
      std::vector<MergeRecord> records = RecordsOf(row, static_cast<std::uint32_t>(r));
      for (MergeRecord& m : records) {
        if (!m.continuation) continue;
        const auto p = std::find_if(above.begin(), above.end(), [&](const MergeRecord& a) { return a.left == m.left && a.right == m.right; });
        if (p == above.end()) {
          // No cell above at the same edges: a cell of its own.
          for (std::uint32_t c = m.firstCell; c <= m.lastCell; ++c) ClearCellSides(t, row.cells[c], 0x1);
          m.continuation = false;
          continue;
        }
        m.above = static_cast<std::size_t>(p - above.begin());
      }
      const std::uint32_t span = row.cells.back().Last() >= groupFirst ? row.cells.back().Last() - groupFirst + 1 : 0;
      for (MergeRecord& m : records) {
        if (m.above == static_cast<std::size_t>(-1)) continue;
        MergeRecord& p = above[m.above];
        TableRow& upper = t.m_rows[r - 1];
        // Rows join only where the host sees the same cells: the same index, span and cells
        // after. Rows that do not line up keep their cells apart, which only look merged.
        const bool aligned = span < kMaxJoinedSpan && m.firstCell == p.firstCell && m.lastCell == p.lastCell &&
                             m.cellsAfter == p.cellsAfter && p.lastCell < upper.cells.size();
        if (!aligned) {
          for (std::uint32_t c = m.firstCell; c <= m.lastCell; ++c) ClearCellSides(t, row.cells[c], 0x1);
          for (std::uint32_t c = p.firstCell; c <= p.lastCell && c < upper.cells.size(); ++c) ClearCellSides(t, upper.cells[c], 0x4);
          m.above = static_cast<std::size_t>(-1);
          continue;
        }
        row.flags |= tbl::kJoinedAbove;
        upper.flags |= tbl::kJoinedBelow;
        m.firstRow = p.firstRow;
        TableRow& top = t.m_rows[m.firstRow];
        for (std::uint32_t c = m.firstCell; c <= m.lastCell; ++c) {
          TableCell& cell = t.m_rows[r].cells[c];
          cell.SetMergeBits(cell.MergeBits() | kContinuesAbove);
          if (c == m.firstCell) {
            cell.flags |= tbl::kMergedAway;
            if (c < top.cells.size()) CopyCellSides(t, top.cells[c], cell.Format(), 0x4000);
          }
          DeleteCellText(t, t.m_rows[r].cells[c]);
        }
      }
      above = std::move(records);
    }
  }
  for (const auto& nested : t.m_nested) MergeVertically(*nested);
}

}  // namespace ql

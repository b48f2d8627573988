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

// The merge passes delete cell texts front to back: the story makes them in one walk at the
// end, and the table read rows only when the pass reaches them. True when this call began the
// story's deferral, which EndDeletions then ends.
bool BeginDeletions(CTable& t) {
  if (!t.m_story) return false;
  if (t.m_story->m_tables.root.get() == &t) BeginRowShifts(t);
  return t.m_story->DeferDeletions();
}

void EndDeletions(CTable& t, bool deferring) {
  EndRowShifts(t);
  if (deferring) t.m_story->ApplyDeferredDeletions();
}

using Record = VerticalMergeRecord;

std::vector<Record> RecordsOf(const TableRow& row, std::uint32_t r) {
  std::vector<Record> out;
  if (!(row.flags & (tbl::kVMergeStart | tbl::kVMergeContinue))) return out;
  const std::uint32_t n = static_cast<std::uint32_t>(row.cells.size());
  for (std::uint32_t i = 0; i < n; ++i) {
    const TableCell& cell = row.cells[i];
    if (!(cell.flags & (tbl::kVMergeStart | tbl::kVMergeContinue))) continue;
    Record m;
    m.firstRow = r;
    m.firstCell = m.lastCell = i;
    m.continuation = (cell.flags & tbl::kVMergeContinue) != 0;
    if (cell.flags & tbl::kHMergeStart)
      while (m.lastCell + 1 < n && (row.cells[m.lastCell + 1].flags & tbl::kHMergeContinue)) ++m.lastCell;
    m.left = static_cast<std::int32_t>(cell.Left());
    const TableCell& end = row.cells[m.lastCell];
    m.right = static_cast<std::int64_t>(static_cast<std::int32_t>(end.Left())) + end.Width();
    if (m.lastCell == i) m.right = m.left + cell.Width();
    out.push_back(m);
    i = m.lastCell;
  }
  return out;
}

// The first row of the group of joined rows that holds row r.
std::uint32_t GroupTop(const CTable& t, std::uint32_t r) {
  while (r > 0 && (t.m_rows[r].flags & tbl::kJoinedAbove)) --r;
  return r;
}

std::uint32_t CellsAfter(const CTable& t, std::uint32_t row, const Record& m) {
  const std::size_t n = t.m_rows[row].cells.size();
  return m.lastCell < n ? static_cast<std::uint32_t>(n - m.lastCell - 1) : 0;
}

// Mismatch bits of a record against the record above it.
constexpr std::uint32_t kSpanDiffers = 0x2, kStartsLower = 0x4, kStartsHigher = 0x8, kFewerAfter = 0x10, kMoreAfter = 0x20;

std::uint32_t Mismatch(const CTable& t, std::uint32_t r, const Record& m, const Record& p) {
  std::uint32_t bits = 0;
  if (m.lastCell - m.firstCell != p.lastCell - p.firstCell) bits |= kSpanDiffers;
  if (m.firstCell < p.firstCell) bits |= kStartsLower;
  if (m.firstCell > p.firstCell) bits |= kStartsHigher;
  const std::uint32_t mAfter = CellsAfter(t, r, m), pAfter = CellsAfter(t, r - 1, p);
  if (mAfter < pAfter) bits |= kFewerAfter;
  if (mAfter > pAfter) bits |= kMoreAfter;
  return bits;
}

// Parts a table's repairs may add in all, so that hostile rows cannot make the repairs of a
// long group of joined rows quadratic.
constexpr std::uint64_t kMaxSplitParts = 16384;

// Splits cell c of every row first..last by n, all or none, so that joined rows keep equal
// cell counts. *at takes the last new part's index in row atRow. budget: parts still allowed.
bool SplitInRows(CTable& t, std::vector<RowMergeInfo>& infos, std::uint32_t first, std::uint32_t last, std::uint32_t c,
                 std::uint32_t n, std::uint32_t atRow, std::uint32_t* at, std::uint64_t& budget) {
  if (n == 0) return false;
  const std::uint64_t parts = std::uint64_t(n) * (last - first + 1);
  if (parts > budget) return false;
  for (std::uint32_t k = first; k <= last; ++k)
    if (c >= t.m_rows[k].cells.size() || t.m_rows[k].cells.size() + n > kMaxRowCells) return false;
  budget -= parts;
  for (std::uint32_t k = first; k <= last; ++k) {
    const std::uint32_t a = SplitCell(t, infos[k], c, n);
    if (k == atRow && at) *at = a;
  }
  return true;
}

// One repair of the first mismatch in the order they are tried; false when it cannot be made.
bool Repair(CTable& t, std::vector<RowMergeInfo>& infos, std::uint32_t r, Record& m, Record& p, std::uint32_t bits,
            std::uint64_t& budget) {
  const bool joined = (t.m_rows[r].flags & tbl::kJoinedAbove) != 0;
  // The rows that move with this row and with the row above.
  const std::uint32_t ownTop = joined ? GroupTop(t, r) : r, ownLast = r;
  const std::uint32_t aboveTop = GroupTop(t, r - 1), aboveLast = joined ? r : r - 1;
  const std::uint32_t mAfter = CellsAfter(t, r, m), pAfter = CellsAfter(t, r - 1, p);
  if (bits & kStartsLower) {
    if (m.firstCell == 0) return false;
    return SplitInRows(t, infos, ownTop, ownLast, m.firstCell - 1, p.firstCell - m.firstCell, r, nullptr, budget);
  }
  if (bits & kStartsHigher) {
    if (p.firstCell == 0) return false;
    return SplitInRows(t, infos, aboveTop, aboveLast, p.firstCell - 1, m.firstCell - p.firstCell, r - 1, nullptr, budget);
  }
  if (bits & kFewerAfter) {
    if (mAfter == 0) return false;
    return SplitInRows(t, infos, ownTop, ownLast, m.lastCell + 1, pAfter - mAfter, r, nullptr, budget);
  }
  if (bits & kMoreAfter) {
    if (pAfter == 0) return false;
    return SplitInRows(t, infos, aboveTop, aboveLast, p.lastCell + 1, mAfter - pAfter, r - 1, nullptr, budget);
  }
  const std::uint32_t mSpan = m.lastCell - m.firstCell, pSpan = p.lastCell - p.firstCell;
  std::uint32_t at = 0;
  if (mSpan < pSpan) {
    if (!SplitInRows(t, infos, ownTop, ownLast, m.lastCell, pSpan - mSpan, r, &at, budget)) return false;
    m.lastCell = std::max(m.lastCell, at);
  } else {
    if (!SplitInRows(t, infos, aboveTop, aboveLast, p.lastCell, mSpan - pSpan, r - 1, &at, budget)) return false;
    p.lastCell = std::max(p.lastCell, at);
  }
  return true;
}

// Record80 of a part made by splitting: the template with the row's bits.
std::uint16_t PartFormat(CTable& t, const TableRow& row) {
  Record80 f = CellFormatTemplate();
  f[cellfmt::kRowBits] = static_cast<std::uint8_t>(((row.flags & tbl::kCannotSplit) ? 0x2 : 0x1) | ((row.flags & tbl::kHeaderRow) ? 0x8 : 0x4));
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(FindOrAddRecord80(&t.m_formats, &t.m_formatIndex, f), 0xFFFF));
}

std::int64_t LeftOf(const TableCell& c) { return static_cast<std::int32_t>(c.Left()); }

}  // namespace

void MergeHorizontally(CTable& t) {
  const bool deferring = BeginDeletions(t);
  for (std::size_t r = 0; r < t.m_rows.size(); ++r) {
    if (!(t.m_rows[r].flags & tbl::kHMergeContinue)) continue;
    ReachRow(t, r);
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
  EndDeletions(t, deferring);
}

std::uint32_t SplitCell(CTable& t, RowMergeInfo& info, std::uint32_t cellIndex, std::uint32_t n) {
  if (info.row >= t.m_rows.size()) return cellIndex;
  TableRow& row = t.m_rows[info.row];
  std::vector<TableCell>& cells = row.cells;
  if (n == 0 || cellIndex >= cells.size() || cells.size() + n > kMaxRowCells) return cellIndex;
  // Parts go after the whole horizontal merge and after the parts of an earlier split.
  std::uint32_t c = cellIndex;
  if (cells[c].flags & tbl::kHMergeStart)
    while (c + 1 < cells.size() && (cells[c + 1].flags & tbl::kHMergeContinue)) ++c;
  while (c + 1 < cells.size() && (cells[c + 1].flags & tbl::kSplit)) ++c;
  std::uint32_t s = c;
  while (s > 0 && (cells[s].flags & tbl::kSplit)) --s;

  const std::int64_t left = LeftOf(cells[s]);
  const std::int64_t right = LeftOf(cells[c]) + cells[c].Width();
  TableCell part;
  part.flags = tbl::kSplit | tbl::kMergedAway;
  part.gridSpan = 1;
  part.preferredWidth = WidthValue{kWidthDxa, 0};
  part.SetFirst(cells[c].Last() + 1);
  part.SetLast(cells[c].Last());
  part.SetFormat(PartFormat(t, row));
  part.SetMergeBits(static_cast<std::uint16_t>(kContinuesLeft | (cells[c].MergeBits() & (kContinuesAbove | 0x4000))));
  cells.insert(cells.begin() + c + 1, n, part);

  for (Record& m : info.records) {
    if (m.firstCell > c) {
      m.firstCell += n;
      m.lastCell += n;
    } else if (m.lastCell > c) {
      m.lastCell += n;
    }
  }

  // The parts share the width: a cell continuing one on its left loses its inner sides and
  // is cut evenly; otherwise the first part keeps the borders and margins on top of its share.
  const std::uint32_t parts = c + n - s + 1;
  const std::int64_t whole = std::max<std::int64_t>(right - left, 0);
  std::int64_t firstExtra = 0;
  if (cells[s].MergeBits() & kContinuesLeft) {
    ClearCellSides(t, cells[s], 0xA);
  } else {
    const Record80 f = CellFormatOf(t, cells[s]);
    const std::int64_t frame = std::int64_t(le::U16(f, cellfmt::kBorderWidth + 2 * cellfmt::kLeft)) +
                               le::U16(f, cellfmt::kBorderWidth + 2 * cellfmt::kRight) +
                               le::U16(f, cellfmt::kMargin + 2 * cellfmt::kLeft) + le::U16(f, cellfmt::kMargin + 2 * cellfmt::kRight);
    firstExtra = std::min(frame, whole);
    cells[s].SetMergeBits(cells[s].MergeBits() | kContinuesRight);
  }
  const std::int64_t share = (whole - firstExtra) / parts;
  std::int64_t at = left;
  for (std::uint32_t k = s; k < s + parts; ++k) {
    TableCell& cell = cells[k];
    const std::int64_t w = k + 1 == s + parts ? left + whole - at : share + (k == s ? firstExtra : 0);
    cell.SetLeft(static_cast<std::uint32_t>(static_cast<std::int32_t>(at)));
    cell.SetWidth(static_cast<std::uint32_t>(std::max<std::int64_t>(w, 0)));
    at += w;
    if (k > c) CopyCellSides(t, cell, cells[k - 1].Format(), 0x5000);
  }
  row.flags |= tbl::kMergedAway;
  t.m_flags |= tbl::kMergedAway;
  return c + n;
}

void MergeVertically(CTable& t) {
  if (t.m_flags & tbl::kVMergeContinue) {
    // A record is repaired at most this often before its cells only look merged.
    constexpr int kMaxRepairs = 16;
    std::vector<RowMergeInfo> infos(t.m_rows.size());
    std::uint64_t budget = kMaxSplitParts;
    std::uint32_t r = 0;
    const bool deferring = BeginDeletions(t);
    while (r < t.m_rows.size()) {
      ReachRow(t, r);
      infos[r].row = r;
      infos[r].records = RecordsOf(t.m_rows[r], r);
      if (t.m_rows[r].cells.empty() || r == 0) {
        ++r;
        continue;
      }
      // The records above by their edges, the first of equal ones first.
      const std::vector<Record>& above = infos[r - 1].records;
      std::vector<std::size_t> byEdges(above.size());
      for (std::size_t i = 0; i < byEdges.size(); ++i) byEdges[i] = i;
      const auto edges = [&](std::size_t i) { return std::pair(above[i].left, above[i].right); };
      std::stable_sort(byEdges.begin(), byEdges.end(), [&](std::size_t a, std::size_t b) { return edges(a) < edges(b); });
      for (Record& m : infos[r].records) {
        if (!m.continuation) continue;
        const auto key = std::pair(m.left, m.right);
        const auto p = std::lower_bound(byEdges.begin(), byEdges.end(), key, [&](std::size_t i, const auto& k) { return edges(i) < k; });
        if (p == byEdges.end() || edges(*p) != key) {
          // No cell above at the same edges: a cell of its own.
          for (std::uint32_t c = m.firstCell; c <= m.lastCell; ++c) ClearCellSides(t, t.m_rows[r].cells[c], 0x1);
          continue;
        }
        m.above = *p;
      }
      // Joined rows are one table record of the block: its text counts in u16 positions.
      const std::uint32_t top = GroupTop(t, r - 1);
      const std::uint32_t groupFirst = t.m_rows[top].cells.empty() ? t.m_rows[r].cells.front().First() : t.m_rows[top].cells.front().First();
      const std::uint32_t rowLast = t.m_rows[r].cells.back().Last();
      const std::uint32_t span = rowLast >= groupFirst ? rowLast - groupFirst + 1 : 0;
      bool removed = false;
      for (std::size_t k = 0; k < infos[r].records.size(); ++k) {
        Record& m = infos[r].records[k];
        if (m.above == Record::kNone) continue;
        Record& p = infos[r - 1].records[m.above];
        bool aligned = false;
        if (span < kMaxJoinedSpan) {
          for (int repairs = 0;; ++repairs) {
            const std::uint32_t bits = Mismatch(t, r, m, p);
            if (bits == 0) {
              aligned = true;
              break;
            }
            if (repairs == kMaxRepairs || !Repair(t, infos, r, m, p, bits, budget)) break;
          }
        }
        TableRow& row = t.m_rows[r];
        TableRow& upper = t.m_rows[r - 1];
        if (!aligned) {
          // The cells stay apart and only look merged.
          for (std::uint32_t c = m.firstCell; c <= m.lastCell && c < row.cells.size(); ++c) ClearCellSides(t, row.cells[c], 0x1);
          for (std::uint32_t c = p.firstCell; c <= p.lastCell && c < upper.cells.size(); ++c) ClearCellSides(t, upper.cells[c], 0x4);
          if (p.firstRow != r - 1 && p.firstRow < t.m_rows.size()) {
            TableRow& first = t.m_rows[p.firstRow];
            for (std::uint32_t c = p.firstCell; c <= p.lastCell && c < first.cells.size(); ++c) ClearCellSides(t, first.cells[c], 0x4);
          }
          m.above = Record::kNone;
          continue;
        }
        row.flags |= tbl::kJoinedAbove;
        upper.flags |= tbl::kJoinedBelow;
        m.joined = true;
        m.firstRow = p.firstRow;
        TableCell& cell = row.cells[m.firstCell];
        cell.SetMergeBits(cell.MergeBits() | kContinuesAbove);
        cell.flags |= tbl::kMergedAway;
        TableRow& chainTop = t.m_rows[m.firstRow];
        if (m.firstCell < chainTop.cells.size()) CopyCellSides(t, chainTop.cells[m.firstCell], cell.Format(), 0x4000);
        // Merged into the cell above, the cell keeps its own column only.
        if ((cell.flags & tbl::kHMergeStart) && m.firstCell + 1 < row.cells.size())
          cell.SetWidth(static_cast<std::uint32_t>(std::max<std::int64_t>(LeftOf(row.cells[m.firstCell + 1]) - LeftOf(cell), 0)));
        DeleteCellText(t, row.cells[m.firstCell]);
        for (std::uint32_t c = m.firstCell + 1; c <= m.lastCell && c < row.cells.size(); ++c) {
          TableCell& further = row.cells[c];
          further.SetMergeBits(further.MergeBits() | kContinuesAbove);
          CopyCellSides(t, further, row.cells[c - 1].Format(), 0x4000);
          DeleteCellText(t, further);
        }
        if (row.flags & tbl::kRowDeleted) {
          // Nothing of the row is left: it goes, and the row above is no longer joined to it.
          upper.flags &= ~tbl::kJoinedBelow;
          t.m_rows.erase(t.m_rows.begin() + r);
          ForgetReachedRow(t, r);
          infos.erase(infos.begin() + r);
          removed = true;
          break;
        }
      }
      if (!removed) ++r;
    }
    EndDeletions(t, deferring);
  }
  for (const auto& nested : t.m_nested) MergeVertically(*nested);
}

}  // namespace ql

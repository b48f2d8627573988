// TableRowShiftTest.cpp - a table whose rows behind the merge passes come down only when the
// passes reach them reads, row for row, as the table that every deletion moves at once does,
// and ends the same: emptied cells left behind, rows deleted whole, split parts, cells erased.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "import/core/CTable.h"

namespace ql {
namespace {

// Marks a cell whose text the pass deletes.
constexpr std::uint32_t kDelete = 0x80000000u;

// Rows of one to five cells over consecutive text, some empty; marked cells anywhere, touching
// ones and whole rows of them among them, most merged away, a few not (those go from the row).
CTable Build(std::uint32_t seed) {
  std::mt19937 random(seed);
  CTable t;
  std::uint32_t at = 2 + random() % 3;  // text before the table
  t.m_first = at;
  const std::uint32_t rows = 1 + random() % 10;
  for (std::uint32_t r = 0; r < rows; ++r) {
    TableRow row;
    const std::uint32_t cells = random() % 12 == 0 ? 0 : 1 + random() % 5;
    const bool wholeRow = r > 0 && random() % 5 == 0;
    std::uint32_t left = 0;
    for (std::uint32_t c = 0; c < cells; ++c) {
      TableCell cell;
      const std::uint32_t length = random() % 6 == 0 ? 0 : 1 + random() % 4;
      cell.SetFirst(at);
      cell.SetLast(at + length - 1);
      cell.SetLeft(left);
      cell.SetWidth(left + 100);
      left += 100;
      at += length;
      if (r > 0 && (wholeRow || random() % 3 == 0)) {
        cell.flags |= kDelete;
        if (random() % 8 != 0) cell.flags |= tbl::kMergedAway;
        cell.SetMergeBits(random() % 2 ? 0x2 : 0x1);
      } else if (length == 0 || random() % 5 == 0) {
        cell.flags |= tbl::kMergedAway;  // emptied before, or merged without text to delete
      }
      row.cells.push_back(cell);
    }
    t.m_rows.push_back(row);
  }
  t.m_last = random() % 2 ? at - 1 : 0;
  return t;
}

std::string RowText(const TableRow& row) {
  std::ostringstream o;
  o << "row " << row.flags << ":";
  for (const TableCell& c : row.cells) o << " " << c.First() << "-" << c.Last() << "@" << c.Left() << "," << c.Width() << "/" << c.flags;
  return o.str();
}

std::vector<std::string> Rows(const CTable& t) {
  std::vector<std::string> out{"table " + std::to_string(t.m_first) + "-" + std::to_string(t.m_last)};
  for (const TableRow& row : t.m_rows) out.push_back(RowText(row));
  return out;
}

// What a merge pass does and reads: row by row, the marked cells' texts front to back, each
// cell's positions read again after the deletion before it; now and then a split part after a
// cell, or a deletion of part of a cell, or one in the row before (which goes back). What the
// pass read of the rows reached goes to `read`.
void Pass(CTable& t, bool deferred, std::uint32_t seed, std::vector<std::string>& read) {
  std::mt19937 random(seed * 7919u);
  if (deferred) BeginRowShifts(t);
  for (std::size_t r = 0; r < t.m_rows.size();) {
    if (deferred) ReachRow(t, r);
    for (std::size_t c = 0; c < t.m_rows[r].cells.size(); ++c) {
      const TableCell& cell = t.m_rows[r].cells[c];
      if (!(cell.flags & kDelete) || cell.Last() < cell.First() || cell.First() < 1) continue;
      std::uint32_t first = cell.First(), last = cell.Last();
      if (random() % 10 == 0) last = first + random() % (last - first + 1);
      read.push_back("delete " + std::to_string(first) + "-" + std::to_string(last));
      AdjustForDeletedRange(t, first, last, 0);
    }
    TableRow& row = t.m_rows[r];
    if (!row.cells.empty() && random() % 4 == 0) {
      const std::size_t c = random() % row.cells.size();
      TableCell part;
      part.flags = tbl::kSplit | tbl::kMergedAway;
      part.SetFirst(row.cells[c].Last() + 1);
      part.SetLast(row.cells[c].Last());
      row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(c) + 1, part);
    }
    if (r > 0 && !t.m_rows[r - 1].cells.empty() && random() % 12 == 0) {
      const TableCell& back = t.m_rows[r - 1].cells.back();
      if (back.Last() >= back.First() && back.First() > 1) {
        read.push_back("back " + std::to_string(back.Last()));
        AdjustForDeletedRange(t, back.Last(), back.Last(), 0);
      }
    }
    for (std::size_t k = 0; k <= r && k < t.m_rows.size(); ++k) read.push_back(RowText(t.m_rows[k]));
    if (t.m_rows[r].flags & tbl::kRowDeleted) {
      t.m_rows.erase(t.m_rows.begin() + static_cast<std::ptrdiff_t>(r));
      if (deferred) ForgetReachedRow(t, r);
      continue;
    }
    ++r;
  }
  if (deferred) EndRowShifts(t);
}

TEST(TableRowShiftTest, RowsReachedLateReadAndEndAsRowsMovedAtOnce) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    CTable a = Build(seed), b = Build(seed);
    std::vector<std::string> readA, readB;
    Pass(a, false, seed, readA);
    Pass(b, true, seed, readB);
    ASSERT_EQ(readA, readB) << "seed " << seed;
    ASSERT_EQ(Rows(a), Rows(b)) << "seed " << seed;
    EXPECT_FALSE(b.m_rowShifts.active);
  }
}

// Rows behind the pass wait for their positions until it reaches them, and take them all at
// the end.
TEST(TableRowShiftTest, RowsBehindThePassComeDownWhenReached) {
  CTable t;
  t.m_first = 1;
  for (std::uint32_t r = 0; r < 3; ++r) {
    TableRow row;
    for (std::uint32_t c = 0; c < 2; ++c) {
      TableCell cell;
      cell.SetFirst(1 + 6 * r + 3 * c);
      cell.SetLast(3 + 6 * r + 3 * c);
      if (r > 0 && c == 0) cell.flags |= tbl::kMergedAway;
      row.cells.push_back(cell);
    }
    t.m_rows.push_back(row);
  }
  BeginRowShifts(t);
  ASSERT_TRUE(t.m_rowShifts.active);
  ReachRow(t, 1);
  AdjustForDeletedRange(t, 7, 9, 0);
  EXPECT_EQ(RowText(t.m_rows[1]), "row 0: 7-6@0,0/128 7-9@0,0/0");
  EXPECT_EQ(RowText(t.m_rows[2]), "row 0: 13-15@0,0/128 16-18@0,0/0");  // not reached yet
  ReachRow(t, 2);
  EXPECT_EQ(RowText(t.m_rows[2]), "row 0: 10-12@0,0/128 13-15@0,0/0");
  AdjustForDeletedRange(t, 10, 12, 0);
  EndRowShifts(t);
  EXPECT_EQ(Rows(t), (std::vector<std::string>{"table 1-0", "row 0: 1-3@0,0/0 4-6@0,0/0", "row 0: 7-6@0,0/128 7-9@0,0/0",
                                               "row 0: 10-9@0,0/128 10-12@0,0/0"}));
}

// A table holding nested tables, or with rows out of order, keeps moving every row at once.
TEST(TableRowShiftTest, NestedTablesAndRowsOutOfOrderMoveAtOnce) {
  CTable nestedHolder;
  TableRow row;
  TableCell cell;
  cell.SetFirst(2);
  cell.SetLast(9);
  row.cells.push_back(cell);
  nestedHolder.m_rows.push_back(row);
  nestedHolder.m_nested.push_back(std::make_shared<CTable>());
  BeginRowShifts(nestedHolder);
  EXPECT_FALSE(nestedHolder.m_rowShifts.active);

  CTable outOfOrder;
  outOfOrder.m_rows = {row, row};  // two rows over the same text
  BeginRowShifts(outOfOrder);
  EXPECT_FALSE(outOfOrder.m_rowShifts.active);
}

}  // namespace
}  // namespace ql

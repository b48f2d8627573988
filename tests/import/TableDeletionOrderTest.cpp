// TableDeletionOrderTest.cpp - the table being read follows deletions of its merged cells'
// texts alike whether they come first to last, each cell's positions read again after the
// deletion before it (as the merge passes delete), or last to first at the positions they had,
// as long as no two deleted cells touch; where they do, only first to last keeps every emptied
// cell in its place, so a batched deletion must follow that order.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "import/core/CTable.h"

namespace ql {
namespace {

struct Built {
  CTable table;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> deleted;  // row, cell of each merged cell
};

// Rows of one to five cells over consecutive text, some cells merged away (text to delete),
// among them whole rows of them; the table closed or still being read.
void Build(std::uint32_t seed, Built& b) {
  std::mt19937 random(seed);
  CTable& t = b.table;
  // Text before the table: a cell emptied at position 1 would end at 0, which reads as "no end".
  std::uint32_t at = 2 + random() % 3;
  t.m_first = at;
  const std::uint32_t rows = 1 + random() % 8;
  for (std::uint32_t r = 0; r < rows; ++r) {
    TableRow row;
    const std::uint32_t cells = 1 + random() % 5;
    const bool wholeRow = r > 0 && random() % 5 == 0;
    std::uint32_t left = 0;
    for (std::uint32_t c = 0; c < cells; ++c) {
      TableCell cell;
      const std::uint32_t length = 1 + random() % 4;
      cell.SetFirst(at);
      cell.SetLast(at + length - 1);
      cell.SetLeft(left);
      cell.SetWidth(left + 100);
      left += 100;
      at += length;
      // Touching merged cells are the case below: here a merged cell never follows another.
      const bool touches = !b.deleted.empty() && b.deleted.back() == std::pair(r, c - 1) && c > 0;
      if (!touches && (wholeRow || random() % 3 == 0)) {
        cell.flags |= tbl::kMergedAway;
        cell.SetMergeBits(random() % 2 ? 0x2 : 0x1);
        b.deleted.emplace_back(r, c);
      }
      row.cells.push_back(cell);
    }
    t.m_rows.push_back(row);
  }
  t.m_last = random() % 2 ? at - 1 : 0;
}

std::vector<std::string> Rows(const CTable& t) {
  std::vector<std::string> out{"table " + std::to_string(t.m_first) + "-" + std::to_string(t.m_last)};
  for (const TableRow& row : t.m_rows) {
    std::ostringstream o;
    o << "row " << row.flags << ":";
    for (const TableCell& c : row.cells)
      o << " " << c.First() << "-" << c.Last() << "@" << c.Left() << "," << c.Width() << "/" << c.flags;
    out.push_back(o.str());
  }
  return out;
}

TEST(TableDeletionOrderTest, MergedCellsFirstToLastEqualsLastToFirst) {
  for (std::uint32_t seed = 1; seed <= 500; ++seed) {
    Built a, b;
    Build(seed, a);
    Build(seed, b);
    if (a.deleted.empty()) continue;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (auto [r, c] : a.deleted) {
      const TableCell& cell = a.table.m_rows[r].cells[c];
      ranges.emplace_back(cell.First(), cell.Last());
    }
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) AdjustForDeletedRange(a.table, it->first, it->second, 0);
    for (auto [r, c] : b.deleted) {
      const TableCell& cell = b.table.m_rows[r].cells[c];
      if (cell.Last() >= cell.First() && cell.First() >= 1) AdjustForDeletedRange(b.table, cell.First(), cell.Last(), 0);
    }
    std::string described;
    for (auto [f, l] : ranges) described += " " + std::to_string(f) + "-" + std::to_string(l);
    ASSERT_EQ(Rows(a.table), Rows(b.table)) << "seed " << seed << ", ranges" << described;
  }
}

// Two touching merged cells at a row's end, then a third one further on: deleted first to last
// (the merge passes' order), each emptied cell sits right after the text before it. Last to
// first, the second cell's deletion would pass over the emptied third and leave it behind.
TEST(TableDeletionOrderTest, TouchingMergedCellsFirstToLastStayInPlace) {
  CTable t;
  t.m_first = 1;
  TableRow row;
  for (auto [first, last, merged] : {std::tuple{1u, 2u, false}, {3u, 5u, true}, {6u, 6u, true}}) {
    TableCell cell;
    cell.SetFirst(first);
    cell.SetLast(last);
    if (merged) cell.flags |= tbl::kMergedAway;
    row.cells.push_back(cell);
  }
  t.m_rows.push_back(row);
  TableRow next;
  TableCell cell;
  cell.SetFirst(7);
  cell.SetLast(9);
  next.cells.push_back(cell);
  t.m_rows.push_back(next);
  for (std::size_t c : {1u, 2u}) {
    const TableCell& d = t.m_rows[0].cells[c];
    AdjustForDeletedRange(t, d.First(), d.Last(), 0);
  }
  EXPECT_EQ(Rows(t), (std::vector<std::string>{"table 1-0", "row 0: 1-2@0,0/0 3-2@0,0/128 3-2@0,0/128", "row 0: 3-5@0,0/0"}));
}

}  // namespace
}  // namespace ql

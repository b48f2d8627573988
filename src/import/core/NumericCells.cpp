// NumericCells.cpp - the cells a formula field refers to by direction (ABOVE, BELOW, LEFT,
// RIGHT) that start like a number get value type 1, so that the host evaluates them.
#include <algorithm>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FormulaSeparators.h"
#include "import/core/TableBuild.h"

namespace ql {
namespace {

// Finds the cells that direction formulas refer to and gives those that start like a number value
// type 1. MarkNumericCells looks along each row for left and right, and has MarkColumns walk the
// rows for above and below. Both pass their cells to MarkNumericCell, which reads the text from
// the story and may rewrite its separators in place. Nested tables are then handled the same way.
constexpr std::uint32_t kAbove = 0x100000, kBelow = 0x200000, kLeft = 0x400000, kRight = 0x800000;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Marks down the rows from start (exclusive), or up when step is -1: cells under a formula
// cell of the previous row with the direction bit, while the rows keep their cell count.
void MarkColumns(CTable& t, std::ptrdiff_t start, std::ptrdiff_t step, std::uint32_t bit) {
  // One mark per column, kept from row to row once set. It grows for rows of more than 80 cells.
  std::vector<std::uint8_t> marks(80, 0);
  bool active = false;
  const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(t.m_rows.size());
  for (std::ptrdiff_t r = start + step; r >= 0 && r < rows; r += step) {
    TableRow& row = t.m_rows[r];
    const TableRow& previous = t.m_rows[r - step];
    if (marks.size() < row.cells.size()) marks.resize(row.cells.size(), 0);
    if (!active) {
      if (!(previous.flags & bit) || previous.cells.size() != row.cells.size()) continue;
      std::fill(marks.begin(), marks.end(), 0);
      for (std::size_t c = 0; c < previous.cells.size(); ++c)
        if (previous.cells[c].flags & bit) marks[c] = 1, active = true;
      if (!active) continue;
    } else if (previous.cells.size() != row.cells.size()) {
      // A row with another cell count breaks the match between columns, so the marks are dropped.
      // A later formula row can start them again.
      std::fill(marks.begin(), marks.end(), 0);
      active = false;
      continue;
    }
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      // A formula cell in an unmarked column sets its mark for the following rows and is not
      // itself marked.
      if (marks[c]) MarkNumericCell(t, row.cells[c]);
      else if (row.cells[c].flags & bit) marks[c] = 1;
    }
  }
}

}  // namespace

void MarkNumericCell(CTable& t, TableCell& cell) {
  std::uint8_t& type = cell.record.bytes[CellRecord::kFlag];
  // A cell that already has a type is left alone, so one reached from two directions is normalised
  // once.
  if (type != 0 || (cell.MergeBits() & 0x3)) return;
  CStory& story = *t.m_story;
  const CWpxImporter& importer = *t.m_importer;
  // Positions count from 1 and the last is the end mark: with 5 and 9 the text is at indexes 4 to
  // 7.
  const std::uint32_t first = cell.First(), last = cell.Last();
  // The text before the cell's end mark.
  if (first == 0 || last <= first || last > story.TextLength()) {
    // A cell holding just its end mark, where last equals first, also comes here.
    type = 1;
    return;
  }
  std::u16string& text = story.m_text;
  std::size_t i = first - 1;
  const std::size_t end = last - 1;
  while (i < end && (text[i] == u' ' || text[i] == u'\t')) ++i;
  if (i == end) return;
  std::size_t number = i;
  const char16_t c = text[i];
  if (c == u'+' || c == u'-') {
    std::size_t k = i + 1;
    if (k == end) return;
    while (k < end && text[k] == u' ') ++k;
    if (k == end || !IsDigit(text[k])) return;
    // Spaces may stand between sign and digit, as in "- 5"; normalising starts at the digit.
    number = k;
  } else if (c == importer.m_decimalSymbol) {
    if (end - i < 2 || !IsDigit(text[i + 1])) return;
  } else if (!IsDigit(c)) {
    return;
  }
  if (importer.m_normalizeSeparators) {
    std::u16string part = text.substr(number, end - number);
    NormalizeFormulaSeparators(importer, part);
    // Overwrites as many units as part holds, so the positions of other cells stay valid. This
    // counts on the normalising keeping the length.
    text.replace(number, part.size(), part);
  }
  type = 1;
}

void MarkNumericCells(CTable& t) {
  if (t.m_flags & tbl::kFormulaDirections) {
    for (TableRow& row : t.m_rows) {
      if (row.flags & kRight) {
        const auto it = std::find_if(row.cells.begin(), row.cells.end(), [](const TableCell& c) { return c.flags & kRight; });
        // The test for end() keeps the iterator from moving past the end when no cell has the bit.
        for (auto k = it == row.cells.end() ? it : it + 1; k != row.cells.end(); ++k) MarkNumericCell(t, *k);
      }
      if (row.flags & kLeft) {
        std::size_t found = 0;
        // Searches from the right and stops before cell 0, which has nothing to its left. With the
        // bit in cell 2, cells 0 and 1 are marked.
        for (std::size_t k = row.cells.size(); k-- > 1;)
          if (row.cells[k].flags & kLeft) {
            found = k;
            break;
          }
        for (std::size_t k = 0; k < found; ++k) MarkNumericCell(t, row.cells[k]);
      }
    }
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(t.m_rows.size());
    for (std::ptrdiff_t r = 0; r < rows; ++r)
      if (t.m_rows[r].flags & kBelow) {
        // One call from the first such row is enough, since MarkColumns picks up further formula
        // rows on its way.
        MarkColumns(t, r, 1, kBelow);
        break;
      }
    for (std::ptrdiff_t r = rows; r-- > 0;)
      if (t.m_rows[r].flags & kAbove) {
        if (r > 0) MarkColumns(t, r, -1, kAbove);
        break;
      }
  }
  // Outside the flag test, because a nested table can have direction formulas when its parent has
  // none.
  for (const auto& nested : t.m_nested) MarkNumericCells(*nested);
}

}  // namespace ql

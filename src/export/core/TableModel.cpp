// TableModel.cpp - reads a block's host tables into the export's table levels: nesting,
// merge normalisation, vertical merge groups, the column grid and the table-wide borders.
#include "export/core/TableModel.h"

#include <algorithm>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "platform/MulDiv.h"

namespace ql::exp {
namespace {

// Builds the table tree of a text block from its three host lists. BuildTables reads them into
// consecutive levels behind a root at level 0; each table has its merges normalised and its
// vertical groups gathered, is linked into the tree by its text range, and then gets its grid
// edges and borders. The order matters, since later steps read merge flags and formats that
// earlier ones rewrite. Where the caller passes a section callback, tables that cross a section
// end are split or the section is extended, before the slots and the next start position are set.
constexpr std::uint32_t kAutoColor = 0x40000000;

// Equal formats are kept once per table. The index returned counts from 1, so that 0 can mean not
// entered yet.
std::uint32_t AddFormat(CETable& table, const ExportCellFormat& format) {
  const auto it = std::find(table.formats.begin(), table.formats.end(), format);
  if (it != table.formats.end()) return static_cast<std::uint32_t>(it - table.formats.begin()) + 1;
  table.formats.push_back(format);
  return static_cast<std::uint32_t>(table.formats.size());
}

// The last cell of the horizontal merge that cell c of row r starts (c itself when none).
std::uint32_t MergeEnd(const CETable& t, std::uint32_t r, std::uint32_t c) {
  std::uint32_t e = c;
  if (t.Cell(r, c).flags & ExportCell::kStartsRight)
    while (e + 1 < t.columns && (t.Cell(r, e + 1).flags & ExportCell::kContinuesLeft)) ++e;
  return e;
}

void ReadTableCells(TableState& state, CETable& table, std::span<const std::uint8_t> cells,
                    std::span<const std::uint8_t> extensions, const TextBlockView& view) {
  const auto props = view.Records(BlockSection::kTableProps);
  const auto propsExt = view.Records(BlockSection::kTablePropsExt);
  const std::size_t propCount = props.size() / blk::kTablePropsSize;
  // The cache holds indices into the current table's format list, so it has to start empty for
  // each table.
  std::fill(state.formatCache.begin(), state.formatCache.end(), 0);
  const std::size_t count = std::size_t{table.rows} * table.columns;
  table.cells.assign(count, ExportCell{});
  std::uint32_t previousEnd = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const auto h = cells.subspan(i * blk::kCellSize, blk::kCellSize);
    ExportCell& c = table.cells[i];
    c.first = le::U16(h, 0);
    c.last = le::U16(h, 2);
    c.left = static_cast<std::int32_t>(le::U32(h, 4));
    c.width = static_cast<std::int32_t>(le::U32(h, 8));
    const std::uint32_t f = le::U16(h, 12);
    // Only three flag bits come from the host; the others are set by the steps that follow.
    c.flags = le::U16(h, 14) & 0x7;
    c.name = le::U16(h, 16);
    if (!extensions.empty()) {
      const auto e = extensions.subspan(i * blk::kCellExtSize, blk::kCellExtSize);
      c.formula = le::U16(e, 0);
      c.numberFormat = le::U16(e, 2);
      c.valueType = static_cast<std::int32_t>(le::U32(e, 4));
    }
    // Format numbers count from 1 and index the cache directly, which BuildTables sizes one larger
    // than the number of records.
    if (f == 0 || f > propCount) ThrowBadData();
    if (!c.Empty()) {
      // Cells follow each other through the block's text.
      if (c.first == 0 || c.last > view.N() + 1 || c.first <= previousEnd) ThrowBadData();
      // Empty cells are passed over. After a cell that ends at 9, the next one that is not empty
      // must begin at 10 or later.
      previousEnd = c.last;
    }
    if (state.formatCache[f] == 0) {
      ExportCellFormat format;
      std::copy_n(props.begin() + std::ptrdiff_t((f - 1) * blk::kTablePropsSize), blk::kTablePropsSize, format.bytes.begin());
      if (f * blk::kTablePropsExtSize <= propsExt.size()) {
        std::copy_n(propsExt.begin() + std::ptrdiff_t((f - 1) * blk::kTablePropsExtSize), blk::kTablePropsExtSize,
                    format.bytes.begin() + blk::kTablePropsSize);
      } else {
        // Without a full extension record the four side colours become automatic instead of
        // staying 0.
        for (std::size_t s = 0; s < 4; ++s) le::PutU32(format.bytes, 32 + 4 * s, kAutoColor);
      }
      state.formatCache[f] = AddFormat(table, format);
    }
    c.format = state.formatCache[f];
  }
}

void MarkAdjacent(CETable& before, CETable& after) {
  // A table that ends at 10 and one that begins at 11 are adjacent; with 12 there is a position
  // between them.
  if (after.first - before.last < 2) {
    before.flags |= CETable::kTableJustAfter;
    after.flags |= CETable::kTableJustBefore;
  }
}

// Links table l into the tree below the root; tables that overlap fail with code 9.
void LinkTable(CETable& root, CETable& l) {
  // Each turn places l among the children of parent, or goes down into the child that contains it.
  // Children stay in text order. A table must be linked before those nested in it, since one that
  // encloses an already linked table counts as an overlap.
  CETable* parent = &root;
  for (;;) {
    CETable* last = parent->lastChild;
    CETable* inside = nullptr;
    if (last == nullptr) {
      parent->firstChild = parent->lastChild = &l;
    } else if (l.first > last->last) {
      last->next = &l;
      parent->lastChild = &l;
      MarkAdjacent(*last, l);
    } else if (l.first >= last->first) {
      if (l.last > last->last) ThrowInternalError();
      inside = last;
    } else {
      CETable* before = nullptr;
      CETable* child = parent->firstChild;
      for (; child != nullptr; before = child, child = child->next) {
        if (l.last < child->first) break;
        if (l.first >= child->first && l.last <= child->last) {
          inside = child;
          break;
        }
        if (l.first <= child->last) ThrowInternalError();
      }
      if (inside == nullptr) {
        if (child == nullptr) ThrowInternalError();
        l.next = child;
        if (before != nullptr) before->next = &l;
        else parent->firstChild = &l;
        MarkAdjacent(l, *child);
        if (before != nullptr) MarkAdjacent(*before, l);
      }
    }
    if (inside != nullptr) {
      parent = inside;
      continue;
    }
    l.parent = parent;
    l.depth = parent->depth + 1;
    return;
  }
}

std::uint32_t ReadHostTables(TableState& state, std::span<const std::uint8_t> list, std::uint32_t count,
                             std::uint32_t firstLevel, std::uint32_t& deepest, std::span<const std::uint8_t> extensions,
                             const TextBlockView& view) {
  std::uint32_t kept = 0, level = firstLevel;
  std::size_t at = 0, cellsBefore = 0;
  for (std::uint32_t t = 0; t < count; ++t) {
    if (at + blk::kTableHeadSize > list.size()) ThrowInternalError();
    const std::uint32_t rows = le::U16(list, at), columns = le::U16(list, at + 2);
    const std::size_t cellCount = std::size_t{rows} * columns;
    const std::size_t cellsAt = at + blk::kTableHeadSize;
    // Moved on before the table is looked at, so that a dropped table is stepped over.
    at = cellsAt + cellCount * blk::kCellSize;
    if (at > list.size()) ThrowInternalError();
    std::span<const std::uint8_t> ext;
    if (!extensions.empty()) {
      // Extension records run on through the whole list, dropped tables included: after a table of
      // 2 by 3 cells, the next table's records start at 6.
      if ((cellsBefore + cellCount) * blk::kCellExtSize > extensions.size()) ThrowInternalError();
      ext = extensions.subspan(cellsBefore * blk::kCellExtSize, cellCount * blk::kCellExtSize);
    }
    cellsBefore += cellCount;
    if (level >= state.levelsInUse) EnsureTableLevels(state, level + 1, false);
    CETable& l = *state.levels[level];
    l.Clear();
    if (cellCount == 0) continue;
    l.rows = rows;
    l.columns = columns;
    ReadTableCells(state, l, list.subspan(cellsAt, cellCount * blk::kCellSize), ext, view);
    l.first = l.cells.front().first;
    l.last = l.cells.back().last;
    // A dropped table does not advance level, so the next table uses this one again.
    if (l.last < l.first) {
      l.Clear();
      continue;
    }
    if (l.first == 0) ThrowInternalError();
    // Merges come first, as the groups need the settled flags. Groups may replace cell formats, so
    // the borders come after them. LinkTable needs first and last, and sets the depth read below.
    NormalizeCellMerges(l);
    BuildVerticalMergeGroups(l);
    LinkTable(*state.root, l);
    CollectColumnEdges(l);
    ComputeTableBorders(l);
    deepest = std::max(deepest, l.depth);
    ++kept;
    ++level;
  }
  // A level cleared for a dropped table at the end is not in use.
  return kept;
}

// Row k of t can start a table of its own: it begins behind position end, is no empty row
// and no vertical merge runs into it.
bool CanSplitAt(const CETable& t, std::uint32_t k, std::uint32_t end) {
  const std::uint32_t first = t.Cell(k, 0).first;
  // With end 20 the row must begin at 21 or later; the test for 0 keeps first - 1 from wrapping.
  if (first == 0 || first - 1 < end) return false;
  if (k + 1 < t.rows && t.Cell(k + 1, 0).first == first) return false;
  // The flag kContinuedBelow also rules out a row that starts a vertical merge, not just one
  // joined to the row above.
  for (std::uint32_t c = 0; c < t.columns; ++c)
    if (t.Cell(k, c).flags & (ExportCell::kContinuesAbove | ExportCell::kContinuedBelow)) return false;
  return true;
}

// Moves rows k onward of the outermost table t into a new level after it, with the nested
// tables that lie in them.
void SplitTable(TableState& state, CETable& t, std::uint32_t k) {
  // The reference t stays valid here, as the levels are held by pointer and growing the list does
  // not move the tables.
  EnsureTableLevels(state, state.levelsInUse + 1, false);
  CETable& t2 = *state.levels[state.levelsInUse - 1];
  t2.Clear();
  t2.parent = state.root;
  t2.next = t.next;
  t2.depth = 1;
  t2.rows = t.rows - k;
  t2.columns = t.columns;
  t2.first = t.Cell(k, 0).first;
  t2.last = t.last;
  t2.flags = (t.flags & CETable::kTableJustAfter) | CETable::kTableJustBefore;
  const auto split = t.cells.begin() + std::ptrdiff_t{k} * t.columns;
  t2.cells.assign(split, t.cells.end());
  // Each format the second part uses is copied once.
  std::vector<std::uint32_t> copied(t.formats.size() + 1, 0);
  for (ExportCell& c : t2.cells) {
    if (copied[c.format] == 0) copied[c.format] = AddFormat(t2, t.formats[c.format - 1]);
    c.format = copied[c.format];
  }
  // CanSplitAt lets no group cross into row k, so each belongs wholly to one part. A group in rows
  // 5 to 7, cut at 4, becomes 1 to 3.
  for (const VerticalMergeGroup& g : t.groups)
    if (g.firstRow >= k) {
      VerticalMergeGroup moved = g;
      moved.firstRow -= k;
      moved.lastRow -= k;
      t2.groups.push_back(moved);
    }
  std::erase_if(t.groups, [k](const VerticalMergeGroup& g) { return g.firstRow >= k; });
  t.cells.erase(split, t.cells.end());
  t.rows = k;
  t.last = t2.first - 1;
  t.row = t.column = 0;
  t.next = &t2;
  t.flags |= CETable::kTableJustAfter;
  if (state.root->lastChild == &t) state.root->lastChild = &t2;
  CETable* before = nullptr;
  CETable* child = t.firstChild;
  // Nested tables are in text order, so one cut divides them: those that begin behind t.last,
  // already shortened above, go to t2.
  while (child != nullptr && child->first <= t.last) {
    before = child;
    child = child->next;
  }
  if (child != nullptr) {
    t2.firstChild = child;
    t2.lastChild = t.lastChild;
    for (CETable* c = child; c != nullptr; c = c->next) c->parent = &t2;
    t.lastChild = before;
    if (before != nullptr) before->next = nullptr;
    else t.firstChild = nullptr;
  }
  // The rows that left take their edges with them, so grid, spans and borders are worked out again
  // for both parts.
  for (CETable* part : {&t, &t2}) {
    CollectColumnEdges(*part);
    ComputeTableBorders(*part);
  }
}

// Sections end behind tables: a table a section ends inside is split or the section's
// range is extended over it.
void SplitAtSectionEnds(TableState& state, const TextBlockView& view, const ExtendSection& extendSection) {
  for (std::uint32_t i = 0;; ++i) {
    // Read again on each turn, as extendSection may have changed the ranges.
    const std::vector<SectionRange> ranges = view.SectionRanges();
    if (i >= ranges.size()) return;
    const std::uint32_t end = ranges[i].last;
    CETable* t = state.root->firstChild;
    while (t != nullptr && t->last <= end) t = t->next;
    if (t == nullptr) return;
    if (t->first > end) continue;
    // Starts at 1, since a cut at row 0 would leave the first part empty.
    std::uint32_t k = 1;
    while (k < t->rows && !CanSplitAt(*t, k, end)) ++k;
    if (k < t->rows) SplitTable(state, *t, k);
    // After a split t->last is the end of the first part; without one, the section grows over the
    // whole table.
    extendSection(i, t->last);
  }
}

}  // namespace

std::int16_t ExportCellFormat::BorderWidth(Side s) const { return static_cast<std::int16_t>(le::U16(bytes, 2 * s)); }
std::int16_t ExportCellFormat::Margin(Side s) const { return static_cast<std::int16_t>(le::U16(bytes, 8 + 2 * s)); }
std::uint32_t ExportCellFormat::Background() const { return le::U32(bytes, 16); }
std::int16_t ExportCellFormat::RowHeight() const { return static_cast<std::int16_t>(le::U16(bytes, 22)); }
std::uint32_t ExportCellFormat::BorderColor(Side s) const { return le::U32(bytes, 32 + 4 * s); }
// Takes width, margin and colour of one side; background and row height stay as they are.
void ExportCellFormat::CopySide(const ExportCellFormat& from, Side s) {
  std::copy_n(from.bytes.begin() + 2 * s, 2, bytes.begin() + 2 * s);
  std::copy_n(from.bytes.begin() + 8 + 2 * s, 2, bytes.begin() + 8 + 2 * s);
  std::copy_n(from.bytes.begin() + 32 + 4 * s, 4, bytes.begin() + 32 + 4 * s);
}

void CETable::Clear() {
  *this = CETable{};
}

std::uint32_t BorderEighths(std::int32_t twips) {
  if (twips <= 0) return 0;
  if (twips <= 3) return 1;
  // Converts twips to eighths of a point: 20 twips are one point, so 30 gives 12. 640 would give
  // 256 and is held at 255. Widths of 1 to 3 are set to 1 above, so that a thin line does not
  // vanish.
  return static_cast<std::uint32_t>(std::min<std::int32_t>(platform::MulDiv(twips, 8, 20), 255));
}

void EnsureTableLevels(TableState& state, std::uint32_t count, bool reset) {
  if (reset && state.levelsInUse != 0) ResetTableLevels(state, false);
  while (state.levels.size() < count) state.levels.push_back(std::make_shared<CETable>());
  // The table objects are kept for reuse: a smaller count lowers only this number, which tells how
  // many levels are valid.
  state.levelsInUse = count;
}

void ResetTableLevels(TableState& state, bool full) {
  for (std::uint32_t i = 0; i < state.levelsInUse && i < state.levels.size(); ++i) state.levels[i]->Clear();
  state.levelsInUse = 0;
  if (full) {
    std::fill(state.slots.begin(), state.slots.end(), nullptr);
    std::fill(state.formatCache.begin(), state.formatCache.end(), 0);
    state.current = nullptr;
    state.depth = 0;
    state.nextTableStart = 0;
    state.currentCellEnd = 0;
  }
}

void BuildTables(TableState& state, const TextBlockView& view, const ExtendSection& extendSection) {
  ResetTableLevels(state, true);
  state.root = nullptr;
  const std::uint32_t own = view.Count(5);
  const std::uint32_t inlineCount = view.Section(BlockSection::kInlineTableSection).count;
  const std::uint32_t tableCount = view.Section(BlockSection::kTables).count;
  const std::uint32_t n = own + inlineCount + tableCount;
  if (n == 0) return;
  EnsureTableLevels(state, n + 1, true);
  state.root = state.levels[0].get();
  state.formatCache.assign(view.Records(BlockSection::kTableProps).size() / blk::kTablePropsSize + 1, 0);
  // Level 0 is the root, so reading starts at 1, and each list goes on behind the levels the one
  // before it kept.
  std::uint32_t deepest = 0, used = 1;
  used += ReadHostTables(state, view.Records(BlockSection::kInlineTables), own, used, deepest, {}, view);
  used += ReadHostTables(state, view.Records(BlockSection::kInlineTableSection), inlineCount, used, deepest, {}, view);
  used += ReadHostTables(state, view.Records(BlockSection::kTables), tableCount, used, deepest,
                         view.Records(BlockSection::kCellExt), view);
  if (used == 1) {
    ResetTableLevels(state, true);
    state.root = nullptr;
    return;
  }
  // Done before the slots are filled, as a split relinks tables. It leaves nested tables at their
  // depth, so deepest still holds.
  if (extendSection) SplitAtSectionEnds(state, view, extendSection);
  state.slots.assign(deepest + 2, nullptr);
  CETable* t = state.root->firstChild;
  if (t != nullptr) {
    state.nextTableStart = t->first;
    state.currentCellEnd = t->cells.front().last;
  }
  for (std::uint32_t d = 1; t != nullptr && d < state.slots.size(); ++d, t = t->firstChild) state.slots[d] = t;
}

void NormalizeCellMerges(CETable& t) {
  using C = ExportCell;
  for (std::uint32_t r = 0; r < t.rows; ++r) {
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      C& cell = t.Cell(r, c);
      if ((cell.flags & C::kContinuesLeft) && (!cell.Empty() || c == 0)) cell.flags &= ~C::kContinuesLeft;
    }
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      C& cell = t.Cell(r, c);
      if (cell.flags & C::kContinuesLeft) continue;
      const bool continued = c + 1 < t.columns && (t.Cell(r, c + 1).flags & C::kContinuesLeft);
      if (continued) cell.flags |= C::kStartsRight;
      else cell.flags &= ~C::kStartsRight;
    }
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      C& cell = t.Cell(r, c);
      if (!(cell.flags & C::kContinuesAbove)) continue;
      cell.flags &= ~C::kContinuesAbove;
      if (!cell.Empty()) continue;
      // An empty cell in row 0 has nothing above it to join, so its mark is kept only as
      // kDroppedAbove.
      cell.flags |= r == 0 ? C::kDroppedAbove : C::kContinuesAbove;
    }
  }
  for (std::uint32_t r = 1; r < t.rows; ++r) {
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      C& cell = t.Cell(r, c);
      if (!(cell.flags & C::kContinuesAbove) || (cell.flags & C::kContinuesLeft)) continue;
      const std::uint32_t e = MergeEnd(t, r, c);
      for (std::uint32_t k = c + 1; k <= e; ++k) t.Cell(r, k).flags |= C::kContinuesAbove;
      // Rows are matched by their edges, not by column number, as the same column may lie
      // elsewhere in the row above.
      const std::int64_t left = cell.left, right = t.Cell(r, e).Right();
      std::uint32_t a = 0;
      while (a < t.columns && t.Cell(r - 1, a).left != left) ++a;
      if (a == t.columns) ThrowInternalError();
      // Covers the joined width with cells of the row above and marks each: for a cell from 100 to
      // 300, cells from 100 to 200 and 200 to 300 are both continued below. A row above that does
      // not meet the right edge exactly is an error.
      for (;;) {
        if (t.Cell(r - 1, a).flags & C::kContinuesLeft) ThrowInternalError();
        const std::uint32_t ae = MergeEnd(t, r - 1, a);
        for (std::uint32_t k = a; k <= ae; ++k) t.Cell(r - 1, k).flags |= C::kContinuedBelow;
        const std::int64_t edge = t.Cell(r - 1, ae).Right();
        if (edge == right) break;
        if (edge > right || ae + 1 >= t.columns) ThrowInternalError();
        a = ae + 1;
      }
      c = e;
    }
  }
}

void BuildVerticalMergeGroups(CETable& t) {
  using C = ExportCell;
  struct Open {
    VerticalMergeGroup g;
    bool extended = false;
  };
  std::vector<Open> open;
  auto close = [&](bool all) {
    for (std::size_t i = 0; i < open.size();) {
      // A group of one row is dropped, and extended is cleared so that the next row has to earn it
      // again.
      if (all || !open[i].extended) {
        if (open[i].g.lastRow > open[i].g.firstRow) t.groups.push_back(open[i].g);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        open[i++].extended = false;
      }
    }
  };
  for (std::uint32_t r = 0; r < t.rows; ++r) {
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      const C& cell = t.Cell(r, c);
      if (cell.flags & C::kContinuesLeft) continue;
      const std::uint32_t e = MergeEnd(t, r, c);
      const std::int64_t left = cell.left, right = t.Cell(r, e).Right();
      if ((cell.flags & C::kContinuedBelow) && !(cell.flags & C::kContinuesAbove)) {
        // Opened as extended, so that the close at the end of this row leaves it open.
        open.push_back({{r, r, c, e, left, right}, true});
      } else if ((cell.flags & C::kContinuesAbove) && r > 0) {
        // A group grows only through a cell with the same two edges in the row right after its
        // last one.
        for (Open& o : open)
          if (o.g.left == left && o.g.right == right && o.g.lastRow + 1 == r) {
            o.g.lastRow = r;
            o.extended = true;
            break;
          }
      }
    }
    close(false);
  }
  close(true);
  for (const VerticalMergeGroup& g : t.groups) {
    // A copy, because AddFormat below can move the list that a reference would point into.
    const ExportCellFormat b = t.FormatOf(t.Cell(g.firstRow, g.firstColumn));
    for (std::uint32_t r = g.firstRow + 1; r <= g.lastRow; ++r) {
      ExportCell& cell = t.Cell(r, g.firstColumn);
      ExportCellFormat copy = t.FormatOf(cell);
      // Joined cells take over the sides of the top cell, and the last one its bottom too, so that
      // the group is outlined like one cell.
      copy.CopySide(b, ExportCellFormat::kLeft);
      copy.CopySide(b, ExportCellFormat::kRight);
      if (r == g.lastRow) copy.CopySide(b, ExportCellFormat::kBottom);
      cell.format = AddFormat(t, copy);
    }
  }
}

void CollectColumnEdges(CETable& t) {
  using C = ExportCell;
  t.edges.clear();
  for (std::uint32_t r = 0; r < t.rows; ++r) {
    for (std::uint32_t c = 0; c < t.columns; ++c) t.edges.push_back(t.Cell(r, c).left);
    t.edges.push_back(t.Cell(r, t.columns - 1).Right());
  }
  std::sort(t.edges.begin(), t.edges.end());
  t.edges.erase(std::unique(t.edges.begin(), t.edges.end()), t.edges.end());
  auto index = [&](std::int64_t edge) -> std::int64_t {
    const auto it = std::lower_bound(t.edges.begin(), t.edges.end(), edge);
    if (it == t.edges.end() || *it != edge) ThrowInternalError();
    return it - t.edges.begin();
  };
  for (std::uint32_t r = 0; r < t.rows; ++r) {
    for (std::uint32_t c = 0; c < t.columns; ++c) {
      C& cell = t.Cell(r, c);
      if (cell.flags & C::kContinuesLeft) continue;
      std::uint32_t e = c;
      if (cell.flags & C::kStartsRight) {
        e = MergeEnd(t, r, c);
        for (std::uint32_t k = c + 1; k <= e; ++k) t.Cell(r, k).span = 0;
      }
      // The right edge is the next cell's left, not this cell's own, so that a gap between them
      // belongs to this cell.
      const std::int64_t right = e + 1 < t.columns ? t.Cell(r, e + 1).left : t.Cell(r, t.columns - 1).Right();
      // With edges 0, 100, 200 and 300, a cell from 100 to 300 gets 3 minus 1, a span of 2.
      const std::int64_t span = index(right) - index(cell.left);
      cell.span = span < 1 ? 0 : static_cast<std::uint32_t>(span);
      c = e;
    }
  }
}

void ComputeTableBorders(CETable& t) {
  using F = ExportCellFormat;
  t.borderWidths.fill(0);
  t.borderColors.fill(0);
  auto set = [&](std::size_t slot, const F& f, F::Side side) {
    t.borderWidths[slot] = BorderEighths(f.BorderWidth(side));
    t.borderColors[slot] = t.borderWidths[slot] ? f.BorderColor(side) : 0;
  };
  enum : std::size_t { kTop, kLeft, kBottom, kRight, kInsideH, kInsideV };
  const F& first = t.FormatOf(t.cells.front());
  set(kTop, first, F::kTop);
  set(kLeft, first, F::kLeft);
  // The first cell stands for the whole table here; inside lines exist only where there is a
  // second row or column.
  if (t.rows > 1) set(kInsideH, first, F::kBottom);
  if (t.columns > 1) set(kInsideV, first, F::kRight);
  // Margins come from the second separate cell of row 0 if there is one, else from the first.
  const F* m = &first;
  if (t.columns > 1)
    for (std::uint32_t c = 1; c < t.columns; ++c)
      if (!(t.Cell(0, c).flags & ExportCell::kContinuesLeft)) {
        m = &t.FormatOf(t.Cell(0, c));
        break;
      }
  auto twips = [](std::int32_t v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
  t.margins[0] = twips(m->Margin(F::kTop));
  // The border width is added to the side margin, with negative widths as 0: margin 100 and border
  // 15 give 115.
  t.margins[1] = twips(m->Margin(F::kLeft) + std::max<std::int16_t>(m->BorderWidth(F::kLeft), 0));
  t.margins[2] = twips(m->Margin(F::kBottom));
  t.margins[3] = twips(m->Margin(F::kRight) + std::max<std::int16_t>(m->BorderWidth(F::kRight), 0));
  // Steps back to the cell that starts the last merge of the last row; its format gives the bottom
  // and right borders.
  std::uint32_t c = t.columns - 1;
  while (c > 0 && (t.Cell(t.rows - 1, c).flags & ExportCell::kContinuesLeft)) --c;
  const F& g = t.FormatOf(t.Cell(t.rows - 1, c));
  set(kBottom, g, F::kBottom);
  set(kRight, g, F::kRight);
}

}  // namespace ql::exp

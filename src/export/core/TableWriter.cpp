// TableWriter.cpp - w:tbl, w:tr and w:tc from the export table model while the story writer
// walks the block's text: table and row properties, the column grid, cell properties with
// borders, shading, margins and the maker's cell extension, and the advance from cell to cell.
#include <algorithm>
#include <limits>
#include <string>

#include "export/core/CWpxExporter.h"
#include "export/core/PropertyWriters.h"
#include "export/core/WNodes.h"
#include "export/drawing/ContentControls.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;

using exp::CETable;
using exp::ExportCell;
using exp::ExportCellFormat;

void SetInt(CWpxDomNode* node, std::int32_t attribute, std::int64_t value) {
  // Widths and positions are computed in 64 bits and clamped here, so 3000000000 is written as
  // 2147483647 instead of wrapping to a negative number.
  if (node && node->Element())
    SetAttributeInt(*node->Element(), static_cast<std::uint32_t>(attribute),
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)), u"w", 1);
}

// A width element: "w" in twips with "type" "dxa".
void Width(CWpxDomNode* parent, std::int32_t element, std::int64_t twips) {
  CWpxDomNode* node = Add(parent, element);
  SetInt(node, kAttr_w, twips);
  Set(node, kAttr_type, u"dxa");
}

// A border side: "single" with size, space and colour, or none/nil for width 0.
void Border(CWpxDomNode* parent, std::int32_t element, std::uint32_t width, std::uint32_t color, const char16_t* none) {
  CWpxDomNode* node = Add(parent, element);
  // A width of 0 leaves out size, space and colour. The caller picks the word: table borders pass
  // "none", cell borders pass "nil".
  if (width == 0) {
    Set(node, kAttr_val, none);
    return;
  }
  Set(node, kAttr_val, u"single");
  SetInt(node, kAttr_sz, width);
  Set(node, kAttr_space, u"0");
  std::u16string hex;
  FormatHexColor(color, &hex, false);
  Set(node, kAttr_color, hex);
}

// Steps out of the element just finished and passes null through, so the walk in AdvanceTableCell
// needs no test of its own before each step.
CWpxDomNode* Up(CWpxDomNode* node) { return node ? node->Parent() : nullptr; }

// After a cell, row or table element: a control of that level around it closes, and the
// writer goes on in the element holding the control's w:sdt. A block control goes on past
// the table (last: its last character) when it holds paragraphs or tables after it.
void CloseControlAround(CWpxExporter& e, std::uint32_t level, std::uint32_t depth,
                        std::uint32_t last = std::numeric_limits<std::uint32_t>::max()) {
  // The control closes only when the writer is back in the very w:sdtContent it opened. While the
  // container is still an element inside it, the control stays open.
  if (!exp::IsControlOpenAt(e, level, depth) || e.m_container != e.m_sdt.content) return;
  // Cell and row callers leave last at its maximum, so this test cannot hold them back. For a
  // table ending at 40, a block control ending at 55 stays open and takes the paragraphs that
  // follow.
  if (e.m_sdt.end > last) return;
  if (CWpxDomNode* holder = exp::CloseContentControl(e)) e.m_container = holder;
}

// The index of edge in the table's sorted column edges, or -1.
std::int64_t EdgeIndex(const CETable& t, std::int64_t edge) {
  // Only an exact match counts: with edges 0, 1000, 3000 the edge 1000 gives 1, while 1500 gives
  // -1. The search relies on the edges being in ascending order.
  const auto it = std::lower_bound(t.edges.begin(), t.edges.end(), edge);
  return it != t.edges.end() && *it == edge ? it - t.edges.begin() : -1;
}

// The cell extension element under the maker's namespace holding a string of the block.
void CellText(CWpxDomNode* ext, std::int32_t element, std::uint16_t id, const std::vector<std::u16string>& strings) {
  // Ids count from 1 and 0 means no string, so id 3 reads strings[2]. An id past the end of the
  // list writes no element.
  if (id == 0 || id > strings.size()) return;
  CWpxDomNode* node = ext->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(kNs_qm26), true);
  if (node == nullptr || node->Element() == nullptr) return;
  SetAttribute(*node->Element(), static_cast<std::uint32_t>(kAttr_space), u"preserve", u"xml", 3);
  node->AppendText(strings[id - 1]);
}

// Byte offsets inside one revision range record. The date takes eight bytes from 19 on, which is
// why the flags follow at 27.
constexpr std::size_t kRevisionAuthorAt = 17, kRevisionDateAt = 19, kRevisionFlagsAt = 27;
constexpr std::uint16_t kRowInserted = 0x1000, kRowDeleted = 0x2000;

}  // namespace

// Looks for the revision ranges that cover the whole of the current row and leaves the result in
// the table's rowRevision, which WriteTableRowStart writes and then clears. The table's row must
// already be set.
bool CWpxExporter::FindRowRevision() {
  CETable* t = m_tables.current;
  if (t == nullptr || m_tableView == nullptr) return false;
  CETable::RowRevision& rev = t->rowRevision;
  rev = {};
  const std::uint32_t rowFirst = t->Cell(t->row, 0).first;
  // A row starting at 0 has no position before it, and the subtraction below would wrap around.
  if (rowFirst == 0) return false;
  // A range must take in the position just before the row as well as the row's last one. For a row
  // at 10 to 20, a range 9 to 20 marks the row, but 10 to 20 does not.
  const std::uint32_t before = rowFirst - 1, last = t->Cell(t->row, t->columns - 1).last;
  // A nested table's rows lie in the enclosing cell: ranges reaching before it are the
  // enclosing row's.
  std::uint32_t outer = 0;
  if (t->parent != nullptr && t->parent->depth > 0 && !t->parent->cells.empty() && t->parent->Current().first > 0)
    outer = t->parent->Current().first - 1;
  const auto ranges = m_tableView->Records(BlockSection::kRevisions);
  for (std::size_t at = 0; at + blk::kRevisionRangeSize <= ranges.size(); at += blk::kRevisionRangeSize) {
    const std::uint32_t start = le::U32(ranges, at), end = le::U32(ranges, at + 4);
    // Stopping here takes the ranges as ordered by their start: once one begins too late, the
    // following ones do too.
    if (start > before) break;
    if (start < outer || end < last) continue;
    const std::uint16_t flags = le::U16(ranges, at + kRevisionFlagsAt);
    const std::uint32_t author = AuthorId(*m_tableView, le::U16(ranges, at + kRevisionAuthorAt));
    // The low half is stored first. The high half is widened to 64 bits before the shift so that
    // its bits are kept.
    const std::uint64_t date =
        le::U32(ranges, at + kRevisionDateAt) | std::uint64_t{le::U32(ranges, at + kRevisionDateAt + 4)} << 32;
    // A row both inserted and deleted keeps both: it is a deleted insertion.
    if (flags & kRowInserted) {
      rev.flags |= CETable::RowRevision::kInserted;
      rev.insertAuthor = author;
      rev.insertDate = date;
    } else if (flags & kRowDeleted) {
      rev.flags |= CETable::RowRevision::kDeleted;
      rev.deleteAuthor = author;
      rev.deleteDate = date;
    }
  }
  return rev.flags != 0;
}

void CWpxExporter::BuildBlockTables(TextBlockView& view, bool splitAtSections) {
  exp::ExtendSection extend;
  if (splitAtSections)
    extend = [this, &view](std::uint32_t range, std::uint32_t last) { SwallowSectionRanges(view, range, last); };
  exp::BuildTables(m_tables, view, extend);
  // Both pointers refer into view, so it must stay alive and in place until the tables of this
  // block are written.
  m_cellStrings = &view.Strings();
  m_tableView = &view;
}

// Enters the table due at position and returns true if it did, even when the table held no text
// and the writer has already left it again. The table must wait one level below the current depth
// and start exactly at position.
bool CWpxExporter::EnterTableAt(std::uint32_t position) {
  exp::TableState& s = m_tables;
  if (m_container == nullptr || s.nextTableStart == 0 || s.nextTableStart != position || s.depth + 1 >= s.slots.size() ||
      s.slots[s.depth + 1] == nullptr || s.slots[s.depth + 1]->first != position)
    return false;
  // Depth, current table, first cell and cell end are all set before any element is written,
  // because the start writers read them from the state.
  ++s.depth;
  s.current = s.slots[s.depth];
  s.current->row = s.current->column = 0;
  s.currentCellEnd = s.current->Current().last;
  WriteTableStart();
  if (s.current->Current().Textless()) {
    // Marks the text before the table as the last written. If this nested table turns out to have
    // no text at all, AdvanceTableCell can then still see that the enclosing cell has characters
    // left.
    m_paragraphLast = position - 1;
    WriteEmptyParagraph(m_container);
    AdvanceTableCell();
  } else {
    SetNextNestedStart();
  }
  return true;
}

void CWpxExporter::CloseOpenTables() {
  if (m_tables.depth == 0) return;
  // Moves each cell's first position one past its last, in the tables of all levels in use, so
  // that no cell covers a position any more.
  for (std::uint32_t i = 0; i < m_tables.levelsInUse; ++i)
    for (ExportCell& c : m_tables.levels[i]->cells) c.first = c.last + 1;
  // With the highest value here, the test for remaining text in an enclosing cell cannot succeed,
  // so AdvanceTableCell goes on closing outwards instead of stopping there.
  m_paragraphLast = 0xFFFFFFFF;
  while (m_tables.depth > 0 && m_container != nullptr) {
    WriteEmptyParagraph(m_container);
    AdvanceTableCell();
  }
}

void CWpxExporter::SetNextNestedStart() {
  exp::TableState& s = m_tables;
  s.nextTableStart = 0;
  if (s.currentCellEnd != 0 && s.depth + 1 < s.slots.size()) {
    const CETable* inner = s.slots[s.depth + 1];
    // The waiting table is due only if it starts within the current cell. With the cell ending at
    // 40, a table at 38 is announced; one at 45 leaves 0 and waits for a later cell.
    if (inner != nullptr && inner->first <= s.currentCellEnd) s.nextTableStart = inner->first;
  }
}

// WordprocessingML requires a cell to end with a paragraph, so cells without text, and cells that
// end with a nested table, get this bare one.
void CWpxExporter::WriteEmptyParagraph(CWpxDomNode* container) { Add(container, kEl_p); }

void CWpxExporter::WriteTableStart() {
  CETable* t = m_tables.current;
  if (m_container == nullptr || t == nullptr) return;
  // The container moves down from here to w:tbl, then w:tr and w:tc in the row and cell writers.
  // AdvanceTableCell climbs the same steps back, so an added level must be matched there.
  m_container = Add(m_container, kEl_tbl);
  CWpxDomNode* tblPr = Add(m_container, kEl_tblPr);
  CWpxDomNode* tblW = Add(tblPr, kEl_tblW);
  Set(tblW, kAttr_w, u"0");
  Set(tblW, kAttr_type, u"auto");
  Set(Add(tblPr, kEl_jc), kAttr_val, u"left");
  Width(tblPr, kEl_tblInd, t->edges.empty() ? 0 : t->edges.front());
  CWpxDomNode* borders = Add(tblPr, kEl_tblBorders);
  // The order is shared with borderWidths and borderColors, and its first four entries with the
  // margins. It is also the order the schema asks for in both elements.
  static constexpr std::int32_t kSides[] = {kEl_top, kEl_left, kEl_bottom, kEl_right, kEl_insideH, kEl_insideV};
  for (std::size_t s = 0; s < 6; ++s) Border(borders, kSides[s], t->borderWidths[s], t->borderColors[s], u"none");
  Set(Add(tblPr, kEl_tblLayout), kAttr_type, u"fixed");
  CWpxDomNode* mar = Add(tblPr, kEl_tblCellMar);
  for (std::size_t s = 0; s < 4; ++s) Width(mar, kSides[s], t->margins[s]);
  CWpxDomNode* grid = Add(m_container, kEl_tblGrid);
  // Each column is the distance between neighbouring edges: edges -100, 1900, 5000 give an indent
  // of -100 and columns of 2000 and 3100.
  for (std::size_t i = 1; i < t->edges.size(); ++i) SetInt(Add(grid, kEl_gridCol), kAttr_w, t->edges[i] - t->edges[i - 1]);
  WriteTableRowStart();
}

void CWpxExporter::WriteTableRowStart() {
  CETable* t = m_tables.current;
  if (m_container == nullptr || t == nullptr || t->row >= t->rows) return;
  const bool revised = FindRowRevision();
  std::int32_t height = 0;
  std::uint32_t rowFlags = 0, format = 0;
  // The row takes the greatest height and the union of the flags of its cells' formats. Neighbours
  // sharing a format are read once, so formats 3, 3, 5 cost two reads.
  for (std::uint32_t c = 0; c < t->columns; ++c) {
    const ExportCell& cell = t->Cell(t->row, c);
    if (cell.format == format) continue;
    format = cell.format;
    const ExportCellFormat& f = t->FormatOf(cell);
    height = std::max<std::int32_t>(height, f.RowHeight());
    rowFlags |= f.RowFlags();
  }
  std::int64_t before = 0, beforeWidth = 0, after = 0, afterWidth = 0;
  const ExportCell& firstCell = t->Cell(t->row, 0);
  const ExportCell& lastCell = t->Cell(t->row, t->columns - 1);
  // Grid columns left free before the row. With edges 0, 1000, 3000, 4500 and a first cell
  // starting at 1000, one column of width 1000 is skipped; an edge not in the list skips none.
  if (const std::int64_t i = EdgeIndex(*t, firstCell.left); i >= 0) {
    before = i;
    beforeWidth = firstCell.left - t->edges.front();
    if (beforeWidth < 0) before = beforeWidth = 0;
  }
  // The same on the right: in that grid a last cell ending at 3000 has index 2, so 4 - 1 - 2 = 1
  // column of width 1500 follows it.
  if (const std::int64_t j = EdgeIndex(*t, lastCell.Right()); j >= 0) {
    after = static_cast<std::int64_t>(t->edges.size()) - 1 - j;
    afterWidth = t->edges.back() - lastCell.Right();
    if (afterWidth < 0) after = afterWidth = 0;
  }
  // Opened before the w:tr is added, so that the control wraps the row and AdvanceTableCell can
  // close it once it has left the row.
  if (CWpxDomNode* content = exp::OpenStructuralControl(*this, m_container, exp::kSdtRow, firstCell.first, m_tables.depth))
    m_container = content;
  m_container = Add(m_container, kEl_tr);
  const bool any = (rowFlags & 0xA) || before > 0 || after > 0 || height > 0 || revised;
  if (any) {
    CWpxDomNode* trPr = Add(m_container, kEl_trPr);
    if (rowFlags & 0x2) Add(trPr, kEl_cantSplit);
    if (rowFlags & 0x8) Add(trPr, kEl_tblHeader);
    if (before > 0) {
      SetInt(Add(trPr, kEl_gridBefore), kAttr_val, before);
      Width(trPr, kEl_wBefore, beforeWidth);
    }
    if (after > 0) {
      SetInt(Add(trPr, kEl_gridAfter), kAttr_val, after);
      Width(trPr, kEl_wAfter, afterWidth);
    }
    if (height > 0) {
      CWpxDomNode* h = Add(trPr, kEl_trHeight);
      SetInt(h, kAttr_val, height);
      Set(h, kAttr_hRule, u"atLeast");
    }
    // The row's change follows the other row properties.
    CETable::RowRevision& rev = t->rowRevision;
    if (rev.flags & CETable::RowRevision::kInserted) WriteRevisionMark(trPr, kEl_ins, rev.insertAuthor, rev.insertDate);
    if (rev.flags & CETable::RowRevision::kDeleted) WriteRevisionMark(trPr, kEl_del, rev.deleteAuthor, rev.deleteDate);
    // Cleared once written, so the marks are not carried into another row.
    rev = {};
  }
  WriteTableCellStart();
}

void CWpxExporter::WriteTableCellStart() {
  CETable* t = m_tables.current;
  if (m_container == nullptr || t == nullptr) return;
  m_flags |= kInCell;
  const ExportCell& c = t->Current();
  const ExportCellFormat& g = t->FormatOf(c);
  // A cell control has to enclose the w:tc, so it opens first and its content becomes the parent
  // of the cell.
  if (!c.Empty())
    if (CWpxDomNode* content = exp::OpenStructuralControl(*this, m_container, exp::kSdtCell, c.first, m_tables.depth))
      m_container = content;
  m_container = Add(m_container, kEl_tc);
  CWpxDomNode* tcPr = Add(m_container, kEl_tcPr);
  Width(tcPr, kEl_tcW, c.width);
  if (c.span > 1) SetInt(Add(tcPr, kEl_gridSpan), kAttr_val, c.span);
  if (c.flags & (ExportCell::kContinuesAbove | ExportCell::kContinuedBelow)) {
    // Only the topmost cell of a vertical merge restarts it. Over three merged rows the values are
    // restart, continue, continue.
    const bool restart = (c.flags & ExportCell::kContinuedBelow) && !(c.flags & ExportCell::kContinuesAbove);
    Set(Add(tcPr, kEl_vMerge), kAttr_val, restart ? u"restart" : u"continue");
  }

  // Borders: a side equal to the table border that applies is left to the table.
  using F = ExportCellFormat;
  enum : std::size_t { kTop, kLeft, kBottom, kRight, kInsideH, kInsideV };
  const bool firstRow = t->row == 0, lastRow = t->row + 1 == t->rows, firstColumn = t->column == 0;
  // A cell merged rightwards touches the table's right edge when every column from it to the last
  // but one is joined to the next. In the last column the loop does not run and the answer is yes.
  bool reachesEnd = true;
  for (std::uint32_t k = t->column; k + 1 < t->columns && reachesEnd; ++k)
    reachesEnd = (t->Cell(t->row, k).flags & ExportCell::kStartsRight) != 0;
  struct SideValue {
    std::int32_t element;
    F::Side side;
    std::size_t applies;
    bool always;
  };
  // Each side is compared with the table border that would apply there: the outer one at the
  // table's rim, the inside one elsewhere. A table directly above or below forces the facing side
  // to be written even when equal.
  const SideValue sides[] = {
      {kEl_top, F::kTop, firstRow ? kTop : kInsideH, firstRow && (t->flags & CETable::kTableJustBefore)},
      {kEl_left, F::kLeft, firstColumn ? kLeft : kInsideV, false},
      {kEl_bottom, F::kBottom, lastRow ? kBottom : kInsideH, lastRow && (t->flags & CETable::kTableJustAfter)},
      {kEl_right, F::kRight, reachesEnd ? kRight : kInsideV, false},
  };
  CWpxDomNode* tcBorders = nullptr;
  for (const SideValue& s : sides) {
    const std::uint32_t width = exp::BorderEighths(g.BorderWidth(s.side));
    // An absent border counts as colour 0, so a leftover colour on a side of width 0 makes no
    // difference.
    const std::uint32_t color = width ? g.BorderColor(s.side) : 0;
    if (!s.always && width == t->borderWidths[s.applies] && color == t->borderColors[s.applies]) continue;
    if (tcBorders == nullptr) tcBorders = Add(tcPr, kEl_tcBorders);
    Border(tcBorders, s.element, width, color, u"nil");
  }
  WriteShading(tcPr, g.Background());

  // Left and right margins include the cell's own border, with negative widths counted as 0: a
  // margin of 100 with a border of 15 gives 115, and with -1 it stays 100.
  const std::int64_t margins[4] = {
      g.Margin(F::kTop), std::int64_t{g.Margin(F::kLeft)} + std::max<std::int16_t>(g.BorderWidth(F::kLeft), 0),
      g.Margin(F::kBottom), std::int64_t{g.Margin(F::kRight)} + std::max<std::int16_t>(g.BorderWidth(F::kRight), 0)};
  static constexpr std::int32_t kMarginElements[] = {kEl_top, kEl_left, kEl_bottom, kEl_right};
  CWpxDomNode* tcMar = nullptr;
  for (std::size_t s = 0; s < 4; ++s) {
    if (margins[s] == std::int64_t{t->margins[s]}) continue;
    if (tcMar == nullptr) tcMar = Add(tcPr, kEl_tcMar);
    Width(tcMar, kMarginElements[s], margins[s]);
  }
  static constexpr const char16_t* kAlign[] = {u"top", u"center", u"bottom"};
  if (g.VerticalAlignment() < 3) Set(Add(tcPr, kEl_vAlign), kAttr_val, kAlign[g.VerticalAlignment()]);

  if ((c.name | c.formula | c.numberFormat) != 0 || c.valueType != 0) {
    CWpxDomNode* ext =
        tcPr ? tcPr->AddChild(static_cast<std::uint32_t>(kEl_tcPr), static_cast<std::uint32_t>(kNs_qm26), true) : nullptr;
    if (ext != nullptr) {
      static const std::vector<std::u16string> kNone;
      // Without a string list the ids all fall outside the empty one, so the texts are left out
      // while the value type is still written.
      const std::vector<std::u16string>& strings = m_cellStrings ? *m_cellStrings : kNone;
      CellText(ext, kEl_name, c.name, strings);
      CellText(ext, kEl_f, c.formula, strings);
      CellText(ext, kEl_numFmt, c.numberFormat, strings);
      if (c.valueType != 0) {
        CWpxDomNode* type = ext->AddChild(static_cast<std::uint32_t>(kEl_t), static_cast<std::uint32_t>(kNs_qm26), true);
        if (type && type->Element())
          SetAttributeInt(*type->Element(), static_cast<std::uint32_t>(kAttr_val), c.valueType, u"qm26", 4);
      }
    }
  }
}

// Leaves the finished cell and moves on until a cell with text, or the end of the outermost table,
// is reached; cells without text are filled on the way. Returns true when at least one table
// ended.
bool CWpxExporter::AdvanceTableCell() {
  exp::TableState& s = m_tables;
  if (m_container == nullptr || s.current == nullptr) return false;
  bool ended = false;
  bool skipped = false;
  for (;;) {
    CETable* t = s.current;
    // A cell covered by its left neighbour never got a w:tc, so after passing one there is no
    // element to climb out of and no control to close.
    if (!skipped) {
      m_container = Up(m_container);
      m_flags &= ~kInCell;
      CloseControlAround(*this, exp::kSdtCell, s.depth);
    }
    skipped = false;
    if (t->column + 1 < t->columns) {
      ++t->column;
      ExportCell& cell = t->Current();
      s.currentCellEnd = cell.last;
      if (cell.flags & ExportCell::kContinuesLeft) {
        skipped = true;
        continue;
      }
      WriteTableCellStart();
      if (!cell.Textless()) break;
      WriteEmptyParagraph(m_container);
      continue;
    }
    // The row ends.
    m_container = Up(m_container);
    CloseControlAround(*this, exp::kSdtRow, s.depth);
    if (t->row + 1 < t->rows) {
      ++t->row;
      t->column = 0;
      const ExportCell& cell = t->Current();
      s.currentCellEnd = cell.last;
      WriteTableRowStart();
      if (!cell.Textless()) break;
      WriteEmptyParagraph(m_container);
      continue;
    }
    // The table ends.
    ended = true;
    m_container = Up(m_container);
    // A control around a whole table belongs to the level outside it, hence the depth less one.
    CloseControlAround(*this, exp::kSdtBlock, s.depth - 1, t->last);
    const std::uint32_t depth = s.depth;
    CETable* next = t->next;
    // This level's slot moves to the next sibling and the deeper slots to its chain of first
    // children, with null below the last. EnterTableAt and SetNextNestedStart find the next table
    // there.
    for (std::uint32_t d = depth; d < s.slots.size(); ++d) {
      s.slots[d] = next;
      next = next ? next->firstChild : nullptr;
    }
    s.depth = depth - 1;
    if (s.depth == 0) {
      s.current = nullptr;
      s.currentCellEnd = 0;
      s.nextTableStart = t->next ? t->next->first : 0;
      return true;
    }
    s.current = t->parent;
    s.currentCellEnd = s.current->Current().last;
    // Text remains in the enclosing cell if it ends after the last paragraph written: an end of 50
    // against 49 stops here, while 50 against 50 lets the loop close that cell as well.
    if (s.currentCellEnd > m_paragraphLast) break;
    // The enclosing cell must end with a paragraph.
    WriteEmptyParagraph(m_container);
  }
  // A table nested in the cell now current starts where the story writer will enter it.
  SetNextNestedStart();
  return ended;
}

}  // namespace ql

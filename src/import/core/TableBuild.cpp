// TableBuild.cpp - a table's start, rows, cells and end as the content pass meets them, and
// the records its finished tree leaves in the story.
#include "import/core/TableBuild.h"

#include <algorithm>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/CellFieldSteps.h"
#include "import/core/RevisionMarks.h"
#include "import/core/TableStyles.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

bool Usable(const TableInfo& info) {
  if (info.rowCount == 0 || info.rowGroups.empty()) return false;
  return std::none_of(info.rowGroups.begin(), info.rowGroups.end(), [](const RowGroup& g) { return g.cellsPerRow == 0; });
}

// The permission ranges waiting for a column of this row take the cell of that column.
void ServePendingColumns(CTable& t, TableRow& row) {
  auto& list = t.m_pendingPermissions;
  if (list.empty() && t.m_nextPermissionColumn == 0) return;
  std::uint32_t count = 0;
  for (const TableCell& cell : row.cells) {
    if (cell.flags & tbl::kHMergeContinue) continue;
    ++count;
    while (!list.empty() && count == t.m_nextPermissionColumn) {
      const std::shared_ptr<CRangePermission> r = list.front();
      list.erase(list.begin());
      if (r->m_state != CRangePermission::kClosed) {
        r->m_start = cell.First() - 1;
        r->m_end = cell.Last();
      }
      while (!list.empty() && list.front()->m_state == CRangePermission::kClosed) list.erase(list.begin());
      if (list.empty()) break;
      const std::uint32_t next = static_cast<std::uint32_t>(std::max(list.front()->m_firstColumn, 0)) + 1;
      if (next < count) {
        list.front()->m_editor = 0;
        list.erase(list.begin());
        if (list.empty()) break;
        t.m_nextPermissionColumn = static_cast<std::uint32_t>(std::max(list.front()->m_firstColumn, 0)) + 1;
      } else {
        t.m_nextPermissionColumn = next;
      }
    }
  }
  list.clear();
  t.m_nextPermissionColumn = 0;
}

// Blocks are cut between rows, and a table holding nested tables only around it whole:
// positions inside a block are u16. A table or row too long for one block keeps its text as
// paragraphs without table records.
bool FitsInBlocks(const CTable& t) {
  const auto span = [](std::uint32_t first, std::uint32_t last) { return last >= first ? last - first + 1 : 0; };
  if (!t.m_nested.empty() && span(t.m_first, t.m_last) > CStory::kMaxBlockCut) return false;
  for (const TableRow& row : t.m_rows)
    if (!row.cells.empty() && span(row.cells.front().First(), row.cells.back().Last()) > CStory::kMaxBlockCut) return false;
  return true;
}

std::uint32_t CellsOfFirstGroup(const CTable& t) {
  return t.m_nextGroup < t.m_info.rowGroups.size() ? t.m_info.rowGroups[t.m_nextGroup].cellsPerRow : 0;
}

}  // namespace

bool BeginTable(TableContext& context, std::uint32_t position) {
  CWpxImporter& importer = *context.importer;
  StructureState& st = importer.m_structure;
  Parsers::Element* element = WalkState(importer).Top().element;
  // Tables are met in the order the structure pass recorded them: the search starts behind
  // the last one taken.
  std::size_t i = st.nextTable;
  while (i < st.tables.size() && st.tables[i].table != element) ++i;
  if (i == st.tables.size()) return false;
  st.nextTable = i + 1;
  TableInfo& info = st.tables[i];
  // The finished tree is walked recursively: tables nested deeper than this keep their text
  // in the cell around them without a table of their own.
  constexpr std::uint32_t kMaxNesting = 64;
  if (!Usable(info) || context.depth >= kMaxNesting) return false;

  // The width between the margins of the section the table is in, as at a paragraph end: a
  // table before the story's first paragraph mark would otherwise see none.
  UpdateAvailableTextWidth(importer);
  CTable* parent = context.current;
  std::shared_ptr<CTable> table;
  if (!parent) {
    table = std::make_shared<CTable>(&importer, context.story, nullptr, 0, 0,
                                     static_cast<std::uint32_t>(std::max(importer.m_availableWidth, 0)));
    context.root = table;
    context.depth = 1;
    context.flags = 0;
  } else {
    const std::uint32_t row = parent->m_rowCount > 0 ? parent->m_rowCount - 1 : 0;
    const std::uint32_t cell = parent->m_nesting > 0 ? parent->m_nesting - 1 : 0;
    table = std::make_shared<CTable>(&importer, context.story, parent, row, cell,
                                     static_cast<std::uint32_t>(std::max(importer.m_availableWidth, 0)));
    parent->m_nested.push_back(table);
    if (TableCell* c = parent->CurrentCell()) c->flags |= tbl::kNested;
    if (TableRow* r = parent->CurrentRow()) r->flags |= tbl::kNested;
    parent->m_flags |= tbl::kNested;
    ++context.depth;
  }
  context.current = table.get();
  table->m_info = std::move(info);
  table->m_info.level = parent ? parent->m_info.level + 1 : 1;
  table->m_first = position + 1;
  importer.m_paragraphFormat = importer.m_defaultParagraphFormat;
  importer.m_characterFormat = importer.m_defaultCharacterFormat;
  return true;
}

void BeginRow(CTable& t, std::uint32_t position) {
  CWpxImporter& importer = *t.m_importer;
  t.m_flags |= tbl::kRowOpen;
  t.m_rowStart = position;
  if (t.m_rowCount > 0) {
    FinishRow(t);
    importer.m_paragraphFormat = t.m_tableParagraphFormat;
    importer.m_characterFormat = t.m_tableCharacterFormat;
    t.m_tableProps = t.m_baseTableProps;
    t.m_rowProps = t.m_baseRowProps;
    t.m_cellProps = t.m_baseCellProps;
  } else {
    t.m_tableParagraphFormat = importer.m_paragraphFormat;
    t.m_tableCharacterFormat = importer.m_characterFormat;
    t.m_formatsSaved = true;
    t.m_baseTableProps = t.m_tableProps;
    t.m_baseRowProps = t.m_rowProps;
    t.m_baseCellProps = t.m_cellProps;
  }
  t.m_rows.emplace_back();
  TableRow& row = t.m_rows.back();
  t.m_nesting = 0;
  t.m_vBandBit = 128;
  t.m_vBandCount = 0;

  const TableProperties& tp = t.m_tableProps;
  RowProperties& rp = t.m_rowProps;
  rp.look = tp.look;
  rp.fixedLayout = tp.fixedLayout;
  rp.rightToLeft = tp.rightToLeft;
  rp.columnBandSize = tp.columnBandSize;
  rp.rowBandSize = tp.rowBandSize;
  rp.indent = tp.indent;
  if (rp.alignment < 0) rp.alignment = static_cast<std::int32_t>(tp.alignment);
  rp.borders = tp.borders;
  rp.margins = tp.margins;
  rp.shading = tp.shading;
  rp.conditions = 0;
  if (t.m_rowCount == 0) row.flags |= tbl::kFirstRow;
  ++t.m_rowCount;
  if (t.m_rowCount == t.m_info.rowCount) row.flags |= tbl::kLastRow;
  ApplyRowConditions(t, row);
}

void BeginCell(CTable& t, std::uint32_t position) {
  CWpxImporter& importer = *t.m_importer;
  t.m_flags |= tbl::kCellOpen;
  TableRow* row = t.CurrentRow();
  if (!row) {
    // A cell outside a row: the structure pass counts only cells of rows, so this cannot be
    // met; keep the tree consistent anyway.
    t.m_rows.emplace_back();
    row = &t.m_rows.back();
  }
  if (row->cells.empty()) {
    CellProperties& cp = t.m_cellProps;
    cp.conditions = t.m_rowProps.conditions;
    for (std::size_t i = 0; i < 4; ++i)
      if (cp.margins[i] == kNotSet) cp.margins[i] = t.m_rowProps.margins[i];
    t.m_rowBaseCellProps = cp;
    t.m_rowBaseCellProps.cellsInRow = CellsOfFirstGroup(t);
  } else {
    t.m_cellProps = t.m_rowBaseCellProps;
  }
  importer.m_paragraphFormat = t.m_tableParagraphFormat;
  importer.m_characterFormat = t.m_tableCharacterFormat;
  row->cells.emplace_back();
  TableCell& cell = row->cells.back();
  cell.SetFirst(position + 1);
  ++t.m_nesting;
  ++t.m_cellsBegun;
  if (t.m_nesting == t.m_rowBaseCellProps.cellsInRow) cell.flags |= tbl::kLastCell;
  ApplyCellConditions(t, cell);
}

void EndCell(CWpxImporter& importer) {
  CStory& story = *importer.m_story;
  TableContext& context = story.m_tables;
  // The empty paragraph that must close a cell after a nested table leaves no mark.
  const std::uint32_t p = context.afterTable;
  if (p != 0 && story.TextLength() == p + 1) story.DeleteRange(p + 1, p + 1, 0, 0);
  context.afterTable = 0;
  CTable* t = context.current;
  if (t) {
    if (TableCell* cell = t->CurrentCell()) CompleteCellFormula(importer, *t, *cell);
    t->m_flags &= ~tbl::kCellOpen;
    if (TableCell* cell = t->CurrentCell()) {
      cell->SetLast(story.TextLength());
      cell->flags |= t->m_cellProps.mergeBits;
      t->m_finishedCells.push_back(t->m_cellProps);
    }
  }
  HandCellEndToFields(importer, story.TextLength());
  RestoreHandler(importer);
}

void EndRow(CTable& t) {
  TableRow* row = t.CurrentRow();
  if (row) {
    ServePendingColumns(t, *row);
    CStory& story = *t.m_story;
    if (!story.m_revisions.empty() && !row->cells.empty()) {
      std::uint32_t rowFirst = row->cells.front().First() - 1;
      for (const TableCell& cell : row->cells) rowFirst = std::min({rowFirst, cell.First() - 1, cell.Last()});
      std::uint32_t index = story.RevisionScanStart(rowFirst);
      for (std::uint32_t c = 0; c < row->cells.size(); ++c) {
        const TableCell& cell = row->cells[c];
        index = story.FinishRevisionRanges(cell.First() - 1, cell.Last(), t.m_info.level, c + 1, index);
      }
    }
    AddRowRevisions(t);
    // The outermost table's later rows, and the tables nested in them, begin behind this row.
    if (!t.m_parent && !story.m_revisions.empty() && !row->cells.empty()) story.SettleRevisionRanges(row->cells.back().Last());
    if (TableCell* cell = t.CurrentCell()) cell->flags |= tbl::kLastCell;
  }
  t.m_flags &= ~tbl::kRowOpen;
  if (t.m_nextGroup < t.m_info.rowGroups.size() && t.m_info.rowGroups[t.m_nextGroup].lastRow == t.m_rowCount)
    ++t.m_nextGroup;
}

void EndTable(TableContext& context, std::uint32_t position) {
  CTable* t = context.current;
  if (!t) return;
  t->m_last = position;
  if (TableRow* row = t->CurrentRow()) row->flags |= tbl::kLastRow;
  FinishRow(*t);
  if (t->m_flags & tbl::kHMergeContinue) MergeHorizontally(*t);
  context.flags |= t->m_flags;
  if (context.depth > 1 && t->m_parent) {
    context.current = t->m_parent;
    --context.depth;
    return;
  }
  CTable& root = *context.root;
  LayoutColumns(root);
  if (context.flags & tbl::kVMergeContinue) MergeVertically(root);
  if (context.flags & tbl::kFormulaDirections) MarkNumericCells(root);
  if (FitsInBlocks(root)) {
    FinalizeCellFormats(root);
    WriteTable(root);
  }
  context.root.reset();
  context.current = nullptr;
  context.depth = 0;
  context.flags = 0;
}

void FinalizeCellFormats(CTable& t) {
  CStory& story = *t.m_story;
  std::vector<std::uint32_t> map(t.m_formats.size() + 1, 0);
  for (TableRow& row : t.m_rows)
    for (TableCell& cell : row.cells) {
      const std::uint16_t local = cell.Format();
      if (local == 0 || local > t.m_formats.size()) continue;
      if (map[local] == 0) map[local] = FindOrAddRecord80(&story.m_tables.tableProps, &story.m_tables.tablePropsIndex, t.m_formats[local - 1]);
      cell.SetFormat(static_cast<std::uint16_t>(std::min<std::uint32_t>(map[local], 0xFFFF)));
    }
  t.m_formats.clear();
  for (const auto& nested : t.m_nested) FinalizeCellFormats(*nested);
}

void WriteTable(CTable& t) {
  TableContext& context = t.m_story->m_tables;
  // A long table's records come in at once: room for them in one step rather than through
  // the doublings of the vectors, each of which copies and touches fresh memory.
  std::size_t cells = 0;
  for (const TableRow& row : t.m_rows) cells += row.cells.size();
  const auto makeRoom = [](auto& v, std::size_t more) {
    if (v.size() + more > v.capacity()) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
  };
  makeRoom(context.tables, t.m_rows.size());
  makeRoom(context.cells, cells);
  std::vector<bool> written(t.m_nested.size(), false);
  std::size_t walk = 0;
  const auto writeNestedOf = [&](TableRow& row) {
    if (t.m_nested.empty() || row.cells.empty()) {
      row.flags &= ~tbl::kNested;
      return;
    }
    const std::uint32_t first = row.cells.front().First(), last = row.cells.back().Last();
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
      std::size_t k = pass == 0 ? walk : 0;
      for (; k < t.m_nested.size() && t.m_nested[k]->m_last <= last; ++k) {
        if (written[k] || t.m_nested[k]->m_first < first) continue;
        written[k] = true;
        found = true;
        WriteTable(*t.m_nested[k]);
      }
      if (pass == 0) walk = k;
    }
    if (!found) row.flags &= ~tbl::kNested;
  };
  for (std::size_t r = 0; r < t.m_rows.size();) {
    std::size_t end = r + 1;
    // A record holds rows x columns cells: a joined row of another width starts a record.
    while (end < t.m_rows.size() && (t.m_rows[end].flags & tbl::kJoinedAbove) &&
           t.m_rows[end].cells.size() == t.m_rows[r].cells.size())
      ++end;
    TableRow& head = t.m_rows[r];
    if (!head.cells.empty()) {
      TableRecord record;
      record.rows = static_cast<std::uint32_t>(end - r);
      record.columns = static_cast<std::uint32_t>(head.cells.size());
      record.firstCell = static_cast<std::uint32_t>(context.cells.size());
      record.endCell = record.firstCell + record.rows * record.columns;
      record.nested = t.m_info.level > 1 ? 1 : 0;
      context.tables.push_back(record);
      for (std::size_t k = r; k < end; ++k)
        for (const TableCell& cell : t.m_rows[k].cells) context.cells.push_back(cell.record);
      for (std::size_t k = r; k < end; ++k)
        if (t.m_rows[k].flags & tbl::kNested) writeNestedOf(t.m_rows[k]);
    }
    r = end;
  }
}

}  // namespace ql

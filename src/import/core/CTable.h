// CTable.h - one table being imported: its properties as read, its rows and cells with the
// character range of every cell, the column grid, the cells' format records and the tables
// nested in its cells. The story sees its character range, its nesting, the permission
// ranges waiting for its columns and the table around it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "hostdoc/CRangePermission.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/RecordLists.h"
#include "hostdoc/StoryRecords.h"
#include "import/core/AttributeReaders.h"
#include "import/core/ImportFormats.h"
#include "import/core/RevisionMarks.h"
#include "import/core/StructurePass.h"

namespace ql {

class CStory;
class CWpxImporter;
struct StyleRecord;

// Table flags; a row's flags hold its cells' flags too.
namespace tbl {
inline constexpr std::uint32_t kHMergeStart = 0x1, kHMergeContinue = 0x2, kVMergeStart = 0x4, kVMergeContinue = 0x8;
inline constexpr std::uint32_t kFirstCell = 0x10, kLastCell = 0x20, kNested = 0x40, kMergedAway = 0x80;
inline constexpr std::uint32_t kCellOpen = 0x100, kSplit = 0x200;
inline constexpr std::uint32_t kFirstRow = 0x400, kLastRow = 0x800, kCannotSplit = 0x1000, kHeaderRow = 0x2000;
inline constexpr std::uint32_t kJoinedAbove = 0x4000, kJoinedBelow = 0x8000, kRowDeleted = 0x20000, kRowOpen = 0x40000;
inline constexpr std::uint32_t kFormulaDirections = 0xF00000;
}  // namespace tbl

// Table alignment: the index in "center", "end", "left", "right", "start".
inline constexpr std::uint32_t kTableCenter = 0, kTableEnd = 1, kTableLeft = 2, kTableRight = 3, kTableStart = 4;
inline constexpr std::int32_t kNotSet = static_cast<std::int32_t>(0x80000000u);
inline constexpr std::size_t kConditions = 13;

// Vertical alignment: the index in "both", "bottom", "center", "top".
inline constexpr std::uint32_t kVAlignBottom = 1, kVAlignCenter = 2, kVAlignTop = 3;

struct GridColumn {
  std::uint32_t declared = 0;   // the w:gridCol value, 0 for a column added later
  std::uint32_t width = 0;      // effective
  std::uint32_t rightEdge = 0;  // running sum of the effective widths
};

// Margins in the order left, top, right, bottom.
using Margins = std::array<std::int32_t, 4>;

// One border set per table-style condition, no side given.
inline std::array<BorderSet, kConditions> UnsetConditionalBorders() {
  return {BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven},
          BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven},
          BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven}, BorderSet{kBorderNotGiven},
          BorderSet{kBorderNotGiven}};
}

// A table's or cell's border set per table-style condition. The copies a table makes of its
// row and cell properties, several per cell, share one set until a copy changes it; tables
// without a style of conditional borders never make one.
class ConditionalBorderSets {
public:
  const BorderSet& operator[](std::size_t condition) const { return m_sets ? (*m_sets)[condition] : Unset()[condition]; }
  // The set of the condition, this copy's own.
  BorderSet& Mutable(std::size_t condition) {
    if (!m_sets) m_sets = std::make_shared<Sets>(UnsetConditionalBorders());
    else if (m_sets.use_count() > 1) m_sets = std::make_shared<Sets>(*m_sets);
    return (*m_sets)[condition];
  }

private:
  using Sets = std::array<BorderSet, kConditions>;
  static const Sets& Unset() {
    static const Sets unset = UnsetConditionalBorders();
    return unset;
  }
  std::shared_ptr<Sets> m_sets;
};

inline ShadingRecord UnsetShading() {
  ShadingRecord s;
  s.pattern = kBorderNotGiven;
  return s;
}

struct TableProperties {
  std::uint32_t style = 0;  // 1-based table style, 0 none
  std::uint32_t look = 0x4A0;
  std::uint8_t fixedLayout = 0;
  std::uint8_t rightToLeft = 0;
  std::uint32_t columnBandSize = 0;
  std::uint32_t rowBandSize = 0;
  std::int32_t indent = 0;
  std::uint32_t alignment = kTableStart;
  WidthValue preferredWidth{};
  std::uint32_t width = 0;  // the preferred width resolved
  BorderSet borders{kBorderNotGiven};
  ConditionalBorderSets conditionalBorders;
  std::uint32_t conditionalMask = 0;
  Margins margins{108, 0, 108, 0};
  ShadingRecord shading;
  std::int32_t firstCellMargin = -1;
};

struct RowProperties {
  std::uint32_t look = 0;
  std::uint8_t fixedLayout = 0;
  std::uint8_t rightToLeft = 0;
  std::uint32_t columnBandSize = 0;
  std::uint32_t rowBandSize = 0;
  std::int32_t indent = kNotSet;
  std::int32_t alignment = -1;
  WidthValue preferredWidth{};
  BorderSet borders{kBorderNotGiven};
  Margins margins{kNotSet, kNotSet, kNotSet, kNotSet};
  ShadingRecord shading = UnsetShading();
  WidthValue widthBefore{};
  WidthValue widthAfter{};
  std::uint32_t gridBefore = 0;
  std::uint32_t gridAfter = 0;
  std::uint32_t conditions = 0;
  std::int32_t height = 0;  // twips, negative for an exact height
  std::uint8_t cannotSplit = 0;
  std::uint8_t headerRow = 0;
};

struct CellProperties {
  WidthValue preferredWidth{};
  BorderSet borders{kBorderNotGiven};
  ConditionalBorderSets conditionalBorders;
  std::uint32_t conditionalMask = 0;
  Margins margins{kNotSet, kNotSet, kNotSet, kNotSet};
  ShadingRecord shading = UnsetShading();
  std::uint32_t conditions = 0;
  std::uint32_t gridSpan = 1;
  std::uint32_t verticalAlignment = kVAlignTop;
  std::uint32_t mergeBits = 0;
  std::uint32_t verticalBand = 0;
  std::uint32_t cellsInRow = 0;
};

// The host's 80-byte cell format.
namespace cellfmt {
inline constexpr std::size_t kBorderWidth = 0, kMargin = 8, kBackground = 16, kVAlign = 20, kRowBits = 21,
                             kHeight = 22, kBorderColor = 32;
// Sides in the record's order.
inline constexpr std::size_t kLeft = 0, kTop = 1, kRight = 2, kBottom = 3;
inline constexpr std::uint32_t kAutoColor = 0x40000000, kNoBackground = 0x50000000;
}  // namespace cellfmt

Record80 CellFormatTemplate();

struct TableCell {
  CellRecord record;  // the host cell record, written out as it stands
  std::uint32_t flags = 0;
  std::uint32_t gridSpan = 1;
  WidthValue preferredWidth{};

  std::uint32_t First() const { return record.First(); }
  std::uint32_t Last() const { return record.Last(); }
  void SetFirst(std::uint32_t v) { record.SetFirst(v); }
  void SetLast(std::uint32_t v) { record.SetLast(v); }
  // The first grid column, then the left edge in twips.
  std::uint32_t Left() const { return le::U32(record.bytes, 8); }
  void SetLeft(std::uint32_t v) { le::PutU32(record.bytes, 8, v); }
  // The grid column after the cell, then the width in twips.
  std::uint32_t Width() const { return le::U32(record.bytes, 12); }
  void SetWidth(std::uint32_t v) { le::PutU32(record.bytes, 12, v); }
  std::uint16_t Format() const { return record.Props(); }
  void SetFormat(std::uint16_t v) { record.SetProps(v); }
  std::uint16_t MergeBits() const { return le::U16(record.bytes, 18); }
  void SetMergeBits(std::uint16_t v) { le::PutU16(record.bytes, 18, v); }
};

struct TableRow {
  std::vector<TableCell> cells;
  std::uint32_t flags = 0;
  std::uint32_t alignment = kTableStart;
  std::int32_t leftOffset = 0;
  std::int32_t rightToLeftOffset = 0;
  std::uint8_t rightToLeft = 0;
};

// Deletions that the merge passes make row by row while the rows behind the one they are at
// wait: those rows come down by everything deleted so far only when the passes reach them.
struct DeferredRowShifts {
  bool active = false;
  std::uint32_t from = 0;               // rows from here on are still to come down by `pending`
  std::uint32_t pending = 0;
  std::uint32_t lastFirst = 0;          // where the last deletion began
  std::vector<std::uint32_t> open;      // rows before `from` that a later deletion may still reach
};

class CTable {
public:
  CTable() = default;
  CTable(CWpxImporter* importer, CStory* story, CTable* parent, std::uint32_t rowIndex, std::uint32_t cellIndex,
         std::uint32_t availableWidth);

  // What the story reads.
  std::uint32_t m_first = 0;    // first character, 1-based
  std::uint32_t m_last = 0;     // story length when the table ended, 0 while it is open
  std::uint32_t m_nesting = 0;  // cells in the current row; permission ranges join only while it is at most 1
  std::vector<std::shared_ptr<CRangePermission>> m_pendingPermissions;  // by first column
  std::uint32_t m_nextPermissionColumn = 0;
  CTable* m_parent = nullptr;   // null at the outermost table

  CWpxImporter* m_importer = nullptr;
  CStory* m_story = nullptr;
  std::uint32_t m_rowInParent = 0;
  std::uint32_t m_cellInParent = 0;
  TableInfo m_info;
  std::size_t m_nextGroup = 0;  // the first row group of m_info not yet passed
  std::vector<std::shared_ptr<CTable>> m_nested;
  std::vector<TableRow> m_rows;
  std::uint32_t m_rowCount = 0;
  std::uint32_t m_cellsBegun = 0;  // over the whole table, the current one's 1-based number
  std::uint32_t m_flags = 0;
  std::vector<Record80> m_formats;  // local, 1-based from the cells
  Record80Index m_formatIndex;
  const StyleRecord* m_style = nullptr;
  std::vector<GridColumn> m_grid;
  std::uint32_t m_gridWidth = 0;
  std::uint32_t m_availableWidth = 0;
  std::uint32_t m_hBandBit = 32, m_hBandCount = 0;
  std::uint32_t m_vBandBit = 128, m_vBandCount = 0;
  TableProperties m_tableProps;
  RowProperties m_rowProps;
  CellProperties m_cellProps;
  TableProperties m_baseTableProps;
  RowProperties m_baseRowProps;
  CellProperties m_baseCellProps;
  CellProperties m_rowBaseCellProps;
  ParagraphFormat m_tableParagraphFormat;
  CharacterFormat m_tableCharacterFormat;
  bool m_formatsSaved = false;
  // The current cell's formats after its conditions: its paragraphs start from them when the
  // table has a style.
  ParagraphFormat m_cellParagraphFormat;
  CharacterFormat m_cellCharacterFormat;
  std::uint32_t m_rowStart = 0;
  std::vector<CellProperties> m_finishedCells;  // of the current row
  // The current row's deletion and insertion (import/core/RevisionMarks.h), written at its end.
  RevisionRange m_rowDeletion{.reserved = kNoRevisionId};
  RevisionRange m_rowInsertion{.reserved = kNoRevisionId};

  DeferredRowShifts m_rowShifts;  // see BeginRowShifts

  TableRow* CurrentRow() { return m_rows.empty() ? nullptr : &m_rows.back(); }
  TableCell* CurrentCell() {
    TableRow* r = CurrentRow();
    return r && !r->cells.empty() ? &r->cells.back() : nullptr;
  }
};

// After story characters first..last (1-based) were deleted: drops the nested tables inside
// the range and moves the table's, its rows' and its cells' positions down.
void AdjustForDeletedRange(CTable& table, std::uint32_t first, std::uint32_t last, std::uint32_t fieldId);
// The merge passes delete cell texts from the first row on and read only the rows up to the one
// they are at. Until EndRowShifts, AdjustForDeletedRange moves those rows at once and the rows
// behind them when ReachRow comes to them, with the positions deleting one by one gives. A
// table with nested tables, or with cells out of order, moves every row at every deletion.
void BeginRowShifts(CTable& table);
// Rows 0..r have their positions.
void ReachRow(CTable& table, std::size_t r);
// Row r, reached, was erased from the table.
void ForgetReachedRow(CTable& table, std::size_t r);
void EndRowShifts(CTable& table);
// Gives the nested tables to the cells that hold them again, after positions changed.
void RelocateNestedTables(CTable& table);

}  // namespace ql

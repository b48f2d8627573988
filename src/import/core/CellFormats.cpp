// CellFormats.cpp - the host's format record of a cell, from its borders, margins, shading
// and alignment and its row's values, and the edits the layout and merges make to it.
#include <algorithm>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/TableBuild.h"
#include "import/core/TextFlow.h"
#include "import/parts/DocumentParts.h"

namespace ql {
namespace {

// Turns a cell's properties into an 80-byte host format record and keeps a table's records without
// duplicates, so cells that look alike share one. BuildCellFormat settles each side's border
// through ChooseBorder, adds margins, fill, alignment and row values, and returns the record's
// index for the caller to store. ClearCellSides and CopyCellSides run on a cell that may already
// have a format: they edit a copy and file it as a record of its own, because other cells may use
// the old one. Indexes are 1-based, and 0 stands for the template.
struct Condition {
  std::uint32_t bit;
  std::size_t index;
};
// Conditions in the order they are visited; a later one overrides an earlier one.
constexpr Condition kConditionOrder[] = {{0x20, 0}, {0x10, 2}, {0x80, 1}, {0x40, 3}, {0x200, 4}, {0x100, 6},
                                         {0x800, 5}, {0x400, 7}, {0x4, 9},  {0x8, 8},  {0x1, 11}, {0x2, 10}};
// Follows the twelve condition slots 0 to 11 in conditionalBorders, and serves only as the last
// fallback.
constexpr std::size_t kWholeTable = 12;

// A border of style none counts as set, so a later condition can use it to override an earlier
// one's line.
bool IsSet(const Border& b) { return b.style != kBorderNotGiven; }

// Whether the condition's inner border (between cells) stands for the side.
bool TakesInner(std::size_t side, std::uint32_t bit, const CellProperties& props, const TableRow& row,
                const TableCell& cell, const CTable& table) {
  // An edge is inner when the neighbour across it falls under the same condition: a row condition
  // spans cells sideways, a column condition spans rows. Bands do both, the second way only inside
  // a band. With columnBandSize 2, the cell at verticalBand 1 takes the inner border on its right
  // and the one at 2 on its left. The table's outer edges never do.
  const bool rowCondition = bit == 0x800 || bit == 0x400;
  const bool hBand = bit == 0x20 || bit == 0x10;
  const bool vBand = bit == 0x80 || bit == 0x40;
  const bool colCondition = bit == 0x200 || bit == 0x100;
  const std::uint32_t colBand = table.m_tableProps.columnBandSize, rowBand = table.m_tableProps.rowBandSize;
  switch (side) {
    case BorderSet::kLeft:
      return !(cell.flags & tbl::kFirstCell) && (rowCondition || hBand || (vBand && props.verticalBand > 1));
    case BorderSet::kRight:
      return !(cell.flags & tbl::kLastCell) && (rowCondition || hBand || (vBand && props.verticalBand < colBand));
    case BorderSet::kTop:
      return !(row.flags & tbl::kFirstRow) && (colCondition || vBand || (hBand && table.m_hBandCount > 1));
    case BorderSet::kBottom:
      return !(row.flags & tbl::kLastRow) && (colCondition || vBand || (hBand && table.m_hBandCount < rowBand));
    default: return false;
  }
}

// Precedence is the cell's own border, then the last active condition that sets one, then the
// row's, then the whole table's.
Border ChooseBorder(std::size_t side, const CTable& table, const TableCell& cell, const CellProperties& props,
                    const RowProperties& rowProps, const TableRow& row) {
  Border chosen = props.borders[side];
  if (!IsSet(chosen)) {
    const std::size_t inner = side == BorderSet::kLeft || side == BorderSet::kRight ? BorderSet::kBar : BorderSet::kBetween;
    for (const Condition& c : kConditionOrder) {
      // The bit must be in both masks: the condition applies to the cell and is enabled for it.
      if (!(props.conditions & props.conditionalMask & c.bit)) continue;
      const Border& b = props.conditionalBorders[c.index][TakesInner(side, c.bit, props, row, cell, table) ? inner : side];
      if (IsSet(b)) chosen = b;
    }
  }
  // Style none also falls through to the row and table borders; it stays the result only if
  // neither of them sets the slot.
  if (!IsSet(chosen) || chosen.style == kBorderStyleNone) {
    std::size_t slot = side;
    switch (side) {
      case BorderSet::kLeft: slot = (cell.flags & tbl::kFirstCell) ? BorderSet::kLeft : BorderSet::kBar; break;
      case BorderSet::kRight: slot = (cell.flags & tbl::kLastCell) ? BorderSet::kRight : BorderSet::kBar; break;
      case BorderSet::kTop: slot = (row.flags & tbl::kFirstRow) ? BorderSet::kTop : BorderSet::kBetween; break;
      case BorderSet::kBottom: slot = (row.flags & tbl::kLastRow) ? BorderSet::kBottom : BorderSet::kBetween; break;
      default: break;
    }
    if (IsSet(rowProps.borders[slot])) chosen = rowProps.borders[slot];
    else if (IsSet(table.m_tableProps.conditionalBorders[kWholeTable][slot]))
      chosen = table.m_tableProps.conditionalBorders[kWholeTable][slot];
  }
  return chosen;
}

std::uint16_t AddLocal(CTable& table, const Record80& record) {
  const std::uint32_t i = FindOrAddRecord80(&table.m_formats, &table.m_formatIndex, record);
  // Capped, since a plain cast would wrap 0x10000 to 0, which means no format.
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(i, 0xFFFF));
}

}  // namespace

// Returns a copy, so callers can edit it without changing other cells.
Record80 CellFormatOf(const CTable& table, const TableCell& cell) {
  const std::uint16_t i = cell.Format();
  if (i == 0 || i > table.m_formats.size()) return CellFormatTemplate();
  return table.m_formats[i - 1];
}

// Besides returning the index, this sets flags on the row and may recolour the cell's text; it
// leaves the cell's own format index alone.
std::uint16_t BuildCellFormat(CTable& table, TableCell& cell, const CellProperties& props, TableRow& row) {
  Record80 r = CellFormatTemplate();
  CWpxImporter* importer = table.m_importer;
  const RowProperties& rowProps = table.m_rowProps;
  // Sides in the record's order (left, top, right, bottom) and their border-set slots.
  constexpr std::size_t kSlots[4] = {BorderSet::kLeft, BorderSet::kTop, BorderSet::kRight, BorderSet::kBottom};
  std::uint32_t widths[4] = {};
  for (std::size_t s = 0; s < 4; ++s) {
    const Border b = ChooseBorder(kSlots[s], table, cell, props, rowProps, row);
    const std::uint32_t w = IsSet(b) ? BorderWidthTwips(b, false) : 0;
    widths[s] = std::min<std::uint32_t>(w, 0xFFFF);
    le::PutU16(r, cellfmt::kBorderWidth + 2 * s, static_cast<std::uint16_t>(widths[s]));
    // A side without width keeps the template's colour.
    if (widths[s] == 0) continue;
    std::uint32_t colour = importer ? ResolveThemeColor(*importer, b.themeColor) : kColorAuto;
    // The theme colour wins; the border's own colour counts only when the theme gives none.
    if (colour == kColorAuto) colour = b.color == kColorAuto ? cellfmt::kAutoColor : b.color;
    le::PutU32(r, cellfmt::kBorderColor + 4 * s, colour);
  }
  const auto margin = [&](std::size_t i) { return props.margins[i] == kNotSet ? 0 : props.margins[i]; };
  const auto inner = [](std::int32_t m, std::uint32_t border) {
    // The left and right margins are stored less the border's width, never below zero: 108 with a
    // border of 10 gives 98, 5 with 10 gives 0. Top and bottom pass 0 and stay whole.
    const std::int64_t v = std::int64_t(m) - border;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 0xFFFF));
  };
  le::PutU16(r, cellfmt::kMargin + 0, inner(margin(0), widths[cellfmt::kLeft]));
  le::PutU16(r, cellfmt::kMargin + 2, inner(margin(1), 0));
  le::PutU16(r, cellfmt::kMargin + 4, inner(margin(2), widths[cellfmt::kRight]));
  le::PutU16(r, cellfmt::kMargin + 6, inner(margin(3), 0));

  const std::uint32_t background = importer ? ShadingColor(*importer, props.shading, cellfmt::kNoBackground) : cellfmt::kNoBackground;
  le::PutU32(r, cellfmt::kBackground, background);
  // A nonzero top byte means there is no plain RGB fill to measure.
  if ((background >> 24) == 0) {
    const std::uint64_t red = background & 0xFF, green = (background >> 8) & 0xFF, blue = (background >> 16) & 0xFF;
    // The weights add up to 0x1010101, so white gives 255 and a grey gives its own level. Pure
    // blue gives 29 and counts as dark, pure red gives 76 and does not.
    const std::uint64_t luma = (red * 5036060 + green * 9886846 + blue * 1920103) >> 24;
    // Dark fills get white automatic text, as the host shows them.
    if (luma <= 60 && table.m_story && cell.Last() >= cell.First()) table.m_story->SetRunColourInRange(cell.First(), cell.Last());
  }
  r[cellfmt::kVAlign] = props.verticalAlignment == kVAlignBottom ? 2 : props.verticalAlignment == kVAlignCenter ? 1 : 0;
  // Each choice has a bit for yes and another for no, so exactly one of each pair is set.
  std::uint8_t bits = 0;
  if (rowProps.cannotSplit) {
    row.flags |= tbl::kCannotSplit;
    bits |= 0x2;
  } else {
    bits |= 0x1;
  }
  if (rowProps.headerRow) {
    row.flags |= tbl::kHeaderRow;
    bits |= 0x8;
  } else {
    bits |= 0x4;
  }
  r[cellfmt::kRowBits] = bits;
  // Only the magnitude is kept, so -400 is stored as 400. Negating as unsigned also holds for the
  // lowest int32, whose negation would overflow.
  const std::uint32_t h = rowProps.height < 0 ? 0u - static_cast<std::uint32_t>(rowProps.height) : static_cast<std::uint32_t>(rowProps.height);
  le::PutU16(r, cellfmt::kHeight, static_cast<std::uint16_t>(std::min<std::uint32_t>(h, 0xFFFF)));
  return AddLocal(table, r);
}

// The low four mask bits clear a side's border and margin, the next four the border alone. Mask
// 0x21 clears the top with its margin and the left border only.
void ClearCellSides(CTable& table, TableCell& cell, std::uint32_t mask) {
  Record80 r = CellFormatOf(table, cell);
  // Sides by mask bit: top, left, bottom, right, and their record slots.
  constexpr std::size_t kSide[4] = {cellfmt::kTop, cellfmt::kLeft, cellfmt::kBottom, cellfmt::kRight};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t s = kSide[i];
    const bool withMargin = mask & (0x1u << i), borderOnly = mask & (0x10u << i);
    if (!withMargin && !borderOnly) continue;
    le::PutU16(r, cellfmt::kBorderWidth + 2 * s, 0);
    le::PutU32(r, cellfmt::kBorderColor + 4 * s, cellfmt::kAutoColor);
    if (withMargin) le::PutU16(r, cellfmt::kMargin + 2 * s, 0);
  }
  cell.SetFormat(AddLocal(table, r));
}

// Uses the same side order as ClearCellSides but higher mask bits, so one mask can carry both
// requests. Mask 0x21000 copies the top with its margin and the left border alone.
void CopyCellSides(CTable& table, TableCell& cell, std::uint32_t sourceIndex, std::uint32_t mask) {
  // An index that names no record leaves the cell as it is.
  if (sourceIndex == 0 || sourceIndex > table.m_formats.size()) return;
  Record80 r = CellFormatOf(table, cell);
  const Record80 src = table.m_formats[sourceIndex - 1];
  constexpr std::size_t kSide[4] = {cellfmt::kTop, cellfmt::kLeft, cellfmt::kBottom, cellfmt::kRight};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t s = kSide[i];
    const bool withMargin = mask & (0x1000u << i), borderOnly = mask & (0x10000u << i);
    if (!withMargin && !borderOnly) continue;
    le::PutU16(r, cellfmt::kBorderWidth + 2 * s, le::U16(src, cellfmt::kBorderWidth + 2 * s));
    le::PutU32(r, cellfmt::kBorderColor + 4 * s, le::U32(src, cellfmt::kBorderColor + 4 * s));
    if (withMargin) le::PutU16(r, cellfmt::kMargin + 2 * s, le::U16(src, cellfmt::kMargin + 2 * s));
  }
  cell.SetFormat(AddLocal(table, r));
}

}  // namespace ql

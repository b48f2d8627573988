// TableStyles.cpp - replaying a table style's token lists onto the table, row and cell being
// read, and the banding and position conditions that choose which of its lists apply.
#include "import/core/TableStyles.h"

#include <algorithm>

#include "import/core/CWpxImporter.h"
#include "import/core/TableReaders.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/StyleRecord.h"

namespace ql {
namespace {

using Cursor32 = const std::uint32_t*;

// Ties a condition bit to its place in the style's lists. The index is not the bit's position:
// band 1 horizontal is bit 0x20 but index 0, and the south-west corner is bit 0x1 but index 11, so
// the pairs have to be kept in step with the cond constants.
struct Condition {
  std::uint32_t bit;
  std::size_t index;  // in the style's per-condition lists
};
// Conditions in the order they are visited; a later one overrides an earlier one.
constexpr Condition kConditionOrder[] = {{0x20, 0}, {0x10, 2}, {0x80, 1}, {0x40, 3}, {0x200, 4}, {0x100, 6},
                                         {0x800, 5}, {0x400, 7}, {0x4, 9},  {0x8, 8},  {0x1, 11}, {0x2, 10}};

// The local index of a WordprocessingML token (either namespace), else -1.
std::int32_t Local(std::uint32_t token) {
  // The terminator is tested before the token is split, so that it can never be taken for a
  // namespace and an element index.
  if (token == kGroupEnd) return -1;
  // The upper 16 bits hold the namespace and the lower 16 the index within it. Callers switch on
  // the result, and the -1 of a foreign token falls to their default case, which ends the replay.
  return IsWNamespace(static_cast<std::int32_t>(token >> 16)) ? static_cast<std::int32_t>(token & 0xFFFF) : -1;
}

// A {token, value} entry's value; false at the list end.
bool TakeValue(Cursor32& c, Cursor32 end, std::uint32_t& value) {
  // A list that stops after an element name leaves value as it was, so callers return before using
  // it.
  if (c >= end) return false;
  value = *c++;
  return true;
}

// A group of {attribute, value} pairs through its terminator: the type and w of a width, the
// rule and value of a height. A group without a type is dxa.
struct Pairs {
  std::uint32_t type = kWidthDxa;
  std::int32_t w = 0;
  std::uint32_t rule = 0;  // atLeast
  std::uint32_t val = 0;
  // Tells a group with no pairs from one that states a zero width.
  bool any = false;
};
// False at a pair the group does not know (the application ends).
bool ReadPairs(Cursor32& c, Cursor32 end, Pairs& p) {
  // The cursor is shared with the caller and is left just behind the terminator, where the next
  // element begins. A list that ends inside the group, even between an attribute and its value,
  // still counts as read, with the pairs so far.
  while (c < end) {
    const std::uint32_t token = *c++;
    if (token == kGroupEnd) return true;
    if (c >= end) return true;
    const std::uint32_t value = *c++;
    p.any = true;
    switch (Local(token)) {
      case kAttr_type: p.type = value; break;
      case kAttr_w: p.w = static_cast<std::int32_t>(value); break;
      case kAttr_hRule: p.rule = value; break;
      case kAttr_val: p.val = value; break;
      default: return false;
    }
  }
  return true;
}

// An unknown type turns into dxa with the number kept, whereas ApplyMarginGroups makes such a
// width 0.
WidthValue WidthOf(const Pairs& p) { return p.type > kWidthPct ? WidthValue{kWidthDxa, p.w} : WidthValue{p.type, p.w}; }

// The slot of a border side element; tl2br and tr2bl and the rest have none.
bool SideSlot(std::int32_t local, std::size_t& slot) {
  // Start and end share the slots of left and right, and the inside borders use the between and
  // bar slots of the set.
  switch (local) {
    case kEl_top: slot = BorderSet::kTop; return true;
    case kEl_left: case kEl_start: slot = BorderSet::kLeft; return true;
    case kEl_bottom: slot = BorderSet::kBottom; return true;
    case kEl_right: case kEl_end: slot = BorderSet::kRight; return true;
    case kEl_insideH: slot = BorderSet::kBetween; return true;
    case kEl_insideV: slot = BorderSet::kBar; return true;
    default: return false;
  }
}

// The side groups of a border group; false at a side or pair not known.
bool ApplyBorderGroups(Cursor32& c, Cursor32 end, BorderSet& target, bool& stored) {
  // Each side replaces its slot whole, so attributes of an earlier border do not show through.
  // Sides read before a failure stay in target with stored already true, which lets the caller
  // keep them.
  while (c < end) {
    const std::uint32_t head = *c++;
    if (head == kGroupEnd) return true;
    std::size_t slot = 0;
    if (!SideSlot(Local(head), slot)) return false;
    Border b;
    if (!ApplyBorderTokens(b, c, end)) return false;
    target[slot] = b;
    stored = true;
  }
  return true;
}

// The side groups of a margin group into left, top, right, bottom.
bool ApplyMarginGroups(Cursor32& c, Cursor32 end, Margins& margins) {
  // Margins of sides the group does not name keep their values, so a later list can change one
  // side alone.
  while (c < end) {
    const std::uint32_t head = *c++;
    if (head == kGroupEnd) return true;
    std::size_t i = 0;
    switch (Local(head)) {
      case kEl_left: case kEl_start: i = 0; break;
      case kEl_top: i = 1; break;
      case kEl_right: case kEl_end: i = 2; break;
      case kEl_bottom: i = 3; break;
      default: return false;
    }
    Pairs p;
    if (!ReadPairs(c, end, p)) return false;
    // Only dxa widths count here: {dxa, 108} gives 108, while an empty group or one of type pct or
    // auto gives 0.
    if (!p.any) margins[i] = 0;
    else if (p.type > kWidthPct) margins[i] = 0;
    else margins[i] = p.type == kWidthDxa ? p.w : 0;
  }
  return true;
}

const StyleRecord* StyleOf(const CTable& t) { return t.m_style; }

}  // namespace

// Replays the list from front to back, so a repeated element overrides its earlier value. The
// first unknown element or cut-off entry ends the replay, because an entry's length depends on its
// element and an unknown one cannot be stepped over. What was applied before that point stays, and
// the result still reports the borders stored by then.
bool ApplyTableTokens(CTable& t, const PropertyTokenList& list, BorderSet& target) {
  TableProperties& p = t.m_tableProps;
  bool stored = false;
  Cursor32 c = list.data();
  const Cursor32 end = c + list.size();
  std::uint32_t v = 0;
  while (c < end) {
    const std::int32_t local = Local(*c++);
    switch (local) {
      case kEl_bidiVisual: if (!TakeValue(c, end, v)) return stored; p.rightToLeft = v != 0; break;
      // An index outside the five alignments, such as the 0xFFFFFFFF of an unknown name, keeps the
      // alignment set before.
      case kEl_jc: if (!TakeValue(c, end, v)) return stored; if (v < 5) p.alignment = v; break;
      case kEl_shd: if (!ApplyShadingTokens(p.shading, c, end)) return stored; break;
      case kEl_tblBorders: if (!ApplyBorderGroups(c, end, target, stored)) return stored; break;
      case kEl_tblCellMar: if (!ApplyMarginGroups(c, end, p.margins)) return stored; break;
      // The value is read only to move the cursor to the next element.
      case kEl_tblDescription: if (!TakeValue(c, end, v)) return stored; break;
      case kEl_tblInd: {
        Pairs w;
        if (!ReadPairs(c, end, w)) return stored;
        // An indent in any unit but dxa becomes 0 and does not keep an earlier one.
        p.indent = w.type == kWidthDxa ? w.w : 0;
        break;
      }
      case kEl_tblLayout: if (!TakeValue(c, end, v)) return stored; p.fixedLayout = v == 1; break;
      case kEl_tblLook: if (!TakeValue(c, end, v)) return stored; p.look = v; break;
      // Band sizes are limited to 3, and 0 switches the banding off where the conditions are
      // worked out. The comparison is unsigned, so a negative number also becomes 3.
      case kEl_tblStyleColBandSize: if (!TakeValue(c, end, v)) return stored; p.columnBandSize = std::min<std::uint32_t>(v, 3); break;
      case kEl_tblStyleRowBandSize: if (!TakeValue(c, end, v)) return stored; p.rowBandSize = std::min<std::uint32_t>(v, 3); break;
      case kEl_tblW: {
        Pairs w;
        if (!ReadPairs(c, end, w)) return stored;
        SetTableWidth(t, WidthOf(w));
        break;
      }
      default: return stored;
    }
  }
  return stored;
}

// Works as ApplyTableTokens does, stopping at the first unknown element with the earlier ones
// applied, but rows have no border set and so nothing to report.
void ApplyRowTokens(CTable& t, const PropertyTokenList& list) {
  RowProperties& p = t.m_rowProps;
  Cursor32 c = list.data();
  const Cursor32 end = c + list.size();
  std::uint32_t v = 0;
  while (c < end) {
    const std::int32_t local = Local(*c++);
    switch (local) {
      case kEl_cantSplit: if (!TakeValue(c, end, v)) return; p.cannotSplit = v != 0; break;
      case kEl_tblHeader: if (!TakeValue(c, end, v)) return; p.headerRow = v != 0; break;
      case kEl_cnfStyle: if (!TakeValue(c, end, v)) return; break;
      // The value is taken as signed before it is limited, so 0xFFFFFFFF is read as -1 and becomes
      // 0 and not a huge count of grid columns.
      case kEl_gridAfter: if (!TakeValue(c, end, v)) return; p.gridAfter = static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(v), 0)); break;
      case kEl_gridBefore: if (!TakeValue(c, end, v)) return; p.gridBefore = static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(v), 0)); break;
      case kEl_jc: if (!TakeValue(c, end, v)) return; if (v < 5) p.alignment = static_cast<std::int32_t>(v); break;
      case kEl_trHeight: {
        Pairs h;
        if (!ReadPairs(c, end, h)) return;
        // The limit keeps the value within a signed 32-bit number, so that it can also be negated
        // below.
        const std::int32_t val = static_cast<std::int32_t>(std::min<std::uint32_t>(h.val, 0x7FFFFFFF));
        const std::uint32_t rule = h.rule > 2 ? 1 : h.rule;  // atLeast, auto, exact
        // The sign carries the rule: a value of 400 is stored as 400 for atLeast, as -400 for
        // exact and as 0 for auto. An unknown rule was made auto above.
        p.height = rule == 0 ? val : rule == 2 ? -val : 0;
        break;
      }
      case kEl_wAfter: case kEl_wBefore: {
        Pairs w;
        if (!ReadPairs(c, end, w)) return;
        (local == kEl_wAfter ? p.widthAfter : p.widthBefore) = WidthOf(w);
        break;
      }
      default: return;
    }
  }
}

// Follows the same replay rules as ApplyTableTokens, on the current cell's properties.
bool ApplyCellTokens(CTable& t, const PropertyTokenList& list, BorderSet& target) {
  CellProperties& p = t.m_cellProps;
  bool stored = false;
  Cursor32 c = list.data();
  const Cursor32 end = c + list.size();
  std::uint32_t v = 0;
  while (c < end) {
    const std::int32_t local = Local(*c++);
    switch (local) {
      case kEl_cnfStyle: if (!TakeValue(c, end, v)) return stored; break;
      // A cell covers at least one grid column, so zero and negative spans become 1.
      case kEl_gridSpan: if (!TakeValue(c, end, v)) return stored; p.gridSpan = static_cast<std::uint32_t>(std::max(static_cast<std::int32_t>(v), 1)); break;
      case kEl_hMerge:
        if (!TakeValue(c, end, v)) return stored;
        // A value of 1 starts a merged range and 0 continues one; other values add no bit.
        // Vertical merging below follows the same rule.
        if (v == 1) p.mergeBits |= tbl::kHMergeStart;
        else if (v == 0) p.mergeBits |= tbl::kHMergeContinue;
        break;
      case kEl_vMerge:
        if (!TakeValue(c, end, v)) return stored;
        if (v == 1) p.mergeBits |= tbl::kVMergeStart;
        else if (v == 0) p.mergeBits |= tbl::kVMergeContinue;
        break;
      case kEl_shd: if (!ApplyShadingTokens(p.shading, c, end)) return stored; break;
      case kEl_tcBorders: if (!ApplyBorderGroups(c, end, target, stored)) return stored; break;
      case kEl_tcMar: if (!ApplyMarginGroups(c, end, p.margins)) return stored; break;
      case kEl_tcW: {
        Pairs w;
        if (!ReadPairs(c, end, w)) return stored;
        // A nil or unknown type, or a dxa or pct width below 1, is made automatic: {dxa, 0} is
        // stored as {auto, 0}, while {dxa, 1} is kept.
        const bool invalid = w.type == kWidthNil || w.type > kWidthPct || ((w.type == kWidthDxa || w.type == kWidthPct) && w.w < 1);
        p.preferredWidth = invalid ? WidthValue{kWidthAuto, 0} : WidthValue{w.type, w.w};
        break;
      }
      case kEl_vAlign: if (!TakeValue(c, end, v)) return stored; if (v <= kVAlignTop) p.verticalAlignment = v; break;
      default: return stored;
    }
  }
  return stored;
}

// Lays down the style's defaults in layers: first its plain lists, then its whole-table lists,
// which therefore win. It has to run before the row and cell conditions, which find their style
// through m_style and build on the formats set here.
void ApplyTableStyle(CTable& t, std::uint32_t styleIndex) {
  TableProperties& tp = t.m_tableProps;
  tp.style = styleIndex;
  t.m_style = nullptr;
  if (styleIndex == 0) return;
  CWpxImporter* importer = t.m_importer;
  // Style numbers start at 1, so the highest valid one equals the size of the list. A number out
  // of range or a style of another type clears the table's style number as well as its pointer.
  if (!importer || styleIndex > importer->m_styles.size() || importer->m_styles[styleIndex - 1].type != StyleRecord::kTable) {
    tp.style = 0;
    return;
  }
  const StyleRecord& style = importer->m_styles[styleIndex - 1];
  // The table keeps a pointer into the importer's style list, so that list must not grow or move
  // while the pointer is in use.
  t.m_style = &style;
  constexpr std::size_t kWhole = cond::kWholeTableIndex;
  const auto has = [&](std::size_t kind) { return (style.conditionMasks[kind] & cond::kWholeTable) != 0; };
  // The importer's current formats are replaced outright, not merged, so nothing of the text
  // before the table carries into its cells.
  importer->m_paragraphFormat = style.paragraphFormat;
  importer->m_characterFormat = style.characterFormat;
  if (has(StyleRecord::kParagraphList))
    ApplyParagraphProperties(importer->m_paragraphFormat, style.conditionTokens[StyleRecord::kParagraphList][kWhole]);
  if (has(StyleRecord::kRunList))
    ApplyRunProperties(importer->m_characterFormat, style.conditionTokens[StyleRecord::kRunList][kWhole], false);

  // The tokens change a border set only where they store a border.
  BorderSet tableTarget = tp.conditionalBorders[kWhole];
  bool stored = ApplyTableTokens(t, style.tableTokens, tableTarget);
  // The |= always evaluates its right side, so the whole-table list is replayed even when the
  // plain list has already stored a border.
  if (has(StyleRecord::kTableList)) stored |= ApplyTableTokens(t, style.conditionTokens[StyleRecord::kTableList][kWhole], tableTarget);
  if (stored) {
    // The set and its mask bit are written together and only when a side was stored, so a set bit
    // means the style gave borders for that condition.
    tp.conditionalBorders.Mutable(kWhole) = tableTarget;
    tp.conditionalMask |= cond::kWholeTable;
  }

  ApplyRowTokens(t, style.rowTokens);
  if (has(StyleRecord::kRowList)) ApplyRowTokens(t, style.conditionTokens[StyleRecord::kRowList][kWhole]);

  CellProperties& cp = t.m_cellProps;
  BorderSet cellTarget = cp.conditionalBorders[kWhole];
  stored = ApplyCellTokens(t, style.cellTokens, cellTarget);
  if (has(StyleRecord::kCellList)) stored |= ApplyCellTokens(t, style.conditionTokens[StyleRecord::kCellList][kWhole], cellTarget);
  if (stored) {
    cp.conditionalBorders.Mutable(kWhole) = cellTarget;
    cp.conditionalMask |= cond::kWholeTable;
  }
}

// Band state lives in the table and moves on with each call, so this must run once for each row,
// in order. Look and band size come from the row's properties, whereas ApplyTableTokens writes
// those of the table.
void ApplyRowConditions(CTable& t, TableRow& row) {
  RowProperties& rp = t.m_rowProps;
  std::uint32_t& bits = rp.conditions;
  if (!(rp.look & 0x200) && rp.rowBandSize != 0) {
    // With a band size of 2 the count runs 1, 2 and would reach 3 on the third row, which instead
    // starts the other band at 1.
    if (++t.m_hBandCount > rp.rowBandSize) {
      t.m_hBandCount = 1;
      t.m_hBandBit = t.m_hBandBit == cond::kBand1Horz ? cond::kBand2Horz : cond::kBand1Horz;
    }
    bits |= t.m_hBandBit;
  }
  // The heading and closing rows are not part of the banding.
  if (row.flags & tbl::kFirstRow) {
    if (rp.look & 0x20) {
      // The row was counted into a band above, so its band bit is taken back and the count set to
      // 0. The next row then counts as 1 and opens the same band afresh.
      bits = (bits | cond::kFirstRow) & ~t.m_hBandBit;
      t.m_hBandCount = 0;
    }
  }
  // A table of one row can be both first and last; the last-row formatting is then applied later
  // and wins.
  if (row.flags & tbl::kLastRow) {
    if (rp.look & 0x40) {
      bits = (bits | cond::kLastRow) & ~t.m_hBandBit;
      t.m_hBandCount = 0;
    }
  }
  const StyleRecord* style = StyleOf(t);
  if (bits == 0 || !style) return;
  TableProperties& tp = t.m_tableProps;
  const std::uint32_t tableMask = style->conditionMasks[StyleRecord::kTableList];
  const std::uint32_t rowMask = style->conditionMasks[StyleRecord::kRowList];
  for (const Condition& c : kConditionOrder) {
    // A condition that neither the table list nor the row list of the style covers is passed over.
    if (!(bits & c.bit) || !((tableMask | rowMask) & c.bit)) continue;
    if (tableMask & c.bit) {
      // The target starts from the condition's present borders, so sides the list does not name
      // survive when the set is written back.
      BorderSet target = tp.conditionalBorders[c.index];
      if (ApplyTableTokens(t, style->conditionTokens[StyleRecord::kTableList][c.index], target)) {
        tp.conditionalBorders.Mutable(c.index) = target;
        tp.conditionalMask |= c.bit;
      }
    }
    if (rowMask & c.bit) ApplyRowTokens(t, style->conditionTokens[StyleRecord::kRowList][c.index]);
  }
}

// Runs once for each cell, in order from the row's start, since the column band count moves on
// with each call. The corner tests need the row's first- and last-row bits to be in the cell's
// conditions already.
void ApplyCellConditions(CTable& t, TableCell& cell) {
  CWpxImporter& importer = *t.m_importer;
  const RowProperties& rp = t.m_rowProps;
  CellProperties& cp = t.m_cellProps;
  std::uint32_t& bits = cp.conditions;
  if (!(rp.look & 0x400) && rp.columnBandSize != 0) {
    if (++t.m_vBandCount > rp.columnBandSize) {
      t.m_vBandCount = 1;
      t.m_vBandBit = t.m_vBandBit == cond::kBand1Vert ? cond::kBand2Vert : cond::kBand1Vert;
    }
    bits |= t.m_vBandBit;
  }
  const TableRow* row = t.CurrentRow();
  // The cell just begun is already in the row's list, so a size of 1 marks it as the first.
  if (row && row->cells.size() == 1) {
    cell.flags |= tbl::kFirstCell;
    if (rp.look & 0x80) {
      bits |= cond::kFirstCol;
      // A corner needs both its row and its column condition, so the first cell of a first row
      // gets the north-west bit only when the look has both switched on.
      if (bits & cond::kFirstRow) bits |= cond::kNwCell;
      if (bits & cond::kLastRow) bits |= cond::kSwCell;
      bits &= ~t.m_vBandBit;
      t.m_vBandCount = 0;
    }
  }
  // The only cell of a row can be first and last column at once, and then takes both column bits
  // and the corners of both sides.
  if ((cell.flags & tbl::kLastCell) && (rp.look & 0x100)) {
    bits |= cond::kLastCol;
    if (bits & cond::kFirstRow) bits |= cond::kNeCell;
    if (bits & cond::kLastRow) bits |= cond::kSeCell;
    bits &= ~t.m_vBandBit;
    t.m_vBandCount = 0;
  }
  // Holds the cell's place in its band counted from 1, or 0 for a first or last column that was
  // taken out of the banding.
  cp.verticalBand = t.m_vBandCount;
  importer.m_cellConditions = bits;
  const StyleRecord* style = StyleOf(t);
  if (bits != 0 && style) {
    const std::uint32_t cellMask = style->conditionMasks[StyleRecord::kCellList];
    for (const Condition& c : kConditionOrder) {
      if (!(bits & cellMask & c.bit)) continue;
      BorderSet target = cp.conditionalBorders[c.index];
      if (ApplyCellTokens(t, style->conditionTokens[StyleRecord::kCellList][c.index], target)) {
        cp.conditionalBorders.Mutable(c.index) = target;
        cp.conditionalMask |= c.bit;
      }
    }
    const std::uint32_t paragraphMask = style->conditionMasks[StyleRecord::kParagraphList];
    const std::uint32_t runMask = style->conditionMasks[StyleRecord::kRunList];
    // Paragraph and run properties are layered in the same order onto the importer's current
    // formats, so a corner's font setting overrides the first row's, and that overrides a band's.
    for (const Condition& c : kConditionOrder) {
      if (!(bits & c.bit)) continue;
      if (paragraphMask & c.bit)
        ApplyParagraphProperties(importer.m_paragraphFormat, style->conditionTokens[StyleRecord::kParagraphList][c.index]);
      if (runMask & c.bit) ApplyRunProperties(importer.m_characterFormat, style->conditionTokens[StyleRecord::kRunList][c.index], false);
    }
  }
  // Saved even when no condition or style applies, so the cell's starting formats are always those
  // in force at this point.
  t.m_cellParagraphFormat = importer.m_paragraphFormat;
  t.m_cellCharacterFormat = importer.m_characterFormat;
}

}  // namespace ql

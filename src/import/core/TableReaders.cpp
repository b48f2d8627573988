// TableReaders.cpp - w:tblGrid, w:tblPr, w:trPr, w:tblPrEx and w:tcPr into the current table.
#include "import/core/TableReaders.h"

#include <algorithm>
#include <array>

#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "import/core/CTable.h"
#include "import/core/CellExtension.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentPass.h"
#include "import/core/RevisionMarks.h"
#include "import/core/TableStyles.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/MeasureValues.h"
#include "import/parts/StyleResolution.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

using namespace std::string_view_literals;

// Turns the property elements of a table, its rows and its cells into fields of the story's
// current table. The child handlers at the end push a handler for a properties element and pass
// other content on to the row, cell or block handlers. A properties handler switches on the
// element's local name and stores plain values at once, while margins and borders gather in
// scratch storage on the importer until an end handler copies them to the table, row or cell. Row
// margins start from the table's and cell margins from the row's, so the outer properties must be
// read first. Without a current table nothing is stored.
CTable* Current(CWpxImporter& importer) { return importer.m_story ? importer.m_story->m_tables.current : nullptr; }

// Returns the position of the name in the list, which callers store as the value itself, so the
// order of each list is part of the stored format. A name not in the list gives 0xFFFFFFFF.
std::uint32_t IndexIn(std::span<const std::u16string_view> names, std::u16string_view v) {
  const auto it = std::find(names.begin(), names.end(), v);
  return it == names.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(it - names.begin());
}

// The element's own "val", in the element's namespace.
bool FindOwnAttribute(CWpxImporter& importer, std::int32_t local) {
  // The cursor is rewound first, so the search does not depend on attributes read earlier. On
  // success the cursor stays on the attribute found, and callers read its value from there.
  const std::int32_t ns = WalkState(importer).Top().namespaceIndex;
  Cursor(importer).Rewind();
  while (FindAttribute(importer, local))
    if (Cursor(importer).currentNamespaceIndex == ns) return true;
  return false;
}

// A missing attribute or an unknown name leaves the alignment as it was, so the caller's earlier
// value survives.
void ReadAlignment(CWpxImporter& importer, std::uint32_t& alignment) {
  if (!FindOwnAttribute(importer, kAttr_val)) return;
  const std::uint32_t i = TableAlignmentIndex(Cursor(importer).Value());
  if (i != 0xFFFFFFFFu) alignment = i;
}

// Any value other than "fixed" gives 0, but without the attribute the earlier setting stays.
void ReadLayout(CWpxImporter& importer, std::uint8_t& fixed) {
  if (FindOwnAttribute(importer, kAttr_type)) fixed = Cursor(importer).Value() == u"fixed" ? 1 : 0;
}

// Only a width given in twips counts as an indent; a percentage or automatic width gives 0.
std::int32_t ReadIndent(CWpxImporter& importer) {
  WidthValue w;
  ReadWidthValue(importer, w);
  return w.type == kWidthDxa ? w.value : 0;
}

// Sizes are held to 0 to 3, so 7 becomes 3 and -1 becomes 0. When no value can be read the current
// size is kept.
std::uint32_t ReadBandSize(CWpxImporter& importer, std::uint32_t current) {
  if (!ReadValInt(importer, 1)) return current;
  return static_cast<std::uint32_t>(std::clamp(Cursor(importer).valueSlot, 0, 3));
}

// Margins of w:tblCellMar and w:tcMar are read into the scratch margins and go to their
// owner at the element's end.
void EndTableMargins(CWpxImporter& importer) {
  if (CTable* t = Current(importer)) std::copy(importer.m_marginScratch.begin(), importer.m_marginScratch.end(), t->m_tableProps.margins.begin());
  RestoreHandler(importer);
}
void EndRowMargins(CWpxImporter& importer) {
  if (CTable* t = Current(importer)) std::copy(importer.m_marginScratch.begin(), importer.m_marginScratch.end(), t->m_rowProps.margins.begin());
  RestoreHandler(importer);
}
void EndCellMargins(CWpxImporter& importer) {
  if (CTable* t = Current(importer)) std::copy(importer.m_marginScratch.begin(), importer.m_marginScratch.end(), t->m_cellProps.margins.begin());
  RestoreHandler(importer);
}
// The scratch is filled with the inherited margins before any side is read, so sides the element
// leaves out keep those values when the end handler copies the whole set back.
void BeginMargins(CWpxImporter& importer, const Margins& start, EndHandler end) {
  std::copy(start.begin(), start.end(), importer.m_marginScratch.begin());
  PushHandler(importer, CellMarginHandler, end);
}

// Table borders replace all six sides, those not given becoming none; row and cell borders
// take only the sides given.
void EndTableBorders(CWpxImporter& importer) {
  if (CTable* t = Current(importer)) t->m_tableProps.borders.Assign(importer.m_borderScratch);
  RestoreHandler(importer);
}
void EndRowBorders(CWpxImporter& importer) {
  if (CTable* t = Current(importer)) t->m_rowProps.borders.MergeFrom(importer.m_borderScratch);
  RestoreHandler(importer);
}
void EndCellBorders(CWpxImporter& importer) {
  if (CTable* t = Current(importer)) t->m_cellProps.borders.MergeFrom(importer.m_borderScratch);
  RestoreHandler(importer);
}
// The start style and the end handler belong together: kBorderStyleNone goes with Assign, which
// replaces all sides, and kBorderNotGiven with MergeFrom, which needs to tell the sides left out.
// The reset also drops sides left in the scratch by an earlier borders element.
void BeginBorders(CWpxImporter& importer, std::uint32_t style, EndHandler end) {
  importer.m_borderScratch.Reset(style);
  PushHandler(importer, BorderElementHandler, end);
}

void TableGridHandler(CWpxImporter& importer) {
  CTable* t = Current(importer);
  if (!t || !IsW(importer, kEl_gridCol)) return;
  MarkHandled(importer);
  // A column without a width attribute adds no grid entry, whereas one whose width cannot be read
  // adds an entry of width 0 and still counts as a column.
  if (!FindOwnAttribute(importer, kAttr_w)) return;
  const std::uint32_t w = ReadGridColumnWidth(Cursor(importer).Value());
  t->m_grid.push_back({w, w, 0});
  t->m_gridWidth += w;
}

void TablePropertiesHandler(CWpxImporter& importer) {
  CTable* t = Current(importer);
  const ElementRecord& top = WalkState(importer).Top();
  if (!t || !IsWNamespace(top.namespaceIndex)) return;
  TableProperties& p = t->m_tableProps;
  switch (top.localIndex) {
    case kEl_tblStyle:
      MarkHandled(importer);
      // A missing val applies style 0. The style is applied as soon as its element is met, so
      // properties read from later elements are written over what it set.
      ApplyTableStyle(*t, FindOwnAttribute(importer, kAttr_val) ? FindStyleByName(importer, Cursor(importer).Value()) : 0);
      break;
    case kEl_bidiVisual: MarkHandled(importer); p.rightToLeft = ReadValOnOff(importer) ? 1 : 0; break;
    case kEl_jc: MarkHandled(importer); ReadAlignment(importer, p.alignment); break;
    case kEl_shd: MarkHandled(importer); ReadShadingAttributes(importer, p.shading); break;
    case kEl_tblBorders: BeginBorders(importer, kBorderStyleNone, EndTableBorders); break;
    case kEl_tblCellMar: BeginMargins(importer, p.margins, EndTableMargins); break;
    case kEl_tblInd: MarkHandled(importer); p.indent = ReadIndent(importer); break;
    case kEl_tblLayout: MarkHandled(importer); ReadLayout(importer, p.fixedLayout); break;
    case kEl_tblLook: MarkHandled(importer); p.look = ReadTableLook(importer); break;
    case kEl_tblStyleColBandSize: MarkHandled(importer); p.columnBandSize = ReadBandSize(importer, p.columnBandSize); break;
    case kEl_tblStyleRowBandSize: MarkHandled(importer); p.rowBandSize = ReadBandSize(importer, p.rowBandSize); break;
    case kEl_tblW: {
      MarkHandled(importer);
      WidthValue w;
      // A percentage is resolved here against the table's available width, which therefore has to
      // be set before this element is read.
      SetTableWidth(*t, ReadWidthValue(importer, w));
      break;
    }
    default: break;
  }
}

void RowPropertiesHandler(CWpxImporter& importer) {
  CTable* t = Current(importer);
  const ElementRecord& top = WalkState(importer).Top();
  if (!t || !IsWNamespace(top.namespaceIndex)) return;
  RowProperties& p = t->m_rowProps;
  switch (top.localIndex) {
    case kEl_cantSplit: MarkHandled(importer); p.cannotSplit = ReadValOnOff(importer) ? 1 : 0; break;
    case kEl_tblHeader: MarkHandled(importer); p.headerRow = ReadValOnOff(importer) ? 1 : 0; break;
    case kEl_trHeight: {
      MarkHandled(importer);
      std::uint32_t rule = 0;  // atLeast
      std::uint32_t value = 0;
      // The two attributes may come in either order, so the rule and the value are only combined
      // after the loop. A value is tried as a plain number first, then as a measure with a unit,
      // and becomes 0 if both fail.
      while (NextAttribute(importer)) {
        const std::u16string& v = Cursor(importer).Value();
        if (AttributeIs(importer, kAttr_hRule)) {
          rule = v == u"atLeast" ? 0 : v == u"exact" ? 2 : 1;
        } else if (AttributeIs(importer, kAttr_val)) {
          if (!ParseUnsignedDecimal(v, &value) && !ParseMeasureToTwips(v, value, 635)) value = 0;
        }
      }
      // The sign carries the rule: 400 with atLeast, or with no rule, is stored as 400, with exact
      // as -400, and with any other rule as 0. The limit of 0x7FFFFFFF keeps both the cast and the
      // negation in range.
      const std::int32_t h = static_cast<std::int32_t>(std::min<std::uint32_t>(value, 0x7FFFFFFF));
      p.height = rule == 0 ? h : rule == 2 ? -h : 0;
      break;
    }
    case kEl_wBefore: MarkHandled(importer); ReadWidthValue(importer, p.widthBefore); break;
    case kEl_wAfter: MarkHandled(importer); ReadWidthValue(importer, p.widthAfter); break;
    case kEl_jc: {
      MarkHandled(importer);
      // The row keeps its alignment signed while ReadAlignment takes an unsigned one. The copy
      // starts with the present value, so an unreadable alignment writes the same value back.
      std::uint32_t a = static_cast<std::uint32_t>(p.alignment);
      ReadAlignment(importer, a);
      p.alignment = static_cast<std::int32_t>(a);
      break;
    }
    case kEl_gridBefore:
      MarkHandled(importer);
      // A negative count becomes 0, since the cast to unsigned would otherwise make it a huge
      // number of columns.
      if (ReadValInt(importer, 0)) p.gridBefore = static_cast<std::uint32_t>(std::max(Cursor(importer).valueSlot, 0));
      break;
    case kEl_gridAfter:
      MarkHandled(importer);
      if (ReadValInt(importer, 0)) p.gridAfter = static_cast<std::uint32_t>(std::max(Cursor(importer).valueSlot, 0));
      break;
    case kEl_ins:
    case kEl_del: ReadRowRevision(importer, *t); break;
    default: break;
  }
}

// Writes into the same row properties as RowPropertiesHandler, so for a setting both accept, such
// as the alignment, the element read last wins.
void RowExceptionsHandler(CWpxImporter& importer) {
  CTable* t = Current(importer);
  const ElementRecord& top = WalkState(importer).Top();
  if (!t || !IsWNamespace(top.namespaceIndex)) return;
  RowProperties& p = t->m_rowProps;
  switch (top.localIndex) {
    case kEl_jc: {
      MarkHandled(importer);
      std::uint32_t a = static_cast<std::uint32_t>(p.alignment);
      ReadAlignment(importer, a);
      p.alignment = static_cast<std::int32_t>(a);
      break;
    }
    case kEl_shd: MarkHandled(importer); ReadShadingAttributes(importer, p.shading); break;
    case kEl_tblBorders: BeginBorders(importer, kBorderNotGiven, EndRowBorders); break;
    // Starts from the table's margins, not the row's present ones, so sides left out here fall
    // back to the table.
    case kEl_tblCellMar: BeginMargins(importer, t->m_tableProps.margins, EndRowMargins); break;
    case kEl_tblInd: MarkHandled(importer); p.indent = ReadIndent(importer); break;
    case kEl_tblLayout: MarkHandled(importer); ReadLayout(importer, p.fixedLayout); break;
    case kEl_tblLook:
      MarkHandled(importer);
      p.look = ReadTableLook(importer);
      // With this bit set, the band count starts again from 0 and the row's two condition bits
      // 0x30 are cleared; the other conditions stay.
      if (p.look & 0x200) {
        t->m_hBandCount = 0;
        p.conditions &= ~0x30u;
      }
      break;
    case kEl_tblW: {
      MarkHandled(importer);
      WidthValue w;
      // The row keeps only the checked width; unlike SetTableWidth, nothing is resolved against
      // the available width here.
      p.preferredWidth = ValidTableWidth(ReadWidthValue(importer, w));
      break;
    }
    default: break;
  }
}

void CellPropertiesHandler(CWpxImporter& importer) {
  CTable* t = Current(importer);
  const ElementRecord& top = WalkState(importer).Top();
  // This test has to come before the namespace check below, which would turn the extension's
  // element away.
  if (t && top.namespaceIndex == kNs_qm26 && top.localIndex == kEl_tcPr) {
    PushHandler(importer, CellExtensionHandler, RestoreHandler);
    return;
  }
  if (!t || !IsWNamespace(top.namespaceIndex)) return;
  CellProperties& p = t->m_cellProps;
  switch (top.localIndex) {
    case kEl_gridSpan:
      MarkHandled(importer);
      // A span of 0 or less becomes 1, so a cell covers at least one grid column.
      if (ReadValInt(importer, 1)) p.gridSpan = static_cast<std::uint32_t>(std::max(Cursor(importer).valueSlot, 1));
      break;
    case kEl_tcW: {
      MarkHandled(importer);
      WidthValue w;
      p.preferredWidth = ValidTableWidth(ReadWidthValue(importer, w));
      break;
    }
    case kEl_vAlign:
      MarkHandled(importer);
      // The stored number is the place in this list, for example 2 for "center". An unknown name
      // stores 0xFFFFFFFF, while a missing attribute leaves the field alone.
      if (FindOwnAttribute(importer, kAttr_val))
        p.verticalAlignment = IndexIn(std::array{u"both"sv, u"bottom"sv, u"center"sv, u"top"sv}, Cursor(importer).Value());
      break;
    case kEl_vMerge:
    case kEl_hMerge: {
      MarkHandled(importer);
      const bool vertical = top.localIndex == kEl_vMerge;
      // An element without val continues a merge, "restart" begins one, and any other value adds
      // no bit.
      std::uint32_t bit = vertical ? tbl::kVMergeContinue : tbl::kHMergeContinue;
      if (FindOwnAttribute(importer, kAttr_val)) {
        const std::u16string& v = Cursor(importer).Value();
        bit = v == u"continue" ? bit : v == u"restart" ? (vertical ? tbl::kVMergeStart : tbl::kHMergeStart) : 0;
      }
      // Bits are added, not assigned, so a cell can take part in a vertical and a horizontal merge
      // at once.
      p.mergeBits |= bit;
      break;
    }
    case kEl_shd: MarkHandled(importer); ReadShadingAttributes(importer, p.shading); break;
    case kEl_tcBorders: BeginBorders(importer, kBorderNotGiven, EndCellBorders); break;
    case kEl_tcMar: BeginMargins(importer, t->m_rowProps.margins, EndCellMargins); break;
    default: break;
  }
}

}  // namespace

// Gives 0 for "center" up to 4 for "start", and 0xFFFFFFFF for an unknown name, which
// ReadAlignment takes as a sign to change nothing.
std::uint32_t TableAlignmentIndex(std::u16string_view name) {
  return IndexIn(std::array{u"center"sv, u"end"sv, u"left"sv, u"right"sv, u"start"sv}, name);
}

// Plain digits, with an optional plus sign, are taken as twips, so "+720" gives 720. Other text is
// read as a measure with a unit; negative or unreadable input gives 0.
std::uint32_t ReadGridColumnWidth(std::u16string_view text) {
  std::u16string_view digits = text;
  if (!digits.empty() && digits.front() == u'+') digits.remove_prefix(1);
  if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    std::uint32_t v = 0;
    return ParseUnsignedDecimal(digits, &v) ? v : 0;
  }
  std::int64_t emu = 0;
  if (!ParseUniversalMeasure(text, emu, 635)) return 0;
  if (emu < 0) return 0;
  // A twip is 635 EMU, and adding 317 rounds to the nearest: 952 EMU give 1 twip and 953 give 2.
  const std::int64_t twips = (emu + 317) / 635;
  return twips > 0x7FFFFFFF ? 0x7FFFFFFFu : static_cast<std::uint32_t>(twips);
}

// Turns nil, unknown types and twip or percentage widths below 1 into an automatic width of 0, so
// later code meets only positive measured widths.
WidthValue ValidTableWidth(WidthValue w) {
  if (w.type > kWidthPct || w.type == kWidthNil || ((w.type == kWidthDxa || w.type == kWidthPct) && w.value < 1))
    return {kWidthAuto, 0};
  return w;
}

void SetTableWidth(CTable& table, WidthValue width) {
  const WidthValue w = ValidTableWidth(width);
  TableProperties& p = table.m_tableProps;
  p.preferredWidth = w;
  if (w.type == kWidthDxa || w.value == 0) {
    p.width = static_cast<std::uint32_t>(std::max(w.value, 0));
  } else if (w.type == kWidthPct) {
    // Percentages count in fiftieths of a percent, so 5000 is the full width: 2500 of an available
    // 9000 gives 4500. While the available width is 0 the result is 0.
    p.width = table.m_availableWidth == 0
                  ? 0
                  : static_cast<std::uint32_t>(std::max(platform::MulDiv(w.value, static_cast<std::int32_t>(table.m_availableWidth), 5000), 0));
  } else {
    p.width = 0;
  }
}

// The pushed handler stays in force for the children of the properties element, until
// RestoreHandler brings this one back at its end.
void TableChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tblPr)) {
    PushHandler(importer, TablePropertiesHandler, RestoreHandler);
  } else if (IsW(importer, kEl_tblGrid)) {
    PushHandler(importer, TableGridHandler, RestoreHandler);
  } else {
    RowLevelContentHandler(importer);
  }
}

void RowChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_trPr)) {
    PushHandler(importer, RowPropertiesHandler, RestoreHandler);
  } else if (IsW(importer, kEl_tblPrEx)) {
    PushHandler(importer, RowExceptionsHandler, RestoreHandler);
  } else {
    CellLevelContentHandler(importer);
  }
}

void CellChildHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_tcPr)) {
    PushHandler(importer, CellPropertiesHandler, RestoreHandler);
  } else {
    StoryBlockChildHandler(importer);
  }
}

}  // namespace ql

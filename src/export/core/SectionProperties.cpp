// SectionProperties.cpp - one w:sectPr from an export section record: header and footer
// references, the footnote settings, the section start, page size and margins, page
// borders, page numbering, columns and the title-page flag, in the order the schema wants.
#include "export/core/CWpxExporter.h"

#include <algorithm>

#include "export/core/Numbering.h"
#include "export/core/PropertyWriters.h"
#include "export/core/WNodes.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecord.h"
#include "hostdoc/SectionRecords.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "package/CRIdOwner.h"
#include "parsers/Element.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetInt;
using wnode::SetUInt;

// Page-border record: widths and distances left, top, right, bottom; colours; flags.
constexpr std::size_t kBorderWidthAt = 2, kBorderDistanceAt = 10, kBorderColorAt = 18, kBorderFlagsAt = 34;
constexpr std::uint16_t kOffsetFromText = 0x1, kSurroundsHeader = 0x2, kSurroundsFooter = 0x4;
constexpr std::uint16_t kFirstPageOnly = 0x8, kNotFirstPage = 0x10;

void WritePageBorders(CWpxExporter& exporter, CWpxDomNode* sectPr, std::span<const std::uint8_t> record) {
  const std::uint16_t flags = le::U16(record, kBorderFlagsAt);
  // The settings part reads the border options of the first section that has borders.
  std::uint32_t& options = exporter.m_root->m_pageBorderOptions;
  bool taken = false;
  if (!(options & CWpxExporter::kBorderOffsetText)) {
    if (flags & kOffsetFromText) options |= CWpxExporter::kBorderOffsetText, taken = true;
    else if (!(options & CWpxExporter::kBorderOffsetPage)) options |= CWpxExporter::kBorderOffsetPage, taken = true;
  }
  if (taken) {
    if (flags & kSurroundsHeader) options |= CWpxExporter::kBorderSurroundsHeader;
    else options &= ~CWpxExporter::kBorderSurroundsHeader;
    if (flags & kSurroundsFooter) options &= ~CWpxExporter::kBorderNotFooter;
    else options |= CWpxExporter::kBorderNotFooter;
  }

  std::int16_t widths[4], distances[4];
  bool none = true;
  for (std::size_t i = 0; i < 4; ++i) {
    widths[i] = static_cast<std::int16_t>(le::U16(record, kBorderWidthAt + 2 * i));
    distances[i] = static_cast<std::int16_t>(le::U16(record, kBorderDistanceAt + 2 * i));
    if (widths[i] != 0) none = false;
  }
  if (none && (flags & kOffsetFromText) && !(flags & (kFirstPageOnly | kNotFirstPage))) return;
  CWpxDomNode* borders = Add(sectPr, kEl_pgBorders);
  Set(borders, kAttr_display, flags & kFirstPageOnly ? u"firstPage" : flags & kNotFirstPage ? u"notFirstPage" : u"allPages");
  Set(borders, kAttr_offsetFrom, flags & kOffsetFromText ? u"text" : u"page");
  // Sides in the record's order (left, top, right, bottom), written top, left, bottom, right.
  static constexpr std::pair<std::int32_t, std::size_t> kSides[] = {{kEl_top, 1}, {kEl_left, 0}, {kEl_bottom, 3}, {kEl_right, 2}};
  for (const auto& [element, side] : kSides) {
    const std::int32_t width = widths[side];
    if (width <= 0) continue;
    CWpxDomNode* n = Add(borders, element);
    Set(n, kAttr_val, u"single");
    SetUInt(n, kAttr_sz, width <= 3 ? 1u : static_cast<std::uint32_t>(std::min(platform::MulDiv(width, 8, 20), 255)));
    // Points, truncated toward zero; a negative distance gives no space.
    const std::int32_t space = (static_cast<std::int32_t>(distances[side]) + 10) / 20;
    SetUInt(n, kAttr_space, static_cast<std::uint32_t>(std::clamp(space, 0, 31)));
    std::u16string hex;
    FormatHexColor(le::U32(record, kBorderColorAt + 4 * side), &hex, false);
    Set(n, kAttr_color, hex);
  }
}

void WriteColumns(CWpxDomNode* sectPr, const SectionView& host) {
  if (host.geometry.size() < SectionRecord::kGeometrySize) return;
  const std::uint32_t count = le::U16(host.geometry, 0);
  if (count < 2) return;
  const std::uint32_t written = std::min<std::uint32_t>(count, SectionRecord::kMaxColumns);
  const bool separator = le::U16(host.geometry, 2) != 0;
  CWpxDomNode* cols = Add(sectPr, kEl_cols);
  const std::size_t widths = host.columnWidths.size() / 4, gaps = host.columnSpaces.size() / 4;
  if ((host.Bits() & sec::kOneColumnOrEqual) || widths < count) {
    SetUInt(cols, kAttr_space, le::U32(host.geometry, 8));
    SetUInt(cols, kAttr_num, written);
    if (separator) Set(cols, kAttr_sep, u"1");
    return;
  }
  Set(cols, kAttr_equalWidth, u"0");
  SetUInt(cols, kAttr_num, written);
  if (separator) Set(cols, kAttr_sep, u"1");
  auto width = [&](std::uint32_t c) { return le::U32(host.columnWidths, 4 * c); };
  for (std::uint32_t c = 0; c < written; ++c) {
    CWpxDomNode* col = Add(cols, kEl_col);
    std::uint64_t w = width(c);
    // The last one written takes the widths of the columns beyond what can be written.
    if (c + 1 == written)
      for (std::uint32_t k = c + 1; k < count; ++k) w += width(k);
    SetUInt(col, kAttr_w, static_cast<std::uint32_t>(std::min<std::uint64_t>(w, 0xFFFFFFFF)));
    SetUInt(col, kAttr_space, c + 1 == written || c >= gaps ? 0u : le::U32(host.columnSpaces, 4 * c));
  }
}

}  // namespace

bool CWpxExporter::WriteSectPr(CWpxDomNode* parent, std::uint32_t sectionNumber) {
  if (parent == nullptr || sectionNumber == 0 || sectionNumber > m_sections.size()) return false;
  // A section whose range goes on in the next block has a record per block, and only the
  // first one keeps the references: the properties come from that one.
  while (sectionNumber > 1 && m_sections[sectionNumber - 2].hostSection == m_sections[sectionNumber - 1].hostSection)
    --sectionNumber;
  const ExportSectionRecord& r = m_sections[sectionNumber - 1];
  CWpxDomNode* sectPr = Add(parent, kEl_sectPr);
  if (sectPr == nullptr) return false;
  static constexpr const char16_t* kTypes[] = {u"even", u"default", u"even", u"default", u"first", u"first"};
  for (std::uint32_t k = 0; k < ExportSectionRecord::kSlots; ++k) {
    if (r.slots[k].relId == 0) continue;
    const bool header = k == ExportSectionRecord::kEvenHeader || k == ExportSectionRecord::kDefaultHeader ||
                        k == ExportSectionRecord::kFirstHeader;
    CWpxDomNode* ref = Add(sectPr, header ? kEl_headerReference : kEl_footerReference);
    Set(ref, kAttr_type, kTypes[k]);
    if (ref && ref->Element())
      SetAttribute(*ref->Element(), static_cast<std::uint32_t>(kAttr_id), FormatRelId(r.slots[k].relId), u"r", 1);
  }
  // Note settings live in the document record's tail: u16 start at 6, the format byte at 8.
  const CWpxExporter& doc = *m_root;
  if (!doc.m_notes.empty() && doc.m_docValid && doc.m_docView.tail.size() >= 9) {
    const std::uint32_t start = le::U16(doc.m_docView.tail, 6), format = le::U8(doc.m_docView.tail, 8);
    if (format != 3 || start != 1) {
      CWpxDomNode* pr = Add(sectPr, kEl_footnotePr);
      if (format > 3) Set(Add(pr, kEl_numFmt), kAttr_val, NumberFormatName(static_cast<std::int32_t>(format)));
      if (start >= 2) SetUInt(Add(pr, kEl_numStart), kAttr_val, start);
    }
  }
  const std::uint32_t bits = r.host.Bits();
  if (bits & sec::kNoPageBreak) Set(Add(sectPr, kEl_type), kAttr_val, u"continuous");
  CWpxDomNode* pgSz = Add(sectPr, kEl_pgSz);
  SetInt(pgSz, kAttr_w, r.pageWidth);
  SetInt(pgSz, kAttr_h, r.pageHeight);
  if (bits & sec::kLandscape) Set(pgSz, kAttr_orient, u"landscape");
  CWpxDomNode* pgMar = Add(sectPr, kEl_pgMar);
  SetInt(pgMar, kAttr_top, r.top);
  SetInt(pgMar, kAttr_right, r.right);
  SetInt(pgMar, kAttr_bottom, r.bottom);
  SetInt(pgMar, kAttr_left, r.left);
  SetUInt(pgMar, kAttr_header, static_cast<std::uint32_t>(r.headerDistance));
  SetUInt(pgMar, kAttr_footer, static_cast<std::uint32_t>(r.footerDistance));
  // The schema requires the gutter; the host has none.
  SetUInt(pgMar, kAttr_gutter, 0);
  if ((r.host.Flags() & sec::kPageBorder) && r.host.pageBorder.size() >= SectionRecord::kPageBorderSize)
    WritePageBorders(*this, sectPr, r.host.pageBorder);
  if (r.flags & ExportSectionRecord::kRestartsNumbering) SetUInt(Add(sectPr, kEl_pgNumType), kAttr_start, r.pageNumberStart);
  WriteColumns(sectPr, r.host);
  // Without it the first-page references would be read as unused.
  if (r.flags & ExportSectionRecord::kHasFirstPage) Add(sectPr, kEl_titlePg);
  if (CWpxDomNode* columns = sectPr->AddChild(static_cast<std::uint32_t>(kEl_footnoteColumns),
                                              static_cast<std::uint32_t>(kNs_w15), false))
    Set(columns, kAttr_val, u"1");
  return true;
}

}  // namespace ql

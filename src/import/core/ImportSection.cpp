// ImportSection.cpp - the sections of the main story: w:sectPr and its children, the checks
// and the host record of each section, and the close of the list at the end of the body.
#include "import/core/ImportSection.h"

#include <algorithm>

#include "frame/NumberParsing.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecords.h"
#include "import/core/AttributeReaders.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/DocumentParts.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/generated/OoxmlValues.h"
#include "package/Relationships.h"
#include "package/generated/PackageTables.h"

namespace ql {
namespace {

// Turns the section properties of the body into ImportSection values and packs each into the
// binary record the host takes. NewSection grows m_importSections and m_sections together, so one
// index, m_currentImportSection, serves both. BeginSection opens a section and pushes
// SectionPropertiesHandler, whose readers store raw values in the current section. When the
// element closes, EndSectionProperties has FinishSection correct those values and fill the record.
// CloseSectionList comes last: it makes a default section if the list is empty, then copies the
// first section's page values to the document.
constexpr std::uint32_t kSectionJustOpened = 0x800;
constexpr std::uint32_t kEvenAndOddHeaders = 1u << 19;
// Has to match what FindValueIndex gives for an unknown name, since its results are compared with
// this value.
constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

// Looks the section up by index on each call, so NewSection must have run at least once before a
// handler uses it.
ImportSection& Current(CWpxImporter& importer) { return importer.m_importSections[importer.m_currentImportSection]; }

// Decimal digits (with an optional "+") are twips; anything else a universal measure with
// 635 EMU for a bare number. False when it is neither or does not fit 32 bits.
bool ReadUnsignedTwips(std::u16string_view text, std::uint32_t& out) {
  // A lone "+" or an empty text fails the digit test below and goes on to the universal measure.
  std::size_t i = !text.empty() && text[0] == u'+' ? 1 : 0;
  if (i < text.size() && std::all_of(text.begin() + i, text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
      v = v * 10 + (text[i] - u'0');
      // Tested after each digit, so the 64-bit value cannot wrap however long the text is:
      // 4294967295 passes, 4294967296 fails. On failure out keeps its old value, and callers that
      // want 0 set it themselves.
      if (v > 0xFFFFFFFFu) return false;
    }
    out = static_cast<std::uint32_t>(v);
    return true;
  }
  std::int64_t emu = 0;
  if (!ParseUniversalMeasure(text, emu, 635) || emu < 0) return false;
  // Rounds to the nearest twip, 635 EMU each: 952 EMU gives 1269 / 635 = 1, 953 gives 1270 / 635 =
  // 2, and an inch of 914400 gives 1440.
  const std::int64_t twips = (emu + 317) / 635;
  if (twips > 0xFFFFFFFFll) return false;
  out = static_cast<std::uint32_t>(twips);
  return true;
}

// The value's position in the list, or the value kept when the name is not in it.
void ReadListValue(CWpxImporter& importer, ValueList list, std::uint32_t& value) {
  const std::uint32_t index = FindValueIndex(list, Cursor(importer).Value());
  if (index != kNotFound) value = index;
}

// Anything but these three words counts as on, an empty value included.
bool ReadOnOffValue(CWpxImporter& importer) {
  const std::u16string& v = Cursor(importer).Value();
  return !(v == u"0" || v == u"false" || v == u"off");
}

void SetFlag(std::uint32_t& flags, std::uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

// A size that is zero or unreadable is passed over, so the default of 12240 by 15840 stays for
// that side.
void ReadPageSize(CWpxImporter& importer, ImportSection& s) {
  while (NextAttribute(importer)) {
    std::uint32_t v = 0;
    if (AttributeIs(importer, kAttr_w)) {
      if (ReadUnsignedTwips(Cursor(importer).Value(), v) && v != 0) s.pageWidth = v;
    } else if (AttributeIs(importer, kAttr_h)) {
      if (ReadUnsignedTwips(Cursor(importer).Value(), v) && v != 0) s.pageHeight = v;
    } else if (AttributeIs(importer, kAttr_orient)) {
      ReadListValue(importer, ValueList::kOrientation, s.orientation);
    }
  }
}

// Negative margins are stored as read; FinishSection raises them to 0 later. An unreadable margin
// keeps its earlier value, while an unreadable header or footer distance becomes 0 and not the
// default 720.
void ReadPageMargins(CWpxImporter& importer, ImportSection& s) {
  while (NextAttribute(importer)) {
    const std::u16string& value = Cursor(importer).Value();
    std::int32_t* margin = nullptr;
    if (AttributeIs(importer, kAttr_left)) margin = &s.left;
    else if (AttributeIs(importer, kAttr_top)) margin = &s.top;
    else if (AttributeIs(importer, kAttr_right)) margin = &s.right;
    else if (AttributeIs(importer, kAttr_bottom)) margin = &s.bottom;
    if (margin) {
      std::int32_t v = 0;
      if (ParseSignedTwipsMeasure(value, v)) *margin = v;
    } else if (AttributeIs(importer, kAttr_header) || AttributeIs(importer, kAttr_footer)) {
      std::uint32_t v = 0;
      if (!ReadUnsignedTwips(value, v)) v = 0;
      (AttributeIs(importer, kAttr_header) ? s.headerDistance : s.footerDistance) = v;
    }
  }
}

// Runs for the children of w:cols once ReadColumns has set columnCount to 0. The count doubles as
// the index of the next free slot, so a column without a usable width leaves no hole, and columns
// past kMaxColumns are dropped before they could overrun the arrays.
void ColumnHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_col)) return;
  MarkHandled(importer);
  ImportSection& s = Current(importer);
  std::uint32_t width = 0, space = 0;
  while (NextAttribute(importer)) {
    if (AttributeIs(importer, kAttr_w) && !ReadUnsignedTwips(Cursor(importer).Value(), width)) width = 0;
    if (AttributeIs(importer, kAttr_space) && !ReadUnsignedTwips(Cursor(importer).Value(), space)) space = 0;
  }
  if (width == 0 || s.columnCount >= ImportSection::kMaxColumns) return;
  s.columnWidths[s.columnCount] = width;
  s.columnSpacings[s.columnCount] = space;
  ++s.columnCount;
}

void ReadColumns(CWpxImporter& importer, ImportSection& s) {
  while (NextAttribute(importer)) {
    const std::u16string& value = Cursor(importer).Value();
    if (AttributeIs(importer, kAttr_equalWidth)) {
      SetFlag(s.flags, ImportSection::kEqualColumns, ReadOnOffValue(importer));
    } else if (AttributeIs(importer, kAttr_sep)) {
      SetFlag(s.flags, ImportSection::kSeparator, ReadOnOffValue(importer));
    } else if (AttributeIs(importer, kAttr_num)) {
      std::int32_t n = 0;
      // Out of range counts are pulled in and not refused: 0 becomes 1 and 60 becomes 45.
      if (ParseInt32(value, &n)) s.columnCount = static_cast<std::uint32_t>(std::clamp<std::int32_t>(n, 1, 45));
    } else if (AttributeIs(importer, kAttr_space)) {
      // With equal columns slot 0 holds the one gap used between all of them. With unequal columns
      // the first stored w:col overwrites it.
      if (!ReadUnsignedTwips(value, s.columnSpacings[0])) s.columnSpacings[0] = 0;
    }
  }
  // Tested after the loop because equalWidth may come after num among the attributes. For unequal
  // columns num is discarded and the children are counted instead: num 3 with two usable w:col
  // gives 2. If none is usable the count stays 0, which FinishSection turns into one equal column.
  if (!(s.flags & ImportSection::kEqualColumns)) {
    s.columnCount = 0;
    PushHandler(importer, ColumnHandler, RestoreHandler);
  }
}

void ReadPageNumbering(CWpxImporter& importer, ImportSection& s) {
  while (NextAttribute(importer)) {
    if (AttributeIs(importer, kAttr_fmt)) {
      const std::int32_t f = FindNameRow(Cursor(importer).Value(), kNumberFormatNames, kNumberFormatNamesCount);
      // An unknown name, bullet and none all fall back to 13, the default format of ImportSection.
      s.pageNumberFormat = (f < 0 || f == kNumFmt_bullet || f == kNumFmt_none) ? 13u : std::uint32_t(f);
    } else if (AttributeIs(importer, kAttr_start)) {
      std::int32_t n = 0;
      if (ParseInt32(Cursor(importer).Value(), &n)) {
        // A start below 1 is raised to 1 and still restarts the numbering. An unreadable start
        // changes neither the number nor the flag.
        s.pageNumberStart = static_cast<std::uint32_t>(std::max(n, 1));
        s.flags |= ImportSection::kRestartNumbering;
      }
    }
  }
}

// Stores the part name in its slot only after the type, the id and the relationship have all been
// checked; a reference that fails a check leaves the slots as they were.
void ReadPartReference(CWpxImporter& importer, ImportSection& s, bool header) {
  std::u16string id;
  std::uint32_t type = kNotFound;
  while (NextAttribute(importer)) {
    // The local name id alone does not tell a relationship id from an id of another namespace, so
    // the namespace is checked too.
    const std::int32_t ns = Cursor(importer).currentNamespaceIndex;
    if (AttributeIs(importer, kAttr_id) && (ns == kNs_r || ns == kNs_rStrict)) {
      id = Cursor(importer).Value();
    } else if (AttributeIs(importer, kAttr_type)) {
      type = FindValueIndex(ValueList::kHeaderFooterType, Cursor(importer).Value());
    }
  }
  const std::size_t defaultSlot = header ? kDefaultHeader : kDefaultFooter;
  // A missing type and an unknown one both arrive here. Such a reference does not displace a
  // default already stored, but a later one that names the default does overwrite it.
  if (type == kNotFound) {
    // A reference without a usable type counts as the default one, unless that is named.
    if (!s.partNames[defaultSlot].empty()) return;
    type = 0;
  }
  // Even page references count only if the flag is already set when the reference is read, so
  // whatever sets it has to run before the sections are walked.
  if (type == 1 && !(importer.m_stateFlags & kEvenAndOddHeaders)) return;
  if (id.empty()) return;
  Relationship* rel = nullptr;
  if (!FindRelationshipById(importer, id, &rel) || rel->targetMode != 1) return;
  // The relationship type must fit the element, so a header reference that leads to a footer part
  // is dropped. Both the plain and the strict form of the type are accepted.
  const bool right = header ? (rel->type == kRel_header || rel->type == kRel_headerStrict)
                            : (rel->type == kRel_footer || rel->type == kRel_footerStrict);
  if (!right) return;
  std::u16string target = rel->target;
  ResolvePartTarget(importer, target);
  if (target.empty()) return;
  // Indexed by the position in the header and footer type list: 0 default, 1 even, 2 first. The
  // order here must follow that list.
  static constexpr std::size_t kHeaderSlots[] = {kDefaultHeader, kEvenHeader, kFirstHeader};
  static constexpr std::size_t kFooterSlots[] = {kDefaultFooter, kEvenFooter, kFirstFooter};
  s.partNames[header ? kHeaderSlots[type] : kFooterSlots[type]] = target;
}

// The sides read go over the section's borders, a theme colour resolved where it names one.
void EndPageBorders(CWpxImporter& importer) {
  BorderSet& scratch = importer.m_borderScratch;
  for (std::size_t side : {BorderSet::kTop, BorderSet::kLeft, BorderSet::kBottom, BorderSet::kRight}) {
    Border& b = scratch[side];
    // Sides not given, or given without a theme colour, go to the merge just as they were read.
    if (b.style == kBorderNotGiven || b.themeColor.color == kNoThemeColor) continue;
    const std::uint32_t c = ResolveThemeColor(importer, b.themeColor);
    // When the theme gives no definite colour, the one read with the border stays.
    if (c != kColorAuto) b.color = c;
  }
  Current(importer).pageBorders.MergeFrom(scratch);
}

void ReadPageBorders(CWpxImporter& importer, ImportSection& s) {
  // A second w:pgBorders in the same section starts afresh and does not add to the first.
  s.pageBorders.Reset(kBorderStyleNone);
  s.borderDisplay = 0;
  s.borderOffset = 1;
  s.borderZOrder = 1;
  // The scratch set belongs to the importer and is used again for the next section, so sides left
  // from an earlier one would be merged into this one without the reset. It is set to not given,
  // and not to none, so that EndPageBorders can tell the sides that were read.
  importer.m_borderScratch.Reset(kBorderNotGiven);
  while (NextAttribute(importer)) {
    if (AttributeIs(importer, kAttr_display)) ReadListValue(importer, ValueList::kPageBorderDisplay, s.borderDisplay);
    else if (AttributeIs(importer, kAttr_offsetFrom)) ReadListValue(importer, ValueList::kPageBorderOffset, s.borderOffset);
    else if (AttributeIs(importer, kAttr_zOrder)) ReadListValue(importer, ValueList::kPageBorderZOrder, s.borderZOrder);
  }
  PushHandler(importer, BorderElementHandler, EndPageBorders);
}

}  // namespace

void NewSection(CWpxImporter& importer) {
  auto& list = importer.m_importSections;
  ImportSection s;
  s.number = static_cast<std::uint32_t>(list.size() + 1);
  s.endElement = WalkState(importer).rememberedElement;
  // The start number is carried over, but not kRestartNumbering, so the new section goes on
  // counting unless its own w:pgNumType gives a start.
  if (!list.empty()) s.pageNumberStart = list.back().pageNumberStart;
  // The document's footnote settings are the starting point, which a w:footnotePr of this section
  // then changes.
  s.footnotes = importer.m_footnoteProperties;
  importer.m_sections.emplace_back();
  list.push_back(std::move(s));
  importer.m_currentImportSection = list.size() - 1;
  importer.m_stateFlags |= kSectionJustOpened;
}

void BeginSection(CWpxImporter& importer) {
  // Has to come before the push, since the handler writes to the current section.
  NewSection(importer);
  PushHandler(importer, SectionPropertiesHandler, EndSectionProperties);
}

void SectionPropertiesHandler(CWpxImporter& importer) {
  ImportSection& s = Current(importer);
  const ElementRecord& top = WalkState(importer).Top();
  // This element lives in the w15 namespace, so it must be dealt with before the test below turns
  // away what is not in the main one.
  if (top.localIndex == kEl_footnoteColumns && top.namespaceIndex == kNs_w15) {
    MarkHandled(importer);
    if (FindWVal(importer)) {
      std::int32_t n = 0;
      if (ParseInt32(Cursor(importer).Value(), &n)) s.footnoteColumns = static_cast<std::uint32_t>(std::clamp(n, 0, 45));
    }
    return;
  }
  // The switch looks at the local name alone, so an element of another namespace with the same
  // name has to be stopped here.
  if (!IsWNamespace(top.namespaceIndex)) return;
  switch (top.localIndex) {
    case kEl_type:
      MarkHandled(importer);
      if (FindWVal(importer)) ReadListValue(importer, ValueList::kSectionStart, s.startType);
      break;
    case kEl_pgSz: MarkHandled(importer); ReadPageSize(importer, s); break;
    case kEl_pgMar: MarkHandled(importer); ReadPageMargins(importer, s); break;
    case kEl_cols: MarkHandled(importer); ReadColumns(importer, s); break;
    case kEl_pgNumType: MarkHandled(importer); ReadPageNumbering(importer, s); break;
    case kEl_headerReference: MarkHandled(importer); ReadPartReference(importer, s, true); break;
    case kEl_footerReference: MarkHandled(importer); ReadPartReference(importer, s, false); break;
    case kEl_titlePg:
      MarkHandled(importer);
      SetFlag(s.flags, ImportSection::kTitlePage, ReadValOnOff(importer));
      break;
    case kEl_noEndnote:
      MarkHandled(importer);
      SetFlag(s.flags, ImportSection::kNoEndnote, ReadValOnOff(importer));
      break;
    case kEl_pgBorders: ReadPageBorders(importer, s); break;
    case kEl_footnotePr: ReadFootnoteProperties(importer, s.footnotes); break;
    default: break;
  }
}

// The checks compare values from different children, such as page size against margins, so they
// wait until all have been read, in whatever order they came.
void EndSectionProperties(CWpxImporter& importer) {
  const std::size_t i = importer.m_currentImportSection;
  FinishSection(importer.m_importSections[i], importer.m_sections[i], importer.m_pageBorderOptions);
}

// Corrects the section in place before packing it, so that CloseSectionList later copies the
// corrected values. The header starts with its fixed fields, while bits, flags and size are
// gathered on the way and written at the end.
void FinishSection(ImportSection& s, SectionRecord& host, std::uint32_t pageBorderOptions) {
  s.left = std::max(s.left, 0);
  s.top = std::max(s.top, 0);
  s.right = std::max(s.right, 0);
  s.bottom = std::max(s.bottom, 0);
  // Margins that leave no room for text are both dropped: 7000 and 6000 on a width of 12240 become
  // 0 and 0. The sum is taken in 64 bits because two large 32-bit margins could overflow.
  if (std::int64_t(s.pageWidth) <= std::int64_t(s.left) + s.right) s.left = s.right = 0;
  if (std::int64_t(s.pageHeight) <= std::int64_t(s.top) + s.bottom) s.top = s.bottom = 0;
  const std::uint32_t half = s.pageHeight / 2;
  // A distance reaching the middle of the page falls back to 720, or to 0 where 720 would not fit
  // either. On a height of 15840 half is 7920, so 8000 becomes 720; on a height of 1400 half is
  // 700, so the default 720 becomes 0.
  if (s.headerDistance >= half) s.headerDistance = half > 720 ? 720 : 0;
  if (s.footerDistance >= half) s.footerDistance = half > 720 ? 720 : 0;
  if (s.columnCount == 0) {
    s.columnCount = 1;
    s.flags |= ImportSection::kEqualColumns;
  }

  host.pageWidth = s.pageWidth;
  host.pageHeight = s.pageHeight;
  host.leftMargin = static_cast<std::uint32_t>(s.left);
  host.topMargin = static_cast<std::uint32_t>(s.top);
  host.rightMargin = static_cast<std::uint32_t>(s.right);
  host.bottomMargin = static_cast<std::uint32_t>(s.bottom);
  host.headerDistance = s.headerDistance;
  host.footerDistance = s.footerDistance;
  host.columnCount = s.columnCount;
  host.options = s.flags;

  auto& h = host.header;
  h.fill(0);
  le::PutU32(h, SectionRecord::kHeaderSizeAt, static_cast<std::uint32_t>(SectionRecord::kHeaderSize));
  le::PutU16(h, 14, static_cast<std::uint16_t>(s.headerDistance));
  le::PutU16(h, 16, static_cast<std::uint16_t>(s.headerDistance));
  le::PutU16(h, 18, static_cast<std::uint16_t>(s.footerDistance));
  le::PutU16(h, 20, static_cast<std::uint16_t>(s.footerDistance));
  le::PutU32(h, 22, s.pageWidth);
  le::PutU32(h, 26, s.pageHeight);
  le::PutU16(h, 30, static_cast<std::uint16_t>(s.left));
  le::PutU16(h, 32, static_cast<std::uint16_t>(s.top));
  le::PutU16(h, 34, static_cast<std::uint16_t>(s.right));
  le::PutU16(h, 36, static_cast<std::uint16_t>(s.bottom));
  std::uint32_t bits = s.orientation == 0 ? sec::kLandscape : sec::kPortrait;
  bits |= (s.startType == 0 || s.startType == 2) ? sec::kNoPageBreak : sec::kNewPage;
  std::uint16_t flags = 0;
  std::uint32_t size = SectionRecord::kHeaderSize + SectionRecord::kGeometrySize;

  host.geometry.fill(0);
  le::PutU16(host.geometry, 0, static_cast<std::uint16_t>(s.columnCount));
  host.columnWidths.fill(0);
  host.columnSpaces.fill(0);
  if (s.columnCount == 1) {
    bits |= sec::kOneColumnOrEqual;
  } else {
    if (s.flags & ImportSection::kSeparator) le::PutU16(host.geometry, 2, 15);
    if (s.flags & ImportSection::kEqualColumns) {
      le::PutU32(host.geometry, 8, s.columnSpacings[0]);
      bits |= sec::kOneColumnOrEqual;
    } else {
      // The flags announce the two column arrays and the size must grow with them. Three columns
      // add 3 widths and 2 gaps, 8 * 3 - 4 = 20 bytes.
      flags |= sec::kColumnWidths | sec::kColumnSpaces;
      // n widths and the n - 1 gaps between them, u32 each.
      size += 8 * s.columnCount - 4;
      // Unequal columns were counted by ColumnHandler, so the count is within kMaxColumns. The
      // last column's spacing is copied as well, though the record size leaves it out.
      std::copy_n(s.columnWidths.begin(), s.columnCount, host.columnWidths.begin());
      std::copy_n(s.columnSpacings.begin(), s.columnCount, host.columnSpaces.begin());
    }
  }

  // Done for each section, also for one without borders, whose sides then carry the values of the
  // empty style.
  flags |= sec::kPageBorder;
  size += SectionRecord::kPageBorderSize;
  auto& pb = host.pageBorder;
  pb.fill(0);
  le::PutU16(pb, 0, static_cast<std::uint16_t>(SectionRecord::kPageBorderSize));
  // The record's order of sides, which differs from the order in EndPageBorders. Widths start at
  // 2, spaces at 10 and colours at 18, so the right side, i = 2, uses 6, 14 and 26.
  static constexpr std::size_t kSides[] = {BorderSet::kLeft, BorderSet::kTop, BorderSet::kRight, BorderSet::kBottom};
  for (std::size_t i = 0; i < 4; ++i) {
    const Border& b = s.pageBorders[kSides[i]];
    le::PutU16(pb, 2 + 2 * i, static_cast<std::uint16_t>(BorderWidthTwips(b, true)));
    le::PutU16(pb, 10 + 2 * i, static_cast<std::uint16_t>(b.space));
    // A colour with anything in its top byte is not plain RGB and is replaced by one fixed value.
    le::PutU32(pb, 18 + 4 * i, (b.color & 0xFF000000u) ? 0x40000000u : b.color);
  }
  // The section's choices are added to the options shared by the whole import: from 0, display 2
  // with offset 1 gives 0x11.
  std::uint32_t options = pageBorderOptions;
  if (s.borderDisplay == 1) options += 8;
  if (s.borderDisplay == 2) options += 0x10;
  if (s.borderOffset == 1) options += 1;
  le::PutU32(pb, 34, options);

  bits |= (s.flags & ImportSection::kRestartNumbering) ? sec::kRestartNumbering : sec::kContinueNumbering;
  host.SetFlags(flags);
  host.SetBits(bits);
  host.SetRecordSize(size);
}

void CloseSectionList(CWpxImporter& importer) {
  if (importer.m_importSections.empty()) {
    NewSection(importer);
    FinishSection(importer.m_importSections.back(), importer.m_sections.back(), importer.m_pageBorderOptions);
  } else {
    // The end was taken when the section opened. Moving it to the last element remembered makes
    // content after the last w:sectPr part of the last section.
    Current(importer).endElement = WalkState(importer).rememberedElement;
  }
  // The branch above guarantees a first section, so front() is valid here.
  const ImportSection& first = importer.m_importSections.front();
  CDocData& doc = *importer.m_docData;
  doc.m_pageWidth = first.pageWidth;
  doc.m_pageHeight = first.pageHeight;
  doc.m_leftMargin = static_cast<std::int16_t>(first.left);
  doc.m_topMargin = static_cast<std::int16_t>(first.top);
  doc.m_rightMargin = static_cast<std::int16_t>(first.right);
  doc.m_bottomMargin = static_cast<std::int16_t>(first.bottom);
  ApplyFootnoteNumbering(importer, first.footnotes);
}

}  // namespace ql

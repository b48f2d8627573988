// TextBlockView.cpp - reading text blocks: the bounded walk over the sections, 8-bit text,
// sanitising, section ranges, table cells and the list of views.
#include "hostdoc/TextBlockView.h"

#include "frame/CodePages.h"
#include "frame/Errors.h"
#include "hostdoc/Atoms.h"
#include "hostdoc/ByteReader.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "platform/CodePages.h"

namespace ql {

namespace {

using S = BlockSection;

// Walks one binary text block from front to back and records where each section stands, so that
// later lookups slice the buffer instead of walking it again. Parse checks the head, the text and
// the size word against the whole buffer, then reads the sections behind them through a second
// reader bounded by the size word. The text is decoded after the walk, because 8-bit text needs
// facts from the sections. Views point into the caller's buffer, which must outlive them, while
// text, strings and edited ranges are copies of their own. TextBlockList parses consecutive blocks
// into separate views and numbers their characters across the whole run.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Tables of the inline form and of the table section: u16 rows, u16 columns, 8 bytes, cells.
void TakeTables(ByteReader& r, std::uint32_t count, std::uint32_t* cells) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint16_t rows = r.U16();
    const std::uint16_t columns = r.U16();
    r.Take(blk::kTableHeadSize - 4);
    // Widened before multiplying: 65535 * 65535 is 4294836225, which fits 32 unsigned bits but
    // would overflow the int that two u16 values promote to.
    const std::uint32_t n = std::uint32_t(rows) * columns;
    r.TakeArray(n, blk::kCellSize);
    if (cells) *cells += n;
  }
}

// Records whose header carries the length of the data behind it.
void TakeSized(ByteReader& r, std::uint32_t count, std::size_t header, std::size_t lengthAt) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto h = r.Take(header);
    r.Take(le::U32(h, lengthAt));
  }
}

}  // namespace

TextBlockView::TextBlockView(std::span<std::uint8_t> blocks, std::uint32_t count) {
  // The first round reads blocks; the later ones pass a null span, which makes Parse go on from
  // m_next. Each Parse discards the block before it, and a count of 0 leaves a default view.
  for (std::uint32_t i = 0; i < count; ++i) Parse(i == 0 ? blocks : std::span<std::uint8_t>{}, 0);
}

// Puts every field back to its default except m_next, which Parse still needs to find the
// following block. The list fields such as m_charsBefore go too, so a list has to fill them in
// after Parse.
void TextBlockView::Reset() {
  const auto next = m_next;
  *this = TextBlockView();
  m_next = next;
}

void TextBlockView::Parse(std::span<std::uint8_t> bytes, std::uint32_t flags) {
  // The data pointer decides, not the length: a null pointer means the block behind the current
  // one.
  const std::span<std::uint8_t> from = bytes.data() ? bytes : m_next;
  Reset();
  ByteReader outer(from, kBadInput);
  const std::uint32_t head = outer.U32();
  // The low half of the head is the text length, the high half tells two-byte text from one-byte
  // text.
  m_n = head & 0xFFFF;
  m_width = (head >> 16) == blk::kWideText ? 2 : 1;
  // One unit more than the length, for the terminator. With wide text of length 5 this takes 12
  // bytes, so the size word stands at offset 4 + 12 = 16. Parse revises m_n later if 8-bit text
  // has several bytes per character.
  const auto text = outer.TakeArray(std::uint64_t(m_n) + 1, m_width);
  m_sizeWordAt = outer.Pos();
  const std::uint32_t size = outer.U32();
  const std::size_t bodyAt = outer.Pos();
  outer.Take(size);  // the size word against the end of the buffer
  // The block spans head, text, size word and body, so stored offsets count from the head and not
  // from the body.
  m_block = from.first(outer.Pos());
  m_next = from.subspan(outer.Pos());

  // Everything behind the size word is read against the size word.
  ByteReader r(m_block.subspan(bodyAt), kBadInput);
  // The inner reader starts at 0 behind the size word; adding bodyAt turns its position into an
  // offset within m_block.
  auto at = [&] { return bodyAt + r.Pos(); };
  for (std::size_t i = 0; i < 8; ++i) m_counts[i] = r.U16();
  m_flags1 = r.U16();
  // The first four counts must not be zero. Widen8BitText relies on this when it steps back one
  // record from the end of the paragraph runs.
  for (std::size_t i = 0; i < 4; ++i)
    if (m_counts[i] == 0) ThrowBadInput();

  // Runs walk over one section and takes the size from how far the reader moved. The walk must
  // therefore consume exactly its own section, as the next one starts where it stops. The offset
  // is noted before the presence test, so absent sections get one as well.
  auto section = [&](S id, bool present, bool counted, auto&& walk) {
    BlockSectionInfo& info = m_sections[static_cast<std::size_t>(id)];
    info.offset = at();
    info.present = present;
    info.counted = counted;
    if (!present) return;
    info.count = counted ? r.U16() : 0;
    walk(info);
    info.size = at() - info.offset;
  };
  // For sections without a count word of their own; the number of records comes from a count read
  // earlier.
  auto fixed = [&](S id, bool present, std::uint32_t count, std::size_t recordSize) {
    section(id, present, false, [&](BlockSectionInfo& info) {
      info.count = count;
      r.TakeArray(count, recordSize);
    });
  };
  auto counted = [&](S id, bool present, std::size_t recordSize) {
    section(id, present, true, [&](BlockSectionInfo& info) { r.TakeArray(info.count, recordSize); });
  };
  const std::uint16_t f1 = m_flags1;

  // The calls from here on follow the order of the sections in the block. They share one reader,
  // so moving or dropping a call would shift every section behind it.
  fixed(S::kCharRuns, true, m_counts[0], blk::kCharRunSize);
  fixed(S::kCharFormats, true, m_counts[1], blk::kCharFormatSize);
  fixed(S::kParaRuns, true, m_counts[2], blk::kParaRunSize);
  fixed(S::kParaFormats, true, m_counts[3], blk::kParaFormatSize);
  section(S::kObjects, true, false, [&](BlockSectionInfo& info) {
    // Set inside the walk because section() puts 0 there for a section that has no count word.
    info.count = m_counts[4];
    TakeSized(r, info.count, blk::kObjectHeaderSize, blk::kObjectBodyLength);
  });
  section(S::kInlineTables, true, false, [&](BlockSectionInfo& info) {
    info.count = m_counts[5];
    // No total is kept for these tables: m_cellCount covers the cells of the kTables section
    // alone.
    TakeTables(r, info.count, nullptr);
  });
  fixed(S::kTableProps, true, m_counts[6], blk::kTablePropsSize);
  section(S::kMarks, true, false, [&](BlockSectionInfo& info) {
    info.count = m_counts[7];
    // Splits the marks at the first one whose byte 2 is not zero. Values 0, 0, 1, 0 give two
    // leading and two other marks, since a later zero does not reopen the leading group.
    bool leading = true;
    for (std::uint32_t i = 0; i < info.count; ++i) {
      const std::size_t start = r.Pos();
      const auto h = r.Take(blk::kMarkHeaderSize);
      r.Take(le::U32(h, blk::kMarkDataLength));
      leading = leading && h[2] == 0;
      if (leading) {
        ++m_leadingMarks;
        // Counts header and data, so this is the length of the leading group from the start of the
        // section.
        m_leadingMarkBytes += r.Pos() - start;
      } else {
        ++m_otherMarks;
      }
    }
  });
  // An extension array has one record per base record, so it reuses the count of the array it
  // extends, here the character formats.
  fixed(S::kCharFormatExt, f1 & blk::kCharFormatExt, m_counts[1], blk::kCharFormatExtSize);
  section(S::kCodePage, f1 & blk::kCodePage, false, [&](BlockSectionInfo& info) {
    info.count = 1;
    m_codePage = le::U32(r.Take(blk::kCodePageRecordSize), 16);
  });
  fixed(S::kParaFormatExt, f1 & blk::kParaFormatExt, m_counts[3], blk::kParaFormatExtSize);
  fixed(S::kCharRunExt, f1 & blk::kCharRunExt, m_counts[0], blk::kCharRunExtSize);
  fixed(S::kParaRunExt, f1 & blk::kParaRunExt, m_counts[2], blk::kParaRunExtSize);
  section(S::kInlineTableSection, f1 & blk::kInlineTables, true,
          [&](BlockSectionInfo& info) { TakeTables(r, info.count, nullptr); });
  section(S::kV1Objects, f1 & blk::kV1Objects, true, [&](BlockSectionInfo& info) {
    TakeSized(r, info.count, blk::kV1ObjectHeaderSize, blk::kV1ObjectBodyLength);
  });
  counted(S::kSectionRanges, f1 & blk::kSectionRanges, blk::kSectionRangeSize);
  section(S::kStrings, f1 & blk::kStrings, true, [&](BlockSectionInfo& info) {
    // A string takes at least the two bytes of its terminator, which bounds the reservation by the
    // bytes left: a count of 5000 with 100 bytes left reserves 50.
    if (flags & kCollectStrings) m_strings.reserve(std::min<std::size_t>(info.count, r.Left() / 2));
    for (std::uint32_t i = 0; i < info.count; ++i) {
      std::u16string s;
      // The strings have no length field, so they are read to their terminators even when nobody
      // collects them; otherwise the start of the next section would be unknown.
      for (char16_t c = r.U16(); c != 0; c = r.U16())
        if (flags & kCollectStrings) s.push_back(c);
      if (flags & kCollectStrings) m_strings.push_back(std::move(s));
    }
  });
  fixed(S::kObjectExt, f1 & blk::kObjectExt, m_counts[4], blk::kObjectExtSize);
  fixed(S::kTablePropsExt, f1 & blk::kTablePropsExt, m_counts[6], blk::kTablePropsExtSize);
  // Adds up the cells of all these tables in m_cellCount, which the cell extension section below
  // needs as its record count.
  section(S::kTables, f1 & blk::kTables, true, [&](BlockSectionInfo& info) { TakeTables(r, info.count, &m_cellCount); });
  counted(S::kBookmarks, f1 & blk::kBookmarks, blk::kRangeRecordSize);
  counted(S::kPermissions, f1 & blk::kPermissions, blk::kRangeRecordSize);
  counted(S::kRevisions, f1 & blk::kRevisions, blk::kRevisionRangeSize);
  section(S::kFlags2, f1 & blk::kFlags2, false, [&](BlockSectionInfo& info) {
    info.count = 1;
    m_flags2 = r.U16();
  });
  // Must be read after the kFlags2 section. If that is absent, m_flags2 is still 0 from Reset and
  // all sections below count as absent, though their offsets are recorded.
  const std::uint16_t f2 = m_flags2;
  fixed(S::kCellExt, f2 & blk::kCellExt, m_cellCount, blk::kCellExtSize);
  section(S::kMarkShaped, f2 & blk::kMarkShaped, true, [&](BlockSectionInfo& info) {
    TakeSized(r, info.count, blk::kMarkHeaderSize, blk::kMarkDataLength);
  });
  counted(S::kNamedPositions, f2 & blk::kNamedPositions, blk::kNamedPositionSize);
  fixed(S::kParaFormatExt2, f2 & blk::kParaFormatExt2, m_counts[3], blk::kParaFormatExt2Size);
  counted(S::kTocRanges, f2 & blk::kTocRanges, blk::kTocRangeSize);
  counted(S::kCommentRanges, f2 & blk::kCommentRanges, blk::kCommentRangeSize);
  section(S::kNoteData, f2 & blk::kNoteData, true, [&](BlockSectionInfo& info) {
    TakeSized(r, info.count, blk::kNoteDataHeaderSize, blk::kNoteDataSize);
  });

  // Decoded only now because Widen8BitText needs the code page and the paragraph runs found by the
  // walk. The terminator is left out of m_text.
  if (m_width == 2) {
    m_text.resize(m_n);
    for (std::uint32_t i = 0; i < m_n; ++i) m_text[i] = static_cast<char16_t>(le::U16(text, 2 * i));
  } else {
    Widen8BitText(text.first(m_n));
  }
  if (flags & kSanitize) Sanitize();
}

// Converts one-byte text to UTF-16 and corrects m_n if the number of characters differs from the
// number of bytes.
void TextBlockView::Widen8BitText(std::span<const std::uint8_t> bytes) {
  const bool recorded = m_sections[static_cast<std::size_t>(S::kCodePage)].present;
  std::uint32_t page = platform::GetACP();
  // The recorded page wins over the system page if it is not 0 and can be used. 1252 needs no
  // platform support because it is converted here by table.
  if (recorded && m_codePage != 0 && (m_codePage == 1252 || platform::IsValidCodePage(m_codePage))) page = m_codePage;
  // One byte gives one unit on this page, so m_n stays right and the paragraph check is not
  // needed.
  if (page == 1252) {
    m_text.resize(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) m_text[i] = Windows1252ToUtf16(bytes[i]);
    return;
  }
  // The other pages may take several bytes per character: the paragraphs say how many
  // characters the text must come to (the last one ends on the terminator).
  const auto paraRuns = Records(S::kParaRuns);
  // The end position in the last paragraph run, which is a u16 at offset 4 of the record.
  const std::uint32_t lastChar = le::U16(paraRuns, paraRuns.size() - blk::kParaRunSize + 4);
  const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
  std::uint32_t units = 0;
  if (n != 0) {
    const std::uint32_t needed = platform::MultiByteToWideChar(page, bytes.data(), n, nullptr, 0);
    // A result longer than the byte count is refused, as is a failed conversion.
    if (needed == 0 || needed > n) ThrowInternalError();
    m_text.resize(needed);
    units = platform::MultiByteToWideChar(page, bytes.data(), n, m_text.data(), needed);
  }
  // Six bytes that convert to three units need a last position of 4, the terminator being the
  // fourth. Empty text needs 1.
  if (lastChar == 0 || units != lastChar - 1) ThrowInternalError();
  m_text.resize(units);
  // From here on N counts UTF-16 units, no longer the bytes announced in the head.
  m_n = units;
}

// Replaces unpaired surrogates, the anchor range and noncharacters ending in FFFE or FFFF. Each
// unit is replaced in place, so the length and all character positions in the sections stay valid.
void TextBlockView::Sanitize() {
  constexpr char16_t kReplacement = blk::kAnchorFirst;
  auto bad = [](char16_t c) { return (c >= blk::kAnchorFirst && c <= blk::kAnchorLast) || c == 0xFFFE || c == 0xFFFF; };
  for (std::size_t i = 0; i < m_text.size(); ++i) {
    const char16_t c = m_text[i];
    if (IsHighSurrogate(c) && i + 1 < m_text.size() && IsLowSurrogate(m_text[i + 1])) {
      // D83F DFFF gives 0x10000 + 0xFC00 + 0x3FF = 0x1FFFF, whose low half is FFFF, so both units
      // are replaced.
      const std::uint32_t cp = 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) + (m_text[i + 1] - 0xDC00);
      if ((cp & 0xFFFF) >= 0xFFFE) m_text[i] = m_text[i + 1] = kReplacement;
      // Steps over the low half, which would otherwise be taken for an unpaired surrogate on the
      // next round.
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c) || bad(c)) {
      m_text[i] = kReplacement;
    }
  }
  // The text is written back into the buffer the view was given, for readers of the bytes.
  if (m_width == 2)
    for (std::size_t i = 0; i < m_text.size(); ++i) le::PutU16(m_block, 4 + 2 * i, m_text[i]);
}

// The bound is m_text, so the terminator cannot be overwritten. One unit is stored as given,
// without a look at surrogate pairs.
void TextBlockView::SetCharacter(std::uint32_t index, char16_t c) {
  if (index >= m_text.size()) ThrowInternalError();
  m_text[index] = c;
  if (m_width == 2) le::PutU16(m_block, 4 + 2 * std::size_t(index), c);
}

std::span<std::uint8_t> TextBlockView::Records(BlockSection s) const {
  const BlockSectionInfo& info = Section(s);
  if (!info.present) return {};
  // The stored size includes the count word, so its two bytes come off both the start and the
  // length.
  const std::size_t skip = info.counted ? 2 : 0;
  return m_block.subspan(info.offset + skip, info.size - skip);
}

// Without kCollectStrings at Parse the list is empty and no id is found.
bool TextBlockView::GetString(std::uint32_t id, std::u16string* out) const { return AtomById(m_strings, id, out); }

// Copies the ranges out of the block once. A second call must not copy again, as it would append
// the old ranges to the edited ones. The block's own records are not changed by later edits.
void TextBlockView::MakeRangesEditable() {
  if (m_rangesEditable) return;
  const auto records = Records(S::kSectionRanges);
  const std::uint32_t count = Section(S::kSectionRanges).count;
  m_sectionRanges.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto rec = records.subspan(i * blk::kSectionRangeSize, blk::kSectionRangeSize);
    m_sectionRanges.push_back({le::U16(rec, 0), le::U16(rec, 2), le::U16(rec, 4)});
  }
  m_rangesEditable = true;
}

std::vector<SectionRange> TextBlockView::SectionRanges() const {
  if (m_rangesEditable) return m_sectionRanges;
  std::vector<SectionRange> out;
  const auto records = Records(S::kSectionRanges);
  for (std::uint32_t i = 0; i < Section(S::kSectionRanges).count; ++i) {
    const auto rec = records.subspan(i * blk::kSectionRangeSize, blk::kSectionRangeSize);
    out.push_back({le::U16(rec, 0), le::U16(rec, 2), le::U16(rec, 4)});
  }
  return out;
}

void TextBlockView::SetRangeEnd(std::uint32_t index, std::uint32_t end, std::uint32_t* firstRemoved,
                                std::uint32_t* lastRemoved) {
  *firstRemoved = 0;
  *lastRemoved = 0;
  const std::vector<SectionRange> ranges = SectionRanges();
  // Tested on a decoded copy, so a call that changes nothing does not switch the view to editable
  // ranges.
  if (index >= ranges.size() || ranges[index].last == end) return;
  MakeRangesEditable();
  m_sectionRanges[index].last = static_cast<std::uint16_t>(end);
  std::uint32_t removed = 0;
  // The index does not advance: a round either stops or erases the entry at j, which moves the
  // next range into its place.
  for (std::size_t j = index + 1; j < m_sectionRanges.size();) {
    SectionRange& next = m_sectionRanges[j];
    if (next.first == end + 1) break;
    next.first = static_cast<std::uint16_t>(end + 1);
    // Something of this range is left, so the ranges behind it can stay as they are.
    if (next.first <= next.last) break;
    // Adding the ranges already erased gives the number before the edit. With 1-10, 11-20, 21-30
    // and the first end set to 30, j stays 1 and the numbers reported are 2 and 3.
    const std::uint32_t number = static_cast<std::uint32_t>(j) + 1 + removed;
    if (*firstRemoved == 0) *firstRemoved = number;
    *lastRemoved = number;
    ++removed;
    m_sectionRanges.erase(m_sectionRanges.begin() + static_cast<std::ptrdiff_t>(j));
  }
}

// Returns true with *out empty when the position lies outside the tables, and false when the
// lookup cannot be answered, for example with inline tables present. The scan relies on tables
// being stored in order of position.
bool TextBlockView::FindTableCell(std::uint32_t position, TableCellRef* out) {
  *out = TableCellRef();
  if (position > m_n || m_counts[5] != 0 || (m_flags1 & blk::kInlineTables)) return false;
  const auto tables = Records(S::kTables);
  const auto cellExt = Records(S::kCellExt);
  const auto props = Records(S::kTableProps);
  const auto propsExt = Records(S::kTablePropsExt);
  std::size_t at = 0;
  std::uint32_t cellsBefore = 0;
  for (std::uint32_t t = 0; t < Section(S::kTables).count; ++t) {
    const std::size_t tableAt = at;
    const std::uint32_t cells = std::uint32_t(le::U16(tables, at)) * le::U16(tables, at + 2);
    const std::size_t cellsAt = at + blk::kTableHeadSize;
    at = cellsAt + std::size_t(cells) * blk::kCellSize;
    auto cell = [&](std::uint32_t i) { return tables.subspan(cellsAt + std::size_t(i) * blk::kCellSize, blk::kCellSize); };
    // The table ends before the position. Its cells are still counted, because the extension
    // records are indexed across all tables. The test for 0 comes first, as there is no last cell
    // to read then.
    if (cells == 0 || le::U16(cell(cells - 1), 2) < position) {
      cellsBefore += cells;
      continue;
    }
    // The position falls in front of this table and behind the earlier ones, so it is in no table.
    if (position < le::U16(cell(0), 0)) return true;
    for (std::uint32_t i = 0; i < cells; ++i) {
      const auto c = cell(i);
      const std::uint16_t first = le::U16(c, 0), last = le::U16(c, 2);
      // Takes the first cell whose end reaches the position; cells with last below first cover
      // nothing and are passed over.
      if (last < first || last < position) continue;
      const std::uint16_t propsIndex = le::U16(c, 12);
      // The index is 1-based, so 0 names no record. The test comes before *out is filled, which
      // leaves it empty on failure.
      if (propsIndex == 0 || propsIndex > m_counts[6]) return false;
      out->table = tables.subspan(tableAt, at - tableAt);
      out->cell = c;
      if (!cellExt.empty()) out->cellExtension = cellExt.subspan(std::size_t(cellsBefore + i) * blk::kCellExtSize, blk::kCellExtSize);
      out->tableProps = props.subspan(std::size_t(propsIndex - 1) * blk::kTablePropsSize, blk::kTablePropsSize);
      if (!propsExt.empty())
        out->tablePropsExtension = propsExt.subspan(std::size_t(propsIndex - 1) * blk::kTablePropsExtSize, blk::kTablePropsExtSize);
      out->cellInTable = i + 1;
      // If the first table has 6 cells, the second cell of the next table is 2 in its table and 8
      // in the block.
      out->cellInBlock = cellsBefore + i + 1;
      out->tablesLookedAt = t + 1;
      return true;
    }
    return false;
  }
  return true;
}

std::unique_ptr<TextBlockView> MakeTextBlockView(std::span<std::uint8_t> block, std::uint32_t flags) {
  auto view = std::make_unique<TextBlockView>();
  view->Parse(block, flags);
  return view;
}

void TextBlockList::ParseBlocks(std::span<std::uint8_t> blocks, std::uint32_t count, std::uint32_t flags) {
  m_views.clear();
  // Limits the reservation by the buffer, so a large count over 340 bytes reserves 10 entries at
  // most.
  m_views.reserve(std::min<std::size_t>(count, blocks.size() / 34));
  std::span<std::uint8_t> rest = blocks;
  std::uint32_t before = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    auto view = std::make_unique<TextBlockView>();
    view->Parse(rest, flags);
    // Each view is new and has no m_next to go on from, so the rest of the buffer is advanced here
    // by the size of the block just parsed.
    rest = rest.subspan(view->Block().size());
    // Set after Parse, which resets these fields. Blocks of 10 and 5 characters give the second
    // view 10 before and 15 at its end; terminators are not counted.
    view->m_charsBefore = before;
    view->m_charsEnd = before + view->N();
    view->m_number = i + 1;
    view->m_isLast = i + 1 == count;
    before = view->m_charsEnd;
    m_views.push_back(std::move(view));
  }
}

TextBlockView* TextBlockList::Open(std::span<std::uint8_t> blocks, std::uint32_t count, std::uint32_t flags) {
  m_views.clear();
  // Cleared before parsing, so if a block fails the list is left not valid and without a current
  // view.
  m_current = m_next = nullptr;
  m_count = 0;
  m_currentNumber = 0;
  m_valid = false;
  if (blocks.data() == nullptr || count == 0) return nullptr;
  ParseBlocks(blocks, count, flags);
  m_count = count;
  m_current = m_views[0].get();
  m_next = m_views.size() > 1 ? m_views[1].get() : nullptr;
  m_currentNumber = 1;
  m_valid = true;
  return m_current;
}

// Compares addresses, not contents: a copy of the template elsewhere in memory counts as a real
// block.
bool IsEmptyBlockTemplate(const std::uint8_t* const* slot) {
  return slot == nullptr || *slot == nullptr || *slot == blk::kEmptyBlockTemplate.data();
}

}  // namespace ql

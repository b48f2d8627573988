// TextBlock.cpp - block edits. Each edit reads the block into its sections, changes them and
// writes the block anew, so the size word, counts and flags always follow the content.
#include "hostdoc/TextBlock.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql {

namespace {

using S = BlockSection;
using Records = std::vector<std::uint8_t>;

// Rewrites text blocks by way of BlockImage, an unpacked copy. An edit calls Decode, changes the
// text, records, counts and flags of the image, and hands it to Encode, which lays the whole block
// out again and replaces the block's bytes in its last step. Positions are 1-based, so an inserted
// character must also move the runs, paragraphs, table cells and ranges behind it. Spans returned
// to callers point into the rewritten bytes and must not be used after another edit of the same
// block. Values that do not fit their stored width end in ThrowInternalError.
constexpr std::size_t I(S s) { return static_cast<std::size_t>(s); }

// Which flag word (0 always, 1 flags1, 2 flags2) and bit makes each section present, and
// whether it opens with its own count.
struct SectionRule {
  int word;
  std::uint16_t bit;
  bool counted;
};
// Indexed by the numeric value of BlockSection, and Encode writes the sections in this same order,
// so a row may only move together with its enumerator and the byte format.
constexpr std::array<SectionRule, kBlockSectionCount> kRules = {{
    {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false},
    {0, 0, false},
    {1, blk::kCharFormatExt, false}, {1, blk::kCodePage, false}, {1, blk::kParaFormatExt, false},
    {1, blk::kCharRunExt, false}, {1, blk::kParaRunExt, false}, {1, blk::kInlineTables, true},
    {1, blk::kV1Objects, true}, {1, blk::kSectionRanges, true}, {1, blk::kStrings, true},
    {1, blk::kObjectExt, false}, {1, blk::kTablePropsExt, false}, {1, blk::kTables, true},
    {1, blk::kBookmarks, true}, {1, blk::kPermissions, true}, {1, blk::kRevisions, true},
    {1, blk::kFlags2, false},
    {2, blk::kCellExt, false}, {2, blk::kMarkShaped, true}, {2, blk::kNamedPositions, true},
    {2, blk::kParaFormatExt2, false}, {2, blk::kTocRanges, true}, {2, blk::kCommentRanges, true},
    {2, blk::kNoteData, true},
}};

// A UTF-16 block taken apart: the text, the counts, the flags and every section's records.
struct BlockImage {
  std::u16string text;
  std::array<std::uint32_t, 8> counts{};
  std::uint16_t flags1 = 0, flags2 = 0;
  // Raw record bytes without the section's own leading count word, which Encode puts back for
  // sections marked counted.
  std::array<Records, kBlockSectionCount> records;
  // Written only for sections marked counted; an edit that adds records there must raise the entry
  // itself, as Encode does not derive it from the byte length.
  std::array<std::uint32_t, kBlockSectionCount> sectionCounts{};  // own counts

  // Sections of flags2 are tested by flags2 alone, so flags2 must be 0 whenever flags1 lacks
  // kFlags2; otherwise Encode would write those sections without the word that announces them.
  bool Present(S s) const {
    const SectionRule& rule = kRules[I(s)];
    return rule.word == 0 || (rule.word == 1 ? flags1 : flags2) & rule.bit;
  }
  Records& R(S s) { return records[I(s)]; }
};

std::span<std::uint8_t> Bytes(TBlock* block) {
  return {block->m_bytes.Data(), static_cast<std::size_t>(block->m_bytes.Size())};
}

// Copies everything out of the view, because the view refers to the block's bytes and Encode
// replaces them. The caller passes the view in so that it can parse the new bytes with it
// afterwards.
BlockImage Decode(TBlock* block, TextBlockView* view, std::uint32_t flags) {
  view->Parse(Bytes(block), flags);
  // The edits work on the import's own blocks, which are always UTF-16.
  if (view->Width() != 2) ThrowInternalError();
  BlockImage img;
  img.text = std::u16string(view->Text());
  for (std::size_t i = 0; i < 8; ++i) img.counts[i] = view->Count(i);
  img.flags1 = view->Flags1();
  img.flags2 = view->Flags2();
  for (std::size_t i = 0; i < kBlockSectionCount; ++i) {
    const auto s = static_cast<S>(i);
    // This section is the flags2 word itself, already held in img.flags2, so it has no records to
    // copy.
    if (s == S::kFlags2) continue;
    const auto r = view->Records(s);
    img.records[i].assign(r.begin(), r.end());
    img.sectionCounts[i] = view->Section(s).count;
  }
  return img;
}

// Narrows to a u16 field of the block and throws instead of wrapping, since a wrapped count or
// position would still look valid to a reader.
std::uint16_t Checked16(std::uint64_t v) {
  if (v > std::numeric_limits<std::uint16_t>::max()) ThrowInternalError();
  return static_cast<std::uint16_t>(v);
}

// Measures first, then writes into a zero-filled buffer of exactly that size. The size word counts
// what follows it: the 18 bytes of counts and flags1, then the sections present. For the built-in
// empty block that is 18 + 20 + 50 + 6 + 62 + 80 = 236, and with 4 bytes of head, 2 of terminator
// and 4 of size word the block has 246 bytes.
void Encode(const BlockImage& img, TBlock* block) {
  const std::uint16_t n = Checked16(img.text.size());
  std::uint64_t body = blk::kCountsSize;
  for (std::size_t i = 0; i < kBlockSectionCount; ++i) {
    const auto s = static_cast<S>(i);
    if (!img.Present(s)) continue;
    body += s == S::kFlags2 ? 2 : img.records[i].size() + (kRules[i].counted ? 2 : 0);
  }
  if (body > std::numeric_limits<std::uint32_t>::max()) ThrowInternalError();
  Records out(4 + 2 * (std::size_t(n) + 1) + 4 + static_cast<std::size_t>(body));
  std::size_t at = 0;
  le::PutU32(out, at, blk::kHeadUtf16 | n);
  at += 4;
  for (char16_t c : img.text) {
    le::PutU16(out, at, c);
    at += 2;
  }
  at += 2;  // terminator
  le::PutU32(out, at, static_cast<std::uint32_t>(body));
  at += 4;
  for (std::size_t i = 0; i < 8; ++i, at += 2) le::PutU16(out, at, Checked16(img.counts[i]));
  le::PutU16(out, at, img.flags1);
  at += 2;
  for (std::size_t i = 0; i < kBlockSectionCount; ++i) {
    const auto s = static_cast<S>(i);
    // A section whose flag is clear is left out even if its records are not empty, so an edit that
    // fills a section must set its flag too.
    if (!img.Present(s)) continue;
    if (s == S::kFlags2) {
      le::PutU16(out, at, img.flags2);
      at += 2;
      continue;
    }
    if (kRules[i].counted) {
      le::PutU16(out, at, Checked16(img.sectionCounts[i]));
      at += 2;
    }
    std::copy(img.records[i].begin(), img.records[i].end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    at += img.records[i].size();
  }
  block->m_bytes.Assign(out.data(), out.size());
}

// Puts n zero bytes at offset at; an offset past the end appends.
void Insert(Records& r, std::size_t at, std::size_t n) {
  r.insert(r.begin() + static_cast<std::ptrdiff_t>(std::min(at, r.size())), n, 0);
}

// Applies f to every story position of the range-like sections (not runs or cells).
void MovePositions(BlockImage& img, const std::function<std::uint32_t(std::uint32_t)>& f) {
  // Walks records of a fixed size and rewrites the positions at the given offsets, as 32-bit or
  // 16-bit words; a 16-bit result that no longer fits throws.
  auto each = [&](S s, std::size_t size, std::initializer_list<std::size_t> u32s, std::initializer_list<std::size_t> u16s) {
    Records& r = img.R(s);
    for (std::size_t at = 0; at + size <= r.size(); at += size) {
      for (std::size_t o : u32s) le::PutU32(r, at + o, f(le::U32(r, at + o)));
      for (std::size_t o : u16s) le::PutU16(r, at + o, Checked16(f(le::U16(r, at + o))));
    }
  };
  each(S::kSectionRanges, blk::kSectionRangeSize, {}, {2, 4});
  each(S::kBookmarks, blk::kRangeRecordSize, {0, 4}, {});
  each(S::kPermissions, blk::kRangeRecordSize, {0, 4}, {});
  each(S::kRevisions, blk::kRevisionRangeSize, {0, 4}, {});
  each(S::kNamedPositions, blk::kNamedPositionSize, {0}, {});
  each(S::kTocRanges, blk::kTocRangeSize, {0, 4}, {});
  each(S::kCommentRanges, blk::kCommentRangeSize, {0, 4}, {});
  Records& notes = img.R(S::kNoteData);
  // Note records vary in length: a 43-byte header, then as many data bytes as the header states.
  // Only the two positions in the header move; the text block inside the data has positions of its
  // own and stays as it is.
  for (std::size_t at = 0; at + blk::kNoteDataHeaderSize <= notes.size();) {
    le::PutU32(notes, at, f(le::U32(notes, at)));
    le::PutU32(notes, at + 4, f(le::U32(notes, at + 4)));
    at += blk::kNoteDataHeaderSize + std::size_t(le::U32(notes, at + blk::kNoteDataSize));
  }
}

// Byte offset of object record `index` (version-0 headers, bodies behind them).
std::size_t ObjectOffset(const Records& objects, std::uint32_t index) {
  // Each record's length must be read to find the next one. With bodies of 100 and 0 bytes, index
  // 2 lies at 120 + 20 = 140, the end of the section, where a new last record goes.
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < index && at < objects.size(); ++i)
    at += blk::kObjectHeaderSize + std::size_t(le::U32(objects, at + blk::kObjectBodyLength));
  return at;
}

// Offsets 12 and 15 are the field id and field kind: a block run keeps format, start and length in
// its first six bytes, so they lie 4 bytes further on than in CharacterRun's tail.
bool IsFieldRun(std::span<const std::uint8_t> run) { return le::U16(run, 12) != 0 || le::U8(run, 15) != 0; }

// The new U+0001 at p: the run holding p grows, later runs move up; a field's last run does
// not take it but gets a plain run of its own behind it.
void InsertIntoRuns(BlockImage& img, std::uint32_t p) {
  Records& runs = img.R(S::kCharRuns);
  const std::size_t count = runs.size() / blk::kCharRunSize;
  auto run = [&](std::size_t i) { return std::span(runs).subspan(i * blk::kCharRunSize, blk::kCharRunSize); };
  // holder == count means that no run holds p. The block needs at least one run, because the last
  // one is read below.
  std::size_t holder = count;
  for (std::size_t i = 0; i < count && holder == count; ++i) {
    const std::uint32_t first = le::U16(run(i), 2), n = le::U16(run(i), 4);
    if (first <= p && p < first + n) holder = i;
  }
  const std::size_t last = count - 1;
  // p directly behind the last run means appending. In the empty block the run starts at 1 with
  // length 0, so p = 1 is in no run, but 1 + 0 == 1 makes it the holder and its length becomes 1.
  const bool endsBefore = le::U16(run(last), 2) + le::U16(run(last), 4) == p;
  if (holder == count && endsBefore && !IsFieldRun(run(last))) holder = last;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == holder) continue;
    // The holder was skipped above because it keeps its start, even when it starts at p itself.
    const std::uint16_t first = le::U16(run(i), 2);
    if (first >= p) le::PutU16(run(i), 2, Checked16(first + 1));
  }
  if (holder != count) {
    le::PutU16(run(holder), 4, Checked16(le::U16(run(holder), 4) + 1));
    return;
  }
  if (!IsFieldRun(run(last))) return;
  // The new run copies the field run's look, then loses field id, byte and kind, so the anchor is
  // formatted like its neighbour without becoming part of the field.
  Records added(run(last).begin(), run(last).end());
  le::PutU16(added, 2, static_cast<std::uint16_t>(p));
  le::PutU16(added, 4, 1);
  le::PutU16(added, 12, 0);
  le::PutU8(added, 14, 0);
  le::PutU8(added, 15, 0);
  // Keeps the runs ordered by start. Runs and extensions are parallel arrays, so the same index
  // serves for both insertions.
  std::size_t at = 0;
  while (at < count && le::U16(run(at), 2) < p) ++at;
  if (img.Present(S::kCharRunExt)) {
    Records& exts = img.R(S::kCharRunExt);
    Records ext(exts.begin() + static_cast<std::ptrdiff_t>(last * blk::kCharRunExtSize),
                exts.begin() + static_cast<std::ptrdiff_t>((last + 1) * blk::kCharRunExtSize));
    le::PutU8(ext, 2, 0);
    le::PutU32(ext, 6, 0);
    exts.insert(exts.begin() + static_cast<std::ptrdiff_t>(at * blk::kCharRunExtSize), ext.begin(), ext.end());
  }
  runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at * blk::kCharRunSize), added.begin(), added.end());
  ++img.counts[blk::kC1];
}

// A paragraph's last position is included, so a paragraph that starts or ends at p grows and only
// later ones move. The empty block's paragraph covers 1..1 although there is no text, so inserting
// at 1 makes it 1..2.
void InsertIntoParagraphs(BlockImage& img, std::uint32_t p) {
  Records& paras = img.R(S::kParaRuns);
  for (std::size_t at = 0; at + blk::kParaRunSize <= paras.size(); at += blk::kParaRunSize) {
    const std::uint16_t first = le::U16(paras, at + 2), last = le::U16(paras, at + 4);
    if (first <= p && p <= last) {
      le::PutU16(paras, at + 4, Checked16(last + 1));
    } else if (first >= p) {
      le::PutU16(paras, at + 2, Checked16(first + 1));
      le::PutU16(paras, at + 4, Checked16(last + 1));
    }
  }
}

// Calls f(cells of one table, cell count) for each table of a table section.
template <class F>
void ForEachTable(std::span<std::uint8_t> tables, std::uint32_t tableCount, F&& f) {
  std::size_t at = 0;
  for (std::uint32_t t = 0; t < tableCount; ++t) {
    // Widened before multiplying, as two large u16 values overflow int. A table of 2 rows and 3
    // columns has 6 cells and takes 12 + 6 * 18 = 120 bytes.
    const std::uint32_t cells = std::uint32_t(le::U16(tables, at)) * le::U16(tables, at + 2);
    const std::size_t cellsAt = at + blk::kTableHeadSize;
    le::Check(tables.size(), cellsAt, std::size_t(cells) * blk::kCellSize);
    f(tables.subspan(cellsAt, std::size_t(cells) * blk::kCellSize), cells);
    at = cellsAt + std::size_t(cells) * blk::kCellSize;
  }
}

// Moves a cell's first and last position alike, so its length stays the same.
void MoveCell(std::span<std::uint8_t> cell, std::uint32_t delta) {
  le::PutU16(cell, 0, Checked16(le::U16(cell, 0) + std::uint64_t(delta)));
  le::PutU16(cell, 2, Checked16(le::U16(cell, 2) + std::uint64_t(delta)));
}

}  // namespace

void ShiftTableCellsForInsert(std::span<std::uint8_t> tables, std::uint32_t tableCount, std::uint32_t position) {
  ForEachTable(tables, tableCount, [&](std::span<std::uint8_t> cells, std::uint32_t n) {
    if (n == 0) return;
    auto cell = [&](std::uint32_t i) { return cells.subspan(std::size_t(i) * blk::kCellSize, blk::kCellSize); };
    // Strictly less: an insertion at the first cell's own start goes into that cell and does not
    // push the table back.
    if (position < le::U16(cell(0), 0)) {
      for (std::uint32_t i = 0; i < n; ++i) MoveCell(cell(i), 1);
      return;
    }
    // Relies on cells being stored in text order. With cells 1..4 and 5..8, position 4 gives 1..5
    // and 6..9, while position 5 leaves the first cell alone and makes the second 5..9. If every
    // cell ends before the position, the table is unchanged.
    std::uint32_t i = 0;
    while (i < n && le::U16(cell(i), 2) < position) ++i;
    if (i == n) return;
    le::PutU16(cell(i), 2, Checked16(le::U16(cell(i), 2) + 1u));
    for (++i; i < n; ++i) MoveCell(cell(i), 1);
  });
}

// Moves every cell of every table by the same amount, for text put in front of the whole story.
void ShiftTableCells(std::span<std::uint8_t> tables, std::uint32_t tableCount, std::uint16_t delta) {
  ForEachTable(tables, tableCount, [&](std::span<std::uint8_t> cells, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) MoveCell(cells.subspan(std::size_t(i) * blk::kCellSize, blk::kCellSize), delta);
  });
}

namespace TextBlock {

void SetStrings(TBlock* block, const Atoms& strings) {
  TextBlockView view;
  BlockImage img = Decode(block, &view, 0);
  Records& r = img.R(S::kStrings);
  if (strings.Count() == 0) {
    // Clearing the bit is what removes the section, count word included, from the written block.
    img.flags1 &= static_cast<std::uint16_t>(~blk::kStrings);
    r.clear();
  } else {
    img.flags1 |= blk::kStrings;
    img.sectionCounts[I(S::kStrings)] = Checked16(strings.Count());
    r.assign(strings.Bytes(), 0);
    strings.Serialize(r);
  }
  Encode(img, block);
}

// Rebuilds the table from the block's strings in their order, so existing ids stay valid and a new
// string is added behind them. An id that source does not know becomes 0.
bool InternString(TBlock* block, const std::vector<std::u16string>& source, std::uint32_t* id) {
  TextBlockView view;
  view.Parse(Bytes(block), TextBlockView::kCollectStrings);
  Atoms table;
  for (const auto& s : view.Strings()) table.Add(s);
  // Ids keep their meaning only when the block's strings form a table of their own.
  if (table.Count() != view.Strings().size()) ThrowInternalError();
  std::u16string s;
  *id = AtomById(source, *id, &s) ? table.Add(s) : 0;
  // No string was added, so the block is not rewritten and spans into it remain usable; after a
  // return of true they must be fetched again.
  if (table.Count() == view.Strings().size()) return false;
  SetStrings(block, table);
  return true;
}

// Works in two stages: the character is put in place, then a record is inserted at the index that
// matches its rank among the U+0001 characters.
std::span<std::uint8_t> InsertObjectAnchor(TBlock* block, std::uint64_t bodySize, std::uint32_t position,
                                           bool usePlaceholder, std::span<std::uint8_t>* extension) {
  TextBlockView view;
  BlockImage img = Decode(block, &view, 0);
  if (bodySize > std::numeric_limits<std::uint32_t>::max() - blk::kObjectHeaderSize) ThrowInternalError();
  const std::uint32_t n = static_cast<std::uint32_t>(img.text.size());
  std::uint32_t p = position;
  if (usePlaceholder) {
    // The placeholder already occupies a character, so swapping it moves no run, paragraph, cell
    // or range.
    if (p == 0 || p > n || img.text[p - 1] != blk::kAnchorFirst) ThrowInternalError();
    img.text[p - 1] = blk::kInlineObject;
    if (block->m_pendingAnchors) --block->m_pendingAnchors;
  } else {
    // The head's u16 N must not wrap.
    if (n + 1 > 0xFFFF) ThrowInternalError();
    // Position 0 becomes 1 and anything past the text becomes n + 1, which appends.
    p = std::clamp<std::uint32_t>(p, 1, n + 1);
    img.text.insert(img.text.begin() + (p - 1), blk::kInlineObject);
    InsertIntoRuns(img, p);
    InsertIntoParagraphs(img, p);
    ShiftTableCellsForInsert(img.R(S::kTables), img.sectionCounts[I(S::kTables)], p);
    // A stored position equal to p moves as well: with p = 5, 4 stays and 5 becomes 6.
    MovePositions(img, [p](std::uint32_t v) { return v >= p ? v + 1 : v; });
  }
  // Object records follow the order of their U+0001 characters, so the number of those before p is
  // the new record's index. With others at 2 and 7, an anchor at 5 gets index 1. The cap keeps the
  // index within the existing records when the text has more such characters than records.
  const auto index = static_cast<std::uint32_t>(
      std::min<std::ptrdiff_t>(std::count(img.text.begin(), img.text.begin() + (p - 1), blk::kInlineObject),
                               img.counts[blk::kC5]));
  Records& objects = img.R(S::kObjects);
  const std::size_t recordAt = ObjectOffset(objects, index);
  const std::size_t recordSize = blk::kObjectHeaderSize + static_cast<std::size_t>(bodySize);
  Insert(objects, recordAt, recordSize);
  le::PutU32(std::span(objects).subspan(recordAt), blk::kObjectBodyLength, static_cast<std::uint32_t>(bodySize));
  ++img.counts[blk::kC5];
  const bool withExtension = img.Present(S::kObjectExt) || extension != nullptr;
  if (img.Present(S::kObjectExt)) {
    Insert(img.R(S::kObjectExt), std::size_t(index) * blk::kObjectExtSize, blk::kObjectExtSize);
  } else if (extension) {
    img.flags1 |= blk::kObjectExt;
    // The extension section needs one entry for each object record, so the older objects get
    // zeroed entries too. The count was raised above and already includes the new record.
    img.R(S::kObjectExt).assign(std::size_t(img.counts[blk::kC5]) * blk::kObjectExtSize, 0);
  }
  Encode(img, block);

  // Encode replaced the bytes the view referred to, so the spans for the caller must come from a
  // fresh parse; the offsets inside the sections still hold.
  view.Parse(Bytes(block), 0);
  if (extension)
    *extension = withExtension ? view.Records(S::kObjectExt).subspan(std::size_t(index) * blk::kObjectExtSize, blk::kObjectExtSize)
                               : std::span<std::uint8_t>{};
  return view.Records(S::kObjects).subspan(recordAt, recordSize);
}

std::span<std::uint8_t> AddEmbeddedObject(TBlock* block, std::uint64_t bodySize) {
  TextBlockView view;
  BlockImage img = Decode(block, &view, 0);
  if (bodySize > std::numeric_limits<std::uint32_t>::max() - blk::kV1ObjectHeaderSize) ThrowInternalError();
  Records& r = img.R(S::kV1Objects);
  // An absent section starts from an empty record list and a zero count, so that the increment
  // below yields 1.
  if (!img.Present(S::kV1Objects)) {
    img.flags1 |= blk::kV1Objects;
    r.clear();
    img.sectionCounts[I(S::kV1Objects)] = 0;
  }
  ++img.sectionCounts[I(S::kV1Objects)];
  const std::size_t at = r.size();
  const std::size_t size = blk::kV1ObjectHeaderSize + static_cast<std::size_t>(bodySize);
  Insert(r, at, size);
  // The body length is written here too, so the block reads back before the caller is done.
  le::PutU32(std::span(r).subspan(at), blk::kV1ObjectBodyLength, static_cast<std::uint32_t>(bodySize));
  Encode(img, block);
  view.Parse(Bytes(block), 0);
  return view.Records(S::kV1Objects).subspan(at, size);
}

// Returns spans that are all valid together, which repeated calls of AddEmbeddedObject could not
// promise, since each call rewrites the block.
std::vector<std::span<std::uint8_t>> AddEmbeddedObjects(TBlock* block, std::span<const std::uint64_t> bodySizes) {
  std::vector<std::span<std::uint8_t>> out;
  if (bodySizes.empty()) return out;
  TextBlockView view;
  BlockImage img = Decode(block, &view, 0);
  Records& r = img.R(S::kV1Objects);
  if (!img.Present(S::kV1Objects)) {
    img.flags1 |= blk::kV1Objects;
    r.clear();
    img.sectionCounts[I(S::kV1Objects)] = 0;
  }
  std::uint64_t total = 0;
  for (std::uint64_t body : bodySizes) {
    if (body > std::numeric_limits<std::uint32_t>::max() - blk::kV1ObjectHeaderSize) ThrowInternalError();
    total += blk::kV1ObjectHeaderSize + body;
  }
  if (total > std::numeric_limits<std::uint32_t>::max()) ThrowInternalError();
  // Offsets are kept instead of spans, because Encode moves the records into a new buffer. For
  // bodies of 10 and 20 bytes in an empty section they are 0 and 70, and the section takes 150
  // bytes.
  std::vector<std::size_t> offsets;
  std::size_t at = r.size();
  r.resize(r.size() + static_cast<std::size_t>(total), 0);
  for (std::uint64_t body : bodySizes) {
    offsets.push_back(at);
    le::PutU32(std::span(r).subspan(at), blk::kV1ObjectBodyLength, static_cast<std::uint32_t>(body));
    at += blk::kV1ObjectHeaderSize + static_cast<std::size_t>(body);
    ++img.sectionCounts[I(S::kV1Objects)];
  }
  Encode(img, block);
  view.Parse(Bytes(block), 0);
  const auto records = view.Records(S::kV1Objects);
  for (std::size_t i = 0; i < offsets.size(); ++i)
    out.push_back(records.subspan(offsets[i], blk::kV1ObjectHeaderSize + static_cast<std::size_t>(bodySizes[i])));
  return out;
}

void InsertLeadingMarker(TBlock* block, std::uint32_t count) {
  TextBlockView view;
  BlockImage img = Decode(block, &view, 0);
  // Both run extensions are required because the new runs get extension entries without a further
  // test. Blocks that keep the bits of kBaseFlags have them.
  const std::uint16_t runExts = blk::kCharRunExt | blk::kParaRunExt;
  if ((count != 1 && count != 2) || img.text.size() + count > 0xFFFF || (img.flags1 & runExts) != runExts)
    ThrowInternalError();
  img.text.insert(0, count == 2 ? std::u16string{blk::kNoteReference, blk::kParagraphEnd} : std::u16string{blk::kNoteReference});

  // Existing runs and paragraphs move before the new ones are inserted; in the other order the new
  // ones would be shifted as well.
  Records& runs = img.R(S::kCharRuns);
  for (std::size_t at = 0; at < runs.size(); at += blk::kCharRunSize) le::PutU16(runs, at + 2, Checked16(le::U16(runs, at + 2) + count));
  Records& paras = img.R(S::kParaRuns);
  for (std::size_t at = 0; at < paras.size(); at += blk::kParaRunSize) {
    le::PutU16(paras, at + 2, Checked16(le::U16(paras, at + 2) + count));
    le::PutU16(paras, at + 4, Checked16(le::U16(paras, at + 4) + count));
  }
  ShiftTableCells(img.R(S::kTables), img.sectionCounts[I(S::kTables)], static_cast<std::uint16_t>(count));
  MovePositions(img, [count](std::uint32_t v) { return v + count; });

  // A zeroed character format of their own for the inserted characters.
  Insert(img.R(S::kCharFormats), img.R(S::kCharFormats).size(), blk::kCharFormatSize);
  if (img.Present(S::kCharFormatExt)) Insert(img.R(S::kCharFormatExt), img.R(S::kCharFormatExt).size(), blk::kCharFormatExtSize);
  const std::uint16_t format = Checked16(++img.counts[blk::kC2]);
  // One run for each inserted character, at positions 1 and, with count 2, 2, each of length 1 and
  // using the new format.
  Records front(count * blk::kCharRunSize, 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    le::PutU16(front, i * blk::kCharRunSize, format);
    le::PutU16(front, i * blk::kCharRunSize + 2, static_cast<std::uint16_t>(i + 1));
    le::PutU16(front, i * blk::kCharRunSize + 4, 1);
  }
  runs.insert(runs.begin(), front.begin(), front.end());
  // Entries go in front, as the runs did, so that each extension stays paired with its run.
  Insert(img.R(S::kCharRunExt), 0, count * blk::kCharRunExtSize);
  img.counts[blk::kC1] += count;

  // The marker and its paragraph end form a paragraph 1..2 with a zeroed format of its own. The
  // format extensions present grow along with the formats, to stay parallel to them.
  if (count == 2) {
    Insert(img.R(S::kParaFormats), img.R(S::kParaFormats).size(), blk::kParaFormatSize);
    if (img.Present(S::kParaFormatExt)) Insert(img.R(S::kParaFormatExt), img.R(S::kParaFormatExt).size(), blk::kParaFormatExtSize);
    if (img.Present(S::kParaFormatExt2)) Insert(img.R(S::kParaFormatExt2), img.R(S::kParaFormatExt2).size(), blk::kParaFormatExt2Size);
    const std::uint16_t paraFormat = Checked16(++img.counts[blk::kC4]);
    Records para(blk::kParaRunSize, 0);
    le::PutU16(para, 0, paraFormat);
    le::PutU16(para, 2, 1);
    le::PutU16(para, 4, 2);
    paras.insert(paras.begin(), para.begin(), para.end());
    Insert(img.R(S::kParaRunExt), 0, blk::kParaRunExtSize);
    ++img.counts[blk::kC3];
  }
  Encode(img, block);
}

}  // namespace TextBlock

}  // namespace ql

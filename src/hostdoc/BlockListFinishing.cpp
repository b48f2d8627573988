// BlockListFinishing.cpp - making a block list continuous, laying out its objects, and
// deleting the anchor characters no object record claimed.
#include "hostdoc/BlockListFinishing.h"

#include <algorithm>
#include <cstring>

#include "frame/Errors.h"
#include "hostdoc/CStory.h"
#include "hostdoc/FormatExpanders.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/DrawingOperations.h"

namespace ql {

namespace {

using S = BlockSection;

// The view lasts only until the block's bytes are replaced, which DeleteBlockCharacter does at its
// end, so FinishBlockList takes and parses a new one after each deletion.
std::span<std::uint8_t> BlockBytes(TBlock& block) {
  return {block.m_bytes.Data(), static_cast<std::size_t>(block.m_bytes.Size())};
}

// A range whose start (characters before it) is at or behind the deleted character moves
// down; one that holds the character loses it. True when that leaves it empty.
bool ShiftRange(std::span<std::uint8_t> r, std::uint32_t pos) {
  const std::uint32_t start = le::U32(r, 0), end = le::U32(r, 4);
  // start counts the characters before the range, so 4..7 covers characters 5 to 7, and deleting
  // character 4 gives 3..6. pos is at least 1, so start cannot wrap; end has its own guard for 0.
  if (start >= pos) {
    le::PutU32(r, 0, start - 1);
    le::PutU32(r, 4, end ? end - 1 : 0);
    return false;
  }
  if (end < pos) return false;
  // Here start < pos <= end: deleting 6 from 4..7 leaves 4..6, and deleting 5 from 4..5 leaves
  // 4..4, which is reported as empty.
  le::PutU32(r, 4, end - 1);
  return end - 1 == start;
}

// A span first..last (u16 each) that holds pos loses one character; one behind it moves.
void ShiftSpan(std::span<std::uint8_t> r, std::size_t firstAt, std::size_t lastAt, std::uint32_t pos) {
  const std::uint16_t first = le::U16(r, firstAt), last = le::U16(r, lastAt);
  // Unlike in ShiftRange, first is itself a character of the span, hence the strict comparison:
  // deleting 5 from 5..8 gives 5..7, deleting 4 gives 4..7. A span 5..5 that loses its character
  // becomes 5..4, and the caller is not told.
  if (first > pos) {
    le::PutU16(r, firstAt, static_cast<std::uint16_t>(first - 1));
    le::PutU16(r, lastAt, static_cast<std::uint16_t>(last - 1));
  } else if (last >= pos) {
    le::PutU16(r, lastAt, static_cast<std::uint16_t>(last - 1));
  }
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}
void AppendU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The records of a counted section with fixed-size records, those that `keep` accepts.
std::vector<std::uint8_t> FilterRecords(std::span<std::uint8_t> records, std::size_t size, auto keep,
                                        std::uint32_t* count) {
  std::vector<std::uint8_t> out;
  *count = 0;
  for (std::size_t at = 0; at + size <= records.size(); at += size) {
    std::span<std::uint8_t> r = records.subspan(at, size);
    // `keep` gets the record writable and runs before the copy, so an edit it makes ends up in the
    // output; filterRanges uses this to shift and test a range in one call.
    if (!keep(r)) continue;
    Append(out, r);
    ++*count;
  }
  return out;
}

}  // namespace

ExpandedRuns ExpandBlockRuns(const TBlock& block) {
  TextBlockView view;
  std::vector<std::uint8_t> copy(block.m_bytes.Bytes().begin(), block.m_bytes.Bytes().end());
  view.Parse(copy);
  ExpandedRuns e;
  const auto runs = view.Records(S::kCharRuns);
  const auto ext = view.Records(S::kCharRunExt);
  // New entries start as zeros, so a run without an extension has zeros there except for the word
  // at offset 33, set to 100 below.
  e.runs.resize(view.Count(0));
  for (std::size_t i = 0; i < e.runs.size(); ++i) {
    std::memcpy(e.runs[i].data(), runs.data() + 20 * i, 20);
    if (!ext.empty())
      std::memcpy(e.runs[i].data() + 20, ext.data() + 18 * i, 18);
    else
      le::PutU16(e.runs[i], 20 + 13, 100);
  }
  e.formats.resize(view.Count(1));
  for (std::size_t i = 0; i < e.formats.size(); ++i)
    ExpandCharFormat(e.formats[i], view.Records(S::kCharFormats), view.Records(S::kCharFormatExt),
                     static_cast<std::uint32_t>(i));
  return e;
}

bool DeleteBlockCharacter(TBlock* block, std::uint16_t position, ExpandedRuns* expanded) {
  TextBlockView view;
  view.Parse(BlockBytes(*block));
  const std::uint32_t n = view.N();
  // The refusals come before any edit, so neither the block nor `expanded` is half changed when
  // false is returned.
  if (view.Width() != 2 || position == 0 || position > n) return false;
  const char16_t c = view.Text()[position - 1];
  if (c == blk::kInlineObject || c == blk::kParagraphEnd) return false;
  ExpandedRuns own;
  if (!expanded) {
    own = ExpandBlockRuns(*block);
    expanded = &own;
  }
  const std::uint32_t pos = position;

  // Character runs, their marks and formats.
  auto& runs = expanded->runs;
  std::vector<std::uint16_t> removedMarks;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    auto& r = runs[i];
    // A run covers first..first+count-1. With first 5 and count 3, deleting 4 moves it to 4,
    // deleting 7 leaves a count of 2, and deleting 8 does not touch it.
    const std::uint16_t first = le::U16(r, 2), count = le::U16(r, 4);
    if (first > pos) {
      le::PutU16(r, 2, static_cast<std::uint16_t>(first - 1));
      continue;
    }
    if (count == 0 || first + count <= pos) continue;
    le::PutU16(r, 4, static_cast<std::uint16_t>(count - 1));
    // A block keeps at least one run: the last one stays, empty.
    if (count > 1 || runs.size() == 1) continue;
    const std::uint16_t field = le::U16(r, 12), format = le::U16(r, 0);
    // A neighbouring run with the same field means the field still has text, so its mark stays.
    // This has to be tested before the erase, while i - 1 and i + 1 are still the neighbours.
    const bool shared = (i > 0 && le::U16(runs[i - 1], 12) == field) || (i + 1 < runs.size() && le::U16(runs[i + 1], 12) == field);
    if (field && !shared) removedMarks.push_back(field);
    runs.erase(runs.begin() + i);
    const bool used = std::any_of(runs.begin(), runs.end(), [&](const auto& o) { return le::U16(o, 0) == format; });
    // Format numbers are 1-based. When format 2 of 4 goes, runs that named 3 and 4 must name 2 and
    // 3.
    if (!used && format >= 1 && format <= expanded->formats.size()) {
      expanded->formats.erase(expanded->formats.begin() + (format - 1));
      for (auto& o : runs)
        if (le::U16(o, 0) > format) le::PutU16(o, 0, static_cast<std::uint16_t>(le::U16(o, 0) - 1));
    }
    // The runs now side by side become one when they say the same.
    if (i > 0 && i < runs.size() && le::U16(runs[i - 1], 0) == le::U16(runs[i], 0) &&
        std::equal(runs[i].begin() + 6, runs[i].end(), runs[i - 1].begin() + 6)) {
      // The right-hand run's start has not been lowered yet, which does no harm, as only its count
      // is carried over.
      le::PutU16(runs[i - 1], 4, static_cast<std::uint16_t>(le::U16(runs[i - 1], 4) + le::U16(runs[i], 4)));
      runs.erase(runs.begin() + i);
    }
    // At i = 0 this wraps and the loop's ++i brings it back to 0, so the run that slid into the
    // gap is visited and gets its start lowered.
    --i;
  }

  const std::uint16_t oldFlags1 = view.Flags1();
  std::uint16_t flags1 = oldFlags1, flags2 = view.Flags2();
  // The new block is built beside the old one, because view and its sections go on reading the old
  // bytes until Assign.
  std::vector<std::uint8_t> out;
  out.reserve(view.Block().size());
  const auto head = view.Block().first(4);
  Append(out, head);
  // Only the low half of the head word holds the length here; the upper half stays as copied.
  le::PutU16(out, 0, static_cast<std::uint16_t>(n - 1));
  Append(out, view.Block().subspan(4, 2 * (pos - 1)));
  // With n = 5 and pos = 2, 2 bytes come from offset 4 and then 8 bytes from offset 8: three
  // characters and the closing zero.
  Append(out, view.Block().subspan(4 + 2 * pos, 2 * (n - pos) + 2));
  const std::size_t sizeWordAt = out.size();
  // The size word and the count words are filled in last, since both depend on what the edits
  // below remove.
  out.resize(out.size() + 4 + blk::kCountsSize);

  // Every section in block order, edited where positions live.
  std::array<std::vector<std::uint8_t>, kBlockSectionCount> sections;
  std::array<bool, kBlockSectionCount> present{};
  std::uint32_t marks = view.Count(7);
  for (std::size_t s = 0; s < kBlockSectionCount; ++s) {
    const BlockSectionInfo& info = view.Section(static_cast<S>(s));
    present[s] = info.present;
    if (info.present) Append(sections[s], view.Block().subspan(info.offset, info.size));
  }
  auto records = [&](S s) {
    auto& v = sections[static_cast<std::size_t>(s)];
    // A counted section begins with a u16 count that is not part of its records. The span points
    // into the section's vector, so fetch it again after that vector is reassigned.
    return std::span<std::uint8_t>(v).subspan(view.Section(s).counted ? 2 : 0);
  };
  auto& charRuns = sections[std::size_t(S::kCharRuns)];
  charRuns.clear();
  for (const auto& r : runs) Append(charRuns, std::span(r).first(20));
  if (present[std::size_t(S::kCharRunExt)]) {
    auto& ext = sections[std::size_t(S::kCharRunExt)];
    ext.clear();
    for (const auto& r : runs) Append(ext, std::span(r).subspan(20));
  }
  sections[std::size_t(S::kCharFormats)].clear();
  for (const auto& f : expanded->formats) Append(sections[std::size_t(S::kCharFormats)], std::span(f).first(50));
  if (present[std::size_t(S::kCharFormatExt)]) {
    auto& ext = sections[std::size_t(S::kCharFormatExt)];
    ext.clear();
    for (const auto& f : expanded->formats) Append(ext, std::span(f).subspan(50));
  }
  if (!removedMarks.empty()) {
    std::vector<std::uint8_t> kept;
    const auto all = std::span<const std::uint8_t>(sections[std::size_t(S::kMarks)]);
    marks = 0;
    for (std::size_t at = 0; at < all.size();) {
      // Marks vary in length, so the step to the next one comes from the length stored in the
      // record, whether or not it is kept.
      const std::size_t size = blk::kMarkHeaderSize + le::U32(all, at + blk::kMarkDataLength);
      if (std::find(removedMarks.begin(), removedMarks.end(), le::U16(all, at)) == removedMarks.end()) {
        Append(kept, all.subspan(at, size));
        ++marks;
      }
      at += size;
    }
    sections[std::size_t(S::kMarks)] = std::move(kept);
  }
  for (std::size_t at = 0; at < records(S::kParaRuns).size(); at += blk::kParaRunSize)
    ShiftSpan(records(S::kParaRuns).subspan(at, blk::kParaRunSize), 2, 4, pos);
  if (present[std::size_t(S::kV1Objects)]) {
    auto v = records(S::kV1Objects);
    for (std::size_t at = 0; at < v.size();) {
      const std::uint16_t anchor = le::U16(v, at + 8);
      if (anchor > pos) le::PutU16(v, at + 8, static_cast<std::uint16_t>(anchor - 1));
      at += blk::kV1ObjectHeaderSize + le::U32(v, at + blk::kV1ObjectBodyLength);
    }
  }
  if (present[std::size_t(S::kSectionRanges)])
    for (std::size_t at = 0; at < records(S::kSectionRanges).size(); at += blk::kSectionRangeSize)
      ShiftSpan(records(S::kSectionRanges).subspan(at, blk::kSectionRangeSize), 2, 4, pos);
  if (present[std::size_t(S::kTables)]) {
    auto t = records(S::kTables);
    for (std::size_t at = 0; at < t.size();) {
      // A table's cells follow its head directly: 3 rows of 4 columns mean 12 cell records before
      // the next head.
      const std::size_t cells = std::size_t(le::U16(t, at)) * le::U16(t, at + 2);
      at += blk::kTableHeadSize;
      for (std::size_t i = 0; i < cells; ++i, at += blk::kCellSize) ShiftSpan(t.subspan(at, blk::kCellSize), 0, 2, pos);
    }
  }
  // Ranges that become empty go; a section left without ranges goes with its flag.
  const auto filterRanges = [&](S s, std::size_t size, std::uint16_t* flags, std::uint16_t bit) {
    if (!present[std::size_t(s)]) return;
    std::uint32_t count = 0;
    auto kept = FilterRecords(records(s), size, [&](std::span<std::uint8_t> r) { return !ShiftRange(r, pos); }, &count);
    if (count == 0) {
      // The section and its flag bit must go together, because the flag word tells a reader which
      // sections follow.
      present[std::size_t(s)] = false;
      *flags &= static_cast<std::uint16_t>(~bit);
      return;
    }
    std::vector<std::uint8_t> v;
    AppendU16(v, static_cast<std::uint16_t>(count));
    Append(v, kept);
    sections[std::size_t(s)] = std::move(v);
  };
  filterRanges(S::kBookmarks, blk::kRangeRecordSize, &flags1, blk::kBookmarks);
  filterRanges(S::kPermissions, blk::kRangeRecordSize, &flags1, blk::kPermissions);
  filterRanges(S::kRevisions, blk::kRevisionRangeSize, &flags1, blk::kRevisions);
  filterRanges(S::kCommentRanges, blk::kCommentRangeSize, &flags2, blk::kCommentRanges);
  // Named positions, table-of-contents ranges and note data follow the text back, as the
  // insert edit moves them forward; they are never removed.
  if (present[std::size_t(S::kNamedPositions)])
    for (std::size_t at = 0; at < records(S::kNamedPositions).size(); at += blk::kNamedPositionSize) {
      auto r = records(S::kNamedPositions).subspan(at, 4);
      // A position counts the characters before it: 4 becomes 3 when character 4 is deleted and
      // stays when character 5 is.
      if (le::U32(r, 0) >= pos) le::PutU32(r, 0, le::U32(r, 0) - 1);
    }
  if (present[std::size_t(S::kTocRanges)])
    for (std::size_t at = 0; at < records(S::kTocRanges).size(); at += blk::kTocRangeSize)
      ShiftRange(records(S::kTocRanges).subspan(at, blk::kTocRangeSize), pos);
  if (present[std::size_t(S::kNoteData)]) {
    auto v = records(S::kNoteData);
    for (std::size_t at = 0; at < v.size();) {
      ShiftRange(v.subspan(at, blk::kNoteDataHeaderSize), pos);
      at += blk::kNoteDataHeaderSize + le::U32(v, at + blk::kNoteDataSize);
    }
  }
  // This has to follow filterRanges: losing the last comment range can leave flags2 at zero, and
  // then the word and its bit in flags1 both go.
  if (flags2 == 0 && (flags1 & blk::kFlags2)) {
    flags1 &= static_cast<std::uint16_t>(~blk::kFlags2);
    present[std::size_t(S::kFlags2)] = false;
  } else if (present[std::size_t(S::kFlags2)]) {
    le::PutU16(sections[std::size_t(S::kFlags2)], 0, flags2);
  }

  for (std::size_t s = 0; s < kBlockSectionCount; ++s)
    if (present[s]) Append(out, sections[s]);
  // The size word counts the bytes behind itself, the count words included.
  le::PutU32(out, sizeWordAt, static_cast<std::uint32_t>(out.size() - sizeWordAt - 4));
  // Counts 2 to 6 are carried over because no record of those kinds is added or removed here.
  // flags1 is the last word.
  const std::uint16_t counts[] = {static_cast<std::uint16_t>(runs.size()), static_cast<std::uint16_t>(expanded->formats.size()),
                                  static_cast<std::uint16_t>(view.Count(2)), static_cast<std::uint16_t>(view.Count(3)),
                                  static_cast<std::uint16_t>(view.Count(4)), static_cast<std::uint16_t>(view.Count(5)),
                                  static_cast<std::uint16_t>(view.Count(6)), static_cast<std::uint16_t>(marks), flags1};
  for (std::size_t i = 0; i < blk::kCountWords; ++i) le::PutU16(out, sizeWordAt + 4 + 2 * i, counts[i]);

  // The new block must read back before it replaces the old one.
  TextBlockView check;
  check.Parse(out);
  block->m_bytes.Assign(out.data(), out.size());
  return true;
}

// Works in two passes. The first numbers the blocks and lays out their objects; the second runs
// only if anchors are still pending, and numbers again because deletions shorten the blocks.
std::uint64_t FinishBlockList(CWpxImporter* importer, std::span<std::shared_ptr<TBlock>> blocks, std::uint32_t mode) {
  if (blocks.empty()) return 0;
  std::uint32_t running = blocks.front()->m_firstChar;
  const std::uint32_t start = running;
  AssignZOrder(importer, blocks, mode);
  std::uint64_t pending = 0, total = 0;
  for (auto& b : blocks) {
    const std::uint32_t length = b->m_lastChar - b->m_firstChar;
    // Blocks of 100 and 50 characters starting at 0 become 0..100 and 100..150: one block's end is
    // the next one's start.
    b->m_firstChar = running;
    b->m_lastChar = running + length;
    if (!b->m_objects.empty()) {
      LayoutBlockObjects(importer, b.get(), mode);
      b->m_objects.clear();
    }
    // Read after the layout, so a count that LayoutBlockObjects changed is the one that decides
    // about the second pass.
    pending += b->m_pendingAnchors;
    total += b->m_bytes.Size();
    running = b->m_lastChar;
  }
  if (pending == 0) return total;

  total = 0;
  running = start;
  for (auto& b : blocks) {
    const std::uint32_t length = b->m_lastChar - b->m_firstChar;
    b->m_firstChar = running;
    b->m_lastChar = running + length;
    if (b->m_pendingAnchors) {
      ExpandedRuns expanded = ExpandBlockRuns(*b);
      std::uint32_t from = 1;
      for (;;) {
        TextBlockView view;
        view.Parse(BlockBytes(*b));
        const auto text = view.Text();
        std::uint32_t at = from;
        while (at <= text.size() && !IsAnchorChar(text[at - 1])) ++at;
        if (at > text.size()) break;
        if (!DeleteBlockCharacter(b.get(), static_cast<std::uint16_t>(at), &expanded)) {
          // A refused character stays in the text; without stepping past it the search would find
          // it again forever.
          from = at + 1;
          continue;
        }
        // The following character has moved into this position, so the search resumes here and not
        // one further.
        from = at;
        --b->m_lastChar;
        if (mode == 1 && importer) {
          // With m_firstChar 100 and at 5 this is document position 105. Earlier blocks are
          // already shortened and renumbered, so it matches document ranges that have followed the
          // earlier deletions.
          const std::uint32_t q = b->m_firstChar + at;
          CDocData& doc = *importer->m_docData;
          std::vector<RangeRecord> ranges;
          for (RangeRecord r : doc.RangeRecords()) {
            std::array<std::uint8_t, 8> pair{};
            le::PutU32(pair, 0, r.start);
            le::PutU32(pair, 4, r.end);
            if (ShiftRange(pair, q)) continue;
            r.start = le::U32(pair, 0);
            r.end = le::U32(pair, 4);
            ranges.push_back(r);
          }
          if (ranges != doc.RangeRecords()) {
            const std::vector<std::u16string> names = doc.Names().Strings();
            doc.SetRangeRecords(ranges, names);
          }
          RemoveObjectRecordsInRange(importer, q, q);
        }
      }
      b->m_pendingAnchors = 0;
    }
    total += b->m_bytes.Size();
    running = b->m_lastChar;
  }
  return total;
}

}  // namespace ql

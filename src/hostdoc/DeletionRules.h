// DeletionRules.h - the small rules that deleting text from a story applies to positions,
// character runs and bookmarks, shared by the deletion of one range and of many at once.
#pragma once

#include <cstdint>
#include <vector>

#include "hostdoc/StoryRecords.h"

namespace ql {

// A deletion step set may leave the bookmarks out, or the permission, revision and comment
// ranges, when they are moved for many deletions at once.
inline constexpr std::uint32_t kLeaveNamedRanges = 0x100, kLeaveRangeLists = 0x200;

// A range start or end after a deletion of first..last (count characters): positions at or
// behind last move down, those inside collapse onto first - 1.
inline std::uint32_t MovedEnd(std::uint32_t end, std::uint32_t first, std::uint32_t last, std::uint32_t count) {
  if (end < first) return end;
  return last <= end ? end - count : first - 1;
}

// A range's start and end (when set) after a deletion of first..last (count characters).
template <class Range>
void MoveRangeForDeletion(Range& r, std::uint32_t first, std::uint32_t last, std::uint32_t count, bool endSet) {
  if (r.start >= last) {
    r.start -= count;
    if (endSet) r.end -= count;
    return;
  }
  if (r.start >= first) r.start = first - 1;
  if (endSet) r.end = MovedEnd(r.end, first, last, count);
}

// Merges run i into run i - 1 when their tails are equal; true when it did.
inline bool MergeIntoPredecessor(std::vector<CharacterRun>& runs, std::size_t i) {
  if (i == 0 || i >= runs.size() || runs[i].tail != runs[i - 1].tail) return false;
  runs[i - 1].length += runs[i].length;
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

// Paragraph runs (in order) after a deletion of first..last (count characters), appended to
// `kept`: a paragraph that loses its mark hands its surviving text to the next paragraph that
// survives, and its format goes to `removedFormats`.
inline void CutParagraphRunsForDeletion(const std::vector<ParagraphRun>& runs, std::uint32_t first, std::uint32_t last,
                                        std::uint32_t count, std::vector<ParagraphRun>& kept,
                                        std::vector<std::uint16_t>& removedFormats) {
  bool joining = false;
  std::uint32_t joinFirst = 0;
  for (ParagraphRun r : runs) {
    if (r.last < first) {
      kept.push_back(r);
      continue;
    }
    if (r.last <= last) {
      if (r.first < first && !joining) {
        joining = true;
        joinFirst = r.first;
      }
      removedFormats.push_back(r.format);
      continue;
    }
    if (r.first > last)
      r.first -= count;
    else if (r.first >= first)
      r.first = first;
    r.last -= count;
    if (joining) {
      r.first = joinFirst;
      joining = false;
    }
    kept.push_back(r);
  }
}

// A character run after a deletion of first..last (count characters): false when it lies
// wholly inside the deletion and goes, else true with the run moved down or cut. An empty run
// at first that carries another field than the one being deleted (fieldId, 0 for none) stays.
inline bool CutRunForDeletion(CharacterRun& r, std::uint32_t first, std::uint32_t last, std::uint32_t count,
                              std::uint32_t fieldId) {
  const std::uint32_t s = r.start;
  if (r.length == 0) {
    const bool inside = s >= first && s <= last;
    const bool passOver = fieldId != 0 && s == first && r.FieldId() != fieldId;
    if (inside && !passOver) return false;
    if (s > last) r.start -= count;
    return true;
  }
  const std::uint32_t e = r.Last();
  if (e < first) return true;
  if (s > last) {
    r.start -= count;
    return true;
  }
  if (s >= first && e <= last) return false;
  if (s < first && e >= last)
    r.length -= count;
  else if (s < first)
    r.length = first - s;
  else {
    r.length = e - last;
    r.start = first;
  }
  return true;
}

// A bookmark after a deletion of first..last (count characters); true when it goes. An open
// one inside the deletion is dropped and stays where it was; a dropped or reserved one that
// was closed goes at any deletion.
inline bool MoveNamedRangeForDeletion(NamedRange& r, std::uint32_t first, std::uint32_t last, std::uint32_t count) {
  const bool gone = r.flags & (NamedRange::kReserved | NamedRange::kDropped);
  if (r.end == 0) {
    if (gone || r.start < first) return false;
    if (r.start < last)
      r.flags |= NamedRange::kDropped;
    else
      r.start -= count;
    return false;
  }
  if (gone) return true;
  if (first > r.end) return false;
  if (r.start >= last) {
    r.start -= count;
    r.end -= count;
    return false;
  }
  if (r.start < first && last <= r.end) {
    r.end -= count;
    return false;
  }
  return true;
}

}  // namespace ql

// RunEditing.h - the small rules that deleting text from a story applies to positions and to
// character runs, shared by the deletion of one range and of many at once.
#pragma once

#include <cstdint>
#include <vector>

#include "hostdoc/StoryRecords.h"

namespace ql {

// A range start or end after a deletion of first..last (count characters): positions at or
// behind last move down, those inside collapse onto first - 1.
inline std::uint32_t MovedEnd(std::uint32_t end, std::uint32_t first, std::uint32_t last, std::uint32_t count) {
  if (end < first) return end;
  return last <= end ? end - count : first - 1;
}

// Merges run i into run i - 1 when their tails are equal; true when it did.
inline bool MergeIntoPredecessor(std::vector<CharacterRun>& runs, std::size_t i) {
  if (i == 0 || i >= runs.size() || runs[i].tail != runs[i - 1].tail) return false;
  runs[i - 1].length += runs[i].length;
  runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i));
  return true;
}

}  // namespace ql

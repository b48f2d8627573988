// SpanNesting.cpp - a walk from the back of the list with a Fenwick tree over the firsts,
// holding the least end among the spans already passed whose first is at or after a given
// one: searching the later spans linearly for each span made a story of many table records
// quadratic.
#include "hostdoc/SpanNesting.h"

#include <algorithm>

namespace ql {

std::vector<bool> EnclosesALaterSpan(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans) {
  std::vector<std::uint32_t> firsts;
  firsts.reserve(spans.size());
  for (const auto& s : spans) firsts.push_back(s.first);
  std::sort(firsts.begin(), firsts.end());
  firsts.erase(std::unique(firsts.begin(), firsts.end()), firsts.end());
  // Slot k + 1 stands for the k-th greatest first, so a prefix of slots covers the firsts at
  // or after one.
  const auto slotOf = [&](std::uint32_t first) {
    const auto rank = static_cast<std::size_t>(std::lower_bound(firsts.begin(), firsts.end(), first) - firsts.begin());
    return firsts.size() - rank;
  };
  // 64 bits, so that "none" lies above every end.
  constexpr std::uint64_t kNone = UINT64_MAX;
  std::vector<std::uint64_t> leastEnd(firsts.size() + 1, kNone);
  std::vector<bool> encloses(spans.size(), false);
  for (std::size_t i = spans.size(); i-- > 0;) {
    const auto [first, end] = spans[i];
    const std::size_t slot = slotOf(first);
    std::uint64_t least = kNone;
    for (std::size_t k = slot; k > 0; k &= k - 1) least = std::min(least, leastEnd[k]);
    encloses[i] = least <= end;
    for (std::size_t k = slot; k < leastEnd.size(); k += k & (~k + 1)) leastEnd[k] = std::min<std::uint64_t>(leastEnd[k], end);
  }
  return encloses;
}

}  // namespace ql

// RecordLists.cpp - the 80-byte record list and the high-word ordered list.
#include "hostdoc/RecordLists.h"

#include <algorithm>

namespace ql {

std::uint32_t FindOrAddRecord80(std::vector<Record80>* v, const Record80& record) {
  const auto it = std::find(v->begin(), v->end(), record);
  // The search stops at the earliest match, so with equal records at positions 2 and 5 the answer
  // is 2.
  if (it != v->end()) return static_cast<std::uint32_t>(it - v->begin()) + 1;
  v->push_back(record);
  return static_cast<std::uint32_t>(v->size());
}

std::uint32_t FindOrAddRecord80(std::vector<Record80>* v, Record80Index* index, const Record80& record) {
  const auto rebuild = [&] {
    index->positions.clear();
    // emplace leaves a key that is already there alone, so the first of equal records keeps its
    // index, as in the plain search.
    for (std::size_t i = 0; i < v->size(); ++i) index->positions.emplace((*v)[i], static_cast<std::uint32_t>(i + 1));
    index->indexed = v->size();
    index->lastGiven = 0;
  };
  if (index->indexed != v->size()) rebuild();
  const std::uint32_t last = index->lastGiven;
  // The list entry is compared as well as lastRecord, since the list may have been edited in
  // place; a match here skips the hashing.
  if (last != 0 && record == index->lastRecord && last <= v->size() && (*v)[last - 1] == record) return last;
  index->lastRecord = record;
  auto it = index->positions.find(record);
  if (it != index->positions.end() && (it->second > v->size() || (*v)[it->second - 1] != record)) {
    rebuild();
    it = index->positions.find(record);
  }
  if (it != index->positions.end()) return index->lastGiven = it->second;
  v->push_back(record);
  index->positions.emplace(record, static_cast<std::uint32_t>(v->size()));
  index->indexed = v->size();
  return index->lastGiven = static_cast<std::uint32_t>(v->size());
}

std::uint32_t InsertSortedByHighWord(std::vector<std::uint32_t>* v, std::uint32_t entry) {
  const auto same = std::find(v->begin(), v->end(), entry);
  if (same != v->end()) return static_cast<std::uint32_t>(same - v->begin()) + 1;
  const std::uint32_t high = entry >> 16;
  // With 0x00100001 and 0x00300001 in the list, 0x00200005 goes between them and gives 2, while
  // 0x00300007 replaces the second and also gives 2.
  const auto it = std::find_if(v->begin(), v->end(), [high](std::uint32_t e) { return (e >> 16) >= high; });
  const auto pos = static_cast<std::uint32_t>(it - v->begin()) + 1;
  if (it != v->end() && (*it >> 16) == high) {
    *it = entry;
  } else {
    v->insert(it, entry);
  }
  return pos;
}

}  // namespace ql

// RecordLists.h - two small keyed lists: 80-byte records kept once each (the table import's
// table-properties entries) and u32 entries ordered by their high 16 bits (tab stops).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ql {

using Record80 = std::array<std::uint8_t, 80>;

// The 1-based index of the first record equal to record byte for byte, appending a copy
// when there is none.
std::uint32_t FindOrAddRecord80(std::vector<Record80>* v, const Record80& record);

struct Record80Hash {
  std::size_t operator()(const Record80& r) const noexcept {
    return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(r.data()), r.size()));
  }
};
// An index of such a list for lists too long to search each time. It follows the appends
// made through it; a list changed otherwise has it rebuilt when its length differs, and a hit
// is checked against the list, so a stale index never gives a wrong record.
struct Record80Index {
  std::unordered_map<Record80, std::uint32_t, Record80Hash> positions;  // 1-based, first of equal ones
  std::size_t indexed = 0;
  // The index last given and its record, which the positions give for it until they are
  // rebuilt: neighbouring cells mostly ask for the same record.
  std::uint32_t lastGiven = 0;
  Record80 lastRecord{};
};
// As above, the same indexes, through the index.
std::uint32_t FindOrAddRecord80(std::vector<Record80>* v, Record80Index* index, const Record80& record);
// Keeps v ordered by high words: an equal entry gives its position, an entry with an equal
// high word is replaced, otherwise the entry goes before the first larger high word or at
// the end. Returns the entry's 1-based position.
std::uint32_t InsertSortedByHighWord(std::vector<std::uint32_t>* v, std::uint32_t entry);

}  // namespace ql

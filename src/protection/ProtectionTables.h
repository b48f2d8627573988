// ProtectionTables.h - lookups over the generated name tables of document protection: a
// name's row, the algorithm of a cryptAlgorithmSid, and the SIDs the markup may carry.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/SortedTable.h"
#include "protection/generated/ProtectionTables.h"

namespace ql {

inline constexpr std::int32_t kSha512Index = 10;

// The algorithm index of a cryptAlgorithmSid (1 to 14); -1 for none.
constexpr std::int32_t AlgorithmIndexForSid(std::uint32_t sid) noexcept {
  constexpr std::int8_t kBySid[15] = {-1, 2, 3, 4, 7, 1, 5, 6, -1, 0, -1, -1, 8, 9, 10};
  return sid < 15 ? kBySid[sid] : -1;
}
// The SIDs w:documentProtection may carry.
constexpr bool IsAcceptedSid(std::int64_t sid) noexcept {
  return (sid >= 1 && sid <= 7) || sid == 9 || (sid >= 12 && sid <= 14);
}

// The row of a name in one of the tables; -1 when absent (an empty name included).
template <class Row, std::size_t N>
std::int32_t FindProtectionName(const Row (&table)[N], std::u16string_view name) noexcept {
  if (name.empty()) return -1;
  const std::uint32_t row = FindInSortedTable(name.data(), table, sizeof(Row), N, static_cast<std::int64_t>(name.size()));
  return row == kNotFound ? -1 : static_cast<std::int32_t>(row);
}

}  // namespace ql

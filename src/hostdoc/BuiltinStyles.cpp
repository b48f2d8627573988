// BuiltinStyles.cpp - bisection over the generated style-name indexes.
#include "hostdoc/BuiltinStyles.h"

#include "frame/SortedTable.h"

namespace ql {
namespace {

// Finds a style by name, display name or style id through bisection of sorted index tables. The
// public lookups share Find and differ in the index and row count they pass; HostStyleId also
// replaces the -1 of a miss with its own marker.
static_assert(sizeof(StyleNameIndexRow) == 16, "the rows FindInSortedTable16 bisects");

std::int32_t Find(const StyleNameIndexRow* rows, std::uint32_t count, std::u16string_view key) {
  if (key.empty()) return -1;
  const std::int32_t row = FindInSortedTable16(rows, count, key.data(), key.size());
  // The result is the value stored in the row, not the row's position in the index.
  return row < 0 ? -1 : static_cast<std::int32_t>(rows[row].value);
}

}  // namespace

std::int32_t BuiltinStyleId(std::u16string_view name) {
  return Find(kBuiltinStylesByName, kBuiltinStyleCount, name);
}

std::int32_t BuiltinStyleByDisplayName(std::u16string_view name) {
  return Find(kBuiltinStylesByDisplayName, kBuiltinStyleCount, name);
}

std::int32_t BuiltinStyleByStyleId(std::u16string_view styleId) {
  return Find(kBuiltinStylesByStyleId, kBuiltinStyleCount, styleId);
}

std::uint32_t HostStyleId(std::u16string_view name) {
  const std::int32_t id = Find(kHostStyleNamesByName, kHostStyleNameCount, name);
  return id < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(id);
}

}  // namespace ql

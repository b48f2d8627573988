// SpanNesting.h - which position ranges of a list hold a range listed after them, in
// O(n log n), for the block writer's test of tables that hold nested tables.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ql {

// For each span (first, end), whether a span listed after it lies within it: its first at or
// after this first and its end at or before this end.
std::vector<bool> EnclosesALaterSpan(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& spans);

}  // namespace ql

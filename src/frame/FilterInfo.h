// FilterInfo.h - the filter information record that GetFilterInfo hands the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace ql {

constexpr std::size_t kFilterInfoSize = 56;
// This filter's version, as the settings of its packages name their producer; a reader
// takes a version of major 34 and third number 450 or more for this filter's newest.
constexpr std::array<std::uint16_t, 4> kFilterVersion = {34, 0, 460, 0};

// Writes min(size field, 56) bytes of the record; leaves an unusable record untouched.
void GetFilterInfo(void* record) noexcept;

}  // namespace ql

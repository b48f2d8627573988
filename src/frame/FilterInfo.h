// FilterInfo.h - the filter information record that GetFilterInfo hands the host.
#pragma once

#include <cstddef>

namespace ql {

constexpr std::size_t kFilterInfoSize = 56;

// Writes min(size field, 56) bytes of the record; leaves an unusable record untouched.
void GetFilterInfo(void* record) noexcept;

}  // namespace ql

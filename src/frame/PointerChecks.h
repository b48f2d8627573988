// PointerChecks.h - checks of host-supplied pointers before the filter reads or writes
// through them. Both answer 0 when the whole range is usable and 1 when it is not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql {

std::uint32_t IsReadable(const void* p, std::size_t n) noexcept;
std::uint32_t IsWritable(void* p, std::size_t n) noexcept;

// How many bytes from p on, at most max, can be read: a whole region per query, so a
// scan of host memory checks each region once instead of each page.
std::size_t ReadableExtent(const void* p, std::size_t max) noexcept;

}  // namespace ql

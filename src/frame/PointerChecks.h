// PointerChecks.h - checks of host-supplied pointers before the filter reads or writes
// through them. Both answer 0 when the whole range is usable and 1 when it is not.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql {

std::uint32_t IsReadable(const void* p, std::size_t n) noexcept;
std::uint32_t IsWritable(void* p, std::size_t n) noexcept;

}  // namespace ql

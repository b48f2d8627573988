// MulDivRound64.h - a x b / c with the exact product, rounded half away from zero.
#pragma once

#include <cstdint>

namespace ql {

// 0 when a or b is 0, or c is 0 or -2^63. A quotient beyond 64 bits saturates.
std::int64_t MulDivRound64(std::int64_t a, std::int64_t b, std::int64_t c) noexcept;

}  // namespace ql

// MulDiv.h - Windows MulDiv: a x b / c over a 64-bit product, rounded half away from zero;
// -1 when c is 0 or the result does not fit.
#pragma once

#include <cstdint>

namespace ql::platform {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) noexcept;

}  // namespace ql::platform

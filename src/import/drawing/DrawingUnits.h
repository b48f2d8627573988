// DrawingUnits.h - the two number conversions every DrawingML reader shares: EMU to twips
// and the percentage offsets of object positions.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

// (v + 317) / 635 on v taken to 32 bits, truncated toward zero; never overflows.
std::int32_t EmuToTwips(std::int64_t v) noexcept;

// Thousandths of a percent: a 32-bit integer as written, or "[-]digits[.digits]%". False for
// anything else. Never overflows: the integer part saturates (so a huge value still fails the
// caller's range check) and fraction digits past the 18th add nothing.
bool ReadPercentOffset(std::u16string_view text, std::int64_t* out) noexcept;

}  // namespace ql

// MulDivRound64.cpp - rounded 64-bit multiply-divide over a 128-bit product.
#include "frame/MulDivRound64.h"

#include <cmath>

namespace ql {
namespace {

std::int64_t SaturatingDouble(double v) noexcept {
  if (!(v == v)) return 0;
  // The limit is 2^63, since INT64_MAX has no exact double; anything from there up would overflow
  // the cast.
  if (v >= 9223372036854775808.0) return INT64_MAX;
  if (v < -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(v);
}

}  // namespace

std::int64_t MulDivRound64(std::int64_t a, std::int64_t b, std::int64_t c) noexcept {
  // INT64_MIN is refused as a divisor because its negation in the next line would overflow.
  if (a == 0 || b == 0 || c == 0 || c == INT64_MIN) return 0;
  const std::int64_t h = (c < 0 ? -c : c) / 2;
  const __int128 p = static_cast<__int128>(a) * b;
  if (p >= INT64_MIN && p <= INT64_MAX) {
    std::int64_t q = static_cast<std::int64_t>(p);
    // Half the divisor is added away from zero before the truncating division: 7 / 2 becomes 8 / 2
    // = 4, and -7 / 2 becomes -8 / 2 = -4. The comparison comes first so that the addition cannot
    // overflow.
    if (q >= 0) q = q > INT64_MAX - h ? INT64_MAX : q + h;
    else q = q < INT64_MIN + h ? INT64_MIN : q - h;
    if (q == INT64_MIN && c == -1) return INT64_MAX;  // the one quotient beyond 64 bits
    return q / c;
  }
  const double v = static_cast<double>(a) * static_cast<double>(b) / static_cast<double>(c);
  return SaturatingDouble(v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5));
}

}  // namespace ql

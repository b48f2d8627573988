// MulDiv.cpp - Windows MulDiv semantics in portable arithmetic.
#include "platform/MulDiv.h"

namespace ql::platform {

// Computes a*b/c in 64 bits, rounding halves away from zero: 5*1/2 gives 3, -5*1/2 gives -3. Zero
// divisors and quotients beyond ±INT32_MAX give -1.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) noexcept {
  if (c == 0) return -1;
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  std::int64_t d = c;
  if (d < 0) {
    p = -p;
    d = -d;
  }
  const std::int64_t q = p >= 0 ? (p + d / 2) / d : (p - d / 2) / d;
  if (q > INT32_MAX || q < -INT32_MAX) return -1;
  return static_cast<std::int32_t>(q);
}

}  // namespace ql::platform

// MulDivTest.cpp - MulDiv with the Windows rounding and its -1 failures.
#include "platform/MulDiv.h"

#include <gtest/gtest.h>

namespace {

// Pins the rounding of a * b / c, where halves move away from zero whatever the signs: 2 * 1440 /
// 97 is 29.69 and gives 30.
TEST(MulDivTest, RoundsHalfAwayFromZero) {
  EXPECT_EQ(ql::platform::MulDiv(10, 1440, 96), 150);
  EXPECT_EQ(ql::platform::MulDiv(1, 1, 2), 1);
  EXPECT_EQ(ql::platform::MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(ql::platform::MulDiv(3, 1, -2), -2);
  EXPECT_EQ(ql::platform::MulDiv(-3, -1, -2), -2);
  EXPECT_EQ(ql::platform::MulDiv(2, 1440, 97), 30);
  EXPECT_EQ(ql::platform::MulDiv(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST(MulDivTest, FailuresGiveMinusOne) {
  EXPECT_EQ(ql::platform::MulDiv(5, 5, 0), -1);
  EXPECT_EQ(ql::platform::MulDiv(INT32_MAX, 2, 1), -1);
  // The quotient here would fit in 32 bits, yet -1 is expected; with divisor -1 it would be 2^31,
  // which does not.
  EXPECT_EQ(ql::platform::MulDiv(INT32_MIN, 1, 1), -1);
  EXPECT_EQ(ql::platform::MulDiv(INT32_MIN, 1, -1), -1);
}

}  // namespace

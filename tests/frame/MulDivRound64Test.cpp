// MulDivRound64Test.cpp - rounding, the exact product and saturation.
#include "frame/MulDivRound64.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* name;
  std::int64_t a, b, c, result;
};

// Halves round away from zero: 7 / 2 = 3.5 gives 4 and -3.5 gives -4. INT64_MAX * 4 needs more
// than 64 bits, yet divided by 8 it is 2^62 - 0.5, which rounds to 2^62. INT64_MIN / -1 is 2^63,
// one above the largest value, so it saturates. A zero divisor gives 0 instead of a trap.
const Case kCases[] = {
    {"HalfRoundsUp", 7, 1, 2, 4},
    {"NegativeHalfRoundsDown", -7, 1, 2, -4},
    {"NegativeDivisor", 5, 1, -2, -3},
    {"BelowHalf", 10, 1, 3, 3},
    {"ZeroFactor", 0, 99, 3, 0},
    {"ZeroDivisor", 5, 5, 0, 0},
    {"MinDivisor", 5, 5, INT64_MIN, 0},
    {"ExactProductBeyond64Bits", INT64_MAX, 4, 8, 4611686018427387904},
    {"EmuToTwips", 914400, 1440, 914400, 1440},
    {"QuotientBeyond64BitsSaturates", INT64_MIN, 1, -1, INT64_MAX},
    {"HugeQuotientSaturates", INT64_MAX, INT64_MAX, 1, INT64_MAX},
    {"HugeNegativeQuotientSaturates", INT64_MAX, INT64_MIN, 1, INT64_MIN},
    {"RoundingStopsAtTheTop", INT64_MAX, 1, 3, 3074457345618258602},
};

class MulDivRound64Test : public ::testing::TestWithParam<Case> {};

TEST_P(MulDivRound64Test, Result) {
  const Case& c = GetParam();
  EXPECT_EQ(ql::MulDivRound64(c.a, c.b, c.c), c.result);
}

INSTANTIATE_TEST_SUITE_P(Rows, MulDivRound64Test, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

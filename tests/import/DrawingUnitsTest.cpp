// DrawingUnitsTest.cpp - EMU to twips without overflow and the percentage offset parser.
#include "import/drawing/DrawingUnits.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ql {
namespace {

TEST(DrawingUnits, EmuToTwips) {
  EXPECT_EQ(EmuToTwips(914400), 1440);
  EXPECT_EQ(EmuToTwips(114300), 180);
  EXPECT_EQ(EmuToTwips(318), 1);  // half a twip and more rounds up
  EXPECT_EQ(EmuToTwips(317), 0);
  EXPECT_EQ(EmuToTwips(-635 * 10), -9);  // (-6350 + 317) / 635 truncates toward zero
  EXPECT_EQ(EmuToTwips(-600 * 635), -599);
  // The largest 32-bit values do not overflow when 317 is added.
  EXPECT_EQ(EmuToTwips(std::numeric_limits<std::int32_t>::max()), (std::int64_t(0x7FFFFFFF) + 317) / 635);
  EXPECT_EQ(EmuToTwips(std::numeric_limits<std::int32_t>::min()), (std::int64_t(-0x7FFFFFFF - 1) + 317) / 635);
  // Beyond 32 bits only the low 32 bits count.
  EXPECT_EQ(EmuToTwips((std::int64_t(1) << 32) + 635), 1);
}

struct PercentCase {
  const char* name;
  const char16_t* text;
  bool ok;
  std::int64_t value;
};
const PercentCase kPercents[] = {
    {"PlainInteger", u"25000", true, 25000},
    {"NegativeInteger", u"-600", true, -600},
    {"Percent", u"25%", true, 25000},
    {"FractionRounds", u"12.3456%", true, 12346},
    {"NegativeFraction", u"-0.5%", true, -500},
    {"FortyZerosThenAOne", u"0.00000000000000000000000000000000000000001%", true, 0},
    {"NineteenDigitFraction", u"0.9999999999999999999%", true, 1000},
    {"HugeIntegerSaturates", u"99999999999999999999999999%", true, 1'000'000'000'000'000},
    {"NoPercentSign", u"25.5", false, 0},
    {"NoFractionDigits", u"25.%", false, 0},
    {"NoDigits", u"%", false, 0},
    {"TrailingText", u"25%x", false, 0},
    {"Empty", u"", false, 0},
    {"PlusSign", u"+5%", false, 0},
};
class PercentOffsetTest : public ::testing::TestWithParam<PercentCase> {};
TEST_P(PercentOffsetTest, ParsesOrRefuses) {
  const PercentCase& c = GetParam();
  std::int64_t v = -1;
  EXPECT_EQ(ReadPercentOffset(c.text, &v), c.ok);
  if (c.ok) {
    EXPECT_EQ(v, c.value);
  }
}
INSTANTIATE_TEST_SUITE_P(Rows, PercentOffsetTest, ::testing::ValuesIn(kPercents),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

// MeasuresTest.cpp - lengths with units to twips.
#include "frame/Measures.h"

#include <gtest/gtest.h>

namespace {

// dpi matters for pixels, percentBase for percentages, and defaultUnit for text that names no
// unit. The name becomes part of the test name, so it must be unique and made of characters gtest
// accepts.
struct LengthCase {
  const char* name;
  std::u16string_view text;
  std::uint32_t dpi, percentBase, defaultUnit;
  std::int32_t twips;
};

// With this default, a bare number such as "12" converts to 0.
constexpr std::uint32_t kReq = ql::kUnitRequired;

// One inch is 1440 twips, so 1cm is 1440 / 2.54 = 566.9, rounded to 567, and 1.5px at 96 dpi is
// 22.5, rounded to 23. Points truncate instead: 0.33pt is 6.6 and gives 6. An em counts as one
// percent of the base, so 2em of 1000 is 20. A huge exponent saturates, but a huge integer part
// wraps: (10^26 - 1) * 1440 modulo 2^32 is 2^31 - 1440 = 2147482208.
const LengthCase kCases[] = {
    {"Inch", u"1in", 96, 0, kReq, 1440},
    {"Centimetres", u"2.54cm", 96, 0, kReq, 1440},
    {"IntegralCentimetresRound", u"1cm", 96, 0, kReq, 567},
    {"Millimetres", u"10mm", 96, 0, kReq, 567},
    {"NegativePoints", u"-1.5pt", 96, 0, kReq, -30},
    {"FractionalPointsTruncate", u"0.33pt", 96, 0, kReq, 6},
    {"Picas", u"2pc", 96, 0, kReq, 480},
    {"Pixels", u"10px", 96, 0, kReq, 150},
    {"PixelsWithoutDpi", u"10px", 0, 0, kReq, 0},
    {"FractionalPixels", u"1.5px", 96, 0, kReq, 23},
    {"Percent", u"50%", 96, 2000, kReq, 1000},
    {"PercentWithoutBase", u"50%", 96, 0, kReq, 0},
    {"EmIsPercent", u"2em", 96, 1000, kReq, 20},
    {"ExIsPercent", u"3ex", 96, 1000, kReq, 30},
    {"Exponent", u"1e2pt", 96, 0, kReq, 2000},
    {"NegativeExponent", u"15e-1pt", 96, 0, kReq, 30},
    {"UpperCaseExponent", u"1E+1in", 96, 0, kReq, 14400},
    {"UnitRequired", u"12", 96, 0, kReq, 0},
    {"PlainDefault", u"12", 96, 0, ql::kUnitPlain, 12},
    {"PlainFractionRounds", u"12.5", 96, 0, ql::kUnitPlain, 13},
    {"EmuDefaultSmall", u"12", 96, 0, ql::kUnitEmu, 0},
    {"EmuDefault", u"914400", 96, 0, ql::kUnitEmu, 1440},
    {"EmuFraction", u"635.5", 96, 0, ql::kUnitEmu, 1},
    {"PointDefault", u"3", 96, 0, ql::kUnitPt, 60},
    {"UnknownUnit", u"5qq", 96, 0, kReq, 0},
    {"UnknownUnitWithPlainDefault", u"5qq", 96, 0, ql::kUnitPlain, 5},
    {"KnownUnitWithPlainDefault", u"5pt", 96, 0, ql::kUnitPlain, 100},
    {"LeadingPoint", u".5in", 96, 0, kReq, 720},
    {"Zero", u"0in", 96, 0, kReq, 0},
    {"NoDigits", u"pt", 96, 0, kReq, 0},
    {"Empty", u"", 96, 0, ql::kUnitPlain, 0},
    {"Plus", u"+2pt", 96, 0, kReq, 40},
    {"PointWithoutDigits", u"5.pt", 96, 0, kReq, 0},
    {"SpaceBeforeUnit", u"5 pt", 96, 0, kReq, 0},
    {"UnitIndex9", u"5", 96, 0, 9, 0},
    {"UnitIndex12", u"5", 96, 0, 12, 0},
    {"HugeExponentSaturates", u"1e99999999999999pt", 96, 0, kReq, INT32_MAX},
    {"TinyExponent", u"1e-99999999999pt", 96, 0, kReq, 0},
    {"HugeIntegerWraps", u"99999999999999999999999999in", 96, 0, kReq, 2147482208},
};

class ParseLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ParseLengthTest, Twips) {
  const LengthCase& c = GetParam();
  // Refused text and a true zero length both give 0; the result does not tell them apart.
  EXPECT_EQ(ql::ParseLength(c.text, c.dpi, c.percentBase, c.defaultUnit), c.twips);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseLengthTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

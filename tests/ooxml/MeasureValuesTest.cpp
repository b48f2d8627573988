// MeasureValuesTest.cpp - measures, coordinates, percentages, angles and fractions.
#include "ooxml/MeasureValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ql {
namespace {

// Each row: a reader, a text, and the value it must give or nullopt for a refusal.
enum class Reader { Twips, SignedTwips, Hps, SignedHps, Coordinate, Coordinate32, PositiveCoordinate, LineWidth,
                    Percentage, PositivePercentage, FixedPercentage, FixedAngle, Zoom, VmlFraction };

// One row of the table below. A failing row is reported under its name, so a new case needs only a
// new row and no new test body.
struct MeasureCase {
  // Becomes part of the test's name, and so has to be unique in the table and made of letters and
  // digits alone.
  const char* name;
  // Picks the parser in Convert, and with it the width and the sign of the output variable.
  Reader reader;
  std::u16string_view text;
  // Held in 64 bits so that one column serves the signed and unsigned 32-bit readers and the
  // coordinates, whose limits near 27273042316900 need the wider type.
  std::optional<std::int64_t> expected;
};

// The pattern put in every output before a parse. It is positive and fits 32 signed bits, so it
// widens to the same 64-bit number from each of the three output types and one comparison serves
// them all. No row may expect this value.
constexpr std::int64_t kUntouched = 0x5A5A5A5A;

// Runs the chosen parser and folds its two results, the success flag and the output, into one
// optional. The three locals exist because the parsers write through references of different
// types; each case passes the one its parser takes. A new Reader needs its own case here, or ok
// stays false and v stays 0, which fails the check on refused texts.
std::optional<std::int64_t> Convert(Reader reader, std::u16string_view text) {
  std::uint32_t u = kUntouched;
  std::int32_t i = kUntouched;
  std::int64_t l = kUntouched;
  bool ok = false;
  std::int64_t v = 0;
  switch (reader) {
    // The output is copied to v even when the parser refuses, because the check after the switch
    // must see whether a refused text wrote anything.
    case Reader::Twips: ok = ParseTwipsMeasure(text, u); v = u; break;
    // Widening from a signed 32-bit output keeps the sign, so -1439 arrives as -1439 and not as a
    // large positive number.
    case Reader::SignedTwips: ok = ParseSignedTwipsMeasure(text, i); v = i; break;
    case Reader::Hps: ok = ParseHpsMeasure(text, u); v = u; break;
    case Reader::SignedHps: ok = ParseSignedHpsMeasure(text, i); v = i; break;
    // Coordinates are the readers with a 64-bit output; Coordinate32 goes through the 32-bit
    // variable instead and refuses 3000in, which is 2743200000 and past the signed limit.
    case Reader::Coordinate: ok = ParseCoordinate(text, l); v = l; break;
    case Reader::Coordinate32: ok = ParseCoordinate32(text, i); v = i; break;
    case Reader::PositiveCoordinate: ok = ParsePositiveCoordinate(text, l); v = l; break;
    case Reader::LineWidth: ok = ParseLineWidth(text, u); v = u; break;
    case Reader::Percentage: ok = ParsePercentage(text, i); v = i; break;
    case Reader::PositivePercentage: ok = ParsePositivePercentage(text, u); v = u; break;
    case Reader::FixedPercentage: ok = ParsePositiveFixedPercentage(text, u); v = u; break;
    case Reader::FixedAngle: ok = ParsePositiveFixedAngle(text, u); v = u; break;
    case Reader::Zoom: ok = ParseZoomPercent(text, i); v = i; break;
    case Reader::VmlFraction: ok = ParseVmlFraction(text, u); v = u; break;
  }
  // A refusal is checked twice: here for the untouched output, and in the caller for the nullopt.
  // EXPECT lets the function go on and return, so a row can report both failures.
  if (!ok) {
    EXPECT_EQ(v, kUntouched) << "a refused text must leave the output alone";
    return std::nullopt;
  }
  return v;
}

// An inch is 914400 units for coordinates and 1440 twips, so a twip is 635 units. Results in twips
// and half points are not symmetric about zero: half the divisor is added before a division that
// drops the remainder, so -1in gives (-914400 + 317) / 635 = -1439, while 1in gives 1440.
// Percentages count thousandths of a percent, so 12.5% is 12500, and 0.0005% is half a unit and
// rounds up to 1. Fractions count in 65536ths and stop at the whole, so .5 is 0x8000 and 2.5 is
// 0x10000. Limits come in pairs, the last accepted value and the first refused.
const MeasureCase kMeasures[] = {
    {"TwipsPlain", Reader::Twips, u"1440", 1440},
    {"TwipsInch", Reader::Twips, u"1in", 1440},
    {"TwipsCentimetres", Reader::Twips, u"2.54cm", 1440},
    {"TwipsUnitlessFraction", Reader::Twips, u"12.5", 12},
    {"TwipsOnlyTwoUnitLettersRead", Reader::Twips, u"1inch", 1440},
    {"TwipsPoints", Reader::Twips, u"1pt", 20},
    {"TwipsHalfPoint", Reader::Twips, u"0.5pt", 10},
    {"TwipsPica", Reader::Twips, u"1pi", 240},
    {"TwipsNegativeRefused", Reader::Twips, u"-1in", std::nullopt},
    {"TwipsUnknownUnitRefused", Reader::Twips, u"1qq", std::nullopt},
    {"TwipsUnitCaseMatters", Reader::Twips, u"1IN", std::nullopt},
    {"TwipsLonePlusRefused", Reader::Twips, u"+", std::nullopt},
    {"TwipsUnitWithoutDigitsRefused", Reader::Twips, u"pt", std::nullopt},
    {"TwipsLeadingFraction", Reader::Twips, u".5in", 720},
    {"TwipsDotAtEndRefused", Reader::Twips, u"12.", std::nullopt},
    {"TwipsManyFractionDigits", Reader::Twips, u"1.000000000000000000001in", 1440},
    {"SignedTwipsNegativeInch", Reader::SignedTwips, u"-1in", -1439},
    {"SignedTwipsWhole", Reader::SignedTwips, u"-2147483648", -2147483647 - 1},
    {"SignedTwipsWholeOutOfRangeRefused", Reader::SignedTwips, u"2147483648", std::nullopt},
    {"SignedTwipsHugeWholeRefused", Reader::SignedTwips, u"99999999999999999999999", std::nullopt},
    {"HpsPlain", Reader::Hps, u"24", 24},
    {"HpsPoints", Reader::Hps, u"12pt", 24},
    {"HpsUnitlessFractionRefused", Reader::Hps, u"12.5", std::nullopt},
    {"SignedHpsNegativeOffsetBeforeDivision", Reader::SignedHps, u"-12pt", -23},
    {"SignedHpsTowardZero", Reader::SignedHps, u"-0.25pt", 0},
    {"CoordinateLargest", Reader::Coordinate, u"27273042316900", 27273042316900},
    {"CoordinatePastLargestRefused", Reader::Coordinate, u"27273042316901", std::nullopt},
    {"CoordinateSmallest", Reader::Coordinate, u"-27273042329600", -27273042329600},
    {"CoordinatePastSmallestRefused", Reader::Coordinate, u"-27273042329601", std::nullopt},
    {"CoordinateFractionWithoutUnitRefused", Reader::Coordinate, u"12.5", std::nullopt},
    {"CoordinateNegativeInch", Reader::Coordinate, u"-1in", -914400},
    {"Coordinate32Measure", Reader::Coordinate32, u"1in", 914400},
    {"Coordinate32TooLargeRefused", Reader::Coordinate32, u"3000in", std::nullopt},
    {"PositiveCoordinateNegativeRefused", Reader::PositiveCoordinate, u"-1", std::nullopt},
    {"PositiveCoordinateLargest", Reader::PositiveCoordinate, u"27273042316900", 27273042316900},
    {"LineWidthLargest", Reader::LineWidth, u"20116800", 20116800},
    {"LineWidthPastLargestRefused", Reader::LineWidth, u"20116801", std::nullopt},
    {"LineWidthPoint", Reader::LineWidth, u"1pt", 12700},
    {"LineWidthNegativeRefused", Reader::LineWidth, u"-1", std::nullopt},
    {"PercentSign", Reader::Percentage, u"50%", 50000},
    {"PercentFraction", Reader::Percentage, u"12.5%", 12500},
    {"PercentNegative", Reader::Percentage, u"-3%", -3000},
    {"PercentPlainThousandths", Reader::Percentage, u"40000", 40000},
    {"PercentPlusRefused", Reader::Percentage, u"+3%", std::nullopt},
    {"PercentDotWithoutDigitRefused", Reader::Percentage, u"3.%", std::nullopt},
    {"PercentFractionWithoutSignRefused", Reader::Percentage, u"3.5", std::nullopt},
    {"PercentRoundsToNearest", Reader::Percentage, u"0.0005%", 1},
    {"PercentManyFractionDigits", Reader::Percentage, u"1.99999999999999999999%", 2000},
    {"PercentAfterSignIgnored", Reader::Percentage, u"5%x", 5000},
    {"PositivePercentNegativeRefused", Reader::PositivePercentage, u"-1%", std::nullopt},
    {"FixedPercentLargest", Reader::FixedPercentage, u"100%", 100000},
    {"FixedPercentPastLargestRefused", Reader::FixedPercentage, u"100001", std::nullopt},
    {"FixedPercentNegativeRefused", Reader::FixedPercentage, u"-1", std::nullopt},
    {"FixedAngleLargest", Reader::FixedAngle, u"21600000", 21600000},
    {"FixedAnglePastLargestRefused", Reader::FixedAngle, u"21600001", std::nullopt},
    {"FixedAngleNegativeRefused", Reader::FixedAngle, u"-60000", std::nullopt},
    {"ZoomBelowOneIsHundred", Reader::Zoom, u"0", 100},
    {"ZoomAboveSixHundredIsClamped", Reader::Zoom, u"1000", 600},
    {"ZoomWordRefused", Reader::Zoom, u"abc", std::nullopt},
    {"FractionSixtyFourThousandths", Reader::VmlFraction, u"32768f", 0x8000},
    {"FractionSixtyFourThousandthsClamped", Reader::VmlFraction, u"99999f", 0x10000},
    {"FractionLeadingDot", Reader::VmlFraction, u".5", 0x8000},
    {"FractionZeroDot", Reader::VmlFraction, u"0.5", 0x8000},
    {"FractionOne", Reader::VmlFraction, u"1", 0x10000},
    {"FractionWholeAndFraction", Reader::VmlFraction, u"2.5", 0x10000},
    {"FractionHundred", Reader::VmlFraction, u"100", 0x10000},
    {"FractionZero", Reader::VmlFraction, u"0", 0},
    {"FractionLeadingSpaces", Reader::VmlFraction, u"  .25", 0x4000},
    {"FractionOnlySpacesRefused", Reader::VmlFraction, u"   ", std::nullopt},
    {"FractionDotAloneRefused", Reader::VmlFraction, u".", std::nullopt},
    {"FractionManyDigits", Reader::VmlFraction, u".50000000000000000000001", 0x8000},
};

class MeasureTest : public ::testing::TestWithParam<MeasureCase> {};
// Comparing optionals covers both outcomes at once: a value matches only an equal value, and a
// refusal matches only nullopt.
TEST_P(MeasureTest, GivesItsValueOrRefuses) {
  const MeasureCase& c = GetParam();
  EXPECT_EQ(Convert(c.reader, c.text), c.expected);
}
// The generator turns the row's name into the test's name, so a failure reads as the case and not
// as an index that shifts when rows are added.
INSTANTIATE_TEST_SUITE_P(Rows, MeasureTest, ::testing::ValuesIn(kMeasures),
                         [](const auto& i) { return std::string(i.param.name); });

// The third argument is what a number without a unit is multiplied by, and 0 means that such a
// number is refused. With 635 a bare 12 is read as twips and gives 7620.
TEST(UniversalMeasureTest, UnitlessNumbersNeedAMultiplier) {
  std::int64_t emu = 7;
  EXPECT_TRUE(ParseUniversalMeasure(u"12", emu, 635));
  EXPECT_EQ(emu, 12 * 635);
  // The output is set back to 7 so that the refusal below can be seen to leave it alone; otherwise
  // 7620 would still be there from the first call.
  emu = 7;
  EXPECT_FALSE(ParseUniversalMeasure(u"12", emu, 0));
  EXPECT_EQ(emu, 7);
  // One letter does not make a unit, so the text counts as unitless and takes the multiplier, and
  // the letter is passed over.
  EXPECT_TRUE(ParseUniversalMeasure(u"12x", emu, 635));
  EXPECT_EQ(emu, 12 * 635);
  // A dot with no digit after it is accepted here when a unit follows: 12 points of 12700 each
  // give 152400. The multiplier of 0 does no harm because the unit decides the scale.
  EXPECT_TRUE(ParseUniversalMeasure(u"12.pt", emu, 0));
  EXPECT_EQ(emu, 152400);
  // This reader takes no minus sign, although ParseCoordinate gives -914400 for the same text.
  EXPECT_FALSE(ParseUniversalMeasure(u"-1in", emu, 0));
  // Empty text is refused even with a multiplier, so it never reads as 0.
  EXPECT_FALSE(ParseUniversalMeasure(u"", emu, 635));
}

// The same output carries three scales, and only kind tells them apart: 250 is a plain number,
// 50000 is 50% in thousandths, and -1439 is a length in twips. A caller that ignores kind would
// mix them up.
TEST(MeasurementOrPercentTest, ReportsTheKindOfValue) {
  std::int32_t v = 0;
  std::uint32_t kind = 9;
  ASSERT_TRUE(ParseMeasurementOrPercent(u"250", v, kind));
  EXPECT_EQ(v, 250);
  EXPECT_EQ(kind, kMeasureWhole);
  ASSERT_TRUE(ParseMeasurementOrPercent(u"50%", v, kind));
  EXPECT_EQ(v, 50000);
  EXPECT_EQ(kind, kMeasurePercent);
  // The value is -1439 and not -1440 because lengths get the same rounding offset as the signed
  // twips reader.
  ASSERT_TRUE(ParseMeasurementOrPercent(u"-1in", v, kind));
  EXPECT_EQ(v, -1439);
  EXPECT_EQ(kind, kMeasureTwips);
  // Both outputs get values that the earlier calls did not leave, so the last two checks prove
  // that neither refused text changed them.
  v = 3;
  kind = 9;
  // The closing percent sign does not rescue a text with a stray letter before it.
  EXPECT_FALSE(ParseMeasurementOrPercent(u"1.5x%", v, kind));
  EXPECT_FALSE(ParseMeasurementOrPercent(u"abc", v, kind));
  EXPECT_EQ(v, 3);
  EXPECT_EQ(kind, 9u);
}

}  // namespace
}  // namespace ql

// GeometryModelTest.cpp - a geometry coordinate or angle is a literal or a guide's name.
#include "import/drawing/GeometryModel.h"

#include <gtest/gtest.h>

#include <string>

namespace ql::ooxml {
namespace {

// Checks how the text of a geometry attribute is read into a pair of guide name and number, for
// coordinates and for angles. Each table row gives a text and the pair expected, and the tests
// read it into a target that already holds other values. Text that is not a usable number becomes
// the guide name, and the number is then set to a marker.
struct CoordinateCase {
  const char* name;
  const char16_t* text;
  const char16_t* guide;
  std::int64_t value;
};
// Units are converted to EMU: 1pt is 12700 and 1in is 72 times that, 914400. Empty text gives the
// same marker as a name, so only the guide tells the two apart.
const CoordinateCase kCoordinates[] = {
    {"Emu", u"12700", u"", 12700},
    {"Negative", u"-5", u"", -5},
    {"Point", u"1pt", u"", 12700},
    {"Inch", u"1in", u"", 914400},
    {"GuideName", u"adj1", u"adj1", kUnset64},
    {"Empty", u"", u"", kUnset64},
};
class AdjCoordinateTest : public ::testing::TestWithParam<CoordinateCase> {};
TEST_P(AdjCoordinateTest, LiteralOrGuide) {
  const CoordinateCase& c = GetParam();
  // Starts with both members filled, so that a literal has to clear the old guide and a name has
  // to replace the old number.
  AdjCoordinate target{u"earlier", 99};
  ReadAdjCoordinate(target, c.text);
  EXPECT_EQ(target.guide, std::u16string(c.guide));
  EXPECT_EQ(target.value, c.value);
}
INSTANTIATE_TEST_SUITE_P(Rows, AdjCoordinateTest, ::testing::ValuesIn(kCoordinates),
                         [](const auto& i) { return std::string(i.param.name); });

struct AngleCase {
  const char* name;
  const char16_t* text;
  const char16_t* guide;
  std::int32_t value;
};
// Angles count 60000ths of a degree, so 5400000 is 90 degrees. 2147483648 is one more than a
// signed 32-bit number can hold, so the digits are kept as a name instead of wrapping to a
// negative angle.
const AngleCase kAngles[] = {
    {"Literal", u"5400000", u"", 5400000},
    {"Negative", u"-60000", u"", -60000},
    {"GuideName", u"stAng", u"stAng", kAngleFromGuide},
    {"TooLargeIsAName", u"2147483648", u"2147483648", kAngleFromGuide},
    {"EmptyKeepsTheGuideMarker", u"", u"", kAngleFromGuide},
};
class AdjAngleTest : public ::testing::TestWithParam<AngleCase> {};
TEST_P(AdjAngleTest, LiteralOrGuide) {
  const AngleCase& c = GetParam();
  // The old value 7 must not survive empty text either: the marker is expected even though there
  // is no guide to go with it.
  AdjAngle target{u"earlier", 7};
  ReadAdjAngle(target, c.text);
  EXPECT_EQ(target.guide, std::u16string(c.guide));
  EXPECT_EQ(target.value, c.value);
}
INSTANTIATE_TEST_SUITE_P(Rows, AdjAngleTest, ::testing::ValuesIn(kAngles),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql::ooxml

// DrawingOperationsTest.cpp - the inner text area of a frame.
#include "import/drawing/DrawingOperations.h"

#include <gtest/gtest.h>

#include <string>

#include "import/drawing/CFIShape.h"

namespace ql {
namespace {

// One frame and the text area expected for it; dpi is the resolution that turns the pixel margin
// into twips.
struct AreaCase {
  const char* name;
  FrameRect rect;
  bool line;
  std::uint32_t lineWidth;
  std::int32_t dpi;
  std::int32_t width, height;
};
// From the extent go insets of 288 and 144, then a margin of two pixels or twice the line width,
// whichever is larger. At 96 dpi a pixel is 1440 / 96 = 15, so 30 is taken; a line of 40 takes 80;
// at 192 dpi without a line it is 15.
const AreaCase kAreas[] = {
    {"TwoPixelsAndTwiceTheLineAgree", {0, 0, 2880, 1440}, true, 15, 96, 2880 - 288 - 30, 1440 - 144 - 30},
    {"AThickLineWins", {0, 0, 2880, 1440}, true, 40, 96, 2880 - 288 - 80, 1440 - 144 - 80},
    {"WithoutALineTwoPixels", {0, 0, 2880, 1440}, false, 40, 192, 2880 - 288 - 15, 1440 - 144 - 15},
    {"OffsetFrame", {1000, 500, 3880, 1940}, true, 15, 96, 2880 - 288 - 30, 1440 - 144 - 30},
    {"TooSmallIsNegative", {0, 0, 100, 50}, true, 15, 96, 100 - 288 - 30, 50 - 144 - 30},
    {"NoResolutionCountsAs96", {0, 0, 2880, 1440}, false, 15, 0, 2880 - 288 - 30, 1440 - 144 - 30},
};
class TextAreaTest : public ::testing::TestWithParam<AreaCase> {};
TEST_P(TextAreaTest, IsTheExtentLessInsetsAndMargin) {
  const AreaCase& c = GetParam();
  CFIShape frame;
  frame.rect = c.rect;
  // A new frame starts with the line flag set.
  if (!c.line) frame.flags &= ~CFIShape::kHasLine;
  frame.lineWidth = c.lineWidth;
  CFIShape::ComputeTextArea(&frame, c.dpi);
  // The cast makes results below zero comparable: the 100 by 50 frame gives -218 and -124.
  EXPECT_EQ(static_cast<std::int32_t>(frame.textArea[0]), c.width);
  EXPECT_EQ(static_cast<std::int32_t>(frame.textArea[1]), c.height);
}
INSTANTIATE_TEST_SUITE_P(Rows, TextAreaTest, ::testing::ValuesIn(kAreas),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

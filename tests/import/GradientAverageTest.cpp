// GradientAverageTest.cpp - the average colour and alpha a gradient reduces to.
#include "import/drawing/GradientAverage.h"

#include <gtest/gtest.h>

#include <vector>

#include "import/drawing/FillMerges.h"

namespace ql {
namespace {

using ooxml::CT_GradientFillProperties;

struct Stop {
  std::uint32_t pos;
  std::uint32_t color;
  std::int32_t alpha;
};

// Stops go in exactly as listed, without sorting or range checks, so that the rows can hand over
// falling positions and positions past the end.
std::shared_ptr<CT_GradientFillProperties> Gradient(const std::vector<Stop>& stops) {
  auto fill = std::make_shared<CT_GradientFillProperties>();
  fill->gsLst = std::make_shared<ooxml::CT_GradientStopList>();
  for (const Stop& s : stops) {
    auto stop = std::make_shared<ooxml::CT_GradientStop>();
    stop->pos = s.pos;
    stop->color.color = s.color;
    stop->color.alpha = s.alpha;
    fill->gsLst->stops.push_back(stop);
  }
  return fill;
}

struct Row {
  const char* name;
  std::vector<Stop> stops;
  bool normalizeFirst;
  std::uint32_t color;
  std::int32_t alpha;
};

TEST(AverageGradient, AreaUnderTheStops) {
  constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;
  // Each channel is averaged over the span 0 to 100000, the first and last stop being extended to
  // its ends. Red at 40000 with white added at the end gives green and blue 0.6 * 255 / 2 = 76.5,
  // cut to 0x4C. In the falling row red covers 0 to 60000 (0x99) and blue 20000 to 100000 (0xCC);
  // with white at both stops that overlap adds up to 1.4 times 255, hence the limit. Colours are
  // held with red in the lowest byte.
  const Row rows[] = {
      {"red to blue halves both", {{0, kRed, 100000}, {100000, kBlue, 100000}}, false, 0x7F007F, 100000},
      {"one red stop at 40000 completed with white", {{40000, kRed, -1}}, true, 0x4C4CFF, 100000},
      {"first and last stop cover the ends", {{25000, kRed, 100000}, {75000, kBlue, 100000}}, false, 0x7F007F, 100000},
      {"half transparent throughout", {{0, kRed, 50000}, {100000, kRed, 50000}}, false, kRed, 50000},
      {"alpha ramps", {{0, kRed, 0}, {100000, kRed, 100000}}, false, kRed, 50000},
      {"a falling segment adds nothing", {{60000, kRed, 100000}, {20000, kBlue, 100000}}, false, 0xCC0099, 100000},
      {"positions covered twice stay within the channel",
       {{60000, 0xFFFFFF, 100000}, {20000, 0xFFFFFF, 100000}}, false, 0xFFFFFF, 100000},
      {"positions beyond the span count as its end", {{0, kRed, 100000}, {0xFFFFFFFF, kBlue, 100000}}, false, 0x7F007F,
       100000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto gradient = Gradient(row.stops);
    if (row.normalizeFirst) NormalizeGradientFill(*gradient);
    std::shared_ptr<ooxml::CT_SolidColorFillProperties> solid;
    AverageGradient(gradient, solid);
    // The call takes the gradient out of its slot and leaves the solid fill as the replacement.
    EXPECT_FALSE(gradient);
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->color.color, row.color);
    EXPECT_EQ(solid->color.alpha, row.alpha);
  }
}

TEST(AverageGradient, FewerThanTwoStopsLeaveTheColourUnset) {
  for (const auto& stops : {std::vector<Stop>{}, std::vector<Stop>{{50000, 0x123456, 100000}}}) {
    auto gradient = Gradient(stops);
    auto solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
    solid->color.color = 0x00FF00;
    // This second owner keeps the old fill alive, so a new fill cannot be given the same address
    // and make the comparison below meaningless.
    const auto old = solid;
    AverageGradient(gradient, solid);
    EXPECT_FALSE(gradient);
    ASSERT_TRUE(solid);
    EXPECT_NE(solid, old);  // a new fill, not the one the slot held
    EXPECT_EQ(solid->color.color, kColorUnset);
  }
  std::shared_ptr<CT_GradientFillProperties> none;
  std::shared_ptr<ooxml::CT_SolidColorFillProperties> solid;
  // A null gradient is accepted too, and the empty slot still receives a fill whose colour is
  // unset.
  AverageGradient(none, solid);
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->color.color, kColorUnset);
}

TEST(AverageGradient, HueSaturationAndLightnessFollowTheAverage) {
  auto gradient = Gradient({{0, 0xFFFFFF, 100000}, {100000, 0xFFFFFF, 100000}});
  std::shared_ptr<ooxml::CT_SolidColorFillProperties> solid;
  AverageGradient(gradient, solid);
  // White has lightness 1, so l must have been derived from the averaged colour.
  EXPECT_EQ(solid->color.l, 1);
}

}  // namespace
}  // namespace ql

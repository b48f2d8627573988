// GradientAverage.cpp - the area under the piecewise-linear curve through a gradient's stops,
// per channel. The sums run in 64 bits: an alpha of 100000 over a span of 100000 alone is
// beyond 32 bits.
#include "import/drawing/GradientAverage.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace ql {
namespace {

constexpr std::int64_t kSpan = 100000;

// Red, green, blue and alpha of a stop. Positions beyond the span and alphas that are unset
// count as the span's end and as opaque, so a gradient not normalised first still averages
// within range.
std::array<std::int64_t, 4> Channels(const ooxml::CT_GradientStop& stop) {
  const std::uint32_t c = stop.color.color;
  const auto alpha = static_cast<std::uint32_t>(stop.color.alpha);
  return {c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, alpha > kSpan ? kSpan : static_cast<std::int64_t>(alpha)};
}

std::int64_t Position(const ooxml::CT_GradientStop& stop) { return std::min<std::int64_t>(stop.pos, kSpan); }

}  // namespace

void AverageGradient(std::shared_ptr<ooxml::CT_GradientFillProperties>& gradient,
                     std::shared_ptr<ooxml::CT_SolidColorFillProperties>& solid) {
  solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
  std::vector<const ooxml::CT_GradientStop*> stops;
  if (gradient && gradient->gsLst)
    for (const auto& stop : gradient->gsLst->stops)
      if (stop) stops.push_back(stop.get());
  if (stops.size() >= 2) {
    std::array<std::int64_t, 4> sum{};
    std::array<std::int64_t, 4> previous = Channels(*stops.front());
    std::int64_t previousPos = Position(*stops.front());
    for (std::size_t k = 0; k < 4; ++k) sum[k] = previous[k] * previousPos;
    for (std::size_t i = 1; i < stops.size(); ++i) {
      const std::array<std::int64_t, 4> value = Channels(*stops[i]);
      const std::int64_t pos = Position(*stops[i]);
      if (pos > previousPos)
        for (std::size_t k = 0; k < 4; ++k) sum[k] += (previous[k] + value[k]) * (pos - previousPos) / 2;
      previous = value;
      previousPos = pos;
    }
    // Stops out of order cover some positions twice; the result still fits its channel.
    constexpr std::array<std::int64_t, 4> kTop = {0xFF, 0xFF, 0xFF, kSpan};
    for (std::size_t k = 0; k < 4; ++k)
      sum[k] = std::min((sum[k] + previous[k] * (kSpan - previousPos)) / kSpan, kTop[k]);
    ColorRecord& colour = solid->color;
    colour.color = static_cast<std::uint32_t>(sum[0] | sum[1] << 8 | sum[2] << 16);
    colour.alpha = static_cast<std::int32_t>(sum[3]);
    colour.UpdateHsl();
  }
  gradient.reset();
}

}  // namespace ql

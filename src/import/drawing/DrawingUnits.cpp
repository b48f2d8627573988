// DrawingUnits.cpp - EMU to twips and percentage offsets.
#include "import/drawing/DrawingUnits.h"

#include "frame/NumberParsing.h"

namespace ql {

std::int32_t EmuToTwips(std::int64_t v) noexcept {
  // Taken to 32 bits as the format's coordinates are, then widened so that + 317 cannot overflow.
  const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
  return static_cast<std::int32_t>((std::int64_t(low) + 317) / 635);
}

bool ReadPercentOffset(std::u16string_view text, std::int64_t* out) noexcept {
  std::int32_t whole = 0;
  if (ParseInt32(text, &whole)) {
    *out = whole;
    return true;
  }
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == u'-';
  if (negative) ++i;
  const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= u'0' && text[at] <= u'9'; };
  if (!digit(i)) return false;
  // Far beyond the percentages a position can take, and far from overflowing once times 1000.
  constexpr std::int64_t kSaturated = 1'000'000'000'000;
  std::int64_t n = 0;
  for (; digit(i); ++i) n = n >= kSaturated ? kSaturated : n * 10 + (text[i] - u'0');
  std::int64_t fraction = 0, scale = 1;
  if (i < text.size() && text[i] == u'.') {
    ++i;
    if (!digit(i)) return false;
    int taken = 0;
    for (; digit(i); ++i) {
      if (fraction >= 0x0CCCCCCC || taken == 18) continue;
      fraction = fraction * 10 + (text[i] - u'0');
      scale *= 10;
      ++taken;
    }
  }
  if (i + 1 != text.size() || text[i] != u'%') return false;
  // MulDiv(F, 1000, 10^k): rounded half away from zero, here in 64 bits.
  const std::int64_t value = n * 1000 + (fraction * 1000 + scale / 2) / scale;
  *out = negative ? -value : value;
  return true;
}

}  // namespace ql

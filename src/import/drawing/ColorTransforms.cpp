// ColorTransforms.cpp - the DrawingML colour transforms and the RGB/HSL conversions they rest
// on. Values are thousandths of a percent (100000 = 100 %) and 60000ths of a degree.
#include "import/drawing/ColorRecord.h"

#include <algorithm>

#include "ooxml/NameTables.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// Applies one colour transform at a time to a record that holds the same colour twice, as a
// COLORREF and as hue, saturation and lightness. Alpha transforms touch alpha alone. Component
// transforms, complement, inverse and grey change the COLORREF and then refresh the HSL values,
// while the hue, saturation and lightness ones change a single HSL value, clamp it and rebuild the
// COLORREF. Both forms must agree before a transform runs, so a colour set directly needs
// UpdateHsl first.
constexpr double kPercent = 100000.0;
constexpr double kTurn = 21600000.0;
constexpr std::uint32_t kAlphaFull = 100000;

std::uint32_t Red(std::uint32_t c) { return c & 0xFF; }
std::uint32_t Green(std::uint32_t c) { return c >> 8 & 0xFF; }
std::uint32_t Blue(std::uint32_t c) { return c >> 16 & 0xFF; }
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t top) {
  return (top & 0xFF000000) | (b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF);
}

// Truncated toward zero, low 8 bits kept.
std::uint32_t Byte(double v) { return static_cast<std::uint32_t>(static_cast<std::int64_t>(v * 255)) & 0xFF; }

void Clamp01(double& v) {
  if (v > 1) v = 1;
  else if (v < 0) v = 0;
}

// The unsigned compare takes -1 and other negatives for huge numbers, so anything outside
// 0..100000 counts as unset.
bool AlphaUnset(std::int32_t alpha) { return static_cast<std::uint32_t>(alpha) > kAlphaFull; }

bool IsGrey(std::uint32_t c) { return Red(c) == Green(c) && Green(c) == Blue(c); }

// The component's shift in a COLORREF for red, green and blue transforms.
int ShiftOf(std::uint32_t kind) {
  // Red kinds take the default 0, as red is the low byte of a COLORREF.
  switch (kind) {
    case kEl_green: case kEl_greenMod: case kEl_greenOff: return 8;
    case kEl_blue: case kEl_blueMod: case kEl_blueOff: return 16;
    default: return 0;
  }
}

}  // namespace

void RgbToHsl(std::uint32_t rgb, double* hue, double* saturation, double* lightness) {
  const double r = Red(rgb), g = Green(rgb), b = Blue(rgb);
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  *lightness = ((mx + mn) / 255) / 2;
  // Greys leave here, since the hue below divides by the difference, which is 0 for them.
  if (mx == mn) {
    *saturation = 0;
    *hue = 0;
    return;
  }
  const double d = (mx - mn) / 255;
  const double r1 = r / 255, g1 = g / 255, b1 = b / 255;
  *saturation = *lightness > 0.5 ? d / (2 - (mx + mn) / 255) : d / ((mx + mn) / 255);
  double h;
  // The largest component picks the third of the colour circle. With red largest and blue above
  // green the result is negative: magenta gives -1/6, which the added turn makes 5/6.
  if (r == mx) h = ((g1 - b1) / d) / 6;
  else if (g == mx) h = ((b1 - r1) / d + 2) / 6;
  else h = ((r1 - g1) / d + 4) / 6;
  if (h < 0) h += 1;
  *hue = h;
}

double HueToRgb(double p, double q, double t) {
  // Callers pass a hue of 0..1 shifted by at most a third, so one turn either way brings t back
  // into range.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

std::uint32_t HslToRgb(double hue, double saturation, double lightness) {
  if (saturation == 0) {
    // Hue has no effect without saturation. Lightness 0.5 gives 127 in each component, as 127.5 is
    // truncated.
    const std::uint32_t v = Byte(lightness);
    return Rgb(v, v, v, 0);
  }
  // q and p are the highest and lowest component. Hue 0, saturation 1 and lightness 0.5 give q = 1
  // and p = 0, hence pure red, 0x000000FF.
  const double q = lightness < 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const double p = 2 * lightness - q;
  return Rgb(Byte(HueToRgb(p, q, hue + 1.0 / 3)), Byte(HueToRgb(p, q, hue)), Byte(HueToRgb(p, q, hue - 1.0 / 3)), 0);
}

void ColorRecord::UpdateHsl() {
  if (color == kColorUnset) {
    h = s = l = 0;
    return;
  }
  RgbToHsl(color, &h, &s, &l);
}

void ColorRecord::UpdateRgb() {
  // A set colour that a transform takes to H, S and L all 0 is black, not unset: only a
  // colour that was unset stays so.
  if (h == 0 && s == 0 && l == 0) {
    if (color != kColorUnset) color = 0;
    return;
  }
  // The result has a zero top byte, so an unset colour becomes a set one once a transform gives it
  // lightness: kEl_lum with 50000 makes it 0x007F7F7F.
  color = HslToRgb(h, s, l);
}

std::uint32_t ColorRecord::FillUnset(const ColorRecord& fallback) {
  // Colour and alpha are filled independently, so a record with its own colour can still take the
  // fallback's alpha.
  if (color == kColorUnset) {
    color = fallback.color;
    UpdateHsl();
  }
  if (AlphaUnset(alpha)) alpha = fallback.alpha;
  return color;
}

void ApplyColorTransforms(ColorRecord& c, const ColorTransform& t) {
  const std::int32_t v = t.value;
  const auto u = static_cast<std::uint32_t>(v);
  double* hsl = nullptr;
  switch (t.kind) {
    case kEl_alpha:
      c.alpha = static_cast<std::int32_t>(std::min(u, kAlphaFull));
      return;
    case kEl_alphaMod: {
      // An alpha not given counts as opaque, so a factor of 50000 yields 50000.
      if (AlphaUnset(c.alpha)) c.alpha = kAlphaFull;
      const std::int32_t a = platform::MulDiv(c.alpha, v, kAlphaFull);
      c.alpha = static_cast<std::uint32_t>(a) > kAlphaFull ? kAlphaFull : a;
      return;
    }
    case kEl_alphaOff: {
      if (AlphaUnset(c.alpha)) c.alpha = kAlphaFull;
      // Summed in 64 bits because an extreme value read from the document could overflow 32.
      const std::int64_t a = static_cast<std::int64_t>(c.alpha) + v;
      c.alpha = a > kAlphaFull ? kAlphaFull : a <= 0 ? 0 : static_cast<std::int32_t>(a);
      return;
    }
    case kEl_red: case kEl_green: case kEl_blue: {
      const int shift = ShiftOf(t.kind);
      std::int32_t x = platform::MulDiv(255, v, kAlphaFull);
      if (static_cast<std::uint32_t>(x) > 255) x = 255;
      // The mask also clears the top byte that marks an unset colour: kEl_green with 100000 turns
      // 0xFF000000 into 0x0000FF00.
      c.color = (c.color & ~(0xFFu << shift) & 0x00FFFFFF) | static_cast<std::uint32_t>(x) << shift;
      c.UpdateHsl();
      return;
    }
    case kEl_redMod: case kEl_greenMod: case kEl_blueMod: {
      const int shift = ShiftOf(t.kind);
      std::int32_t x = platform::MulDiv(static_cast<std::int32_t>(c.color >> shift & 0xFF), v, kAlphaFull);
      if (static_cast<std::uint32_t>(x) > 255) x = 255;
      c.color = (c.color & ~(0xFFu << shift) & 0x00FFFFFF) | static_cast<std::uint32_t>(x) << shift;
      c.UpdateHsl();
      return;
    }
    case kEl_redOff: case kEl_greenOff: case kEl_blueOff: {
      const int shift = ShiftOf(t.kind);
      const std::int64_t x =
          static_cast<std::int64_t>(c.color >> shift & 0xFF) + platform::MulDiv(255, v, kAlphaFull);
      // The offset is a share of 255, not of the component, and is held at both ends: 200 with
      // 40000 is 200 + 102, cut to 255, and with -100000 it is 0.
      const std::uint32_t b = x > 255 ? 255 : x < 0 ? 0 : static_cast<std::uint32_t>(x);
      c.color = (c.color & ~(0xFFu << shift) & 0x00FFFFFF) | b << shift;
      c.UpdateHsl();
      return;
    }
    // UpdateRgb leaves h, s and l as they are, so a run of these transforms works on unrounded
    // values instead of on truncated bytes.
    case kEl_lum: c.l = u / kPercent; hsl = &c.l; break;
    case kEl_lumMod: case kEl_shade: c.l = c.l * u / kPercent; hsl = &c.l; break;
    case kEl_lumOff: c.l = c.l + v / kPercent; hsl = &c.l; break;
    case kEl_tint: {
      const double k = u / kPercent;
      // Moves lightness toward white: 0.5 with 40000 becomes 0.2 + 0.6 = 0.8.
      c.l = k * c.l + (1 - k);
      hsl = &c.l;
      break;
    }
    case kEl_sat: c.s = u / kPercent; hsl = &c.s; break;
    case kEl_satMod: c.s = c.s * u / kPercent; hsl = &c.s; break;
    case kEl_satOff: c.s = c.s + v / kPercent; hsl = &c.s; break;
    case kEl_hue: c.h = u / kTurn; hsl = &c.h; break;
    case kEl_hueMod: c.h = c.h * u / kPercent; hsl = &c.h; break;
    case kEl_hueOff: c.h = c.h + v / kTurn; hsl = &c.h; break;
    case kEl_comp: {
      // A grey would turn black here, each component being equal to the maximum.
      if (c.color == kColorUnset || IsGrey(c.color)) return;
      const std::uint32_t m = std::max({Red(c.color), Green(c.color), Blue(c.color)});
      c.color = Rgb(m - Red(c.color), m - Green(c.color), m - Blue(c.color), c.color);
      RgbToHsl(c.color, &c.h, &c.s, &c.l);
      return;
    }
    case kEl_inv:
      // Without this test an unset colour would become 0xFFFFFFFF, which no longer compares equal
      // to kColorUnset.
      if (c.color == kColorUnset) return;
      c.color = Rgb(255 - Red(c.color), 255 - Green(c.color), 255 - Blue(c.color), c.color);
      RgbToHsl(c.color, &c.h, &c.s, &c.l);
      return;
    case kEl_gray: {
      if (c.color == kColorUnset || IsGrey(c.color)) return;
      // Integer mean: 128, 64 and 32 give 74. The HSL refresh then drops hue and saturation, so a
      // later kEl_satMod has nothing to scale.
      const std::uint32_t g = (Red(c.color) + Green(c.color) + Blue(c.color)) / 3;
      c.color = Rgb(g, g, g, c.color);
      RgbToHsl(c.color, &c.h, &c.s, &c.l);
      return;
    }
    default:
      return;
  }
  // Reached by the HSL cases alone, with hsl at the value just changed. It must be clamped before
  // the rebuild: lightness 0.8 with kEl_lumMod 200000 is 1.6 and is held to 1.
  Clamp01(*hsl);
  c.UpdateRgb();
}

}  // namespace ql

// ColorRecord.h - one DrawingML colour as read: the element that gave it, its values, its
// transforms in document order, and the colour they resolve to, kept beside its hue,
// saturation and lightness so that each transform works on the form it is defined on.
#pragma once

#include <cstdint>
#include <vector>

namespace ql {

inline constexpr std::uint32_t kColorUnset = 0xFF000000;  // COLORREF 0x00BBGGRR, or unset

// A transform element (its local-name index) and its val as read.
struct ColorTransform {
  std::uint32_t kind = 0;
  std::int32_t value = 0;
  bool operator==(const ColorTransform&) const = default;
};

struct ColorRecord {
  std::int32_t kind = -1;  // the colour element's local-name index; -1 none
  std::uint32_t scRed = 0, scGreen = 0, scBlue = 0;  // thousandths of a percent
  std::uint32_t srgb = kColorUnset;
  std::uint32_t hue = 0;  // 60000ths of a degree
  std::uint32_t saturation = 0, luminance = 0;
  std::uint32_t system = kColorUnset;
  std::int32_t schemeIndex = -1;
  std::uint32_t preset = kColorUnset;
  std::vector<ColorTransform> transforms;
  double h = 0, s = 0, l = 0;  // of the current colour, each 0..1
  std::uint32_t color = kColorUnset;
  std::int32_t alpha = -1;  // thousandths of a percent; -1 not given

  // H, S and L from the colour; zeros for an unset one.
  void UpdateHsl();
  // The colour from H, S and L; all three 0 leave it unset.
  void UpdateRgb();
  // Takes the fallback's colour (and its HSL) when this one is unset, and its alpha when
  // this alpha is unset; the resulting colour.
  std::uint32_t FillUnset(const ColorRecord& fallback);
};

// Hue, saturation and lightness (each 0..1) of a COLORREF.
void RgbToHsl(std::uint32_t rgb, double* hue, double* saturation, double* lightness);
double HueToRgb(double p, double q, double t);
std::uint32_t HslToRgb(double hue, double saturation, double lightness);
// Applies one transform to the colour.
void ApplyColorTransforms(ColorRecord& colour, const ColorTransform& t);

}  // namespace ql

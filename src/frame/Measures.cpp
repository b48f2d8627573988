// Measures.cpp - lengths with units to twips.
#include "frame/Measures.h"

#include <cmath>

#include "frame/SortedTable.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// Sorted by name; the index is the unit.
constexpr const char16_t* kUnitNames[] = {u"%", u"cm", u"em", u"ex", u"in", u"mm", u"pc", u"pt", u"px"};

// An exponent this large already makes every length overflow; reading stops growing it.
constexpr std::uint32_t kMaxExponent = 9999;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Truncation toward zero into 32 bits; values beyond them saturate.
std::int32_t Truncate(double v) {
  // Only NaN differs from itself. "0.0e999pt" gets here with one: the fraction branch lets the
  // zero through, the power is infinite, and 0 times infinity is NaN.
  if (!(v == v)) return 0;
  // Both bounds are tested before the cast, because converting an out-of-range double to an
  // integer is undefined. An infinite length from a huge exponent ends here too.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// Keeps the low 32 bits, so the integer path wraps where Truncate saturates: a plain "4294967297"
// gives 1.
std::int32_t Low32(std::uint64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Has two paths. With integral set, only n counts and the arithmetic is exact; otherwise v carries
// the fraction and exponent, and n is ignored. The sign is not known here: the caller applies it
// to the result.
std::int32_t Convert(std::uint32_t unit, bool integral, std::uint64_t n, double v, std::uint32_t dpi,
                     std::uint32_t percentBase) {
  switch (unit) {
    case kUnitPercent:
    case kUnitEm:
    case kUnitEx:
      // Without a base, a relative length has nothing to refer to and is 0.
      if (percentBase == 0) return 0;
      // Adding half the divisor rounds to nearest: 35% of 10 is (350 + 50) / 100 = 4. The product
      // is 64 bits wide because n is.
      return integral ? Low32((percentBase * n + 50) / 100) : Truncate(percentBase * v / 100 + 0.5);
    case kUnitCm:
      // An inch is 2.54 cm and 1440 twips, so the factor is 144000 / 254, and 127 is half the
      // divisor. "1cm" gives 144127 / 254 = 567.
      return integral ? Low32((n * 144000 + 127) / 254) : Truncate(v * 144000 / 254 + 0.5);
    case kUnitMm:
      return integral ? Low32((n * 14400 + 127) / 254) : Truncate(v * 14400 / 254 + 0.5);
    case kUnitIn:
      // Inches, picas and points are whole multiples of a twip, so the integer path needs no
      // rounding. The other path drops what is left over: "0.99pt" is 19.8 and gives 19.
      return integral ? Low32(n * 1440) : Truncate(v * 1440);
    case kUnitPc:
      return integral ? Low32(n * 240) : Truncate(v * 240);
    case kUnitPt:
      return integral ? Low32(n * 20) : Truncate(v * 20);
    case kUnitPx:
      // Guards the division by dpi in both paths below. At 96 dpi one pixel is 1440 / 96 = 15
      // twips.
      if (dpi == 0) return 0;
      return integral ? platform::MulDiv(Low32(n), 1440, static_cast<std::int32_t>(dpi)) : Truncate(v * 1440 / dpi + 0.5);
    case kUnitPlain:
      return integral ? Low32(n) : Truncate(v + 0.5);
    // A twip is 635 EMU (914400 / 1440), and 317 is half of that, rounded down.
    case kUnitEmu:
      // 32-bit signed arithmetic, wrapping as the machine does rather than overflowing.
      return integral ? static_cast<std::int32_t>(static_cast<std::uint32_t>(n) + 317u) / 635 : Truncate(v / 635 + 0.5);
    default:
      // Reached by a defaultUnit that names no unit, such as 9, the gap between kUnitPx and
      // kUnitPlain.
      return 0;
  }
}

}  // namespace

// Reads sign, digits, fraction, exponent and unit in that order, converts the magnitude and
// applies the sign last, so negative lengths round like positive ones. "-1.5pt" gives v = 1.5,
// then 30, then -30. White space is not skipped: a leading space ends in the zero return.
std::int32_t ParseLength(std::u16string_view text, std::uint32_t dpi, std::uint32_t percentBase,
                         std::uint32_t defaultUnit) noexcept {
  if (text.empty()) return 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == u'-' || text[i] == u'+') {
    negative = text[i] == u'-';
    ++i;
  }
  std::uint64_t n = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) n = n * 10 + (text[i] - u'0');  // wraps, unchecked

  bool fractionNonZero = false;
  double fraction = 0;
  // The point counts only with a digit after it. In "1.in" it stays in the text and becomes part
  // of the unit, which then matches no name. ".5in" is accepted with n = 0.
  if (i + 1 < text.size() && text[i] == u'.' && IsDigit(text[i + 1])) {
    ++i;
    double scale = 0.1;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Remembers whether the fraction matters, so "1.00in" still takes the exact integer path.
      if (text[i] != u'0') fractionNonZero = true;
      fraction += (text[i] - u'0') * scale;
      scale /= 10;
    }
  } else if (n == 0) {
    // No digits and a plain zero both end here, before the unit is looked at.
    return 0;
  }

  bool hasExponent = false, exponentNegative = false;
  std::uint32_t exponent = 0;
  // An "e" may also start "em" or "ex". The look-ahead through j moves i only when a digit
  // follows, so "2em" keeps its unit while "1e2pt" reads as 100pt.
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    std::size_t j = i + 1;
    bool sign = false;
    if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) {
      sign = text[j] == u'-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      hasExponent = true;
      exponentNegative = sign;
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        // Digits past the limit are still consumed, so that the unit after them is found. The
        // value stays below 100000.
        if (exponent < kMaxExponent) exponent = exponent * 10 + (text[j] - u'0');
      }
      i = j;
    }
  }

  std::uint32_t unit;
  const std::u16string_view rest = text.substr(i);
  if (rest.empty()) {
    if (defaultUnit == kUnitRequired) return 0;
    unit = defaultUnit;
  } else {
    // The row found is the kUnit constant itself, so kUnitNames and those constants must keep the
    // same order. rest is not empty here, which matters because a length of 0 would make the
    // search read on to a NUL. The match is case-sensitive and covers the whole rest.
    unit = FindInSortedTable(rest.data(), kUnitNames, sizeof(const char16_t*), std::size(kUnitNames),
                             static_cast<std::int64_t>(rest.size()));
    if (unit == kNotFound) {
      if (defaultUnit != kUnitPlain) return 0;
      unit = kUnitPlain;
    }
  }

  const bool integral = !fractionNonZero && !hasExponent;
  double v = 0;
  if (!integral) {
    v = static_cast<double>(n) + fraction;
    const double multiplier = std::pow(10.0, static_cast<double>(exponent));
    // A power too large for a double is infinite: multiplying then saturates in Truncate, dividing
    // gives 0.
    v = exponentNegative ? v / multiplier : v * multiplier;
  }
  const std::int32_t r = Convert(unit, integral, n, v, dpi, percentBase);
  // Negating in unsigned arithmetic keeps INT32_MIN defined; it maps to itself.
  return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(r)) : r;
}

}  // namespace ql

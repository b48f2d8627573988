// MeasureValues.cpp - measures, coordinates, percentages, angles and VML fractions.
#include "ooxml/MeasureValues.h"

#include <limits>

#include "frame/MulDivRound64.h"
#include "frame/NumberParsing.h"
#include "ooxml/generated/OoxmlValues.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// Reads measure, percentage and angle text into integers in layers: small helpers recognise whole
// numbers and signs, ParseUniversalMeasure turns a decimal with a unit into EMU, and the readers
// above it scale that down and enforce ranges. Many readers try the plain integer form first and
// go on to the unit or percent form only when it does not apply, so the order of attempts decides
// what unitless digits mean. A multiplier of 0 passed down makes the unit compulsory. No state is
// kept between calls, so each result depends on its arguments alone.
constexpr std::int64_t kMinCoordinate = -27273042329600;
constexpr std::int64_t kMaxCoordinate = 27273042316900;
constexpr std::uint32_t kMaxLineWidth = 20116800;
constexpr std::uint32_t kMaxFixedPercentage = 100000;
constexpr std::uint32_t kMaxFixedAngle = 21600000;
// An inch is 914400 EMU and 1440 twips, and 914400 / 1440 = 635.
constexpr std::uint32_t kEmuPerTwip = 635;
// Fraction digits past nine cannot change a result in these units; they are passed over
// so that the fraction and its divisor never overflow.
constexpr std::uint64_t kMaxFractionDivisor = 1000000000;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// An optional sign and digits only: the shape of a whole number, whatever its size.
bool IsWholeNumberShape(std::u16string_view text) {
  std::size_t i = !text.empty() && (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
  // Refuses empty text and a lone sign, which is why ParseWholeNumber may read text[0] once this
  // shape has been confirmed.
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

// A whole number whose magnitude is at most 2^63 - 1.
bool ParseWholeNumber(std::u16string_view text, std::int64_t& out) {
  if (!IsWholeNumberShape(text)) return false;
  const bool negative = text[0] == u'-';
  std::size_t i = text[0] == u'+' || negative ? 1 : 0;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const unsigned d = text[i] - u'0';
    // Tests before multiplying, so v never wraps. With v = 922337203685477580, a next digit of 7
    // gives exactly the maximum and passes, while 8 lowers the limit to 922337203685477579 and is
    // refused.
    if (v > (std::uint64_t(std::numeric_limits<std::int64_t>::max()) - d) / 10) return false;
    v = v * 10 + d;
  }
  out = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  return true;
}

std::int64_t ClampToInt64(double v) {
  // Casting an out-of-range double is undefined, so the limits are tested first. The literal
  // rounds to 2^63 as a double, hence >= and not >.
  if (v >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// EMU to twips: (EMU + 317) as a 32-bit signed value, divided toward zero.
std::int32_t EmuToTwips(std::uint64_t emu) {
  // For amounts from zero up, adding 317 rounds to the nearest twip: 317 EMU give 634 / 635 = 0,
  // and 318 give 635 / 635 = 1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(emu + 317)) / static_cast<std::int32_t>(kEmuPerTwip);
}

// An optional '-' before a universal measure; the value is negated without overflow.
bool ParseSignedUniversalMeasure(std::u16string_view text, std::uint64_t& emu, std::uint32_t multiplier) {
  const bool negative = !text.empty() && text[0] == u'-';
  std::int64_t v = 0;
  // The sign is cut off here because ParseUniversalMeasure refuses a leading '-'; a second '-'
  // therefore fails.
  if (!ParseUniversalMeasure(negative ? text.substr(1) : text, v, multiplier)) return false;
  emu = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  return true;
}

bool FitsInt32(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// ParseInt32, or an optional '-' and a measure with a unit whose EMU fit 32 signed bits.
bool ParseInt32OrMeasure(std::u16string_view text, std::int32_t& out) {
  if (ParseInt32(text, &out)) return true;
  std::uint64_t emu = 0;
  // Multiplier 0 refuses unitless numbers, so digits that ParseInt32 turned down cannot get in by
  // this second route.
  if (!ParseSignedUniversalMeasure(text, emu, 0)) return false;
  const auto v = static_cast<std::int64_t>(emu);
  if (!FitsInt32(v)) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

bool ParseUniversalMeasure(std::u16string_view text, std::int64_t& emu, std::uint32_t unitlessMultiplier) {
  if (text.empty() || text[0] == u'-') return false;
  std::size_t i = text[0] == u'+' ? 1 : 0;
  std::uint64_t n = 0;  // wraps on absurd digit runs, never overflows
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) n = n * 10 + (text[i] - u'0');
  if (i == text.size()) {
    // Text that ends after its digits has no unit, so it needs a multiplier; a lone "+" has no
    // digits and fails here too.
    if (digits == 0 || unitlessMultiplier == 0) return false;
    emu = static_cast<std::int64_t>(n * unitlessMultiplier);
    return true;
  }
  std::uint64_t fraction = 0, divisor = 1;
  if (text[i] == u'.') {
    if (++i == text.size()) return false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (divisor < kMaxFractionDivisor) {
        fraction = fraction * 10 + (text[i] - u'0');
        divisor *= 10;
      }
    }
  } else if (digits == 0) {
    // A unit with no number before it, such as "pt", is refused.
    return false;
  }
  const double value = static_cast<double>(n) + static_cast<double>(fraction) / static_cast<double>(divisor);
  if (text.size() - i >= 2) {
    const std::int32_t unit = FindNameRow(text.substr(i, 2), kMeasureUnits, kMeasureUnitsCount);
    if (unit < 0) return false;
    const std::uint32_t perUnit = kMeasureUnits[unit].value;
    // Without a fraction the product stays in integers, which is exact where a double would lose
    // digits above 2^53. With one, adding 0.5 before the truncating cast rounds to the nearest
    // EMU.
    emu = fraction == 0 ? static_cast<std::int64_t>(n * perUnit) : ClampToInt64(value * perUnit + 0.5);
    return true;
  }
  if (unitlessMultiplier == 0) return false;
  // Unlike the branch with a unit, a fraction is truncated here: "1.5" with multiplier 635 is
  // 952.5 and gives 952.
  emu = fraction == 0 ? static_cast<std::int64_t>(n * unitlessMultiplier) : ClampToInt64(value * unitlessMultiplier);
  return true;
}

bool ParseMeasureToTwips(std::u16string_view text, std::uint32_t& twips, std::uint32_t unitlessMultiplier) {
  std::int64_t emu = 0;
  if (!ParseUniversalMeasure(text, emu, unitlessMultiplier)) return false;
  const std::int32_t t = EmuToTwips(static_cast<std::uint64_t>(emu));
  // The text cannot carry a minus sign here, so a negative result comes from the 32-bit narrowing:
  // 2147483648 EMU plus 317 reads as -2147483331 and is refused.
  if (t < 0) return false;
  twips = static_cast<std::uint32_t>(t);
  return true;
}

bool ParseSignedMeasureToTwips(std::u16string_view text, std::int32_t& twips, std::uint32_t unitlessMultiplier) {
  std::uint64_t emu = 0;
  if (!ParseSignedUniversalMeasure(text, emu, unitlessMultiplier)) return false;
  twips = EmuToTwips(emu);
  return true;
}

bool ParseTwipsMeasure(std::u16string_view text, std::uint32_t& out) {
  // Plain digits are already twips and are taken unchanged. The multiplier is the EMU in one twip,
  // so a unitless decimal is read as twips as well.
  return ParseUnsignedDecimal(text, &out) || ParseMeasureToTwips(text, out, kEmuPerTwip);
}

bool ParseSignedTwipsMeasure(std::u16string_view text, std::int32_t& out) {
  // The shape decides the route: a whole number that ParseInt32 refuses must fail, not be read
  // again as a unitless measure whose EMU could wrap.
  if (IsWholeNumberShape(text)) return ParseInt32(text, &out);
  return ParseSignedMeasureToTwips(text, out, kEmuPerTwip);
}

bool ParseHpsMeasure(std::u16string_view text, std::uint32_t& out) {
  if (ParseUnsignedDecimal(text, &out)) return true;
  std::uint32_t twips = 0;
  if (!ParseMeasureToTwips(text, twips, 0)) return false;
  // A half-point is ten twips, and the remainder is dropped: 152400 EMU (12 points) become 240
  // twips and then 24, as would 249 twips.
  out = twips / 10;
  return true;
}

bool ParseSignedHpsMeasure(std::u16string_view text, std::int32_t& out) {
  std::int64_t whole = 0;
  if (ParseWholeNumber(text, whole)) {
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));  // callers pass values that fit
    return true;
  }
  if (IsWholeNumberShape(text)) return false;
  std::int32_t twips = 0;
  if (!ParseSignedMeasureToTwips(text, twips, 0)) return false;
  out = twips / 10;
  return true;
}

bool ParseCoordinate(std::u16string_view text, std::int64_t& out) {
  if (IsWholeNumberShape(text)) {
    std::int64_t v = 0;
    if (!ParseWholeNumber(text, v) || v < kMinCoordinate || v > kMaxCoordinate) return false;
    out = v;
    return true;
  }
  std::uint64_t emu = 0;
  if (!ParseSignedUniversalMeasure(text, emu, 0)) return false;
  out = static_cast<std::int64_t>(emu);
  return true;
}

bool ParseCoordinate32(std::u16string_view text, std::int32_t& out) { return ParseInt32OrMeasure(text, out); }

bool ParsePositiveCoordinate(std::u16string_view text, std::int64_t& out) {
  std::int64_t v = 0;
  // As unsigned, a negative value becomes huge (-1 turns into 2^64 - 1), so one comparison refuses
  // both negative and oversized input. The line width, fixed percentage and angle readers use the
  // same test in 32 bits.
  if (!ParseWholeNumber(text, v) || static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(kMaxCoordinate)) return false;
  out = v;
  return true;
}

bool ParseLineWidth(std::u16string_view text, std::uint32_t& out) {
  std::int32_t v = 0;
  if (!ParseInt32OrMeasure(text, v) || static_cast<std::uint32_t>(v) > kMaxLineWidth) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParsePercentage(std::u16string_view text, std::int32_t& out, std::uint32_t) {
  if (ParseInt32(text, &out)) return true;
  const bool negative = !text.empty() && text[0] == u'-';
  std::size_t i = negative ? 1 : 0;
  const std::size_t start = i;
  std::uint32_t n = 0;  // wraps, as the value of a 32-bit reader does
  for (; i < text.size() && IsDigit(text[i]); ++i) n = n * 10 + (text[i] - u'0');
  // A digit must come before the '%' or '.', so ".5%" fails, as do bare digits that ParseInt32
  // turned down.
  if (i == start || i == text.size()) return false;
  std::uint32_t magnitude = 0;
  if (text[i] == u'%') {
    magnitude = n * 1000;
  } else if (text[i] == u'.' && i + 1 < text.size() && IsDigit(text[i + 1])) {
    // "12.3456%" gives 12 * 1000 plus 3456 * 1000 / 10000, which rounds to 346, so 12346.
    std::int64_t fraction = 0, divisor = 1;
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      // The largest fraction that still takes a digit is 214748363, so it ends at 2147483639 at
      // most. Later digits are skipped but still consumed, so that the '%' after them is found.
      if (fraction < 214748364) {
        fraction = fraction * 10 + (text[i] - u'0');
        divisor *= 10;
      }
    }
    if (i == text.size() || text[i] != u'%') return false;
    // Ten fraction digits can be taken, so the divisor may not fit the 32 bits of MulDiv;
    // the 64-bit form rounds the same way.
    magnitude = n * 1000 + static_cast<std::uint32_t>(MulDivRound64(fraction, 1000, divisor));
  } else {
    return false;
  }
  out = static_cast<std::int32_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

bool ParsePositivePercentage(std::u16string_view text, std::uint32_t& out, std::uint32_t) {
  std::int32_t v = 0;
  if (!ParsePercentage(text, v) || v < 0) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParsePositiveFixedPercentage(std::u16string_view text, std::uint32_t& out, std::uint32_t) {
  std::int32_t v = 0;
  if (!ParsePercentage(text, v) || static_cast<std::uint32_t>(v) > kMaxFixedPercentage) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParsePositiveFixedAngle(std::u16string_view text, std::uint32_t& out, std::uint32_t) {
  std::int32_t v = 0;
  if (!ParseInt32(text, &v) || static_cast<std::uint32_t>(v) > kMaxFixedAngle) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool ParseZoomPercent(std::u16string_view text, std::int32_t& out, std::uint32_t) {
  std::int32_t v = 0;
  if (!ParseInt32(text, &v)) return false;
  // Whole percents here, not thousandths. Zero and negative values become 100, not the nearest
  // bound, while 750 becomes 600.
  out = v < 1 ? 100 : v > 600 ? 600 : v;
  return true;
}

bool ParseMeasurementOrPercent(std::u16string_view text, std::int32_t& value, std::uint32_t& kind) {
  std::int64_t whole = 0;
  if (ParseWholeNumber(text, whole)) {
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));  // callers pass values that fit
    kind = kMeasureWhole;
    return true;
  }
  // Digits too long for 64 bits stop here; the measure reader below accepts unitless numbers and
  // would wrap them into a twips value.
  if (IsWholeNumberShape(text)) return false;
  std::int32_t v = 0;
  // A '%' anywhere commits the text to the percent form, with no second try as a measure. "50%"
  // gives 50000 with kMeasurePercent.
  if (text.find(u'%') != std::u16string_view::npos) {
    if (!ParsePercentage(text, v)) return false;
    value = v;
    kind = kMeasurePercent;
    return true;
  }
  if (!ParseSignedMeasureToTwips(text, v, kEmuPerTwip)) return false;
  value = v;
  kind = kMeasureTwips;
  return true;
}

bool ParseVmlFraction(std::u16string_view text, std::uint32_t& out) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  if (i == text.size()) return false;
  if (text[i] != u'.') {
    const std::size_t start = i;
    std::uint64_t n = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      // Digits are still consumed after n stops growing, so that a trailing 'f' is found. n stays
      // at or below 655359.
      if (n < 0x10000) n = n * 10 + (text[i] - u'0');  // anything larger gives the same result
    }
    if (i == start) return false;
    if (i < text.size() && text[i] == u'f') {
      out = static_cast<std::uint32_t>(n < 0x10000 ? n : 0x10000);
      return true;
    }
    // Without the 'f' the number is a multiple of one, so any nonzero whole part already reaches
    // the cap and the rest is not read: "1.5" gives 0x10000.
    if (n != 0) {
      out = 0x10000;
      return true;
    }
    // A whole part of zero counts as 0 unless a '.' follows; "0.5" goes on to the fraction below,
    // just like ".5".
    if (i == text.size() || text[i] != u'.') {
      out = 0;
      return true;
    }
  }
  ++i;  // the '.'
  const std::size_t start = i;
  std::int64_t fraction = 0, divisor = 1;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    if (static_cast<std::uint64_t>(divisor) < kMaxFractionDivisor) {
      fraction = fraction * 10 + (text[i] - u'0');
      divisor *= 10;
    }
  }
  if (i == start) return false;
  // At most nine digits were taken, so fraction and divisor both fit 32 bits. ".5" gives 65536 * 5
  // / 10 = 32768, and ".9999999" rounds up to 0x10000, never beyond it.
  out = static_cast<std::uint32_t>(platform::MulDiv(0x10000, static_cast<std::int32_t>(fraction), static_cast<std::int32_t>(divisor)));
  return true;
}

}  // namespace ql

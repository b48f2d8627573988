// NumberParsing.cpp - strict simple-type number and Boolean parsing, lenient host decimals.
#include "frame/NumberParsing.h"

#include <algorithm>
#include <iterator>

namespace ql {
namespace {

// Sign and magnitude of "[+-]digits"; false for anything else. The magnitude saturates
// just above every limit a caller checks (2^32), so long digit runs cannot overflow.
bool ReadSignedDigits(std::u16string_view text, bool allowMinus, bool& negative, std::uint64_t& magnitude) {
  std::size_t i = 0;
  negative = false;
  if (i < text.size() && (text[i] == u'+' || (allowMinus && text[i] == u'-'))) {
    negative = text[i] == u'-';
    ++i;
  }
  // Empty text and a sign alone are not numbers.
  if (i == text.size()) return false;
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    // A frozen value is already above 0xFFFFFFFF, so callers still reject it, while the loop goes
    // on checking the remaining characters.
    if (v <= 0xFFFFFFFFull) v = v * 10 + (c - u'0');
  }
  magnitude = v;
  return true;
}

// Reads the magnitude without its sign, then applies sign and range. 2^31 has to pass the first
// limit because it is the magnitude of INT32_MIN; as a positive number it fails against high. out
// is written only on success.
bool ParseSignedRange(std::u16string_view text, std::int64_t low, std::int64_t high, std::int32_t* out) {
  bool negative;
  std::uint64_t m;
  if (!ReadSignedDigits(text, true, negative, m)) return false;
  if (m > 0x80000000ull) return false;
  const std::int64_t v = negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
  if (v < low || v > high) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// ST_OnOff, sorted by name; each view carries its length.
constexpr std::u16string_view kOnOffNames[] = {u"0", u"1", u"false", u"off", u"on", u"true"};
// These two are row numbers in kOnOffNames and must follow any change to that table.
constexpr std::uint32_t kOnOffOff = 3;
constexpr std::uint32_t kOnOffOn = 4;

}  // namespace

bool ParseInt32(std::u16string_view text, std::int32_t* out) noexcept {
  return ParseSignedRange(text, INT32_MIN, INT32_MAX, out);
}

bool ParseInt8(std::u16string_view text, std::int32_t* out) noexcept { return ParseSignedRange(text, -128, 127, out); }

bool ParseUInt32(std::u16string_view text, std::uint32_t* out) noexcept {
  bool negative;
  std::uint64_t m;
  if (!ReadSignedDigits(text, true, negative, m)) return false;
  // A minus is read rather than refused at once, so that "-0" passes while "-1" fails.
  if (m > 0xFFFFFFFFull || (negative && m != 0)) return false;
  *out = static_cast<std::uint32_t>(m);
  return true;
}

// No minus is accepted, not even for zero. "4294967297" gives 1.
bool ParseUnsignedDecimal(std::u16string_view text, std::uint32_t* out) noexcept {
  std::size_t i = 0;
  if (i < text.size() && text[i] == u'+') ++i;
  if (i == text.size()) return false;
  std::uint32_t v = 0;
  for (; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    v = v * 10u + static_cast<std::uint32_t>(c - u'0');  // wraps modulo 2^32 by design
  }
  *out = v;
  return true;
}

bool ParseHexDigits(std::u16string_view text, std::uint32_t* out, std::uint32_t digits) noexcept {
  if (digits == 0) return false;
  // Too short a text would be read past its end below; a lone "0" is the one exception.
  if (text.size() < digits) {
    if (text == u"0") {
      *out = 0;
      return true;
    }
    return false;
  }
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < digits; ++i) {
    const int d = HexDigitValue(text[i]);
    if (d < 0) return false;
    // Each digit moves the value up four bits, so with more than eight digits only the last eight
    // remain.
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  *out = v;
  return true;
}

bool ParseXsdBoolean(std::u16string_view text, bool* out) noexcept {
  if (text == u"0" || text == u"false") {
    *out = false;
    return true;
  }
  if (text == u"1" || text == u"true") {
    *out = true;
    return true;
  }
  return false;
}

bool NormaliseOnOffValue(std::u16string& value) {
  // The binary search needs kOnOffNames in sorted order. It returns an insertion point, so the hit
  // still has to be compared with the value.
  const auto hit = std::lower_bound(std::begin(kOnOffNames), std::end(kOnOffNames), std::u16string_view(value));
  if (hit == std::end(kOnOffNames) || *hit != value) return false;
  const auto row = static_cast<std::uint32_t>(hit - std::begin(kOnOffNames));
  // The other four words stay as they are, "0" and "1" included. An unknown word has already
  // returned with the value untouched.
  if (row == kOnOffOff) value = u"false";
  if (row == kOnOffOn) value = u"true";
  return true;
}

// Collects the magnitude in 32 unsigned bits and applies the sign at the end. Null, blank text, a
// lone sign and text without digits give 0.
std::int32_t ParseDecimalW(const char16_t* text, bool clamp) noexcept {
  if (!text) return 0;
  const char16_t* p = text;
  while (*p == u' ' || *p == u'\t') ++p;
  if (!*p) return 0;
  bool negative = false;
  if (*p == u'-' || *p == u'+') {
    negative = *p == u'-';
    ++p;
    if (!*p) return 0;
  }
  std::uint32_t v = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    const std::uint32_t d = static_cast<std::uint32_t>(*p - u'0');
    // Tests v * 10 + d against 2^32 - 1 without computing it. With v = 429496729 a digit 5 still
    // fits, and a digit 6 does not.
    if (v > (0xFFFFFFFFu - d) / 10u) {
      if (!clamp) return -1;
      return negative ? INT32_MIN : INT32_MAX;
    }
    v = v * 10u + d;
  }
  // Magnitudes from 2^31 to 2^32 - 1 passed the loop but do not fit a positive i32. Without clamp
  // their bits are reinterpreted, so "4294967295" gives -1.
  if (clamp && v >= 0x80000000u) return negative ? INT32_MIN : INT32_MAX;
  const std::uint32_t bits = negative ? 0u - v : v;
  return static_cast<std::int32_t>(bits);
}

}  // namespace ql

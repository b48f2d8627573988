// NumberFormatting.cpp - locale-independent number text through std::to_chars.
#include "frame/NumberFormatting.h"

#include <charconv>
#include <string_view>

#include "frame/Errors.h"

namespace ql {
namespace {

void Widen(std::u16string* out, std::string_view text) {
  if (text.empty()) ThrowInternalError();
  out->assign(text.begin(), text.end());
  // Where char is signed, a byte such as 0xE9 was copied as 0xFFE9; going through unsigned char
  // brings it back to 0x00E9.
  for (char16_t& c : *out) c = static_cast<unsigned char>(c);
}

}  // namespace

void FormatInt(std::u16string* out, std::int32_t value) {
  // The longest value, "-2147483648", takes 11 characters. to_chars writes no terminator, so the
  // length comes from r.ptr.
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  Widen(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Formats the digits first, then pads them. 255 with hex and uppercase, width 4 and fill "0" gives
// "00FF".
void FormatUInt(std::u16string* out, std::uint32_t value, std::int32_t width, char fill, std::ios_base::fmtflags baseFlags) {
  int base = 10;
  bool upper = false;
  if (baseFlags != std::ios_base::fmtflags{}) {
    // hex wins when both base bits are set; flags with neither bit stay decimal.
    if (baseFlags & std::ios_base::hex) base = 16;
    else if (baseFlags & std::ios_base::oct) base = 8;
    upper = (baseFlags & std::ios_base::uppercase) != std::ios_base::fmtflags{};
  }
  char digits[40];
  const auto r = std::to_chars(digits, digits + sizeof digits, value, base);
  const std::size_t n = static_cast<std::size_t>(r.ptr - digits);
  // Runs before the padding is added, so a lower-case fill character keeps its case.
  if (upper) {
    for (std::size_t i = 0; i < n; ++i) {
      if (digits[i] >= 'a' && digits[i] <= 'z') digits[i] = static_cast<char>(digits[i] - 32);
    }
  }
  std::string text;
  // A zero, negative or too small width adds nothing, and digits are not cut off.
  if (width > 0 && static_cast<std::size_t>(width) > n) text.assign(static_cast<std::size_t>(width) - n, fill);
  text.append(digits, n);
  Widen(out, text);
}

void FormatDouble(std::u16string* out, double value) {
  char buf[64];
  // The 10 is a count of significant digits, not of decimals.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 10);
  if (r.ec != std::errc{}) ThrowInternalError();
  Widen(out, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

// Unlike Widen, accepts empty input and gives an empty result.
void WidenString(std::u16string* out, const std::string& in) {
  out->assign(in.begin(), in.end());
  for (char16_t& c : *out) c = static_cast<unsigned char>(c);
}

// The returned n + 1 is ready for the next call: a prefix "x" with 7 gives "x7" and returns 8.
// After 0xFFFFFFFF it wraps to 0.
std::uint32_t AppendNumberedName(const std::u16string& prefix, std::u16string* out, std::uint32_t n) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, n);
  *out = prefix;
  out->append(buf, r.ptr);
  return n + 1;
}

}  // namespace ql

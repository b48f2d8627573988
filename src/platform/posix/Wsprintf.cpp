// Wsprintf.cpp - the wsprintfW subset the filter uses, formatted without the C locale.
#include "platform/Wsprintf.h"

namespace ql::platform {
namespace {

// Expands a small printf-like pattern into a UTF-16 string without consulting a locale. Wsprintf
// walks the pattern once, copies literal text, parses flags and width after a percent sign, and
// hands each number to AppendNumber for conversion and padding. Arguments arrive as raw 32-bit
// values taken in order, and the conversion letter decides whether the bits are read as signed.
// This constant caps both a field's width and the output, which ends at no more than 1023 units.
constexpr std::size_t kMaxUnits = 1024;

void AppendNumber(std::u16string& out, std::uint32_t value, bool negative, unsigned base, bool upper, unsigned width,
                  bool zeroPad, bool leftAlign) {
  // Ten digits hold the largest 32-bit value in base 10, and base 16 needs eight.
  char16_t digits[12];
  std::size_t n = 0;
  // Digits come out lowest first and are appended in reverse; do-while makes zero print one digit.
  do {
    const unsigned d = value % base;
    digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : (upper ? u'A' : u'a') + d - 10);
    value /= base;
  } while (value != 0);
  const std::size_t length = n + (negative ? 1 : 0);
  const std::size_t pad = width > length ? width - length : 0;
  if (!leftAlign && !zeroPad) out.append(pad, u' ');
  if (negative) out.push_back(u'-');
  // Zeros go after the sign: -5 with width 4 gives -005. Left alignment overrides zero padding.
  if (!leftAlign && zeroPad) out.append(pad, u'0');
  while (n > 0) out.push_back(digits[--n]);
  if (leftAlign) out.append(pad, u' ');
}

}  // namespace

std::uint32_t Wsprintf(std::u16string* out, const char16_t* pattern, std::span<const std::uint32_t> args) {
  out->clear();
  std::size_t next = 0;
  for (const char16_t* p = pattern; *p; ++p) {
    if (*p != u'%') {
      out->push_back(*p);
      continue;
    }
    ++p;
    if (*p == u'%') {
      out->push_back(u'%');
      continue;
    }
    bool zeroPad = false, leftAlign = false;
    for (; *p == u'0' || *p == u'-'; ++p) {
      if (*p == u'0') zeroPad = true;
      else leftAlign = true;
    }
    unsigned width = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) width = width * 10 + (*p - u'0');
    if (width > kMaxUnits) width = kMaxUnits;
    const char16_t type = *p;
    if (type == 0) break;
    // A missing argument is formatted as zero instead of reading past the span.
    const std::uint32_t v = next < args.size() ? args[next] : 0;
    ++next;
    switch (type) {
      case u'u':
        AppendNumber(*out, v, false, 10, false, width, zeroPad, leftAlign);
        break;
      case u'd':
      case u'i': {
        const bool negative = static_cast<std::int32_t>(v) < 0;
        // Negating as unsigned also covers the lowest value: 0x80000000 stays 0x80000000 and
        // prints as -2147483648.
        AppendNumber(*out, negative ? 0u - v : v, negative, 10, false, width, zeroPad, leftAlign);
        break;
      }
      case u'x':
        AppendNumber(*out, v, false, 16, false, width, zeroPad, leftAlign);
        break;
      case u'X':
        AppendNumber(*out, v, false, 16, true, width, zeroPad, leftAlign);
        break;
      default:
        out->push_back(type);
        break;
    }
    if (out->size() >= kMaxUnits) break;
  }
  // Literal text skips the size check in the loop through continue, so the final length is cut
  // here.
  if (out->size() > kMaxUnits - 1) out->resize(kMaxUnits - 1);
  return static_cast<std::uint32_t>(out->size());
}

}  // namespace ql::platform

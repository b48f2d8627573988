// Utf8.h - one step of UTF-8 decoding with the well-formedness rules every decoder of the
// filter shares: no overlong forms, no surrogates, nothing past U+10FFFF, and an ill-formed
// sequence consumed as its maximal ill-formed subpart (so each becomes one replacement).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql {

struct Utf8Step {
  std::int32_t codePoint;  // -1: ill-formed
  std::uint32_t length;    // bytes consumed, at least 1
};

// Decodes the sequence that starts at bytes[i] (i < n).
constexpr Utf8Step DecodeUtf8Step(const std::uint8_t* bytes, std::size_t n, std::size_t i) noexcept {
  const std::uint8_t b = bytes[i];
  if (b < 0x80) return {b, 1};
  std::uint32_t need, cp;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the first continuation byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return {-1, 1};
  }
  std::uint32_t used = 1;
  for (std::uint32_t k = 0; k < need; ++k, ++used) {
    if (i + used >= n) return {-1, used};
    const std::uint8_t c = bytes[i + used];
    if (c < low || c > high) return {-1, used};
    cp = cp << 6 | (c & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {static_cast<std::int32_t>(cp), used};
}

}  // namespace ql

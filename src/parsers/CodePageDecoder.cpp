// CodePageDecoder.cpp - UTF-8 decoding of part bytes here, every other code page through the
// platform's conversion.
#include "parsers/CodePageDecoder.h"

#include <cstring>

#include "platform/CodePages.h"

namespace Parsers {

namespace {

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::size_t DecodeUtf8(std::span<const std::uint8_t> in, char16_t* out) {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  std::size_t i = 0;
  char16_t* o = out;
  while (i < n) {
    // Runs of ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) break;
      for (int k = 0; k < 8; ++k) o[k] = char16_t(p[i + k]);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    const std::uint8_t b = p[i];
    if (b < 0x80) {
      *o++ = b;
      ++i;
      continue;
    }
    // The second byte's range depends on the lead byte (no overlongs, no surrogates, nothing
    // past U+10FFFF); a sequence cut short by a bad byte is one U+FFFD.
    std::size_t need;
    std::uint8_t lo = 0x80, hi = 0xBF;
    std::uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      *o++ = 0xFFFD;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::size_t got = 0;
    while (got < need && j < n) {
      const std::uint8_t c = p[j];
      if (got == 0 ? (c < lo || c > hi) : !IsContinuation(c)) break;
      cp = cp << 6 | (c & 0x3F);
      ++j;
      ++got;
    }
    i = j;
    if (got < need) {
      *o++ = 0xFFFD;
      continue;
    }
    if (cp >= 0x10000) {
      *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = char16_t(cp);
    }
  }
  return std::size_t(o - out);
}

std::size_t DecodeCodePage(std::uint32_t codePage, std::span<const std::uint8_t> in, char16_t* out) {
  if (in.empty()) return 0;
  if (codePage == ql::platform::kCP_UTF8) return DecodeUtf8(in, out);
  if (in.size() > 0x7FFFFFFFu) return 0;
  const auto n = std::uint32_t(in.size());
  return ql::platform::MultiByteToWideChar(codePage, in.data(), n, out, n);
}

}  // namespace Parsers

// CodePageDecoder.cpp - UTF-8 decoding of part bytes here, every other code page through the
// platform's conversion.
#include "parsers/CodePageDecoder.h"

#include <cstring>

#include "platform/CodePages.h"
#include "platform/Utf8.h"

namespace Parsers {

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
    // Outside the ASCII runs: one sequence, or one U+FFFD for each maximal ill-formed part.
    const ql::Utf8Step step = ql::DecodeUtf8Step(p, n, i);
    i += step.length;
    if (step.codePoint < 0) {
      *o++ = 0xFFFD;
    } else if (step.codePoint >= 0x10000) {
      const auto cp = std::uint32_t(step.codePoint);
      *o++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
      *o++ = char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      *o++ = char16_t(step.codePoint);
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

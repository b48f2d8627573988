// CodePageDecoder.cpp - UTF-8 decoding of part bytes here, every other code page through the
// platform's conversion.
#include "parsers/CodePageDecoder.h"

#include <bit>
#include <cstring>

#include "platform/CodePages.h"
#include "platform/Utf8.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Parsers {

namespace {

#if defined(__SSE2__) || defined(_M_X64)
constexpr std::size_t kRunBlock = 16;
#else
constexpr std::size_t kRunBlock = 8;
#endif

}  // namespace

std::size_t DecodeUtf8(std::span<const std::uint8_t> in, char16_t* out) {
  const std::uint8_t* p = in.data();
  const std::size_t n = in.size();
  std::size_t i = 0;
  char16_t* o = out;
#if defined(__SSE2__) || defined(_M_X64)
  const __m128i zero = _mm_setzero_si128();
#endif
  while (i < n) {
#if defined(__SSE2__) || defined(_M_X64)
    // Runs of ASCII, sixteen bytes at a time. A block is widened whole even where the run ends
    // inside it: no unit comes from more than one byte, so out has room for sixteen units as
    // long as sixteen bytes are left, and the units past the run are written over next.
    while (n - i >= kRunBlock) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, zero));
      const auto high = unsigned(_mm_movemask_epi8(bytes));
      if (high != 0) {
        const auto run = unsigned(std::countr_zero(high));
        i += run;
        o += run;
        break;
      }
      i += 16;
      o += 16;
    }
#else
    // Runs of ASCII, eight bytes at a time.
    while (n - i >= kRunBlock) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ull) {
        // The run ends inside the word: up to its first byte that is not ASCII.
        for (; p[i] < 0x80; ++i) *o++ = char16_t(p[i]);
        break;
      }
      for (int k = 0; k < 8; ++k) o[k] = char16_t(p[i + k]);
      o += 8;
      i += 8;
    }
#endif
    // Outside the ASCII runs: sequences one by one, each becoming its code point or one
    // U+FFFD for each maximal ill-formed part, up to the next ASCII byte a run can start at.
    while (i < n) {
      const std::uint8_t b = p[i];
      if (b < 0x80) {
        if (n - i >= kRunBlock) break;
        *o++ = char16_t(b);
        ++i;
        continue;
      }
      // Two-byte sequences (Latin, Greek, Cyrillic, Hebrew, Arabic letters) come first.
      if (b >= 0xC2 && b <= 0xDF && n - i >= 2 && (p[i + 1] & 0xC0) == 0x80) {
        *o++ = char16_t((b & 0x1F) << 6 | (p[i + 1] & 0x3F));
        i += 2;
        continue;
      }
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

// InputStream.cpp - stepping back, keyword tests and block refills of the tokenizer's text.
#include "parsers/InputStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Parsers {

namespace {

char16_t AsciiLower(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }

// Units kept before the cursor across a refill: the tokenizer steps back over two at most,
// and current() must stay readable before them.
constexpr std::size_t kKeptBehind = 4;
constexpr std::size_t kMaxBlockUnits = 64 * 1024;
// Room for the longest look-ahead (a reference name and the unit after it) besides the units kept.
constexpr std::size_t kMinBlockUnits = 64;

}  // namespace

InputStream::InputStream(std::unique_ptr<TextSource> source, std::size_t sizeHint)
    : m_cursor(nullptr), m_remaining(0), m_source(std::move(source)) {
  m_blockUnits = std::clamp(sizeHint + kKeptBehind + 1, kMinBlockUnits, kMaxBlockUnits);
  m_block.reset(new char16_t[m_blockUnits]);
  // Only these are ever moved before anything was read into them.
  std::fill_n(m_block.get(), kKeptBehind, u'\0');
  m_cursor = m_block.get() + kKeptBehind;
}

bool InputStream::refill(std::size_t wanted) {
  if (!m_source) return false;
  char16_t* const block = m_block.get();
  // Move what is kept to the front, then fill the rest.
  const std::size_t behind = std::size_t(m_cursor - block) < kKeptBehind ? std::size_t(m_cursor - block) : kKeptBehind;
  const char16_t* from = m_cursor - behind;
  std::memmove(block + kKeptBehind - behind, from, (behind + m_remaining) * sizeof(char16_t));
  m_cursor = block + kKeptBehind;
  bool any = false;
  while (m_remaining < wanted) {
    const std::size_t room = m_blockUnits - kKeptBehind - m_remaining;
    const std::size_t n = m_source->read(block + kKeptBehind + m_remaining, room);
    if (n == 0) {
      m_source.reset();
      break;
    }
    m_remaining += n;
    any = true;
  }
  return any;
}

void InputStream::skipCountingLines(std::size_t n) {
  if (m_current == u'\n')
    newLine();
  else
    ++m_position.column;
  const char16_t* const last = m_cursor + n - 1;
  for (const char16_t* q = m_cursor; q != last; ++q) {
    if (*q == u'\n')
      newLine();
    else
      ++m_position.column;
  }
  m_current = *last;
  m_cursor += n;
  m_remaining -= n;
  m_consumed += n;
}

std::uint32_t InputStream::consumeText() {
  const char16_t* p = m_cursor;
  const char16_t* const end = m_cursor + m_remaining;
  const char16_t* firstLineFeed = nullptr;
#if defined(__SSE2__) || defined(_M_X64)
  // Eight units at a time; a line feed only matters until the first one is found.
  const __m128i ampersands = _mm_set1_epi16(u'&');
  const __m128i lessThans = _mm_set1_epi16(u'<');
  const __m128i lineFeeds = _mm_set1_epi16(u'\n');
  const __m128i zeros = _mm_setzero_si128();
  while (end - p >= 8) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(units, ampersands), _mm_cmpeq_epi16(units, lessThans)),
                                       _mm_cmpeq_epi16(units, zeros));
    const auto stopBits = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (firstLineFeed == nullptr) {
      const auto lineFeedBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, lineFeeds)));
      // Only a line feed before the stop belongs to the run.
      const unsigned before = stopBits != 0 ? lineFeedBits & ((1u << std::countr_zero(stopBits)) - 1) : lineFeedBits;
      if (before != 0) firstLineFeed = p + std::countr_zero(before) / 2;
    }
    if (stopBits != 0) return advanceTo(p + std::countr_zero(stopBits) / 2, firstLineFeed);
    p += 8;
  }
#endif
  for (; p != end && *p != u'&' && *p != u'<' && *p != 0; ++p)
    if (*p == u'\n' && firstLineFeed == nullptr) firstLineFeed = p;
  return advanceTo(p, firstLineFeed);
}

void InputStream::unconsume() {
  if (m_consumed == 0 || atEnd()) return;
  --m_cursor;
  ++m_remaining;
  --m_consumed;
  m_current = m_consumed == 0 ? char16_t(0) : m_cursor[-1];
  if (m_current == u'\n' && m_linesKept != 0) {
    --m_position.line;
    --m_linesKept;
    m_position.column = m_lineLengths[--m_lineIndex % kLinesKept];
  } else {
    --m_position.column;
  }
}

bool InputStream::nextIs(const char* keyword, bool ignoreAsciiCase) {
  const std::size_t length = std::strlen(keyword);
  if (available(length) < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = ignoreAsciiCase ? AsciiLower(m_cursor[i]) : m_cursor[i];
    if (c != char16_t(static_cast<unsigned char>(keyword[i]))) return false;
  }
  return true;
}

}  // namespace Parsers

// InputStream.h - the tokenizer's cursor over the UTF-16 text of one parse.
// The text is either all in memory or decoded block by block from a TextSource, so that
// byte input never needs a UTF-16 copy of the whole part. Every unit is read once; the
// tokenizer steps back over at most two units and looks ahead at most 33.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "parsers/Token.h"

namespace Parsers {

// Hands out the text of a parse in blocks.
class TextSource {
public:
  virtual ~TextSource() = default;
  // Writes up to capacity units (capacity is at least 4) and returns how many; 0 only at the end.
  virtual std::size_t read(char16_t* out, std::size_t capacity) = 0;
};

class InputStream {
public:
  InputStream(const char16_t* text, std::uint32_t length) noexcept
      : m_cursor(text), m_remaining(length) {}
  // sizeHint: the most units the source can yield, so a small part gets a small block.
  InputStream(std::unique_ptr<TextSource> source, std::size_t sizeHint);

  // Reads the next unit; at the end of the text sets current to 0 and changes nothing else.
  char16_t consume() {
    if (m_remaining == 0 && !refill(1)) {
      m_current = 0;
      return 0;
    }
    --m_remaining;
    ++m_consumed;
    if (m_current == u'\n')
      newLine();
    else
      ++m_position.column;
    m_current = *m_cursor++;
    return m_current;
  }
  void newLine() {
    ++m_position.line;
    m_lineLengths[m_lineIndex++ % kLinesKept] = m_position.column;
    if (m_linesKept < kLinesKept) ++m_linesKept;
    m_position.column = 1;
  }
  // Consumes units while stop(next unit) is false, within the units at hand; returns how
  // many. They are the count units before cursor() afterwards (a run may end early at the
  // end of a block; the caller carries on with the next unit as usual).
  // kStopsAtLineFeed: stop is true for a line feed, so the run holds none to count.
  template <bool kStopsAtLineFeed = false, class Stop>
  std::uint32_t consumeUntil(Stop stop) {
    const char16_t* p = m_cursor;
    const char16_t* const end = m_cursor + m_remaining;
    const char16_t* firstLineFeed = nullptr;
    if constexpr (kStopsAtLineFeed) {
      while (p != end && !stop(*p)) ++p;
    } else {
      for (; p != end && !stop(*p); ++p)
        if (*p == u'\n' && firstLineFeed == nullptr) firstLineFeed = p;
    }
    return advanceTo(p, firstLineFeed);
  }
  // consumeUntil for a run of text: stops before '&', '<' or U+0000.
  std::uint32_t consumeText();
  // Consumes the units up to p (at hand), of which firstLineFeed is the first line feed (null
  // when there is none), and returns how many they were.
  std::uint32_t advanceTo(const char16_t* p, const char16_t* firstLineFeed) {
    const auto n = std::uint32_t(p - m_cursor);
    // The positions advance as consume() would move them: each unit but the last read moves
    // past the one before it. A run without line feeds only moves the column.
    if (n != 0) {
      if (m_current == u'\n')
        newLine();
      else
        ++m_position.column;
      const char16_t* const last = p - 1;
      // A line feed read last is counted by the next read, as consume() does.
      if (firstLineFeed == nullptr || firstLineFeed == last) {
        m_position.column += n - 1;
      } else {
        m_position.column += std::uint32_t(firstLineFeed - m_cursor);
        for (const char16_t* q = firstLineFeed; q != last; ++q) {
          if (*q == u'\n')
            newLine();
          else
            ++m_position.column;
        }
      }
      m_current = *last;
    }
    m_cursor = p;
    m_remaining -= n;
    m_consumed += n;
    return n;
  }
  // Consumes the next n units, which must be at hand, moving the position as n calls of
  // consume() would. mayHoldLineFeed: false when the caller knows none of them is a line feed.
  void skip(std::size_t n, bool mayHoldLineFeed) {
    if (n == 0) return;
    if (mayHoldLineFeed || m_current == u'\n') {
      skipCountingLines(n);
      return;
    }
    // Without a line feed read before or among them, the units only move the column.
    m_position.column += std::uint32_t(n);
    m_current = m_cursor[n - 1];
    m_cursor += n;
    m_remaining -= n;
    m_consumed += n;
  }
  // Steps back over the last unit read; nothing when nothing was read or the end was reached.
  void unconsume();

  bool atEnd() noexcept { return m_current == 0 && m_remaining == 0 && !refill(1); }
  char16_t current() const noexcept { return m_current; }
  // Makes up to n units after current() readable at cursor(); returns how many there are
  // (fewer only at the end of the text).
  std::size_t available(std::size_t n) {
    if (m_remaining < n) refill(n);
    return m_remaining < n ? m_remaining : n;
  }
  // The units not read yet that are at hand (see available()).
  const char16_t* cursor() const noexcept { return m_cursor; }
  // How many units are at hand after cursor() without reading more.
  std::size_t atHand() const noexcept { return m_remaining; }
  const Position& position() const noexcept { return m_position; }

  // True when the next units equal the ASCII keyword, compared case-blind when asked.
  bool nextIs(const char* keyword, bool ignoreAsciiCase);

private:
  // Keeps the last units read (for stepping back) and those at hand, and reads more behind
  // them; false when nothing more could be read.
  bool refill(std::size_t wanted);
  // skip() for units among which, or just before which, there may be a line feed.
  void skipCountingLines(std::size_t n);

  const char16_t* m_cursor;
  std::size_t m_remaining;
  std::uint64_t m_consumed = 0;
  char16_t m_current = 0;
  Position m_position{0, 1};
  // The columns reached on the last finished lines: stepping back crosses two units at most,
  // so a few are enough, however many lines the text has.
  static constexpr std::uint32_t kLinesKept = 4;
  std::array<std::uint32_t, kLinesKept> m_lineLengths{};
  std::uint32_t m_lineIndex = 0;
  std::uint32_t m_linesKept = 0;
  std::unique_ptr<TextSource> m_source;
  std::unique_ptr<char16_t[]> m_block;
  std::size_t m_blockUnits = 0;
};

}  // namespace Parsers

// InputStream.h - the tokenizer's cursor over the UTF-16 text of one parse.
// Every unit is read once; the tokenizer steps back over at most a reference name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/Token.h"

namespace Parsers {

class InputStream {
public:
  InputStream(const char16_t* text, std::uint32_t length) noexcept
      : m_cursor(text), m_start(text), m_remaining(length), m_total(length) {}

  // Reads the next unit; at the end of the text sets current to 0 and changes nothing else.
  char16_t consume() {
    if (m_remaining == 0) {
      m_current = 0;
      return 0;
    }
    --m_remaining;
    if (m_current == u'\n')
      newLine();
    else
      ++m_position.column;
    m_current = *m_cursor++;
    return m_current;
  }
  void newLine() {
    ++m_position.line;
    m_lineLengths.push_back(m_position.column);
    m_position.column = 1;
  }
  // Consumes units while stop(next unit) is false; returns how many. The units are the
  // count units before cursor() afterwards.
  template <class Stop>
  std::uint32_t consumeUntil(Stop stop) {
    std::uint32_t n = 0;
    while (m_remaining != 0 && !stop(*m_cursor)) {
      consume();
      ++n;
    }
    return n;
  }
  // Steps back over the last unit read; nothing when nothing was read or the end was reached.
  void unconsume();

  std::u16string peek(std::uint32_t n) const;
  std::u16string peekFromCurrent(std::uint32_t n) const;
  std::u16string consumeString(std::uint32_t n);

  bool atEnd() const noexcept { return m_remaining == 0 && m_current == 0; }
  char16_t current() const noexcept { return m_current; }
  std::uint32_t remaining() const noexcept { return m_remaining; }
  std::uint32_t total() const noexcept { return m_total; }
  // The units not read yet (remaining() of them).
  const char16_t* cursor() const noexcept { return m_cursor; }
  const Position& position() const noexcept { return m_position; }

  // True when the next units equal the ASCII keyword, compared case-blind when asked.
  bool nextIs(const char* keyword, bool ignoreAsciiCase) const noexcept;

private:
  const char16_t* m_cursor;
  const char16_t* m_start;
  std::uint32_t m_remaining;
  std::uint32_t m_total;
  char16_t m_current = 0;
  Position m_position{0, 1};
  std::vector<std::uint32_t> m_lineLengths;
};

}  // namespace Parsers

// InputStream.cpp - stepping back and peeking over the tokenizer's text.
#include "parsers/InputStream.h"

#include <algorithm>

namespace Parsers {

namespace {

char16_t AsciiLower(char16_t c) { return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c; }

}  // namespace

void InputStream::unconsume() {
  if (m_remaining == m_total || atEnd()) return;
  --m_cursor;
  ++m_remaining;
  m_current = m_cursor == m_start ? char16_t(0) : m_cursor[-1];
  if (m_current == u'\n' && !m_lineLengths.empty()) {
    --m_position.line;
    m_position.column = m_lineLengths.back();
    m_lineLengths.pop_back();
  } else {
    --m_position.column;
  }
}

std::u16string InputStream::peek(std::uint32_t n) const {
  return std::u16string(m_cursor, std::min(n, m_remaining));
}

std::u16string InputStream::peekFromCurrent(std::uint32_t n) const {
  if (n == 0) return {};
  std::u16string s(1, m_current);
  s.append(m_cursor, std::min(n - 1, m_remaining));
  return s;
}

std::u16string InputStream::consumeString(std::uint32_t n) {
  std::u16string s;
  const std::uint32_t count = std::min(n, m_remaining);
  s.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) s.push_back(consume());
  return s;
}

bool InputStream::nextIs(const char* keyword, bool ignoreAsciiCase) const noexcept {
  std::uint32_t i = 0;
  for (; keyword[i] != '\0'; ++i) {
    if (i >= m_remaining) return false;
    const char16_t c = ignoreAsciiCase ? AsciiLower(m_cursor[i]) : m_cursor[i];
    if (c != char16_t(static_cast<unsigned char>(keyword[i]))) return false;
  }
  return true;
}

}  // namespace Parsers

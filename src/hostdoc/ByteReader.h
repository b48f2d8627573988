// ByteReader.h - a cursor over untrusted host bytes: every read is checked against what is
// left, and a short read throws the code the caller chose for the record being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/Errors.h"

namespace ql {

class ByteReader {
public:
  ByteReader(std::span<const std::uint8_t> b, std::uint32_t shortCode) : m_b(b), m_code(shortCode) {}

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    auto p = Take(2);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
  }
  std::uint32_t U32() {
    auto p = Take(4);
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (n > m_b.size() - m_pos) ThrowError(m_code);  // against what is left: no overflow
    auto s = m_b.subspan(m_pos, n);
    m_pos += n;
    return s;
  }
  // Take(count * size) without letting the product wrap.
  std::span<const std::uint8_t> TakeArray(std::uint64_t count, std::size_t size) {
    if (size != 0 && count > (m_b.size() - m_pos) / size) ThrowError(m_code);
    return Take(static_cast<std::size_t>(count) * size);
  }
  std::size_t Pos() const noexcept { return m_pos; }
  std::size_t Left() const noexcept { return m_b.size() - m_pos; }

private:
  std::span<const std::uint8_t> m_b;
  std::uint32_t m_code;
  std::size_t m_pos = 0;
};

}  // namespace ql

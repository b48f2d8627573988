// LittleEndian.h - checked little-endian loads and stores at byte offsets of a span.
// Host records are unaligned, so values are assembled byte by byte. An offset outside the
// span is a fault of the caller (the region was sized or validated before), hence code 9.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/Errors.h"

namespace ql::le {

inline void Check(std::size_t size, std::size_t at, std::size_t n) {
  if (at > size || n > size - at) ThrowInternalError();
}

inline std::uint8_t U8(std::span<const std::uint8_t> b, std::size_t at) {
  Check(b.size(), at, 1);
  return b[at];
}
inline std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  Check(b.size(), at, 2);
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
inline std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  Check(b.size(), at, 4);
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}
inline std::uint64_t U64(std::span<const std::uint8_t> b, std::size_t at) {
  Check(b.size(), at, 8);
  return U32(b, at) | std::uint64_t{U32(b, at + 4)} << 32;
}
inline std::int16_t I16(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int16_t>(U16(b, at)); }
inline std::int32_t I32(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::int32_t>(U32(b, at)); }

inline void PutU8(std::span<std::uint8_t> b, std::size_t at, std::uint8_t v) {
  Check(b.size(), at, 1);
  b[at] = v;
}
inline void PutU16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
  Check(b.size(), at, 2);
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  Check(b.size(), at, 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutU64(std::span<std::uint8_t> b, std::size_t at, std::uint64_t v) {
  Check(b.size(), at, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace ql::le

// FilterInfo.cpp - the filter's constants in a size-prefixed record.
#include "frame/FilterInfo.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "frame/PointerChecks.h"

namespace ql {
namespace {

// Builds a constant little-endian record at compile time and copies to the host as much of it as
// the host's size field allows, with the first four bytes replaced by the count actually written.
constexpr void PutU32(std::array<std::uint8_t, kFilterInfoSize>& r, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) r[at + i] = std::uint8_t(v >> (8 * i));
}

constexpr std::array<std::uint8_t, kFilterInfoSize> MakeRecord() {
  std::array<std::uint8_t, kFilterInfoSize> r{};
  PutU32(r, 4, 1800);  // host document format version
  PutU32(r, 8, 1800);
  PutU32(r, 12, 1);
  PutU32(r, 16, 4);
  PutU32(r, 20, 0x002000FF);
  r[24] = 300 & 0xff;
  r[25] = 300 >> 8;
  return r;
}

constexpr auto kRecord = MakeRecord();

}  // namespace

void GetFilterInfo(void* record) noexcept {
  if (IsReadable(record, 4) != 0) return;
  std::uint32_t size;
  std::memcpy(&size, record, 4);
  const std::uint32_t n = std::min<std::uint32_t>(size, kFilterInfoSize);
  // Below 4 bytes not even the size field would fit. A size of 100 is cut to 56, and one of 30
  // gets the first 30 bytes.
  if (n < 4 || IsWritable(record, n) != 0) return;
  auto out = kRecord;
  PutU32(out, 0, n);
  std::memcpy(record, out.data(), n);
}

}  // namespace ql

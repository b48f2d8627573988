// Metafiles.cpp - the generated metafiles: a standard memory-metafile header (type 1, nine
// words, version 0x300) and a handful of records, every extent clamped to what 16 bits hold.
#include "hostdoc/Metafiles.h"

#include <algorithm>
#include <initializer_list>

#include "hostdoc/LittleEndian.h"

namespace ql {
namespace {

// Writes the nine-word header and then the records, each given as its function and
// parameter words; the size of each record and the largest one follow from them.
std::span<const std::uint8_t> WriteMetafile(CSharedBuffer& buffer, std::size_t size,
                                            std::initializer_list<std::initializer_list<std::uint16_t>> records) {
  std::uint8_t* data = buffer.Resize(size, CSharedBuffer::kZeroTail | CSharedBuffer::kContentNotNeeded);
  std::span<std::uint8_t> out(data, size);
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  le::PutU16(out, 0, 1);
  le::PutU16(out, 2, 9);
  le::PutU16(out, 4, 0x0300);
  le::PutU32(out, 6, static_cast<std::uint32_t>(size / 2));
  le::PutU16(out, 10, 0);
  std::uint32_t largest = 0;
  std::size_t at = 18;
  for (const auto& record : records) {
    const auto words = static_cast<std::uint32_t>(2 + record.size());  // the size itself, then function and parameters
    largest = std::max(largest, words);
    le::PutU32(out, at, words);
    at += 4;
    for (std::uint16_t w : record) {
      le::PutU16(out, at, w);
      at += 2;
    }
  }
  le::PutU32(out, 12, largest);
  le::PutU16(out, 16, 0);
  if (at != size) ThrowInternalError();
  return out;
}

std::uint16_t Word(std::int16_t v) { return static_cast<std::uint16_t>(v); }

}  // namespace

std::int16_t ClampMetafileExtent(std::int64_t v) noexcept {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(v, 1, 32767));
}

std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, kPlaceableHeaderSize> header) noexcept {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(header[i] | header[i + 1] << 8);
  return sum;
}

PlaceableHeader MakePlaceableHeader(std::int16_t right, std::int16_t bottom, std::uint16_t unitsPerInch) noexcept {
  PlaceableHeader h{};
  const auto put16 = [&](std::size_t at, std::uint16_t v) {
    h[at] = static_cast<std::uint8_t>(v);
    h[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  put16(0, kPlaceableKey & 0xFFFF);
  put16(2, kPlaceableKey >> 16);
  put16(10, Word(right));
  put16(12, Word(bottom));
  put16(14, unitsPerInch);
  put16(20, PlaceableChecksum(h));
  return h;
}

std::span<const std::uint8_t> MakePlaceholderWmf(CSharedBuffer& buffer, std::int64_t width, std::int64_t height) {
  const std::uint16_t w = Word(ClampMetafileExtent(width)), h = Word(ClampMetafileExtent(height));
  return WriteMetafile(buffer, kPlaceholderWmfSize,
                       {{0x020B, 0, 0},             // SetWindowOrg y, x
                        {0x020C, h, w},             // SetWindowExt
                        {0x041B, h, w, 0, 0},       // Rectangle bottom, right, top, left
                        {0x0000}});                 // end of file
}

std::span<const std::uint8_t> MakeSolidColorWmf(CSharedBuffer& buffer, std::int64_t width, std::int64_t height,
                                                std::uint32_t color) {
  const std::uint16_t w = Word(ClampMetafileExtent(width)), h = Word(ClampMetafileExtent(height));
  constexpr std::uint16_t kOpaque = 2;
  return WriteMetafile(buffer, kSolidColorWmfSize,
                       {{0x020B, 0, 0},  // SetWindowOrg
                        {0x020C, h, w},  // SetWindowExt
                        {0x0201, static_cast<std::uint16_t>(color & 0xFFFF), static_cast<std::uint16_t>(color >> 16)},
                        // ExtTextOut y, x, no characters, opaque, the rectangle left, top, right, bottom
                        {0x0A32, 0, 0, 0, kOpaque, 0, 0, w, h},
                        {0x0000}});
}

}  // namespace ql

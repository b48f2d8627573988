// DibLayout.cpp - where a packed bitmap's pixels start, shared by both metafile makers.
#include "platform/OleItem.h"

namespace ql::platform {
namespace {

// Assembles the value byte by byte, so it reads little-endian on any host; the caller must ensure
// that at + 4 lies within b.
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;

}  // namespace

// Returns 0 to refuse a bitmap; a real offset is at least 40, so the two can't be confused.
std::size_t DibBitsOffset(std::span<const std::uint8_t> dib) noexcept {
  if (dib.size() < 40) return 0;
  const std::uint32_t headerSize = U32(dib, 0);
  const auto width = std::int32_t(U32(dib, 4)), height = std::int32_t(U32(dib, 8));
  const std::uint32_t bits = std::uint32_t(dib[14]) | std::uint32_t(dib[15]) << 8;
  const std::uint32_t compression = U32(dib, 16), clrUsed = U32(dib, 32);
  if (headerSize < 40 || headerSize > dib.size() || width < 1 || height == 0 || bits == 0 || bits > 32) return 0;
  std::uint64_t at = headerSize;
  // A 40-byte header has its three colour masks after it; longer headers hold them inside.
  if (compression == kBiBitfields && headerSize == 40) at += 12;
  const std::uint64_t colours = clrUsed != 0 ? clrUsed : bits <= 8 ? (std::uint64_t{1} << bits) : 0;
  // An 8-bit bitmap with clrUsed 0 has 256 entries: 40 + 1024 = 1064.
  at += 4 * colours;
  // Keeps the subtractions below from wrapping.
  if (at > dib.size()) return 0;
  if (compression == kBiRgb || compression == kBiBitfields) {
    // Rows are padded to four bytes: width 3 at 24 bits gives 12.
    const std::uint64_t stride = (std::uint64_t(width) * bits + 31) / 32 * 4;
    // Widened before negating, since the lowest 32-bit height has no positive counterpart.
    const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
    if (stride * rows > dib.size() - at) return 0;
  } else if (U32(dib, 20) == 0 || U32(dib, 20) > dib.size() - at) {
    return 0;  // compressed: its stated image size must be given and fit
  }
  return std::size_t(at);
}

}  // namespace ql::platform

// OleItem.h - what the storage of an embedded OLE object offers an export: the name of its
// class and a Windows metafile that shows its content. On Windows through the object's data
// cache, elsewhere read from the storage's own streams through libgsf.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ql::platform {

struct OleItemView {
  std::u16string progId;              // empty when the storage names none
  std::vector<std::uint8_t> metafile;  // empty when the storage shows nothing usable
};

constexpr std::uint32_t kOleItemOk = 0;
constexpr std::uint32_t kOleItemNotOpened = 1;  // not a storage that opens
constexpr std::uint32_t kOleItemNoMemory = 2;

// Opens the compound file `storage` (read in place, never changed) and fills `out`: the
// ProgID of its class, and the metafile of its content presentation, else its bitmap
// presentation drawn into a metafile, else nothing.
std::uint32_t ReadOleItem(std::span<const std::uint8_t> storage, OleItemView& out) noexcept;

// Where the pixels of a packed device-independent bitmap (header, colour table, bits)
// start: after a header of at least 40 bytes, BI_BITFIELDS' three masks when the header is
// the 40-byte one, and a colour table of `biClrUsed` entries (2^bits when 0, up to 8 bits).
// Zero when the header is no bitmap's (width below 1, height 0, no bits per pixel) or the
// pixels of an uncompressed bitmap do not fit `dib`.
std::size_t DibBitsOffset(std::span<const std::uint8_t> dib) noexcept;

// The bitmap `dib` stretched over a memory metafile of its own size in pixels (window origin
// 0, 0, extent width x |height|, stretch mode colour-on-colour). The metafile's size in bytes,
// 0 when none was made (`out` is then empty).
std::uint32_t ConvertDibToWmf(std::span<const std::uint8_t> dib, std::vector<std::uint8_t>& out) noexcept;

}  // namespace ql::platform

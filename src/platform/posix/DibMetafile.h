// DibMetafile.h - the one Windows-metafile writer of the posix side: a packed bitmap
// stretched over a memory metafile of its own size, written record by record.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ql::platform::posix {

// The metafile for the packed bitmap `dib` (already checked by the caller) of `width` x
// `rows` pixels: header, window origin 0, 0, window extent width x rows, stretch mode
// colour-on-colour, one StretchDIBits of the whole bitmap (DIB_RGB_COLORS, SRCCOPY), end of
// file. False, with `out` empty, when a size does not fit the metafile's 16-bit words or
// memory runs out.
bool WriteDibMetafile(std::span<const std::uint8_t> dib, std::int32_t width, std::int32_t rows,
                      std::vector<std::uint8_t>& out) noexcept;

}  // namespace ql::platform::posix

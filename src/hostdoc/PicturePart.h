// PicturePart.h - the picture part of a host object record: its size for embedded and
// linked data, its 24-byte header and the three file type letters of an image kind.
#pragma once

#include <cstdint>
#include <span>

namespace ql {

// The letters of an image kind, or null when the kind has none.
const char* PictureTypeLetters(std::int32_t imageKind) noexcept;

// 26 + n, and 22 more with a placeable header in front of the bytes.
std::uint64_t EmbeddedPicturePartSize(std::uint64_t n, bool placeable) noexcept;
// m + 2u + 52: m path bytes, u path units (terminators not counted).
std::uint64_t LinkedPicturePartSize(std::uint64_t pathBytes, std::uint64_t pathUnits) noexcept;

// Writes the header at the start of part: version 220, the part length, the scales (0
// written as 1), the path length and the letters (none when letters is null).
void WritePicturePartHeader(std::span<std::uint8_t> part, std::uint32_t length, std::uint32_t scaleX,
                            std::uint32_t scaleY, std::uint16_t pathBytes, const char* letters);

}  // namespace ql

// Metafiles.h - the small Windows metafiles both directions make themselves (a placeholder
// rectangle and a solid-colour fill) and the Aldus placeable header put in front of a
// metafile's bytes in a host object record's picture part.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "frame/CSharedBuffer.h"

namespace ql {

inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr std::size_t kPlaceableHeaderSize = 22;
inline constexpr std::size_t kPlaceholderWmfSize = 58;
inline constexpr std::size_t kSolidColorWmfSize = 76;

using PlaceableHeader = std::array<std::uint8_t, kPlaceableHeaderSize>;

// A metafile extent is a signed 16-bit value; whatever the caller has is held to 1..32767.
std::int16_t ClampMetafileExtent(std::int64_t v) noexcept;
// The XOR of the first ten 16-bit words of a placeable header.
std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, kPlaceableHeaderSize> header) noexcept;
// Key, handle 0, the box (0, 0, right, bottom), units per inch, reserved 0, checksum.
PlaceableHeader MakePlaceableHeader(std::int16_t right, std::int16_t bottom, std::uint16_t unitsPerInch) noexcept;
// The buffer becomes the 58-byte metafile of one rectangle of width x height; returns it.
std::span<const std::uint8_t> MakePlaceholderWmf(CSharedBuffer& buffer, std::int64_t width, std::int64_t height);
// The buffer becomes the 76-byte metafile that fills width x height with the colour
// (0x00BBGGRR); returns it.
std::span<const std::uint8_t> MakeSolidColorWmf(CSharedBuffer& buffer, std::int64_t width, std::int64_t height,
                                                std::uint32_t color);

}  // namespace ql

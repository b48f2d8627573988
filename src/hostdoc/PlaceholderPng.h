// PlaceholderPng.h - the 524-byte picture (800 x 400, 1-bit palette) the export writes for
// a picture it does not have; the import knows it again by its bytes. Generated, see the
// source's header.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql {

inline constexpr std::size_t kPlaceholderPngSize = 524;
extern const std::uint8_t kPlaceholderPng[kPlaceholderPngSize];

}  // namespace ql

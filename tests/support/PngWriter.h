// PngWriter.h - small PNG files for tests: real pixels through zlib, or a header that only
// declares a size.
#pragma once

#include <cstdint>

#include "support/ZipWriter.h"

namespace test {

// A PNG of width x height, 8-bit RGB (colourType 2) or RGBA (6), pixel (x, y) coloured
// (x, y, x + y) with alpha 255.
Bytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType = 2);
// The signature and an IHDR chunk declaring width x height, and nothing after it.
Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height);

}  // namespace test

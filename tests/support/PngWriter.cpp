// PngWriter.cpp - PNG fixtures: chunks with their CRCs, pixels deflated by zlib.
#include "support/PngWriter.h"

#include <stdexcept>
#include <string>

#include <zlib.h>

namespace test {
namespace {

// Builds PNG files in memory, starting with the signature and an IHDR chunk; a full image then
// adds its pixels as one zlib-compressed IDAT chunk and an empty IEND. One helper frames the
// chunks, so lengths and CRCs always follow the data.
void PutBe(Bytes& b, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(std::uint8_t(v >> (8 * i)));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutBe(png, std::uint32_t(data.size()));
  // The CRC covers type and data together, while the length before them counts the data alone.
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  PutBe(png, std::uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

Bytes Header(std::uint32_t width, std::uint32_t height, std::uint8_t colourType) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBe(ihdr, width);
  PutBe(ihdr, height);
  ihdr.push_back(8);
  ihdr.push_back(colourType);
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(0);
  Chunk(png, "IHDR", ihdr);
  return png;
}

}  // namespace

Bytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType) {
  Bytes png = Header(width, height, colourType);
  const std::size_t channels = colourType == 6 ? 4 : 3;
  Bytes raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (std::uint32_t x = 0; x < width; ++x) {
      // The casts keep the low 8 bits: x 200 and y 100 give a third sample of 44.
      raw.push_back(std::uint8_t(x));
      raw.push_back(std::uint8_t(y));
      raw.push_back(std::uint8_t(x + y));
      if (channels == 4) raw.push_back(255);
    }
  }
  uLongf size = compressBound(uLong(raw.size()));
  Bytes packed(size);
  if (compress(packed.data(), &size, raw.data(), uLong(raw.size())) != Z_OK) throw std::runtime_error("deflate");
  // compress has replaced the bound in size with the real length.
  packed.resize(size);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

Bytes PngHeaderOnly(std::uint32_t width, std::uint32_t height) { return Header(width, height, 2); }

}  // namespace test

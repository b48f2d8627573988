// PlaceholderPngTest.cpp - the export's placeholder picture is a well-formed PNG of 800 x 400
// pixels with a 1-bit palette whose chunks check and whose image data inflates to the image.
#include "hostdoc/PlaceholderPng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <span>
#include <string>
#include <vector>

namespace ql {
namespace {

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST(PlaceholderPng, IsAWellFormedPaletteImage) {
  const std::span<const std::uint8_t> png(kPlaceholderPng, kPlaceholderPngSize);
  const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), png.begin()));
  std::vector<std::string> kinds;
  std::vector<std::uint8_t> idat;
  std::size_t at = 8;
  while (at < png.size()) {
    ASSERT_LE(12u, png.size() - at);
    const std::uint32_t n = Be32(png, at);
    ASSERT_LE(n, png.size() - at - 12);
    const auto typeAndData = png.subspan(at + 4, 4 + n);
    EXPECT_EQ(Be32(png, at + 8 + n), crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size())));
    const std::string kind(typeAndData.begin(), typeAndData.begin() + 4);
    kinds.push_back(kind);
    if (kind == "IHDR") {
      ASSERT_EQ(n, 13u);
      EXPECT_EQ(Be32(png, at + 8), 800u);
      EXPECT_EQ(Be32(png, at + 12), 400u);
      EXPECT_EQ(png[at + 16], 1);  // bit depth
      EXPECT_EQ(png[at + 17], 3);  // palette
    }
    if (kind == "IDAT") idat.insert(idat.end(), typeAndData.begin() + 4, typeAndData.end());
    at += 12 + n;
  }
  EXPECT_EQ(at, png.size());
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.front(), "IHDR");
  EXPECT_EQ(kinds.back(), "IEND");
  // The padding is a chunk a reader may ignore: its first letter is lower case.
  EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), [](const std::string& k) { return k[0] >= 'a' && k[0] <= 'z'; }));
  std::vector<std::uint8_t> image(400 * 101 + 1);
  uLongf size = static_cast<uLongf>(image.size());
  ASSERT_EQ(uncompress(image.data(), &size, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
  EXPECT_EQ(size, 400u * 101);  // each row: filter byte and 100 bytes of packed pixels
}

}  // namespace
}  // namespace ql

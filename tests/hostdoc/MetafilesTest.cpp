// MetafilesTest.cpp - the generated metafiles byte for byte, their clamped extents and the
// placeable header's checksum.
#include "hostdoc/Metafiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostdoc/LittleEndian.h"

namespace ql {
namespace {

// Writes the low byte first, so 0x020B becomes 0B 02, and the expected metafiles can be listed as
// 16-bit words.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> words) {
  std::vector<std::uint8_t> b;
  for (std::uint16_t w : words) {
    b.push_back(static_cast<std::uint8_t>(w));
    b.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return b;
}

TEST(Metafiles, PlaceholderIsTheRectangleMetafile) {
  CSharedBuffer buffer;
  const auto wmf = MakePlaceholderWmf(buffer, 1440, 720);
  // The header gives sizes in words: 9 + 5 + 5 + 7 + 3 = 29 in all, and 7 for the largest record.
  // 32-bit values take two words, low word first. The extents are stored height before width.
  const auto expected = Words({1, 9, 0x300, 29, 0, 0, 7, 0, 0,  // header
                               5, 0, 0x020B, 0, 0,               // SetWindowOrg
                               5, 0, 0x020C, 720, 1440,          // SetWindowExt
                               7, 0, 0x041B, 720, 1440, 0, 0,    // Rectangle
                               3, 0, 0});                        // end
  EXPECT_EQ(std::vector<std::uint8_t>(wmf.begin(), wmf.end()), expected);
  EXPECT_EQ(buffer.Size(), kPlaceholderWmfSize);
}

TEST(Metafiles, SolidColourFillsWithTheColour) {
  CSharedBuffer buffer;
  const auto wmf = MakeSolidColorWmf(buffer, 100, 50, 0x00123456);
  // Here the total is 9 + 5 + 5 + 5 + 11 + 3 = 38 words and the largest record has 11. The colour
  // is split into 0x3456 and 0x0012. The fill is a text record with no characters and an opaque
  // rectangle, which lists width before height, unlike the window extent.
  const auto expected = Words({1, 9, 0x300, 38, 0, 0, 11, 0, 0,
                               5, 0, 0x020B, 0, 0,
                               5, 0, 0x020C, 50, 100,
                               5, 0, 0x0201, 0x3456, 0x0012,
                               11, 0, 0x0A32, 0, 0, 0, 2, 0, 0, 100, 50,
                               3, 0, 0});
  EXPECT_EQ(std::vector<std::uint8_t>(wmf.begin(), wmf.end()), expected);
}

struct ExtentCase {
  const char* name;
  std::int64_t width, height;
  std::uint16_t w, h;
};
// Extents are held between 1 and 32767, the largest signed 16-bit value, so 32768 is the first one
// cut. The low 16 bits of 1 << 40 are all zero, so plain truncation would give 0 there.
constexpr ExtentCase kExtents[] = {
    {"Unchanged", 1440, 720, 1440, 720},
    {"ZeroIsOne", 0, 0, 1, 1},
    {"NegativeIsOne", -5, -70000, 1, 1},
    {"BeyondSixteenBitsIsTheLargest", 40000, 100, 32767, 100},
    {"FarBeyond", 1ll << 40, 32768, 32767, 32767},
};
class MetafileExtentTest : public ::testing::TestWithParam<ExtentCase> {};
TEST_P(MetafileExtentTest, IsClampedTo16BitsAndAtLeastOne) {
  const ExtentCase& c = GetParam();
  CSharedBuffer a, b;
  // Offsets are in bytes: 18 for the header and 10 for the window origin put the extent record at
  // 28, and its values follow six bytes later, at 34. The rectangle record starts at 38, with its
  // values at 44.
  const auto placeholder = MakePlaceholderWmf(a, c.width, c.height);
  EXPECT_EQ(le::U16(placeholder, 34), c.h);  // SetWindowExt
  EXPECT_EQ(le::U16(placeholder, 36), c.w);
  EXPECT_EQ(le::U16(placeholder, 44), c.h);  // Rectangle
  EXPECT_EQ(le::U16(placeholder, 46), c.w);
  // The colour record moves the fill record to 48. Its rectangle's right and bottom edges are at
  // 66 and 68.
  const auto solid = MakeSolidColorWmf(b, c.width, c.height, 0);
  EXPECT_EQ(le::U16(solid, 36), c.w);
  EXPECT_EQ(le::U16(solid, 66), c.w);  // the opaque rectangle
  EXPECT_EQ(le::U16(solid, 68), c.h);
}
INSTANTIATE_TEST_SUITE_P(Rows, MetafileExtentTest, ::testing::ValuesIn(kExtents),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Metafiles, PlaceableHeaderCarriesItsChecksum) {
  const PlaceableHeader h = MakePlaceableHeader(192, 192, 96);
  const std::vector<std::uint8_t> expected = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 192, 0,
                                              192,  0,    96,   0,    0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> got(h.begin(), h.end());
  // 0xCDD7 ^ 0x9AC6 ^ 192 ^ 192 ^ 96 = 0x5711 ^ 0x60
  EXPECT_EQ(le::U16(got, 20), 0x5771);
  // The checksum was checked above and is blanked so that the other twenty bytes can be compared
  // with the plain list.
  got[20] = got[21] = 0;
  EXPECT_EQ(got, expected);
  // h still carries its checksum here, so the sum must leave that field out: XORed in, it would
  // cancel the result to 0.
  EXPECT_EQ(PlaceableChecksum(h), 0x5771);
}

}  // namespace
}  // namespace ql

// PicturePartTest.cpp - the letters of image kinds, the picture part sizes and header, and
// the sorted extension uris both directions look up.
#include "hostdoc/PicturePart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/SortedTable.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/generated/DrawingTables.h"

namespace ql {
namespace {

// Holds the picture part helpers to exact results: a table of image kinds drives the letter
// lookup, with null standing for a kind that has no letters, and the size functions and the header
// writer are compared with fixed numbers and bytes. The drawing tables are then walked entry by
// entry, since a search by bisection finds its keys only while they rise.
struct LetterCase {
  std::int32_t kind;
  const char* letters;  // null: none
};
constexpr LetterCase kLetters[] = {{63, "png"}, {80, "wmf"}, {48, "dng"}, {73, "web"},
                                   {47, nullptr}, {68, nullptr}, {81, nullptr}, {-1, nullptr}};
TEST(PicturePart, LettersByImageKind) {
  for (const auto& c : kLetters) {
    const char* got = PictureTypeLetters(c.kind);
    if (!c.letters)
      EXPECT_EQ(got, nullptr) << c.kind;
    else
      EXPECT_STREQ(got, c.letters) << c.kind;
  }
}

TEST(PicturePart, Sizes) {
  // The part adds 26 bytes to the 100 given, and the flag adds another 22: 100 + 26 + 22 = 148.
  EXPECT_EQ(EmbeddedPicturePartSize(100, false), 126u);
  EXPECT_EQ(EmbeddedPicturePartSize(100, true), 148u);
  EXPECT_EQ(LinkedPicturePartSize(7, 7), 7u + 14 + 52);
}

TEST(PicturePart, HeaderWritesOneForScaleZero) {
  std::vector<std::uint8_t> part(24, 0xEE);
  std::fill(part.begin(), part.end(), 0);
  WritePicturePartHeader(part, 126, 0, 0, 0, "png");
  const std::vector<std::uint8_t> expected = {0, 0, 220, 0, 126, 0, 0, 0, 1, 0, 1, 0,
                                              0, 0, 0,   0, 0,   0, 0, 0, 'p', 'n', 'g', 0};
  EXPECT_EQ(part, expected);
  // The buffer is not cleared in between, so null letters must put zeros over the "png" that the
  // first call left at 20 to 22.
  WritePicturePartHeader(part, 60, 150, 75, 5, nullptr);
  EXPECT_EQ(le::U16(part, objrec::kPictureScaleX), 150);
  EXPECT_EQ(le::U16(part, objrec::kPictureScaleY), 75);
  EXPECT_EQ(le::U16(part, objrec::kPicturePathLength), 5);
  EXPECT_EQ(part[20] | part[21] | part[22], 0);
}

TEST(DrawingTables, ExtensionUrisAreSortedAndFoundByBisection) {
  // Strictly less also rules out equal uris; with a repeated one the search below could return
  // either index.
  for (std::uint32_t i = 1; i < kDrawingExtensionCount; ++i)
    EXPECT_LT(std::u16string(kDrawingExtensions[i - 1].uri), std::u16string(kDrawingExtensions[i].uri));
  for (std::uint32_t i = 0; i < kDrawingExtensionCount; ++i) {
    const std::u16string uri = kDrawingExtensions[i].uri;
    EXPECT_EQ(FindInSortedTable16(kDrawingExtensions, kDrawingExtensionCount, uri.c_str(), uri.size()),
              static_cast<std::int32_t>(i));
  }
  EXPECT_EQ(FindInSortedTable16(kDrawingExtensions, kDrawingExtensionCount, u"{00000000}", 10), -1);
}

TEST(DrawingTables, LetterKindsRise) {
  for (std::uint32_t i = 1; i < kPictureLettersCount; ++i)
    EXPECT_LT(kPictureLetters[i - 1].imageKind, kPictureLetters[i].imageKind);
}

}  // namespace
}  // namespace ql

// PicturePart.cpp - sizes and header of a host object record's picture part.
#include "hostdoc/PicturePart.h"

#include <algorithm>

#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/Metafiles.h"
#include "hostdoc/generated/DrawingTables.h"

namespace ql {

// Computes the size of a picture part, finds the type letters of an image kind and writes the
// part's header. The letters come from a binary search, so the generated table has to stay sorted
// by image kind. The sizes are 64-bit while the header takes a 32-bit length, so a caller has to
// narrow the one to the other.
const char* PictureTypeLetters(std::int32_t imageKind) noexcept {
  const auto* end = kPictureLetters + kPictureLettersCount;
  const auto* row = std::lower_bound(kPictureLetters, end, imageKind,
                                     [](const PictureLettersRow& r, std::int32_t k) { return r.imageKind < k; });
  return row != end && row->imageKind == imageKind ? row->letters : nullptr;
}

std::uint64_t EmbeddedPicturePartSize(std::uint64_t n, bool placeable) noexcept {
  return objrec::kPictureHeaderSize + 2 + (placeable ? kPlaceableHeaderSize : 0) + n;
}

// For 10 path bytes and 10 path units: 24 + 10 + 2 + 24 + 20 + 2 = 82.
std::uint64_t LinkedPicturePartSize(std::uint64_t pathBytes, std::uint64_t pathUnits) noexcept {
  return objrec::kPictureHeaderSize + pathBytes + 2 + 2 * objrec::kEntryHeadSize + 2 * pathUnits + 2;
}

// Header bytes that no store covers keep what part held before. letters, when given, must have
// three readable characters.
void WritePicturePartHeader(std::span<std::uint8_t> part, std::uint32_t length, std::uint32_t scaleX,
                            std::uint32_t scaleY, std::uint16_t pathBytes, const char* letters) {
  using namespace objrec;
  le::PutU16(part, kPictureVersion, kPictureVersionValue);
  le::PutU32(part, kPictureLength, length);
  le::PutU16(part, kPictureScaleX, static_cast<std::uint16_t>(scaleX ? scaleX : 1));
  le::PutU16(part, kPictureScaleY, static_cast<std::uint16_t>(scaleY ? scaleY : 1));
  le::PutU16(part, kPicturePathLength, pathBytes);
  for (int i = 0; i < 3; ++i)
    le::PutU8(part, kPictureTypeLetters + i, letters ? static_cast<std::uint8_t>(letters[i]) : 0);
}

}  // namespace ql

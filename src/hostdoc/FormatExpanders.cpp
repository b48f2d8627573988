// FormatExpanders.cpp - expanding packed character and paragraph formats.
#include "hostdoc/FormatExpanders.h"

#include <algorithm>
#include <cstring>

#include "hostdoc/ByteReader.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "platform/CodePages.h"

namespace ql {

namespace {

// The packed format ends with its narrow face name, 18 + 32 = 50 bytes. The extension therefore
// starts at 50 and its wide name at 66, and 32 units of two bytes fill the output to exactly 130.
constexpr std::size_t kFaceAt = 18;
constexpr std::size_t kFaceBytes = 32;
constexpr std::size_t kExtAt = blk::kCharFormatSize;  // the 80-byte extension in the story form
constexpr std::size_t kWideFaceAt = kExtAt + 16;
constexpr std::size_t kWideFaceUnits = 32;

// Skips index records of the given size and takes the next one. The reader does the bounds checks,
// so callers can use fixed offsets inside the returned span.
std::span<const std::uint8_t> Record(std::span<const std::uint8_t> array, std::uint32_t index, std::size_t size) {
  ByteReader r(array, kBadInput);
  r.TakeArray(index, size);
  return r.Take(size);
}

}  // namespace

void ExpandCharFormat(std::span<std::uint8_t, 130> out, std::span<const std::uint8_t> formats,
                      std::span<const std::uint8_t> extensions, std::uint32_t index) {
  const auto format = Record(formats, index, blk::kCharFormatSize);
  // Clearing comes before the copies because both names are copied only up to their terminator.
  // Whatever lay behind it in the packed record becomes zeros here, so equal names give equal
  // bytes.
  std::fill(out.begin(), out.end(), 0);
  std::copy_n(format.begin(), kFaceAt, out.begin());
  const auto face = format.subspan(kFaceAt, kFaceBytes);
  const std::size_t faceLength = std::find(face.begin(), face.end(), 0) - face.begin();
  std::copy_n(face.begin(), faceLength, out.begin() + kFaceAt);

  std::size_t wideLength = 0;
  if (!extensions.empty()) {
    const auto ext = Record(extensions, index, blk::kCharFormatExtSize);
    std::copy_n(ext.begin(), 16, out.begin() + kExtAt);
    for (; wideLength < kWideFaceUnits; ++wideLength) {
      const std::uint16_t c = le::U16(ext, 16 + 2 * wideLength);
      if (c == 0) break;
      le::PutU16(out, kWideFaceAt + 2 * wideLength, c);
    }
  }
  // A wide name from the extension wins. Only without one is the narrow name converted, through
  // the system's ANSI code page. A 32-byte name has no terminator, which is why its length is
  // passed.
  if (wideLength == 0 && faceLength != 0) {
    char16_t wide[kWideFaceUnits] = {};
    const std::uint32_t n = platform::MultiByteToWideChar(platform::kCP_ACP, face.data(),
                                                          static_cast<std::uint32_t>(faceLength), wide, kWideFaceUnits);
    for (std::uint32_t i = 0; i < n && i < kWideFaceUnits; ++i) le::PutU16(out, kWideFaceAt + 2 * i, wide[i]);
  }
}

void ExpandParagraphFormatExt(std::span<std::uint8_t, 32> out, std::span<const std::uint8_t> extension) {
  std::fill(out.begin(), out.end(), 0);
  // Kind 1 is written before the input is looked at, so it stands unless a record with a kind from
  // 1 to 7 overwrites it.
  le::PutU16(out, 0, 1);
  if (extension.empty()) {
    le::PutU32(out, 24, 0x40000000);
    le::PutU32(out, 28, 0x50000000);
    return;
  }
  const auto ext = Record(extension, 0, blk::kParaFormatExtSize);
  const std::uint16_t kind = le::U16(ext, 0);
  if (kind >= 1 && kind <= 7) {
    std::copy_n(ext.begin(), blk::kParaFormatExtSize, out.begin());
  } else {
    std::copy_n(ext.begin() + 24, 8, out.begin() + 24);  // the colours stay
  }
}

void ExpandParagraphFormat(std::span<std::uint8_t, 109> out, std::span<const std::uint8_t> format62,
                           std::span<const std::uint8_t> extension32, std::span<const std::uint8_t> leaders,
                           std::uint8_t outline) {
  const auto format = Record(format62, 0, blk::kParaFormatSize);
  const auto packed = Record(leaders, 0, (blk::kTabStops + 1) / 2);
  std::fill(out.begin(), out.end(), 0);
  std::copy_n(format.begin(), 20, out.begin());
  ExpandParagraphFormatExt(out.subspan<20, 32>(), extension32);
  // Each stop grows from three bytes to four, its leader first. Even stops use the low half of a
  // leader byte and odd ones the high half: stop 3 takes packed[1] >> 4 and format bytes 29 to 31,
  // and lands at 64 to 67.
  for (std::size_t i = 0; i < blk::kTabStops; ++i) {
    const std::uint8_t pair = packed[i / 2];
    const std::size_t stop = 52 + 4 * i;
    out[stop] = static_cast<std::uint8_t>(i % 2 == 0 ? pair & 0x0F : pair >> 4);
    out[stop + 1] = format[20 + 3 * i];
    out[stop + 2] = format[21 + 3 * i];
    out[stop + 3] = format[22 + 3 * i];
  }
  out[108] = outline;
}

}  // namespace ql

// ObjectInfo.h - what the reader takes from an anchored object record: the 36-byte header
// and the trailing object anchor block with the object's strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ql {

struct ObjectInfo {
  std::uint32_t kind = 0;        // 0 in the record reads as 32768, a picture
  std::uint16_t value6 = 0;      // the header's u16 at 6
  std::int32_t x = 0, y = 0;     // positions with the caller's offsets (y absolute with flag 0x1000)
  std::uint32_t width = 0, height = 0;
  // The header's u16 values at 18, 26, 20, 28, 30, 32 and 34, in that order.
  std::uint16_t header[7] = {};
  std::uint32_t trailer4 = 0, trailer12 = 0;
  std::uint16_t trailer16 = 0;
  std::uint32_t bodySize = 0;    // the record behind the header, less the anchor block
  std::uint32_t anchorPosition = 0;
  bool signatureLine = false;    // kind 32792
  bool signature = false;        // a signature line with anchor-block flag bit 0
};

// Reads the record at the start of record (as many bytes as the buffer holds from there).
// The strings of the anchor block follow its 44-byte head: the name (counted at 8), second
// (counted at 36, read for a signature line only) and title (counted at 38). A malformed
// header or string fails with code 2. name, second and title may be null.
void ParseObjectHeader(ObjectInfo* out, std::span<const std::uint8_t> record, std::uint32_t anchorPosition,
                       std::int32_t x, std::int32_t y, std::u16string* name, std::u16string* second,
                       std::u16string* title);

}  // namespace ql

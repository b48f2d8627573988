// ObjectInfo.cpp - reading an anchored object record's header and anchor block.
#include "hostdoc/ObjectInfo.h"

#include <algorithm>

#include "frame/Errors.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"

namespace ql {

// Splits an anchored object record into header, body and trailing anchor block and copies their
// values into out. The two lengths in the header are checked first, because the later offsets are
// computed from them; positions and sizes follow, then the strings, which lie one behind another
// after the block's head. The outputs are reset before the first check, so a record that fails
// leaves nothing of an earlier one behind.
void ParseObjectHeader(ObjectInfo* out, std::span<const std::uint8_t> record, std::uint32_t anchorPosition,
                       std::int32_t x, std::int32_t y, std::u16string* name, std::u16string* second,
                       std::u16string* title) {
  *out = ObjectInfo();
  for (std::u16string* s : {name, second, title})
    if (s) s->clear();
  namespace o = objrec;
  if (record.size() < o::kV2HeaderSize) ThrowBadData();
  const std::uint32_t trailerSize = le::U32(record, o::kV2AnchorBlockLength);
  const std::uint32_t rest = le::U32(record, o::kV2RestLength);
  // The subtraction cannot wrap after the size check above. Bytes of the buffer beyond rest are
  // allowed and ignored.
  if (rest > record.size() - o::kV2HeaderSize || trailerSize > rest) ThrowBadData();

  const std::uint16_t kind = le::U16(record, o::kV2Kind);
  out->kind = kind == 0 ? 32768 : kind;
  out->value6 = le::U16(record, 6);
  out->x = static_cast<std::int32_t>(le::I16(record, o::kV2X) + std::int64_t(x));
  const std::uint16_t flags = le::U16(record, 20);
  out->y = (flags & 0x1000) ? le::I32(record, o::kV2Y) : static_cast<std::int32_t>(le::I32(record, o::kV2Y) + std::int64_t(y));
  std::size_t i = 0;
  for (std::size_t at : {18, 26, 20, 28, 30, 32, 34}) out->header[i++] = le::U16(record, at);
  // With rest 100 and an anchor block of 60 the body is 40 bytes and the block starts at 36 + 40 =
  // 76.
  out->bodySize = rest - trailerSize;
  out->anchorPosition = anchorPosition;
  out->signatureLine = out->kind == 32792;

  const auto trailer = record.subspan(o::kV2HeaderSize + out->bodySize, trailerSize);
  // A block too short for its head gives no sizes: they come from the signed header fields,
  // negatives held to 0, and the strings stay empty.
  if (trailer.size() < o::kAnchorBlockHead) {
    out->width = static_cast<std::uint32_t>(std::max<std::int16_t>(le::I16(record, 14), 0));
    out->height = static_cast<std::uint32_t>(std::max<std::int16_t>(le::I16(record, 16), 0));
    return;
  }
  out->trailer4 = le::U32(trailer, 4);
  out->trailer12 = le::U32(trailer, 12);
  out->trailer16 = le::U16(trailer, 16);
  out->width = le::U32(trailer, o::kAnchorWidth);
  out->height = le::U32(trailer, o::kAnchorHeight);
  out->signature = out->signatureLine && (le::U16(trailer, o::kAnchorSignature) & 1);

  std::size_t at = o::kAnchorBlockHead;
  const std::uint64_t lengths[3] = {le::U32(trailer, o::kAnchorNameLength), le::U16(trailer, o::kAnchorTitleLength),
                                    le::U16(trailer, o::kAnchorDescriptionLength)};
  std::u16string* outs[3] = {name, out->signatureLine ? second : nullptr, title};
  for (int s = 0; s < 3; ++s) {
    const std::uint64_t units = lengths[s];
    if (units == 0) continue;
    // A string the trailer does not hold is not read, and nothing behind it can be found.
    if (2 * units > trailer.size() - at) break;
    // The count includes the terminating zero, so a count of 1 is an empty string and is only
    // stepped over.
    if (units >= 2 && outs[s]) {
      std::u16string text;
      std::uint64_t u = 0;
      for (; u < units; ++u) {
        const char16_t c = static_cast<char16_t>(le::U16(trailer, at + 2 * u));
        if (c == 0) break;
        text.push_back(c);
      }
      if (u == units) ThrowBadData();
      *outs[s] = std::move(text);
    }
    // The full count is skipped even when the text ended earlier: a count of 5 holding three
    // characters, a zero and one more unit moves at from 44 to 54.
    at += static_cast<std::size_t>(2 * units);
  }
  if (title && *title == u"\"\"") title->clear();
}

}  // namespace ql

// RangeRecord.h - the 37-byte range record of bookmarks and permission ranges, in text
// blocks and in the document record. A range holds characters start + 1 to end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "hostdoc/LittleEndian.h"

namespace ql {

struct RangeRecord {
  static constexpr std::size_t kSize = 37;
  static constexpr std::uint16_t kBookmarkKind = 1;
  static constexpr std::uint16_t kPermissionKind = 1032;

  std::uint32_t start = 0;  // characters before the range
  std::uint32_t end = 0;    // its last character
  std::uint16_t kind = kBookmarkKind;
  std::uint32_t colour = 0x000000FF;
  std::uint8_t width = 60;
  std::uint32_t reserved = 0;
  std::uint16_t nameId = 0;  // name (bookmark) or editor (permission) string id
  std::array<std::uint8_t, 16> tail{};

  static RangeRecord Bookmark(std::uint32_t start, std::uint32_t end, std::uint16_t nameId) {
    return RangeRecord{start, end, kBookmarkKind, 0x000000FF, 60, 0, nameId, {}};
  }
  static RangeRecord Permission(std::uint32_t start, std::uint32_t end, std::uint16_t editorId) {
    return RangeRecord{start, end, kPermissionKind, 0x0000FF00, 60, 0, editorId, {}};
  }

  void Write(std::span<std::uint8_t> out) const {
    le::PutU32(out, 0, start);
    le::PutU32(out, 4, end);
    le::PutU16(out, 8, kind);
    le::PutU32(out, 10, colour);
    le::PutU8(out, 14, width);
    le::PutU32(out, 15, reserved);
    le::PutU16(out, 19, nameId);
    le::Check(out.size(), 21, tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) out[21 + i] = tail[i];
  }
  static RangeRecord Read(std::span<const std::uint8_t> in) {
    RangeRecord r;
    r.start = le::U32(in, 0);
    r.end = le::U32(in, 4);
    r.kind = le::U16(in, 8);
    r.colour = le::U32(in, 10);
    r.width = le::U8(in, 14);
    r.reserved = le::U32(in, 15);
    r.nameId = le::U16(in, 19);
    le::Check(in.size(), 21, r.tail.size());
    for (std::size_t i = 0; i < r.tail.size(); ++i) r.tail[i] = in[21 + i];
    return r;
  }
  bool operator==(const RangeRecord&) const = default;
};

}  // namespace ql

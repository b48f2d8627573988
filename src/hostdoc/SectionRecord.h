// SectionRecord.h - one section of the imported document as the import keeps it until the
// stream is written: page values, the serialised 50-byte header, columns, page border and
// the six header and footer slots with their blocks, frames and object records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame/CSharedBuffer.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TBlock.h"

namespace ql {

class CFIShape;

struct SectionRecord {
  static constexpr std::size_t kHeaderSize = 50;
  static constexpr std::size_t kGeometrySize = 28;
  static constexpr std::size_t kPageBorderSize = 44;
  static constexpr std::size_t kSlots = 6;
  static constexpr std::size_t kMaxColumns = 45;

  // Offsets in the serialised header.
  static constexpr std::size_t kRecordSizeAt = 0;
  static constexpr std::size_t kHeaderSizeAt = 4;
  static constexpr std::size_t kFlagsAt = 8;
  static constexpr std::size_t kBitsAt = 38;

  // Option bits.
  static constexpr std::uint32_t kTitlePage = 0x1;
  static constexpr std::uint32_t kEqualColumns = 0x2;
  static constexpr std::uint32_t kSeparatorLine = 0x4;
  static constexpr std::uint32_t kRestartNumbering = 0x8;

  std::uint32_t pageHeight = 0, pageWidth = 0;
  std::uint32_t leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
  std::uint32_t columnCount = 1;
  std::array<std::uint32_t, kMaxColumns> columnWidths{};
  std::array<std::uint32_t, kMaxColumns> columnSpaces{};
  std::uint32_t headerDistance = 0, footerDistance = 0;
  std::uint32_t options = 0;

  // The section import fills the header from the values above. Its record size counts what
  // the record already holds (the header, the geometry, the column tables, the page border
  // and the object lists the drawing import adds); the blocks and source words are added when
  // the sections are prepared. A new record counts the header and the geometry.
  std::array<std::uint8_t, kHeaderSize> header = [] {
    std::array<std::uint8_t, kHeaderSize> h{};
    le::PutU32(h, kRecordSizeAt, static_cast<std::uint32_t>(kHeaderSize + kGeometrySize));
    le::PutU32(h, kHeaderSizeAt, static_cast<std::uint32_t>(kHeaderSize));
    return h;
  }();
  std::array<std::uint8_t, kGeometrySize> geometry{};
  std::array<std::uint8_t, kPageBorderSize> pageBorder{};
  std::uint16_t evenHeaderSource = 0, evenFooterSource = 0;
  std::uint16_t slotMask = 0;         // the block flags of the slots that hold a part
  std::uint16_t addedEmptyParts = 0;  // the block flags of the empty parts that were added
  std::array<std::vector<std::shared_ptr<TBlock>>, kSlots> slotBlocks;
  std::array<std::vector<CSharedBuffer>, kSlots> slotObjects;  // anchored records of the frames
  std::array<std::uint32_t, kSlots> slotCounts{};              // object-list bytes, count word included
  std::array<std::vector<std::shared_ptr<CFIShape>>, kSlots> slotFrames;

  std::uint32_t RecordSize() const { return le::U32(header, kRecordSizeAt); }
  void SetRecordSize(std::uint32_t v) { le::PutU32(header, kRecordSizeAt, v); }
  std::uint16_t Flags() const { return le::U16(header, kFlagsAt); }
  void SetFlags(std::uint16_t v) { le::PutU16(header, kFlagsAt, v); }
  std::uint32_t Bits() const { return le::U32(header, kBitsAt); }
  void SetBits(std::uint32_t v) { le::PutU32(header, kBitsAt, v); }
  std::uint16_t HeaderWord(std::size_t at) const { return le::U16(header, at); }
  void SetHeaderWord(std::size_t at, std::uint16_t v) { le::PutU16(header, at, v); }
};

}  // namespace ql

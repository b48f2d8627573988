// SectionRecordReader.cpp - reading the section records of a host document stream into
// views, every part checked against its record and the record against the host's block.
#include "hostdoc/SectionRecords.h"

#include <algorithm>
#include <cstring>

#include "frame/Errors.h"
#include "hostdoc/ByteReader.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql {

namespace {

// Reads one text block of a section record: its declared extent must lie in the record.
std::span<std::uint8_t> TakeBlock(ByteReader& r, std::span<std::uint8_t> record) {
  // The low half of the first word is a character count less one and the high half the kind of
  // text: a low half of 5 takes six units, of two bytes each for wide text and one otherwise. A
  // 32-bit length and that many further bytes follow.
  const std::size_t at = r.Pos();
  const std::uint32_t head = r.U32();
  const std::size_t width = (head >> 16) == blk::kWideText ? 2 : 1;
  r.TakeArray(std::uint64_t(head & 0xFFFF) + 1, width);
  r.Take(r.U32());
  const std::span<std::uint8_t> block = record.subspan(at, r.Pos() - at);
  TextBlockView view;
  view.Parse(block);
  return block;
}

// A list is a 16-bit count, then records that each carry the length of their remainder in a fixed
// header, so they can only be stepped over one by one.
void TakeObjectList(ByteReader& r, std::span<std::uint8_t> record, SectionView& v, std::uint32_t slot) {
  const std::uint16_t count = r.U16();
  // Taken after the count, so the stored span holds the records alone and the count is kept beside
  // it.
  const std::size_t at = r.Pos();
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto head = r.Take(objrec::kV2HeaderSize);
    r.Take(le::U32(head, objrec::kV2RestLength));
  }
  v.objectLists[slot] = record.subspan(at, r.Pos() - at);
  v.objectCounts[slot] = count;
  v.totalObjects += count;
}

// Starting values for headers shorter than 50 bytes: what the stream leaves out keeps the value
// given here, 0xFFFF for the distances and margins.
std::array<std::uint8_t, SectionRecord::kHeaderSize> DefaultHeader() {
  std::array<std::uint8_t, SectionRecord::kHeaderSize> h{};
  le::PutU32(h, 0, SectionRecord::kHeaderSize);
  le::PutU32(h, 4, SectionRecord::kHeaderSize);
  for (std::size_t at = 14; at < 22; at += 2) le::PutU16(h, at, 0xFFFF);  // distances
  for (std::size_t at = 30; at < 38; at += 2) le::PutU16(h, at, 0xFFFF);  // margins
  return h;
}

}  // namespace

std::uint16_t SectionView::Flags() const { return le::U16(header, SectionRecord::kFlagsAt); }
std::uint32_t SectionView::Bits() const { return le::U32(header, SectionRecord::kBitsAt); }

// Returns the bytes behind the last record. The parts of each view point into bytes, which must
// outlive the views; only the header is a copy.
std::span<std::uint8_t> ReadHostSections(std::vector<SectionView>* out, std::span<std::uint8_t> bytes,
                                         std::uint32_t count) {
  out->clear();
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    ByteReader sizes(bytes.subspan(pos), kInternalError);
    const std::uint32_t recordSize = sizes.U32();
    const std::uint32_t headerSize = sizes.U32();
    // The two sizes are themselves part of the header, hence the minimum of 8. It also makes every
    // record advance pos, and pos never passes the end, so the subtraction cannot wrap.
    if (headerSize < 8 || headerSize > recordSize || recordSize > bytes.size() - pos) ThrowInternalError();
    const std::span<std::uint8_t> record = bytes.subspan(pos, recordSize);
    SectionView v;
    v.header = DefaultHeader();
    // A 40-byte header fills bytes 0 to 39 and leaves the defaults in the last ten; of a longer
    // one the surplus is not copied, but the reader still steps over it.
    std::memcpy(v.header.data(), record.data(), std::min<std::size_t>(headerSize, SectionRecord::kHeaderSize));
    std::uint16_t flags = v.Flags();

    ByteReader r(record, kInternalError);
    r.Take(headerSize);
    // The lambda lets a short record stop early: a return inside it still leads to the push_back
    // below.
    [&] {
      for (const std::uint32_t slot : {kDefaultHeader, kFirstHeader, kDefaultFooter, kFirstFooter})
        if (flags & sec::kBlockFlag[slot]) v.blocks[slot] = TakeBlock(r, record);
      for (const std::uint32_t slot : {kDefaultHeader, kFirstHeader, kDefaultFooter, kFirstFooter})
        if (flags & sec::kObjectFlag[slot]) TakeObjectList(r, record, v, slot);
      for (const std::uint32_t slot : {kDefaultHeader, kDefaultFooter, kFirstHeader, kFirstFooter})
        v.sourceWords[slot] = le::U16(v.header, sec::kSourceWordAt[slot]);
      if (r.Left() < SectionRecord::kGeometrySize) {
        le::PutU32(v.header, SectionRecord::kBitsAt, v.Bits() | sec::kOneColumnOrEqual);
        return;
      }
      const std::size_t geometryAt = r.Pos();
      r.Take(SectionRecord::kGeometrySize);
      v.geometry = record.subspan(geometryAt, SectionRecord::kGeometrySize);
      // Three columns have three widths but only two spaces, 12 and 8 bytes.
      const std::uint16_t columns = le::U16(v.geometry, 0);
      if ((flags & sec::kColumnWidths) && columns != 0) {
        const std::size_t at = r.Pos();
        r.TakeArray(columns, 4);
        v.columnWidths = record.subspan(at, r.Pos() - at);
      }
      if ((flags & sec::kColumnSpaces) && columns >= 2) {
        const std::size_t at = r.Pos();
        r.TakeArray(columns - 1u, 4);
        v.columnSpaces = record.subspan(at, r.Pos() - at);
      }
      if (flags & sec::kPageBorder) {
        // The border's size word is looked at without being taken. Too few bytes count as size 0,
        // so both cases drop the flag and leave the rest of the record unread.
        const std::uint32_t size = r.Left() >= SectionRecord::kPageBorderSize ? le::U16(record, r.Pos()) : 0;
        if (size < SectionRecord::kPageBorderSize || size > r.Left()) {
          flags = static_cast<std::uint16_t>(flags & ~sec::kPageBorder);
          le::PutU16(v.header, SectionRecord::kFlagsAt, flags);
          return;
        }
        const std::size_t at = r.Pos();
        r.Take(size);
        v.pageBorder = record.subspan(at, size);
      }
      if (flags & sec::kBlockFlag[kEvenHeader]) {
        // A nonzero source word stands in place of the block, so a block is read only after a
        // zero.
        v.sourceWords[kEvenHeader] = r.U16();
        if (v.sourceWords[kEvenHeader] == 0) v.blocks[kEvenHeader] = TakeBlock(r, record);
      }
      if (flags & sec::kBlockFlag[kEvenFooter]) {
        v.sourceWords[kEvenFooter] = r.U16();
        if (v.sourceWords[kEvenFooter] == 0) v.blocks[kEvenFooter] = TakeBlock(r, record);
      }
      for (const std::uint32_t slot : {kEvenHeader, kEvenFooter})
        if (flags & sec::kObjectFlag[slot]) TakeObjectList(r, record, v, slot);
    }();
    out->push_back(v);
    pos += recordSize;
  }
  return bytes.subspan(pos);
}

}  // namespace ql

// DataItem.h - the field data records of a story, one per field that carries data, keyed by
// the field id its character runs carry, and the sorted list that keeps them together with
// the byte total of their serialised form (the block's mark section) and their named count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// One record: a 14-byte header (u16 key, u8 kind, u16 string id, u8 0, u32 value, u32 data
// length) and the data.
class DataItem {
public:
  static constexpr std::size_t kHeaderSize = 14;

  // Zeroed; never shorter than the header, which the accessors read.
  explicit DataItem(std::size_t size) : m_bytes(size < kHeaderSize ? kHeaderSize : size, 0) {}

  std::uint16_t Key() const noexcept { return static_cast<std::uint16_t>(m_bytes[0] | m_bytes[1] << 8); }
  std::uint8_t Kind() const noexcept { return m_bytes[2]; }
  std::uint16_t StringId() const noexcept { return static_cast<std::uint16_t>(m_bytes[3] | m_bytes[4] << 8); }
  std::uint32_t Value() const noexcept { return Get32(6); }
  std::uint32_t DataLength() const noexcept { return Get32(10); }
  std::span<const std::uint8_t> Bytes() const noexcept { return m_bytes; }
  std::span<std::uint8_t> Bytes() noexcept { return m_bytes; }
  std::span<std::uint8_t> Data() noexcept { return std::span(m_bytes).subspan(kHeaderSize); }

private:
  std::uint32_t Get32(std::size_t at) const noexcept {
    return m_bytes[at] | m_bytes[at + 1] << 8 | m_bytes[at + 2] << 16 | std::uint32_t(m_bytes[at + 3]) << 24;
  }

  std::vector<std::uint8_t> m_bytes;
};

// Field kinds whose fields keep a data item: 1 to 9, 14, 15 and 17.
bool IsFieldKindWithData(std::uint32_t kind) noexcept;

class DataItemList {
public:
  // Adds an item unless key is 0 or already present. length is the data length; copyLength
  // bytes of data (all length bytes when 0) are copied behind the header, none when data is
  // empty. A length above 0xFFFFFFF1, a key beyond the u16 header field or a copy longer than
  // length or data fails with code 9.
  void Add(std::uint32_t key, std::uint8_t kind, std::uint16_t stringId, std::uint32_t value, std::uint32_t length,
           std::uint32_t copyLength, std::span<const std::uint8_t> data);
  // The 1-based index of the item with that key, searching from the 0-based startIndex on; 0
  // when there is none. Walks in key order pass the index after the last item found.
  std::uint32_t Find(std::uint32_t key, std::uint32_t startIndex) const;
  // Removes the items first <= i < min(end, count).
  void RemoveRange(std::size_t first, std::size_t end);
  void Clear();
  // Moves the items with keys firstKey..lastKey into destination (whose items they replace);
  // with keepLast, an item keyed lastKey stays here as well (its field continues here).
  void MoveRange(DataItemList& destination, std::uint32_t firstKey, std::uint32_t lastKey, bool keepLast);

  const std::vector<std::shared_ptr<DataItem>>& Items() const noexcept { return m_items; }
  std::uint64_t Total() const noexcept { return m_total; }
  std::uint32_t NamedCount() const noexcept { return m_namedCount; }
  std::uint32_t m_currentKey = 0;  // the item the importer is filling (0 none)

private:
  void Recount();

  std::vector<std::shared_ptr<DataItem>> m_items;  // ascending by key, keys unique and not 0
  std::uint64_t m_total = 0;                       // sum of 14 + data length
  std::uint32_t m_namedCount = 0;                  // items with a string id
};

// DataItem.cpp - adding, finding, removing and moving field data records.
#include "hostdoc/DataItem.h"

#include <algorithm>
#include <cstring>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"

// Keeps field data records in a list sorted by unique key, together with running totals of their
// serialised size and of the items that have a string id. Add builds a record's bytes and inserts
// it by key; Find depends on that order to stop early and to estimate positions. A change to the
// list must also bring the totals along: RemoveRange subtracts what it drops, while MoveRange has
// both lists recounted.
bool IsFieldKindWithData(std::uint32_t kind) noexcept {
  return (kind >= 1 && kind <= 9) || kind == 14 || kind == 15 || kind == 17;
}

void DataItemList::Add(std::uint32_t key, std::uint8_t kind, std::uint16_t stringId, std::uint32_t value,
                       std::uint32_t length, std::uint32_t copyLength, std::span<const std::uint8_t> data) {
  // A duplicate is ignored without error, so the first record with a key wins.
  if (key == 0 || Find(key, 0) != 0) return;
  // The limit keeps header plus data within 32 bits: 0xFFFFFFF1 + 14 = 0xFFFFFFFF.
  if (key > 0xFFFF || length > 0xFFFFFFF1u) ql::ThrowInternalError();
  // Data bytes that are not copied stay zero from the constructor: length 20 with copyLength 8
  // leaves 12 zero bytes.
  const std::uint32_t copy = data.empty() ? 0 : (copyLength ? copyLength : length);
  if (copy > length || copy > data.size()) ql::ThrowInternalError();

  auto item = std::make_shared<DataItem>(DataItem::kHeaderSize + std::size_t(length));
  auto bytes = item->Bytes();
  ql::le::PutU16(bytes, 0, static_cast<std::uint16_t>(key));
  ql::le::PutU8(bytes, 2, kind);
  ql::le::PutU16(bytes, 3, stringId);
  ql::le::PutU32(bytes, 6, value);
  if (length != 0) {
    ql::le::PutU32(bytes, 10, length);
    if (copy) std::memcpy(bytes.data() + DataItem::kHeaderSize, data.data(), copy);
  }
  // Callers add in ascending key order, so this is an append; an earlier key still lands in
  // its place, keeping the list sorted for Find.
  const auto at = std::upper_bound(m_items.begin(), m_items.end(), key,
                                   [](std::uint32_t k, const auto& i) { return k < i->Key(); });
  m_items.insert(at, std::move(item));
  m_total += DataItem::kHeaderSize + std::uint64_t(length);
  if (stringId != 0) ++m_namedCount;
}

std::uint32_t DataItemList::Find(std::uint32_t key, std::uint32_t startIndex) const {
  const std::uint32_t n = static_cast<std::uint32_t>(m_items.size());
  const std::uint32_t s = startIndex;
  auto k = [this](std::uint32_t i) -> std::uint32_t { return m_items[i]->Key(); };
  if (n == 0 || s >= n) return 0;
  // The last item is tested first, so a key at or beyond the end needs no search and the scans
  // below can stop at n - 2.
  if (key > k(n - 1)) return 0;
  if (key == k(n - 1)) return n;
  if (s == n - 1) return 0;
  if (key < k(s)) return 0;
  if (key == k(s)) return s + 1;
  const std::uint32_t lo = s + 1;
  if (lo == n - 1) return 0;
  if (s + 2 == n - 1) return k(lo) == key ? n - 1 : 0;

  std::uint32_t from = lo;
  if (n - 1 - lo >= 50 && k(lo) < k(n - 2)) {
    // Estimates the position as if the keys were evenly spaced; the scans below correct a miss.
    // With keys 10, 20 and so on to 1000 and startIndex 0, key 500 gives 480 * 98 / 970 + 1 = 49,
    // whose key matches, so 50 is returned.
    std::uint32_t g = (key - k(lo)) * (n - 1 - lo) / (k(n - 2) - k(lo)) + lo;
    g = std::min(g, n - 2);
    if (k(g) == key) return g + 1;
    if (key < k(g)) {
      for (std::uint32_t i = g; i > lo;) {
        --i;
        if (k(i) == key) return i + 1;
        if (k(i) < key) return 0;
      }
      return 0;
    }
    from = g;
  }
  for (std::uint32_t i = from; i <= n - 2; ++i) {
    if (k(i) == key) return i + 1;
    if (k(i) > key) return 0;
  }
  return 0;
}

void DataItemList::RemoveRange(std::size_t first, std::size_t end) {
  const std::size_t last = std::min(end, m_items.size());
  if (m_items.empty() || first >= last) return;
  if (first == 0 && last == m_items.size()) {
    Clear();
    return;
  }
  // Must run before the erase, since the sizes are read from the items about to go.
  for (std::size_t i = first; i < last; ++i) {
    m_total -= DataItem::kHeaderSize + std::uint64_t(m_items[i]->DataLength());
    if (m_items[i]->StringId() != 0 && m_namedCount > 0) --m_namedCount;
  }
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(first), m_items.begin() + static_cast<std::ptrdiff_t>(last));
}

void DataItemList::Clear() {
  m_items.clear();
  m_total = 0;
  m_namedCount = 0;
}

void DataItemList::Recount() {
  m_total = 0;
  m_namedCount = 0;
  for (const auto& item : m_items) {
    m_total += DataItem::kHeaderSize + std::uint64_t(item->DataLength());
    if (item->StringId() != 0) ++m_namedCount;
  }
}

void DataItemList::MoveRange(DataItemList& destination, std::uint32_t firstKey, std::uint32_t lastKey, bool keepLast) {
  if (&destination == this || m_items.empty()) return;
  auto k = [this](std::size_t i) -> std::uint32_t { return m_items[i]->Key(); };
  const std::size_t n = m_items.size();
  if (k(n - 1) < firstKey || k(0) > lastKey) return;
  std::size_t f = 0;
  while (f < n && !(k(f) >= firstKey && k(f) <= lastKey)) ++f;
  if (f == n) return;  // the keys straddle the range without one inside it

  // l becomes the last item whose key is at most lastKey: keys 3, 5, 8, 12 with the range 5..9
  // give f = 1 and l = 2.
  std::size_t l = n - 1;
  if (k(f) == lastKey) {
    l = f;
  } else if (k(n - 1) > lastKey) {
    l = f;
    for (std::size_t i = f + 1; i < n && k(i) <= lastKey; ++i) l = i;
  }
  destination.m_items.assign(m_items.begin() + static_cast<std::ptrdiff_t>(f),
                             m_items.begin() + static_cast<std::ptrdiff_t>(l) + 1);
  destination.Recount();
  // With keepLast the item keyed lastKey is not erased, so both lists then point to the same
  // DataItem and a change to its bytes shows in both.
  const std::size_t eraseEnd = keepLast && k(l) == lastKey ? l : l + 1;
  m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(f), m_items.begin() + static_cast<std::ptrdiff_t>(eraseEnd));
  Recount();
}

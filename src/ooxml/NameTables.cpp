// NameTables.cpp - lookups in the name tables.
#include "ooxml/NameTables.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include "frame/SortedTable.h"

namespace ql {

namespace {

// Compares up to the key's own length, so a key taken out of a longer text matches only
// a row that ends where the key ends.
std::int32_t Find(std::u16string_view key, const void* rows, std::uint32_t stride, std::uint32_t count) noexcept {
  if (key.empty()) return kNoName;
  const std::uint32_t row = FindInSortedTable(key.data(), rows, stride, count, static_cast<std::int64_t>(key.size()));
  return row == kNotFound ? kNotInTable : static_cast<std::int32_t>(row);
}

bool Equals(std::u16string_view key, const char16_t* text, std::uint32_t length) noexcept {
  return key.size() == length && std::memcmp(key.data(), text, key.size() * sizeof(char16_t)) == 0;
}

// Element and attribute names come interned from the parser, one address per name, and a
// part repeats a few dozen of them: a slot chosen by the address remembers the row last
// found for it. A slot only names a row that is compared again, so a reused address or
// threads racing on the slots can cost a search, never a wrong answer.
class RecentNames {
public:
  std::int32_t Find(std::u16string_view key, const NameRow* rows, std::uint32_t count) noexcept {
    std::atomic<std::int32_t>& slot = m_slots[(reinterpret_cast<std::uintptr_t>(key.data()) >> 4) % kSlots];
    const std::int32_t known = slot.load(std::memory_order_relaxed);
    if (known >= 0 && static_cast<std::uint32_t>(known) < count && Equals(key, rows[known].text, rows[known].length))
      return known;
    const std::int32_t row = ql::Find(key, rows, sizeof(NameRow), count);
    if (row >= 0) slot.store(row, std::memory_order_relaxed);
    return row;
  }

private:
  static constexpr std::size_t kSlots = 256;
  std::atomic<std::int32_t> m_slots[kSlots] = {};
};

RecentNames g_recentElements;
RecentNames g_recentAttributes;

}  // namespace

std::u16string ElementName(std::uint32_t index) {
  const NameRow& row = kElementNames[index];
  return std::u16string(row.text, row.length);
}

std::u16string AttributeName(std::uint32_t index) {
  const NameRow& row = kAttributeNames[index];
  return std::u16string(row.text, row.length);
}

std::u16string NamespacePrefix(std::uint32_t index) {
  const PrefixRecord* prefix = kNamespaces[index].prefix;
  return prefix ? std::u16string(prefix->text, prefix->length) : std::u16string();
}

std::int32_t FindElementName(std::u16string_view name) noexcept {
  return g_recentElements.Find(name, kElementNames, kElementNameCount);
}

std::int32_t FindAttributeName(std::u16string_view name) noexcept {
  return g_recentAttributes.Find(name, kAttributeNames, kAttributeNameCount);
}

// A part names a handful of namespaces on every element, and their URIs share long
// prefixes that make each step of the search slow: the rows found last answer first. A slot
// only ever holds a row index whose URI is compared again, so threads racing on the slots
// can cost a search, never a wrong answer.
std::int32_t FindNamespace(std::u16string_view uri) noexcept {
  static std::atomic<std::int32_t> recent[4] = {-1, -1, -1, -1};
  for (const auto& slot : recent) {
    const std::int32_t row = slot.load(std::memory_order_relaxed);
    if (row >= 0 && Equals(uri, kNamespaces[row].uri, kNamespaces[row].length)) return row;
  }
  const std::int32_t row = Find(uri, kNamespaces, sizeof(NamespaceRow), kNamespaceCount);
  if (row >= 0) {
    for (std::size_t i = std::size(recent) - 1; i > 0; --i)
      recent[i].store(recent[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    recent[0].store(row, std::memory_order_relaxed);
  }
  return row;
}

std::int32_t FindNameRow(std::u16string_view name, const NameRow* rows, std::uint32_t count) noexcept {
  return Find(name, rows, sizeof(NameRow), count);
}

std::int32_t FindNameRow(std::u16string_view name, const ValueRow* rows, std::uint32_t count) noexcept {
  return Find(name, rows, sizeof(ValueRow), count);
}

std::uint32_t StrictToTransitionalNamespace(std::uint32_t index) noexcept {
  return index < kNamespaceCount ? static_cast<std::uint32_t>(kStrictToTransitional[index]) : index;
}

}  // namespace ql

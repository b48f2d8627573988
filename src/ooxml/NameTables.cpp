// NameTables.cpp - lookups in the name tables.
#include "ooxml/NameTables.h"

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

std::int32_t FindElementName(std::u16string_view name) noexcept { return Find(name, kElementNames, sizeof(NameRow), kElementNameCount); }

std::int32_t FindAttributeName(std::u16string_view name) noexcept { return Find(name, kAttributeNames, sizeof(NameRow), kAttributeNameCount); }

std::int32_t FindNamespace(std::u16string_view uri) noexcept { return Find(uri, kNamespaces, sizeof(NamespaceRow), kNamespaceCount); }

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

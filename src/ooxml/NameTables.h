// NameTables.h - the element, attribute and namespace name tables and the element token.
// Every name the import compares and the export writes is a row of one of these sorted
// tables; code names rows by the generated constants of OoxmlNames.h, never by number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ooxml/generated/OoxmlNames.h"

namespace ql {

// A row of the element-name or attribute-name table.
struct NameRow {
  const char16_t* text;
  std::uint32_t length;
};

// A row of a simple-type value table: the name and what it stands for.
struct ValueRow {
  const char16_t* text;
  std::uint32_t length;
  std::uint32_t value;
};

// The prefix a namespace is written with; a vocabulary's strict and transitional rows
// share one record.
struct PrefixRecord {
  const char16_t* text;
  std::uint32_t length;
};

struct NamespaceRow {
  const char16_t* uri;
  const PrefixRecord* prefix;  // null: the namespace has no prefix of its own
  std::uint32_t length;
  // How well the filter supports the namespace when a markup-compatibility Choice
  // requires it; 0 means a Choice that requires it is never taken.
  std::uint32_t weight;
};

extern const NameRow kElementNames[kElementNameCount];
extern const NameRow kAttributeNames[kAttributeNameCount];
extern const NamespaceRow kNamespaces[kNamespaceCount];
// For each namespace row: itself, or the transitional row of a strict row.
extern const std::int32_t kStrictToTransitional[kNamespaceCount];

// Special index values: a local index of -1 names no row, -2 stands for an empty name;
// a namespace index of -1 is a URI outside the table, -2 no URI at all.
inline constexpr std::int32_t kNotInTable = -1;
inline constexpr std::int32_t kNoName = -2;

// Namespace index in the high half, local index in the low half. A local index of -1
// fills all 32 bits and a namespace of -2 gives 0xFFFE above, so neither equals a row's
// token.
constexpr std::uint32_t MakeToken(std::int32_t namespaceIndex, std::int32_t localIndex) noexcept {
  return static_cast<std::uint32_t>(namespaceIndex) << 16 | static_cast<std::uint32_t>(localIndex);
}

// The caller passes a row index of the table.
std::u16string ElementName(std::uint32_t index);
std::u16string AttributeName(std::uint32_t index);
// Empty when the row has no prefix record.
std::u16string NamespacePrefix(std::uint32_t index);

// Bisection by UTF-16 code units, case-sensitive: the row index, -1 when absent, -2 for
// an empty name or URI.
std::int32_t FindElementName(std::u16string_view name) noexcept;
std::int32_t FindAttributeName(std::u16string_view name) noexcept;
std::int32_t FindNamespace(std::u16string_view uri) noexcept;

// Bisection over any table of name or value rows; the same results as above.
std::int32_t FindNameRow(std::u16string_view name, const NameRow* rows, std::uint32_t count) noexcept;
std::int32_t FindNameRow(std::u16string_view name, const ValueRow* rows, std::uint32_t count) noexcept;

// The transitional row of a strict row; any other value comes back unchanged.
std::uint32_t StrictToTransitionalNamespace(std::uint32_t index) noexcept;

}  // namespace ql

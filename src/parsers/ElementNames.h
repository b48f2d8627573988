// ElementNames.h - the constant table of 233 HTML, SVG and MathML element names: id and category.
// Tree construction tests ids and categories instead of names; a name outside the table has
// the id kNoElementId and the category None. The rows and the hash are generated.
#pragma once

#include <cstdint>
#include <string_view>

#include "parsers/generated/ElementIds.h"

namespace Parsers {

using ElementId = std::uint32_t;
inline constexpr ElementId kNoElementId = 0xFFFFFFFF;

enum class ElementCategory : std::int32_t {
  None = -1,
  Special = 0,
  Formatting = 1,
  Ordinary = 2,
};

struct ElementNameRecord {
  const char16_t* name;  // NUL-terminated
  std::uint32_t length;  // in UTF-16 units
  ElementId id;          // the row's position in code-unit order of the names
  ElementCategory category;
};

// The rows in id order (ascending UTF-16 code units of the names).
extern const ElementNameRecord kElementNames[kElementNameCount];

// The row whose name equals the length units of name exactly (case-sensitive), or null.
// Allocates nothing and compares at most one string.
const ElementNameRecord* lookupElement(const char16_t* name, std::uint32_t length) noexcept;
inline const ElementNameRecord* lookupElement(std::u16string_view name) noexcept {
  return name.size() > kElementNameMaxLength ? nullptr
                                             : lookupElement(name.data(), static_cast<std::uint32_t>(name.size()));
}

// The tag-name table: the name of the row with that id; empty for an id outside the table.
std::u16string_view tagName(ElementId id) noexcept;

}  // namespace Parsers

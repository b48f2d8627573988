// FieldTypeNames.h - the host's field types by name, shared by both directions: the import
// names the type of a field it reads, the export writes the name of a type it carries.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostdoc/generated/FieldTypeTable.h"

namespace ql {

// The type a table lacks a name for.
inline constexpr std::uint32_t kNoSuchField = 1;
// The formula field "=", which has no name to make a constant of.
inline constexpr std::uint32_t kFieldEquals = 34;

// The code of a field name, A to Z folded on both sides; kNoSuchField for a name the table
// lacks (or an empty one).
std::uint32_t LookupFieldCode(std::u16string_view name);

}  // namespace ql

// FieldTypes.h - the host's field codes by name, and the per-import filter of the field
// types the host wants carried by their instruction, taken from the host parameter block.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "import/core/generated/FieldTypeTable.h"

namespace ql {

class CWpxImporter;

// The formula field "=", which has no name to make a constant of.
inline constexpr std::uint32_t kFieldEquals = 34;

// One byte per field code below the text-input types; non-zero: carried by instruction.
using HostFieldFilter = std::array<std::uint8_t, kFirstTextInputType>;

// The code of a field name, A to Z folded on both sides; 1 for a name the table lacks.
std::uint32_t LookupFieldCode(std::u16string_view name);
// Fills the importer's filter from the option word and the block's field-name list.
void ApplyFieldNameFilter(CWpxImporter& importer);
// Whether a field of the code goes to the host as its instruction.
bool IsFieldCarried(CWpxImporter& importer, std::uint32_t code);

}  // namespace ql

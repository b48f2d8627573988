// FieldTypes.h - the per-import filter of the field types the host wants carried by their
// instruction, taken from the host parameter block.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "hostdoc/FieldTypeNames.h"

namespace ql {

class CWpxImporter;

// One byte per field code below the text-input types; non-zero: carried by instruction.
using HostFieldFilter = std::array<std::uint8_t, kFirstTextInputType>;

// Fills the importer's filter from the option word and the block's field-name list.
void ApplyFieldNameFilter(CWpxImporter& importer);
// Whether a field of the code goes to the host as its instruction.
bool IsFieldCarried(CWpxImporter& importer, std::uint32_t code);

}  // namespace ql

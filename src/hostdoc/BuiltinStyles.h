// BuiltinStyles.h - lookups in the table of the 376 built-in styles and of the 14 style names
// the host reserves; import and export both name styles through them.
#pragma once

#include <cstdint>
#include <string_view>

#include "hostdoc/generated/BuiltinStyleTable.h"

namespace ql {

// The built-in index of a built-in name, of a display name or of a style id; -1 for none.
// All comparisons are exact.
std::int32_t BuiltinStyleId(std::u16string_view name);
std::int32_t BuiltinStyleByDisplayName(std::u16string_view name);
std::int32_t BuiltinStyleByStyleId(std::u16string_view styleId);
// The host id (0 to 13) of a reserved host style name; 0xFFFFFFFF for any other name.
std::uint32_t HostStyleId(std::u16string_view name);

}  // namespace ql

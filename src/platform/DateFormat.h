// DateFormat.h - a date as text by a picture ("dd.MM.yyyy") or the locale's short date.
// Windows asks the system; elsewhere a formatter of d to dddd, M to MMMM, y, yy and yyyy and
// quoted literals with English names, and a small table of short dates by locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Time.h"

namespace ql::platform {

// The locale identifier of the system default; formatted as 0x0409 outside Windows.
inline constexpr std::uint32_t kSystemDefaultLcid = 0x0800;

// The date under the locale by the picture (the locale's short date when it is empty).
// False, with out empty, for a date out of range or a result of more than 255 units.
bool FormatDate(std::uint32_t lcid, const SystemTime& date, std::u16string_view picture, std::u16string& out);

}  // namespace ql::platform

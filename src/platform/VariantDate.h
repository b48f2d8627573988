// VariantDate.h - automation dates (days since 1899-12-30, the time of day as the fraction):
// a date typed as text read into one, and one turned into calendar fields.
// Windows asks the system; elsewhere only numeric dates are read: day, month and year in the
// order of the locale (a small table; the system default and unknown locales read as
// English (US)), separated by "/", "-" or ".", with an optional hh:mm or hh:mm:ss after a blank.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Time.h"

namespace ql::platform {

// False, with date 0, when the text is no date the locale reads.
bool VarDateFromStr(std::u16string_view text, std::uint32_t lcid, double& date) noexcept;
// False for dates before the year 100 or after 9999; the time is rounded to the second.
bool VariantTimeToSystemTime(double date, SystemTime& st) noexcept;

}  // namespace ql::platform

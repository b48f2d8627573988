// DateFormat.cpp - dates formatted by the system.
#include "platform/DateFormat.h"

#include <windows.h>

#include <string>

namespace ql::platform {

// Formats a calendar date for a locale, using the given picture or, when it is empty, the locale's
// short date; the time fields are passed as zero.
bool FormatDate(std::uint32_t lcid, const SystemTime& date, std::u16string_view picture, std::u16string& out) {
  out.clear();
  SYSTEMTIME st{date.wYear, date.wMonth, date.wDayOfWeek, date.wDay, 0, 0, 0, 0};
  std::wstring format(picture.begin(), picture.end());
  wchar_t buffer[256];
  const int n = ::GetDateFormatW(static_cast<LCID>(lcid), picture.empty() ? DATE_SHORTDATE : 0, &st,
                                 picture.empty() ? nullptr : format.c_str(), buffer, 256);
  // The count includes the terminating null, so 1 means empty text and is reported as failure.
  if (n <= 1) return false;
  out.assign(buffer, buffer + n - 1);
  return true;
}

}  // namespace ql::platform

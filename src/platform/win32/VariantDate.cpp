// VariantDate.cpp - automation dates through the system's OLE Automation functions.
#include "platform/VariantDate.h"

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "platform/win32/SystemTimeConv.h"

namespace ql::platform {

bool VarDateFromStr(std::u16string_view text, std::uint32_t lcid, double& date) noexcept {
  date = 0;
  try {
    std::wstring s(text.begin(), text.end());
    DATE d = 0;
    // The system takes a non-const string it does not change.
    if (FAILED(::VarDateFromStr(s.data(), static_cast<LCID>(lcid), 0, &d))) return false;
    date = d;
    return true;
  } catch (...) {
    return false;
  }
}

bool VariantTimeToSystemTime(double date, SystemTime& st) noexcept {
  SYSTEMTIME w{};
  if (!::VariantTimeToSystemTime(date, &w)) return false;
  st = win32::FromWin(w);
  return true;
}

}  // namespace ql::platform

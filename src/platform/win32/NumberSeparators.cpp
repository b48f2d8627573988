// NumberSeparators.cpp - the separators of the thread's locale from the system.
#include "platform/NumberSeparators.h"

#include <windows.h>

namespace ql::platform {
namespace {

bool First(LCTYPE type, char16_t& out) {
  wchar_t buffer[8];
  if (::GetLocaleInfoW(::GetThreadLocale(), type, buffer, 8) <= 1) return false;
  out = static_cast<char16_t>(buffer[0]);
  return true;
}

}  // namespace

bool ThreadNumberSeparators(NumberSeparators& out) {
  NumberSeparators s;
  if (!First(LOCALE_SDECIMAL, s.decimal) || !First(LOCALE_STHOUSAND, s.thousands) || !First(LOCALE_SLIST, s.list))
    return false;
  out = s;
  return true;
}

void ScriptThreadLocale(std::uint32_t) noexcept {}

}  // namespace ql::platform

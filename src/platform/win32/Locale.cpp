// Locale.cpp - locale names and identifiers from the system.
#include "platform/Locale.h"

#include <windows.h>

namespace ql::platform {
namespace {

// Translates between locale identifiers and names and reads ISO language and country codes from
// Windows. Text results are cleared first and filled only on success; the system's count includes
// the terminating null, so a count of 1 or less is a failure.
bool Info(std::uint32_t lcid, LCTYPE type, std::u16string& out) {
  out.clear();
  wchar_t buffer[LOCALE_NAME_MAX_LENGTH];
  const int n = ::GetLocaleInfoW(lcid, type, buffer, LOCALE_NAME_MAX_LENGTH);
  if (n <= 1) return false;
  out.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n - 1));
  return true;
}

}  // namespace

bool LcidToLocaleName(std::uint32_t lcid, std::u16string& out) {
  out.clear();
  wchar_t buffer[LOCALE_NAME_MAX_LENGTH];
  // The null is dropped from the count: en-US comes back as 6 and is stored as 5 units.
  const int n = ::LCIDToLocaleName(lcid, buffer, LOCALE_NAME_MAX_LENGTH, 0);
  if (n <= 1) return false;
  out.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n - 1));
  return true;
}

std::uint32_t LocaleNameToLcid(std::u16string_view name) {
  // A string_view need not end in a null, which the system call requires, so the name is copied.
  const std::wstring text(name.begin(), name.end());
  // Returns 0 when the system does not accept the name.
  return ::LocaleNameToLCID(text.c_str(), 0);
}

bool LocaleIsoLanguage(std::uint32_t lcid, std::u16string& out) { return Info(lcid, LOCALE_SISO639LANGNAME, out); }

bool LocaleIsoCountry(std::uint32_t lcid, std::u16string& out) { return Info(lcid, LOCALE_SISO3166CTRYNAME, out); }

std::uint32_t GetUserDefaultLCID() noexcept { return ::GetUserDefaultLCID(); }

void SetUserDefaultLcidForTesting(std::uint32_t) noexcept {}

}  // namespace ql::platform

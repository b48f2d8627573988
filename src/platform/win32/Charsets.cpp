// Charsets.cpp - charset and locale code pages from the system.
#include "platform/Charsets.h"

#include <windows.h>

namespace ql::platform {

// Asks Windows for the ANSI code page of a font charset or of a locale; a charset that cannot be
// translated returns false and leaves codePage unchanged.
bool CharsetCodePage(std::uint32_t charset, std::uint32_t& codePage) noexcept {
  CHARSETINFO info{};
  if (!::TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<std::uintptr_t>(charset)), &info, TCI_SRCCHARSET))
    return false;
  codePage = info.ciACP;
  return true;
}

std::uint32_t LocaleAnsiCodePage(std::uint32_t lcid) {
  DWORD codePage = 0;
  // With LOCALE_RETURN_NUMBER the system writes a binary DWORD into the text buffer, whose size is
  // still given in wchar_t units, here 4 / 2 = 2.
  if (::GetLocaleInfoW(lcid, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&codePage),
                       sizeof codePage / sizeof(wchar_t)) == 0)
    return 0;
  return codePage;
}

}  // namespace ql::platform

// Charsets.cpp - charset and locale code pages from fixed tables of what Windows answers.
#include "platform/Charsets.h"

#include <string>

#include "platform/Locale.h"

namespace ql::platform {
namespace {

struct CharsetRow {
  std::uint8_t charset;
  std::uint16_t codePage;
};

// The charsets TranslateCharsetInfo knows; the Mac and default charsets are not among them.
constexpr CharsetRow kCharsets[] = {
    {0, 1252},   {2, 42},     {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251},
    {222, 874},  {238, 1250},
};

struct LanguageRow {
  std::uint16_t primary;
  std::uint16_t codePage;
};

// Primary languages whose locales use an ANSI code page other than 1252.
constexpr LanguageRow kLanguages[] = {
    {0x01, 1256}, {0x02, 1251}, {0x05, 1250}, {0x08, 1253}, {0x0D, 1255}, {0x0E, 1250}, {0x11, 932},
    {0x12, 949},  {0x15, 1250}, {0x18, 1250}, {0x19, 1251}, {0x1A, 1250}, {0x1B, 1250}, {0x1C, 1250},
    {0x1E, 874},  {0x1F, 1254}, {0x20, 1256}, {0x22, 1251}, {0x23, 1251}, {0x24, 1250}, {0x25, 1257},
    {0x26, 1257}, {0x27, 1257}, {0x28, 1251}, {0x29, 1256}, {0x2A, 1258}, {0x2C, 1254}, {0x2F, 1251},
    {0x3F, 1251}, {0x40, 1251}, {0x43, 1254}, {0x44, 1251}, {0x50, 1251}, {0x6D, 1251}, {0x80, 1256},
    {0x85, 1251}, {0x8C, 1256}, {0x92, 1256},
};

// Locales Windows knows only as Unicode locales: they have no ANSI code page.
constexpr std::uint16_t kUnicodeOnly[] = {0x2B, 0x37, 0x39, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C,
                                          0x4D, 0x4E, 0x4F, 0x51, 0x53, 0x54, 0x55, 0x57, 0x5A, 0x5B, 0x5D,
                                          0x5E, 0x61, 0x63, 0x65, 0x73};

}  // namespace

bool CharsetCodePage(std::uint32_t charset, std::uint32_t& codePage) noexcept {
  for (const CharsetRow& r : kCharsets) {
    if (r.charset == charset) {
      codePage = r.codePage;
      return true;
    }
  }
  return false;
}

std::uint32_t LocaleAnsiCodePage(std::uint32_t lcid) {
  std::u16string name;
  if (!LcidToLocaleName(lcid, name)) return 0;
  const std::uint32_t primary = lcid & 0x3FF;
  // Chinese: traditional for Taiwan, Hong Kong and Macao, else simplified.
  if (primary == 0x04) {
    const std::uint32_t sub = lcid >> 10;
    return sub == 1 || sub == 3 || sub == 5 || sub == 0x1F ? 950 : 936;
  }
  for (const std::uint16_t p : kUnicodeOnly)
    if (p == primary) return 0;
  for (const LanguageRow& r : kLanguages)
    if (r.primary == primary) return r.codePage;
  return 1252;
}

}  // namespace ql::platform

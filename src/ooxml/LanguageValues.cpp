// LanguageValues.cpp - language identifiers and tags through the platform's locales.
#include "ooxml/LanguageValues.h"

#include <new>

#include "frame/NumberParsing.h"
#include "platform/Locale.h"

namespace ql {

bool LcidToLanguageTag(std::uint16_t lcid, std::u16string& out) {
  out.clear();
  try {
    if (platform::LcidToLocaleName(lcid, out)) return true;
    if (!platform::LocaleIsoLanguage(lcid, out)) return false;
    std::u16string country;
    if (platform::LocaleIsoCountry(lcid, country)) out.append(u"-").append(country);
    return true;
  } catch (const std::bad_alloc&) {
    // A tag is optional on export: without memory for it the language is left out.
    out.clear();
    return false;
  }
}

bool ParseLanguageId(std::u16string_view text, std::uint32_t& lcid) {
  std::uint32_t v = 0;
  if (ParseHexDigits(text, &v, 4) || (ParseUInt32(text, &v) && v != 0)) {
    lcid = v;
    return true;
  }
  const std::uint32_t code = platform::LocaleNameToLcid(text) & 0xFFFF;
  if (code == 0) return false;
  lcid = code;
  return true;
}

}  // namespace ql

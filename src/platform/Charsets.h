// Charsets.h - the code page the system gives a font charset, and a locale's ANSI code page,
// as the import's font choice asks for them. Off Windows both come from fixed tables of what
// Windows answers for the charsets and locales it knows.
#pragma once

#include <cstdint>

namespace ql::platform {

// The code page of a font charset (TranslateCharsetInfo); false for a charset the system
// does not know.
bool CharsetCodePage(std::uint32_t charset, std::uint32_t& codePage) noexcept;
// The ANSI code page of a locale identifier; 0 when the locale has none or is unknown.
std::uint32_t LocaleAnsiCodePage(std::uint32_t lcid);

}  // namespace ql::platform

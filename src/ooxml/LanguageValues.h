// LanguageValues.h - language identifiers (LCID) and language tags ("en-US").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// The tag of a language identifier, for export; false with an empty tag when the
// identifier names no language.
bool LcidToLanguageTag(std::uint16_t lcid, std::u16string& out);
// The identifier of an imported language value: four hexadecimal digits ("0409"), a
// decimal number, or a locale name ("en-US").
bool ParseLanguageId(std::u16string_view text, std::uint32_t& lcid);

}  // namespace ql

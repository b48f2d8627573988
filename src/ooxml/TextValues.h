// TextValues.h - the text-level simple types: control characters, the ST_Xstring escapes,
// PANOSE text and the line styles among the border styles.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

// U+0000..U+001F and U+007F..U+009F.
constexpr bool IsControlCharacter(char16_t c) noexcept { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
// Replaces each "_xHHHH_" by the UTF-16 unit it names. An escaped underscore protects
// what follows it, so "_x005F_x0041_" decodes to "_x0041_".
void DecodeXmlEscapes(std::u16string& s);
// The ten PANOSE bytes as 20 upper-case hexadecimal digits, high nibble first, and a NUL;
// returns 20.
std::uint32_t FormatPanose(char16_t (&out)[21], const std::uint8_t (&bytes)[10]) noexcept;
// True for the 25 line styles of the border-style table; false for "nil", "none", the art
// borders and any index outside the table.
bool IsLineBorderStyle(std::int32_t row) noexcept;

}  // namespace ql

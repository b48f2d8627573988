// ColorValues.h - hexadecimal and VML colours and the system-colour names, as COLORREF
// values (0x00BBGGRR). 0xFF000000 stands for an automatic colour.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

inline constexpr std::uint32_t kAutoColor = 0xFF000000;

// "RRGGBB" or "RGB", with or without '#'; characters after the digits are not looked at.
bool ParseHexColor(std::u16string_view text, std::uint32_t& out);
// "auto" gives kAutoColor; anything else is a hexadecimal colour.
bool ParseHexColorOrAuto(std::u16string_view text, std::uint32_t& out);
// A hexadecimal colour, a VML colour name or a system-colour name, optionally followed by
// a bracketed palette index, which is not used.
bool ParseVmlColor(std::u16string_view text, std::uint32_t& out);
// The Windows colour index of a row of the system-colour table; -1 for a row above 29.
std::int32_t SystemColorId(std::uint32_t row) noexcept;

}  // namespace ql

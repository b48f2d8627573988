// NumberParsing.h - decimal, hexadecimal and Boolean parsing with the exact acceptance
// rules of the XML Schema and OOXML simple types. The whole text must match unless said
// otherwise; on failure the output is left unchanged. Nothing allocates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ql {

// An optional "+" or "-", then one or more decimal digits and nothing else, in range.
bool ParseInt32(std::u16string_view text, std::int32_t* out) noexcept;
bool ParseInt8(std::u16string_view text, std::int32_t* out) noexcept;  // -128..127
bool ParseUInt32(std::u16string_view text, std::uint32_t* out) noexcept;  // "-0" is 0
// An optional "+", then one or more digits; the value is taken modulo 2^32.
bool ParseUnsignedDecimal(std::u16string_view text, std::uint32_t* out) noexcept;
// The first `digits` characters must be hexadecimal digits; later ones are not looked
// at. A shorter text is accepted only when it is exactly "0".
bool ParseHexDigits(std::u16string_view text, std::uint32_t* out, std::uint32_t digits) noexcept;
// "0"/"false" and "1"/"true", case-sensitive; everything else ("on", "off") fails.
bool ParseXsdBoolean(std::u16string_view text, bool* out) noexcept;
// True for the six ST_OnOff words; "off" becomes "false" and "on" "true".
bool NormaliseOnOffValue(std::u16string& value);
// Lenient decimal reading for host texts: leading spaces and tabs, a sign, digits up to
// the first non-digit. Overflow gives -1, or the i32 limit of the sign with clamp.
std::int32_t ParseDecimalW(const char16_t* text, bool clamp) noexcept;

// The value of a hexadecimal digit, or -1.
constexpr int HexDigitValue(char16_t c) noexcept {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace ql

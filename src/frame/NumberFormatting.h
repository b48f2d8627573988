// NumberFormatting.h - numbers as UTF-16 text, without grouping and whatever locale the
// host process has set. An empty result raises code 9.
#pragma once

#include <cstdint>
#include <ios>
#include <string>

namespace ql {

void FormatInt(std::u16string* out, std::int32_t value);
// At least `width` characters, padded on the left with `fill`. baseFlags 0 is decimal;
// otherwise its std::ios_base::hex / oct / uppercase bits choose base and case.
void FormatUInt(std::u16string* out, std::uint32_t value, std::int32_t width, char fill, std::ios_base::fmtflags baseFlags);
// printf's %.10g: 1.5 gives "1.5", 0.00001 gives "1e-05".
void FormatDouble(std::u16string* out, double value);
// Each byte becomes the UTF-16 unit of the same value (no code-page conversion).
void WidenString(std::u16string* out, const std::string& in);
// out = prefix followed by n in decimal; returns n + 1.
std::uint32_t AppendNumberedName(const std::u16string& prefix, std::u16string* out, std::uint32_t n);

}  // namespace ql

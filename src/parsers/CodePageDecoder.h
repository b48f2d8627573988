// CodePageDecoder.h - turns the bytes of a part into UTF-16 with a Windows code page number.
// UTF-8, the input of nearly every parse, is decoded here in one pass; other code pages go
// through the platform's conversion (code page 0 is the system's ANSI page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Parsers {

// Decodes all of in into out, which has room for in.size() units (no code page yields more
// units than bytes). Malformed sequences become U+FFFD. Returns the unit count, 0 on failure.
std::size_t DecodeCodePage(std::uint32_t codePage, std::span<const std::uint8_t> in, char16_t* out);

// UTF-8 with each maximal ill-formed subsequence replaced by one U+FFFD. Units of out past the
// count returned, within the in.size() it has room for, may be overwritten.
std::size_t DecodeUtf8(std::span<const std::uint8_t> in, char16_t* out);

}  // namespace Parsers

// CodePages.h - Windows code pages, font-signature bits, charsets and localized font-name
// suffixes tied together; the charset of right-to-left characters; one 8-bit character
// to UTF-16; encoding names to charsets; UTF-16 to UTF-8 and code points to UTF-16.
// None of these throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frame/CByteArray.h"

namespace ql {

struct CodePageRow {
  std::uint32_t codePage;
  std::uint32_t csbBit;  // the bit of the font signature's code-page field (fsCsb[0])
  std::uint8_t charset;
  std::u16string_view suffix;  // the localized font-name suffix, empty for none
};

// The 18 rows, in their fixed order; users scan all of them.
std::span<const CodePageRow> CodePageTable() noexcept;

// The name is longer than one of the suffixes and ends with it (ASCII case ignored).
bool EndsWithCharsetSuffix(const char16_t* fontName, std::uint32_t length) noexcept;
// The first row whose bit is in csbMask; each output may be null.
bool CharsetFromCodePageBits(std::uint32_t csbMask, std::uint32_t* codePage, std::uint8_t* charset,
                             std::uint32_t* csbBit) noexcept;
// The code page of the first row with that charset; 0 when none.
std::uint32_t CodePageFromCharset(std::uint8_t charset) noexcept;
// 177 (Hebrew) or 178 (Arabic) for characters of the right-to-left ranges, else 0.
std::uint8_t RtlCharsetOf(std::uint16_t ch) noexcept;

// Windows-1252 as Windows converts it: the five bytes the page leaves undefined become
// the C1 controls of the same value.
char16_t Windows1252ToUtf16(std::uint8_t byte) noexcept;

// The one character at `bytes` in codePage (0: the system ANSI page, 42: symbol) into out.
// False, with an empty out, when the page is unknown or the conversion fails.
bool ConvertCharFromCodePage(CByteArray& scratch, std::u16string* out, const std::uint8_t* bytes, std::uint32_t ignored,
                             std::uint32_t codePage) noexcept;
// The font charset of the named encoding; false (out unchanged) for names without one.
bool CharsetToCodePage(std::u16string_view name, std::uint32_t* charset) noexcept;

// length 0 means up to the NUL. A lone surrogate is dropped; false for a null or
// unreadable text and for the malformed pairs that stop the conversion (out keeps what
// was converted before).
bool Utf16ToUtf8(const char16_t* text, std::size_t length, std::string* out) noexcept;
// One code point; false above U+10FFFF and for surrogate values.
bool CodePointToUtf16(const std::uint32_t* codePoint, std::uint32_t ignored, std::u16string* out) noexcept;

}  // namespace ql

// TextServices.h - lengths of host strings that may be invalid, ASCII case handling and
// trimming of UTF-16 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ql {

// Units before the NUL; -1 for a null pointer or a string that cannot be read. The
// memory is checked page by page before it is read, so a bad host pointer never faults.
std::int64_t WStrLen(const char16_t* s) noexcept;
// As WStrLen, but at most `max` units; 0 when max is 0 (a null pointer included).
std::int64_t WStrNLen(const char16_t* s, std::uint32_t max) noexcept;
// Bytes before the NUL; -1 for null or unreadable.
std::int64_t StrLen(const char* s) noexcept;

// A-Z become a-z; true when anything changed.
bool ToLowerAsciiInPlace(std::u16string& s) noexcept;
// At most n units compared with a-z folded to A-Z; strings that end together are equal.
bool EqualsNoCaseN(const char16_t* a, const char16_t* b, std::size_t n) noexcept;
// False when the lengths differ; otherwise folded comparison up to the first NUL.
bool EqualsNoCase(const std::u16string& a, const std::u16string& b) noexcept;
// The name is "UNKNOWN" in any mix of case.
bool IsUnknownAuthor(const std::u16string& name) noexcept;

// Remove leading and trailing U+0001..U+0020 (a U+0000 stops the trimming on its side);
// return the new length.
std::uint32_t TrimControlAndSpace(std::u16string& s);
// Remove leading and trailing U+0020 only; return the new length.
std::uint32_t TrimSpaces(std::u16string& s);

constexpr char16_t FoldAsciiLower(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
constexpr char16_t FoldAsciiUpper(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

}  // namespace ql

// BookmarkNames.h - the naming conventions import and export share: reserved bookmark
// prefixes, the generated "qmbm_N_" and "_qm_id_N_" uniqueness prefixes, the "_qm_ignore"
// shape marker, host "TOC_N" to document "_TocN" names, and the five XML character entities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "hostdoc/Atoms.h"

namespace ql {

// Kinds of reserved bookmark-name prefix (ReservedPrefixKind).
enum ReservedPrefix : std::uint32_t {
  kNotReserved = 0,
  kReservedToc = 1,     // "_TOC"
  kReservedHlk = 2,     // "_HLK"
  kReservedHlt = 3,     // "_HLT"
  kReservedRef = 4,     // "_REF"
  kReservedGoBack = 5,  // "_GOBACK"
  kReservedOleLink = 6, // "OLE_LINK"
};

// The name begins with "_qm_ignore", or with "_qm_id_", decimal digits and "_".
bool HasQmNamePrefix(const std::u16string& name);
// The kind of the first reserved prefix the name begins with, ASCII letters compared
// case-insensitively; 0 for none and for names shorter than 4.
std::uint32_t ReservedPrefixKind(const std::u16string& name);
// The length of a leading "qmbm_", decimal digits and "_" (a prefix an earlier round trip
// gave the name); 0 when the name does not begin so.
std::size_t BookmarkPrefixLength(const std::u16string& name);
// Removes a leading "_qm_id_", digits and "_" in place; false when there is none.
bool StripQmIdPrefix(std::u16string& name);

// The generators advance `counter`, which belongs to the caller and only grows.

// A name new to `names` and without a HasQmNamePrefix prefix is added as it is; any other
// gets "_qm_id_" + counter + "_" before it until the result is new. Returns its id.
std::uint32_t MakeUniqueIdName(const std::u16string& name, Atoms& names, std::uint32_t& counter);
// prefix + counter, counter advanced until the result is new; added, copied to *out, id returned.
std::uint32_t MakeGeneratedName(const std::u16string& prefix, std::uint32_t& counter, Atoms& names,
                                std::u16string* out);
// A non-empty name without an earlier "qmbm_N_" prefix (and, with checkReserved, without a
// reserved prefix) is taken as it is when it is new or `unique` is false; any other gets
// "qmbm_" + counter + "_" before it until the result is new. Returns its id.
std::uint32_t RegisterBookmarkName(const std::u16string& name, Atoms& names, std::uint32_t& counter, bool unique,
                                   bool checkReserved);

// "TOC_" + digits with a non-zero 32-bit value gives *out = "_Toc" + the same digits and the
// value; anything else gives 0 and an empty *out.
std::uint32_t TocBookmarkName(const std::u16string& name, std::u16string* out);
// The name begins with "TOC_" (case-sensitive).
bool StartsWithTocPrefix(const std::u16string& name);

// Decodes the character reference whose text follows an "&": appends the character (or "&"
// when the text names none) to *out and returns the number of units consumed after the "&".
// `length` 0 means the text ends at its U+0000; a null text is an empty one.
std::uint32_t DecodeEntity(const char16_t* text, std::uint32_t length, std::u16string* out);
// Appends c, writing the five XML-special characters as their named entity.
void AppendEscaped(char16_t c, std::u16string* out);

}  // namespace ql

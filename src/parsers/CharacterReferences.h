// CharacterReferences.h - the named character references and the numeric replacements of the tokenizer.
// The routine that reads a reference lives on the Tokenizer (it moves its input); this header
// holds the tables it searches and the helpers that need no input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Parsers {

// One named reference: the name as written after '&' (with its ';' when it has one) and
// the one or two UTF-16 units it stands for.
struct NamedReference {
  const char16_t* name;
  std::uint8_t nameLength;
  char16_t value[2];
  std::uint8_t valueLength;
};

// Sorted by the names' UTF-16 code units, unique; generated from tools/tables/char_refs.txt.
extern const NamedReference kNamedReferences[2098];

inline constexpr std::size_t kMaxReferenceNameLength = 32;

// The longest table name that is a prefix of text (at most 32 units), or null.
const NamedReference* findLongestNamedReference(std::span<const char16_t> text);

// 0-9 for '0'-'9'; 10-15 for a-f and A-F when hex; else -1.
std::int32_t digitValue(std::uint16_t c, bool hex);

// The character a numeric reference stands for, as one or two UTF-16 units; returns the count.
// Numbers below 0xA0 go through the replacement table, surrogates and numbers past U+10FFFF
// become U+FFFD.
std::size_t numericReferenceValue(std::uint32_t number, char16_t out[2]);

}  // namespace Parsers

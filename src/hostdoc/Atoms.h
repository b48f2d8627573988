// Atoms.h - the interned UTF-16 string table with 1-based ids (0 is the empty string).
// Its serialised form, the strings in id order each ended by U+0000, is the string list of
// the document record and of every text block.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ql {

class Atoms {
public:
  // The id of s, adding it when new; 0 for an empty s.
  std::uint32_t Add(const std::u16string& s);
  // The text up to its first U+0000, or up to maxLength units when maxLength is not 0.
  std::uint32_t Add(const char16_t* text, std::uint32_t maxLength);
  // The id of s or 0; never adds.
  std::uint32_t Find(const std::u16string& s) const;
  // Empties the table and adds "." (id 1): the start of every export and nested export.
  std::uint32_t Reset();
  // Writes the serialised list into out (at least Bytes() long); returns what follows it.
  std::span<std::uint8_t> Serialize(std::span<std::uint8_t> out) const;

  std::uint32_t Count() const noexcept { return static_cast<std::uint32_t>(m_strings.size()); }
  std::uint32_t Bytes() const noexcept { return m_bytes; }
  const std::vector<std::u16string>& Strings() const noexcept { return m_strings; }
  // Positions into Strings(), ascending by code unit. Sorted when asked for after additions:
  // keeping it sorted at every addition moved half the index each time.
  const std::vector<std::uint32_t>& Order() const;

private:
  // Through the hash slots; the id when found, else 0 with *slot the free slot for s.
  std::uint32_t Search(const std::u16string& s, std::size_t* slot) const;

  // Declared in this order so that the indexes go first when the table dies.
  std::vector<std::u16string> m_strings;
  std::vector<std::uint32_t> m_slots;          // open addressing, ids (0 free), a power of two long
  mutable std::vector<std::uint32_t> m_order;  // valid for the first m_ordered strings only
  mutable std::size_t m_ordered = 0;
  std::uint32_t m_bytes = 0;  // sum of 2 * length + 2
};

// Copies string id (1-based) into *out; id 0 or beyond the table clears *out and gives false.
bool AtomById(const std::vector<std::u16string>& strings, std::uint32_t id, std::u16string* out);

}  // namespace ql

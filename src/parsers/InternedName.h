// InternedName.h - an 8-byte handle on a name string, shared process-wide when short.
// Names, prefixes and namespace URIs repeat all through a part, so a tree keeps each once. The
// pool is bounded (millions of distinct hostile names get private copies) and, like the escape
// buffer, not locked: trees are built by one conversion call at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Parsers {

// The shared empty UTF-16 string (never destroyed).
const std::u16string& emptyString() noexcept;

class InternedName {
public:
  // The null handle: no string at all (str() gives the empty string).
  InternedName() noexcept = default;
  explicit InternedName(std::u16string_view text);
  InternedName(const InternedName& other);
  InternedName(InternedName&& other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
  InternedName& operator=(const InternedName& other);
  InternedName& operator=(InternedName&& other) noexcept;
  ~InternedName() {
    if (m_bits & kOwned) release();
  }

  const std::u16string& str() const noexcept {
    return m_bits == 0 ? emptyString() : *reinterpret_cast<const std::u16string*>(m_bits & ~kOwned);
  }
  operator std::u16string_view() const noexcept { return str(); }
  bool isNull() const noexcept { return m_bits == 0; }
  bool empty() const noexcept { return str().empty(); }

private:
  static constexpr std::uintptr_t kOwned = 1;  // a private copy this handle deletes
  void release() noexcept;

  std::uintptr_t m_bits = 0;
};

}  // namespace Parsers

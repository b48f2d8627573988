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
  explicit InternedName(std::u16string_view text) {
    if (const std::u16string* hit = recentHit(text))
      m_bits = reinterpret_cast<std::uintptr_t>(hit);
    else
      intern(text);
  }
  // A pooled name is shared as it is; a private copy is copied.
  InternedName(const InternedName& other) : m_bits(other.m_bits) {
    if (m_bits & kOwned) copyOwned();
  }
  InternedName(InternedName&& other) noexcept : m_bits(other.m_bits) { other.m_bits = 0; }
  InternedName& operator=(const InternedName& other) {
    if (this != &other) *this = InternedName(other);
    return *this;
  }
  InternedName& operator=(InternedName&& other) noexcept {
    if (this != &other) {
      if (m_bits & kOwned) release();
      m_bits = other.m_bits;
      other.m_bits = 0;
    }
    return *this;
  }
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
  // Namespace URIs reach 70 units and more, and every element resolves one; 16384 names of
  // this length still bound the pool to 4 MiB.
  static constexpr std::size_t kMaxPooledLength = 128;
  static constexpr std::size_t kRecentSlots = 256;
  static std::size_t recentSlot(std::u16string_view text) noexcept {
    return (text.size() * 31u + text.front() * 7u + text.back()) & (kRecentSlots - 1);
  }
  // Names repeat from one element to the next: a small direct-mapped table of recent pool
  // entries answers most lookups in line, instead of a hash. Each entry holds its name's size
  // and its first and last four units, so a name of up to eight units is matched without
  // reading the pooled string, which the tree being built keeps pushing out of the cache.
  struct RecentEntry {
    std::uint64_t head;
    std::uint64_t tail;
    std::size_t size;
    const std::u16string* name;
  };
  // The units [0, 4) and [n - 4, n) as words (overlapping below eight units); below four
  // units, the units padded with zeros, and no tail.
  static void summarize(const char16_t* p, std::size_t n, std::uint64_t& head, std::uint64_t& tail) noexcept;
  // Whether text, of four or more units and of the entry's size, is the entry's name. Out of
  // line: inlined for a short constant name, its word reads draw false array-bounds warnings.
  static bool matchesLong(const RecentEntry& entry, std::u16string_view text) noexcept;
  static const std::u16string* recentHit(std::u16string_view text) noexcept {
    const std::size_t n = text.size();
    if (n == 0 || n > kMaxPooledLength) return nullptr;
    const RecentEntry& entry = s_recent[recentSlot(text)];
    if (entry.size != n) return nullptr;
    if (n >= 4) return matchesLong(entry, text) ? entry.name : nullptr;
    // Short names (prefixes, most element names) are settled here.
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < n; ++i) head |= std::uint64_t(text[i]) << (16 * i);
    return head == entry.head ? entry.name : nullptr;
  }
  void intern(std::u16string_view text);
  void release() noexcept;
  // Replaces the private copy this handle points at with a new one of its own.
  void copyOwned();

  // Pool entries are never freed while the library is loaded, so these pointers stay valid.
  static inline RecentEntry s_recent[kRecentSlots] = {};

  std::uintptr_t m_bits = 0;
};

}  // namespace Parsers

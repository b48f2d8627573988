// InternedName.cpp - the process-wide pool of short names.
#include "parsers/InternedName.h"

#include <functional>
#include <unordered_set>

namespace Parsers {
namespace {

// Bounds that keep the never-freed pool small whatever the input holds: a part needs a few
// hundred distinct names, a hostile one may hold millions.
constexpr std::size_t kMaxPooledLength = 64;
constexpr std::size_t kMaxPooledNames = 16384;

struct ViewHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>{}(s); }
};
struct ViewEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return a == b; }
};
using Pool = std::unordered_set<std::u16string, ViewHash, ViewEqual>;

// Freed when the library is unloaded (a host that loads and unloads the filter must get its
// memory back); no node lives in static storage, so none outlives it.
Pool& pool() {
  static Pool p;
  return p;
}

// Names repeat from one element to the next: a small direct-mapped table of recent pool
// entries answers most lookups with one comparison instead of a hash. Pool entries are never
// freed while the library is loaded, so the table's pointers stay valid.
const std::u16string* recent[256];

std::size_t recentSlot(std::u16string_view text) noexcept {
  return (text.size() * 31u + text.front() * 7u + text.back()) & 255u;
}

}  // namespace

const std::u16string& emptyString() noexcept {
  static const std::u16string empty;
  return empty;
}

InternedName::InternedName(std::u16string_view text) {
  if (!text.empty() && text.size() <= kMaxPooledLength) {
    const std::u16string*& cached = recent[recentSlot(text)];
    if (cached != nullptr && *cached == text) {
      m_bits = reinterpret_cast<std::uintptr_t>(cached);
      return;
    }
    Pool& names = pool();
    auto it = names.find(text);
    if (it == names.end() && names.size() < kMaxPooledNames) it = names.emplace(text).first;
    if (it != names.end()) {
      cached = &*it;
      m_bits = reinterpret_cast<std::uintptr_t>(cached);
      return;
    }
  } else if (text.empty()) {
    m_bits = reinterpret_cast<std::uintptr_t>(&emptyString());
    return;
  }
  m_bits = reinterpret_cast<std::uintptr_t>(new std::u16string(text)) | kOwned;
}

InternedName::InternedName(const InternedName& other) : m_bits(other.m_bits) {
  if (m_bits & kOwned) m_bits = reinterpret_cast<std::uintptr_t>(new std::u16string(other.str())) | kOwned;
}

InternedName& InternedName::operator=(const InternedName& other) {
  if (this != &other) *this = InternedName(other);
  return *this;
}

InternedName& InternedName::operator=(InternedName&& other) noexcept {
  if (this != &other) {
    release();
    m_bits = other.m_bits;
    other.m_bits = 0;
  }
  return *this;
}

void InternedName::release() noexcept {
  if (m_bits & kOwned) delete reinterpret_cast<std::u16string*>(m_bits & ~kOwned);
  m_bits = 0;
}

}  // namespace Parsers

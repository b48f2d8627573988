// InternedName.cpp - the process-wide pool of short names.
#include "parsers/InternedName.h"

#include <cstring>
#include <functional>
#include <unordered_set>

namespace Parsers {
namespace {

// Bounds the never-freed pool whatever the input holds: a part needs a few hundred distinct
// names, a hostile one may hold millions.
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

}  // namespace

const std::u16string& emptyString() noexcept {
  static const std::u16string empty;
  return empty;
}

void InternedName::summarize(const char16_t* p, std::size_t n, std::uint64_t& head, std::uint64_t& tail) noexcept {
  if (n >= 4) {
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, p + n - 4, sizeof tail);
    return;
  }
  head = 0;
  tail = 0;
  for (std::size_t i = 0; i < n; ++i) head |= std::uint64_t(p[i]) << (16 * i);
}

bool InternedName::matchesLong(const RecentEntry& entry, std::u16string_view text) noexcept {
  const std::size_t n = text.size();
  std::uint64_t head, tail;
  summarize(text.data(), n, head, tail);
  if (head != entry.head || tail != entry.tail) return false;
  if (n > 8) {
    const char16_t* a = entry.name->data();
    for (std::size_t i = 4; i < n - 4; ++i)
      if (a[i] != text[i]) return false;
  }
  return true;
}

void InternedName::intern(std::u16string_view text) {
  if (!text.empty() && text.size() <= kMaxPooledLength) {
    Pool& names = pool();
    auto it = names.find(text);
    if (it == names.end() && names.size() < kMaxPooledNames) it = names.emplace(text).first;
    if (it != names.end()) {
      RecentEntry& entry = s_recent[recentSlot(text)];
      summarize(text.data(), text.size(), entry.head, entry.tail);
      entry.size = text.size();
      entry.name = &*it;
      m_bits = reinterpret_cast<std::uintptr_t>(&*it);
      return;
    }
  } else if (text.empty()) {
    m_bits = reinterpret_cast<std::uintptr_t>(&emptyString());
    return;
  }
  m_bits = reinterpret_cast<std::uintptr_t>(new std::u16string(text)) | kOwned;
}

void InternedName::copyOwned() {
  m_bits = reinterpret_cast<std::uintptr_t>(new std::u16string(str())) | kOwned;
}

void InternedName::release() noexcept {
  if (m_bits & kOwned) delete reinterpret_cast<std::u16string*>(m_bits & ~kOwned);
  m_bits = 0;
}

}  // namespace Parsers

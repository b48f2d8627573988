// NamespaceLookupCache.cpp - the per-thread table of namespace lookup answers.
#include "parsers/NamespaceLookupCache.h"

#include <functional>
#include <unordered_map>

namespace Parsers {
namespace {

// Bounds the table; past it the table starts over, which costs time only.
constexpr std::size_t kMaxEntries = std::size_t(1) << 18;

struct Key {
  const Element* element;
  std::u16string prefix;
  bool operator==(const Key& other) const noexcept { return element == other.element && prefix == other.prefix; }
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    return std::hash<const void*>{}(k.element) * 31u ^ std::hash<std::u16string_view>{}(k.prefix);
  }
};

struct Table {
  std::uint64_t generation = 0;
  std::unordered_map<Key, const ArenaString*, KeyHash> answers;
};

Table& table(std::uint64_t generation) {
  thread_local Table t;
  if (t.generation != generation) {
    t.answers.clear();
    t.generation = generation;
  }
  return t;
}

}  // namespace

const ArenaString* NamespaceLookupCache::find(const Element* element, std::u16string_view prefix) {
  if (!s_inUse.load(std::memory_order_relaxed)) return nullptr;
  Table& t = table(s_generation.load(std::memory_order_relaxed));
  const auto it = t.answers.find(Key{element, std::u16string(prefix)});
  return it != t.answers.end() ? it->second : nullptr;
}

void NamespaceLookupCache::store(const Element* element, std::u16string_view prefix, const ArenaString* uri) {
  s_inUse.store(true, std::memory_order_relaxed);
  Table& t = table(s_generation.load(std::memory_order_relaxed));
  if (t.answers.size() >= kMaxEntries) t.answers.clear();
  t.answers.insert_or_assign(Key{element, std::u16string(prefix)}, uri);
}

}  // namespace Parsers

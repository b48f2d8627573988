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
};

// What a lookup asks with: the prefix as given, so that finding an answer copies nothing.
struct Probe {
  const Element* element;
  std::u16string_view prefix;
};

struct KeyHash {
  using is_transparent = void;
  static std::size_t hash(const Element* e, std::u16string_view prefix) noexcept {
    return std::hash<const void*>{}(e) * 31u ^ std::hash<std::u16string_view>{}(prefix);
  }
  std::size_t operator()(const Key& k) const noexcept { return hash(k.element, k.prefix); }
  std::size_t operator()(const Probe& k) const noexcept { return hash(k.element, k.prefix); }
};

struct KeyEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const noexcept {
    return a.element == b.element && std::u16string_view(a.prefix) == std::u16string_view(b.prefix);
  }
};

struct Table {
  std::uint64_t generation = 0;
  std::unordered_map<Key, const ArenaString*, KeyHash, KeyEqual> answers;
};

std::atomic<std::uint64_t> g_generation{0};

Table& table() {
  thread_local Table t;
  const std::uint64_t generation = g_generation.load(std::memory_order_relaxed);
  if (t.generation != generation) {
    t.answers.clear();
    t.generation = generation;
  }
  return t;
}

}  // namespace

void NamespaceLookupCache::dropKept() noexcept {
  s_kept.store(false, std::memory_order_relaxed);
  g_generation.fetch_add(1, std::memory_order_relaxed);
}

const ArenaString* NamespaceLookupCache::find(const Element* element, std::u16string_view prefix) {
  Table& t = table();
  if (t.answers.empty()) return nullptr;
  const auto it = t.answers.find(Probe{element, prefix});
  return it != t.answers.end() ? it->second : nullptr;
}

void NamespaceLookupCache::store(const Element* element, std::u16string_view prefix, const ArenaString* uri) {
  // Flagged before the answer goes in, so a change made from here on drops it.
  if (!s_kept.load(std::memory_order_relaxed)) s_kept.store(true, std::memory_order_relaxed);
  Table& t = table();
  if (t.answers.size() >= kMaxEntries) t.answers.clear();
  t.answers.insert_or_assign(Key{element, std::u16string(prefix)}, uri);
}

}  // namespace Parsers

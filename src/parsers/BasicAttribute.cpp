// BasicAttribute.cpp - attributes and their ordered list.
#include "parsers/BasicAttribute.h"

#include <algorithm>
#include <new>
#include <utility>

#include "parsers/NodeArena.h"

namespace Parsers {
namespace {

// Larger blocks (tags with very many attributes) come from the heap, not the arena.
constexpr std::size_t kMaxArenaBlockBytes = 4096;

// An attribute's key as up to three pieces, compared without building the string.
struct Key {
  std::u16string_view part[3];

  explicit Key(const BasicAttribute& a) {
    if (a.filedUnderLocalName() || a.prefix().empty()) {
      part[0] = a.localName();
    } else {
      part[0] = a.prefix();
      part[1] = u":";
      part[2] = a.localName();
    }
  }
  explicit Key(std::u16string_view whole) { part[0] = whole; }
  // The qualified name of those names, as an attribute filed under it has.
  Key(std::u16string_view localName, std::u16string_view prefix) {
    if (prefix.empty()) {
      part[0] = localName;
    } else {
      part[0] = prefix;
      part[1] = u":";
      part[2] = localName;
    }
  }
};

// Compares the keys as the concatenations of their pieces, a run of units at a time.
int compare(const Key& a, const Key& b) noexcept {
  // Attributes of a tag mostly share their prefix: then only the local names decide.
  if (!a.part[1].empty() && !b.part[1].empty() && a.part[0] == b.part[0]) {
    const int c = a.part[2].compare(b.part[2]);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  std::size_t i = 0, j = 0;  // current pieces
  std::u16string_view x = a.part[0], y = b.part[0];
  for (;;) {
    while (x.empty() && i < 2) x = a.part[++i];
    while (y.empty() && j < 2) y = b.part[++j];
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : (x.empty() ? -1 : 1);
    const std::size_t n = std::min(x.size(), y.size());
    if (const int c = x.substr(0, n).compare(y.substr(0, n)); c != 0) return c < 0 ? -1 : 1;
    x.remove_prefix(n);
    y.remove_prefix(n);
  }
}

}  // namespace

const ArenaString& emptyAttributeValue() noexcept {
  static const ArenaString empty;
  return empty;
}

BasicAttribute::BasicAttribute(std::u16string_view localName, std::u16string_view prefix, std::u16string_view value)
    : m_localName(localName), m_prefix(prefix), m_value(value) {}

BasicAttribute& BasicAttribute::operator=(const BasicAttribute& other) {
  if (this != &other) *this = BasicAttribute(other);
  return *this;
}

BasicAttribute& BasicAttribute::operator=(BasicAttribute&& other) noexcept {
  NamespaceLookupCache::invalidate();
  m_localName = std::move(other.m_localName);
  m_prefix = std::move(other.m_prefix);
  m_value = std::move(other.m_value);
  m_namespaceUri = std::move(other.m_namespaceUri);
  m_owner = other.m_owner;
  m_ooxmlNameIndex = other.m_ooxmlNameIndex;
  m_ooxmlNamespaceIndex = other.m_ooxmlNamespaceIndex;
  m_namespaceId = other.m_namespaceId;
  m_filedUnderLocalName = other.m_filedUnderLocalName;
  return *this;
}

std::u16string BasicAttribute::qualifiedName() const {
  if (prefix().empty()) return localName();
  std::u16string name;
  name.reserve(prefix().size() + 1 + localName().size());
  name.append(prefix()).append(1, u':').append(localName());
  return name;
}

std::u16string BasicAttribute::key() const {
  return m_filedUnderLocalName ? localName() : qualifiedName();
}

AttributeList::AttributeList(AttributeList&& other) : m_block(other.m_block) {
  other.m_block = nullptr;
  if (m_block != nullptr && m_block->inArena) reallocate(m_block->capacity);
}

AttributeList& AttributeList::operator=(AttributeList&& other) {
  if (this != &other) {
    NamespaceLookupCache::invalidate();
    clear();
    m_block = other.m_block;
    other.m_block = nullptr;
    if (m_block != nullptr && m_block->inArena) reallocate(m_block->capacity);
  }
  return *this;
}

void AttributeList::freeBlock(Block* block) noexcept {
  if (block != nullptr && !block->inArena) ::operator delete(block);
}

void AttributeList::clear() noexcept {
  if (m_block == nullptr) return;
  NamespaceLookupCache::invalidate();
  for (BasicAttribute& a : *this) a.~BasicAttribute();
  freeBlock(m_block);
  m_block = nullptr;
}

void AttributeList::reallocate(std::uint32_t capacity) {
  NamespaceLookupCache::invalidate();
  void* raw = ::operator new(sizeof(Block) + std::size_t(capacity) * sizeof(BasicAttribute));
  auto* block = static_cast<Block*>(raw);
  block->size = static_cast<std::uint32_t>(size());
  block->capacity = capacity;
  block->inArena = 0;
  BasicAttribute* to = block->items();
  for (BasicAttribute& a : *this) {
    new (to++) BasicAttribute(std::move(a));
    a.~BasicAttribute();
  }
  freeBlock(m_block);
  m_block = block;
}

void AttributeList::shrinkToFit() {
  if (m_block == nullptr || m_block->size == m_block->capacity) return;
  if (m_block->size == 0) {
    clear();
    return;
  }
  reallocate(m_block->size);
}

void AttributeList::takeExact(AttributeList& from, NodeArena* arena) {
  if (&from == this) {
    shrinkToFit();
    return;
  }
  clear();
  NamespaceLookupCache::invalidate();
  const std::size_t n = from.size();
  if (n == 0) return;
  const std::size_t bytes = sizeof(Block) + n * sizeof(BasicAttribute);
  const bool inArena = arena != nullptr && bytes <= kMaxArenaBlockBytes;
  void* raw = inArena ? arena->allocate(bytes, alignof(BasicAttribute)) : ::operator new(bytes);
  auto* block = static_cast<Block*>(raw);
  block->size = static_cast<std::uint32_t>(n);
  block->capacity = static_cast<std::uint32_t>(n);
  block->inArena = inArena;
  BasicAttribute* to = block->items();
  for (BasicAttribute& a : from) new (to++) BasicAttribute(std::move(a));
  from.removeAll();
  m_block = block;
}

void AttributeList::removeAll() noexcept {
  if (m_block == nullptr) return;
  NamespaceLookupCache::invalidate();
  for (BasicAttribute& a : *this) a.~BasicAttribute();
  m_block->size = 0;
}

BasicAttribute* AttributeList::insertAt(iterator position, BasicAttribute&& attribute) {
  NamespaceLookupCache::invalidate();
  const std::size_t index = static_cast<std::size_t>(position - begin());
  const std::size_t n = size();
  if (m_block == nullptr || n == m_block->capacity) {
    if (n >= 0x7FFFFFFF) throw std::bad_alloc();
    reallocate(n == 0 ? 1 : static_cast<std::uint32_t>(2 * n));
  }
  BasicAttribute* items = m_block->items();
  if (index == n) {
    new (items + n) BasicAttribute(std::move(attribute));
  } else {
    new (items + n) BasicAttribute(std::move(items[n - 1]));
    std::move_backward(items + index, items + n - 1, items + n);
    items[index] = std::move(attribute);
  }
  ++m_block->size;
  return items + index;
}

void AttributeList::eraseAt(iterator position) noexcept {
  NamespaceLookupCache::invalidate();
  std::move(position + 1, end(), position);
  end()[-1].~BasicAttribute();
  --m_block->size;
}

AttributeList::iterator AttributeList::lowerBound(const BasicAttribute& probe) noexcept {
  const Key k(probe);
  return std::lower_bound(begin(), end(), k,
                          [](const BasicAttribute& a, const Key& b) { return compare(Key(a), b) < 0; });
}

AttributeList::iterator AttributeList::lowerBound(std::u16string_view key) noexcept {
  const Key k(key);
  return std::lower_bound(begin(), end(), k,
                          [](const BasicAttribute& a, const Key& b) { return compare(Key(a), b) < 0; });
}

BasicAttribute* AttributeList::find(std::u16string_view key) noexcept {
  auto it = lowerBound(key);
  return it != end() && compare(Key(*it), Key(key)) == 0 ? it : nullptr;
}

const BasicAttribute* AttributeList::find(std::u16string_view key) const noexcept {
  return const_cast<AttributeList*>(this)->find(key);
}

BasicAttribute* AttributeList::insert(BasicAttribute attribute) {
  attribute.m_filedUnderLocalName = false;
  auto it = lowerBound(attribute);
  if (it != end() && compare(Key(*it), Key(attribute)) == 0) return nullptr;
  return insertAt(it, std::move(attribute));
}

BasicAttribute* AttributeList::insertNew(std::u16string_view localName, std::u16string_view prefix) {
  const Key key(localName, prefix);
  // Tags mostly list their attributes in key order: the place is then at the end.
  iterator it = end();
  if (!empty()) {
    const int last = compare(Key(end()[-1]), key);
    if (last == 0) return nullptr;
    if (last > 0) {
      it = std::lower_bound(begin(), end(), key,
                            [](const BasicAttribute& a, const Key& b) { return compare(Key(a), b) < 0; });
      if (compare(Key(*it), key) == 0) return nullptr;
    }
  }
  NamespaceLookupCache::invalidate();
  const std::size_t index = static_cast<std::size_t>(it - begin());
  const std::size_t n = size();
  if (m_block == nullptr || n == m_block->capacity) {
    if (n >= 0x7FFFFFFF) throw std::bad_alloc();
    reallocate(n == 0 ? 1 : static_cast<std::uint32_t>(2 * n));
  }
  BasicAttribute* items = m_block->items();
  new (items + n) BasicAttribute(localName, prefix, {});
  ++m_block->size;
  if (index != n) std::rotate(items + index, items + n, items + n + 1);
  return items + index;
}

BasicAttribute& AttributeList::insertOrReplace(BasicAttribute attribute) {
  attribute.m_filedUnderLocalName = false;
  auto it = lowerBound(attribute);
  if (it != end() && compare(Key(*it), Key(attribute)) == 0) {
    *it = std::move(attribute);
    return *it;
  }
  return *insertAt(it, std::move(attribute));
}

void AttributeList::appendUnordered(BasicAttribute attribute) { insertAt(end(), std::move(attribute)); }

void AttributeList::sortKeepingFirst() {
  for (auto& a : *this) a.m_filedUnderLocalName = false;
  std::stable_sort(begin(), end(),
                   [](const BasicAttribute& a, const BasicAttribute& b) { return compare(Key(a), Key(b)) < 0; });
  BasicAttribute* last = std::unique(begin(), end(), [](const BasicAttribute& a, const BasicAttribute& b) {
    return compare(Key(a), Key(b)) == 0;
  });
  while (end() != last) eraseAt(end() - 1);
}

BasicAttribute* AttributeList::fileUnderLocalName(BasicAttribute* attribute) {
  BasicAttribute moved = std::move(*attribute);
  eraseAt(attribute);
  moved.m_filedUnderLocalName = true;
  auto it = lowerBound(moved);
  if (it != end() && compare(Key(*it), Key(moved)) == 0) {
    *it = std::move(moved);
    return it;
  }
  return insertAt(it, std::move(moved));
}

bool AttributeList::erase(std::u16string_view key) {
  BasicAttribute* a = find(key);
  if (a == nullptr) return false;
  eraseAt(a);
  return true;
}

void AttributeList::setOwner(Element* owner) noexcept {
  for (auto& a : *this) a.m_owner = owner;
}

}  // namespace Parsers

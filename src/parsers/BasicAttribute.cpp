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
// Up to this many attributes of a tag are put in order by an insertion sort of their indices.
constexpr std::size_t kMaxOrderedInPlace = 32;

// An attribute's key as up to three pieces, compared without building the string.
struct Key {
  // The pieces are views, so a Key holds only while the strings behind it stay alive and
  // unchanged. Unused pieces are empty and add nothing to the comparison.
  std::u16string_view part[3];

  // An attribute with prefix "w" and local name "val" becomes "w", ":" and "val", or just "val"
  // once it is filed under its local name.
  explicit Key(const BasicAttribute& a) {
    if (a.filedUnderLocalName() || a.prefix().empty()) {
      part[0] = a.localName();
    } else {
      part[0] = a.prefix();
      part[1] = u":";
      part[2] = a.localName();
    }
  }
  // A caller's "w:val" stays in one piece and still equals the three-piece key, since compare
  // looks at the joined text.
  explicit Key(std::u16string_view whole) { part[0] = whole; }
  // The qualified name of those names, as an attribute filed under it has.
  Key(std::u16string_view localName, std::u16string_view prefix) {
    // Lets names be compared before a BasicAttribute is made of them, as assignFromSource and
    // insertNew do.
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
    // Whichever key runs out first is a prefix of the other and sorts before it: "w" comes before
    // "w:val".
    if (x.empty() || y.empty()) return x.empty() == y.empty() ? 0 : (x.empty() ? -1 : 1);
    // Only the length both current pieces still have is compared. "w:val" against "w", ":", "val"
    // takes three rounds, of 1, 1 and 3 units, and then both are used up.
    const std::size_t n = std::min(x.size(), y.size());
    if (const int c = x.substr(0, n).compare(y.substr(0, n)); c != 0) return c < 0 ? -1 : 1;
    x.remove_prefix(n);
    y.remove_prefix(n);
  }
}

}  // namespace

const ArenaString& emptyAttributeValue() noexcept {
  // Built on the first call and shared by all callers; the reference stays good until the
  // program's statics are destroyed.
  static const ArenaString empty;
  return empty;
}

BasicAttribute::BasicAttribute(std::u16string_view localName, std::u16string_view prefix, std::u16string_view value)
    : m_localName(localName), m_prefix(prefix), m_value(value) {}

BasicAttribute& BasicAttribute::operator=(const BasicAttribute& other) {
  // The copy is complete before anything here changes, so a failed allocation leaves the attribute
  // as it was. The temporary then goes through the move assignment.
  if (this != &other) *this = BasicAttribute(other);
  return *this;
}

BasicAttribute& BasicAttribute::operator=(BasicAttribute&& other) noexcept {
  // Cached lookups are dropped before the names and the namespace they may rest on change.
  NamespaceLookupCache::invalidate();
  m_localName = std::move(other.m_localName);
  m_prefix = std::move(other.m_prefix);
  m_value = std::move(other.m_value);
  m_namespaceUri = std::move(other.m_namespaceUri);
  // The owner comes over with the names, so an attribute replaced through insertOrReplace has the
  // argument's owner, not its former one.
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
  // Builds the text by which the list is ordered; searches use Key instead and allocate nothing.
  return m_filedUnderLocalName ? localName() : qualifiedName();
}

AttributeList::AttributeList(AttributeList&& other) : m_block(other.m_block) {
  other.m_block = nullptr;
  // A heap block is simply taken over and its attributes keep their addresses. An arena block
  // cannot outlive its arena, so the attributes move into a heap block.
  if (m_block != nullptr && m_block->inArena) reallocate(m_block->capacity);
}

AttributeList& AttributeList::operator=(AttributeList&& other) {
  if (this != &other) {
    NamespaceLookupCache::invalidate();
    clear();
    m_block = other.m_block;
    // The other list must let go of the block, or both destructors would destroy the same
    // attributes.
    other.m_block = nullptr;
    if (m_block != nullptr && m_block->inArena) reallocate(m_block->capacity);
  }
  return *this;
}

void AttributeList::freeBlock(Block* block) noexcept {
  // Arena memory goes with the arena; only blocks from operator new are given back here.
  if (block != nullptr && !block->inArena) ::operator delete(block);
}

void AttributeList::destroyBlock() noexcept {
  NamespaceLookupCache::invalidate();
  // The attributes were made by placement new in raw memory, so their destructors must be called
  // by hand before the block goes.
  for (BasicAttribute& a : *this) a.~BasicAttribute();
  freeBlock(m_block);
  m_block = nullptr;
}

// Moves the attributes to a new heap block of the given capacity, which must be at least the
// present size. A list that grows out of an arena block is on the heap from then on, and pointers
// to its attributes become invalid.
void AttributeList::reallocate(std::uint32_t capacity) {
  NamespaceLookupCache::invalidate();
  // Header and attributes share one allocation, made before any attribute is touched, so that a
  // failure leaves the list whole.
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
  // An empty list gives its block up altogether instead of keeping one of capacity 0.
  if (m_block->size == 0) {
    clear();
    return;
  }
  reallocate(m_block->size);
}

// Takes over the attributes of the other list in a block with no spare room, and leaves that list
// empty.
void AttributeList::takeExactCopy(AttributeList& from, NodeArena* arena) {
  if (&from == this) {
    shrinkToFit();
    return;
  }
  // An arena block that is exactly full changes hands as it is, without allocation, and its
  // attributes keep their addresses. One with spare room is moved to a new block below.
  if (arena != nullptr && from.m_block != nullptr && from.m_block->inArena &&
      from.m_block->size == from.m_block->capacity) {
    clear();
    NamespaceLookupCache::invalidate();
    m_block = std::exchange(from.m_block, nullptr);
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
  // freeBlock decides by this flag, so it must say where the memory really came from.
  block->inArena = inArena;
  BasicAttribute* to = block->items();
  for (BasicAttribute& a : from) new (to++) BasicAttribute(std::move(a));
  // Destroys the moved-from attributes but keeps the other list's block, which can then be filled
  // again without allocating.
  from.removeAll();
  m_block = block;
}

void AttributeList::leaveArena() {
  // The attributes survive the arena in a heap block of the same capacity; a list already on the
  // heap is untouched.
  if (m_block != nullptr && m_block->inArena) reallocate(m_block->capacity);
}

void AttributeList::dropArenaBlock() noexcept {
  // Empties only a list that lives in an arena; one on the heap keeps its attributes.
  if (m_block != nullptr && m_block->inArena) clear();
}

void AttributeList::assignFromSource(const AttributeText* items, std::size_t n, NodeArena* arena) {
  clear();
  NamespaceLookupCache::invalidate();
  if (n == 0) return;
  // The index array has 32 places of one byte each, so larger tags take the slower way: append
  // all, sort, then drop repeats.
  if (n > kMaxOrderedInPlace) {
    for (std::size_t i = 0; i < n; ++i)
      appendUnordered(BasicAttribute(items[i].localName, items[i].prefix, items[i].value));
    sortKeepingFirst();
    shrinkToFit();
    return;
  }
  // Insertion sort of the indices keeps equal names in source order, so the first of them
  // is the one kept; tags mostly list their attributes in order already.
  std::uint8_t order[kMaxOrderedInPlace];
  // The first kept entries of order are sorted by key and hold no key twice, before and after each
  // round.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Key key(items[i].localName, items[i].prefix);
    std::size_t at = kept;
    int c = 1;
    // The search starts at the back, so attributes already in order cost one comparison each.
    while (at > 0) {
      const AttributeText& before = items[order[at - 1]];
      // Equal prefixes leave the order to the local names.
      c = before.prefix == items[i].prefix ? before.localName.compare(items[i].localName)
                                           : compare(Key(before.localName, before.prefix), key);
      if (c <= 0) break;
      --at;
    }
    // A result of 0 means that the entry before the gap has the same name, so this later one is
    // dropped. For the names b, a, b the order goes from 0 to 1, 0 and the third attribute is
    // skipped.
    if (at > 0 && c == 0) continue;
    std::move_backward(order + at, order + kept, order + kept + 1);
    order[at] = std::uint8_t(i);
    ++kept;
  }
  // The block is sized after the repeats are gone, so it has no spare room and takeExactCopy can
  // hand it on whole.
  const std::size_t bytes = sizeof(Block) + kept * sizeof(BasicAttribute);
  const bool inArena = arena != nullptr && bytes <= kMaxArenaBlockBytes;
  void* raw = inArena ? arena->allocate(bytes, alignof(BasicAttribute)) : ::operator new(bytes);
  auto* block = static_cast<Block*>(raw);
  block->size = 0;
  block->capacity = static_cast<std::uint32_t>(kept);
  block->inArena = inArena;
  m_block = block;
  // Counted as they are made, so that a failure leaves a list that destroys what it holds.
  // The attributes of a tag mostly share one prefix: it is interned once.
  InternedName prefix;
  std::u16string_view prefixText;
  for (std::size_t k = 0; k < kept; ++k) {
    const AttributeText& a = items[order[k]];
    // The test for k == 0 is needed because prefixText starts empty and would equal the empty
    // prefix of a first attribute, which would then never be interned.
    if (k == 0 || a.prefix != prefixText) {
      prefix = InternedName(a.prefix);
      prefixText = a.prefix;
    }
    new (block->items() + k) BasicAttribute(a.localName, prefix, a.value);
    ++block->size;
  }
}

void AttributeList::removeAll() noexcept {
  if (m_block == nullptr) return;
  NamespaceLookupCache::invalidate();
  for (BasicAttribute& a : *this) a.~BasicAttribute();
  // The block and its capacity stay for the next use, unlike in destroyBlock.
  m_block->size = 0;
}

BasicAttribute* AttributeList::insertAt(iterator position, BasicAttribute&& attribute) {
  NamespaceLookupCache::invalidate();
  // Kept as an index because reallocate moves the attributes and the iterator would point into the
  // old block.
  const std::size_t index = static_cast<std::size_t>(position - begin());
  const std::size_t n = size();
  if (m_block == nullptr || n == m_block->capacity) {
    // Below this bound twice the count still fits in the 32-bit capacity, which grows 1, 2, 4, 8
    // and so on.
    if (n >= 0x7FFFFFFF) throw std::bad_alloc();
    reallocate(n == 0 ? 1 : static_cast<std::uint32_t>(2 * n));
  }
  BasicAttribute* items = m_block->items();
  if (index == n) {
    new (items + n) BasicAttribute(std::move(attribute));
  } else {
    // The place after the last attribute is raw memory and needs a constructor; the others are
    // assigned. Putting b into a, c, d constructs d at 3, moves c to 2 and assigns b at 1.
    new (items + n) BasicAttribute(std::move(items[n - 1]));
    std::move_backward(items + index, items + n - 1, items + n);
    items[index] = std::move(attribute);
  }
  ++m_block->size;
  return items + index;
}

void AttributeList::eraseAt(iterator position) noexcept {
  NamespaceLookupCache::invalidate();
  // Each later attribute moves down one place, so pointers to them now name their successors. The
  // moved-from last one is destroyed, and the capacity stays.
  std::move(position + 1, end(), position);
  end()[-1].~BasicAttribute();
  --m_block->size;
}

// The binary search needs the list in key order, so it gives no useful answer between
// appendUnordered and sortKeepingFirst.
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
  // lowerBound gives the first key not less than the wanted one, so equality must still be
  // checked. An attribute filed under "val" is not found as "w:val".
  return it != end() && compare(Key(*it), Key(key)) == 0 ? it : nullptr;
}

const BasicAttribute* AttributeList::find(std::u16string_view key) const noexcept {
  // The cast only shares the code: the other overload reads the list and changes nothing.
  return const_cast<AttributeList*>(this)->find(key);
}

BasicAttribute* AttributeList::insert(BasicAttribute attribute) {
  // The flag decides the key, so it must be cleared before the place is searched.
  attribute.m_filedUnderLocalName = false;
  auto it = lowerBound(attribute);
  // The attribute already there stays unchanged, and the null result tells the caller that the new
  // one was dropped.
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
      // The last key is greater than the new one, so the search cannot have ended at end() and the
      // iterator may be read.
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
  // Made with an empty value behind the last attribute and counted only afterwards, so a throwing
  // constructor leaves the list unchanged.
  new (items + n) BasicAttribute(localName, prefix, {});
  ++m_block->size;
  // Turns the new attribute from the end into its place; the ones after it shift up by one.
  if (index != n) std::rotate(items + index, items + n, items + n + 1);
  return items + index;
}

BasicAttribute& AttributeList::insertOrReplace(BasicAttribute attribute) {
  attribute.m_filedUnderLocalName = false;
  auto it = lowerBound(attribute);
  // Equal keys mean an equal place, so the old attribute can be overwritten where it stands.
  if (it != end() && compare(Key(*it), Key(attribute)) == 0) {
    *it = std::move(attribute);
    return *it;
  }
  return *insertAt(it, std::move(attribute));
}

// Ignores order and repeats; sortKeepingFirst has to run before the list is searched again.
void AttributeList::appendUnordered(BasicAttribute attribute) { insertAt(end(), std::move(attribute)); }

void AttributeList::sortKeepingFirst() {
  // Keys go back to qualified names first, since the sort and the removal of repeats both compare
  // by them.
  for (auto& a : *this) a.m_filedUnderLocalName = false;
  // Must be stable: equal names stay in source order, and std::unique then keeps the first of each
  // run.
  std::stable_sort(begin(), end(),
                   [](const BasicAttribute& a, const BasicAttribute& b) { return compare(Key(a), Key(b)) < 0; });
  BasicAttribute* last = std::unique(begin(), end(), [](const BasicAttribute& a, const BasicAttribute& b) {
    return compare(Key(a), Key(b)) == 0;
  });
  while (end() != last) eraseAt(end() - 1);
}

BasicAttribute* AttributeList::fileUnderLocalName(BasicAttribute* attribute) {
  NamespaceLookupCache::invalidate();
  // Changes the key from, say, "w:val" to "val", so the attribute may now stand in the wrong place
  // or meet another of the same key.
  attribute->m_filedUnderLocalName = true;
  const Key key(*attribute);
  const auto less = [](const BasicAttribute& a, const Key& b) { return compare(Key(a), b) < 0; };
  // The others are still in order: the attribute moves to its new place among them, within
  // the block it is in (an element can then take over a block of exactly its size).
  BasicAttribute* const before = std::lower_bound(begin(), attribute, key, less);
  if (before != attribute) {
    // An attribute that already has this key is overwritten: the one being filed wins, and its
    // emptied place is erased.
    if (compare(Key(*before), key) == 0) {
      *before = std::move(*attribute);
      eraseAt(attribute);
      return before;
    }
    // In the list a, w:b, w:val, filing the last under "val" finds place 1 and gives a, val, w:b.
    std::rotate(before, attribute, attribute + 1);
    return before;
  }
  BasicAttribute* const after = std::lower_bound(attribute + 1, end(), key, less);
  if (after != end() && compare(Key(*after), key) == 0) {
    *after = std::move(*attribute);
    eraseAt(attribute);
    // The erase in front of it moved the overwritten attribute down one place.
    return after - 1;
  }
  // The attributes between move down one and this one lands just before after. When it is already
  // in place, the rotation changes nothing.
  std::rotate(attribute, attribute + 1, after);
  return after - 1;
}

bool AttributeList::erase(std::u16string_view key) {
  // The key is the qualified name, or the local name for an attribute filed under it.
  BasicAttribute* a = find(key);
  if (a == nullptr) return false;
  eraseAt(a);
  return true;
}

void AttributeList::setOwner(Element* owner) noexcept {
  // Reaches only the attributes present now; one inserted later keeps the owner it came with until
  // the next call.
  for (auto& a : *this) a.m_owner = owner;
}

}  // namespace Parsers

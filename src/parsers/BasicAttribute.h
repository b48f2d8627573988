// BasicAttribute.h - an attribute of an element, and the ordered list an element keeps them in.
// Attributes live by value in one block per element (moved in from the start-tag token), so a
// parsed attribute needs no allocation of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "parsers/BinarySerializable.h"
#include "parsers/InternedName.h"
#include "parsers/NamespaceLookupCache.h"
#include "parsers/NodeArena.h"

namespace Parsers {

class Element;

inline constexpr std::uint32_t kOoxmlIndexNotComputed = 0x80000000;

// The shared empty value.
const ArenaString& emptyAttributeValue() noexcept;

class BasicAttribute final : public BinarySerializable {
public:
  BasicAttribute() = default;
  // Names are set whole: build them elsewhere and set them once complete, since every
  // distinct name may take a place in the shared name pool.
  BasicAttribute(std::u16string_view localName, std::u16string_view prefix, std::u16string_view value);
  BasicAttribute(const BasicAttribute&) = default;
  BasicAttribute(BasicAttribute&&) noexcept = default;
  // Assigning over an attribute may change a namespace declaration: both forget kept lookups.
  BasicAttribute& operator=(const BasicAttribute& other);
  BasicAttribute& operator=(BasicAttribute&& other) noexcept;

  const std::u16string& localName() const noexcept { return m_localName.str(); }
  void setLocalName(std::u16string_view name) {
    NamespaceLookupCache::invalidate();
    m_localName = InternedName(name);
  }
  const std::u16string& prefix() const noexcept { return m_prefix.str(); }
  const InternedName& prefixName() const noexcept { return m_prefix; }
  void setPrefix(std::u16string_view prefix) {
    NamespaceLookupCache::invalidate();
    m_prefix = InternedName(prefix);
  }
  ArenaString& value() noexcept { return m_value; }
  const ArenaString& value() const noexcept { return m_value; }
  void setValue(std::u16string_view value) { m_value.assign(value); }

  // prefix ":" localName, or localName alone when there is no prefix.
  std::u16string qualifiedName() const;

  // Same numbering as Node::namespaceId; -1 = none.
  std::int32_t namespaceId() const noexcept { return m_namespaceId; }
  void setNamespaceId(std::int32_t id) noexcept { m_namespaceId = id; }

  // Caches of the OOXML name tables; kOoxmlIndexNotComputed until filled.
  std::uint32_t ooxmlNameIndex() const noexcept { return m_ooxmlNameIndex; }
  void setOoxmlNameIndex(std::uint32_t index) noexcept { m_ooxmlNameIndex = index; }
  std::uint32_t ooxmlNamespaceIndex() const noexcept { return m_ooxmlNamespaceIndex; }
  void setOoxmlNamespaceIndex(std::uint32_t index) noexcept { m_ooxmlNamespaceIndex = index; }
  // Cache of the resolved namespace URI: null until set.
  const std::u16string* namespaceUri() const noexcept {
    return m_namespaceUri.isNull() ? nullptr : &m_namespaceUri.str();
  }
  void setNamespaceUri(std::u16string_view uri) { m_namespaceUri = InternedName(uri); }

  Element* owner() const noexcept { return m_owner; }
  void setOwner(Element* owner) noexcept { m_owner = owner; }

  // Equal local names, values and prefixes.
  friend bool operator==(const BasicAttribute& a, const BasicAttribute& b) noexcept {
    return a.localName() == b.localName() && a.value() == b.value() && a.prefix() == b.prefix();
  }

  // The key the attribute is filed under in its list: its qualified name, or its local name
  // alone after AttributeList::fileUnderLocalName.
  std::u16string key() const;
  bool filedUnderLocalName() const noexcept { return m_filedUnderLocalName; }

private:
  friend class AttributeList;
  // For names interned already (the prefix that the attributes of a tag share).
  BasicAttribute(std::u16string_view localName, InternedName prefix, std::u16string_view value)
      : m_localName(localName), m_prefix(std::move(prefix)), m_value(value) {}

  InternedName m_localName;
  InternedName m_prefix;
  ArenaString m_value;
  InternedName m_namespaceUri;
  Element* m_owner = nullptr;
  std::uint32_t m_ooxmlNameIndex = kOoxmlIndexNotComputed;
  std::uint32_t m_ooxmlNamespaceIndex = kOoxmlIndexNotComputed;
  std::int32_t m_namespaceId = -1;
  bool m_filedUnderLocalName = false;
};

// An attribute's names and value as read from a tag, in views of the text.
struct AttributeText {
  std::u16string_view localName;
  std::u16string_view prefix;
  std::u16string_view value;
};

// Attributes in ascending UTF-16 code-unit order of their keys, each key once.
// One pointer wide: the count and capacity live in front of the attributes in one block, and
// an element keeps its list at exactly its size. Pointers into the list stay valid until the
// list is changed.
class AttributeList {
public:
  using iterator = BasicAttribute*;
  using const_iterator = const BasicAttribute*;

  AttributeList() noexcept = default;
  // A list moved out of a parsed element leaves the arena for the heap.
  AttributeList(AttributeList&& other);
  AttributeList& operator=(AttributeList&& other);
  AttributeList(const AttributeList&) = delete;
  AttributeList& operator=(const AttributeList&) = delete;
  ~AttributeList() { clear(); }

  iterator begin() noexcept { return m_block != nullptr ? m_block->items() : nullptr; }
  iterator end() noexcept { return begin() + size(); }
  const_iterator begin() const noexcept { return m_block != nullptr ? m_block->items() : nullptr; }
  const_iterator end() const noexcept { return begin() + size(); }
  std::size_t size() const noexcept { return m_block != nullptr ? m_block->size : 0; }
  bool empty() const noexcept { return size() == 0; }
  BasicAttribute& operator[](std::size_t i) noexcept { return begin()[i]; }
  const BasicAttribute& operator[](std::size_t i) const noexcept { return begin()[i]; }

  // The attribute filed under key, or null.
  BasicAttribute* find(std::u16string_view key) noexcept;
  const BasicAttribute* find(std::u16string_view key) const noexcept;

  // Files the attribute under its qualified name when that key is free and returns it;
  // otherwise the list keeps the attribute it has and the call returns null.
  BasicAttribute* insert(BasicAttribute attribute);
  // insert() of an attribute with these names and an empty value, made in its place.
  BasicAttribute* insertNew(std::u16string_view localName, std::u16string_view prefix);
  // Files the attribute under its qualified name, replacing one filed there.
  BasicAttribute& insertOrReplace(BasicAttribute attribute);

  // Bulk building for the tokenizer (n log n in the attribute count, where inserting one by
  // one would be quadratic for a tag with very many attributes): append in source order,
  // then sortKeepingFirst() orders them and keeps the first of equal qualified names.
  void appendUnordered(BasicAttribute attribute);
  void sortKeepingFirst();
  // Replaces the attributes with those of a tag, given in source order: filed under their
  // qualified names, the first of equal names kept, in a block of exactly their number. With
  // an arena the block is carved from it, so that an element of that arena can take the block
  // over whole (see takeExact).
  void assignFromSource(const AttributeText* items, std::size_t n, NodeArena* arena);

  // Re-files the attribute (which must be in this list) under its local name alone, replacing
  // another attribute filed under that key; returns where it now is.
  BasicAttribute* fileUnderLocalName(BasicAttribute* attribute);

  // Removes the attribute filed under key; false when there is none.
  bool erase(std::u16string_view key);
  void clear() noexcept {
    if (m_block != nullptr) destroyBlock();
  }
  // Gives back unused room.
  void shrinkToFit();
  // Moves the attributes of from (replacing these) into a block of exactly their number; from
  // is left empty but keeps its block, so a token that is reused for tag after tag stops
  // allocating for its attributes.
  // With an arena the block is carved from it: only for the list of an element that the
  // same arena holds. A block of exactly its size that from has carved from an arena is
  // then taken over as it is, so from must have been filled from that same arena.
  void takeExact(AttributeList& from, NodeArena* arena = nullptr) {
    // A new element taking over its token's block: the usual case, here in line.
    if (arena != nullptr && m_block == nullptr && from.m_block != nullptr && from.m_block->inArena &&
        from.m_block->size == from.m_block->capacity) {
      NamespaceLookupCache::invalidate();
      m_block = from.m_block;
      from.m_block = nullptr;
      return;
    }
    takeExactCopy(from, arena);
  }
  // Destroys the attributes but keeps the block for the next ones.
  void removeAll() noexcept;
  // A list that holds a block carved from an arena moves its attributes to the heap, so that
  // it can outlive the arena.
  void leaveArena();
  // Empties a list whose block was carved from an arena (the room stays the arena's); a heap
  // block is kept for the next attributes.
  void dropArenaBlock() noexcept;
  void setOwner(Element* owner) noexcept;

private:
  struct Block {
    std::uint32_t size;
    std::uint32_t capacity : 31;
    // Carved from a parse's node arena, which frees it with the element that holds it.
    std::uint32_t inArena : 1;
    BasicAttribute* items() noexcept { return reinterpret_cast<BasicAttribute*>(this + 1); }
  };
  static_assert(sizeof(Block) % alignof(BasicAttribute) == 0);

  void takeExactCopy(AttributeList& from, NodeArena* arena);
  // clear() of a list that has a block.
  void destroyBlock() noexcept;
  iterator lowerBound(const BasicAttribute& probe) noexcept;
  iterator lowerBound(std::u16string_view key) noexcept;
  // Makes room for capacity attributes, moving the present ones into a new block.
  void reallocate(std::uint32_t capacity);
  static void freeBlock(Block* block) noexcept;
  BasicAttribute* insertAt(iterator position, BasicAttribute&& attribute);
  void eraseAt(iterator position) noexcept;

  Block* m_block = nullptr;
};

}  // namespace Parsers

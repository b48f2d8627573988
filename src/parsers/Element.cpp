// Element.cpp - element names, ids, attributes and namespace lookup.
#include "parsers/Element.h"

#include "parsers/NamespaceLookupCache.h"

namespace Parsers {
namespace {

bool declares(const BasicAttribute& a, std::u16string_view prefix) noexcept {
  return prefix.empty() ? a.prefix().empty() && a.localName() == u"xmlns"
                        : a.prefix() == u"xmlns" && a.localName() == prefix;
}

// An element and its attributes mostly share a prefix, interned already for the attribute.
InternedName PrefixOf(std::u16string_view prefix, const AttributeList& attributes) {
  const BasicAttribute* first = attributes.begin();
  if (first != nullptr && !prefix.empty() && first->prefix() == prefix) return first->prefixName();
  return InternedName(prefix);
}

}  // namespace

// A part's tree is mostly elements: their size is most of its memory.
static_assert(sizeof(void*) != 8 || (sizeof(Node) == 64 && sizeof(Element) == 88));

Element::Element(std::u16string_view name, std::u16string_view prefix)
    : Node(NodeType::Element), m_prefix(prefix) {
  m_name = InternedName(name);
}

Element::Element(ElementId id) : Node(NodeType::Element) {
  if (id < kElementNameCount) {
    m_elementId = static_cast<std::int16_t>(id);
    m_category = static_cast<std::int8_t>(kElementNames[id].category);
  }
}

Element::Element(std::u16string_view name, std::u16string_view prefix, AttributeList&& attributes, bool selfClosing)
    : Element(name, prefix, std::move(attributes), selfClosing, nullptr) {}

Element::Element(std::u16string_view name, std::u16string_view prefix, AttributeList&& attributes, bool selfClosing,
                 NodeArena* arena)
    : Node(NodeType::Element), m_prefix(PrefixOf(prefix, attributes)) {
  m_name = InternedName(name);
  m_selfClosing = selfClosing;
  m_attributes.takeExact(attributes, arena);
  m_attributes.setOwner(this);
}

ElementId Element::elementId() const noexcept {
  if (m_elementId == -2) {
    const std::u16string& name = m_name.str();
    if (name.empty()) return kNoElementId;
    const ElementNameRecord* row = lookupElement(name);
    m_elementId = row != nullptr ? static_cast<std::int16_t>(row->id) : -1;
    m_category = static_cast<std::int8_t>(row != nullptr ? row->category : ElementCategory::None);
  }
  return storedElementId();
}

ElementCategory Element::category() const noexcept {
  elementId();
  return static_cast<ElementCategory>(m_category);
}

BasicAttribute* Element::findAttribute(std::u16string_view localName, std::u16string_view prefix) noexcept {
  for (auto& a : m_attributes)
    if (a.localName() == localName && a.prefix() == prefix) return &a;
  return nullptr;
}

const BasicAttribute* Element::findAttribute(std::u16string_view localName, std::u16string_view prefix) const noexcept {
  return const_cast<Element*>(this)->findAttribute(localName, prefix);
}

const char16_t* Element::getAttribute(std::u16string_view localName) const noexcept {
  const BasicAttribute* a = findAttribute(localName, {});
  return a != nullptr ? a->value().c_str() : emptyString().c_str();
}

void Element::getAttributes(std::vector<BasicAttribute*>& out) {
  out.clear();
  out.reserve(m_attributes.size());
  for (auto& a : m_attributes) out.push_back(&a);
}

void Element::setPrefixedAttribute(std::u16string_view localName, std::u16string_view prefix,
                                   std::u16string_view value) {
  if (BasicAttribute* a = findAttribute(localName, prefix)) {
    a->value().assign(value);
    return;
  }
  BasicAttribute& a = m_attributes.insertOrReplace(BasicAttribute(localName, prefix, value));
  a.setOwner(this);
}

void Element::setAttributeNode(const BasicAttribute& attribute) {
  m_attributes.insertOrReplace(attribute).setOwner(this);
}

bool Element::isSameElement(const Element& other) const {
  if (this == &other) return true;
  if (elementId() != other.elementId() || namespaceId() != other.namespaceId() ||
      m_attributes.size() != other.m_attributes.size())
    return false;
  for (const auto& a : m_attributes) {
    const BasicAttribute* b = other.m_attributes.find(a.key());
    if (b == nullptr || !(*b == a)) return false;
  }
  return true;
}

// Enough of the elements passed on the way up keep the answer that any later walk meets one
// within kLookupStride steps, so resolving every element of a deep tree costs linear time in
// whatever order the elements are asked, without an entry for every element passed.
constexpr std::size_t kLookupStride = 8;

const ArenaString& Element::lookupNamespaceURI(std::u16string_view prefix) const {
  thread_local std::vector<const Element*> passed;
  passed.clear();
  const ArenaString* found = &emptyAttributeValue();
  for (const Node* n = this; n != nullptr; n = n->parent()) {
    if (n->nodeType() != NodeType::Element) continue;
    const auto* e = static_cast<const Element*>(n);
    if (const ArenaString* known = NamespaceLookupCache::find(e, prefix)) {
      found = known;
      break;
    }
    passed.push_back(e);
    const BasicAttribute* declaration = nullptr;
    for (const auto& a : e->m_attributes)
      if (declares(a, prefix)) {
        declaration = &a;
        break;
      }
    if (declaration != nullptr) {
      found = &declaration->value();
      break;
    }
  }
  for (std::size_t i = 0; i < passed.size(); i += kLookupStride)
    NamespaceLookupCache::store(passed[i], prefix, found);
  if (passed.size() > 1 && (passed.size() - 1) % kLookupStride != 0)
    NamespaceLookupCache::store(passed.back(), prefix, found);
  return *found;
}

// An ancestor with the same prefix that has resolved already answers for the rest of the
// chain, so resolving every element of a deep tree top-down costs linear time, not quadratic.
const std::u16string& Element::namespaceURI() const {
  if (!m_namespaceUri.isNull()) return m_namespaceUri.str();
  const std::u16string& prefix = m_prefix.str();
  for (const Node* n = this; n != nullptr; n = n->parent()) {
    if (n->nodeType() != NodeType::Element) continue;
    const auto* e = static_cast<const Element*>(n);
    // The ancestor's handle is shared as it is: interning its string again would cost a hash.
    if (e != this && !e->m_namespaceUri.isNull() && e->m_prefix.str() == prefix) {
      m_namespaceUri = e->m_namespaceUri;
      return m_namespaceUri.str();
    }
    for (const auto& a : e->m_attributes)
      if (declares(a, prefix)) {
        m_namespaceUri = InternedName(std::u16string_view(a.value()));
        return m_namespaceUri.str();
      }
  }
  m_namespaceUri = InternedName(std::u16string_view());
  return m_namespaceUri.str();
}

}  // namespace Parsers

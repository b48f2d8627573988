// ElementTokens.cpp - local and namespace indexes of DOM nodes, cached in the nodes.
#include "ooxml/ElementTokens.h"

#include "ooxml/NameTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {

std::int32_t Cached(std::uint32_t cache) { return static_cast<std::int32_t>(cache); }
std::uint32_t ToCache(std::int32_t index) { return static_cast<std::uint32_t>(index); }

// An unprefixed attribute, or one with its owner's prefix, is in its owner's namespace.
bool TakesOwnerNamespace(const Parsers::BasicAttribute& attribute, const Parsers::Element& owner) {
  return attribute.prefix().empty() || attribute.prefix() == owner.prefix();
}

// Whether the element binds its own prefix itself (xmlns:prefix, or xmlns for no prefix).
bool DeclaresOwnPrefix(const Parsers::Element& element) {
  const std::u16string& prefix = element.prefix();
  for (const Parsers::BasicAttribute& a : element.attributes()) {
    if (prefix.empty() ? a.prefix().empty() && a.localName() == u"xmlns"
                       : a.prefix() == u"xmlns" && a.localName() == prefix)
      return true;
  }
  return false;
}

}  // namespace

std::int32_t ElementLocalId(const Parsers::Element& element) {
  if (element.ooxmlNameIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(element.ooxmlNameIndex());
  const std::int32_t index = FindElementName(element.getName());
  const_cast<Parsers::Element&>(element).setOoxmlNameIndex(ToCache(index));
  return index;
}

std::int32_t ElementNamespaceId(Parsers::Element& element) {
  if (element.ooxmlNamespaceIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(element.ooxmlNamespaceIndex());
  // A child with its parent's prefix that does not rebind it is in its parent's namespace:
  // the parent's index answers without resolving and matching the URI again, which for
  // most elements of a part would cost a comparison of the whole URI twice.
  const Parsers::Element* parent = element.parentElement();
  if (parent != nullptr && parent->ooxmlNamespaceIndex() != Parsers::kOoxmlIndexNotComputed &&
      parent->prefix() == element.prefix() && !DeclaresOwnPrefix(element)) {
    element.setOoxmlNamespaceIndex(parent->ooxmlNamespaceIndex());
    return Cached(parent->ooxmlNamespaceIndex());
  }
  const std::int32_t index = FindNamespace(element.namespaceURI());
  element.setOoxmlNamespaceIndex(ToCache(index));
  return index;
}

std::int32_t AttributeLocalId(Parsers::BasicAttribute& attribute) {
  if (attribute.ooxmlNameIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(attribute.ooxmlNameIndex());
  const std::int32_t index = FindAttributeName(attribute.localName());
  attribute.setOoxmlNameIndex(ToCache(index));
  return index;
}

const std::u16string* AttributeNamespaceUri(const Parsers::BasicAttribute& attribute) {
  if (const std::u16string* uri = attribute.namespaceUri()) return uri;
  const Parsers::Element* owner = attribute.owner();
  return owner != nullptr && TakesOwnerNamespace(attribute, *owner) ? &owner->namespaceURI() : nullptr;
}

std::int32_t AttributeNamespaceId(Parsers::BasicAttribute& attribute) {
  if (attribute.ooxmlNamespaceIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(attribute.ooxmlNamespaceIndex());
  if (attribute.namespaceUri() == nullptr) {
    const Parsers::Element* owner = attribute.owner();
    if (owner == nullptr) {
      attribute.setNamespaceUri({});
    } else if (TakesOwnerNamespace(attribute, *owner)) {
      // The owner's index is that of the owner's URI, which AttributeNamespaceUri gives
      // when asked: matching the URI again, and keeping a copy of it in every attribute,
      // would cost two comparisons of the whole URI per attribute.
      if (owner->ooxmlNamespaceIndex() != Parsers::kOoxmlIndexNotComputed) {
        attribute.setOoxmlNamespaceIndex(owner->ooxmlNamespaceIndex());
        return Cached(owner->ooxmlNamespaceIndex());
      }
      attribute.setNamespaceUri(owner->namespaceURI());
    } else {
      attribute.setNamespaceUri(owner->lookupNamespaceURI(attribute.prefix()));
    }
  }
  const std::u16string* uri = attribute.namespaceUri();
  const std::int32_t index = uri == nullptr ? kNoName : FindNamespace(*uri);
  attribute.setOoxmlNamespaceIndex(ToCache(index));
  return index;
}

}  // namespace ql

// ElementTokens.cpp - local and namespace indexes of DOM nodes, cached in the nodes.
#include "ooxml/ElementTokens.h"

#include "ooxml/NameTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {

std::int32_t Cached(std::uint32_t cache) { return static_cast<std::int32_t>(cache); }
std::uint32_t ToCache(std::int32_t index) { return static_cast<std::uint32_t>(index); }

}  // namespace

std::int32_t ElementLocalId(const Parsers::Element& element) {
  if (element.ooxmlNameIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(element.ooxmlNameIndex());
  const std::int32_t index = FindElementName(element.getName());
  const_cast<Parsers::Element&>(element).setOoxmlNameIndex(ToCache(index));
  return index;
}

std::int32_t ElementNamespaceId(Parsers::Element& element) {
  if (element.ooxmlNamespaceIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(element.ooxmlNamespaceIndex());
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

std::int32_t AttributeNamespaceId(Parsers::BasicAttribute& attribute) {
  if (attribute.ooxmlNamespaceIndex() != Parsers::kOoxmlIndexNotComputed) return Cached(attribute.ooxmlNamespaceIndex());
  if (attribute.namespaceUri() == nullptr) {
    const Parsers::Element* owner = attribute.owner();
    if (owner == nullptr) {
      attribute.setNamespaceUri({});
    } else if (attribute.prefix().empty() || attribute.prefix() == owner->prefix()) {
      // The owner's own prefix names the namespace the owner resolved already, without a
      // second search up the tree.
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

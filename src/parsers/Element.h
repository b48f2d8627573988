// Element.h - an element node: local name, prefix, attributes, element id and namespace lookup.
// Elements made by the parser take over the attributes of their start-tag token and keep
// only its self-closing flag; factory-made elements are never self-closing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/BasicAttribute.h"
#include "parsers/ElementNames.h"
#include "parsers/Node.h"

namespace Parsers {

class Element final : public Node {
public:
  // A factory element: that local name and prefix, no attributes, element id not known yet.
  Element(std::u16string_view name, std::u16string_view prefix);
  // An element made from an element id: its name is filled from the table when first asked.
  explicit Element(ElementId id);
  // An element made from a start tag: takes the token's names, attributes and flag.
  Element(std::u16string_view name, std::u16string_view prefix, AttributeList&& attributes, bool selfClosing);
  // The same for the parser, whose element is allocated from arena: the attributes go there too.
  Element(std::u16string_view name, std::u16string_view prefix, AttributeList&& attributes, bool selfClosing,
          NodeArena* arena);

  // The element id, looked up from the name once and kept (with the category).
  ElementId elementId() const noexcept;
  ElementCategory category() const noexcept;
  // The id as stored, without a lookup: kNoElementId until elementId() found the name.
  ElementId storedElementId() const noexcept {
    return m_elementId >= 0 ? static_cast<ElementId>(m_elementId) : kNoElementId;
  }

  const std::u16string& prefix() const noexcept { return m_prefix.str(); }
  // Written "<x/>" in the parsed input; no factory sets it.
  bool selfClosing() const noexcept { return m_selfClosing != 0; }

  // Caches of the OOXML name tables; kOoxmlIndexNotComputed until filled. Each keeps the
  // indexes (as signed numbers) the tables can give, names from -32767 to 32767, namespaces
  // from -127 to 127; any other index is not kept, and reads back as not computed.
  std::uint32_t ooxmlNameIndex() const noexcept {
    return m_ooxmlNameIndex == kNotKept16 ? kOoxmlIndexNotComputed : std::uint32_t(std::int32_t(m_ooxmlNameIndex));
  }
  void setOoxmlNameIndex(std::uint32_t index) noexcept {
    const auto i = static_cast<std::int32_t>(index);
    m_ooxmlNameIndex = i > kNotKept16 && i <= INT16_MAX ? static_cast<std::int16_t>(i) : kNotKept16;
  }
  std::uint32_t ooxmlNamespaceIndex() const noexcept {
    return m_ooxmlNamespaceIndex == kNotKept8 ? kOoxmlIndexNotComputed
                                              : std::uint32_t(std::int32_t(m_ooxmlNamespaceIndex));
  }
  void setOoxmlNamespaceIndex(std::uint32_t index) noexcept {
    const auto i = static_cast<std::int32_t>(index);
    m_ooxmlNamespaceIndex = i > kNotKept8 && i <= INT8_MAX ? static_cast<std::int8_t>(i) : kNotKept8;
  }

  // In ascending code-unit order of their keys (the qualified names, so mc:... before xmlns:...).
  const AttributeList& attributes() const noexcept { return m_attributes; }
  // Attributes added straight to the list get no owner; the set operations below set it.
  AttributeList& attributes() noexcept { return m_attributes; }

  // The attribute with that local name and prefix (a walk in key order), or null.
  BasicAttribute* findAttribute(std::u16string_view localName, std::u16string_view prefix) noexcept;
  const BasicAttribute* findAttribute(std::u16string_view localName, std::u16string_view prefix) const noexcept;
  // The value of the unprefixed attribute localName, or the shared empty string.
  const char16_t* getAttribute(std::u16string_view localName) const noexcept;
  // Clears out and fills it with every attribute in list order.
  void getAttributes(std::vector<BasicAttribute*>& out);
  // Replaces the value of the attribute (localName, prefix) in place, or files a new one under
  // its qualified name. Pointers to attributes of this element may move when one is added.
  void setPrefixedAttribute(std::u16string_view localName, std::u16string_view prefix, std::u16string_view value);
  void setAttribute(std::u16string_view localName, std::u16string_view value) {
    setPrefixedAttribute(localName, {}, value);
  }
  // Files a copy of the attribute, owned by this element, under its qualified name (replacing).
  void setAttributeNode(const BasicAttribute& attribute);

  // The same object; or equal element ids, namespace ids and attribute counts and, for every
  // attribute here, an equal attribute under the same key there.
  bool isSameElement(const Element& other) const;

  // The URI bound to prefix (the default namespace for an empty prefix) by the nearest
  // declaration on this element or an ancestor element; the shared empty string when none.
  const ArenaString& lookupNamespaceURI(std::u16string_view prefix) const;
  // lookupNamespaceURI(prefix()) resolved once and kept, even when declarations change later.
  const std::u16string& namespaceURI() const;

private:
  InternedName m_prefix;
  mutable InternedName m_namespaceUri;  // null until namespaceURI() ran
  AttributeList m_attributes;
};

}  // namespace Parsers

// ElementTokens.h - the local and namespace indexes of DOM elements and attributes, computed
// once per node and kept in the node's caches, from which the import forms element tokens.
#pragma once

#include <cstdint>
#include <string>

namespace Parsers {
class BasicAttribute;
class Element;
}  // namespace Parsers

namespace ql {

// The row of the element's local name, -1 (not in the table) or -2 (empty name).
std::int32_t ElementLocalId(const Parsers::Element& element);
// The row of the URI the element's prefix is bound to, -1 or -2 (no URI).
std::int32_t ElementNamespaceId(Parsers::Element& element);
std::int32_t AttributeLocalId(Parsers::BasicAttribute& attribute);
// An unprefixed attribute takes its owner element's namespace, so an unprefixed val on
// w:jc counts as w:val; the prefix xmlns is bound by nothing.
std::int32_t AttributeNamespaceId(Parsers::BasicAttribute& attribute);
// The URI of the attribute's namespace: the one it keeps, else its owner's when it takes
// its owner's namespace; null when neither is known yet.
const std::u16string* AttributeNamespaceUri(const Parsers::BasicAttribute& attribute);

}  // namespace ql

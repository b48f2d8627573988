// MarkupCompatibility.h - namespace scopes of elements, the markup-compatibility rewrite of a
// parsed part, and the prefix questions the import handlers ask.
// The rewrite replaces every mc:AlternateContent by the content of the branch the filter
// supports best, before the handler walk sees the tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ooxml/NamespaceScope.h"
#include "ooxml/PartWalkState.h"

namespace Parsers {
class Element;
class Node;
}  // namespace Parsers

namespace ql {

// Resets the cursor, records the element's namespace declarations and compatibility
// attributes in its scope and leaves its other attributes in the cursor. -2 for an index
// means it is computed here.
void BeginNamespaceScope(PartWalkState& walk, Parsers::Element* element, std::int32_t localIndex,
                         std::int32_t namespaceIndex);
// Rewrites the subtree under node. Works in a loop over the tree, not by recursion.
void PreprocessMarkupCompatibility(PartWalkState& walk, Parsers::Node& node);
// Splits the value of the cursor's current attribute at its first ':': the local part, and
// the namespace bound to the prefix (-2 without a prefix, -1 when nothing binds it or the
// URI is unknown).
std::int32_t ResolveQNameValue(PartWalkState& walk, std::u16string& local);
// The declarations in scope at the element, the innermost winning.
void CollectScopeNamespaces(const Parsers::Element& element, NamespaceMap& out);
// A namespace declaration and the element that makes it.
struct NamespaceDeclaration {
  const Parsers::Element* element = nullptr;
  std::u16string key;  // "xmlns" or "xmlns:" and the prefix
  NamespaceBinding binding;
};
// The declarations made on the element and on each of its ancestors: the element's own
// first, then outward, each element's in key order.
void CollectNamespaceDeclarations(const Parsers::Element& element, std::vector<NamespaceDeclaration>& out);
// The ignorable prefixes in scope at the element, the innermost winning.
void CollectIgnorableNamespaces(const Parsers::Element& element, NamespaceMap& out);
// Removes every child node, or without `remove` hides each from the pull reader.
void DiscardChildren(Parsers::Element& element, bool remove);
// As above; children hidden while a walk runs are shown again when that walk ends.
void DiscardChildren(PartWalkState& walk, Parsers::Element& element, bool remove);
// Clears the visited and hidden marks of the node and everything under it, so that a kept
// tree can be walked again. Walks leave no marks of their own behind (hidden children are
// shown again as the walk ends), so this sweeps only where marks were made outside a walk.
void ClearSkipMarks(Parsers::Node& node);
// The keys "xmlns:" + prefix of a whitespace-separated prefix list; returns their number.
std::uint32_t SplitPrefixList(std::u16string_view value, std::vector<std::u16string>& keys);

}  // namespace ql

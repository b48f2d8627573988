// NamespaceScope.h - one element's namespace declarations and markup-compatibility prefixes,
// and the store that owns the scopes of the parts being read.
// An element reaches its scope through the first entry of its user slots; scopes live in the
// store until the part reader that parsed the element's part cuts the store back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Parsers {
class BasicAttribute;
class Element;
}  // namespace Parsers

namespace ql {

struct NamespaceBinding {
  std::u16string uri;
  std::int32_t namespaceIndex = -1;  // -1: the URI is not in the namespace table

  friend bool operator==(const NamespaceBinding&, const NamespaceBinding&) = default;
};

// Keyed by the declaration's qualified name: "xmlns" for the default namespace, "xmlns:"
// and the prefix otherwise; ordered by code units.
using NamespaceMap = std::map<std::u16string, NamespaceBinding>;

struct NamespaceScope {
  Parsers::Element* element = nullptr;
  std::int32_t storyKind = 0;
  // The element's attributes after filtering, once a story part's first walk has taken the
  // declarations and compatibility attributes out; none until then.
  std::optional<std::vector<Parsers::BasicAttribute*>> storedAttributes;
  std::unique_ptr<NamespaceMap> bindings;
  Parsers::Element* bindingsLink = nullptr;  // nearest ancestor whose scope has bindings
  std::unique_ptr<NamespaceMap> ignorable;
  Parsers::Element* ignorableLink = nullptr;  // nearest ancestor whose scope has an ignorable map
  std::unique_ptr<NamespaceMap> mustUnderstand;
  std::unique_ptr<NamespaceMap> required;  // the Requires list of an mc:Choice
};

class ScopeStore {
public:
  std::size_t Size() const noexcept { return m_scopes.size(); }
  // Makes the element's scope and points its first user slot at it.
  NamespaceScope& Create(Parsers::Element& element, std::int32_t storyKind);
  // Discards the scopes made after the store held `size` of them. Their elements must be
  // gone, or be about to go, with their trees.
  void CutBack(std::size_t size) noexcept;

  // Elements whose scope the markup-compatibility pass has built; emptied after each pass.
  std::unordered_set<const Parsers::Element*> built;
  // For elements already asked about: the nearest element, itself or an ancestor, whose
  // scope has bindings (or an ignorable map); null when there is none. Scopes are built
  // ancestors first, so an answer stays right until the tree changes shape; it is
  // forgotten at each pass, each walk and each rewritten AlternateContent, so that a
  // search up a deep tree is made once and not once per element.
  std::unordered_map<const Parsers::Element*, Parsers::Element*> bindingsHolder;
  std::unordered_map<const Parsers::Element*, Parsers::Element*> ignorableHolder;
  void ForgetHolders() noexcept {
    bindingsHolder.clear();
    ignorableHolder.clear();
  }

private:
  std::vector<std::unique_ptr<NamespaceScope>> m_scopes;
};

// The element's scope, or null.
NamespaceScope* ElementScope(const Parsers::Element& element) noexcept;

}  // namespace ql

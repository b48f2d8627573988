// MarkupCompatibility.cpp - namespace scopes, the AlternateContent rewrite and prefix lookups.
#include "ooxml/MarkupCompatibility.h"

#include <algorithm>

#include "frame/Errors.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/NameTables.h"
#include "parsers/Element.h"

namespace ql {
namespace {

constexpr std::u16string_view kXmlns = u"xmlns";
constexpr std::u16string_view kXmlnsColon = u"xmlns:";

enum class ScopeMap { Ignorable, MustUnderstand, Required };

bool IsStoryPart(std::uint32_t partKind) {
  return partKind == kPartStoryFirstPass || partKind == kPartStorySecondPass || partKind == kPartFootnotePrescan;
}

bool IsMc(Parsers::Element& element, std::int32_t localIndex) {
  return ElementLocalId(element) == localIndex && ElementNamespaceId(element) == kNs_mc;
}

// The nearest element, from `element` itself upward, whose scope has the map that `has`
// tests for; every element passed on the way learns the answer too.
template <class Has>
Parsers::Element* Holder(std::unordered_map<const Parsers::Element*, Parsers::Element*>& known,
                         Parsers::Element* element, Has has) {
  std::vector<Parsers::Element*> passed;
  Parsers::Element* found = nullptr;
  for (Parsers::Element* e = element; e != nullptr; e = e->parentElement()) {
    if (const auto it = known.find(e); it != known.end()) {
      found = it->second;
      break;
    }
    const NamespaceScope* scope = ElementScope(*e);
    if (scope != nullptr && has(*scope)) {
      found = e;
      break;
    }
    passed.push_back(e);
  }
  for (Parsers::Element* e : passed) known[e] = found;
  return found;
}

bool HasBindings(const NamespaceScope& s) { return s.bindings != nullptr; }
bool HasIgnorable(const NamespaceScope& s) { return s.ignorable != nullptr; }

Parsers::Element* BindingsHolder(PartWalkState& walk, Parsers::Element* element) {
  return Holder(walk.scopes.bindingsHolder, element, HasBindings);
}

NamespaceScope& ScopeOf(PartWalkState& walk, Parsers::Element& element) {
  NamespaceScope* scope = ElementScope(element);
  return scope != nullptr ? *scope : walk.scopes.Create(element, *walk.storyKind);
}

// The bindings that hold `key`, searched from the element outward along the bindings links.
const NamespaceBinding* FindBinding(PartWalkState& walk, Parsers::Element* element, const std::u16string& key) {
  for (Parsers::Element* e = BindingsHolder(walk, element); e != nullptr; e = ElementScope(*e)->bindingsLink) {
    const NamespaceMap& bindings = *ElementScope(*e)->bindings;
    if (const auto it = bindings.find(key); it != bindings.end()) return &it->second;
  }
  return nullptr;
}

void ClassifyAttribute(AttributeRecord& record, Parsers::BasicAttribute& attribute) {
  record.attribute = &attribute;
  record.kind = kAttributeOrdinary;
  record.prefixed = false;
  record.namespaceUri = {};
  record.value.clear();
  record.qualifiedName.clear();
  record.localIndex = AttributeLocalId(attribute);
  // The xml prefix is bound by definition and these three take its namespace below: a
  // search up the tree for a declaration that may not exist would be wasted.
  const std::u16string_view local = attribute.localName();
  const std::u16string_view prefix = attribute.prefix();
  const bool xmlAttribute = prefix == u"xml" && (local == u"space" || local == u"base" || local == u"lang");
  record.namespaceIndex = xmlAttribute ? kNs_xml : AttributeNamespaceId(attribute);
  if (record.localIndex == kNoName) {
    record.kind = kAttributeDrop;
    return;
  }
  record.value = attribute.value();
  // Only a name beginning with "xml" can be a declaration or an xml: attribute by its text,
  // so the qualified name is built (in the record's own storage, which the cursor keeps from
  // element to element) for those and for an xmlns local name alone: the other attributes of
  // every element are classified without it.
  const std::u16string_view head = prefix.empty() ? local : prefix;
  const bool xmlLike = !head.empty() && head.front() == u'x';
  if (xmlLike || record.localIndex == kAttr_xmlns) {
    if (prefix.empty()) {
      record.qualifiedName.assign(local);
    } else {
      record.qualifiedName.assign(prefix).append(1, u':').append(local);
    }
  }
  const std::u16string& name = record.qualifiedName;
  if (record.namespaceIndex == kNs_mc) {
    switch (record.localIndex) {
      case kAttr_Ignorable: record.kind = kAttributeIgnorable; break;
      case kAttr_MustUnderstand: record.kind = kAttributeMustUnderstand; break;
      case kAttr_Requires: record.kind = kAttributeRequires; break;
      default: record.kind = kAttributeDrop; break;
    }
  } else {
    if (record.namespaceIndex >= 0 && record.namespaceIndex < static_cast<std::int32_t>(kNamespaceCount)) {
      // A row is found only by its exact URI, so the table gives the URI without resolving
      // the owner's namespace for every element that has attributes.
      record.namespaceUri = std::u16string_view(kNamespaces[record.namespaceIndex].uri, kNamespaces[record.namespaceIndex].length);
    } else if (const std::u16string* uri = AttributeNamespaceUri(attribute)) {
      record.namespaceUri = *uri;
    }
    if (record.localIndex == kAttr_xmlns) {
      record.kind = kAttributeNamespaceDeclaration;
    } else if (xmlLike && (name == kXmlns || (name.size() >= 7 && name.starts_with(kXmlnsColon)))) {
      record.localIndex = kAttr_xmlns;
      attribute.setOoxmlNameIndex(static_cast<std::uint32_t>(kAttr_xmlns));
      record.kind = kAttributeNamespaceDeclaration;
      record.prefixed = name.size() > 6;
    } else if (xmlLike && name.size() > 4 && name.starts_with(u"xml:")) {
      const std::u16string_view rest = std::u16string_view(name).substr(4);
      if (rest == u"space" || rest == u"base" || rest == u"lang") {
        record.localIndex = FindAttributeName(rest);
        record.namespaceIndex = kNs_xml;
        record.namespaceUri = std::u16string_view(kNamespaces[kNs_xml].uri, kNamespaces[kNs_xml].length);
        attribute.setOoxmlNameIndex(static_cast<std::uint32_t>(record.localIndex));
        attribute.setOoxmlNamespaceIndex(static_cast<std::uint32_t>(kNs_xml));
        record.prefixed = true;
      }
    }
    // A name outside the table is never presented, whatever its namespace.
    if (record.kind == kAttributeOrdinary && record.localIndex == kNotInTable) record.namespaceIndex = kNotInTable;
  }
  // The local name is not empty here, so neither is the qualified name; it is longer than
  // the local name exactly when there is a prefix.
  if (!record.prefixed && record.kind != kAttributeDrop && record.kind != kAttributeNamespaceDeclaration) {
    if (!prefix.empty()) {
      record.prefixed = true;
    } else if (record.kind == kAttributeOrdinary && record.localIndex == kAttr_Requires) {
      record.kind = kAttributeRequires;
    }
  }
}

void RegisterNamespaceDeclaration(PartWalkState& walk, Parsers::Element& element, const std::u16string& key,
                                  const std::u16string& uri, std::int32_t namespaceIndex) {
  NamespaceScope& scope = ScopeOf(walk, element);
  if (!scope.bindings) {
    scope.bindings = std::make_unique<NamespaceMap>();
    scope.bindingsLink = BindingsHolder(walk, element.parentElement());
    walk.scopes.bindingsHolder[&element] = &element;
  }
  NamespaceBinding& binding = (*scope.bindings)[key];
  binding.uri = uri;
  binding.namespaceIndex = namespaceIndex;
}

void RecordPrefixes(PartWalkState& walk, Parsers::Element& element, const std::u16string& value, ScopeMap which) {
  std::vector<std::u16string> keys;
  if (SplitPrefixList(value, keys) == 0) return;
  NamespaceScope& scope = ScopeOf(walk, element);
  std::unique_ptr<NamespaceMap>& target = which == ScopeMap::Ignorable        ? scope.ignorable
                                          : which == ScopeMap::MustUnderstand ? scope.mustUnderstand
                                                                              : scope.required;
  if (!target) {
    target = std::make_unique<NamespaceMap>();
    if (which == ScopeMap::Ignorable) {
      scope.ignorableLink = Holder(walk.scopes.ignorableHolder, element.parentElement(), HasIgnorable);
      walk.scopes.ignorableHolder[&element] = &element;
    }
  }
  for (Parsers::Element* e = BindingsHolder(walk, &element); !keys.empty() && e != nullptr;) {
    const NamespaceScope* s = ElementScope(*e);
    std::erase_if(keys, [&](const std::u16string& key) {
      if (target->contains(key)) return false;
      const auto it = s->bindings->find(key);
      if (it == s->bindings->end()) return false;
      target->emplace(key, it->second);
      return true;
    });
    e = s->bindingsLink;
  }
  // A branch that requires a prefix nobody declares must never be chosen.
  if (which == ScopeMap::Required && !keys.empty()) target->emplace(keys.front(), NamespaceBinding{u"", kNotInTable});
}

// Builds the scopes of the element and of every ancestor not built yet in this pass,
// outermost first.
void EnsureElementScopes(PartWalkState& walk, Parsers::Element& element) {
  std::vector<Parsers::Element*> chain;
  for (Parsers::Element* e = &element; e != nullptr && !walk.scopes.built.contains(e); e = e->parentElement()) {
    chain.push_back(e);
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    BeginNamespaceScope(walk, *it, kNoName, kNoName);
    walk.scopes.built.insert(*it);
  }
}

// The declarations written on `from` that `to` does not make itself are copied onto `to`, so
// that content moved out of a compatibility element keeps the namespaces it was written in.
void CopyMissingDeclarations(const Parsers::Element& from, Parsers::Element& to) {
  std::vector<const Parsers::BasicAttribute*> declarations;
  for (const Parsers::BasicAttribute& a : from.attributes()) {
    const bool isDefault = a.prefix().empty() && a.localName() == kXmlns;
    if ((isDefault || a.prefix() == kXmlns) && to.findAttribute(a.localName(), a.prefix()) == nullptr) {
      declarations.push_back(&a);
    }
  }
  for (const Parsers::BasicAttribute* a : declarations) to.setPrefixedAttribute(a->localName(), a->prefix(), a->value());
}

std::uint32_t BranchScore(const Parsers::Element& branch) {
  const NamespaceScope* scope = ElementScope(branch);
  if (scope == nullptr || !scope->required || scope->required->empty()) return 0;
  std::uint32_t sum = 0;
  for (const auto& [key, binding] : *scope->required) {
    if (binding.namespaceIndex < 0 || kNamespaces[binding.namespaceIndex].weight == 0) return 0;
    sum += kNamespaces[binding.namespaceIndex].weight;
  }
  return sum / static_cast<std::uint32_t>(scope->required->size());
}

// Replaces an mc:AlternateContent by the content of its best branch; returns the node the
// pass goes on with.
Parsers::Node* SelectAlternateContent(PartWalkState& walk, Parsers::Node& parent, Parsers::Element& alternate) {
  Parsers::Node* const next = alternate.nextSibling();
  if (ElementNamespaceId(alternate) != kNs_mc) return next;
  std::size_t scopeCount = walk.scopes.Size();
  if (!alternate.hasChildNodes()) {
    parent.removeChild(&alternate);
    return next;
  }
  std::vector<Parsers::Element*> branches;
  Parsers::Element* fallback = nullptr;
  for (Parsers::Node* c = alternate.firstChild(); c != nullptr; c = c->nextSibling()) {
    if (c->nodeType() != Parsers::NodeType::Element) continue;
    auto& e = static_cast<Parsers::Element&>(*c);
    if (IsMc(e, kEl_Choice)) {
      branches.push_back(&e);
    } else if (fallback == nullptr && IsMc(e, kEl_Fallback)) {
      fallback = &e;
    }
  }
  Parsers::Element* chosen = fallback;
  if (!branches.empty()) {
    if (Parsers::Element* p = alternate.parentElement()) EnsureElementScopes(walk, *p);
    // The AlternateContent's own scope and its branches' go with them: the content taken
    // out carries copies of the declarations it needs.
    scopeCount = walk.scopes.Size();
    BeginNamespaceScope(walk, &alternate, kNoName, kNoName);
    Parsers::Element* winner = nullptr;
    std::uint32_t best = 0;
    for (Parsers::Element* branch : branches) {
      BeginNamespaceScope(walk, branch, kNoName, kNoName);
      if (const std::uint32_t score = BranchScore(*branch); score > best) {
        best = score;
        winner = branch;
      }
    }
    // A branch that needs only VML is worth less than the fallback written beside it.
    if (winner != nullptr && !(best == 10 && fallback != nullptr)) chosen = winner;
  }
  Parsers::Node* const before = alternate.previousSibling();
  if (chosen != nullptr) {
    for (Parsers::Node* c = chosen->firstChild(); c != nullptr; c = c->nextSibling()) {
      if (c->nodeType() != Parsers::NodeType::Element) continue;
      CopyMissingDeclarations(*chosen, static_cast<Parsers::Element&>(*c));
      CopyMissingDeclarations(alternate, static_cast<Parsers::Element&>(*c));
    }
    while (Parsers::Node* c = chosen->firstChild()) {
      if (!chosen->moveChild(c, &parent, &alternate)) ThrowInternalError();
    }
  }
  walk.scopes.built.erase(&alternate);
  for (Parsers::Element* branch : branches) walk.scopes.built.erase(branch);
  parent.removeChild(&alternate);
  walk.scopes.CutBack(scopeCount);
  walk.scopes.ForgetHolders();  // the tree has changed shape
  // Measured from the node before: a moved text node may have merged into it.
  return before != nullptr ? before->nextSibling() : parent.firstChild();
}

void CollectChain(const Parsers::Element& element, NamespaceMap& out, bool ignorable) {
  out.clear();
  const auto mapOf = [ignorable](const NamespaceScope& s) {
    return ignorable ? s.ignorable.get() : s.bindings.get();
  };
  const Parsers::Element* e = &element;
  const NamespaceScope* scope = ElementScope(*e);
  while (scope == nullptr || mapOf(*scope) == nullptr) {
    e = e->parentElement();
    if (e == nullptr) return;
    scope = ElementScope(*e);
  }
  std::vector<const NamespaceMap*> chain;
  while (scope != nullptr && mapOf(*scope) != nullptr) {
    chain.push_back(mapOf(*scope));
    const Parsers::Element* link = ignorable ? scope->ignorableLink : scope->bindingsLink;
    scope = link != nullptr ? ElementScope(*link) : nullptr;
  }
  out = *chain.back();
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    for (const auto& [key, binding] : **it) out.insert_or_assign(key, binding);
  }
}

}  // namespace

std::uint32_t SplitPrefixList(std::u16string_view value, std::vector<std::u16string>& keys) {
  keys.clear();
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] <= 32) ++i;
    const std::size_t start = i;
    while (i < value.size() && value[i] > 32) ++i;
    if (i > start) keys.push_back(std::u16string(kXmlnsColon).append(value.substr(start, i - start)));
  }
  return static_cast<std::uint32_t>(keys.size());
}

void BeginNamespaceScope(PartWalkState& walk, Parsers::Element* element, std::int32_t localIndex,
                         std::int32_t namespaceIndex) {
  AttributeCursor& cursor = walk.cursor;
  cursor.Reset();
  if (element == nullptr) return;
  cursor.element = element;
  cursor.elementLocalIndex = localIndex == kNoName ? ElementLocalId(*element) : localIndex;
  cursor.elementNamespaceIndex = namespaceIndex == kNoName ? ElementNamespaceId(*element) : namespaceIndex;

  NamespaceScope* scope = ElementScope(*element);
  std::size_t n = 0;
  const auto add = [&](Parsers::BasicAttribute& attribute) {
    if (cursor.records.size() <= n) cursor.records.resize(n + 1);
    ClassifyAttribute(cursor.records[n++], attribute);
  };
  if (scope != nullptr && scope->storedAttributes) {
    for (Parsers::BasicAttribute* a : *scope->storedAttributes) add(*a);
  } else {
    for (Parsers::BasicAttribute& a : element->attributes()) add(a);
  }

  const bool isChoice = cursor.elementLocalIndex == kEl_Choice && cursor.elementNamespaceIndex == kNs_mc;
  bool removed = false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    AttributeRecord& r = cursor.records[i];
    if (r.kind == kAttributeNamespaceDeclaration) {
      const std::int32_t index = FindNamespace(r.value);
      RegisterNamespaceDeclaration(walk, *element, r.qualifiedName, r.value, index < 0 ? kNotInTable : index);
      removed = true;
      continue;
    }
    if (r.kind == kAttributeDrop) {
      removed = true;
      continue;
    }
    if (r.kind == kAttributeRequires && !isChoice) r.kind = kAttributeOrdinary;
    if (kept != i) std::swap(cursor.records[kept], r);
    ++kept;
  }
  n = kept;
  kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    AttributeRecord& r = cursor.records[i];
    switch (r.kind) {
      case kAttributeIgnorable: RecordPrefixes(walk, *element, r.value, ScopeMap::Ignorable); removed = true; continue;
      case kAttributeMustUnderstand: RecordPrefixes(walk, *element, r.value, ScopeMap::MustUnderstand); removed = true; continue;
      case kAttributeRequires: RecordPrefixes(walk, *element, r.value, ScopeMap::Required); removed = true; continue;
      default: break;
    }
    if (kept != i) std::swap(cursor.records[kept], r);
    ++kept;
  }
  cursor.count = static_cast<std::uint32_t>(kept);
  if (removed && IsStoryPart(walk.partKind)) {
    std::vector<Parsers::BasicAttribute*> stored;
    stored.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) stored.push_back(cursor.records[i].attribute);
    ScopeOf(walk, *element).storedAttributes = std::move(stored);
  }
}

void PreprocessMarkupCompatibility(PartWalkState& walk, Parsers::Node& node) {
  walk.scopes.ForgetHolders();
  Parsers::Node* parent = &node;
  Parsers::Node* child = node.firstChild();
  for (;;) {
    while (child == nullptr) {  // this parent's children are done: on to its next sibling
      if (parent == &node) return;
      child = parent->nextSibling();
      parent = parent->parent();
    }
    if (child->nodeType() != Parsers::NodeType::Element) {
      child = child->nextSibling();
      continue;
    }
    auto& e = static_cast<Parsers::Element&>(*child);
    const std::int32_t local = ElementLocalId(e);
    if (local == kNoName) {
      child = e.nextSibling();
      parent->removeChild(&e);
    } else if (local == kNotInTable) {
      DiscardChildren(e, true);
      child = e.nextSibling();
    } else if (local == kEl_AlternateContent) {
      child = SelectAlternateContent(walk, *parent, e);
    } else if (e.hasChildNodes()) {
      parent = &e;
      child = e.firstChild();
    } else {
      child = e.nextSibling();
    }
  }
}

std::int32_t ResolveQNameValue(PartWalkState& walk, std::u16string& local) {
  const AttributeCursor& cursor = walk.cursor;
  if (cursor.current == nullptr) {
    local.clear();
    return kNoName;
  }
  const std::u16string& value = cursor.current->value;
  const std::size_t colon = value.find(u':');
  if (colon == std::u16string::npos || colon == 0) {
    local = value;
    return kNoName;
  }
  local = value.substr(colon + 1);
  const std::u16string key = std::u16string(kXmlnsColon).append(value, 0, colon);
  const NamespaceBinding* binding = FindBinding(walk, cursor.element, key);
  return binding != nullptr ? binding->namespaceIndex : kNotInTable;
}

void CollectScopeNamespaces(const Parsers::Element& element, NamespaceMap& out) { CollectChain(element, out, false); }

void CollectNamespaceDeclarations(const Parsers::Element& element, std::vector<NamespaceDeclaration>& out) {
  out.clear();
  for (const Parsers::Element* e = &element; e != nullptr; e = e->parentElement()) {
    const NamespaceScope* scope = ElementScope(*e);
    if (scope == nullptr || scope->bindings == nullptr) continue;
    for (const auto& [key, binding] : *scope->bindings) out.push_back({e, key, binding});
  }
}

void CollectIgnorableNamespaces(const Parsers::Element& element, NamespaceMap& out) { CollectChain(element, out, true); }

void DiscardChildren(Parsers::Element& element, bool remove) {
  if (remove) {
    while (Parsers::Node* c = element.firstChild()) element.removeChild(c);
    return;
  }
  for (Parsers::Node* c = element.firstChild(); c != nullptr; c = c->nextSibling()) c->setHidden(true);
}

void DiscardChildren(PartWalkState& walk, Parsers::Element& element, bool remove) {
  // Recorded only inside a walk, whose tree lives until the walk has shown them again.
  if (!remove && walk.runningWalks != 0 && element.hasChildNodes()) walk.hiddenParents.push_back(&element);
  DiscardChildren(element, remove);
}

void ClearSkipMarks(Parsers::Node& node) {
  // The common case: walks leave no marks (the reader sets none, and the children a walk
  // hides are shown again as it ends), so most trees have no mark at all and the pass over
  // every node (cold in the cache by now) is saved.
  if (!Parsers::Node::anyMarked()) return;
  Parsers::Node* n = &node;
  for (;;) {
    n->setVisited(false);
    n->setHidden(false);
    if (n->firstChild() != nullptr) {
      n = n->firstChild();
      continue;
    }
    while (n != &node && n->nextSibling() == nullptr) n = n->parent();
    if (n == &node) return;
    n = n->nextSibling();
  }
}

}  // namespace ql

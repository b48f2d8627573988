// NamespaceScope.cpp - the scope store and the way from an element to its scope.
#include "ooxml/NamespaceScope.h"

#include "parsers/Element.h"

namespace ql {

NamespaceScope& ScopeStore::Create(Parsers::Element& element, std::int32_t storyKind) {
  auto scope = std::make_unique<NamespaceScope>();
  scope->element = &element;
  scope->storyKind = storyKind;
  std::vector<void*>& slots = element.userSlots();
  // Slot 0 is the scope's place, so it is added only when the list is empty.
  if (slots.empty()) slots.push_back(nullptr);
  m_scopes.push_back(std::move(scope));
  // The slot borrows the heap object, whose address stays the same when the vector reallocates;
  // m_scopes remains the owner.
  slots[0] = m_scopes.back().get();
  return *m_scopes.back();
}

void ScopeStore::CutBack(std::size_t size) noexcept {
  // Without the test, a larger size would make resize append null scopes.
  if (size < m_scopes.size()) m_scopes.resize(size);
}

NamespaceScope* ElementScope(const Parsers::Element& element) noexcept {
  const std::vector<void*>* slots = element.userSlotsIfAny();
  return slots == nullptr || slots->empty() ? nullptr : static_cast<NamespaceScope*>((*slots)[0]);
}

}  // namespace ql

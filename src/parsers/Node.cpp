// Node.cpp - tree links, teardown and the tree operations shared by all node kinds.
#include "parsers/Node.h"

#include "parsers/CharacterData.h"
#include "parsers/Element.h"

namespace Parsers {
namespace {

bool isText(const Node* n) noexcept { return n != nullptr && n->nodeType() == NodeType::Text; }

// True when candidate is node or one of node's ancestors.
bool isSelfOrAncestor(const Node* candidate, const Node* node) noexcept {
  for (const Node* a = node; a != nullptr; a = a->parent())
    if (a == candidate) return true;
  return false;
}

}  // namespace

std::u16string_view namespaceName(std::uint32_t id) noexcept {
  static constexpr std::u16string_view kNames[] = {u"html", u"mathml", u"svg", u"xlink", u"xml", u"xmlns"};
  return id < std::size(kNames) ? kNames[id] : std::u16string_view();
}

Node::~Node() { releaseChildren(); }

// Frees the subtree in a loop: a child that dies here hands its own children to the loop
// first (spliced in front of its next sibling), so no destructor ever meets a child.
void Node::releaseChildren() noexcept {
  std::shared_ptr<Node> chain = std::move(m_firstChild);
  m_lastChild = nullptr;
  while (chain) {
    Node* n = chain.get();
    n->m_parent = nullptr;
    n->m_previous = nullptr;
    std::shared_ptr<Node> rest = std::move(n->m_next);
    if (chain.use_count() == 1 && n->m_firstChild) {
      n->m_lastChild->m_next = std::move(rest);
      rest = std::move(n->m_firstChild);
      n->m_lastChild = nullptr;
    }
    chain = std::move(rest);
  }
}

const std::u16string& Node::getName() const { return m_name.str(); }

Element* Node::parentElement() const noexcept {
  return m_parent != nullptr && m_parent->nodeType() == NodeType::Element ? static_cast<Element*>(m_parent) : nullptr;
}

std::size_t Node::childCount() const noexcept {
  std::size_t n = 0;
  for (const Node* c = firstChild(); c != nullptr; c = c->nextSibling()) ++n;
  return n;
}

std::shared_ptr<Node> Node::sharedFromParent() const {
  if (m_parent == nullptr) return {};
  return m_previous != nullptr ? m_previous->m_next : m_parent->m_firstChild;
}

std::vector<void*>& Node::userSlots() {
  if (!m_userSlots) m_userSlots = std::make_unique<std::vector<void*>>();
  return *m_userSlots;
}

std::shared_ptr<Node>* Node::owningLink() noexcept {
  if (m_parent == nullptr) return nullptr;
  return m_previous != nullptr ? &m_previous->m_next : &m_parent->m_firstChild;
}

void Node::link(std::shared_ptr<Node> child, Node* previous) {
  Node* c = child.get();
  c->m_parent = this;
  c->m_previous = previous;
  std::shared_ptr<Node>& slot = previous != nullptr ? previous->m_next : m_firstChild;
  c->m_next = std::move(slot);
  if (c->m_next)
    c->m_next->m_previous = c;
  else
    m_lastChild = c;
  slot = std::move(child);
}

void Node::placeChild(std::shared_ptr<Node> child, Node* refChild) {
  Node* before = refChild != nullptr ? refChild->m_previous : m_lastChild;
  if (isText(child.get()) && isText(before)) {
    static_cast<CharacterData*>(before)->data() += static_cast<const CharacterData*>(child.get())->data();
    return;
  }
  link(std::move(child), before);
}

// A node that already has a parent is owned there: it is refused rather than linked twice.
void Node::attachChild(std::shared_ptr<Node> child, Node* parent) {
  if (!child || parent == nullptr || !parent->canHaveChildren() || child->m_parent != nullptr) return;
  if (isSelfOrAncestor(child.get(), parent)) return;
  parent->placeChild(std::move(child), nullptr);
}

void Node::appendChild(Node* child) {
  // An attached node, or the root of the tree this node is in, belongs to someone else:
  // wrapping it in a second owner would free it twice.
  if (child == nullptr || child->m_parent != nullptr || isSelfOrAncestor(child, this)) return;
  attachChild(std::shared_ptr<Node>(child), this);
}

void Node::appendNewChild(std::shared_ptr<Node> child) {
  if (!child || !canHaveChildren() || child->m_parent != nullptr || child.get() == this) return;
  placeChild(std::move(child), nullptr);
}

void Node::insertBefore(std::shared_ptr<Node> child, Node* refChild) {
  if (!child || !canHaveChildren() || child->m_parent != nullptr || isSelfOrAncestor(child.get(), this)) return;
  if (refChild != nullptr && refChild->m_parent != this) return;
  placeChild(std::move(child), refChild);
}

void Node::insertCharacter(char16_t c) {
  if (!canHaveChildren()) return;
  if (isText(m_lastChild)) {
    static_cast<CharacterData*>(m_lastChild)->data().push_back(c);
    return;
  }
  link(std::make_shared<TextNode>(std::u16string(1, c)), m_lastChild);
}

void Node::insertCharacterBefore(char16_t c, const std::shared_ptr<Node>& refChild) {
  if (!canHaveChildren() || (refChild && refChild->m_parent != this)) return;
  placeChild(std::make_shared<TextNode>(std::u16string(1, c)), refChild.get());
}

std::shared_ptr<Node> Node::detachChild(Node* child, Node* parent) {
  if (child == nullptr || parent == nullptr || !parent->canHaveChildren() || child->m_parent != parent) return {};
  std::shared_ptr<Node>* slot = child->owningLink();
  std::shared_ptr<Node> owned = std::move(*slot);
  *slot = std::move(child->m_next);
  if (*slot)
    (*slot)->m_previous = child->m_previous;
  else
    parent->m_lastChild = child->m_previous;
  child->m_parent = nullptr;
  child->m_previous = nullptr;
  return owned;
}

bool Node::removeChild(Node* child) { return detachChild(child, this) != nullptr; }

bool Node::moveChild(Node* child, Node* newParent, Node* before) {
  if (child == nullptr || newParent == nullptr || child->m_parent != this) return false;
  if (before != nullptr && before->m_parent != newParent) return false;
  // A parent that cannot hold the child would drop it once detached.
  if (!newParent->canHaveChildren() || isSelfOrAncestor(child, newParent)) return false;
  if (before == child) before = child->nextSibling();  // moving a node before itself keeps its place
  newParent->placeChild(detachChild(child, this), before);
  return true;
}

void Node::moveChildrenTo(const std::shared_ptr<Node>& from, Node* newParent) {
  // Moving children under one of themselves would detach that child and then drop it.
  if (!from || newParent == nullptr || !newParent->canHaveChildren() || isSelfOrAncestor(from.get(), newParent))
    return;
  while (Node* child = from->firstChild()) newParent->placeChild(detachChild(child, from.get()), nullptr);
}

}  // namespace Parsers

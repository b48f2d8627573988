// Node.cpp - tree links, teardown and the tree operations shared by all node kinds.
#include "parsers/Node.h"

#include <atomic>
#include <unordered_map>

#include "parsers/CharacterData.h"
#include "parsers/Document.h"
#include "parsers/DocumentType.h"
#include "parsers/Element.h"
#include "parsers/NamespaceLookupCache.h"
#include "parsers/NodeArena.h"
#include "parsers/Serializer.h"
#include "parsers/XmlDeclaration.h"

namespace Parsers {
namespace {

// Visited and hidden marks on live nodes, all trees and threads together. It only has to be
// exact at zero: any other value just sends a clearing pass over its tree.
std::atomic<std::ptrdiff_t> g_marks{0};

// The user slots of the nodes that have any, by node; trees on several threads share it.
// Never destroyed, since nodes kept in statics may die after it would have.
// Held only for one lookup of the map; a spin lock, as not every toolchain the library builds
// with has std::mutex.
class SlotLock {
 public:
  void lock() noexcept {
    while (m_held.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() noexcept { m_held.clear(std::memory_order_release); }

 private:
  std::atomic_flag m_held = ATOMIC_FLAG_INIT;
};

class SlotGuard {
 public:
  explicit SlotGuard(SlotLock& lock) noexcept : m_lock(lock) { m_lock.lock(); }
  ~SlotGuard() { m_lock.unlock(); }
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;

 private:
  SlotLock& m_lock;
};

struct SlotTable {
  SlotLock lock;
  std::unordered_map<const Node*, std::unique_ptr<std::vector<void*>>> slots;
};

SlotTable& Slots() {
  static SlotTable* const table = new SlotTable();
  return *table;
}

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

bool Node::anyMarked() noexcept { return g_marks.load(std::memory_order_relaxed) != 0; }

void Node::countMark(bool set) noexcept { g_marks.fetch_add(set ? 1 : -1, std::memory_order_relaxed); }

void Node::forgetMarks() noexcept { g_marks.fetch_sub(m_visited + m_hidden, std::memory_order_relaxed); }

void NodeDeleter::operator()(Node* node) const noexcept {
  if (node == nullptr) return;
  switch (node->nodeType()) {
    case NodeType::Element: delete static_cast<Element*>(node); return;
    case NodeType::Text: delete static_cast<TextNode*>(node); return;
    case NodeType::Comment: delete static_cast<Comment*>(node); return;
    case NodeType::Document: delete static_cast<Document*>(node); return;
    case NodeType::DocumentType: delete static_cast<DocumentType*>(node); return;
    case NodeType::XmlDeclaration: delete static_cast<XmlDeclaration*>(node); return;
  }
}

// Frees the subtree in a loop, in document order: a child that dies here hands its own
// children to the loop first, and the siblings after it wait on a stack, so no destructor
// ever meets a child. The stack spares a visit to each parent's last child (far off in a
// large part, where a node's subtree lies between them); when it cannot grow, the waiting
// siblings are linked behind that last child instead.
void Node::releaseChildren() noexcept {
  const NodeArena::ReleaseScope releases;
  std::shared_ptr<Node> chain = std::move(m_firstChild);
  std::vector<std::shared_ptr<Node>> waiting;
  for (;;) {
    if (!chain) {
      if (waiting.empty()) return;
      chain = std::move(waiting.back());
      waiting.pop_back();
    }
    Node* n = chain.get();
    n->m_parent = nullptr;
    n->m_previous = nullptr;
    std::shared_ptr<Node> rest = std::move(n->m_next);
    if (chain.use_count() == 1 && n->m_firstChild) {
      // The last other owner may just have let go on another thread: what it did with the
      // node before must be seen here before the node's links are taken apart.
      std::atomic_thread_fence(std::memory_order_acquire);
      if (rest) {
        try {
          waiting.push_back(std::move(rest));
        } catch (...) {
          n->m_firstChild->m_previous->m_next = std::move(rest);
        }
      }
      rest = std::move(n->m_firstChild);
    }
    chain = std::move(rest);
  }
}

void Node::serialize(std::u16string& out) const { serializeTree(*this, out); }

const std::u16string& Node::nameFromTable() const {
  if (m_name.isNull() && m_type == static_cast<std::uint8_t>(NodeType::Element) && m_elementId >= 0)
    m_name = InternedName(tagName(static_cast<ElementId>(m_elementId)));
  return m_name.str();
}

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
  const Node* previous = previousSibling();
  return previous != nullptr ? previous->m_next : m_parent->m_firstChild;
}

std::vector<void*>& Node::userSlots() {
  SlotTable& table = Slots();
  const SlotGuard hold(table.lock);
  std::unique_ptr<std::vector<void*>>& slots = table.slots[this];
  if (!slots) slots = std::make_unique<std::vector<void*>>();
  m_hasUserSlots = 1;
  return *slots;
}

std::vector<void*>* Node::findUserSlots() const noexcept {
  SlotTable& table = Slots();
  const SlotGuard hold(table.lock);
  const auto it = table.slots.find(this);
  return it != table.slots.end() ? it->second.get() : nullptr;
}

void Node::dropUserSlots() noexcept {
  std::unique_ptr<std::vector<void*>> slots;  // freed outside the lock
  SlotTable& table = Slots();
  const SlotGuard hold(table.lock);
  const auto it = table.slots.find(this);
  if (it == table.slots.end()) return;
  slots = std::move(it->second);
  table.slots.erase(it);
}

void Node::link(std::shared_ptr<Node> child, Node* previous) {
  NamespaceLookupCache::invalidate();
  Node* c = child.get();
  Node* first = m_firstChild.get();
  c->m_parent = this;
  if (previous == nullptr) {
    c->m_previous = first != nullptr ? first->m_previous : c;  // the last child
    if (first != nullptr) first->m_previous = c;
    c->m_next = std::move(m_firstChild);
    m_firstChild = std::move(child);
    return;
  }
  c->m_previous = previous;
  c->m_next = std::move(previous->m_next);
  if (c->m_next)
    c->m_next->m_previous = c;
  else
    first->m_previous = c;  // c is the new last child
  previous->m_next = std::move(child);
}

void Node::placeChild(std::shared_ptr<Node> child, Node* refChild) {
  Node* before = refChild != nullptr ? refChild->previousSibling() : lastChild();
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
  attachChild(std::shared_ptr<Node>(child, NodeDeleter()), this);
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
  Node* last = lastChild();
  if (isText(last)) {
    static_cast<CharacterData*>(last)->data().push_back(c);
    return;
  }
  link(std::make_shared<TextNode>(std::u16string_view(&c, 1)), last);
}

void Node::insertCharacterBefore(char16_t c, const std::shared_ptr<Node>& refChild) {
  if (!canHaveChildren() || (refChild && refChild->m_parent != this)) return;
  placeChild(std::make_shared<TextNode>(std::u16string_view(&c, 1)), refChild.get());
}

std::shared_ptr<Node> Node::detachChild(Node* child, Node* parent) {
  if (child == nullptr || parent == nullptr || !parent->canHaveChildren() || child->m_parent != parent) return {};
  NamespaceLookupCache::invalidate();
  Node* first = parent->m_firstChild.get();
  Node* previous = child == first ? nullptr : child->m_previous;
  std::shared_ptr<Node>& slot = previous != nullptr ? previous->m_next : parent->m_firstChild;
  std::shared_ptr<Node> owned = std::move(slot);
  slot = std::move(child->m_next);
  if (slot)
    slot->m_previous = child->m_previous;  // for a first child that is the last child
  else if (previous != nullptr)
    first->m_previous = previous;  // the new last child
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

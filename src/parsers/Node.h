// Node.h - the base of every DOM node: kind, name, tree links, marks and the tree operations.
// A parent owns its children through shared pointers (first child, each next sibling); the first
// child's back link is the last child. Teardown loops, never recurses. No vtable: the node type
// selects behaviour, and a node dies as its own class (its shared pointer, or NodeDeleter).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "parsers/BinarySerializable.h"
#include "parsers/InternedName.h"
#include "parsers/NamespaceLookupCache.h"

namespace Parsers {

class Element;

enum class NodeType : std::uint32_t {
  Element = 1,
  Text = 2,
  Comment = 4,
  Document = 5,
  DocumentType = 6,
  XmlDeclaration = 7,
};

// Namespace ids of nodes and attributes: the order of the namespace-name table.
inline constexpr std::uint32_t kNamespaceHtml = 0;
inline constexpr std::uint32_t kNamespaceMathml = 1;
inline constexpr std::uint32_t kNamespaceSvg = 2;
inline constexpr std::uint32_t kNamespaceXlink = 3;
inline constexpr std::uint32_t kNamespaceXml = 4;
inline constexpr std::uint32_t kNamespaceXmlns = 5;
inline constexpr std::uint32_t kNamespaceNone = 0xFFFFFFFF;

// "html", "mathml", "svg", "xlink", "xml", "xmlns" by id; empty for any other id.
std::u16string_view namespaceName(std::uint32_t id) noexcept;

class Node : public BinarySerializable {
public:
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Appends this node's XML text (with its subtree) to out.
  void serialize(std::u16string& out) const;
  // An element's local name (filled from the element-name table for an element made from an
  // id), a document type's name; empty for the other kinds.
  const std::u16string& getName() const { return m_name.isNull() ? nameFromTable() : m_name.str(); }

  NodeType nodeType() const noexcept { return static_cast<NodeType>(m_type); }
  // Elements and documents hold children; every tree change refuses other parents.
  bool canHaveChildren() const noexcept {
    return m_type == static_cast<std::uint8_t>(NodeType::Element) ||
           m_type == static_cast<std::uint8_t>(NodeType::Document);
  }

  Node* parent() const noexcept { return m_parent; }
  Element* parentElement() const noexcept;
  Node* previousSibling() const noexcept {
    return m_parent == nullptr || m_parent->m_firstChild.get() == this ? nullptr : m_previous;
  }
  Node* nextSibling() const noexcept { return m_next.get(); }
  Node* firstChild() const noexcept { return m_firstChild.get(); }
  Node* lastChild() const noexcept { return m_firstChild ? m_firstChild->m_previous : nullptr; }
  bool hasChildNodes() const noexcept { return m_firstChild != nullptr; }
  std::size_t childCount() const noexcept;
  // Another reference to the shared pointer that owns this node in its parent; null for a
  // node that is attached nowhere.
  std::shared_ptr<Node> sharedFromParent() const;

  // A mark for callers of their own; the pull reader keeps its place without it.
  bool visited() const noexcept { return m_visited != 0; }
  void setVisited(bool visited) noexcept {
    if (m_visited == std::uint8_t(visited)) return;
    m_visited = visited;
    countMark(visited);
  }
  // A hidden node is left out by the serializer and skipped by the pull reader.
  bool hidden() const noexcept { return m_hidden != 0; }
  void setHidden(bool hidden) noexcept {
    if (m_hidden == std::uint8_t(hidden)) return;
    m_hidden = hidden;
    countMark(hidden);
  }
  // False when no node of the process carries a visited or hidden mark, so that a pass that
  // would clear them has nothing to do.
  static bool anyMarked() noexcept;

  // kNamespaceHtml .. kNamespaceXmlns or kNamespaceNone; 0 (html) at creation.
  std::uint32_t namespaceId() const noexcept {
    return m_namespaceId == kNoNamespaceBits ? kNamespaceNone : m_namespaceId;
  }
  void setNamespaceId(std::uint32_t id) noexcept {
    m_namespaceId = id <= kNamespaceXmlns ? std::uint8_t(id) : kNoNamespaceBits;
  }

  // Untyped pointers for the markup-compatibility pass; the node frees the vector only.
  // Few nodes ever have any, so they are kept beside the tree, not in every node.
  std::vector<void*>& userSlots();
  // The slots, or null when none were ever made (makes nothing).
  std::vector<void*>* userSlotsIfAny() const noexcept { return m_hasUserSlots ? findUserSlots() : nullptr; }

  // Tree changes. The parent must be an element or a document, else nothing happens.
  // Takes ownership of an unattached node and appends it (attachChild).
  void appendChild(Node* child);
  void appendChild(std::shared_ptr<Node> child) { attachChild(std::move(child), this); }
  // The append step: refuses a null child or parent, a parent that cannot have children, and
  // a child that is the parent or one of its ancestors; merges a text child into a text last
  // child; otherwise links the child at the end.
  static void attachChild(std::shared_ptr<Node> child, Node* parent);
  // The parser's append of a node it has just created (attached nowhere, so it cannot be an
  // ancestor): attachChild without the walk up the parent chain.
  void appendNewChild(std::shared_ptr<Node> child);
  // appendNewChild of an element the parser has just made for this element or document
  // (nothing to check, and an element never merges into a text node).
  void appendNewElement(std::shared_ptr<Node>&& element) { link(std::move(element), lastChild()); }
  // Inserts before refChild (appends when it is null); refused when refChild is not a child
  // of this node. A text child merges into a text node just before refChild.
  void insertBefore(std::shared_ptr<Node> child, Node* refChild);
  void insertBefore(std::shared_ptr<Node> child, const std::shared_ptr<Node>& refChild) {
    insertBefore(std::move(child), refChild.get());
  }
  // Appends c to a text last child, or appends a new one-character text node.
  void insertCharacter(char16_t c);
  // Inserts a one-character text node before refChild (merging as insertBefore does).
  void insertCharacterBefore(char16_t c, const std::shared_ptr<Node>& refChild);
  // Unlinks child from parent and hands over its ownership; null, with nothing changed, when
  // parent cannot have children or is not child's parent.
  static std::shared_ptr<Node> detachChild(Node* child, Node* parent);
  // Detaches and drops a child of this node; false when it is not one.
  bool removeChild(Node* child);
  // Moves a child of this node under newParent, before before (append when null), with the
  // text merge of insertion. False, with nothing changed, when any of this node, child or
  // newParent is null, child is not a child of this node, before is not a child of newParent,
  // or child is newParent or one of its ancestors.
  bool moveChild(Node* child, Node* newParent, Node* before);
  // Moves every child of from, in order, to the end of newParent (each append merges text).
  static void moveChildrenTo(const std::shared_ptr<Node>& from, Node* newParent);

protected:
  explicit Node(NodeType type) noexcept : m_type(static_cast<std::uint8_t>(type)) {}
  // In line, so that each node kind's destructor takes it in: a teardown runs one per node.
  ~Node() {
    NamespaceLookupCache::invalidate();
    if ((m_visited | m_hidden) != 0) forgetMarks();
    if (m_hasUserSlots) dropUserSlots();
    // The teardown loop has taken the children of every node it frees.
    if (m_firstChild) releaseChildren();
  }

  mutable InternedName m_name;  // filled late for elements made from an element id

private:
  // Links an unattached child after previous (first when previous is null); no checks.
  void link(std::shared_ptr<Node> child, Node* previous);
  // Tail of every tree change that adds a child: merges text, else links before refChild.
  void placeChild(std::shared_ptr<Node> child, Node* refChild);
  void releaseChildren() noexcept;
  // Keeps the count behind anyMarked(): one mark set (true) or cleared (false).
  static void countMark(bool set) noexcept;
  // The marks of a node that dies with them leave the count.
  void forgetMarks() noexcept;
  // The slots of a node that has some (userSlotsIfAny), and their end with the node.
  std::vector<void*>* findUserSlots() const noexcept;
  void dropUserSlots() noexcept;
  // getName for a node without a name of its own yet.
  const std::u16string& nameFromTable() const;

  Node* m_parent = nullptr;
  Node* m_previous = nullptr;  // the last sibling for a first child
  std::shared_ptr<Node> m_next;
  std::shared_ptr<Node> m_firstChild;

protected:
  // The small fields share the node's last eight bytes: a part holds a node per tag and text
  // run, so each byte here is a megabyte of a large part's tree.
  // Set when the node is made: its type, and its namespace id (kNoNamespaceBits for none).
  std::uint8_t m_type : 3;
  std::uint8_t m_namespaceId : 3 = 0;
  // Changed by walks, so apart from the bits above. m_visited, m_hidden and m_hasUserSlots
  // (whether the slot table holds slots of this node) are for Node alone to read and set.
  std::uint8_t m_visited : 1 = 0;
  std::uint8_t m_hidden : 1 = 0;
  std::uint8_t m_selfClosing : 1 = 0;
  std::uint8_t m_hasUserSlots : 1 = 0;
  // Element state kept here, where it fills the node's last bytes.
  mutable std::int8_t m_category = -1;
  std::int8_t m_ooxmlNamespaceIndex = kNotKept8;  // see Element::ooxmlNamespaceIndex
  mutable std::int16_t m_elementId = -2;  // -2 not looked up yet, -1 not in the table
  std::int16_t m_ooxmlNameIndex = kNotKept16;   // see Element::ooxmlNameIndex

  static constexpr std::uint8_t kNoNamespaceBits = 7;
  static constexpr std::int8_t kNotKept8 = INT8_MIN;
  static constexpr std::int16_t kNotKept16 = INT16_MIN;
};

// Deletes a node as the class it was made as (for shared pointers made from a raw Node*).
struct NodeDeleter {
  void operator()(Node* node) const noexcept;
};

}  // namespace Parsers

// CWpxDomTree.h - the tree every exported XML part is built in: light node records over a
// DOM, elements and attributes named by name-table rows, indented with one TAB per level
// when the tree is attached, serialized as UTF-8.
// Writers grow the nodes in any order; Attach then moves them into the DOM in one go.
// A tree's elements and text nodes come from one node arena of its own, and its node
// records from a pool of its own: an export writes millions of each, and freeing them one
// heap block at a time cost as much as making them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

namespace Parsers {
class Document;
class Element;
class Node;
class NodeArena;
}  // namespace Parsers

namespace ql {

// One element created through a tree. Until Attach the node owns its element; afterwards
// the DOM does. Deleting a node releases it first (Release).
class CWpxDomNode {
public:
  // The room of a tree's records and its node arena; it lives while the tree or any of its
  // records does, so a record the caller kept past its tree is still deleted safely.
  struct Store;

  // Records of a tree take their room from its store (AddChild); any other is heap room.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, Store& store);
  static void operator delete(void* p, Store& store) noexcept;
  // The heap room of a record whose constructor threw.
  static void operator delete(void* p) noexcept;
  // Gives the room back where it came from.
  static void operator delete(CWpxDomNode* node, std::destroying_delete_t) noexcept;

  // The element index of a tree's root, outside the element table: the root element is
  // made separately (CreateRootElement).
  static constexpr std::uint32_t kRootIndex = 572;

  CWpxDomNode(const CWpxDomNode&) = delete;
  CWpxDomNode& operator=(const CWpxDomNode&) = delete;
  virtual ~CWpxDomNode();

  // A new last child named by the element table. With a namespace row that has a prefix
  // the element carries it, and declareNamespace adds its xmlns declaration; a row without
  // a prefix gives an unprefixed element and no declaration.
  CWpxDomNode* AddChild(std::uint32_t elementIndex, std::uint32_t namespaceIndex, bool declareNamespace);
  // The same with an explicit prefix (none when null or empty); a given URI is declared
  // for the prefix, or as the default namespace of an unprefixed element.
  CWpxDomNode* AddChildQualified(std::uint32_t elementIndex, const char16_t* prefix, std::uint32_t prefixLength,
                                 const char16_t* uri, std::uint32_t uriLength);
  // Moves the subtree into the DOM: a line feed and `depth` TABs before each element, and
  // after the last child a line feed and one TAB less, so that closing tags line up.
  // Nodes already attached are left alone.
  void Attach(bool isLast);
  // Deletes the element when not attached, frees every child record and unlinks the node
  // from its parent and siblings. The node's own record stays the caller's.
  void Release() noexcept;
  // The last `p` in document order at or below this node, not looking inside a paragraph.
  CWpxDomNode* FindLastParagraph() noexcept;
  // opacity = (255 - transparency) / 255, "0" from 255 up; nothing for 0.
  void SetOpacityAttribute(std::uint32_t transparency);
  // A text node with the signed decimal value, appended to the element.
  void AppendIntText(std::int32_t value);
  // A text node appended to the element (merged into a text last child); nothing without
  // an element.
  void AppendText(std::u16string_view text);

  // The root's element is stored here after CreateRootElement; the node takes it over
  // (an element it held before and had not attached is deleted).
  void SetElement(Parsers::Element* element);
  Parsers::Element* Element() const noexcept { return m_element.get(); }
  Parsers::Document* Document() const noexcept { return m_document; }
  void* Owner() const noexcept { return m_owner; }
  CWpxDomNode* Parent() const noexcept { return m_parent; }
  CWpxDomNode* PreviousSibling() const noexcept { return m_previous; }
  CWpxDomNode* NextSibling() const noexcept { return m_next; }
  CWpxDomNode* FirstChild() const noexcept { return m_firstChild; }
  CWpxDomNode* LastChild() const noexcept { return m_lastChild; }
  std::uint32_t Depth() const noexcept { return m_depth; }
  std::uint32_t ElementIndex() const noexcept { return m_elementIndex; }
  bool Attached() const noexcept { return m_attached; }

protected:
  CWpxDomNode(void* owner, Parsers::Document* document, Store* store, std::uint32_t depth,
              std::uint32_t elementIndex) noexcept
      : m_owner(owner), m_document(document), m_store(store), m_depth(depth), m_elementIndex(elementIndex) {}

private:
  friend class CWpxDomTree;  // gives up the tree's hold on the store

  CWpxDomNode* AppendNode(std::shared_ptr<Parsers::Element> element, std::uint32_t elementIndex);
  // The element of the tree's arena named by the table, with the prefix.
  std::shared_ptr<Parsers::Element> NewElement(std::uint32_t elementIndex, std::u16string_view prefix) const;
  // This node's own step of Attach, its children done.
  void AttachOne(bool isLast);

  CWpxDomNode* m_parent = nullptr;
  CWpxDomNode* m_previous = nullptr;
  CWpxDomNode* m_next = nullptr;
  CWpxDomNode* m_firstChild = nullptr;
  CWpxDomNode* m_lastChild = nullptr;
  void* m_owner;
  // Owning until attached; afterwards it only points at the element the DOM owns.
  std::shared_ptr<Parsers::Element> m_element;
  Parsers::Document* m_document;
  Store* m_store;
  std::uint32_t m_depth;
  std::uint32_t m_elementIndex;
  bool m_attached = false;
  bool m_pooled = false;  // the room is the store's
};

// The root node of a part's tree and the DOM document it is attached to. The document
// begins with the declaration version "1.0", encoding "UTF-8", standalone "yes".
class CWpxDomTree final : public CWpxDomNode {
public:
  // owner: the package part the tree belongs to, or null; copied into every node.
  static std::shared_ptr<CWpxDomTree> Create(void* owner);
  // The document first (with every attached element), then the node records.
  ~CWpxDomTree() override;

  explicit CWpxDomTree(void* owner);

private:
  CWpxDomTree(void* owner, Parsers::Document* document, Store* store);

  std::unique_ptr<Parsers::Document, void (*)(Parsers::Document*)> m_documentHolder;
};

// The document serialized to UTF-8, declaration included. Every character XML 1.0 cannot
// carry (C0 controls but TAB, LF and CR; U+FFFE, U+FFFF; unpaired surrogates) is written
// as "_x%04x_", so host strings never make a part ill-formed.
void SerializeToUtf8(const CWpxDomTree& tree, std::string& out);
// The same text handed to sink a piece at a time, in order (a piece never splits a
// character), so that a large part never stands in memory whole.
void SerializeToUtf8(const CWpxDomTree& tree, const std::function<void(std::string_view)>& sink);
// The same escape on UTF-16 text in place; true when anything changed.
bool EscapeXmlInvalidCharacters(std::u16string& text);

void AddXmlDeclaration(Parsers::Document& document);
// A part's root element, unattached. With a URI it is prefixed (when a prefix is given)
// and declares the URI; without one it is unprefixed whatever the prefix.
Parsers::Element* CreateRootElement(std::uint32_t elementIndex, const char16_t* prefix, std::uint32_t prefixLength,
                                    const char16_t* uri, std::uint32_t uriLength,
                                    std::span<const std::uint32_t> extraNamespaces, const char16_t* ignorable,
                                    std::uint32_t ignorableLength);
// An element named by the table, appended at once as the last child of parent: no node
// record, no indentation.
Parsers::Element* AppendElement(Parsers::Node& parent, std::uint32_t elementIndex, const char16_t* prefix,
                                std::uint32_t prefixLength);
// xmlns declarations of the extra namespace rows that have a prefix, and mc:Ignorable
// set to the ignorable list when it is not empty. A null element: nothing.
void AddNamespaceDeclarations(Parsers::Element* element, std::span<const std::uint32_t> extraNamespaces,
                              const char16_t* ignorable, std::uint32_t ignorableLength);

// The attribute named by the attribute table, prefixed when a prefix is given; one of the
// same name and prefix is replaced.
void SetAttribute(Parsers::Element& element, std::uint32_t attributeIndex, std::u16string_view value,
                  const char16_t* prefix = nullptr, std::uint32_t prefixLength = 0);
// A null value sets nothing.
void SetAttributeText(Parsers::Element& element, std::uint32_t attributeIndex, const char16_t* value,
                      const char16_t* prefix = nullptr, std::uint32_t prefixLength = 0);
void SetAttributeBool(Parsers::Element& element, std::uint32_t attributeIndex, bool value,
                      const char16_t* prefix = nullptr, std::uint32_t prefixLength = 0);
void SetAttributeInt(Parsers::Element& element, std::uint32_t attributeIndex, std::int32_t value,
                     const char16_t* prefix = nullptr, std::uint32_t prefixLength = 0);
void SetAttributeUInt(Parsers::Element& element, std::uint32_t attributeIndex, std::uint32_t value,
                      const char16_t* prefix = nullptr, std::uint32_t prefixLength = 0);
void SetAttributeInt64(Parsers::Element& element, std::uint32_t attributeIndex, std::int64_t value);

}  // namespace ql

// CWpxDomTree.cpp - building, attaching and serializing the export XML tree.
#include "ooxml/CWpxDomTree.h"

#include <charconv>
#include <cstring>
#include <new>
#include <utility>

#include "frame/CodePages.h"
#include "frame/Errors.h"
#include "frame/NumberFormatting.h"
#include "ooxml/NameTables.h"
#include "parsers/CharacterData.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/NodeArena.h"
#include "parsers/Serializer.h"

namespace ql {
namespace {

constexpr std::u16string_view kXmlns = u"xmlns";

std::u16string_view View(const char16_t* text, std::uint32_t length) noexcept {
  return text != nullptr && length != 0 ? std::u16string_view(text, length) : std::u16string_view();
}

std::u16string_view NamespaceUri(std::uint32_t index) noexcept {
  return std::u16string_view(kNamespaces[index].uri, kNamespaces[index].length);
}

// The names of the tables as views: an element or attribute name longer than a string
// keeps in place would otherwise cost a heap block on every use.
std::u16string_view ElementNameView(std::uint32_t index) noexcept {
  return std::u16string_view(kElementNames[index].text, kElementNames[index].length);
}

std::u16string_view AttributeNameView(std::uint32_t index) noexcept {
  return std::u16string_view(kAttributeNames[index].text, kAttributeNames[index].length);
}

std::u16string_view PrefixView(std::uint32_t namespaceIndex) noexcept {
  const PrefixRecord* prefix = kNamespaces[namespaceIndex].prefix;
  return prefix != nullptr ? std::u16string_view(prefix->text, prefix->length) : std::u16string_view();
}

// A text node of the arena (its text too, while a value scope of the arena lives).
std::shared_ptr<Parsers::Node> NewText(Parsers::NodeArena* arena, std::u16string_view text) {
  return std::allocate_shared<Parsers::TextNode>(Parsers::NodeArenaAllocator<Parsers::TextNode>(arena), text);
}

// A line feed and `tabs` TAB characters, appended to parent as a text node (merged into a
// text last child, as any append does). The usual depths take their text from a constant:
// an export appends one or two of these for every element it writes.
void AppendIndentation(Parsers::NodeArena* arena, Parsers::Element& parent, std::uint32_t tabs) {
  static constexpr std::u16string_view kLineAndTabs =
      u"\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  if (tabs < kLineAndTabs.size()) {
    parent.appendNewChild(NewText(arena, kLineAndTabs.substr(0, tabs + 1)));
    return;
  }
  std::u16string text(1, u'\n');
  text.append(tabs, u'\t');
  parent.appendNewChild(NewText(arena, text));
}

// xmlns:prefix, or xmlns for an unprefixed element; nothing without a URI.
void DeclareUri(Parsers::Element& element, std::u16string_view prefix, std::u16string_view uri) {
  if (uri.empty()) return;
  if (!prefix.empty())
    element.setPrefixedAttribute(prefix, kXmlns, uri);
  else
    element.setAttribute(kXmlns, uri);
}

bool IsXmlCharacter(char16_t c) noexcept {
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r';
  return c != 0xFFFE && c != 0xFFFF;
}

void AppendEscape(std::u16string& out, char16_t c) {
  static constexpr char16_t kHex[] = u"0123456789abcdef";
  out.append(u"_x");
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(c >> shift) & 0xF]);
  out.push_back(u'_');
}

// Encodes text as UTF-8 into out behind its first `used` bytes when every unit is an XML
// character outside the surrogates, so nothing needs escaping and no unit pairs with
// another, and adds what it wrote to used; false, with used unchanged, on the first unit
// that is not. out grows only, and is never cleared to zeros again.
bool EncodePlainUtf8(std::u16string_view text, std::string& out, std::size_t& used) {
  if (out.size() - used < text.size() * 3) out.resize(used + text.size() * 3);
  char* const begin = out.data() + used;
  char* w = begin;
  const char16_t* p = text.data();
  const char16_t* const end = p + text.size();
  while (p != end) {
    // Printable ASCII and the line feeds and TABs of the layout, the bulk of any part, go
    // eight units at a time.
    while (end - p >= 8) {
      bool plain = true;
      for (int k = 0; k < 8; ++k) plain &= (p[k] - 0x20u < 0x5Fu) | (p[k] == u'\n') | (p[k] == u'\t');
      if (!plain) break;
      for (int k = 0; k < 8; ++k) w[k] = static_cast<char>(p[k]);
      w += 8;
      p += 8;
    }
    if (p == end) break;
    const char16_t c = *p++;
    if (c < 0x80) {
      if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') return false;
      *w++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *w++ = static_cast<char>(0xC0 | (c >> 6));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0xD800 || (c >= 0xE000 && c < 0xFFFE)) {
      *w++ = static_cast<char>(0xE0 | (c >> 12));
      *w++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *w++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      return false;
    }
  }
  used += static_cast<std::size_t>(w - begin);
  return true;
}

}  // namespace

// Records are one size: a free list and fresh room carved from chunks. The chunks go back
// to the heap as soon as no record lives, which is when a part's tree has been attached
// and its records dropped, long before the tree itself is written and freed.
struct CWpxDomNode::Store {
  static constexpr std::size_t kSlot = (sizeof(CWpxDomNode) + 15) & ~std::size_t(15);
  static constexpr std::size_t kSlotsPerChunk = 512;
  struct Chunk {
    Chunk* next;
    alignas(16) std::byte room[kSlot * kSlotsPerChunk];
  };
  struct FreeSlot {
    FreeSlot* next;
  };

  Store() : arena(Parsers::NodeArena::create()) {}
  ~Store() {
    FreeChunks();
    arena->release();
  }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  void* Allocate(std::size_t size) {
    if (size > kSlot) throw std::bad_alloc();
    void* p;
    if (freeSlots != nullptr) {
      p = freeSlots;
      freeSlots = freeSlots->next;
    } else {
      if (used == kSlotsPerChunk) {
        Chunk* chunk = new Chunk;
        chunk->next = chunks;
        chunks = chunk;
        used = 0;
      }
      p = chunks->room + kSlot * used++;
    }
    ++live;
    ++references;
    return p;
  }
  void Free(void* p) noexcept {
    auto* slot = static_cast<FreeSlot*>(p);
    slot->next = freeSlots;
    freeSlots = slot;
    if (--live == 0) FreeChunks();
    Drop();
  }
  void FreeChunks() noexcept {
    while (chunks != nullptr) delete std::exchange(chunks, chunks->next);
    freeSlots = nullptr;
    used = kSlotsPerChunk;
  }
  // The tree's reference, or a record's.
  void Drop() noexcept {
    if (--references == 0) delete this;
  }

  Parsers::NodeArena* arena;  // one reference, the store's
  Chunk* chunks = nullptr;
  std::size_t used = kSlotsPerChunk;  // slots of the newest chunk handed out
  FreeSlot* freeSlots = nullptr;
  std::size_t live = 0;        // records in the chunks
  std::size_t references = 1;  // the tree's, and one per record in the chunks
};

void* CWpxDomNode::operator new(std::size_t size) { return ::operator new(size); }

void* CWpxDomNode::operator new(std::size_t size, Store& store) { return store.Allocate(size); }

void CWpxDomNode::operator delete(void* p, Store& store) noexcept { store.Free(p); }

void CWpxDomNode::operator delete(void* p) noexcept { ::operator delete(p); }

void CWpxDomNode::operator delete(CWpxDomNode* node, std::destroying_delete_t) noexcept {
  Store* store = node->m_pooled ? node->m_store : nullptr;
  node->~CWpxDomNode();
  if (store != nullptr)
    store->Free(node);
  else
    ::operator delete(node);
}

CWpxDomNode::~CWpxDomNode() { Release(); }

std::shared_ptr<Parsers::Element> CWpxDomNode::NewElement(std::uint32_t elementIndex,
                                                          std::u16string_view prefix) const {
  return std::allocate_shared<Parsers::Element>(Parsers::NodeArenaAllocator<Parsers::Element>(m_store->arena),
                                                ElementNameView(elementIndex), prefix);
}

CWpxDomNode* CWpxDomNode::AppendNode(std::shared_ptr<Parsers::Element> element, std::uint32_t elementIndex) {
  CWpxDomNode* node = new (*m_store) CWpxDomNode(m_owner, m_document, m_store, m_depth + 1, elementIndex);
  node->m_pooled = true;
  node->m_element = std::move(element);
  node->m_parent = this;
  node->m_previous = m_lastChild;
  if (m_lastChild != nullptr)
    m_lastChild->m_next = node;
  else
    m_firstChild = node;
  m_lastChild = node;
  return node;
}

CWpxDomNode* CWpxDomNode::AddChild(std::uint32_t elementIndex, std::uint32_t namespaceIndex, bool declareNamespace) {
  const std::u16string_view prefix = PrefixView(namespaceIndex);
  std::shared_ptr<Parsers::Element> element = NewElement(elementIndex, prefix);
  if (declareNamespace && !prefix.empty()) element->setPrefixedAttribute(prefix, kXmlns, NamespaceUri(namespaceIndex));
  return AppendNode(std::move(element), elementIndex);
}

CWpxDomNode* CWpxDomNode::AddChildQualified(std::uint32_t elementIndex, const char16_t* prefix,
                                            std::uint32_t prefixLength, const char16_t* uri, std::uint32_t uriLength) {
  const std::u16string_view prefixText = View(prefix, prefixLength);
  const std::u16string_view uriText = View(uri, uriLength);
  std::shared_ptr<Parsers::Element> element = NewElement(elementIndex, prefixText);
  DeclareUri(*element, prefixText, uriText);
  return AppendNode(std::move(element), elementIndex);
}

void CWpxDomNode::Attach(bool isLast) {
  // Children before their parent, in creation order, walking the links: host data (nested
  // tables) decides how deep a tree gets, so nothing here recurses.
  const auto enterable = [](const CWpxDomNode* n) { return !n->m_attached && n->m_element != nullptr; };
  const auto firstEnterable = [&](CWpxDomNode* n) {
    while (n != nullptr && !enterable(n)) n = n->m_next;
    return n;
  };
  const auto deepestFirst = [&](CWpxDomNode* n) {
    for (CWpxDomNode* c = firstEnterable(n->m_firstChild); c != nullptr; c = firstEnterable(n->m_firstChild)) n = c;
    return n;
  };
  if (!enterable(this)) return;
  // Indentation deeper than a string keeps in place takes its text from the arena too.
  const Parsers::NodeArena::ValueScope values(m_store->arena);
  for (CWpxDomNode* node = deepestFirst(this);;) {
    node->AttachOne(node == this ? isLast : node->m_next == nullptr);
    if (node == this) return;
    CWpxDomNode* next = firstEnterable(node->m_next);
    node = next != nullptr ? deepestFirst(next) : node->m_parent;
  }
}

void CWpxDomNode::AttachOne(bool isLast) {
  // The element is new to the DOM (never attached, nobody's ancestor): the append cannot
  // refuse it, and the record keeps only a pointer that owns nothing.
  Parsers::Element* const element = m_element.get();
  if (m_parent != nullptr) {
    // A parent without an element has nowhere to take this one: it stays owned here.
    Parsers::Element* parent = m_parent->m_element.get();
    if (parent == nullptr) return;
    AppendIndentation(m_store->arena, *parent, m_depth);
    parent->appendNewChild(std::move(m_element));
    if (isLast) AppendIndentation(m_store->arena, *parent, m_depth - 1);
  } else {
    m_document->appendChild(std::shared_ptr<Parsers::Node>(std::move(m_element)));
  }
  m_element = std::shared_ptr<Parsers::Element>(std::shared_ptr<Parsers::Element>(), element);
  m_attached = true;
}

void CWpxDomNode::Release() noexcept {
  m_element.reset();  // frees the element only while it is not attached
  // Leaves first, so that no node deletes a subtree of its own: no recursion however deep.
  for (CWpxDomNode* n = m_firstChild; n != nullptr;) {
    while (n->m_firstChild != nullptr) n = n->m_firstChild;
    CWpxDomNode* parent = n->m_parent;
    delete n;  // unlinks itself from its parent
    n = parent == this ? m_firstChild : parent;
  }
  if (m_parent != nullptr) {
    if (m_parent->m_firstChild == this) m_parent->m_firstChild = m_next;
    if (m_parent->m_lastChild == this) m_parent->m_lastChild = m_previous;
  }
  if (m_previous != nullptr) m_previous->m_next = m_next;
  if (m_next != nullptr) m_next->m_previous = m_previous;
  m_parent = m_previous = m_next = nullptr;
}

CWpxDomNode* CWpxDomNode::FindLastParagraph() noexcept {
  // Depth-first from the last child backwards, walking the links instead of recursing.
  CWpxDomNode* node = this;
  while (node != nullptr) {
    if (node->m_elementIndex == static_cast<std::uint32_t>(kEl_p)) return node;
    if (node->m_lastChild != nullptr) {
      node = node->m_lastChild;
      continue;
    }
    // Back up to the nearest previous sibling on the way to this node.
    while (node != this && node->m_previous == nullptr) node = node->m_parent;
    if (node == this) return nullptr;
    node = node->m_previous;
  }
  return nullptr;
}

void CWpxDomNode::SetOpacityAttribute(std::uint32_t transparency) {
  if (transparency == 0 || m_element == nullptr) return;
  std::u16string text;
  if (transparency >= 255)
    text = u"0";
  else
    FormatDouble(&text, static_cast<double>(255 - transparency) / 255.0);
  SetAttribute(*m_element, kAttr_opacity, text);
}

void CWpxDomNode::AppendIntText(std::int32_t value) {
  if (m_element == nullptr) return;
  std::u16string text;
  FormatInt(&text, value);
  AppendText(text);
}

void CWpxDomNode::AppendText(std::u16string_view text) {
  if (m_element == nullptr) return;
  const Parsers::NodeArena::ValueScope values(m_store->arena);
  m_element->appendNewChild(NewText(m_store->arena, text));
}

void CWpxDomNode::SetElement(Parsers::Element* element) {
  m_element.reset();
  if (element != nullptr) m_element = std::shared_ptr<Parsers::Element>(element, Parsers::NodeDeleter());
  m_attached = false;
}

CWpxDomTree::CWpxDomTree(void* owner) : CWpxDomTree(owner, Parsers::Document::create(), new Store) {}

CWpxDomTree::CWpxDomTree(void* owner, Parsers::Document* document, Store* store)
    : CWpxDomNode(owner, document, store, 0, kRootIndex),
      m_documentHolder(document, [](Parsers::Document* d) { delete d; }) {
  AddXmlDeclaration(*document);
}

std::shared_ptr<CWpxDomTree> CWpxDomTree::Create(void* owner) { return std::make_shared<CWpxDomTree>(owner); }

CWpxDomTree::~CWpxDomTree() {
  m_documentHolder.reset();
  Release();
  m_store->Drop();
}

bool EscapeXmlInvalidCharacters(std::u16string& text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  // Most parts have nothing to escape: find the first unit that needs it before copying.
  for (; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (!IsXmlCharacter(c) || (c >= 0xD800 && c <= 0xDFFF)) break;
  }
  if (i == n) return false;
  std::u16string out(text, 0, i);
  out.reserve(n + 16);
  for (; i < n; ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out.push_back(c);
      out.push_back(text[++i]);
    } else if (!IsXmlCharacter(c) || (c >= 0xD800 && c <= 0xDFFF)) {
      AppendEscape(out, c);
    } else {
      out.push_back(c);
    }
  }
  text.swap(out);
  return true;
}

void SerializeToUtf8(const CWpxDomTree& tree, std::string& out) {
  out.clear();
  SerializeToUtf8(tree, [&out](std::string_view piece) { out.append(piece); });
}

void SerializeToUtf8(const CWpxDomTree& tree, const std::function<void(std::string_view)>& sink) {
  // Written and converted a piece at a time, so that a large part never stands in memory
  // as UTF-16 too. A piece ends between nodes, and never between the two units of a pair.
  constexpr std::size_t kPiece = 1u << 16;
  // The sink gets the converted pieces about a megabyte at a time: a compressor handed each
  // small piece between stretches of the walk would find its tables gone from the cache.
  constexpr std::size_t kBatch = 1u << 20;
  std::u16string text;
  std::string utf8;  // converted pieces not yet handed on: its first `used` bytes
  std::size_t used = 0;
  std::string escaped;
  auto convert = [&](std::u16string& piece, bool last) {
    const bool hold = !last && !piece.empty() && piece.back() >= 0xD800 && piece.back() <= 0xDBFF;
    const char16_t held = hold ? piece.back() : u'\0';
    if (hold) piece.pop_back();
    // Nearly every piece holds nothing to escape and no pair: it is encoded in one pass.
    // Element and attribute names come from the tables and never hold such characters, so
    // escaping the text escapes exactly the text and attribute values.
    if (!piece.empty() && !EncodePlainUtf8(piece, utf8, used)) {
      EscapeXmlInvalidCharacters(piece);
      if (!Utf16ToUtf8(piece.data(), piece.size(), &escaped)) ThrowInternalError();
      if (utf8.size() - used < escaped.size()) utf8.resize(used + escaped.size());
      std::memcpy(utf8.data() + used, escaped.data(), escaped.size());
      used += escaped.size();
    }
    if (used != 0 && (last || used >= kBatch)) {
      sink(std::string_view(utf8.data(), used));
      used = 0;
    }
    piece.clear();
    if (hold) piece.push_back(held);
  };
  text.reserve(kPiece + kPiece / 4);
  Parsers::serializeTree(*tree.Document(), text, [&](std::u16string& piece) { convert(piece, false); }, kPiece);
  convert(text, true);
}

void AddXmlDeclaration(Parsers::Document& document) {
  document.appendChild(Parsers::Document::createXmlDeclaration(u"UTF-8", u"yes", u"1.0"));
}

Parsers::Element* CreateRootElement(std::uint32_t elementIndex, const char16_t* prefix, std::uint32_t prefixLength,
                                    const char16_t* uri, std::uint32_t uriLength,
                                    std::span<const std::uint32_t> extraNamespaces, const char16_t* ignorable,
                                    std::uint32_t ignorableLength) {
  const std::u16string_view uriText = View(uri, uriLength);
  const std::u16string_view prefixText = uriText.empty() ? std::u16string_view() : View(prefix, prefixLength);
  std::unique_ptr<Parsers::Element> element(
      Parsers::Document::createPrefixedElement(ElementName(elementIndex), prefixText));
  DeclareUri(*element, prefixText, uriText);
  AddNamespaceDeclarations(element.get(), extraNamespaces, ignorable, ignorableLength);
  return element.release();
}

Parsers::Element* AppendElement(Parsers::Node& parent, std::uint32_t elementIndex, const char16_t* prefix,
                                std::uint32_t prefixLength) {
  Parsers::Element* element =
      Parsers::Document::createPrefixedElement(ElementNameView(elementIndex), View(prefix, prefixLength));
  // A new element is nobody's ancestor: no walk up the parent chain, which would make a tree
  // built this way cost the square of its depth (nested groups of a stored drawing).
  parent.appendNewChild(std::shared_ptr<Parsers::Node>(element, Parsers::NodeDeleter()));
  return element;
}

void AddNamespaceDeclarations(Parsers::Element* element, std::span<const std::uint32_t> extraNamespaces,
                              const char16_t* ignorable, std::uint32_t ignorableLength) {
  if (element == nullptr) return;
  for (const std::uint32_t row : extraNamespaces) {
    const PrefixRecord* prefix = kNamespaces[row].prefix;
    if (prefix == nullptr || prefix->length == 0) continue;
    element->setPrefixedAttribute(std::u16string_view(prefix->text, prefix->length), kXmlns, NamespaceUri(row));
  }
  const std::u16string_view list = View(ignorable, ignorableLength);
  if (!list.empty()) element->setPrefixedAttribute(AttributeName(kAttr_Ignorable), NamespacePrefix(kNs_mc), list);
}

void SetAttribute(Parsers::Element& element, std::uint32_t attributeIndex, std::u16string_view value,
                  const char16_t* prefix, std::uint32_t prefixLength) {
  element.setPrefixedAttribute(AttributeNameView(attributeIndex), View(prefix, prefixLength), value);
}

void SetAttributeText(Parsers::Element& element, std::uint32_t attributeIndex, const char16_t* value,
                      const char16_t* prefix, std::uint32_t prefixLength) {
  if (value == nullptr) return;
  SetAttribute(element, attributeIndex, std::u16string_view(value), prefix, prefixLength);
}

void SetAttributeBool(Parsers::Element& element, std::uint32_t attributeIndex, bool value, const char16_t* prefix,
                      std::uint32_t prefixLength) {
  SetAttribute(element, attributeIndex, value ? u"1" : u"0", prefix, prefixLength);
}

void SetAttributeInt(Parsers::Element& element, std::uint32_t attributeIndex, std::int32_t value,
                     const char16_t* prefix, std::uint32_t prefixLength) {
  std::u16string text;
  FormatInt(&text, value);
  SetAttribute(element, attributeIndex, text, prefix, prefixLength);
}

void SetAttributeUInt(Parsers::Element& element, std::uint32_t attributeIndex, std::uint32_t value,
                      const char16_t* prefix, std::uint32_t prefixLength) {
  std::u16string text;
  FormatUInt(&text, value, 0, ' ', std::ios_base::fmtflags{});
  SetAttribute(element, attributeIndex, text, prefix, prefixLength);
}

void SetAttributeInt64(Parsers::Element& element, std::uint32_t attributeIndex, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  if (result.ec != std::errc() || result.ptr == digits) ThrowInternalError();
  const std::u16string text(digits, result.ptr);
  SetAttribute(element, attributeIndex, text);
}

}  // namespace ql

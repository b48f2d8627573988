// Serializer.cpp - the iterative writer of DOM subtrees and the shared escape buffer.
#include "parsers/Serializer.h"

#include <algorithm>
#include <iterator>

#include "parsers/CharacterData.h"
#include "parsers/Document.h"
#include "parsers/DocumentType.h"
#include "parsers/Element.h"
#include "parsers/XmlDeclaration.h"

namespace Parsers {
namespace {

constexpr ElementId kVoidElements[] = {
    kElementArea,  kElementBase,   kElementBasefont, kElementBgsound, kElementBr,    kElementCol, kElementCommand,
    kElementEmbed, kElementFrame,  kElementHr,       kElementImg,     kElementInput, kElementKeygen,
    kElementLink,  kElementMeta,   kElementParam,    kElementSource,  kElementTrack, kElementWbr};
constexpr ElementId kLineFeedElements[] = {kElementListing, kElementPre, kElementTextarea};
constexpr ElementId kRawTextElements[] = {kElementIframe,    kElementNoembed, kElementNoframes, kElementPlaintext,
                                          kElementScript,    kElementStyle,   kElementXmp};

template <std::size_t N>
bool isIn(ElementId id, const ElementId (&set)[N]) noexcept {
  return std::find(std::begin(set), std::end(set), id) != std::end(set);
}

// Once text is escaped, a buffer this large is given back before a smaller text is escaped,
// so one huge value does not pin its memory for the life of the process.
constexpr std::size_t kKeptBufferCapacity = 1u << 16;

std::u16string& escapeBuffer() {
  static std::u16string buffer;
  return buffer;
}

void appendEscaped(std::u16string& out, std::u16string_view text, bool inAttribute) {
  std::size_t run = 0;  // start of the units copied unchanged
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // Letters and most other units lie above '>', where only U+00A0 is written otherwise.
    if (c > u'>' && c != u'\u00A0') continue;
    std::u16string_view entity;
    switch (c) {
      case u'&': entity = u"&amp;"; break;
      case u'<': entity = u"&lt;"; break;
      case u'>': entity = u"&gt;"; break;
      case u'\u00A0': entity = u"&#160;"; break;
      case u'"':
        if (inAttribute) entity = u"&quot;";
        break;
      default: break;
    }
    if (entity.empty()) continue;
    out.append(text.substr(run, i - run)).append(entity);
    run = i + 1;
  }
  out.append(text.substr(run));
}

const Document* nearestDocument(const Node* n) noexcept {
  for (; n != nullptr; n = n->parent())
    if (n->nodeType() == NodeType::Document) return static_cast<const Document*>(n);
  return nullptr;
}

void appendTagName(const Element& e, std::u16string& out) {
  if (!e.prefix().empty())
    out.append(e.prefix()).append(1, u':');
  else if (e.namespaceId() >= kNamespaceXlink && e.namespaceId() <= kNamespaceXmlns)
    out.append(namespaceName(e.namespaceId())).append(1, u':');
  out.append(e.getName());
}

// Asks for the cache lines that hold a node's own fields (it may straddle two).
void prefetchNode(const Node* n) noexcept {
  if (n == nullptr) return;
  const char* const p = reinterpret_cast<const char*>(n);
  __builtin_prefetch(p);
  __builtin_prefetch(p + sizeof(Node) - 1);
}

const Node* firstVisibleChild(const Node& n) noexcept {
  const Node* c = n.firstChild();
  while (c != nullptr && c->hidden()) c = c->nextSibling();
  return c;
}

const Node* nextVisibleSibling(const Node& n) noexcept {
  const Node* c = n.nextSibling();
  while (c != nullptr && c->hidden()) c = c->nextSibling();
  return c;
}

class TreeWriter {
public:
  TreeWriter(const Node& root, std::u16string& out, const std::function<void(std::u16string&)>* flush = nullptr,
             std::size_t chunk = 0)
      : m_out(out), m_flush(flush), m_chunk(chunk) {
    const Document* doc = nearestDocument(&root);
    // HTML serialization (void elements, raw text) applies only outside XML documents: in a
    // parsed XML part an element named br or col may have content and needs its end tag.
    m_htmlRules = doc == nullptr || doc->parseMode() == ParseMode::Html;
  }

  void write(const Node& root) {
    const Node* n = &root;
    for (;;) {
      // A built tree's nodes lie scattered on the heap, and nearly every step would wait for
      // its node to load: asking for the first child and the next sibling now lets their loads
      // run while this node and its subtree are written.
      prefetchNode(n->firstChild());
      prefetchNode(n->nextSibling());
      const Node* child = open(*n) ? firstVisibleChild(*n) : nullptr;
      if (child != nullptr) {
        n = child;
        continue;
      }
      for (;;) {
        close(*n);
        if (n == &root) return;
        if (m_flush != nullptr && m_out.size() >= m_chunk) (*m_flush)(m_out);
        if (const Node* next = nextVisibleSibling(*n)) {
          n = next;
          break;
        }
        n = n->parent();
      }
    }
  }

private:
  // Writes what comes before a node's children; true when the children are written next.
  bool open(const Node& n) {
    switch (n.nodeType()) {
      case NodeType::Element: return openElement(static_cast<const Element&>(n));
      case NodeType::Document: return true;
      case NodeType::Text: writeText(static_cast<const TextNode&>(n)); return false;
      case NodeType::Comment:
        m_out.append(u"<!--").append(static_cast<const Comment&>(n).data()).append(u"-->");
        return false;
      case NodeType::XmlDeclaration: writeDeclaration(static_cast<const XmlDeclaration&>(n)); return false;
      case NodeType::DocumentType:
        m_out.append(u"<!DOCTYPE ").append(n.getName()).append(1, u'>');
        return false;
    }
    return false;
  }

  bool openElement(const Element& e) {
    m_out.push_back(u'<');
    appendTagName(e, m_out);
    for (const BasicAttribute& a : e.attributes()) {
      m_out.push_back(u' ');
      if (!a.prefix().empty())
        m_out.append(a.prefix()).append(1, u':');
      else if (a.namespaceId() >= 1 && a.namespaceId() <= static_cast<std::int32_t>(kNamespaceXmlns))
        m_out.append(namespaceName(static_cast<std::uint32_t>(a.namespaceId()))).append(1, u':');
      m_out.append(a.localName()).append(u"=\"");
      appendEscaped(m_out, a.value(), true);
      m_out.push_back(u'"');
    }
    if (!e.hasChildNodes() && e.selfClosing()) {
      m_out.append(u" />");
      return false;
    }
    m_out.push_back(u'>');
    if (m_htmlRules && isIn(e.storedElementId(), kVoidElements)) return false;
    if (m_htmlRules && isIn(e.storedElementId(), kLineFeedElements)) m_out.push_back(u'\n');
    return true;
  }

  // Writes what comes after a node's children.
  void close(const Node& n) {
    if (n.nodeType() != NodeType::Element) return;
    const auto& e = static_cast<const Element&>(n);
    if (!e.hasChildNodes() && e.selfClosing()) return;
    if (m_htmlRules && isIn(e.storedElementId(), kVoidElements)) return;
    m_out.append(u"</");
    appendTagName(e, m_out);
    m_out.push_back(u'>');
  }

  void writeText(const TextNode& t) {
    // Only HTML has raw-text elements: an XML part never looks for the parent.
    const Element* parent = m_htmlRules ? t.parentElement() : nullptr;
    if (parent != nullptr && isIn(parent->elementId(), kRawTextElements))
      m_out.append(t.data());
    else
      appendEscaped(m_out, t.data(), false);
  }

  void writeDeclaration(const XmlDeclaration& d) {
    m_out.append(u"<?xml");
    if (!d.version().empty()) m_out.append(u" version=\"").append(d.version()).append(1, u'"');
    if (!d.encoding().empty()) m_out.append(u" encoding=\"").append(d.encoding()).append(1, u'"');
    if (d.standalone()) m_out.append(u" standalone=\"yes\"");
    m_out.append(u"?>");
  }

  std::u16string& m_out;
  const std::function<void(std::u16string&)>* m_flush;
  std::size_t m_chunk;
  bool m_htmlRules;
};

}  // namespace

void serializeTree(const Node& node, std::u16string& out) { TreeWriter(node, out).write(node); }

void serializeTree(const Node& node, std::u16string& out, const std::function<void(std::u16string&)>& flush,
                   std::size_t chunk) {
  TreeWriter(node, out, &flush, chunk).write(node);
}

const std::u16string& escapeText(std::u16string_view text, bool inAttribute) {
  std::u16string& buffer = escapeBuffer();
  if (buffer.capacity() > kKeptBufferCapacity && text.size() < kKeptBufferCapacity / 2) std::u16string().swap(buffer);
  buffer.clear();
  buffer.reserve(text.size());
  appendEscaped(buffer, text, inAttribute);
  return buffer;
}

}  // namespace Parsers

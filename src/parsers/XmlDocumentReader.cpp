// XmlDocumentReader.cpp - the pull reader's step.
#include "parsers/XmlDocumentReader.h"

#include "parsers/Element.h"

namespace Parsers {

XmlDocumentReader* XmlDocumentReader::create(Node* root) { return new XmlDocumentReader(root); }

void XmlDocumentReader::destroy(XmlDocumentReader* reader) noexcept { delete reader; }

bool XmlDocumentReader::advance() noexcept {
  if (m_pending == nullptr) return false;
  m_current = m_pending;
  return true;
}

Node* XmlDocumentReader::next(bool* isEnd) noexcept {
  Node* c = m_current;
  *isEnd = false;
  if (c == nullptr) return nullptr;
  if (c->visited()) {
    if (c == m_root) {  // the root's end closes the walk
      m_current = m_pending = nullptr;
      return nullptr;
    }
    m_pending = c->nextSibling() != nullptr ? c->nextSibling() : c->parent();
    *isEnd = true;
    return c;
  }
  c->setVisited(true);
  const NodeType type = c->nodeType();
  const bool single = type == NodeType::Text || type == NodeType::Comment ||
                      (type == NodeType::Element && !c->hasChildNodes() && static_cast<Element*>(c)->selfClosing());
  // A walk begun at a node with no end event is over after that node: its siblings and
  // parent lie outside the subtree the caller asked for.
  if (c == m_root && single) {
    m_pending = nullptr;
    return c;
  }
  Node* candidate = single ? c->nextSibling() : (c->hasChildNodes() ? c->firstChild() : c);
  while (candidate != nullptr && candidate->hidden() && candidate != m_root) candidate = candidate->nextSibling();
  if (candidate != nullptr) {
    m_pending = candidate;
  } else {
    m_pending = single ? c->parent() : c;
  }
  return c;
}

}  // namespace Parsers

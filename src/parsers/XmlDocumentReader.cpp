// XmlDocumentReader.cpp - the pull reader's step.
#include "parsers/XmlDocumentReader.h"

#include "parsers/Element.h"

namespace Parsers {

XmlDocumentReader* XmlDocumentReader::create(Node* root) { return new XmlDocumentReader(root); }

void XmlDocumentReader::destroy(XmlDocumentReader* reader) noexcept { delete reader; }

bool XmlDocumentReader::advance() noexcept {
  if (m_pending == nullptr) return false;
  m_current = m_pending;
  m_currentIsEnd = m_pendingIsEnd;
  return true;
}

Node* XmlDocumentReader::next(bool* isEnd) noexcept {
  Node* c = m_current;
  *isEnd = false;
  if (c == nullptr) return nullptr;
  // A parsed tree lies in its arena in the order its nodes start, so the nodes of the next
  // few steps are a little further on in memory than the node started last (an end step's
  // node lies far behind it): asking for them now, while the handlers of this step run,
  // spares the walk a cache miss on nearly every node of a large part. The arena's blocks
  // need not lie in ascending order, so it is the last start that counts, not the furthest.
  if (!m_currentIsEnd) m_ahead = reinterpret_cast<const char*>(c);
  __builtin_prefetch(m_ahead + 256);
  __builtin_prefetch(m_ahead + 512);
  if (m_currentIsEnd) {
    if (c == m_root) {  // the root's end closes the walk
      m_current = m_pending = nullptr;
      m_currentIsEnd = m_pendingIsEnd = false;
      return nullptr;
    }
    // Up from an end: the next sibling starts, or the parent ends.
    m_pendingIsEnd = c->nextSibling() == nullptr;
    m_pending = m_pendingIsEnd ? c->parent() : c->nextSibling();
    *isEnd = true;
    return c;
  }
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
    // An element with nothing to show ends at once: its own end is pending.
    m_pendingIsEnd = candidate == c;
  } else {
    m_pending = single ? c->parent() : c;
    m_pendingIsEnd = true;
  }
  return c;
}

}  // namespace Parsers

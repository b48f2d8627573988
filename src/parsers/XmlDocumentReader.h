// XmlDocumentReader.h - the pull reader: walks a DOM subtree in document order, one node a step.
// An element comes once as a start and, unless it is self-closing and empty, once more as an
// end; hidden nodes are skipped. The reader knows from its own step whether the pending node
// is met going down (a start) or coming back up (an end), so it writes nothing into the tree:
// a walk, finished or given up, leaves the tree as it found it, ready for the next walk.
#pragma once

namespace Parsers {

class Node;

class XmlDocumentReader {
public:
  static XmlDocumentReader* create(Node* root);
  static void destroy(XmlDocumentReader* reader) noexcept;

  explicit XmlDocumentReader(Node* root) noexcept
      : m_root(root), m_pending(root), m_ahead(reinterpret_cast<const char*>(root)) {}

  // Makes the pending node current; false when the walk is over (no step is made then).
  bool advance() noexcept;
  // The node of this step, with *isEnd false for a start and true for an end; null when the
  // walk is over. The root's own end is never delivered, and the walk never leaves the root.
  // Each call takes the step that advance() made current.
  Node* next(bool* isEnd) noexcept;

  Node* root() const noexcept { return m_root; }
  Node* current() const noexcept { return m_current; }
  Node* pending() const noexcept { return m_pending; }

private:
  Node* m_root;
  Node* m_current = nullptr;
  Node* m_pending;
  // The node of the last start step (see next()).
  const char* m_ahead = nullptr;
  bool m_currentIsEnd = false;
  bool m_pendingIsEnd = false;
};

}  // namespace Parsers

// WalkHelpers.h - what the import handlers of this folder share: the token test of the
// element being dispatched (both WordprocessingML namespaces) and the handler push.
#pragma once

#include <cstdint>

#include "ooxml/ImporterWalk.h"
#include "ooxml/NameTables.h"

namespace ql {

inline bool IsWNamespace(std::int32_t ns) noexcept { return ns == kNs_w || ns == kNs_wStrict; }

// The element being dispatched is w:<local>.
inline bool IsW(CWpxImporter& importer, std::int32_t local) {
  const ElementRecord& top = WalkState(importer).Top();
  return top.localIndex == local && IsWNamespace(top.namespaceIndex);
}

// The current attribute is <local> in any namespace.
inline bool AttributeIs(CWpxImporter& importer, std::int32_t local) {
  return Cursor(importer).currentLocalIndex == local;
}

// Takes the element being dispatched: its children go to child, its end to end.
inline void PushHandler(CWpxImporter& importer, ChildHandler child, EndHandler end) {
  PartWalkState& walk = WalkState(importer);
  HandlerPair& pair = walk.CurrentPair();
  pair.savedChild = walk.childHandler;
  pair.end = end;
  walk.childHandler = child;
  walk.skipDepth = 0;
  walk.walkFlags |= kWalkFlagHandled;
}

// Takes the element without its children.
inline void MarkHandled(CWpxImporter& importer) { WalkState(importer).walkFlags |= kWalkFlagHandled; }

}  // namespace ql

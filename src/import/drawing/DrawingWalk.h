// DrawingWalk.h - what the DrawingML readers of this folder share when they look at the
// element being dispatched: its a: local name in either DrawingML namespace, whether an
// attribute is in the element's own namespace, and a value's row in a sorted name table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "import/core/WalkHelpers.h"
#include "ooxml/NameTables.h"

namespace ql::drawing {

inline bool IsA(std::int32_t ns) { return ns == kNs_a || ns == kNs_aStrict; }
inline const ElementRecord& Top(CWpxImporter& importer) { return WalkState(importer).Top(); }
// The local index of the element being dispatched when it is an a: element, else kNoName.
inline std::int32_t DrawingElement(CWpxImporter& importer) {
  const ElementRecord& top = Top(importer);
  return IsA(top.namespaceIndex) ? top.localIndex : kNoName;
}
// The current attribute is in the namespace of the element being dispatched.
inline bool OwnNamespace(CWpxImporter& importer) {
  return Cursor(importer).currentNamespaceIndex == Top(importer).namespaceIndex;
}
inline const std::u16string& Value(CWpxImporter& importer) { return Cursor(importer).Value(); }
// The row of the name, -1 when it is not in the table (an empty name included).
inline std::int32_t Row(std::u16string_view name, const NameRow* rows, std::uint32_t count) {
  const std::int32_t row = FindNameRow(name, rows, count);
  return row >= 0 ? row : -1;
}
inline std::int32_t Row(CWpxImporter& importer, const NameRow* rows, std::uint32_t count) {
  return Row(Value(importer), rows, count);
}

}  // namespace ql::drawing

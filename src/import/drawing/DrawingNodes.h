// DrawingNodes.h - the node writers of the stored drawing document: an element with the a or
// wp prefix appended to its parent, and unprefixed attributes from integers, flags and rows
// of the sorted name tables. A row outside its table writes nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "parsers/Element.h"

namespace ql::dnode {

inline Parsers::Element* A(Parsers::Node& parent, std::int32_t element) {
  return AppendElement(parent, static_cast<std::uint32_t>(element), u"a", 1);
}
inline Parsers::Element* Wp(Parsers::Node& parent, std::int32_t element) {
  return AppendElement(parent, static_cast<std::uint32_t>(element), u"wp", 2);
}

inline void Text(Parsers::Element& e, std::int32_t attribute, std::u16string_view value) {
  SetAttribute(e, static_cast<std::uint32_t>(attribute), value);
}
inline void I32(Parsers::Element& e, std::int32_t attribute, std::int32_t value) {
  SetAttributeInt(e, static_cast<std::uint32_t>(attribute), value);
}
inline void U32(Parsers::Element& e, std::int32_t attribute, std::uint32_t value) {
  SetAttributeUInt(e, static_cast<std::uint32_t>(attribute), value);
}
inline void I64(Parsers::Element& e, std::int32_t attribute, std::int64_t value) {
  SetAttributeInt64(e, static_cast<std::uint32_t>(attribute), value);
}
// "1" or "0".
inline void Bool(Parsers::Element& e, std::int32_t attribute, bool value) {
  SetAttributeBool(e, static_cast<std::uint32_t>(attribute), value);
}
// "1" when set, nothing otherwise.
inline void One(Parsers::Element& e, std::int32_t attribute, bool value) {
  if (value) SetAttributeBool(e, static_cast<std::uint32_t>(attribute), true);
}
// The name of row `row` of a table of `count` rows; nothing for a row outside it.
inline void NameOf(Parsers::Element& e, std::int32_t attribute, std::int32_t row, const NameRow* rows,
                   std::uint32_t count) {
  if (row < 0 || static_cast<std::uint32_t>(row) >= count) return;
  Text(e, attribute, std::u16string_view(rows[row].text, rows[row].length));
}
template <std::uint32_t N>
void Name(Parsers::Element& e, std::int32_t attribute, std::int32_t row, const NameRow (&rows)[N]) {
  NameOf(e, attribute, row, rows, N);
}

}  // namespace ql::dnode

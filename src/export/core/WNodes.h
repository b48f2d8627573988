// WNodes.h - the small node writers every part writer shares: a child element (w by
// default) and w-prefixed attributes from text and integers. A null node writes nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Element.h"

namespace ql::wnode {

inline CWpxDomNode* Add(CWpxDomNode* parent, std::int32_t element, std::int32_t ns = kNs_w) {
  return parent ? parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(ns), false) : nullptr;
}

inline void Set(CWpxDomNode* node, std::int32_t attribute, std::u16string_view value) {
  if (node && node->Element()) SetAttribute(*node->Element(), static_cast<std::uint32_t>(attribute), value, u"w", 1);
}

inline void SetInt(CWpxDomNode* node, std::int32_t attribute, std::int32_t value) {
  if (node && node->Element()) SetAttributeInt(*node->Element(), static_cast<std::uint32_t>(attribute), value, u"w", 1);
}

inline void SetUInt(CWpxDomNode* node, std::int32_t attribute, std::uint32_t value) {
  if (node && node->Element()) SetAttributeUInt(*node->Element(), static_cast<std::uint32_t>(attribute), value, u"w", 1);
}

}  // namespace ql::wnode

// Token.cpp - tag tokens: factories, attribute filing and the cached element-name row.
#include "parsers/Token.h"

#include <algorithm>

namespace Parsers {

namespace {

// Up to this many attributes a duplicate is found by a scan; past it the list is sorted and
// purged now and then, so a tag with a huge number of attributes costs n log n, not n squared,
// and duplicates cannot pile up.
constexpr std::size_t kLinearAttributes = 32;

}  // namespace

std::shared_ptr<TagToken> TagToken::create(TokenType type, const char16_t* name, const Position& position) {
  auto tag = std::make_shared<TagToken>(type, position);
  tag->name = name;
  return tag;
}

std::uint32_t TagToken::elementId() {
  if (element == nullptr) element = lookupElement(name);
  return element != nullptr ? element->id : kNoElementId;
}

void TagToken::reset(TokenType t, const Position& p) {
  type = t;
  position = p;
  name.clear();
  if (!attributes.empty()) attributes.removeAll();
  selfClosing = 0;
  acknowledged = 0;
  element = nullptr;
  prefix.clear();
  m_attributeLocalName.clear();
  m_attributePrefix.clear();
  m_discardedValue.clear();
  m_attributeValue = &m_discardedValue;
  m_purgeAt = 64;
  m_unordered = false;
}

void TagToken::startAttribute(char16_t c) {
  m_attributeLocalName.assign(1, c);
  m_attributePrefix.clear();
  m_discardedValue.clear();
  m_attributeValue = &m_discardedValue;
}

void TagToken::finishAttributeName(Parser*) {
  m_discardedValue.clear();
  m_attributeValue = &m_discardedValue;
  if (m_attributeLocalName.empty() && m_attributePrefix.empty()) return;
  if (!m_unordered && attributes.size() < kLinearAttributes) {
    // Filed in key order at once; a name filed already keeps its attribute.
    if (BasicAttribute* a = attributes.insertNew(m_attributeLocalName, m_attributePrefix))
      m_attributeValue = &a->value();
    return;
  }
  m_unordered = true;
  if (attributes.size() >= m_purgeAt) {
    attributes.sortKeepingFirst();
    m_purgeAt = std::max(2 * kLinearAttributes, 2 * attributes.size());
  }
  attributes.appendUnordered(BasicAttribute(m_attributeLocalName, m_attributePrefix, {}));
  m_attributeValue = &attributes[attributes.size() - 1].value();
}

void TagToken::sortAttributes() {
  attributes.sortKeepingFirst();
  m_unordered = false;
}

}  // namespace Parsers

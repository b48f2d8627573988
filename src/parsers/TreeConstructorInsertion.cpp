// TreeConstructorInsertion.cpp - element insertion, the foreign-content rules and the stack of
// open elements, which build the tree exactly as the markup nests it.
#include "parsers/TreeConstructor.h"

#include <algorithm>

#include "parsers/DocumentType.h"
#include "parsers/ElementNames.h"

namespace Parsers {

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool LowerCaseEquals(const std::u16string& name, const std::u16string& lowerCandidate) {
  if (name.size() != lowerCandidate.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (AsciiLower(name[i]) != lowerCandidate[i]) return false;
  return true;
}

// Elements whose end tag may be implied.
constexpr ElementId kImpliedEndTagElements[] = {
    kElementDd, kElementDt, kElementLi, kElementOptgroup, kElementOption, kElementP, kElementRp, kElementRt,
};

bool IsOneOf(ElementId id, const ElementId (&set)[8]) {
  for (ElementId e : set)
    if (e == id) return true;
  return false;
}

// The element takes the token's names and attributes; of the token it keeps only the
// self-closing flag, so the token itself dies as soon as it has been handled.
std::shared_ptr<Element> MakeElementFromToken(TagToken& token, NodeArena* arena) {
  return makeArenaNode<Element>(arena, token.name, token.prefix, std::move(token.attributes),
                                token.selfClosing != 0, arena);
}

// Stacks up to this depth are walked; deeper ones go through the index.
constexpr std::size_t kLinearWalkDepth = 64;

// An attribute whose prefix and local name are a row's is re-filed under that local name (the
// local part of its qualified name) in the row's namespace.
struct ForeignAttribute {
  std::u16string_view prefix;
  std::u16string_view localName;
  std::uint32_t namespaceId;
};

constexpr ForeignAttribute kForeignAttributes[] = {
    {u"xlink", u"actuate", kNamespaceXlink}, {u"xlink", u"arcrole", kNamespaceXlink},
    {u"xlink", u"href", kNamespaceXlink},    {u"xlink", u"role", kNamespaceXlink},
    {u"xlink", u"show", kNamespaceXlink},    {u"xlink", u"title", kNamespaceXlink},
    {u"xlink", u"type", kNamespaceXlink},    {u"xml", u"base", kNamespaceXml},
    {u"xml", u"lang", kNamespaceXml},        {u"xml", u"space", kNamespaceXml},
    {u"", u"xmlns", kNamespaceNone},         {u"xmlns", u"xlink", kNamespaceXmlns},
};

}  // namespace

void TreeConstructor::processForeignContent(const std::shared_ptr<Token>& token) {
  switch (token->type) {
    case TokenType::Comment:
      insertComment(*token, m_current);
      return;
    case TokenType::StartTag: {
      auto& tag = static_cast<TagToken&>(*token);
      adjustForeignAttributes(tag);
      insertForeignElement(token, m_current->namespaceId());
      if (tag.selfClosing) {
        popCurrentNode();
        tag.acknowledged = 1;
      }
      return;
    }
    case TokenType::EndTag:
      processForeignEndTag(token);
      return;
    default:
      return;
  }
}

void TreeConstructor::processForeignEndTag(const std::shared_ptr<Token>& token) {
  const auto& name = static_cast<const TagToken&>(*token).name;
  // The usual end tag names the current node, above the bottom of the stack: the foreign rule
  // and, for a name with capitals, the in-body rule both pop that node alone.
  if (m_insertionMode == InsertionMode::InBody && m_openElements.size() >= 2 && m_current->getName() == name) {
    popCurrentNode();
    return;
  }
  const std::ptrdiff_t target = findForeignEndTagTarget(name);
  if (target < 0) {
    processInMode(token);
    return;
  }
  while (std::ptrdiff_t(m_openElements.size()) > target) popCurrentNode();
}

std::ptrdiff_t TreeConstructor::findForeignEndTagTarget(const std::u16string& name) {
  // A lower-cased local name never equals a name with an upper-case letter ("pPr"): the walk
  // would reach the html element and hand the tag to the insertion mode.
  for (char16_t c : name)
    if (c >= u'A' && c <= u'Z') return -1;
  // In XML mode only the implied html element, at the bottom, is in the html namespace.
  const std::ptrdiff_t floor =
      !m_openElements.empty() && m_openElements[0]->namespaceId() == kNamespaceHtml ? 0 : -1;
  const std::size_t size = m_openElements.size();
  if (size == 0) return -1;
  if (LowerCaseEquals(m_openElements[size - 1]->getName(), name))
    return std::ptrdiff_t(size) - 1 > floor ? std::ptrdiff_t(size) - 1 : -1;
  if (size > kLinearWalkDepth || m_index) {
    buildOpenElementIndex();
    const auto it = m_index->lowered.find(name);
    if (it == m_index->lowered.end() || it->second.empty()) return -1;
    const std::ptrdiff_t at = it->second.back();
    return at > floor ? at : -1;
  }
  for (std::size_t i = size; i-- > 0;) {
    if (std::ptrdiff_t(i) == floor) return -1;
    if (LowerCaseEquals(m_openElements[i]->getName(), name)) return std::ptrdiff_t(i);
  }
  return -1;
}

std::ptrdiff_t TreeConstructor::findInBodyEndTagTarget(const std::u16string& name, bool& blockedBySpecial) {
  blockedBySpecial = false;
  const std::size_t size = m_openElements.size();
  if (size > kLinearWalkDepth && (m_index || m_openElements[size - 1]->getName() != name)) {
    buildOpenElementIndex();
    const auto it = m_index->exact.find(name);
    const std::ptrdiff_t match =
        it == m_index->exact.end() || it->second.empty() ? -1 : std::ptrdiff_t(it->second.back());
    const std::ptrdiff_t special = m_index->special.empty() ? -1 : std::ptrdiff_t(m_index->special.back());
    if (match >= 0 && match >= special) return match;
    blockedBySpecial = special >= 0;
    return -1;
  }
  for (std::size_t i = size; i-- > 0;) {
    Element& node = *m_openElements[i];
    if (node.getName() == name) return std::ptrdiff_t(i);
    if (node.category() == ElementCategory::Special) {
      blockedBySpecial = true;
      return -1;
    }
  }
  return -1;
}

void TreeConstructor::buildOpenElementIndex() {
  if (m_index) return;
  m_index = std::make_unique<OpenElementIndex>();
  for (std::size_t i = 0; i < m_openElements.size(); ++i) indexPush(*m_openElements[i], std::uint32_t(i));
}

void TreeConstructor::indexPush(Element& element, std::uint32_t position) {
  const std::u16string& name = element.getName();
  m_index->exact[name].push_back(position);
  std::u16string lowered = name;
  for (char16_t& c : lowered) c = AsciiLower(c);
  m_index->lowered[lowered].push_back(position);
  if (element.category() == ElementCategory::Special) m_index->special.push_back(position);
}

void TreeConstructor::indexPop(Element& element) {
  const std::u16string& name = element.getName();
  auto& exact = m_index->exact[name];
  exact.pop_back();
  if (exact.empty()) m_index->exact.erase(name);
  std::u16string lowered = name;
  for (char16_t& c : lowered) c = AsciiLower(c);
  auto& low = m_index->lowered[lowered];
  low.pop_back();
  if (low.empty()) m_index->lowered.erase(lowered);
  if (element.category() == ElementCategory::Special) m_index->special.pop_back();
}

void TreeConstructor::processForeignCharacter(char16_t c) { insertCharacterAt(m_current, c == 0 ? u'\uFFFD' : c); }

std::shared_ptr<Element> TreeConstructor::createElementForToken(const std::shared_ptr<Token>& token,
                                                                std::uint32_t namespaceId) {
  if (token->type != TokenType::StartTag) return nullptr;
  std::shared_ptr<Element> element = MakeElementFromToken(static_cast<TagToken&>(*token), m_arena.get());
  element->setNamespaceId(m_mode == ParseMode::Xml ? kNamespaceNone : namespaceId);
  return element;
}

std::shared_ptr<Element> TreeConstructor::insertHtmlElement(const std::shared_ptr<Token>& token) {
  std::shared_ptr<Element> element = createElementForToken(token, kNamespaceHtml);
  if (!m_headElement && element->elementId() == kElementHead) m_headElement = element;
  if (m_current != nullptr) m_current->appendNewChild(element);
  pushOpenElement(element);
  return element;
}

Element* TreeConstructor::insertForeignElement(const std::shared_ptr<Token>& token, std::uint32_t namespaceId) {
  std::shared_ptr<Element> element = createElementForToken(token, namespaceId);
  Element* const inserted = element.get();
  if (m_current != nullptr) m_current->appendNewChild(element);
  pushOpenElement(element);
  return inserted;
}

void TreeConstructor::insertPlainElement(std::u16string_view prefix, std::u16string_view name,
                                         AttributeList& attributes, bool selfClosing) {
  // What processToken does with a start tag in foreign content, without the token.
  adjustForeignAttributes(attributes);
  Node* const parent = m_current;
  const std::uint32_t namespaceId = parent->namespaceId();
  std::shared_ptr<Element> element =
      makeArenaNode<Element>(m_arena.get(), name, prefix, std::move(attributes), selfClosing, m_arena.get());
  element->setNamespaceId(m_mode == ParseMode::Xml ? kNamespaceNone : namespaceId);
  Element* const inserted = element.get();
  parent->appendNewElement(std::move(element));
  // A self-closing element would be pushed and popped at once: the stack is left as it is.
  if (!selfClosing) {
    m_current = inserted;
    if (m_index) indexPush(*inserted, std::uint32_t(m_openElements.size()));
    m_openElements.push_back(inserted);
  }
}

bool TreeConstructor::closePlainElement(std::u16string_view name) {
  // The usual end tag of processToken and processForeignEndTag: the current node's own.
  if (m_finished || !currentNodeOutsideHtml() || m_insertionMode != InsertionMode::InBody ||
      m_openElements.size() < 2 || m_current->getName() != name)
    return false;
  popCurrentNode();
  return true;
}

void TreeConstructor::insertComment(const Token& token, Node* node) {
  if (node == nullptr) return;
  node->appendNewChild(
      makeArenaNode<Comment>(m_arena.get(), static_cast<const DataToken&>(token).data));
}

void TreeConstructor::insertCharacterAt(Node* node, char16_t c) {
  if (node != nullptr) node->insertCharacter(c);
}

void TreeConstructor::pushOpenElement(const std::shared_ptr<Element>& element) {
  if (element->parent() == nullptr) m_unparentedOpenElements.push_back(element);
  m_current = element.get();
  if (m_index) indexPush(*element, std::uint32_t(m_openElements.size()));
  m_openElements.push_back(element.get());
}

void TreeConstructor::popCurrentNode() {
  if (m_openElements.empty()) return;
  Element* const top = m_openElements.back();
  m_openElements.pop_back();
  if (m_index) indexPop(*top);
  m_current = m_openElements.empty() ? nullptr : m_openElements.back();
  if (m_openElements.empty()) m_finished = true;
}

void TreeConstructor::removeOpenElement(const Element* element) {
  auto it = std::find(m_openElements.begin(), m_openElements.end(), element);
  if (it != m_openElements.end()) m_openElements.erase(it);
  // Positions above the removed entry moved down; the index is made again when needed.
  m_index.reset();
  m_current = m_openElements.empty() ? nullptr : m_openElements.back();
}

void TreeConstructor::generateImpliedEndTags(const std::u16string& exceptName) {
  // The name test first: the current node usually is the one the end tag closes.
  while (m_openElements.size() >= 2 && m_current->getName() != exceptName &&
         IsOneOf(m_current->elementId(), kImpliedEndTagElements))
    popCurrentNode();
}

void TreeConstructor::adjustForeignAttributes(TagToken& token) { adjustForeignAttributes(token.attributes); }

void TreeConstructor::adjustForeignAttributes(AttributeList& attributes) {
  // Only "xmlns" without a prefix, or a prefix of three or more units that begins with 'x',
  // can match a row: most tags have neither, and one look at each attribute settles that.
  bool candidate = false;
  for (const BasicAttribute& a : attributes) {
    const std::u16string& prefix = a.prefix();
    if (prefix.empty() ? a.localName().size() == 5 : prefix.size() >= 3 && prefix[0] == u'x') {
      candidate = true;
      break;
    }
  }
  if (candidate) adjustForeignAttributeRows(attributes);
}

void TreeConstructor::adjustForeignAttributeRows(AttributeList& attributes) {
  const auto rowOf = [](const BasicAttribute& a) -> const ForeignAttribute* {
    const std::u16string_view prefix = a.prefix();
    const std::u16string_view localName = a.localName();
    for (const ForeignAttribute& row : kForeignAttributes)
      if (row.prefix.size() == prefix.size() && row.localName.size() == localName.size() && row.prefix == prefix &&
          row.localName == localName)
        return &row;
    return nullptr;
  };
  for (;;) {
    // Re-filing moves attributes in the list, so each pass takes the first one left to do.
    BasicAttribute* next = nullptr;
    const ForeignAttribute* row = nullptr;
    for (BasicAttribute& a : attributes) {
      if (a.filedUnderLocalName()) continue;
      if ((row = rowOf(a)) != nullptr) {
        next = &a;
        break;
      }
    }
    if (next == nullptr) return;
    // Its local name is the row's already; it is filed under it alone now, and an attribute
    // already there gives way to it.
    next->setNamespaceId(std::int32_t(row->namespaceId));
    attributes.fileUnderLocalName(next);
  }
}

void TreeConstructor::processInitialDoctype(const Token& token) {
  const auto& doctype = static_cast<const DoctypeToken&>(token);
  m_document->appendNewChild(std::make_shared<DocumentType>(doctype.name, doctype.publicId, doctype.systemId));
  m_insertionMode = InsertionMode::BeforeHtml;
}

void TreeConstructor::parseGenericTextElement(const std::shared_ptr<Token>& token, TokenizerState state) {
  insertHtmlElement(token);
  if (m_tokenizer != nullptr) m_tokenizer->setState(state);
  m_savedInsertionMode = m_insertionMode;
  m_insertionMode = InsertionMode::Text;
}

void TreeConstructor::parseGenericRawTextElement(const std::shared_ptr<Token>& token) {
  parseGenericTextElement(token, TokenizerState::Rawtext);
}

}  // namespace Parsers

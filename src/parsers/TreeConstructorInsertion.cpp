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
std::shared_ptr<Element> MakeElementFromToken(TagToken& token) {
  return std::make_shared<Element>(token.name, token.prefix, std::move(token.attributes), token.selfClosing != 0);
}

struct ForeignAttribute {
  const char16_t* qualifiedName;
  const char16_t* localName;
  std::uint32_t namespaceId;
};

constexpr ForeignAttribute kForeignAttributes[] = {
    {u"xlink:actuate", u"actuate", kNamespaceXlink}, {u"xlink:arcrole", u"arcrole", kNamespaceXlink},
    {u"xlink:href", u"href", kNamespaceXlink},       {u"xlink:role", u"role", kNamespaceXlink},
    {u"xlink:show", u"show", kNamespaceXlink},       {u"xlink:title", u"title", kNamespaceXlink},
    {u"xlink:type", u"type", kNamespaceXlink},       {u"xml:base", u"base", kNamespaceXml},
    {u"xml:lang", u"lang", kNamespaceXml},           {u"xml:space", u"space", kNamespaceXml},
    {u"xmlns", u"xmlns", kNamespaceNone},            {u"xmlns:xlink", u"xlink", kNamespaceXmlns},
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
  for (std::size_t i = m_openElements.size(); i-- > 0;) {
    Element& x = *m_openElements[i];
    if (x.namespaceId() == kNamespaceHtml) {
      processInMode(token);
      return;
    }
    if (LowerCaseEquals(x.getName(), name)) {
      while (m_openElements.size() > i) popCurrentNode();
      return;
    }
  }
}

void TreeConstructor::processForeignCharacter(char16_t c) { insertCharacterAt(m_current, c == 0 ? u'\uFFFD' : c); }

std::shared_ptr<Element> TreeConstructor::createElementForToken(const std::shared_ptr<Token>& token,
                                                                std::uint32_t namespaceId) {
  if (token->type != TokenType::StartTag) return nullptr;
  std::shared_ptr<Element> element = MakeElementFromToken(static_cast<TagToken&>(*token));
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

std::shared_ptr<Element> TreeConstructor::insertForeignElement(const std::shared_ptr<Token>& token,
                                                               std::uint32_t namespaceId) {
  std::shared_ptr<Element> element = createElementForToken(token, namespaceId);
  if (m_current != nullptr) m_current->appendNewChild(element);
  pushOpenElement(element);
  return element;
}

void TreeConstructor::insertComment(const Token& token, Node* node) {
  if (node == nullptr) return;
  node->appendNewChild(std::make_shared<Comment>(static_cast<const DataToken&>(token).data));
}

void TreeConstructor::insertCharacterAt(Node* node, char16_t c) {
  if (node != nullptr) node->insertCharacter(c);
}

void TreeConstructor::pushOpenElement(std::shared_ptr<Element> element) {
  m_current = element.get();
  m_openElements.push_back(std::move(element));
}

std::shared_ptr<Element> TreeConstructor::popCurrentNode() {
  if (m_openElements.empty()) return nullptr;
  std::shared_ptr<Element> top = std::move(m_openElements.back());
  m_openElements.pop_back();
  m_current = m_openElements.empty() ? nullptr : m_openElements.back().get();
  if (m_openElements.empty()) m_finished = true;
  return top;
}

void TreeConstructor::removeOpenElement(const Element* element) {
  auto it = std::find_if(m_openElements.begin(), m_openElements.end(),
                         [element](const std::shared_ptr<Element>& e) { return e.get() == element; });
  if (it != m_openElements.end()) m_openElements.erase(it);
  m_current = m_openElements.empty() ? nullptr : m_openElements.back().get();
}

void TreeConstructor::generateImpliedEndTags(const std::u16string& exceptName) {
  while (m_openElements.size() >= 2 && IsOneOf(m_current->elementId(), kImpliedEndTagElements) &&
         m_current->getName() != exceptName)
    popCurrentNode();
}

void TreeConstructor::adjustForeignAttributes(TagToken& token) {
  // Every row's name begins with "xml" or "xlink": most tags have no such attribute.
  bool candidate = false;
  for (const BasicAttribute& a : token.attributes) {
    const std::u16string& first = a.prefix().empty() ? a.localName() : a.prefix();
    if (first.size() >= 3 && first[0] == u'x' && (first[1] == u'm' || first[1] == u'l')) {
      candidate = true;
      break;
    }
  }
  if (!candidate) return;
  for (const ForeignAttribute& row : kForeignAttributes) {
    BasicAttribute* attribute = token.attributes.find(row.qualifiedName);
    if (attribute == nullptr) continue;
    attribute->setLocalName(row.localName);
    attribute->setNamespaceId(std::int32_t(row.namespaceId));
    // Filed under its local name now; an attribute already there gives way to it.
    token.attributes.fileUnderLocalName(attribute);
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

// TreeConstructor.cpp - token dispatch, the initial and in body modes and the XML start-up.
#include "parsers/TreeConstructor.h"

#include "parsers/DocumentType.h"
#include "parsers/ElementNames.h"

namespace Parsers {

namespace {

// Routes incoming characters and tokens to the foreign-content rules when the current node lies
// outside the HTML namespace, and otherwise to the handler of the current insertion mode; the end
// of the input goes to the mode either way. The first real content starts a chain that builds
// html, head and body by feeding made-up tags through the same handlers, while a DOCTYPE leads on
// to the before-html mode. A handler that cannot take a token changes the mode and dispatches it
// again, so mode, current node and open-element stack must agree before each redispatch.
bool IsTreeWhitespace(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }

// Elements that may still be open at the end of the input without a parse error.
constexpr ElementId kEndOfFileClosableElements[] = {
    kElementDd, kElementDt, kElementLi,    kElementP,  kElementTbody, kElementTd,
    kElementTfoot, kElementTh, kElementThead, kElementTr, kElementBody,  kElementHtml,
};

template <std::size_t N>
bool IsOneOf(ElementId id, const ElementId (&set)[N]) {
  for (ElementId e : set)
    if (e == id) return true;
  return false;
}

}  // namespace

TreeConstructor::TreeConstructor(const ParseErrorListeners* listeners, Tokenizer* tokenizer, ParseMode mode)
    : m_arena(NodeArena::create()), m_document(std::make_shared<Document>(mode)), m_listeners(listeners), m_tokenizer(tokenizer), m_mode(mode) {
  // The tokenizer gets a raw pointer back to this object, so the object must stay at its address
  // while the tokenizer uses it. A null tokenizer is allowed; the handlers test for it before
  // switching its state.
  if (m_tokenizer != nullptr) m_tokenizer->setTreeConstructor(this);
}

// Null listeners only silence the reports; the tree comes out the same.
void TreeConstructor::report(std::uint32_t code, const Token& token) const {
  if (m_listeners != nullptr) ReportParseError(*m_listeners, code, token);
}

void TreeConstructor::report(std::uint32_t code, const Position& position) const {
  if (m_listeners != nullptr) ReportParseError(*m_listeners, code, position);
}

void TreeConstructor::processToken(const std::shared_ptr<Token>& token) {
  if (m_finished) return;
  // These errors do not stop the end tag: it is still matched by name below.
  if (token->type == TokenType::EndTag) {
    const auto& tag = static_cast<const TagToken&>(*token);
    if (tag.selfClosing) report(107, *token);
    if (!tag.attributes.empty()) report(108, *token);
  }
  // The end of the input goes to the insertion mode even in foreign content, because
  // processForeignContent ignores that token type.
  if (token->type == TokenType::EndOfFile || !currentNodeOutsideHtml())
    processInMode(token);
  else
    processForeignContent(token);
  // Tested after dispatch, since the handlers set acknowledged when they honour the self-closing
  // flag.
  if (token->type == TokenType::StartTag) {
    const auto& tag = static_cast<const TagToken&>(*token);
    if (tag.selfClosing && !tag.acknowledged) report(109, *token);
  }
}

void TreeConstructor::processCharacter(char16_t c, const Position* position) {
  if (m_finished) return;
  if (currentNodeOutsideHtml())
    processForeignCharacter(c);
  else
    processCharacterInMode(c, position);
}

void TreeConstructor::processCharacters(const char16_t* s, std::size_t n, const Position* position) {
  if (m_finished) return;
  // For example, the run "  ab" in the initial mode drops two spaces, "a" triggers the start-up,
  // and in XML mode "b" already falls under the foreign rule because body is then current.
  if (!currentNodeOutsideHtml()) {
    // The insertion mode may change within the run: each character is dispatched anew.
    for (std::size_t i = 0; i < n; ++i) processCharacter(s[i], position);
    return;
  }
  // The foreign-content rule for each character, for a whole run: it extends the current
  // node's last text child or starts one (the run holds no U+0000 to replace).
  Node* last = m_current->lastChild();
  if (last != nullptr && last->nodeType() == NodeType::Text)
    static_cast<TextNode*>(last)->data().append(s, n);
  else
    m_current->appendNewChild(
        makeArenaNode<TextNode>(m_arena.get(), std::u16string_view(s, n)));
}

// Handlers call back into this method to redispatch a token. That ends because each of them moves
// m_insertionMode on first, and processInBody never calls back.
void TreeConstructor::processInMode(const std::shared_ptr<Token>& token) {
  if (m_finished) return;
  switch (m_insertionMode) {
    case InsertionMode::Initial:
      if (token->type == TokenType::Doctype) {
        processInitialDoctype(*token);
      } else if (token->type == TokenType::Comment) {
        // The mode stays Initial, so a DOCTYPE after the comment is still accepted.
        insertComment(*token, m_document.get());
      } else {
        // The token is not consumed by the start-up. It is handled again in the in-body mode, so
        // even an input with no content yields html, head and body.
        xmlStartUp(token->position);
        processInMode(token);
      }
      return;
    case InsertionMode::BeforeHtml:
      processBeforeHtml(token);
      return;
    case InsertionMode::BeforeHead:
      processBeforeHead(token);
      return;
    case InsertionMode::InHead:
      processInHead(token);
      return;
    case InsertionMode::InHeadNoscript:
      processInHeadNoscript(token);
      return;
    case InsertionMode::AfterHead:
      processAfterHead(token);
      return;
    case InsertionMode::Text:
      processText(token);
      return;
    case InsertionMode::InBody:
      processInBody(token);
      return;
  }
}

void TreeConstructor::processCharacterInMode(char16_t c, const Position* position) {
  if (m_finished) return;
  switch (m_insertionMode) {
    case InsertionMode::Initial:
      // Whitespace ahead of the first content is dropped and does not trigger the start-up.
      if (IsTreeWhitespace(c)) return;
      xmlStartUp(position != nullptr ? *position : Position{});
      processCharacterInMode(c, position);
      return;
    case InsertionMode::InBody:
      // A U+0000 is reported and dropped here, whereas processForeignCharacter puts U+FFFD in its
      // place.
      if (c == 0) {
        report(125, position != nullptr ? *position : Position{});
        return;
      }
      reconstructActiveFormattingElements();
      insertCharacterAt(m_current, c);
      return;
    default:
      processCharacterInHeadModes(c, position);
      return;
  }
}

void TreeConstructor::insertImpliedHtmlElement() {
  std::shared_ptr<Element> html = std::make_shared<Element>(ElementId(kElementHtml));
  // Set directly rather than through createElementForToken, which would give no namespace in XML
  // mode. findForeignEndTagTarget relies on this namespace at the bottom of the stack to keep
  // foreign end tags from popping html.
  html->setNamespaceId(kNamespaceHtml);
  // Appended before the push, because pushOpenElement holds an extra reference to an element that
  // has no parent.
  m_document->appendNewChild(html);
  pushOpenElement(std::move(html));
  m_insertionMode = InsertionMode::BeforeHead;
}

void TreeConstructor::xmlStartUp(const Position& position) {
  insertImpliedHtmlElement();
  // One body tag does the rest: before head invents a head start tag, in head invents its end tag,
  // and after head inserts body and switches to InBody. It must go through processInMode, since
  // processToken would apply the foreign rules as soon as head, outside the HTML namespace in XML
  // mode, is current.
  processInMode(syntheticTag(TokenType::StartTag, u"body", position));
}

std::shared_ptr<Token> TreeConstructor::syntheticTag(TokenType type, const char16_t* name,
                                                     const Position& position) const {
  return TagToken::create(type, name, position);
}

void TreeConstructor::processInBody(const std::shared_ptr<Token>& token) {
  switch (token->type) {
    case TokenType::StartTag: {
      // The element takes over the token's attributes, so only the tag's flags are read after
      // this.
      insertHtmlElement(token);
      auto& tag = static_cast<TagToken&>(*token);
      if (tag.selfClosing) {
        popCurrentNode();
        tag.acknowledged = 1;
      }
      return;
    }
    case TokenType::EndTag:
      endTagInBody(static_cast<const TagToken&>(*token));
      return;
    case TokenType::EndOfFile:
      // At most one error is reported, for the lowest open element not in the list; the stack is
      // left as it is.
      for (const auto& e : m_openElements) {
        if (!IsOneOf(e->elementId(), kEndOfFileClosableElements)) {
          report(124, *token);
          break;
        }
      }
      return;
    case TokenType::Doctype:
      report(123, *token);
      return;
    case TokenType::Comment:
      insertComment(*token, m_current);
      return;
  }
}

void TreeConstructor::endTagInBody(const TagToken& token) {
  // Names inside the element-name table match by id, names outside it by exact local name;
  // either way that is an exact comparison of local names.
  bool blocked = false;
  const std::ptrdiff_t target = findInBodyEndTagTarget(token.name, blocked);
  if (target < 0) {
    // An end tag that matches nothing is reported only if a special element stopped the search;
    // otherwise it is dropped silently.
    if (blocked) report(150, token);
    return;
  }
  // With html, body, a and rt open and target 2 for an end tag a, rt is popped here without an
  // error. The loop below then pops until two elements are left, which takes the target itself
  // too.
  generateImpliedEndTags(token.name);
  // Still another name on top means that elements without an implied end tag were left open inside
  // the target.
  if (m_current != nullptr && m_current->getName() != token.name) report(151, token);
  while (std::ptrdiff_t(m_openElements.size()) > target) popCurrentNode();
}

}  // namespace Parsers

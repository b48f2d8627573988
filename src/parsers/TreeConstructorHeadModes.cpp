// TreeConstructorHeadModes.cpp - before html, before head, in head, in head noscript, after head
// and text. Every document passes through them on the start-up; after a DOCTYPE they shape
// what the first element becomes.
#include "parsers/TreeConstructor.h"

#include "parsers/ElementNames.h"

namespace Parsers {

namespace {

// Carries the parse from just after a DOCTYPE, or from the implied html element, to the point
// where body is open. Each handler deals with the tokens its mode knows, reports and drops
// misplaced ones, and for the rest invents the missing tag, which moves the mode on, before
// dispatching the same token again. Characters follow the same path with their own whitespace
// rules. Title, style and script leave for the text mode, and the saved insertion mode brings the
// parse back.
bool IsTreeWhitespace(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }

bool IsTag(const Token& token, TokenType type) { return token.type == type; }

// Whether a start or end tag of the given type names one of the listed elements.
bool TagIsOneOf(Token& token, TokenType type, std::initializer_list<ElementId> names) {
  // Must come before the cast, as only start and end tags are TagToken objects; callers therefore
  // pass one of those two types.
  if (token.type != type) return false;
  const std::uint32_t id = static_cast<TagToken&>(token).elementId();
  for (ElementId n : names)
    if (id == n) return true;
  return false;
}

}  // namespace

void TreeConstructor::processBeforeHtml(const std::shared_ptr<Token>& token) {
  Token& t = *token;
  if (t.type == TokenType::Doctype) {
    report(110, t);
    return;
  }
  if (t.type == TokenType::Comment) {
    // No element is open yet, so the comment becomes a child of the document itself.
    insertComment(t, m_document.get());
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHtml})) {
    // In XML mode this element gets no namespace, unlike the implied html. It is then current and
    // outside the HTML namespace, so processToken hands the following tags to the foreign rules
    // while the mode stays BeforeHead.
    std::shared_ptr<Element> html = createElementForToken(token, kNamespaceHtml);
    m_document->appendNewChild(html);
    pushOpenElement(std::move(html));
    m_insertionMode = InsertionMode::BeforeHead;
    return;
  }
  // The four listed end tags count as content and force the implied html element; other end tags
  // are dropped.
  if (IsTag(t, TokenType::EndTag) && !TagIsOneOf(t, TokenType::EndTag, {kElementHead, kElementBody, kElementHtml, kElementBr})) {
    report(111, t);
    return;
  }
  insertImpliedHtmlElement();
  processInMode(token);
}

void TreeConstructor::processBeforeHead(const std::shared_ptr<Token>& token) {
  Token& t = *token;
  if (t.type == TokenType::Comment) {
    insertComment(t, m_current);
    return;
  }
  if (t.type == TokenType::Doctype) {
    report(112, t);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHtml})) {
    // Called directly, so the element is inserted under the current node while the insertion mode
    // stays as it is.
    processInBody(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHead})) {
    // Remembered because processAfterHead reopens this element for head content that comes late.
    m_headElement = insertHtmlElement(token);
    m_insertionMode = InsertionMode::InHead;
    return;
  }
  if (IsTag(t, TokenType::EndTag) && !TagIsOneOf(t, TokenType::EndTag, {kElementHead, kElementBody, kElementHtml, kElementBr})) {
    report(113, t);
    return;
  }
  // The made-up tag takes the head branch above, so this recursion is one level deep. It leaves
  // the mode at InHead, where the real token is tried next.
  processBeforeHead(syntheticTag(TokenType::StartTag, u"head", t.position));
  processInMode(token);
}

void TreeConstructor::processInHead(const std::shared_ptr<Token>& token) {
  Token& t = *token;
  if (t.type == TokenType::Comment) {
    insertComment(t, m_current);
    return;
  }
  if (t.type == TokenType::Doctype) {
    report(116, t);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHtml})) {
    processInBody(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag,
                 {kElementBase, kElementBasefont, kElementBgsound, kElementCommand, kElementLink, kElementMeta})) {
    // Pushed and popped at once, so these elements never receive children.
    insertHtmlElement(token);
    popCurrentNode();
    auto& tag = static_cast<TagToken&>(t);
    if (tag.selfClosing) tag.acknowledged = 1;
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementTitle})) {
    // The tokenizer is switched along with the mode, and the present mode is saved for processText
    // to restore.
    parseGenericTextElement(token, TokenizerState::Rcdata);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementStyle})) {
    parseGenericRawTextElement(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementNoscript})) {
    insertHtmlElement(token);
    m_insertionMode = InsertionMode::InHeadNoscript;
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementScript})) {
    std::shared_ptr<Element> script = createElementForToken(token, kNamespaceHtml);
    if (m_current != nullptr) m_current->appendNewChild(script);
    pushOpenElement(std::move(script));
    if (m_tokenizer != nullptr) {
      // The current state has to be read before setState replaces it, or the return state would be
      // ScriptData itself.
      m_tokenizer->setReturnState(m_tokenizer->state());
      m_tokenizer->setState(TokenizerState::ScriptData);
    }
    // Saved before the overwrite; in the other order processText would restore Text and the parse
    // could not leave that mode.
    m_savedInsertionMode = m_insertionMode;
    m_insertionMode = InsertionMode::Text;
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHead})) {
    report(114, t);
    return;
  }
  if (TagIsOneOf(t, TokenType::EndTag, {kElementHead})) {
    // Pops whatever is on top without checking its name, so head must be the current node here.
    popCurrentNode();
    m_insertionMode = InsertionMode::AfterHead;
    return;
  }
  if (IsTag(t, TokenType::EndTag) && !TagIsOneOf(t, TokenType::EndTag, {kElementBody, kElementHtml, kElementBr})) {
    report(115, t);
    return;
  }
  // Anything else ends the head. A body start tag, for instance, closes head here and is then
  // inserted by processAfterHead.
  processInHead(syntheticTag(TokenType::EndTag, u"head", t.position));
  processInMode(token);
}

void TreeConstructor::processInHeadNoscript(const std::shared_ptr<Token>& token) {
  Token& t = *token;
  if (t.type == TokenType::Doctype) {
    report(117, t);
    return;
  }
  if (t.type == TokenType::Comment) {
    processInHead(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHtml})) {
    processInBody(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag,
                 {kElementBasefont, kElementBgsound, kElementLink, kElementMeta, kElementStyle})) {
    // For style, processInHead saves InHeadNoscript as the mode to return to, so the parse comes
    // back here after its text.
    processInHead(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHead, kElementNoscript})) {
    report(117, t);
    return;
  }
  if (TagIsOneOf(t, TokenType::EndTag, {kElementNoscript})) {
    popCurrentNode();
    m_insertionMode = InsertionMode::InHead;
    return;
  }
  if (IsTag(t, TokenType::EndTag) && !TagIsOneOf(t, TokenType::EndTag, {kElementBr})) {
    report(118, t);
    return;
  }
  // A p start tag, for example, is reported, closes noscript, then closes head in InHead, opens
  // body in AfterHead and is at last inserted by processInBody.
  report(117, t);
  processInHeadNoscript(syntheticTag(TokenType::EndTag, u"noscript", t.position));
  processInMode(token);
}

void TreeConstructor::processAfterHead(const std::shared_ptr<Token>& token) {
  Token& t = *token;
  if (t.type == TokenType::Comment) {
    insertComment(t, m_current);
    return;
  }
  if (t.type == TokenType::Doctype) {
    report(122, t);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHtml})) {
    processInBody(token);
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementBody})) {
    insertHtmlElement(token);
    m_insertionMode = InsertionMode::InBody;
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag,
                 {kElementBase, kElementBasefont, kElementBgsound, kElementLink, kElementMeta, kElementScript,
                  kElementStyle, kElementTitle})) {
    report(119, t);
    // With no head element on record there is nowhere to put the tag, and it is dropped.
    if (!m_headElement) return;
    std::shared_ptr<Element> head = m_headElement;
    // The head was popped by its end tag, so it goes back on the stack to make processInHead
    // insert the late element into it.
    pushOpenElement(head);
    processInHead(token);
    // Removed by identity rather than popped, since title, style and script stay open above it:
    // html, head, title becomes html, title. For meta and the like head is on top again, and html
    // becomes current.
    removeOpenElement(head.get());
    return;
  }
  if (TagIsOneOf(t, TokenType::StartTag, {kElementHead})) {
    report(120, t);
    return;
  }
  if (IsTag(t, TokenType::EndTag) && !TagIsOneOf(t, TokenType::EndTag, {kElementBody, kElementHtml, kElementBr})) {
    report(121, t);
    return;
  }
  // Any other token, the end of the input included, opens an implied body first.
  processAfterHead(syntheticTag(TokenType::StartTag, u"body", t.position));
  processInMode(token);
}

void TreeConstructor::processText(const std::shared_ptr<Token>& token) {
  // The element was never closed. It is popped and the earlier mode restored before the token is
  // dispatched again, so that mode still does its own end-of-input work.
  if (token->type == TokenType::EndOfFile) {
    report(152, *token);
    popCurrentNode();
    m_insertionMode = m_savedInsertionMode;
    processInMode(token);
    return;
  }
  // The name is not compared: whichever end tag arrives closes the current element. Other token
  // types are ignored in this mode.
  if (token->type == TokenType::EndTag) {
    popCurrentNode();
    m_insertionMode = m_savedInsertionMode;
  }
}

void TreeConstructor::processCharacterInHeadModes(char16_t c, const Position* position) {
  // A null position becomes a default one for errors and made-up tags, while the pointer itself is
  // passed on unchanged.
  const Position at = position != nullptr ? *position : Position{};
  const bool ws = IsTreeWhitespace(c);
  switch (m_insertionMode) {
    case InsertionMode::BeforeHtml:
      // Whitespace is dropped until head is open; from then on it is kept as text in the current
      // node.
      if (ws) return;
      // An "x" here opens html, then head, closes head, opens body and is inserted there, one mode
      // per redispatch. U+0000 is not whitespace, so it takes the same path and is dropped only in
      // the body.
      insertImpliedHtmlElement();
      processCharacterInMode(c, position);
      return;
    case InsertionMode::BeforeHead:
      if (ws) return;
      processBeforeHead(syntheticTag(TokenType::StartTag, u"head", at));
      processCharacterInMode(c, position);
      return;
    case InsertionMode::InHead:
      if (ws) {
        insertCharacterAt(m_current, c);
        return;
      }
      processInHead(syntheticTag(TokenType::EndTag, u"head", at));
      processCharacterInMode(c, position);
      return;
    case InsertionMode::InHeadNoscript:
      if (ws) {
        insertCharacterAt(m_current, c);
        return;
      }
      report(117, at);
      // Pops noscript and returns to InHead, where the same character then closes head as well.
      processInHeadNoscript(syntheticTag(TokenType::EndTag, u"noscript", at));
      processCharacterInMode(c, position);
      return;
    case InsertionMode::AfterHead:
      if (ws) {
        insertCharacterAt(m_current, c);
        return;
      }
      processAfterHead(syntheticTag(TokenType::StartTag, u"body", at));
      processCharacterInMode(c, position);
      return;
    // Only the text mode gets here, as processCharacterInMode handles Initial and InBody itself.
    // Whitespace is not special: each character goes into the open element.
    default:  // text
      insertCharacterAt(m_current, c);
      return;
  }
}

}  // namespace Parsers

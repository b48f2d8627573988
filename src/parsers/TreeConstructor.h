// TreeConstructor.h - builds a Document from the tokenizer's characters and tokens.
// In XML mode every element made from markup is outside the HTML namespace, so after the
// implied html/head/body start-up the foreign-content rules nest the tree as the markup does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/NodeArena.h"
#include "parsers/ParseErrorListener.h"
#include "parsers/TokenReceiver.h"
#include "parsers/Tokenizer.h"

namespace Parsers {

enum class InsertionMode : std::uint32_t {
  Initial = 0,
  BeforeHtml = 1,
  BeforeHead = 2,
  InHead = 3,
  InHeadNoscript = 4,
  AfterHead = 5,
  InBody = 6,
  Text = 7,
};

class TreeConstructor : public TokenReceiver {
public:
  TreeConstructor(const ParseErrorListeners* listeners, Tokenizer* tokenizer, ParseMode mode);

  void processCharacter(char16_t c, const Position* position) override;
  void processToken(const std::shared_ptr<Token>& token) override;
  void processCharacters(const char16_t* s, std::size_t n, const Position* position) override;

  void processInMode(const std::shared_ptr<Token>& token);
  void processCharacterInMode(char16_t c, const Position* position);

  const std::shared_ptr<Document>& document() const noexcept { return m_document; }
  // The store of the nodes this tree constructor makes.
  NodeArena* arena() const noexcept { return m_arena.get(); }
  // Whether a CDATA section may open here: some element outside the HTML namespace is current.
  bool currentNodeOutsideHtml() const noexcept {
    return m_current != nullptr && m_current->namespaceId() != kNamespaceHtml;
  }

  // Element insertion, foreign content and the stack of open elements.
  void processForeignContent(const std::shared_ptr<Token>& token);
  void processForeignCharacter(char16_t c);
  std::shared_ptr<Element> createElementForToken(const std::shared_ptr<Token>& token, std::uint32_t namespaceId);
  std::shared_ptr<Element> insertHtmlElement(const std::shared_ptr<Token>& token);
  Element* insertForeignElement(const std::shared_ptr<Token>& token, std::uint32_t namespaceId);
  void insertComment(const Token& token, Node* node);
  void insertCharacterAt(Node* node, char16_t c);
  // The element joins the stack; one that is in no tree yet is kept alive here besides.
  void pushOpenElement(const std::shared_ptr<Element>& element);
  void popCurrentNode();
  void removeOpenElement(const Element* element);
  void reconstructActiveFormattingElements() {}
  void generateImpliedEndTags(const std::u16string& exceptName);
  void adjustForeignAttributes(TagToken& token);
  void adjustForeignAttributes(AttributeList& attributes);
  // The tokenizer hands a plain tag (see Tokenizer::readPlainTag) straight to these when this
  // tree constructor is its only receiver, skipping the token where the outcome is known.
  // Whether a start tag now would be inserted as an element by the foreign-content rules.
  bool takesPlainStartTag() const noexcept { return !m_finished && currentNodeOutsideHtml(); }
  // Inserts the element of such a start tag, taking the attributes (in key order, each key
  // once, filled from this tree constructor's arena).
  void insertPlainElement(std::u16string_view prefix, std::u16string_view name, AttributeList& attributes,
                          bool selfClosing);
  // Pops the current node when an end tag of that name would do just that; false, with
  // nothing done, otherwise.
  bool closePlainElement(std::u16string_view name);
  void processInitialDoctype(const Token& token);
  void parseGenericTextElement(const std::shared_ptr<Token>& token, TokenizerState state);
  void parseGenericRawTextElement(const std::shared_ptr<Token>& token);

private:
  void xmlStartUp(const Position& position);
  void insertImpliedHtmlElement();
  void processInBody(const std::shared_ptr<Token>& token);
  void endTagInBody(const TagToken& token);
  // adjustForeignAttributes for a tag with an attribute that may match one of its rows.
  void adjustForeignAttributeRows(AttributeList& attributes);
  void processForeignEndTag(const std::shared_ptr<Token>& token);
  // The head-section modes: before html, before head, in head, in head noscript, after head, text.
  void processBeforeHtml(const std::shared_ptr<Token>& token);
  void processBeforeHead(const std::shared_ptr<Token>& token);
  void processInHead(const std::shared_ptr<Token>& token);
  void processInHeadNoscript(const std::shared_ptr<Token>& token);
  void processAfterHead(const std::shared_ptr<Token>& token);
  void processText(const std::shared_ptr<Token>& token);
  void processCharacterInHeadModes(char16_t c, const Position* position);
  // Where the end-tag walks would stop; -1 for none. Past a small depth they use the index,
  // so that stray end tags over a deep stack cost no walk each.
  std::ptrdiff_t findForeignEndTagTarget(const std::u16string& name);
  std::ptrdiff_t findInBodyEndTagTarget(const std::u16string& name, bool& blockedBySpecial);
  void buildOpenElementIndex();
  void indexPush(Element& element, std::uint32_t position);
  void indexPop(Element& element);
  std::shared_ptr<Token> syntheticTag(TokenType type, const char16_t* name, const Position& position) const;
  void report(std::uint32_t code, const Token& token) const;
  void report(std::uint32_t code, const Position& position) const;

  // The parsed nodes' store; each node keeps it alive after this reference is gone.
  std::unique_ptr<NodeArena, NodeArenaRelease> m_arena;
  std::shared_ptr<Document> m_document;
  const ParseErrorListeners* m_listeners;
  Tokenizer* m_tokenizer;
  InsertionMode m_insertionMode = InsertionMode::Initial;
  InsertionMode m_savedInsertionMode = InsertionMode::Initial;
  // Every open element is a node of the tree being built, which only grows while the parse
  // runs, so the tree keeps them alive: the stack holds no reference of its own (that was an
  // atomic count up and down again for every element).
  std::vector<Element*> m_openElements;
  // Elements pushed while they had no parent (none in a parse; kept for direct callers).
  std::vector<std::shared_ptr<Element>> m_unparentedOpenElements;
  Element* m_current = nullptr;
  std::shared_ptr<Element> m_headElement;
  ParseMode m_mode;
  // Set once the implied html element has been popped: nothing later can reach the result.
  bool m_finished = false;
  // Positions of open elements by local name, by ASCII-lowercased local name, and of the
  // special ones; made only once a walk would go deep (hostile input), then kept up to date.
  struct OpenElementIndex {
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> exact;
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> lowered;
    std::vector<std::uint32_t> special;
  };
  std::unique_ptr<OpenElementIndex> m_index;
};

}  // namespace Parsers

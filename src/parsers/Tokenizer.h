// Tokenizer.h - the state machine that turns the UTF-16 text of one parse into characters and tokens.
// It runs in XML mode: names keep their case, prefixed names split at the colon, processing
// instructions and bogus markup vanish, CDATA sections are read inside elements.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parsers/Document.h"
#include "parsers/InputStream.h"
#include "parsers/Token.h"
#include "parsers/TokenReceiver.h"

namespace Parsers {

class Parser;
class TreeConstructor;

// Numbered in the order of the HTML5 state list; 2-6 and 10-32 are the text states.
enum class TokenizerState : std::uint32_t {
  Data = 0,
  CharacterReferenceInData = 1,
  Rcdata = 2,
  CharacterReferenceInRcdata = 3,
  Rawtext = 4,
  ScriptData = 5,
  Plaintext = 6,
  TagOpen = 7,
  EndTagOpen = 8,
  TagName = 9,
  RcdataLessThanSign = 10,
  RcdataEndTagOpen = 11,
  RcdataEndTagName = 12,
  RawtextLessThanSign = 13,
  RawtextEndTagOpen = 14,
  RawtextEndTagName = 15,
  ScriptDataLessThanSign = 16,
  ScriptDataEndTagOpen = 17,
  ScriptDataEndTagName = 18,
  ScriptDataEscapeStart = 19,
  ScriptDataEscapeStartDash = 20,
  ScriptDataEscaped = 21,
  ScriptDataEscapedDash = 22,
  ScriptDataEscapedDashDash = 23,
  ScriptDataEscapedLessThanSign = 24,
  ScriptDataEscapedEndTagOpen = 25,
  ScriptDataEscapedEndTagName = 26,
  ScriptDataDoubleEscapeStart = 27,
  ScriptDataDoubleEscaped = 28,
  ScriptDataDoubleEscapedDash = 29,
  ScriptDataDoubleEscapedDashDash = 30,
  ScriptDataDoubleEscapedLessThanSign = 31,
  ScriptDataDoubleEscapeEnd = 32,
  BeforeAttributeName = 33,
  AttributeName = 34,
  AfterAttributeName = 35,
  BeforeAttributeValue = 36,
  AttributeValueDoubleQuoted = 37,
  AttributeValueSingleQuoted = 38,
  AttributeValueUnquoted = 39,
  CharacterReferenceInAttributeValue = 40,
  AfterAttributeValueQuoted = 41,
  SelfClosingStartTag = 42,
  BogusComment = 43,
  MarkupDeclarationOpen = 44,
  CommentStart = 45,
  CommentStartDash = 46,
  Comment = 47,
  CommentEndDash = 48,
  CommentEnd = 49,
  CommentEndBang = 50,
  Doctype = 51,
  BeforeDoctypeName = 52,
  DoctypeName = 53,
  AfterDoctypeName = 54,
  AfterDoctypePublicKeyword = 55,
  BeforeDoctypePublicIdentifier = 56,
  DoctypePublicIdentifierDoubleQuoted = 57,
  DoctypePublicIdentifierSingleQuoted = 58,
  AfterDoctypePublicIdentifier = 59,
  BetweenDoctypePublicAndSystemIdentifiers = 60,
  AfterDoctypeSystemKeyword = 61,
  BeforeDoctypeSystemIdentifier = 62,
  DoctypeSystemIdentifierDoubleQuoted = 63,
  DoctypeSystemIdentifierSingleQuoted = 64,
  AfterDoctypeSystemIdentifier = 65,
  BogusDoctype = 66,
  CdataSection = 67,
};

class Tokenizer {
public:
  Tokenizer(Parser* parser, const char16_t* text, std::uint32_t length);
  Tokenizer(Parser* parser, std::unique_ptr<TextSource> source, std::size_t sizeHint);

  // Runs the rule of the current state (in the data state, on through plain tags and text
  // until something else comes); the driver steps until the input is at its end.
  void step();
  bool atEnd() noexcept { return m_input.atEnd(); }

  TokenizerState setState(TokenizerState s) {
    const TokenizerState old = m_state;
    m_returnState = m_state;
    m_state = s;
    if (s == TokenizerState::TagOpen || s == TokenizerState::EndTagOpen || s == TokenizerState::Doctype)
      startToken(s);
    return old;
  }
  TokenizerState state() const noexcept { return m_state; }
  // The head-section rules set the return state before entering script data.
  void setReturnState(TokenizerState s) noexcept { m_returnState = s; }

  void addReceiver(std::shared_ptr<TokenReceiver> receiver);
  void setTreeConstructor(TreeConstructor* treeConstructor) noexcept {
    m_treeConstructor = treeConstructor;
    noteReceivers();
  }

  void emitCharacter(char16_t c);
  void emitString(const char16_t* s, std::size_t n);
  // A run of text without U+0000, delivered in one call per receiver.
  void emitCharacters(const char16_t* s, std::size_t n);
  void emitToken(const std::shared_ptr<Token>& token);
  void emitCurrentTag();
  void emitCurrentComment();
  void emitCurrentDoctype();

  // Character references; the input stands on the '&'. out is left empty when there is none.
  void consumeCharacterReference(std::u16string& out);
  std::int32_t consumeNumericReference(bool hex);
  void consumeNamedReference(std::u16string& out);

private:
  // The token that a tag-open, end-tag-open or DOCTYPE state begins.
  void startToken(TokenizerState s);
  void stepData();
  // The tag and attribute states, from the unit after '<' to the end of the tag, in one loop:
  // a change between them is a plain state change, names and values are read a run at a time.
  void stepInTag();
  // The unit after '<' begins a plain tag wholly at hand: a start tag with quoted attribute
  // values free of references and U+0000, or an end tag of a name alone. Reads and emits it at
  // once and returns true; otherwise consumes nothing and returns false, for the tag states.
  bool readPlainTag();
  void stepMarkup();
  void stepComment(char16_t c);
  void stepDoctype(char16_t c);
  // The text states (RCDATA, RAWTEXT, script data and their escapes).
  void stepText();
  void stepCharacterReference();
  void stepBogusComment();
  void stepCdata();
  void reconsumeIn(TokenizerState s);
  void dropTag();
  void appendToValue(char16_t c);
  void startEndTagForText();
  bool appropriateEndTag() const;
  // Whether the tree constructor is the one receiver, which plain tags then go to directly.
  void noteReceivers() noexcept;
  bool cdataAllowed() const;

  TokenizerState m_state = TokenizerState::Data;
  TokenizerState m_returnState = TokenizerState::Data;
  Parser* m_parser;
  TreeConstructor* m_treeConstructor = nullptr;
  std::shared_ptr<TagToken> m_currentTag;
  std::shared_ptr<CommentToken> m_currentComment;
  std::shared_ptr<DoctypeToken> m_currentDoctype;
  std::vector<std::shared_ptr<TokenReceiver>> m_receivers;
  bool m_treeIsOnlyReceiver = false;
  InputStream m_input;
  ParseMode m_mode = ParseMode::Xml;
  // Only the name of the last start tag is needed (for appropriate end tags).
  std::u16string m_lastStartTagName;
  bool m_hasLastStartTag = false;
  std::shared_ptr<TagToken> m_spareTag;
  std::u16string m_temporaryBuffer;
  // The delimiter of the attribute value being read, set before a reference is read in it.
  std::uint16_t m_additionalAllowed = 0;
};

}  // namespace Parsers

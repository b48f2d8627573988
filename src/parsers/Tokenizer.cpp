// Tokenizer.cpp - the data, tag, attribute, comment, DOCTYPE and CDATA states.
#include "parsers/Tokenizer.h"

#include "parsers/TreeConstructor.h"

namespace Parsers {

namespace {

using S = TokenizerState;

bool IsWhitespace(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\f' || c == u' '; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

}  // namespace

Tokenizer::Tokenizer(Parser* parser, const char16_t* text, std::uint32_t length)
    : m_parser(parser), m_input(text, length) {}

Tokenizer::Tokenizer(Parser* parser, std::unique_ptr<TextSource> source, std::size_t sizeHint)
    : m_parser(parser), m_input(std::move(source), sizeHint) {}

TokenizerState Tokenizer::setState(TokenizerState s) {
  const TokenizerState old = m_state;
  m_returnState = m_state;
  m_state = s;
  switch (s) {
    case S::TagOpen:
      // A tag token that nobody kept after it was handled serves again: most tags then
      // allocate nothing for their names.
      if (m_spareTag) {
        m_spareTag->reset(TokenType::StartTag, m_input.position());
        m_currentTag = std::move(m_spareTag);
        m_spareTag = nullptr;
      } else {
        m_currentTag = std::make_shared<TagToken>(TokenType::StartTag, m_input.position());
      }
      break;
    case S::EndTagOpen:
      if (m_currentTag)
        m_currentTag->type = TokenType::EndTag;
      else
        m_currentTag = std::make_shared<TagToken>(TokenType::EndTag, m_input.position());
      m_currentTag->position = m_input.position();
      break;
    case S::Doctype:
      if (!m_currentDoctype) m_currentDoctype = std::make_shared<DoctypeToken>(m_input.position());
      break;
    default:
      break;
  }
  return old;
}

void Tokenizer::addReceiver(std::shared_ptr<TokenReceiver> receiver) {
  m_receivers.push_back(std::move(receiver));
}

void Tokenizer::emitCharacter(char16_t c) {
  for (const auto& r : m_receivers) r->processCharacter(c, &m_input.position());
}

void Tokenizer::emitString(const char16_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) emitCharacter(s[i]);
}

void Tokenizer::emitCharacters(const char16_t* s, std::size_t n) {
  for (const auto& r : m_receivers) r->processCharacters(s, n, &m_input.position());
}

void Tokenizer::emitToken(const std::shared_ptr<Token>& token) {
  if (m_receivers.empty()) return;
  if (token->type == TokenType::StartTag) {
    m_lastStartTagName = static_cast<const TagToken&>(*token).name;
    m_hasLastStartTag = true;
  }
  for (const auto& r : m_receivers) r->processToken(token);
}

void Tokenizer::emitCurrentTag() {
  std::shared_ptr<TagToken> tag = std::move(m_currentTag);
  m_currentTag = nullptr;
  tag->finishAttributes();
  emitToken(tag);
  if (tag.use_count() == 1) m_spareTag = std::move(tag);
}

void Tokenizer::emitCurrentComment() {
  std::shared_ptr<Token> comment = std::move(m_currentComment);
  m_currentComment = nullptr;
  emitToken(comment);
}

void Tokenizer::emitCurrentDoctype() {
  std::shared_ptr<Token> doctype = std::move(m_currentDoctype);
  m_currentDoctype = nullptr;
  emitToken(doctype);
}

void Tokenizer::reconsumeIn(TokenizerState s) {
  m_input.unconsume();
  setState(s);
}

void Tokenizer::dropTag() { m_currentTag = nullptr; }

void Tokenizer::appendToValue(char16_t c) { m_currentTag->appendToAttributeValue(c); }

bool Tokenizer::cdataAllowed() const {
  return m_treeConstructor != nullptr && m_treeConstructor->currentNodeOutsideHtml();
}

void Tokenizer::step() {
  switch (m_state) {
    case S::Data:
      stepData();
      return;
    case S::CharacterReferenceInData:
    case S::CharacterReferenceInRcdata:
    case S::CharacterReferenceInAttributeValue:
      stepCharacterReference();
      return;
    case S::BogusComment:
      stepBogusComment();
      return;
    case S::MarkupDeclarationOpen:
      stepMarkup();
      return;
    case S::CdataSection:
      stepCdata();
      return;
    case S::TagOpen:
    case S::EndTagOpen:
    case S::TagName:
      stepTag(m_input.consume());
      break;
    default: {
      const auto n = static_cast<std::uint32_t>(m_state);
      if (n <= static_cast<std::uint32_t>(S::ScriptDataDoubleEscapeEnd))
        stepText();
      else if (n <= static_cast<std::uint32_t>(S::SelfClosingStartTag))
        stepAttribute(m_input.consume());
      else if (n <= static_cast<std::uint32_t>(S::CommentEndBang))
        stepComment(m_input.consume());
      else
        stepDoctype(m_input.consume());
      return;
    }
  }
  // The rest of a tag is read in the same step: its rules run one character at a time as
  // before, without a return to the driver between them.
  while (!m_input.atEnd()) {
    const auto n = static_cast<std::uint32_t>(m_state);
    if (n >= static_cast<std::uint32_t>(S::TagOpen) && n <= static_cast<std::uint32_t>(S::TagName))
      stepTag(m_input.consume());
    else if (n >= static_cast<std::uint32_t>(S::BeforeAttributeName) &&
             n <= static_cast<std::uint32_t>(S::SelfClosingStartTag) &&
             m_state != S::CharacterReferenceInAttributeValue)
      stepAttribute(m_input.consume());
    else
      return;
  }
}

void Tokenizer::stepData() {
  const char16_t c = m_input.consume();
  switch (c) {
    case u'&':
      setState(S::CharacterReferenceInData);
      return;
    case u'<':
      setState(S::TagOpen);
      return;
    case 0:
      if (m_input.atEnd()) {
        emitToken(std::make_shared<EndOfFileToken>(m_input.position()));
        return;
      }
      break;
    default: {
      // The rest of the run of plain text goes out in one delivery.
      const char16_t* run = m_input.cursor() - 1;
      const std::uint32_t n =
          1 + m_input.consumeUntil([](char16_t x) { return x == u'&' || x == u'<' || x == 0; });
      emitCharacters(run, n);
      return;
    }
  }
  emitCharacter(c);
}

void Tokenizer::stepCharacterReference() {
  std::u16string out;
  consumeCharacterReference(out);
  if (m_state == S::CharacterReferenceInAttributeValue) {
    if (out.empty())
      appendToValue(u'&');
    else
      m_currentTag->appendToAttributeValue(out);
    setState(m_returnState);
    return;
  }
  setState(m_state == S::CharacterReferenceInData ? S::Data : S::Rcdata);
  if (out.empty())
    emitCharacter(u'&');
  else
    emitString(out.data(), out.size());
}

void Tokenizer::stepTag(char16_t c) {
  const bool eof = c == 0 && m_input.atEnd();
  switch (m_state) {
    case S::TagOpen:
      if (IsAsciiLetter(c)) {
        m_currentTag->setName(c);
        setState(S::TagName);
      } else if (c == u'!') {
        setState(S::MarkupDeclarationOpen);
      } else if (c == u'/') {
        setState(S::EndTagOpen);
      } else if (c == u'?') {
        setState(S::BogusComment);
      } else {
        emitCharacter(u'<');
        reconsumeIn(S::Data);
      }
      return;
    case S::EndTagOpen:
      if (IsAsciiLetter(c)) {
        m_currentTag->setName(c);
        setState(S::TagName);
      } else if (c == u'>') {
        setState(S::Data);
        dropTag();
      } else if (eof) {
        emitCharacter(u'<');
        emitCharacter(u'/');
        reconsumeIn(S::Data);
      } else {
        setState(S::BogusComment);
      }
      return;
    default:  // tag name
      if (IsWhitespace(c)) {
        setState(S::BeforeAttributeName);
      } else if (c == u'/') {
        setState(S::SelfClosingStartTag);
      } else if (c == u':') {
        m_currentTag->splitNameAtColon();
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentTag();
      } else if (eof) {
        dropTag();
        reconsumeIn(S::Data);
      } else if (c == 0) {
        m_currentTag->appendToName(u'\uFFFD');
      } else {
        const char16_t* run = m_input.cursor() - 1;
        const std::uint32_t n = 1 + m_input.consumeUntil([](char16_t x) {
          return x == u'\t' || x == u'\n' || x == u'\f' || x == u' ' || x == u'/' || x == u':' || x == u'>' || x == 0;
        });
        m_currentTag->appendToName(run, n);
      }
      return;
  }
}

void Tokenizer::stepAttribute(char16_t c) {
  const bool eof = c == 0 && m_input.atEnd();
  TagToken& tag = *m_currentTag;
  if (eof) {
    // Every attribute state drops the tag at the end of input.
    if (m_state == S::AttributeName) tag.finishAttributeName(m_parser);
    dropTag();
    reconsumeIn(S::Data);
    return;
  }
  switch (m_state) {
    case S::BeforeAttributeName:
    case S::AfterAttributeName:
      if (IsWhitespace(c)) return;
      if (c == u'/') {
        setState(S::SelfClosingStartTag);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentTag();
      } else if (c == u'=' && m_state == S::AfterAttributeName) {
        setState(S::BeforeAttributeValue);
      } else {
        tag.startAttribute(c == 0 ? u'\uFFFD' : c);
        setState(S::AttributeName);
      }
      return;
    case S::AttributeName:
      if (IsWhitespace(c)) {
        tag.finishAttributeName(m_parser);
        setState(S::AfterAttributeName);
      } else if (c == u'/') {
        tag.finishAttributeName(m_parser);
        setState(S::SelfClosingStartTag);
      } else if (c == u'=') {
        tag.finishAttributeName(m_parser);
        setState(S::BeforeAttributeValue);
      } else if (c == u'>') {
        tag.finishAttributeName(m_parser);
        setState(S::Data);
        emitCurrentTag();
      } else if (c == u':') {
        tag.splitAttributeNameAtColon();
      } else if (c == 0) {
        tag.appendToAttributeName(u'\uFFFD');
      } else {
        const char16_t* run = m_input.cursor() - 1;
        const std::uint32_t n = 1 + m_input.consumeUntil([](char16_t x) {
          return x == u'\t' || x == u'\n' || x == u'\f' || x == u' ' || x == u'/' || x == u'=' || x == u'>' ||
                 x == u':' || x == 0;
        });
        tag.appendToAttributeName(run, n);
      }
      return;
    case S::BeforeAttributeValue:
      if (IsWhitespace(c)) return;
      if (c == u'"') {
        setState(S::AttributeValueDoubleQuoted);
      } else if (c == u'\'') {
        setState(S::AttributeValueSingleQuoted);
      } else if (c == u'&') {
        reconsumeIn(S::AttributeValueUnquoted);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentTag();
      } else {
        appendToValue(c == 0 ? u'\uFFFD' : c);
        setState(S::AttributeValueUnquoted);
      }
      return;
    case S::AttributeValueDoubleQuoted:
    case S::AttributeValueSingleQuoted: {
      const char16_t q = m_state == S::AttributeValueDoubleQuoted ? u'"' : u'\'';
      if (c == q) {
        setState(S::AfterAttributeValueQuoted);
      } else if (c == u'&') {
        m_additionalAllowed = q;
        setState(S::CharacterReferenceInAttributeValue);
      } else if (c == 0) {
        appendToValue(u'\uFFFD');
      } else {
        const char16_t* run = m_input.cursor() - 1;
        const std::uint32_t n = 1 + m_input.consumeUntil([q](char16_t x) { return x == q || x == u'&' || x == 0; });
        tag.appendToAttributeValue(run, n);
      }
      return;
    }
    case S::AttributeValueUnquoted:
      if (IsWhitespace(c)) {
        setState(S::BeforeAttributeName);
      } else if (c == u'&') {
        m_additionalAllowed = u'>';
        setState(S::CharacterReferenceInAttributeValue);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentTag();
      } else if (c == 0) {
        appendToValue(u'\uFFFD');
      } else {
        const char16_t* run = m_input.cursor() - 1;
        const std::uint32_t n = 1 + m_input.consumeUntil([](char16_t x) {
          return x == u'\t' || x == u'\n' || x == u'\f' || x == u' ' || x == u'&' || x == u'>' || x == 0;
        });
        tag.appendToAttributeValue(run, n);
      }
      return;
    case S::AfterAttributeValueQuoted:
      if (IsWhitespace(c)) {
        setState(S::BeforeAttributeName);
      } else if (c == u'/') {
        setState(S::SelfClosingStartTag);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentTag();
      } else {
        reconsumeIn(S::BeforeAttributeName);
      }
      return;
    default:  // self-closing start tag
      if (c == u'>') {
        tag.selfClosing = 1;
        setState(S::Data);
        emitCurrentTag();
      } else {
        reconsumeIn(S::BeforeAttributeName);
      }
      return;
  }
}

void Tokenizer::stepBogusComment() {
  // Processing instructions and other bogus markup run to the next '>' and leave nothing.
  char16_t c = m_input.current();
  while (c != u'>') {
    c = m_input.consume();
    if (c == 0 && m_input.atEnd()) {
      setState(S::Data);
      return;
    }
  }
  setState(S::Data);
}

void Tokenizer::stepMarkup() {
  if (m_input.nextIs("--", false)) {
    m_input.consume();
    m_input.consume();
    m_currentComment = std::make_shared<CommentToken>(m_input.position());
    setState(S::CommentStart);
  } else if (m_input.nextIs("doctype", true)) {
    for (int i = 0; i < 7; ++i) m_input.consume();
    setState(S::Doctype);
    m_currentDoctype->position = m_input.position();
  } else if (m_input.nextIs("[CDATA[", false) && cdataAllowed()) {
    for (int i = 0; i < 7; ++i) m_input.consume();
    setState(S::CdataSection);
  } else {
    setState(S::BogusComment);
  }
}

void Tokenizer::stepCdata() {
  for (;;) {
    if (m_input.nextIs("]]>", false)) {
      m_input.consume();
      m_input.consume();
      m_input.consume();
      setState(S::Data);
      return;
    }
    const char16_t c = m_input.consume();
    if (c == 0 && m_input.atEnd()) {
      setState(S::Data);
      return;
    }
    emitCharacter(c);
  }
}

void Tokenizer::stepComment(char16_t c) {
  const bool eof = c == 0 && m_input.atEnd();
  std::u16string& data = m_currentComment->data;
  if (eof) {
    setState(S::Data);
    emitCurrentComment();
    reconsumeIn(S::Data);
    return;
  }
  const char16_t v = c == 0 ? u'\uFFFD' : c;
  switch (m_state) {
    case S::CommentStart:
      if (c == u'-') {
        setState(S::CommentStartDash);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else {
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    case S::CommentStartDash:
      if (c == u'-') {
        setState(S::CommentEnd);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else {
        data.push_back(u'-');
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    case S::Comment:
      if (c == u'-')
        setState(S::CommentEndDash);
      else
        data.push_back(v);
      return;
    case S::CommentEndDash:
      if (c == u'-') {
        setState(S::CommentEnd);
      } else {
        data.push_back(u'-');
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    case S::CommentEnd:
      if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else if (c == u'!') {
        setState(S::CommentEndBang);
      } else if (c == u'-') {
        data.push_back(u'-');
      } else {
        data.append(u"--");
        data.push_back(v);
        setState(S::Comment);
      }
      return;
    default:  // comment end bang
      if (c == u'-') {
        data.append(u"--!");
        setState(S::CommentEndDash);
      } else if (c == u'>') {
        setState(S::Data);
        emitCurrentComment();
      } else {
        data.append(u"--!");
        data.push_back(v);
        setState(S::Comment);
      }
      return;
  }
}

void Tokenizer::stepDoctype(char16_t c) {
  const bool eof = c == 0 && m_input.atEnd();
  DoctypeToken& doctype = *m_currentDoctype;
  const char16_t v = c == 0 ? u'\uFFFD' : c;
  const auto quirks = [&] { doctype.flags |= 1; };
  const auto emit = [&] {
    setState(S::Data);
    emitCurrentDoctype();
  };
  if (eof) {
    // Every DOCTYPE state emits at the end of input; all but the bogus one force quirks.
    if (m_state != S::BogusDoctype) quirks();
    emit();
    reconsumeIn(S::Data);
    return;
  }
  switch (m_state) {
    case S::Doctype:
      if (IsWhitespace(c))
        setState(S::BeforeDoctypeName);
      else
        reconsumeIn(S::BeforeDoctypeName);
      return;
    case S::BeforeDoctypeName:
      if (IsWhitespace(c)) return;
      if (c == u'>') {
        quirks();
        emit();
        return;
      }
      doctype.setName(AsciiLower(v));
      setState(S::DoctypeName);
      return;
    case S::DoctypeName:
      if (IsWhitespace(c))
        setState(S::AfterDoctypeName);
      else if (c == u'>')
        emit();
      else
        doctype.name.push_back(AsciiLower(v));
      return;
    case S::AfterDoctypeName:
      if (IsWhitespace(c)) return;
      if (c == u'>') {
        emit();
      } else if (AsciiLower(c) == u'p' && m_input.nextIs("ublic", true)) {
        for (int i = 0; i < 5; ++i) m_input.consume();
        setState(S::AfterDoctypePublicKeyword);
      } else if (AsciiLower(c) == u's' && m_input.nextIs("ystem", true)) {
        for (int i = 0; i < 5; ++i) m_input.consume();
        setState(S::AfterDoctypeSystemKeyword);
      } else {
        quirks();
        setState(S::BogusDoctype);
      }
      return;
    case S::AfterDoctypePublicKeyword:
    case S::BeforeDoctypePublicIdentifier:
    case S::AfterDoctypeSystemKeyword:
    case S::BeforeDoctypeSystemIdentifier: {
      const bool isPublic = m_state == S::AfterDoctypePublicKeyword || m_state == S::BeforeDoctypePublicIdentifier;
      if (IsWhitespace(c)) {
        if (m_state == S::AfterDoctypePublicKeyword) setState(S::BeforeDoctypePublicIdentifier);
        if (m_state == S::AfterDoctypeSystemKeyword) setState(S::BeforeDoctypeSystemIdentifier);
      } else if (c == u'"' || c == u'\'') {
        (isPublic ? doctype.publicId : doctype.systemId).clear();
        if (isPublic)
          setState(c == u'"' ? S::DoctypePublicIdentifierDoubleQuoted : S::DoctypePublicIdentifierSingleQuoted);
        else
          setState(c == u'"' ? S::DoctypeSystemIdentifierDoubleQuoted : S::DoctypeSystemIdentifierSingleQuoted);
      } else if (c == u'>') {
        quirks();
        emit();
      } else {
        quirks();
        setState(S::BogusDoctype);
      }
      return;
    }
    case S::DoctypePublicIdentifierDoubleQuoted:
    case S::DoctypePublicIdentifierSingleQuoted:
    case S::DoctypeSystemIdentifierDoubleQuoted:
    case S::DoctypeSystemIdentifierSingleQuoted: {
      const bool isPublic = m_state == S::DoctypePublicIdentifierDoubleQuoted ||
                            m_state == S::DoctypePublicIdentifierSingleQuoted;
      const bool doubleQuoted = m_state == S::DoctypePublicIdentifierDoubleQuoted ||
                                m_state == S::DoctypeSystemIdentifierDoubleQuoted;
      if (c == (doubleQuoted ? u'"' : u'\'')) {
        setState(isPublic ? S::AfterDoctypePublicIdentifier : S::AfterDoctypeSystemIdentifier);
      } else if (c == u'>') {
        quirks();
        emit();
      } else {
        (isPublic ? doctype.publicId : doctype.systemId).push_back(v);
      }
      return;
    }
    case S::AfterDoctypePublicIdentifier:
    case S::BetweenDoctypePublicAndSystemIdentifiers:
      if (IsWhitespace(c)) {
        if (m_state == S::AfterDoctypePublicIdentifier) setState(S::BetweenDoctypePublicAndSystemIdentifiers);
      } else if (c == u'>') {
        emit();
      } else if (c == u'"' || c == u'\'') {
        doctype.systemId.clear();
        setState(c == u'"' ? S::DoctypeSystemIdentifierDoubleQuoted : S::DoctypeSystemIdentifierSingleQuoted);
      } else {
        quirks();
        setState(S::BogusDoctype);
      }
      return;
    case S::AfterDoctypeSystemIdentifier:
      if (IsWhitespace(c)) return;
      if (c == u'>')
        emit();
      else
        setState(S::BogusDoctype);
      return;
    default:  // bogus DOCTYPE
      if (c == u'>') emit();
      return;
  }
}

}  // namespace Parsers

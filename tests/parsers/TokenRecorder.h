// TokenRecorder.h - a token receiver that writes what the tokenizer delivers as one string.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "parsers/Tokenizer.h"

namespace Parsers::test {

inline std::string Narrow(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) {
    if ((c >= 0x20 && c < 0x80) || c == u'\t' || c == u'\n')
      out.push_back(char(c));
    else {
      char buf[10];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    }
  }
  return out;
}

// Writes every character and token as text: characters as they come (runs merged), tags as
// <name prefix=.. attrs..>, comments as {data}, DOCTYPEs as [name public system quirks].
class Recorder : public TokenReceiver {
public:
  void processCharacter(char16_t c, const Position*) override {
    if (!m_inText) m_log += "\"";
    m_inText = true;
    m_log += Narrow(std::u16string(1, c));
  }
  void processToken(const std::shared_ptr<Token>& token) override {
    closeText();
    switch (token->type) {
      case TokenType::StartTag:
      case TokenType::EndTag: {
        const auto& t = static_cast<const TagToken&>(*token);
        m_log += token->type == TokenType::StartTag ? "<" : "</";
        if (!t.prefix.empty()) m_log += Narrow(t.prefix) + "|";
        m_log += Narrow(t.name);
        for (const BasicAttribute& a : t.attributes) {
          m_log += " ";
          if (!a.prefix().empty()) m_log += Narrow(a.prefix()) + "|";
          m_log += Narrow(a.localName()) + "=" + Narrow(a.value());
        }
        if (t.selfClosing) m_log += " /";
        m_log += ">";
        if (m_positions) m_log += "@" + std::to_string(token->position.line) + ":" + std::to_string(token->position.column);
        if (m_tokenizer != nullptr && token->type == TokenType::StartTag && t.name == m_textElement)
          m_tokenizer->setState(m_textState);
        break;
      }
      case TokenType::Comment:
        m_log += "{" + Narrow(static_cast<const CommentToken&>(*token).data) + "}";
        break;
      case TokenType::Doctype: {
        const auto& d = static_cast<const DoctypeToken&>(*token);
        m_log += "[" + Narrow(d.name) + " " + Narrow(d.publicId) + " " + Narrow(d.systemId) +
                 (d.flags & 1 ? " quirks" : "") + "]";
        break;
      }
      case TokenType::EndOfFile:
        m_log += "#eof";
        break;
    }
  }
  // Tags are followed by "@line:column" of their token.
  void logPositions() { m_positions = true; }
  void switchAfter(Tokenizer* tokenizer, const char16_t* element, TokenizerState state) {
    m_tokenizer = tokenizer;
    m_textElement = element;
    m_textState = state;
  }
  std::string log() {
    closeText();
    return m_log;
  }

private:
  void closeText() {
    if (m_inText) m_log += "\"";
    m_inText = false;
  }
  std::string m_log;
  bool m_inText = false;
  bool m_positions = false;
  Tokenizer* m_tokenizer = nullptr;
  std::u16string m_textElement;
  TokenizerState m_textState = TokenizerState::Data;
};

// Tokenizes text; after a start tag named textElement the tokenizer is switched to textState,
// as tree construction does for title, style and script.
inline std::string Tokenize(const std::u16string& text, const char16_t* textElement = nullptr,
                            TokenizerState textState = TokenizerState::Data, bool positions = false) {
  Tokenizer tokenizer(nullptr, text.data(), std::uint32_t(text.size()));
  auto recorder = std::make_shared<Recorder>();
  if (positions) recorder->logPositions();
  if (textElement != nullptr) recorder->switchAfter(&tokenizer, textElement, textState);
  tokenizer.addReceiver(recorder);
  while (!tokenizer.atEnd()) tokenizer.step();
  return recorder->log();
}

}  // namespace Parsers::test

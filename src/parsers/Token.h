// Token.h - what the tokenizer hands to tree construction: tags, comments, DOCTYPEs, end of file.
// Tokens are shared objects: the tokenizer builds one, emitting hands the same object on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parsers/BasicAttribute.h"
#include "parsers/ElementNames.h"

namespace Parsers {

// Where a character or token began: column (from 1 on each line) and line (from 1).
struct Position {
  std::uint32_t column = 0;
  std::uint32_t line = 0;
};

enum class TokenType : std::uint32_t {
  EndOfFile = 1,
  StartTag = 2,
  EndTag = 3,
  Doctype = 4,
  Comment = 5,
};

struct Token {
  Token(TokenType t, const Position& p) : type(t), position(p) {}
  virtual ~Token() = default;

  TokenType type;
  Position position;
};

struct NamedToken : Token {
  using Token::Token;
  virtual void setName(char16_t c) { name.assign(1, c); }
  virtual void setName(const std::u16string& n) { name = n; }

  std::u16string name;
};

class Parser;

struct TagToken : NamedToken {
  using NamedToken::NamedToken;
  using NamedToken::setName;
  void setName(char16_t c) override {
    NamedToken::setName(c);
    element = nullptr;
  }

  static std::shared_ptr<TagToken> create(TokenType type, const char16_t* name, const Position& position);

  void appendToName(char16_t c) {
    name.push_back(c);
    element = nullptr;
  }
  void appendToName(const char16_t* s, std::size_t n) {
    name.append(s, n);
    element = nullptr;
  }
  // Makes a used token as good as a new one of that type (its strings keep their storage).
  void reset(TokenType t, const Position& p);
  // Splits the name at a colon: what was read so far becomes the prefix.
  void splitNameAtColon() {
    prefix = std::move(name);
    name.clear();
    element = nullptr;
  }
  // The element id of name, through the cached row of the element-name table.
  std::uint32_t elementId();

  // The attribute being read: its name is built here and filed once complete, its value
  // goes to the filed attribute (or nowhere, for the second of two equal names).
  void startAttribute(char16_t c);
  void appendToAttributeName(char16_t c) { m_attributeLocalName.push_back(c); }
  void appendToAttributeName(const char16_t* s, std::size_t n) { m_attributeLocalName.append(s, n); }
  // What was read of the attribute's name so far becomes its prefix.
  void splitAttributeNameAtColon() {
    m_attributePrefix = std::move(m_attributeLocalName);
    m_attributeLocalName.clear();
  }
  // Files the attribute under its qualified name unless one is filed there already: the first
  // of two equal names wins, and the value that follows the second is dropped.
  void finishAttributeName(Parser* parser);
  void appendToAttributeValue(char16_t c) { m_attributeValue->push_back(c); }
  void appendToAttributeValue(const std::u16string& s) { appendToAttributeValue(s.data(), s.size()); }
  void appendToAttributeValue(const char16_t* s, std::size_t n) {
    // A value is nearly always one run: made at its exact size, it wastes no arena room.
    if (m_attributeValue->empty())
      *m_attributeValue = ArenaString(s, n);
    else
      m_attributeValue->append(s, n);
  }
  // Puts the attributes in key order once the tag is complete.
  void finishAttributes() {
    m_attributeValue = &m_discardedValue;
    if (m_unordered) sortAttributes();
  }

  // In ascending order of their keys once the tag is emitted.
  AttributeList attributes;
  std::uint8_t selfClosing = 0;
  std::uint8_t acknowledged = 0;
  const ElementNameRecord* element = nullptr;
  std::u16string prefix;

private:
  void sortAttributes();

  std::u16string m_attributeLocalName;
  std::u16string m_attributePrefix;
  ArenaString* m_attributeValue = &m_discardedValue;
  ArenaString m_discardedValue;
  std::size_t m_purgeAt = 64;
  // Set once the tag has so many attributes that they are appended and sorted later.
  bool m_unordered = false;
};

struct DoctypeToken : NamedToken {
  explicit DoctypeToken(const Position& p) : NamedToken(TokenType::Doctype, p) {}

  std::uint32_t flags = 0;  // bit 0: force-quirks
  std::u16string publicId;
  std::u16string systemId;
};

struct DataToken : Token {
  using Token::Token;
  std::u16string data;
};

struct CommentToken : DataToken {
  explicit CommentToken(const Position& p) : DataToken(TokenType::Comment, p) {}
};

struct EndOfFileToken : Token {
  explicit EndOfFileToken(const Position& p) : Token(TokenType::EndOfFile, p) {}
};

}  // namespace Parsers

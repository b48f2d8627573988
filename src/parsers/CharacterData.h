// CharacterData.h - the nodes that carry text: text nodes and comments.
// Parsed text grows one character at a time (Node::insertCharacter) in place.
#pragma once

#include <string>

#include "parsers/Node.h"

namespace Parsers {

class CharacterData : public Node {
public:
  std::u16string& data() noexcept { return m_data; }
  const std::u16string& data() const noexcept { return m_data; }

protected:
  CharacterData(NodeType type, std::u16string data) noexcept : Node(type), m_data(std::move(data)) {}
  ~CharacterData() = default;

private:
  std::u16string m_data;
};

class TextNode final : public CharacterData {
public:
  // Written escaped, unless it is raw text outside an XML document.
  explicit TextNode(std::u16string data) noexcept : CharacterData(NodeType::Text, std::move(data)) {}
};

class Comment final : public CharacterData {
public:
  // Written "<!--", the data unchanged, "-->".
  explicit Comment(std::u16string data) noexcept : CharacterData(NodeType::Comment, std::move(data)) {}
};

}  // namespace Parsers

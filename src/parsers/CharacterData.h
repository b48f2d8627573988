// CharacterData.h - the nodes that carry text: text nodes and comments.
// Parsed text grows one character at a time (Node::insertCharacter) in place.
#pragma once

#include <string>
#include <string_view>

#include "parsers/Node.h"
#include "parsers/NodeArena.h"

namespace Parsers {

class CharacterData : public Node {
public:
  // Parsed text takes its room from the parse's node arena, as attribute values do.
  ArenaString& data() noexcept { return m_data; }
  const ArenaString& data() const noexcept { return m_data; }

protected:
  CharacterData(NodeType type, std::u16string_view data) : Node(type), m_data(data) {}
  ~CharacterData() = default;

private:
  ArenaString m_data;
};

class TextNode final : public CharacterData {
public:
  // Written escaped, unless it is raw text outside an XML document.
  explicit TextNode(std::u16string_view data) : CharacterData(NodeType::Text, data) {}
};

class Comment final : public CharacterData {
public:
  // Written "<!--", the data unchanged, "-->".
  explicit Comment(std::u16string_view data) : CharacterData(NodeType::Comment, data) {}
};

}  // namespace Parsers

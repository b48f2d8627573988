// Document.h - the root of a DOM tree, its parse mode, and the factories of unattached nodes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "parsers/CharacterData.h"
#include "parsers/Element.h"
#include "parsers/Node.h"
#include "parsers/XmlDeclaration.h"

namespace Parsers {

enum class ParseMode : std::uint32_t {
  Html = 1,
  Xml = 2,
};

class Document final : public Node {
public:
  explicit Document(ParseMode mode = ParseMode::Xml) noexcept : Node(NodeType::Document), m_parseMode(mode) {}

  // A new document in XML mode; the caller owns it.
  static Document* create();

  // New unattached nodes; the caller owns each until it is attached (appendChild).
  static Element* createPrefixedElement(std::u16string_view name, std::u16string_view prefix);
  static Element* createElement(std::u16string_view name) { return createPrefixedElement(name, {}); }
  static TextNode* createTextNode(std::u16string_view text);
  static Comment* createComment(std::u16string_view text);
  // The second argument is ignored; the declaration is always standalone.
  static XmlDeclaration* createXmlDeclaration(std::u16string_view encoding, std::u16string_view ignored,
                                              std::u16string_view version);

  ParseMode parseMode() const noexcept { return m_parseMode; }

  // The first child element with the id of html, else null.
  std::shared_ptr<Node> htmlElement() const;
  // The first child element with the id of body of htmlElement(), else null.
  std::shared_ptr<Node> bodyElement() const;

private:
  ParseMode m_parseMode;
};

}  // namespace Parsers

// Document.cpp - the document node and its factories.
#include "parsers/Document.h"

namespace Parsers {
namespace {

// The owning pointer of the first element child of parent with that id.
std::shared_ptr<Node> firstChildElement(const Node& parent, ElementId id) {
  // Direct children alone are walked, so a match deeper down is not found. The node type is tested
  // before the cast, since a text or comment child is no Element.
  for (Node* c = parent.firstChild(); c != nullptr; c = c->nextSibling())
    if (c->nodeType() == NodeType::Element && static_cast<Element*>(c)->elementId() == id)
      return c->sharedFromParent();
  return {};
}

}  // namespace

Document* Document::create() { return new Document(ParseMode::Xml); }

Element* Document::createPrefixedElement(std::u16string_view name, std::u16string_view prefix) {
  return new Element(name, prefix);
}

TextNode* Document::createTextNode(std::u16string_view text) { return new TextNode(text); }

Comment* Document::createComment(std::u16string_view text) { return new Comment(text); }

// The encoding comes first here but the version comes first in the node's constructor, so the two
// cross over. Both views are copied into strings, so neither has to outlive the call.
XmlDeclaration* Document::createXmlDeclaration(std::u16string_view encoding, std::u16string_view,
                                               std::u16string_view version) {
  return new XmlDeclaration(std::u16string(version), std::u16string(encoding));
}

std::shared_ptr<Node> Document::htmlElement() const { return firstChildElement(*this, kElementHtml); }

std::shared_ptr<Node> Document::bodyElement() const {
  // Held by an owning pointer while its children are searched; no html child gives null.
  const std::shared_ptr<Node> html = htmlElement();
  return html ? firstChildElement(*html, kElementBody) : std::shared_ptr<Node>();
}

}  // namespace Parsers

// TextBoxTree.h - text boxes as the drawing import keeps them, for tests: elements of a parsed
// tree that outlives the walks over it, found by their "tag" attribute.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "TestPackage.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"

namespace ql::test {

class TextBoxTree {
public:
  explicit TextBoxTree(const std::string& content) : m_parser(Parsers::Parser::create()) {
    m_bytes = std::string("<w:root xmlns:w=\"") + kW + "\">" + content + "</w:root>";
    m_document = m_parser->parse(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()), 0, false);
  }
  ~TextBoxTree() { Parsers::Parser::destroy(m_parser); }
  TextBoxTree(const TextBoxTree&) = delete;
  TextBoxTree& operator=(const TextBoxTree&) = delete;

  // The element whose "tag" attribute is tag.
  Parsers::Element* Find(std::u16string_view tag) {
    std::vector<Parsers::Node*> stack{m_document};
    while (!stack.empty()) {
      Parsers::Node* n = stack.back();
      stack.pop_back();
      if (n->nodeType() == Parsers::NodeType::Element) {
        auto* e = static_cast<Parsers::Element*>(n);
        if (std::u16string_view(e->getAttribute(u"tag")) == tag) return e;
      }
      for (Parsers::Node* c = n->firstChild(); c; c = c->nextSibling()) stack.push_back(c);
    }
    return nullptr;
  }

private:
  Parsers::Parser* m_parser;
  std::string m_bytes;
  Parsers::Document* m_document = nullptr;
};

}  // namespace ql::test

// TreeDump.h - parses text with the parser and writes the resulting tree as one compact string.
// Elements are prefix:name[key=value ...](children), text "...", comments {...}, DOCTYPEs [!name].
#pragma once

#include <string>
#include <vector>

#include "TokenRecorder.h"
#include "parsers/Document.h"
#include "parsers/DocumentType.h"
#include "parsers/Parser.h"

namespace Parsers::test {

// Iterative, so the deep-nesting tests can dump too.
inline std::string DumpTree(const Node& root) {
  // Walks the tree with its own stack of frames instead of calling itself. The root itself is not
  // written, only what is below it.
  std::string out;
  struct Frame {
    const Node* node;
    // Set on the second frame of an element with children, which writes just the closing bracket.
    bool closing;
  };
  std::vector<Frame> stack;
  // Pushed from last to first, so that the first child is popped first and the output follows
  // document order.
  for (const Node* c = root.lastChild(); c != nullptr; c = c->previousSibling()) stack.push_back({c, false});
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    if (f.closing) {
      out += ")";
      continue;
    }
    // The space belongs to the node that follows a sibling, so none appears after "(" or before
    // ")". Closing frames have already gone back to the loop's start.
    if (f.node->previousSibling() != nullptr) out += " ";
    switch (f.node->nodeType()) {
      case NodeType::Element: {
        const auto& e = static_cast<const Element&>(*f.node);
        if (!e.prefix().empty()) out += Narrow(e.prefix()) + ":";
        out += Narrow(e.getName());
        if (!e.attributes().empty()) {
          out += "[";
          bool first = true;
          for (const BasicAttribute& a : e.attributes()) {
            if (!first) out += " ";
            first = false;
            out += Narrow(a.key()) + "=" + Narrow(a.value());
          }
          out += "]";
        }
        if (e.hasChildNodes()) {
          out += "(";
          // Pushed before the children so that it is popped after all of them. For a(b c) the
          // stack then holds, from the bottom, the closing a, c and b.
          stack.push_back({f.node, true});
          for (const Node* c = e.lastChild(); c != nullptr; c = c->previousSibling()) stack.push_back({c, false});
        }
        break;
      }
      case NodeType::Text:
        out += "\"" + Narrow(static_cast<const TextNode&>(*f.node).data()) + "\"";
        break;
      case NodeType::Comment:
        out += "{" + Narrow(static_cast<const Comment&>(*f.node).data()) + "}";
        break;
      case NodeType::DocumentType:
        out += "[!" + Narrow(f.node->getName()) + "]";
        break;
      default:
        out += "?";
        break;
    }
  }
  return out;
}

// A parser that lives as long as the object, so the document it returns stays valid.
class ParsedText {
public:
  explicit ParsedText(std::u16string text) : m_text(std::move(text)), m_parser(Parser::create()) {
    // Reads m_text and not the parameter, which has been moved from. The length is in bytes, hence
    // the doubling.
    m_document = m_parser->parse(m_text.data(), std::uint32_t(m_text.size() * 2), 0, true);
  }
  explicit ParsedText(const std::string& bytes) : m_bytes(bytes), m_parser(Parser::create()) {
    m_document = m_parser->parse(m_bytes.data(), std::uint32_t(m_bytes.size()), 0, false);
  }
  ~ParsedText() { Parser::destroy(m_parser); }
  // A copy would hold the same parser pointer, and both destructors would destroy it.
  ParsedText(const ParsedText&) = delete;
  ParsedText& operator=(const ParsedText&) = delete;

  Document& document() { return *m_document; }
  Parser& parser() { return *m_parser; }
  std::string dump() { return DumpTree(*m_document); }

private:
  // Declared before the parser, and released only after the destructor body has destroyed it, so
  // the text outlasts the parser that read it.
  std::u16string m_text;
  std::string m_bytes;
  Parser* m_parser;
  Document* m_document = nullptr;
};

// The temporary parser lives until dump has returned, and the string is a copy that needs nothing
// from it.
inline std::string Dump(const std::u16string& text) { return ParsedText(text).dump(); }

}  // namespace Parsers::test

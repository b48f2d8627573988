// WalkFixture.h - parsed trees, and a log for what the handlers of the walk tests saw.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "import/core/CWpxImporter.h"
#include "ooxml/PartWalkState.h"
#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace ql {

namespace test {

// What the handlers of the running test logged; each test that logs clears it first.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

struct ParserDeleter {
  void operator()(Parsers::Parser* p) const noexcept { Parsers::Parser::destroy(p); }
};

// A tree parsed from UTF-8 text; it lives as long as this object.
class ParsedXml {
public:
  explicit ParsedXml(std::string_view xml) : m_parser(Parsers::Parser::create()) {
    m_bytes.assign(xml.begin(), xml.end());
    m_document = m_parser->parse(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()), 0, false);
  }
  Parsers::Document& Document() const { return *m_document; }
  // The first element of the document.
  Parsers::Element& Root() const {
    for (Parsers::Node* n = m_document->firstChild(); n != nullptr; n = n->nextSibling()) {
      if (n->nodeType() == Parsers::NodeType::Element) return static_cast<Parsers::Element&>(*n);
    }
    throw std::logic_error("no root element");
  }

private:
  std::unique_ptr<Parsers::Parser, ParserDeleter> m_parser;
  std::vector<char> m_bytes;
  Parsers::Document* m_document = nullptr;
};

// The first child element of e, then its first child element, one step per index.
inline Parsers::Element& Child(Parsers::Element& e, std::size_t index = 0) {
  std::size_t i = 0;
  for (Parsers::Node* n = e.firstChild(); n != nullptr; n = n->nextSibling()) {
    if (n->nodeType() == Parsers::NodeType::Element && i++ == index) return static_cast<Parsers::Element&>(*n);
  }
  throw std::logic_error("no such child");
}

inline constexpr std::string_view kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kWStrict = "http://purl.oclc.org/ooxml/wordprocessingml/main";
inline constexpr std::string_view kMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view kWps = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr std::string_view kWpg = "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
inline constexpr std::string_view kV = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";

}  // namespace test
}  // namespace ql

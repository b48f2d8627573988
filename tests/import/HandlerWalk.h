// HandlerWalk.h - walks a small w: fragment on a real importer with a chosen child handler
// for the children of its root element, as the content pass would install it.
#pragma once

#include <string>
#include <string_view>

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace ql::test {

inline constexpr std::string_view kWordMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kWordStrictNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// <w:root> around the children, w bound to the transitional (or strict) namespace.
inline std::string Fragment(std::string_view children, bool strict = false) {
  return std::string("<w:root xmlns:w=\"") + std::string(strict ? kWordStrictNs : kWordMainNs) +
         "\" xmlns:o=\"urn:other\">" + std::string(children) + "</w:root>";
}

class HandlerWalk {
public:
  explicit HandlerWalk(std::string_view xml) : m_parser(Parsers::Parser::create()) {
    m_bytes.assign(xml.begin(), xml.end());
    m_document = m_parser->parse(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()), 0, false);
  }
  ~HandlerWalk() { Parsers::Parser::destroy(m_parser); }
  HandlerWalk(const HandlerWalk&) = delete;
  HandlerWalk& operator=(const HandlerWalk&) = delete;

  // The content pass over the fragment: the root's children go to child.
  void Walk(CWpxImporter& importer, ChildHandler child, std::int32_t storyKind = 0) {
    s_child = child;
    importer.m_storyKind = storyKind;
    PartWalkState& walk = WalkState(importer);
    walk.partKind = kPartStorySecondPass;
    walk.childHandler = Root;
    WalkDocument(importer, m_document, 0, false);
  }

private:
  static void Root(CWpxImporter& importer) { PushHandler(importer, s_child, RestoreHandler); }
  static inline ChildHandler s_child = nullptr;

  Parsers::Parser* m_parser;
  std::string m_bytes;
  Parsers::Document* m_document = nullptr;
};

// Walks the children with the handler on a fresh importer state.
inline void WalkFragment(CWpxImporter& importer, std::string_view children, ChildHandler child, bool strict = false) {
  HandlerWalk walk(Fragment(children, strict));
  walk.Walk(importer, child);
}

}  // namespace ql::test

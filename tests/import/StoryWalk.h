// StoryWalk.h - a main-document tree walked by the structure pass on a real importer.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "import/core/CWpxImporter.h"
#include "import/core/StructurePass.h"
#include "import/core/WalkHelpers.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"

namespace ql::test {

inline constexpr std::string_view kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A w:document around the body content, both namespaces declared.
inline std::string Document(std::string_view body) {
  return std::string("<w:document xmlns:w=\"") + std::string(kWordNs) + "\" xmlns:r=\"" + std::string(kRelNs) +
         "\"><w:body>" + std::string(body) + "</w:body></w:document>";
}

class StoryWalk {
public:
  explicit StoryWalk(std::string_view xml) : m_parser(Parsers::Parser::create()) {
    m_bytes.assign(xml.begin(), xml.end());
    m_document = m_parser->parse(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()), 0, false);
  }
  ~StoryWalk() { Parsers::Parser::destroy(m_parser); }
  StoryWalk(const StoryWalk&) = delete;
  StoryWalk& operator=(const StoryWalk&) = delete;

  // The structure pass over the tree as the main story (kind 0) or another kind.
  void Structure(CWpxImporter& importer, std::int32_t storyKind = 0) {
    importer.m_storyKind = storyKind;
    PartWalkState& walk = WalkState(importer);
    walk.partKind = kPartStoryFirstPass;
    walk.childHandler = Root;
    WalkDocument(importer, m_document, 0, false);
  }
  Parsers::Document& Tree() { return *m_document; }

private:
  static void Body(CWpxImporter& importer) {
    if (IsW(importer, kEl_body)) PushHandler(importer, BodyStructureHandler, FinishStoryBody);
  }
  static void Root(CWpxImporter& importer) {
    if (IsW(importer, kEl_document)) PushHandler(importer, Body, RestoreHandler);
  }

  Parsers::Parser* m_parser;
  std::string m_bytes;
  Parsers::Document* m_document = nullptr;
};

// The "tag" attribute by which a test names an element; empty for null.
inline std::u16string Tag(const Parsers::Element* element) {
  return element ? std::u16string(element->getAttribute(u"tag")) : std::u16string();
}

}  // namespace ql::test

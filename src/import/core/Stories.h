// Stories.h - the stories of an import: the two walks over the main document, the header
// and footer parts of every section (a part shared by sections is imported once), the
// story roots and the commit of a story into host text blocks.
#pragma once

#include <cstdint>

namespace Parsers {
class Document;
class Parser;
}  // namespace Parsers

namespace ql {

class CWpxImporter;

// A parsed part whose tree outlives its walk; destroyed with its holder.
struct KeptPart {
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  void (*release)(KeptPart&) noexcept = nullptr;  // set once a part is kept
  KeptPart() = default;
  KeptPart(const KeptPart&) = delete;
  KeptPart& operator=(const KeptPart&) = delete;
  ~KeptPart() { Release(); }
  void Release() noexcept {
    if (release) release(*this);
  }
};

// Destroys the parser and the tree, once.
void ReleaseKeptPart(KeptPart& part) noexcept;

// A new, empty story in place of the one under construction.
void NewStory(CWpxImporter& importer);
// Pass 4 (structure) or 5 (content) over the main document.
void ImportStoryPass(CWpxImporter& importer, std::uint32_t pass);
void ImportHeadersAndFooters(CWpxImporter& importer);

void DocumentRootHandler(CWpxImporter& importer);
void HeaderFooterRootHandler(CWpxImporter& importer);
void EndStoryContent(CWpxImporter& importer);
// Commits the story when it has text and destroys it; true when it had text.
bool EndStory(CWpxImporter& importer);
void CommitStory(CWpxImporter& importer);
void ResetParagraphState(CWpxImporter& importer);

}  // namespace ql

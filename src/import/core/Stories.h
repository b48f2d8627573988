// Stories.h - the stories of an import: the two walks over the main document, the header
// and footer parts of every section (a part shared by sections is imported once), the
// text-box stories of their frames, the story roots and the commit of a story into host
// text blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Parsers {
class Document;
class Parser;
}  // namespace Parsers

namespace ql {

class CFIShape;
class CWpxImporter;
struct TBlock;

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
// The text-box stories of the frames anchored in the blocks, as story kind 6 (body) or 7
// (header or footer); frames of groups are reached through their groups.
void ImportTextFrameStories(CWpxImporter& importer, std::int32_t storyKind,
                            const std::vector<std::shared_ptr<TBlock>>& blocks);
// Both walks over the frame's kept w:txbxContent; its blocks go to the frame.
void ImportTextFrameStory(CWpxImporter& importer, CFIShape& frame);

void DocumentRootHandler(CWpxImporter& importer);
void HeaderFooterRootHandler(CWpxImporter& importer);
void TextBoxRootHandler(CWpxImporter& importer);
void EndStoryContent(CWpxImporter& importer);
// Commits the story when it has text and destroys it; true when it had text.
bool EndStory(CWpxImporter& importer);
void CommitStory(CWpxImporter& importer);
void ResetParagraphState(CWpxImporter& importer);

}  // namespace ql

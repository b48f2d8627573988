// CommentsPart.h - the comments of a document, read before its body: one comment range of
// the main story per w:comment with its id, author, date and plain text, then the reply
// links, durable ids and UTC dates of the three later comment parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ql {

class CWpxImporter;

// While comments are read (importer state 0x4000000) the body readers write into the
// comment being read, not into the story.
inline constexpr std::uint32_t kCommentMode = 0x4000000;

// What a comment range of the story does not hold: the paragraph ids that link replies to
// their parents, and the durable id that links the UTC date. One per comment range, same
// index, while the comment parts are read.
struct CommentLinks {
  std::uint32_t paraId = 0;
  std::uint32_t paraIdParent = 0;
  std::uint32_t durableId = 0;
};

struct CommentLookup;

struct CommentImportState {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::u16string text;                // of the comment being read
  std::size_t current = kNone;        // index into the story's comment ranges
  std::vector<CommentLinks> links;
  CommentLookup* lookup = nullptr;    // while the later parts are read
};

// The comment ranges' own id for a w:id: one more, so that no w:id (0 the commonest) gives
// the 0 that means "no parent" to the reply links.
inline std::uint32_t CommentKey(std::int32_t id) noexcept { return static_cast<std::uint32_t>(id) + 1u; }

// Reads comments.xml and, when it gave comments, the three later parts.
void ImportComments(CWpxImporter& importer);
// End handler of a paragraph in comment mode: CR LF into the comment's text.
void AppendCommentParagraphBreak(CWpxImporter& importer);
// Child handler of a w:r in comment mode: its text, tabs, hyphens and symbols only.
void CommentRunContentHandler(CWpxImporter& importer);
// Text callback of w:t in comment mode.
void CommentTextCallback(CWpxImporter& importer, const char16_t* text, std::uint32_t length);
// One character into the comment's text.
void AppendCommentChar(CWpxImporter& importer, char16_t c);
// The w14:paraId of a paragraph in comment mode, kept for the comment being read.
void ReadCommentParagraphId(CWpxImporter& importer);
// The index of the first comment range whose paragraph id is paraId; kNone when none.
std::size_t FindCommentByParaId(const CWpxImporter& importer, std::uint32_t paraId);

}  // namespace ql

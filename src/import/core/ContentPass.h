// ContentPass.h - the second walk over a story and the flow of its text into the story
// under construction. This build carries the paragraphs and their text (in runs of the
// default format, through tables, containers and content controls); formatting, fields,
// bookmarks, revisions and objects are not read.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// The state bit of a story that received its final paragraph end.
inline constexpr std::uint32_t kStoryEnded = 0x10;

// The children of w:body, and of a header, footer or text-box root.
void BodyContentChildHandler(CWpxImporter& importer);
void StoryBlockChildHandler(CWpxImporter& importer);

// Appends text to the story: TAB is kept, other controls are dropped, lone surrogates,
// the host's anchor characters and noncharacters become spaces.
void AppendText(CWpxImporter& importer, const char16_t* text, std::uint32_t length);
// Closes the text written since the last run as a run (mode 2 also an empty one).
void FlushRunFormat(CWpxImporter& importer, std::uint32_t mode);
// A paragraph end (LF), or the story end (U+0000) after which nothing is added.
void AppendParagraphEnd(CWpxImporter& importer, bool storyEnd);
void RecordParagraph(CWpxImporter& importer);
// The current section ends at the text end; unless last, the next one begins after it.
void EndSection(CWpxImporter& importer, bool last);
// The host paragraph record and run in their start state.
void ResetHostParagraph(CWpxImporter& importer);

}  // namespace ql

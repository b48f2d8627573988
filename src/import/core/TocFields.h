// TocFields.h - a table of contents of the main story reaches the host as a range with its
// levels and options and an optional title, and the bookmarks its entries link to are renamed
// by the host's scheme while it is open.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hostdoc/StoryRecords.h"

namespace ql {

class CWpxImporter;

// A paragraph of the main story as the table of contents sees the one before it.
struct TocParagraphRecord {
  std::uint32_t start = 0;   // text length when it began
  std::uint32_t end = 0;
  std::int32_t builtin = -1;  // built-in index of its paragraph style
};

inline constexpr std::int32_t kTocHeadingStyle = 266;  // "TOC Heading"

// A TOC field's analysis: records the range (main story, top-level field only).
void BeginTocField(CWpxImporter& importer, std::u16string_view arguments);
// The switches into the record's levels and options; false for a table of figures.
bool ParseTocSwitches(TocFieldRecord& record, std::u16string_view arguments);
// The host's name for an anchor linked from inside the open table of contents.
void TocBookmarkName(CWpxImporter& importer, std::u16string& anchor);
// The field's end: the record takes its end and goes when it holds nothing.
void EndTocField(CWpxImporter& importer);
// GOTOBUTTON inside a table of contents: its display text as ordinary text.
void ReadGotoButtonText(CWpxImporter& importer, std::u16string_view arguments);
// A main-story paragraph begins: the previous-paragraph record and the entry counter.
void NoteParagraphStart(CWpxImporter& importer);

}  // namespace ql

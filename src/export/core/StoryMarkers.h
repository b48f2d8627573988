// StoryMarkers.h - the ranges of a story (bookmarks, permission ranges, named positions)
// as start and end markers in one list sorted by position, and the writers of the range
// elements the story writer puts between runs and paragraphs as it reaches them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "export/core/CWpxExporter.h"

namespace ql {

struct StoryMarker {
  enum Kind : std::uint32_t {
    kWritten = 1,
    kPointBookmark = 2,      // start and end at one position
    kTocControlStart = 4,    // a table of contents' content control
    kPermissionStart = 5,
    kBookmarkStart = 6,
    kCommentStart = 7,
    kTocField = 8,
    kPageRefField = 9,
    kPageRefEnd = 10,
    kTocFieldEnd = 11,
    kCommentEnd = 12,
    kBookmarkEnd = 13,
    kPermissionEnd = 14,
    kTocControlEnd = 15,
  };
  // Placements: 0 only inside a paragraph, 1 inside or between paragraphs, 2 only between.
  std::uint32_t position = 0;  // characters of the story before it
  std::uint32_t kind = 0;
  std::int32_t placement = 1;
  std::uint32_t key = 0;       // the other end's position
  std::uint32_t depth = 0;     // table depth it was written at
  std::uint32_t nameId = 0;    // bookmarks, page references: the root's bookmark-name table;
                               // a TOC field: 1-based in the set's switches
  std::uint32_t editor = 0;    // permission ranges: the root's editor table, 0 everyone
  std::int32_t firstColumn = -1, lastColumn = -1;
  std::uint32_t id = 0;        // the w:id written
  bool point = false;          // a comment or field start that also ends its empty range
};

// The class that decides ties: 3 ends, 1 points, 2 starts, 0 other kinds.
std::uint32_t MarkerClass(std::uint32_t kind) noexcept;

class StoryMarkerSet {
public:
  explicit StoryMarkerSet(CWpxExporter& exporter) : m_exporter(exporter) {}

  // Keeps the list sorted by position; ties go ends first (the later-started first), then
  // points, then starts (the later-ending first), smaller kinds first.
  void Insert(const StoryMarker& marker);
  // The markers inserted in their order, as by Insert one after another.
  void InsertAll(std::vector<StoryMarker> markers);
  // Due tests on the head; all false for an empty list.
  bool IsDueEnd() const noexcept;     // reached, may go between paragraphs
  bool IsDueStart() const noexcept;   // reached, may go inside a paragraph
  bool IsDueBefore() const noexcept;  // passed, may go inside a paragraph
  // Writes the head under parent and removes it; false when nothing was written.
  bool WriteMarker(std::uint32_t tableDepth, CWpxDomNode* parent);
  // Every marker left, in order.
  void WriteAll(CWpxDomNode* parent);
  bool Empty() const noexcept { return m_list.empty(); }
  const std::deque<StoryMarker>& List() const noexcept { return m_list; }

  std::uint32_t m_position = 0;  // characters of the story written
  std::vector<std::u16string> m_tocSwitches;  // of each TOC field written
  // The content of the table of contents' control while it is open, and whether its end
  // came inside a table that lies in it (the control then closes behind that table).
  CWpxDomNode* m_tocContent = nullptr;
  bool m_tocEndPending = false;
  // True when the next marker opens a table of contents' control.
  bool IsControlStartNext() const noexcept;

private:
  CWpxExporter& m_exporter;
  std::deque<StoryMarker> m_list;
};

// The marker set of a story of the given blocks, with the document record's bookmarks when
// withDocumentRanges is set: bookmarks, permission ranges, comment ranges (which become the
// root's comment records) and named positions of the blocks.
// A range is used only within its block's text; one that starts a block and goes on from the
// previous block's last range of the same name is that range.
void PrepareStoryMarkers(CWpxExporter& exporter, StoryMarkerSet& set, const std::vector<TextBlockView*>& blocks,
                         bool withDocumentRanges);

// The range elements.
bool WriteBookmarkStart(CWpxExporter& exporter, CWpxDomNode* parent, std::uint32_t id, std::uint32_t nameIndex);
bool WriteBookmarkEnd(CWpxDomNode* parent, std::uint32_t id);
bool WritePermStart(CWpxExporter& exporter, const StoryMarker& marker, CWpxDomNode* parent);
// w:commentRangeEnd under parent and the reference run where runs may go: parent, an
// ancestor, or the last paragraph written before it. False when there is nowhere.
bool WriteCommentRangeEnd(std::uint32_t commentId, CWpxDomNode* parent);

}  // namespace ql

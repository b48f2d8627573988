// TableOfContents.h - a main story's table of contents on export: the host's record of its
// range and options becomes a "Table of Contents" content control around its paragraphs, a
// TOC field over them and a PAGEREF field around each entry's page number.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "export/core/StoryMarkers.h"

namespace ql {

// The TOC field's switches from a record's levels and options; false when it shows no level.
bool BuildTocSwitches(std::uint32_t firstLevel, std::uint32_t lastLevel, std::uint32_t options, std::u16string* out);

// Makes the markers of one block's table-of-contents records; a record that starts the block
// and goes on from the previous block's table of the same id extends that table. Called per
// block once its runs and fields are collected.
class TocBuilder {
public:
  TocBuilder(CWpxExporter& exporter, StoryMarkerSet& set) : m_exporter(exporter), m_set(set) {}
  void AddBlock(const TextBlockView& view, std::uint32_t offset);

private:
  struct Open {
    std::uint32_t control = 0;  // the content control's id, 0 for a table not written
    std::uint16_t tableId = 0;
    bool reachesEnd = false;    // the record ended at its block's end
  };
  void Extend(const TextBlockView& view, std::uint32_t offset, std::uint32_t first, std::uint32_t last,
              std::uint32_t options, bool startsTable);

  CWpxExporter& m_exporter;
  StoryMarkerSet& m_set;
  Open m_last;  // the table of the previous block's last record
  bool m_fieldEndMoves = false;        // its TOC field's end is still to be written
  std::vector<StoryMarker> m_pending;  // its ends, held until the next block shows whether it goes on
};

// Writes a table-of-contents marker (kinds 4, 8, 9, 10, 11, 15); false when nothing was written.
// Leaves the open table of contents' control: the container becomes the one holding it.
bool CloseTocControl(CWpxExporter& exporter, StoryMarkerSet& set);
bool WriteTocMarker(CWpxExporter& exporter, StoryMarkerSet& set, const StoryMarker& marker, CWpxDomNode* parent);

}  // namespace ql

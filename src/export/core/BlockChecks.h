// BlockChecks.h - what the export requires of a text block before it writes it: every
// format index, run, paragraph and section range inside the block's counts and text, and
// the note records of its note-data section.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "hostdoc/TextBlockView.h"

namespace ql {

// One note record: where its reference stands in the block text (as every range of a block,
// start is the number of characters before it and end its last character), and the note's
// own text block (empty when the note has no data).
struct NoteRecordRange {
  std::uint32_t start = 0, end = 0;
  std::span<const std::uint8_t> data;
};

// Character runs, paragraph runs and section ranges of the view; any index or position
// outside the block's counts or text (1 to N + 1, the terminator closing the last
// paragraph) fails with code 2, as do paragraphs that run backwards or overlap.
void CheckBlockRecords(const TextBlockView& view, std::uint32_t hostSectionCount);
// The note records in stored order. A record that does not fit the section fails with
// code 1, a reference that is empty or lies beyond the text with code 2.
std::vector<NoteRecordRange> ReadNoteRecords(const TextBlockView& view);

}  // namespace ql

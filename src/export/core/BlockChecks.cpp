// BlockChecks.cpp - the checks of a text block's records before it is exported.
#include "export/core/BlockChecks.h"

#include "frame/Errors.h"
#include "hostdoc/ByteReader.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"

namespace ql {

// Walks a block's stored records and throws at the first one whose index or position falls outside
// the block. CheckBlockRecords covers character runs, paragraph runs and section ranges, while
// ReadNoteRecords bounds-checks the variable-length note records as it collects them. Neither
// changes the block.
void CheckBlockRecords(const TextBlockView& view, std::uint32_t hostSectionCount) {
  using S = BlockSection;
  const std::uint32_t end = view.N() + 1;  // the terminator's position
  const auto runs = view.Records(S::kCharRuns);
  const std::uint32_t charFormats = view.Count(1);
  for (std::size_t at = 0; at + blk::kCharRunSize <= runs.size(); at += blk::kCharRunSize) {
    const std::uint32_t format = le::U16(runs, at), first = le::U16(runs, at + 2), length = le::U16(runs, at + 4);
    // Length may reach the terminator: with N = 10, end is 11, so first 8 and length 4 pass (12 <=
    // 12), and length 5 fails.
    if (format == 0 || format > charFormats || first == 0 || first + length > end + 1) ThrowBadData();
  }
  const auto paras = view.Records(S::kParaRuns);
  const std::uint32_t paraFormats = view.Count(3);
  std::uint32_t previousLast = 0;
  for (std::size_t at = 0; at + blk::kParaRunSize <= paras.size(); at += blk::kParaRunSize) {
    const std::uint32_t format = le::U16(paras, at), first = le::U16(paras, at + 2), last = le::U16(paras, at + 4);
    // Starting previousLast at 0 also refuses a first of 0. Gaps between paragraphs pass; shared
    // positions do not.
    if (format == 0 || format > paraFormats || first <= previousLast || first > last || last > end) ThrowBadData();
    previousLast = last;
  }
  // A host section count of 0 lifts only the upper limit on section numbers.
  for (const SectionRange& r : view.SectionRanges())
    if (r.section == 0 || (hostSectionCount != 0 && r.section > hostSectionCount) || r.first == 0 ||
        r.first > r.last || r.last > end)
      ThrowBadData();
}

std::vector<NoteRecordRange> ReadNoteRecords(const TextBlockView& view) {
  std::vector<NoteRecordRange> out;
  const BlockSectionInfo& info = view.Section(BlockSection::kNoteData);
  if (!info.present) return out;
  ByteReader r(view.Records(BlockSection::kNoteData), kBadInput);
  const std::uint32_t end = view.N();  // the last character a reference can hold
  for (std::uint32_t i = 0; i < info.count; ++i) {
    const auto head = r.Take(blk::kNoteDataHeaderSize);
    const auto data = r.Take(le::U32(head, blk::kNoteDataSize));
    const NoteRecordRange note{le::U32(head, 0), le::U32(head, 4), data};
    // Start counts the characters before the reference, so start 4 and end 5 cover character 5
    // alone.
    if (note.end <= note.start || note.end > end) ThrowBadData();
    out.push_back(note);
  }
  return out;
}

}  // namespace ql

// RevisionMarks.h - tracked insertions, deletions and moves: the marks around runs, on a
// paragraph mark and on a table row become the story's revision ranges, with author and date.
#pragma once

#include <cstdint>

#include "hostdoc/StoryRecords.h"
#include "ooxml/PartWalkState.h"

namespace ql {

class CTable;
class CWpxImporter;

// The id field of a mark that holds no revision.
inline constexpr std::uint32_t kNoRevisionId = 0x80000000u;

// Paragraph state bits: the mark's w:rPr carries an insertion (w:ins, w:moveTo) or a
// deletion (w:del, w:moveFrom).
namespace pstate {
inline constexpr std::uint32_t kMarkInserted = 0x10, kMarkDeleted = 0x20;
}  // namespace pstate

// An empty mark: id kNoRevisionId, every other field 0.
RevisionRange NoRevision();
// The attributes of the element at the cursor into *out (id, author, date; kind untouched):
// w16du:dateUtc wins over w:date wherever the two stand; a w:date without a zone is local
// time; an author "unknown" in any case is 0. True when w:id is a 32-bit integer.
bool ReadRevisionAttributes(CWpxImporter& importer, RevisionRange* out);

// w:ins, w:moveTo, w:del or w:moveFrom around runs: while it is open the runs written carry
// it; child reads its content. A mark nested in one of its kind holds until its own end,
// then the outer one is current again. An insertion without a valid id keeps its content, unmarked;
// a deletion without one is passed over with its content, which must not come back as text.
void BeginRevision(CWpxImporter& importer, ChildHandler child);

// w:ins, w:moveTo, w:del or w:moveFrom in the paragraph mark's w:rPr: the mark's revision,
// held until the paragraph end.
void ReadMarkRevision(CWpxImporter& importer);
// At the paragraph end: the mark's revision becomes current for the mark (and the paragraph
// state bit of a mark with a revision is set); after the mark was written it is closed again.
void BeginMarkRevision(CWpxImporter& importer);
void EndMarkRevision(CWpxImporter& importer, std::uint32_t paragraphState);

// w:ins or w:del in w:trPr: the row's insertion or deletion, written at the row end.
void ReadRowRevision(CWpxImporter& importer, CTable& table);
// At the row end: the row's deletion, then its insertion, over the row's cells.
void AddRowRevisions(CTable& table);

// A run over the characters after start up to end was written: the open marks cover it.
void AddRunRevisions(CWpxImporter& importer, std::uint32_t start, std::uint32_t end);

}  // namespace ql

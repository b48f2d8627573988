// RevisionMarks.cpp - revision marks of runs, paragraph marks and table rows into the
// story's revision ranges.
#include "import/core/RevisionMarks.h"

#include <string>

#include "frame/NumberParsing.h"
#include "frame/TextServices.h"
#include "frame/W3cdtf.h"
#include "hostdoc/CStory.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ParagraphProperties.h"
#include "import/core/WalkHelpers.h"

namespace ql {
namespace {

// The source of a move counts as a deletion and its target as an insertion; no link between the
// two is kept.
bool IsDeletionElement(CWpxImporter& importer) { return IsW(importer, kEl_del) || IsW(importer, kEl_moveFrom); }
bool IsInsertionElement(CWpxImporter& importer) { return IsW(importer, kEl_ins) || IsW(importer, kEl_moveTo); }

// A mark whose kind is set is open.
bool IsOpen(const RevisionRange& mark) { return mark.kind != 0; }

// A nested mark replaces the one around it until its end; then the outer one is current
// again, so that the text after the nested mark keeps the outer revision.
void Open(CWpxImporter& importer, RevisionRange& current, const RevisionRange& mark) {
  // The current mark is pushed even when it is empty, so that each Close has one entry to take
  // back. Insertions and deletions share this stack, which works because elements nest: with w:del
  // inside w:ins, the deletion's entry is pushed last and popped first.
  importer.m_outerRevisions.push_back(current);
  current = mark;
}
void Close(CWpxImporter& importer, RevisionRange& current) {
  auto& outer = importer.m_outerRevisions;
  if (outer.empty()) {
    current = NoRevision();
    return;
  }
  current = outer.back();
  outer.pop_back();
}

void EndInsertion(CWpxImporter& importer) {
  Close(importer, importer.m_insertion);
  RestoreHandler(importer);
}

void EndDeletion(CWpxImporter& importer) {
  Close(importer, importer.m_deletion);
  RestoreHandler(importer);
}

// The open mark over characters start + 1 .. end.
void AddCopy(CStory& story, const RevisionRange& mark, std::uint32_t start, std::uint32_t end) {
  // Works on a copy, because the open mark may have to cover further runs with other positions.
  RevisionRange r = mark;
  r.start = start;
  r.end = end;
  story.AddRevisionRange(r);
}

}  // namespace

RevisionRange NoRevision() {
  RevisionRange r;
  // The reserved field carries the revision's w:id.
  r.reserved = kNoRevisionId;
  return r;
}

bool ReadRevisionAttributes(CWpxImporter& importer, RevisionRange* out) {
  AttributeCursor& cursor = Cursor(importer);
  cursor.Rewind();
  bool haveId = false, haveUtc = false, haveLocal = false;
  std::int32_t id = 0;
  platform::FileTime utc = 0, local = 0;
  while (NextAttribute(importer)) {
    const std::u16string& v = cursor.Value();
    const std::int32_t ns = cursor.currentNamespaceIndex;
    if (ns == kNs_w16du && AttributeIs(importer, kAttr_dateUtc)) {
      // A time without a zone is UTC here; an empty or unreadable one leaves w:date in force.
      W3cdtfDate date;
      // The first readable value is kept. A precision of 0 counts as no date, even if the parse
      // succeeded.
      if (!haveUtc && ParseW3cdtf(&date, v, kW3cdtfZonelessIsUtc) && date.precision != 0) {
        utc = date.fileTime;
        haveUtc = true;
      }
      continue;
    }
    if (!IsWNamespace(ns)) continue;
    switch (cursor.currentLocalIndex) {
      case kAttr_date: {
        // A time with its zone is read as given; one without is local time.
        W3cdtfDate date;
        if (!haveLocal && (ParseW3cdtf(&date, v, 0) || ParseW3cdtf(&date, v, kW3cdtfFromLocal | kW3cdtfZonelessIsUtc)) &&
            date.precision != 0) {
          local = date.fileTime;
          haveLocal = true;
        }
        break;
      }
      case kAttr_author: out->author = IsUnknownAuthor(v) ? 0 : importer.m_authors.Add(v); break;
      case kAttr_id: haveId = ParseInt32(v, &id); break;
      default: break;
    }
  }
  // Chosen after the loop so that the order of the two attributes does not matter. With neither
  // readable, the date in *out is left as it was; a missing date or author does not make the read
  // fail.
  if (haveUtc) out->date = utc;
  else if (haveLocal) out->date = local;
  if (haveId) out->reserved = static_cast<std::uint32_t>(id);
  return haveId;
}

void BeginRevision(CWpxImporter& importer, ChildHandler child) {
  // Whatever is not a deletion is taken as an insertion below, so the caller must dispatch just
  // the four revision elements here.
  const bool deletion = IsDeletionElement(importer);
  RevisionRange mark = NoRevision();
  // On failure no mark is opened, so the end handler must be the plain RestoreHandler:
  // EndInsertion would pop an entry that belongs to an enclosing mark.
  if (!ReadRevisionAttributes(importer, &mark)) {
    // Inserted text stays, unmarked; deleted text must not come back as live text.
    if (!deletion) PushHandler(importer, child, RestoreHandler);
    return;
  }
  if (deletion) {
    mark.kind = RevisionRange::kDeletion;
    Open(importer, importer.m_deletion, mark);
    PushHandler(importer, child, EndDeletion);
  } else {
    mark.kind = RevisionRange::kInsertion;
    Open(importer, importer.m_insertion, mark);
    PushHandler(importer, child, EndInsertion);
  }
}

void ReadMarkRevision(CWpxImporter& importer) {
  MarkHandled(importer);
  const bool deletion = IsDeletionElement(importer);
  if (!deletion && !IsInsertionElement(importer)) return;
  RevisionRange& scratch = deletion ? importer.m_markDeletion : importer.m_markInsertion;
  // Cleared first so that an element without a valid id leaves no earlier revision behind. The
  // kind then stays 0 and the state bit unset, so BeginMarkRevision ignores it.
  scratch = NoRevision();
  if (!ReadRevisionAttributes(importer, &scratch)) return;
  scratch.kind = deletion ? RevisionRange::kDeletion : RevisionRange::kInsertion;
  importer.m_paragraphState |= deletion ? pstate::kMarkDeleted : pstate::kMarkInserted;
}

void BeginMarkRevision(CWpxImporter& importer) {
  const std::uint32_t state = importer.m_paragraphState;
  if (!(state & (pstate::kMarkInserted | pstate::kMarkDeleted))) return;
  importer.m_paragraphState |= pstate::kMarkRevision;
  // The current mark is overwritten without going through m_outerRevisions, and EndMarkRevision
  // sets it to empty rather than restoring a former one.
  if (state & pstate::kMarkInserted) importer.m_insertion = importer.m_markInsertion;
  if (state & pstate::kMarkDeleted) importer.m_deletion = importer.m_markDeletion;
  // Emptied once taken over, so the next paragraph does not inherit them.
  importer.m_markInsertion = NoRevision();
  importer.m_markDeletion = NoRevision();
}

void EndMarkRevision(CWpxImporter& importer, std::uint32_t paragraphState) {
  // Tests the state passed in, not m_paragraphState. The caller must pass the bits set by
  // ReadMarkRevision for this paragraph; without them the mark would stay open and cover the runs
  // that follow.
  if (paragraphState & pstate::kMarkInserted) importer.m_insertion = NoRevision();
  if (paragraphState & pstate::kMarkDeleted) importer.m_deletion = NoRevision();
}

void ReadRowRevision(CWpxImporter& importer, CTable& table) {
  MarkHandled(importer);
  // Moves are not accepted on rows, unlike on runs and paragraph marks.
  const bool deletion = IsW(importer, kEl_del);
  if (!deletion && !IsW(importer, kEl_ins)) return;
  RevisionRange mark = NoRevision();
  if (!ReadRevisionAttributes(importer, &mark)) return;
  // Stored last, so a failed read leaves the table's pending marks unchanged.
  mark.kind = deletion ? RevisionRange::kDeletion : RevisionRange::kInsertion;
  (deletion ? table.m_rowDeletion : table.m_rowInsertion) = mark;
}

void AddRowRevisions(CTable& table) {
  const TableRow* row = table.CurrentRow();
  for (RevisionRange* mark : {&table.m_rowDeletion, &table.m_rowInsertion}) {
    if (!IsOpen(*mark)) continue;
    // A row without cells has no characters to cover: its mark is dropped, and cleared below so
    // that it cannot reach the next row.
    if (row && !row->cells.empty()) {
      RevisionRange r = *mark;
      // A range begins after its start position, hence the 1 less: cells covering characters 21 to
      // 40 give start 20 and end 40.
      r.start = row->cells.front().First() - 1;
      r.end = row->cells.back().Last();
      r.closeA = table.m_info.level;
      // The containing cell counted from 1, for nested tables: at level 2 in parent cell 0 this is
      // 1, and at level 1 it is 0.
      r.closeB = table.m_info.level >= 2 ? table.m_cellInParent + 1 : 0;
      r.mergeKey = static_cast<std::uint32_t>(row->cells.size());
      table.m_story->AddRevisionRange(r);
    }
    *mark = NoRevision();
  }
}

void AddRunRevisions(CWpxImporter& importer, std::uint32_t start, std::uint32_t end) {
  // An empty run adds no range.
  if (end <= start) return;
  CStory& story = *importer.m_story;
  // Both marks can be open at once, as for inserted text that was later deleted; the run then gets
  // two ranges, the insertion first.
  if (IsOpen(importer.m_insertion)) AddCopy(story, importer.m_insertion, start, end);
  if (IsOpen(importer.m_deletion)) AddCopy(story, importer.m_deletion, start, end);
}

}  // namespace ql

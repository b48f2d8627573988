// StoryEditing.cpp - taking text back out of a story with every list kept consistent, the
// operations on character runs and their fields, and the cap of a story to one block.
#include <algorithm>
#include <stdexcept>

#include "frame/Errors.h"
#include "hostdoc/CStory.h"
#include "hostdoc/DeletionRules.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"

namespace ql {

namespace {

// Splits run i so that a new run begins at `at` (inside it); returns the index of that part.
std::size_t SplitRun(std::vector<CharacterRun>& runs, std::size_t i, std::uint32_t at) {
  // The copy carries all properties of run i, so both parts look the same until one is changed. A
  // run at 10 with length 6 split at 13 becomes 10 with length 3 and 13 with length 3.
  CharacterRun second = runs[i];
  second.start = at;
  // This needs the old length of run i, so it has to come before the next statement shortens that
  // run.
  second.length = runs[i].start + runs[i].length - at;
  runs[i].length = at - runs[i].start;
  runs.insert(runs.begin() + i + 1, second);
  return i + 1;
}

// Runs overlapping first..last that `applies` accepts are split at the range's edges; the
// part inside is changed by `change` and merged with equal neighbours.
template <class Applies, class Change>
void ChangeRunsInRange(std::vector<CharacterRun>& runs, std::uint32_t first, std::uint32_t last, Applies applies,
                       Change change) {
  if (last < first) return;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // An empty run covers no character, so it keeps its properties even when it stands inside the
    // range.
    if (runs[i].length == 0) continue;
    const std::uint32_t s = runs[i].start, e = runs[i].Last();
    if (s > last) break;
    if (e < first || !applies(runs[i])) continue;
    // After the split, i names the part that begins at `first`. With a run 1..10 and the range
    // 5..8, this leaves 1..4 and goes on with 5..10; the next split parts that into 5..8 and
    // 9..10, and only 5..8 is changed.
    if (s < first) i = SplitRun(runs, i, first);
    if (runs[i].Last() > last) SplitRun(runs, i, last + 1);
    change(runs[i]);
    // A merge removes entry i, so the index steps back to the run that absorbed it. The next line
    // then offers that run its follower, which may have become equal too. MergeIntoPredecessor is
    // therefore called with index 0 and with an index one past the end, and has to accept both.
    if (MergeIntoPredecessor(runs, i)) --i;
    MergeIntoPredecessor(runs, i + 1);
  }
}

}  // namespace

// Deletes the characters first..last, counted from 1 with both ends included. While deletions are
// being deferred it only queues the range; otherwise all steps run at once.
void CStory::DeleteRange(std::uint32_t first, std::uint32_t last, std::uint8_t options, std::uint32_t fieldId) {
  if (m_deferring) {
    DeferDeletion(first, last, options, fieldId);
    return;
  }
  // The subtraction is unsigned, so a `first` of 0 wraps to the largest value and throws as well.
  // The check comes before the one for an empty range, so an empty range with a bad start throws
  // too.
  if (first - 1 > TextLength()) throw std::out_of_range("invalid string position");
  if (last < first) return;
  DeleteSteps(first, last, options, fieldId, kAllDeletionSteps);
}

// Runs the parts of one deletion that `steps` selects, with first and last given as positions just
// before this deletion. MakeDeferredDeletions uses the mask to redo single parts when a faster
// walk declines, and to leave out those it has already made for the whole batch. The kLeave flags
// work the other way round from the step flags: setting one suppresses its lists.
void CStory::DeleteSteps(std::uint32_t first, std::uint32_t last, std::uint8_t options, std::uint32_t fieldId,
                         std::uint32_t steps) {
  // 5..8 gives 4. The text step limits this to the characters that are there, while the lists are
  // moved by the full count.
  const std::uint32_t count = last - first + 1;

  // 1. Text.
  if (steps & kTextStep) m_text.erase(first - 1, std::min<std::uint32_t>(TextLength() - (first - 1), count));

  // 2. Paragraph runs: a paragraph that loses its mark hands its surviving text to the next
  // paragraph that survives.
  if (steps & kParagraphStep) {
    std::vector<std::uint16_t> removedFormats;
    std::vector<ParagraphRun> kept;
    kept.reserve(m_paraRuns.size());
    CutParagraphRunsForDeletion(m_paraRuns, first, last, count, kept, removedFormats);
    // The surviving runs are put in place before any format is removed, so that the format removal
    // works on the runs that remain.
    m_paraRuns = std::move(kept);
    // Removing a format numbers the higher ones down, so the highest goes first: taking 2 before 5
    // would turn 5 into 4 and the second removal would hit the wrong one. Duplicates are dropped
    // for the same reason, since a second removal of a number would meet whatever format moved
    // into it.
    std::sort(removedFormats.begin(), removedFormats.end(), std::greater<>());
    removedFormats.erase(std::unique(removedFormats.begin(), removedFormats.end()), removedFormats.end());
    for (std::uint16_t f : removedFormats) RemoveParagraphFormat(f);
    m_paragraphEnd = m_paraRuns.empty() ? 0 : m_paraRuns.back().last;
  }

  // 3. Character runs.
  if (steps & kCharacterStep) {
    std::vector<std::uint16_t> removedFormats;
    std::vector<CharacterRun> kept;
    kept.reserve(m_charRuns.size());
    bool erased = false;
    for (std::size_t i = 0; i < m_charRuns.size(); ++i) {
      // The cut is made on a copy. m_charRuns stays as it was before the deletion until the loop
      // ends, which the neighbour tests below depend on.
      CharacterRun r = m_charRuns[i];
      if (CutRunForDeletion(r, first, last, count, fieldId)) {
        kept.push_back(r);
        continue;
      }
      // Wholly inside the deletion.
      erased = true;
      // Field id 0 means no field. The mark is removed only for a run whose direct neighbours, in
      // the list before the deletion, both belong to something else.
      const std::uint16_t id = r.FieldId();
      const bool before = i > 0 && m_charRuns[i - 1].FieldId() == id;
      const bool after = i + 1 < m_charRuns.size() && m_charRuns[i + 1].FieldId() == id;
      if (id != 0 && !before && !after) RemoveMark(id);
      removedFormats.push_back(r.Format());
    }
    m_charRuns = std::move(kept);
    // Erasing a run can bring two equal runs together. With equal runs 1..3 and 7..9 around a
    // deleted 4..6, the second now starts at 4, the deletion point, and joins the first as 1..6.
    // There is only one such seam, so the loop stops after the first candidate; run 0 has no
    // predecessor and is not tried.
    if (erased) {
      for (std::size_t i = 1; i < m_charRuns.size(); ++i)
        if (m_charRuns[i].start >= first) {
          MergeIntoPredecessor(m_charRuns, i);
          break;
        }
    }
    std::sort(removedFormats.begin(), removedFormats.end(), std::greater<>());
    removedFormats.erase(std::unique(removedFormats.begin(), removedFormats.end()), removedFormats.end());
    for (std::uint16_t f : removedFormats) RemoveCharFormat(f);
    m_runEnd = MovedEnd(m_runEnd, first, last, count);
  }

  // A call for only the text, paragraph or character part ends here, so that the lists below are
  // not moved a second time.
  if (!(steps & kOtherListSteps)) {
    if (steps & kTableStep) AdjustTableForDeletion(first, last, fieldId);
    return;
  }

  // 4. Section ranges, from the last one backwards. A deletion may not cross a section
  // boundary.
  if (!m_sectionRanges.empty()) {
    // A `last` of 0 marks a section that is still open, and only the final entry is tested for it.
    // A deletion inside the open section changes no boundary, so the walk over the closed ones is
    // skipped.
    std::size_t i = m_sectionRanges.size();
    bool walk = true;
    if (m_sectionRanges.back().last == 0) {
      StorySectionRange& open = m_sectionRanges.back();
      if (first >= open.first) {
        walk = false;
      } else {
        // The open range's text moves down with the rest, so its first character follows.
        if (last >= open.first) ThrowInternalError();
        open.first -= count;
        --i;
      }
    }
    bool before = false;
    while (walk && i > 0) {
      StorySectionRange& r = m_sectionRanges[--i];
      // This section lies behind the deletion and moves down whole, and the walk goes on to the
      // one before it. Deleting 5..7 from sections 1..10 and 11..20 first turns the second into
      // 8..17, then shortens the first to 1..7 and stops.
      if (first < r.first) {
        if (last >= r.first) ThrowInternalError();
        r.first -= count;
        if (r.last) r.last -= count;
        before = true;
        continue;
      }
      before = false;
      if (first > r.last) break;
      if (last > r.last) ThrowInternalError();
      r.last -= count;
      break;
    }
    // The walk ran out while even the first section began behind the deletion, so the deleted text
    // belongs to no section.
    if (walk && before && i == 0) ThrowInternalError();
    for (auto r = m_sectionRanges.rbegin(); r != m_sectionRanges.rend(); ++r)
      if (r->last) {
        // The end is taken from the last closed section; if there is none, m_sectionEnd keeps its
        // value.
        m_sectionEnd = r->last;
        break;
      }
  }

  // 5. Inline objects.
  std::erase_if(m_objects, [&](const std::shared_ptr<CObject>& o) { return o->charPos >= first && o->charPos <= last; });
  for (auto& o : m_objects)
    if (o->charPos > last) o->charPos -= count;

  // 6. Frames.
  std::erase_if(m_frames, [&](const std::shared_ptr<CFIShape>& f) {
    // A frame anchored outside the range stays. One at exactly `first` also survives if bit 0 of
    // the options is set and the frame has kAnchored; its position is left alone and so names the
    // first character behind the deleted text.
    const std::uint32_t at = f->anchorCharPos;
    if (at < first || at > last) return false;
    return !(at == first && (options & 1) && (f->flags & CFIShape::kAnchored));
  });
  for (auto& f : m_frames)
    if (f->anchorCharPos > last) CFIShape::SetAnchorPosition(f.get(), f->anchorCharPos - count);

  // 7. Named ranges.
  if (!(steps & kLeaveNamedRanges)) {
    m_namedRangeIndex.Invalidate();
    std::erase_if(m_namedRanges, [&](NamedRange& r) { return MoveNamedRangeForDeletion(r, first, last, count); });
  }

  // 8. and 9. The importer's field positions and anchored object records.
  if (m_importer) {
    CWpxImporter& im = *m_importer;
    if (im.m_fieldState & 0x2) {
      if (im.m_fieldStart >= last) im.m_fieldStart -= count;
      if (im.m_fieldSeparator >= last) im.m_fieldSeparator -= count;
      // Positions inside the deletion are dropped first, so the loop after this only has to tell
      // those before the range from those behind it.
      std::erase_if(im.m_fieldPositions, [&](std::uint32_t p) { return p >= first && p <= last; });
      for (std::uint32_t& p : im.m_fieldPositions)
        if (p > last) p -= count;
    }
    RemoveObjectRecordsInRange(m_importer, first, last);
  }

  // 10. Permission ranges. A range whose end is set and not above its start dies.
  if (!(steps & kLeaveRangeLists)) for (auto& p : m_permissions) {
    if (p->m_editor == 0) continue;
    // Zero stands for an end that is not set, so this is read before the move. An open permission
    // has no end to compare and cannot die here.
    const bool endSet = p->m_end != 0;
    // MoveRangeForDeletion works on members called start and end, so the permission's values pass
    // through a local pair and are written back.
    struct { std::uint32_t start, end; } r{p->m_start, p->m_end};
    MoveRangeForDeletion(r, first, last, count, endSet);
    p->m_start = r.start;
    p->m_end = r.end;
    // A dead permission stays in the list with editor 0 and is skipped by later deletions, whereas
    // a dead revision is erased from its list.
    if (endSet && r.end <= r.start) p->m_editor = 0;
  }

  // 11. Revision ranges.
  if (!(steps & kLeaveRangeLists)) {
    ForgetRevisionScan();
    std::erase_if(m_revisions, [&](RevisionRange& r) {
      const bool endSet = r.end != 0;
      MoveRangeForDeletion(r, first, last, count, endSet);
      return endSet && r.end <= r.start;
    });
  }

  // 12. Comment ranges and note references of the main story.
  if (m_kind == 0) {
    if (!(steps & kLeaveRangeLists)) for (CommentRange& c : m_comments) {
      if (!(c.flags & CommentRange::kStartMet) || (c.flags & CommentRange::kInvalid)) continue;
      const bool endMet = c.flags & CommentRange::kEndMet;
      MoveRangeForDeletion(c, first, last, count, endMet);
      if (endMet && c.start >= c.end) c.flags |= CommentRange::kInvalid;
    }
    std::size_t i = 0;
    while (i < m_noteRefs.size() && m_noteRefs[i].Last() < first) ++i;
    // Any reference that begins at or before `last` goes, even if only part of it is deleted. The
    // index does not advance, because the erase moves the next reference into its place.
    while (i < m_noteRefs.size() && m_noteRefs[i].First() <= last) {
      if (m_importer) {
        NoteRecord* note = m_importer->FindNote(m_noteRefs[i].NoteId());
        // kDone keeps a note from being counted off twice, and the test on the counter keeps it
        // from wrapping below zero.
        if (note && !(note->m_flags & NoteRecord::kDone)) {
          note->m_flags = (note->m_flags & ~NoteRecord::kReferenced) | NoteRecord::kDone;
          if (m_importer->m_referencedNotes) --m_importer->m_referencedNotes;
        }
      }
      m_noteRefs.erase(m_noteRefs.begin() + i);
    }
    for (; i < m_noteRefs.size(); ++i) {
      m_noteRefs[i].SetFirst(m_noteRefs[i].First() - count);
      m_noteRefs[i].SetLast(m_noteRefs[i].Last() - count);
    }
  }

  // 13. The table being read.
  if (steps & kTableStep) AdjustTableForDeletion(first, last, fieldId);

  // 14. Cell records.
  if (!m_tables.cells.empty() && first <= m_tables.cells.back().Last()) {
    // The cells are taken in text order: once one begins behind the deletion, it and all later
    // ones move down. Deleting 2..3 from cells 1..5 and 6..9 gives 1..3 and 4..7.
    bool moving = false;
    for (CellRecord& c : m_tables.cells) {
      if (!moving && last < c.First()) moving = true;
      if (moving) {
        c.SetFirst(c.First() - count);
        c.SetLast(c.Last() - count);
      } else if (first >= c.First() && last <= c.Last()) {
        c.SetLast(c.Last() - count);
      }
    }
  }
}

// Brings the table being read in line with a deletion. An m_last of 0 means its end is not known
// yet, so such a table always takes the last branch. DeferDeletion calls this at once for each
// queued range.
void CStory::AdjustTableForDeletion(std::uint32_t first, std::uint32_t last, std::uint32_t fieldId) {
  if (!m_tables.root) return;
  CTable& root = *m_tables.root;
  if (root.m_last != 0 && first > root.m_last) {
    // Behind the table: nothing to adjust.
  } else if (root.m_last != 0 && first <= root.m_first && root.m_last <= last) {
    // The table is wholly deleted, so the tree, the current pointer and the record lists go
    // together; otherwise records would describe cells that no longer exist.
    m_tables.root.reset();
    m_tables.current = nullptr;
    m_tables.tables.clear();
    m_tables.cells.clear();
    m_tables.tableProps.clear();
  } else {
    AdjustForDeletedRange(root, first, last, fieldId);
  }
}

// Finds the first unbroken group of runs with this field id and returns the number of its first
// run, counted from 1. Runs with ids 0, 7, 7, 0 give 2 and a lastRun of 3 for field 7. If no run
// has the id, the result and all three outputs are 0. A later, separate group with the same id is
// not looked at.
std::uint32_t CStory::FindFieldRunRange(std::uint32_t fieldId, std::uint32_t* lastRun, std::uint32_t* start,
                                        std::uint32_t* end) const {
  *lastRun = *start = *end = 0;
  std::size_t i = 0;
  while (i < m_charRuns.size() && m_charRuns[i].FieldId() != fieldId) ++i;
  if (i == m_charRuns.size()) return 0;
  std::size_t j = i;
  while (j + 1 < m_charRuns.size() && m_charRuns[j + 1].FieldId() == fieldId) ++j;
  *lastRun = static_cast<std::uint32_t>(j + 1);
  *start = m_charRuns[i].start;
  *end = m_charRuns[j].Last();
  return static_cast<std::uint32_t>(i + 1);
}

// Takes the field off the first unbroken group of runs that carries it and removes its mark. The
// result is true only if an empty run was erased, so false can mean either that nothing was found
// or that the field was cleared with every run kept.
bool CStory::RemoveFieldFromRuns(std::uint32_t fieldId, bool dropEmpty) {
  if (fieldId == 0) return false;
  std::size_t i = 0;
  while (i < m_charRuns.size() && m_charRuns[i].FieldId() != fieldId) ++i;
  if (i == m_charRuns.size()) return false;
  bool erased = false;
  const std::size_t groupFirst = i;
  std::size_t j = i;
  while (j < m_charRuns.size() && m_charRuns[j].FieldId() == fieldId) {
    CharacterRun& r = m_charRuns[j];
    // The kind is read before the field data is cleared, since the test for an empty run below
    // still needs it.
    const std::uint8_t kind = r.FieldKind();
    r.ClearFieldData();
    if (j == groupFirst) {
      RemoveMark(fieldId);
      const bool alone = j + 1 == m_charRuns.size() || m_charRuns[j + 1].FieldId() != fieldId;
      // Only a sole, empty run of the group may be erased: kind 4 always, other kinds when
      // dropEmpty is set.
      if (r.length == 0 && (dropEmpty || kind == 4) && alone) {
        const bool wasLast = j + 1 == m_charRuns.size();
        // r refers into the vector and is no longer valid for this run after the erase, so the
        // format is copied out first.
        const std::uint16_t format = r.Format();
        m_charRuns.erase(m_charRuns.begin() + j);
        RemoveCharFormat(format);
        if (wasLast) return true;
        erased = true;
        break;
      }
    }
    ++j;
  }
  // The cleared runs may now equal their neighbours.
  const std::size_t from = groupFirst == 0 ? 1 : groupFirst;
  // k stays put after a merge because the next run has moved into its place. The bound includes j,
  // the first run behind the group, so the seam at the far end is tried as well as the one in
  // front.
  for (std::size_t k = from; k < m_charRuns.size() && k <= j;)
    if (!MergeIntoPredecessor(m_charRuns, k)) ++k;
  return erased;
}

// Find gives a position counted from 1, with 0 for no item, hence the shift by one. The current
// key is reset even if there was no item, so it cannot go on naming a field that was removed.
void CStory::RemoveMark(std::uint32_t fieldId) {
  const std::uint32_t at = m_fieldData.Find(fieldId, 0);
  if (at) m_fieldData.RemoveRange(at - 1, at);
  if (m_fieldData.m_currentKey == fieldId) m_fieldData.m_currentKey = 0;
}

// Numbers the groups of runs from 1 in text order and returns the next free number: ids 5, 5, 0, 9
// become 1, 1, 0, 2 and the result is 3. Groups that share an id but are separated, as in 5, 0, 5,
// get different numbers. Items that no group claims are left out of the rebuilt list.
std::uint32_t CStory::RenumberFields() {
  // Each item goes to the first group of runs that carries its key; the list is rebuilt in
  // the new key order so that it stays sorted and no two items share a key.
  std::vector<std::pair<std::uint32_t, std::shared_ptr<DataItem>>> renamed;
  std::vector<bool> claimed(m_fieldData.Items().size(), false);
  std::uint32_t next = 1;
  std::uint32_t currentKey = 0;
  for (std::size_t i = 0; i < m_charRuns.size();) {
    const std::uint16_t id = m_charRuns[i].FieldId();
    std::size_t j = i + 1;
    while (j < m_charRuns.size() && m_charRuns[j].FieldId() == id) ++j;
    if (id != 0) {
      // A run stores its field id in 16 bits, so a higher number would be cut off.
      if (next > 0xFFFF) ThrowInternalError();
      if (IsFieldKindWithData(m_charRuns[i].FieldKind())) {
        const std::uint32_t at = m_fieldData.Find(id, 0);
        if (at && !claimed[at - 1]) {
          claimed[at - 1] = true;
          renamed.emplace_back(next, m_fieldData.Items()[at - 1]);
          if (m_fieldData.m_currentKey == id) currentKey = next;
        }
      }
      // The extent of this group was found from the old ids, and later groups are still unchanged,
      // so a new number cannot be mistaken for an old one further on.
      if (id != next)
        for (std::size_t k = i; k < j; ++k) m_charRuns[k].SetFieldId(static_cast<std::uint16_t>(next));
      ++next;
    }
    i = j;
  }
  // If every item was claimed and kept its key, the list is already right and stays untouched,
  // current key included.
  bool same = renamed.size() == m_fieldData.Items().size();
  for (const auto& [key, item] : renamed) same = same && key == item->Key();
  if (!same) {
    std::sort(renamed.begin(), renamed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    DataItemList list;
    for (const auto& [key, item] : renamed) {
      // This is a view into the old item without its header. `renamed` shares ownership of the
      // items, and the old list is replaced only after the loop, so the bytes stay valid while
      // they are added.
      const auto data = item->Bytes().subspan(DataItem::kHeaderSize);
      list.Add(key, item->Kind(), item->StringId(), item->Value(), item->DataLength(), 0, data);
    }
    list.m_currentKey = currentKey;
    m_fieldData = std::move(list);
  }
  return next;
}

void CStory::SetRunColourInRange(std::uint32_t first, std::uint32_t last) {
  ChangeRunsInRange(
      m_charRuns, first, last,
      [](const CharacterRun& r) {
        // A run with its own colour or a highlight is left as it is.
        return r.Colour() == CharacterRun::kAutoColour && r.Highlight() == CharacterRun::kNoHighlight;
      },
      [](CharacterRun& r) { r.SetColour(0x00FFFFFF); });
}

// Clears the field only on the runs and leaves the items in m_fieldData, where RenumberFields
// later drops those without a group. Clearing the middle of a field run leaves two separate groups
// with the same id.
void CStory::ClearRunFieldsInRange(std::uint32_t first, std::uint32_t last) {
  ChangeRunsInRange(
      m_charRuns, first, last, [](const CharacterRun& r) { return r.FieldId() != 0; },
      [](CharacterRun& r) { r.ClearFieldData(); });
}

// Cuts a story longer than kMaxBlockCut. `cut` only ever goes down: first to just before a table
// that does not fit, then to the end of the last paragraph that does. The runs, the text and the
// remaining lists are trimmed to the final value, so those two steps have to come first.
void CStory::Truncate() {
  if (TextLength() <= kMaxBlockCut) return;
  std::uint32_t cut = kMaxBlockCut;

  // 1. Tables reaching beyond the cut go, with every later table.
  auto& tc = m_tables;
  for (std::size_t t = 0; t < tc.tables.size(); ++t) {
    const TableRecord& rec = tc.tables[t];
    // endCell is one past the table's last cell, so 0 would make the index below wrap.
    if (rec.endCell == 0 || rec.endCell > tc.cells.size() || rec.firstCell >= tc.cells.size()) ThrowInternalError();
    if (tc.cells[rec.endCell - 1].Last() <= kMaxBlockCut) continue;
    const std::uint32_t tableFirst = tc.cells[rec.firstCell].First();
    // A table beginning at 900 gives a cut of 899; one at the very start of the story gives 0,
    // which empties it.
    cut = std::min(cut, tableFirst ? tableFirst - 1 : 0);
    // rec refers into tc.tables, so the cells are erased while it is still valid and the table
    // records after them.
    tc.cells.erase(tc.cells.begin() + rec.firstCell, tc.cells.end());
    tc.tables.erase(tc.tables.begin() + t, tc.tables.end());
    if (tc.cells.empty())
      tc.tableProps.clear();
    else
      CompactTablePropertyRecords();
    tc.tables.shrink_to_fit();
    tc.cells.shrink_to_fit();
    tc.tableProps.shrink_to_fit();
    break;
  }

  // 2. Paragraphs: the story ends with the last paragraph that fits.
  std::size_t k = 0;
  while (k < m_paraRuns.size() && m_paraRuns[k].last <= cut) ++k;
  if (k < m_paraRuns.size()) {
    if (k > 0) {
      // With a cut of 1000 and paragraphs ending at 400, 950 and 1200, the story now ends at 950.
      cut = m_paraRuns[k - 1].last;
      m_paraRuns.erase(m_paraRuns.begin() + k, m_paraRuns.end());
    } else {
      // Not even the first paragraph fits. One paragraph of a single character is kept, which
      // matches the lone null character put into the text below.
      cut = 0;
      m_paraRuns.resize(1);
      m_paraRuns[0].last = 1;
      if (m_paraRuns[0].format >= 1 && m_paraRuns[0].format <= m_paraFormats.size())
        ResetParagraphFormatExt(m_paraFormats[m_paraRuns[0].format - 1]);
      InvalidateFormatIndexes();
    }
  }
  CompactParagraphFormats(false);
  m_paraRuns.shrink_to_fit();

  // 3. Character runs.
  if (cut == 0) {
    if (!m_charRuns.empty()) {
      // One empty run stays behind so that its format is still there for the emptied story.
      m_charRuns.resize(1);
      m_charRuns[0].length = 0;
      m_charRuns[0].ClearFieldData();
    }
    m_fieldData.Clear();
    m_fieldData.m_currentKey = 0;
  } else {
    std::size_t i = 0;
    while (i < m_charRuns.size() && m_charRuns[i].start + m_charRuns[i].length <= cut) ++i;
    if (i < m_charRuns.size() && m_charRuns[i].start <= cut) {
      // The loop stops at the run that holds the cut, including one that ends exactly on it. With
      // a cut of 10, a run from 8 to 15 gets length 3, and a run from 5 to 10 keeps its 6.
      m_charRuns[i].length = cut - m_charRuns[i].start + 1;
      ++i;
    }
    std::vector<std::uint16_t> gone;
    for (std::size_t j = i; j < m_charRuns.size(); ++j)
      if (m_charRuns[j].FieldKind() != 0 && m_charRuns[j].FieldId() != 0) gone.push_back(m_charRuns[j].FieldId());
    m_charRuns.erase(m_charRuns.begin() + i, m_charRuns.end());
    for (std::uint16_t id : gone) {
      // A field that began before the cut still has a run in the story and keeps its mark; only
      // fields lying wholly behind the cut lose theirs.
      const bool continues = std::any_of(m_charRuns.begin(), m_charRuns.end(),
                                         [id](const CharacterRun& r) { return r.FieldId() == id; });
      if (!continues) RemoveMark(id);
    }
  }
  m_charRuns.shrink_to_fit();
  CompactCharFormats(false);
  RenumberFields();

  // 4. Text.
  m_text.resize(cut);
  // Cutting cannot add anchor characters, so a count of 0 needs no new scan.
  if (m_anchorCount) m_anchorCount = CountAnchorChars(m_text);
  m_paragraphEnd = m_runEnd = cut;

  // 5. Closing.
  if (cut == 0)
    m_text.push_back(u'\0');
  else
    AppendTerminator();

  // 6. Lists.
  const auto after = [cut](std::uint32_t at) { return cut == 0 || at > cut; };
  std::erase_if(m_objects, [&](const auto& o) { return after(o->charPos); });
  std::erase_if(m_frames, [&](const auto& f) { return after(f->anchorCharPos); });
  std::erase_if(m_rangeRecords, [&](const RangeRecord& r) { return after(r.end); });
  // Everything from the first match on is erased, so this relies on the list being ordered by
  // start.
  const auto fromStart = [cut](auto& v, auto start) {
    auto at = std::find_if(v.begin(), v.end(), [&](const auto& r) { return start(r) >= cut; });
    v.erase(at, v.end());
  };
  fromStart(m_permissions, [](const auto& p) { return p->m_start; });
  // An end of 0, meaning not set, stays 0 under the minimum.
  for (auto& p : m_permissions) p->m_end = std::min(p->m_end, cut);
  ForgetRevisionScan();
  fromStart(m_revisions, [](const RevisionRange& r) { return r.start; });
  for (auto& r : m_revisions) r.end = std::min(r.end, cut);
  m_namedRangeIndex.Invalidate();
  m_namedRanges.erase(std::find_if(m_namedRanges.begin(), m_namedRanges.end(),
                                   [cut](const NamedRange& r) { return r.start > cut; }),
                      m_namedRanges.end());
  m_noteRefs.erase(std::find_if(m_noteRefs.begin(), m_noteRefs.end(),
                                [cut](const NoteReference& r) { return r.Last() > cut; }),
                   m_noteRefs.end());
  m_objects.shrink_to_fit();
  m_frames.shrink_to_fit();
  m_rangeRecords.shrink_to_fit();
  m_permissions.shrink_to_fit();
  m_revisions.shrink_to_fit();
  m_namedRanges.shrink_to_fit();
  m_noteRefs.shrink_to_fit();
}

}  // namespace ql

// RangePasses.cpp - the range lists of a story: ordered insertion of bookmark range records
// and the end-of-story passes over bookmarks, name references, permission ranges, revision
// ranges and comments.
#include <algorithm>

#include "hostdoc/CStory.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"

namespace ql {

namespace {

// Turns the range lists a story gathered into their final form. Name references rename waiting
// bookmarks, which has to happen before the bookmark conversion, since that discards those still
// waiting and replaces the importer's name indexes. Bookmarks that fit become range records, kept
// sorted by start and properly nested. Permission ranges are mapped, sorted and freed of
// duplicates. Revision ranges are closed and merged, with a remembered scan position that is
// forgotten when ranges before it may have moved. Comments are validated, linked to their roots,
// ordered and numbered.
constexpr std::uint32_t kGoneFlags = NamedRange::kReserved | NamedRange::kDropped | NamedRange::kTocWaiting;

bool SameRevisionOrigin(const RevisionRange& a, const RevisionRange& b) {
  return a.author == b.author && a.date == b.date;
}

// True for an unclosed deletion over exactly the extent of the insertion: text both inserted and
// deleted. The insertion must be the first argument.
bool IsOpenDeletionPair(const RevisionRange& ins, const RevisionRange& del) {
  return ins.kind == RevisionRange::kInsertion && del.kind == RevisionRange::kDeletion && del.closeA == 0 &&
         del.start == ins.start && del.end == ins.end;
}

// The end pass's insertions into a story's range records that began empty. Records then
// arrive by start and never cross, so the list stays sorted by start, the ranges still open
// at a start nest, and a record goes in at the end or before the shorter ones of its start.
// Kept here is that chain of open ranges, which answers what the walk over the whole list
// answers; anything outside that shape takes the walk from then on.
class RangeRecordInserter {
public:
  // Records already in the list are not in the chain of open ranges, so a list that is not empty
  // takes the walk from the first insertion.
  explicit RangeRecordInserter(CStory& story) : m_story(story), m_walk(!story.m_rangeRecords.empty()) {}

  // Returns false, with the list unchanged, for a record that starts before the last one, repeats
  // one or crosses one.
  bool Insert(const RangeRecord& record) {
    std::vector<RangeRecord>& list = m_story.m_rangeRecords;
    const std::uint32_t a = record.start, b = record.end;
    // The switch is permanent because the walk does not update m_open; a later return to the chain
    // would judge by a stale one.
    if (m_walk || b <= a) {
      m_walk = true;
      return m_story.InsertRangeRecord(record);
    }
    if (!list.empty() && list.back().start > a) return false;
    // The chain is read from the innermost range outwards. With (0,20) and (5,12) open, a new
    // (5,15) counts (5,12) as shorter and stops at (0,20), which holds it, so it goes into the
    // list just before (5,12).
    std::size_t shorter = 0;  // records of this start that the new one holds
    std::size_t top = m_open.size();
    for (; top > 0; --top) {
      const Open& o = m_open[top - 1];
      if (o.start == a) {
        if (o.end == b) return false;
        if (o.end < b) ++shorter;
        continue;
      }
      if (o.end <= a) continue;  // ended before this start
      if (o.end < b) return false;  // crosses
      // This range reaches at least to b, and the ones further out hold it in turn, so none of
      // them can cross the new record.
      break;
    }
    // Records of one start stand at the list's end from longest to shortest, so stepping back over
    // the shorter ones finds the place.
    const std::size_t at = list.size() - shorter;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), record);
    m_story.m_rangeEnd = list.size() == 1 ? b : std::max(m_story.m_rangeEnd, b);
    // The ranges ended before this start drop out of the chain for good: later starts are
    // not smaller. Of the same start, the longer ones hold the new one and the shorter ones
    // lie inside it.
    std::size_t same = m_open.size();
    while (same > 0 && m_open[same - 1].start == a) --same;
    // No open range has this start, so it is a new one and the ended ranges can go. Popping from
    // the back is enough: while an inner range is open, those around it are too.
    if (same == m_open.size()) {
      while (!m_open.empty() && m_open.back().end <= a) m_open.pop_back();
      same = m_open.size();
    }
    while (same < m_open.size() && m_open[same].end > b) ++same;
    m_open.insert(m_open.begin() + static_cast<std::ptrdiff_t>(same), Open{a, b});
    return true;
  }

private:
  struct Open {
    std::uint32_t start, end;
  };
  CStory& m_story;
  bool m_walk;
  std::vector<Open> m_open;  // outermost first
};

}  // namespace

NamedRange* CStory::FindNamedRange(std::uint32_t id) { return m_namedRangeIndex.ById(m_namedRanges, id); }

// Inserts a record so that starts ascend and, within one start, longer records come first. Returns
// false and changes nothing if a record starts later, has the same extent, or begins earlier and
// ends inside the new one. Each call walks the whole list.
bool CStory::InsertRangeRecord(const RangeRecord& record) {
  const std::uint32_t a = record.start, b = record.end;
  if (m_rangeRecords.empty()) {
    m_rangeRecords.push_back(record);
    m_rangeEnd = b;
    return true;
  }
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t sameFirst = kNone, insertAt = kNone;
  for (std::size_t i = 0; i < m_rangeRecords.size(); ++i) {
    const RangeRecord& r = m_rangeRecords[i];
    if (r.start > a) return false;
    if (r.start == a && r.end == b) return false;
    if (r.start < a && a < r.end && r.end < b) return false;
    // This record holds the new one, equal ends included. The place moves behind it and the
    // records inside it; a later, tighter holder overrides the choice.
    if ((r.start == a && r.end > b) || (r.start < a && r.end >= b)) {
      std::size_t j = i + 1;
      while (j < m_rangeRecords.size() && m_rangeRecords[j].start >= r.start && m_rangeRecords[j].end <= r.end) ++j;
      insertAt = j;
      continue;
    }
    if (r.start == a && r.end < b && sameFirst == kNone) sameFirst = i;
  }
  // A shorter record of the same start takes precedence, as the new one must precede it. With
  // (0,20), (5,8) and a new (5,12), insertAt is 2 but sameFirst is 1, so the record goes in at 1.
  const std::size_t at = sameFirst != kNone ? sameFirst : insertAt != kNone ? insertAt : m_rangeRecords.size();
  m_rangeRecords.insert(m_rangeRecords.begin() + at, record);
  m_rangeEnd = std::max(m_rangeEnd, b);
  return true;
}

void CStory::ConvertBookmarks() {
  // Positions and names both change below, so nothing the index holds would stay true.
  m_namedRangeIndex.Invalidate();
  RangeRecordInserter inserter(*this);
  // The ranges that stay are moved down over the ones that go, in one pass: erasing each
  // where it stood moved the rest of the list every time.
  std::size_t kept = 0;
  const auto keep = [this, &kept](std::size_t i) {
    if (kept != i) m_namedRanges[kept] = std::move(m_namedRanges[i]);
    ++kept;
  };
  for (std::size_t i = 0; i < m_namedRanges.size(); ++i) {
    NamedRange& r = m_namedRanges[i];
    // A range whose end never came shrinks to a point at its start.
    if (r.flags & NamedRange::kOpen) {
      r.end = r.start;
      r.flags = (r.flags & ~NamedRange::kOpen) | NamedRange::kPoint;
    }
    // Not passing through keep is what removes a range: its slot is overwritten or cut off at the
    // end.
    if (r.flags & kGoneFlags) continue;
    std::u16string name;
    if (m_importer) AtomById(m_importer->m_bookmarkNames.Strings(), r.name, &name);
    // From here r.name is an index into m_bookmarkNames of the story, no longer into the
    // importer's table. A prefix is cut off first: length 3 turns "abcdef" into "def".
    if (r.prefixLength == 0) {
      r.name = m_bookmarkNames->Add(name);
    } else if (r.prefixLength < name.size()) {
      name.erase(0, r.prefixLength);
      r.prefixLength = 0;
      r.name = m_bookmarkNames->Add(name);
    } else {
      // The prefix takes up the whole name, so no name is left.
      r.name = 0;
      r.prefixLength = 0;
      r.flags |= NamedRange::kUnusable;
    }
    constexpr std::uint32_t kNotOffered = NamedRange::kReserved | NamedRange::kDropped | NamedRange::kFirstColumn |
                                          NamedRange::kLastColumn | NamedRange::kPoint;
    // The record stores its name in 16 bits, so a larger index is not offered. Points and column
    // ranges are not offered either and stay in the named range list.
    if (!(r.flags & kNotOffered) && r.name <= 0xFFFF &&
        inserter.Insert(RangeRecord::Bookmark(r.start, r.end, static_cast<std::uint16_t>(r.name)))) {
      // The flag marks a range that now lives on as a range record. It is set before keep, which
      // may move the element away from r.
      r.flags |= NamedRange::kDropped;
      keep(i);
      continue;
    }
    if (r.flags & (NamedRange::kReserved | NamedRange::kDropped | NamedRange::kUnusable)) continue;
    // A range that stays without a record keeps only its start.
    r.end = 0;
    keep(i);
  }
  m_namedRanges.erase(m_namedRanges.begin() + static_cast<std::ptrdiff_t>(kept), m_namedRanges.end());
}

// Gives the waiting bookmark called name the text of newName. Both ids belong to m_texts while the
// ranges carry importer indexes, so the old name is translated by its text. Returns true only if a
// waiting range was renamed.
bool CStory::RenameNamedRange(std::uint32_t name, std::uint32_t newName) {
  if (!m_importer) return false;
  std::u16string oldText, newText;
  if (!AtomById(m_texts->Strings(), name, &oldText)) return false;
  const std::uint32_t index = m_importer->m_bookmarkNames.Find(oldText);
  if (index == 0) return false;
  NamedRange* r = m_namedRangeIndex.ByName(m_namedRanges, index);
  if (!r || !(r->flags & NamedRange::kTocWaiting)) return false;
  AtomById(m_texts->Strings(), newName, &newText);
  r->flags2 |= NamedRange::kNamedByReference;
  // Without this the conversion of bookmarks would discard the range.
  r->flags &= ~NamedRange::kTocWaiting;
  // The name is set through the index so that its name chains follow; writing r->name directly
  // would leave them stale.
  m_namedRangeIndex.Rename(m_namedRanges, *r, m_importer->m_bookmarkNames.Add(newText));
  return true;
}

void CStory::ResolveNameRefs() {
  // A pair goes once its rename succeeded; the others stay in the list.
  std::erase_if(m_nameRefs, [this](const NameRefPair& p) { return RenameNamedRange(p.nameId, p.newNameId); });
}

// Opens a permission range at the current end of the text. A negative firstColumn means plain
// text; otherwise the range covers table columns and waits in the pending lists of the current
// table and its ancestors.
void CStory::BeginPermissionRange(std::uint32_t id, std::int32_t editor, std::int32_t firstColumn,
                                  std::uint32_t lastColumn) {
  for (auto it = m_permissions.rbegin(); it != m_permissions.rend(); ++it) {
    if ((*it)->m_id != id) continue;
    // Only the newest range of the id counts: if it is still open with an editor, the repeated
    // start is ignored.
    if ((*it)->m_state != CRangePermission::kClosed && (*it)->m_editor != 0) return;
    break;
  }
  auto r = NewRangePermission();
  r->m_id = id;
  r->m_editor = editor;
  r->m_start = TextLength();
  r->m_firstColumn = firstColumn;
  r->m_lastColumn = lastColumn;
  m_permissions.push_back(r);
  if (firstColumn < 0) return;
  // The start is not known yet when the range begins in a column after the first.
  if (firstColumn > 0) r->m_start = 0xFFFFFFFF;
  r->m_state = CRangePermission::kWaitingForCells;
  CTable* table = m_tables.current;
  if (!table || table->m_nesting > 1) {
    // Editor 0 marks the range as void, and FinishPermissionRanges removes it.
    r->m_editor = 0;
    return;
  }
  for (CTable* t = table; t; t = t->m_parent) {
    if (t != table && t->m_nesting >= 2) break;
    auto& list = t->m_pendingPermissions;
    // Each pending list is sorted by first column, equal columns in order of arrival, and
    // m_nextPermissionColumn is the front's column plus 1. With 2 and 5 pending, a new 3 goes
    // between them and leaves 3 there; a new 1 goes to the front and makes it 2.
    if (list.empty()) {
      list.push_back(r);
      t->m_nextPermissionColumn = static_cast<std::uint32_t>(firstColumn) + 1;
    } else if (firstColumn >= list.back()->m_firstColumn) {
      list.push_back(r);
    } else {
      auto at = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p->m_firstColumn > firstColumn; });
      list.insert(at, r);
      t->m_nextPermissionColumn = static_cast<std::uint32_t>(list.front()->m_firstColumn) + 1;
    }
  }
}

void CStory::FinishPermissionRanges() {
  std::erase_if(m_permissions, [](const auto& p) { return p->m_editor == 0 || p->m_state != CRangePermission::kClosed; });
  for (auto& p : m_permissions) {
    // Negative editors are not indexes and pass through unchanged in bits; as unsigned values they
    // sort behind the others.
    if (p->m_editor < 0) {
      p->m_mappedEditor = static_cast<std::uint32_t>(p->m_editor);
      continue;
    }
    p->m_mappedEditor = 0;
    if (!m_importer) continue;
    const auto& order = m_importer->m_permissionEditors.Order();
    // Editors count from 1, as do the mapped values. With an order of 2, 0, 1, editor 1 is looked
    // up as 0, found at position 1 and mapped to 2. An editor not found keeps 0.
    const auto at = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(p->m_editor) - 1);
    if (at != order.end()) p->m_mappedEditor = static_cast<std::uint32_t>(at - order.begin() + 1);
  }
  // Sorted by start and end with whole ranges; within one start and end only the editors
  // are ordered, and of equal ranges the first stays.
  std::stable_sort(m_permissions.begin(), m_permissions.end(), [](const auto& a, const auto& b) {
    return a->m_start != b->m_start ? a->m_start < b->m_start : a->m_end < b->m_end;
  });
  for (std::size_t i = 0; i < m_permissions.size();) {
    std::size_t j = i + 1;
    while (j < m_permissions.size() && m_permissions[j]->m_start == m_permissions[i]->m_start &&
           m_permissions[j]->m_end == m_permissions[i]->m_end)
      ++j;
    // Only the editor pairs are sorted and written back, so id and columns stay with the position
    // they had.
    std::vector<std::pair<std::uint32_t, std::int32_t>> editors;
    for (std::size_t k = i; k < j; ++k) editors.emplace_back(m_permissions[k]->m_mappedEditor, m_permissions[k]->m_editor);
    std::stable_sort(editors.begin(), editors.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t k = i; k < j; ++k) {
      m_permissions[k]->m_mappedEditor = editors[k - i].first;
      m_permissions[k]->m_editor = editors[k - i].second;
    }
    // w is the next place to write; equal editors are neighbours after the sort, so comparing with
    // the last one kept finds repeats. Mapped editors 1, 1, 2 become 1, 2.
    std::size_t w = i + 1;
    for (std::size_t k = i + 1; k < j; ++k)
      if (m_permissions[k]->m_mappedEditor != m_permissions[w - 1]->m_mappedEditor) m_permissions[w++] = m_permissions[k];
    m_permissions.erase(m_permissions.begin() + w, m_permissions.begin() + j);
    // The erase moved the next group down to w, so j would skip ranges.
    i = w;
  }
}

void CStory::AddRevisionRange(const RevisionRange& range) {
  m_hasRevisions = true;
  // Ranges mostly arrive in text order, and one that starts at or after the last one's end is
  // simply appended.
  if (m_revisions.empty() || m_revisions.back().end <= range.start) {
    m_revisions.push_back(range);
    return;
  }
  auto at = std::find_if(m_revisions.begin(), m_revisions.end(), [&](const auto& r) { return r.start >= range.start; });
  // An insertion before the scan index shifts the ranges it has passed, so the index would no
  // longer point at the same range.
  if (static_cast<std::size_t>(at - m_revisions.begin()) < m_revisionScan.index) ForgetRevisionScan();
  at = m_revisions.insert(at, range);
  auto from = at + 1;
  auto to = from;
  while (to != m_revisions.end() && to->start < range.end) ++to;
  // Ranges of the same kind, author and date that start inside the new one are replaced by it;
  // others remain.
  m_revisions.erase(std::remove_if(from, to,
                                   [&](const RevisionRange& r) { return r.kind == range.kind && SameRevisionOrigin(r, range); }),
                    to);
}

// Closes the open ranges that overlap first to last with the two values and joins neighbours on
// the way. Returns the index of the first range starting at or after last, or the list's size.
// closeA doubles as the closed mark, so valueA must not be 0 for a range to count as closed.
std::uint32_t CStory::FinishRevisionRanges(std::uint32_t first, std::uint32_t last, std::uint32_t valueA,
                                           std::uint32_t valueB, std::uint32_t startIndex) {
  auto& v = m_revisions;
  // Merging erases ranges behind startIndex only.
  if (startIndex < m_revisionScan.index) ForgetRevisionScan();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t prevIns = kNone, prevDel = kNone, prevPairDel = kNone;
  bool insertionSinceDeletion = false;
  const auto close = [&](RevisionRange& r) {
    r.closeA = valueA;
    r.closeB = valueB;
  };
  // Merges v[i] into v[into] when it begins where that one ends, from the same author and
  // date; true when v[i] was erased.
  const auto mergeInto = [&](std::size_t into, std::size_t i) {
    if (into == kNone || v[into].end != v[i].start || !SameRevisionOrigin(v[into], v[i])) return false;
    v[into].end = v[i].end;
    v.erase(v.begin() + i);
    return true;
  };
  for (std::size_t i = startIndex; i < v.size();) {
    if (v[i].start >= last) return static_cast<std::uint32_t>(i);
    if (v[i].closeA != 0 || v[i].end <= first) {
      ++i;
      continue;
    }
    if (v[i].kind == RevisionRange::kInsertion) {
      // The pair is recognised before the insertion is touched, because merging erases v[i] and
      // changes the extent compared.
      const bool pair = i + 1 < v.size() && IsOpenDeletionPair(v[i], v[i + 1]);
      if (!mergeInto(prevIns, i)) {
        close(v[i]);
        prevIns = i++;
      }
      insertionSinceDeletion = true;
      if (pair) {
        // Whether the insertion was merged or closed, v[i] is now its deletion. Insertion and
        // deletion over 0 to 5, followed by the same over 5 to 9 from one author and date, end as
        // one insertion and one deletion over 0 to 9.
        if (!mergeInto(prevPairDel, i)) {
          close(v[i]);
          prevPairDel = i++;
        }
      }
      continue;
    }
    // A lone deletion joins the previous one only if no insertion came between them.
    if (v[i].kind == RevisionRange::kDeletion && !insertionSinceDeletion && mergeInto(prevDel, i)) continue;
    close(v[i]);
    if (v[i].kind == RevisionRange::kDeletion) {
      prevDel = i;
      insertionSinceDeletion = false;
    }
    ++i;
  }
  return static_cast<std::uint32_t>(v.size());
}

// Gives the index from which a pass at position may start. Ranges before it are closed or end by
// the remembered bound, so FinishRevisionRanges would skip them anyway; that no longer holds for
// an earlier position or a list that has shrunk.
std::uint32_t CStory::RevisionScanStart(std::uint32_t position) {
  if (position < m_revisionScan.bound || m_revisionScan.index > m_revisions.size()) ForgetRevisionScan();
  return m_revisionScan.index;
}

void CStory::SettleRevisionRanges(std::uint32_t position) {
  if (position < m_revisionScan.bound || m_revisionScan.index > m_revisions.size()) ForgetRevisionScan();
  std::uint32_t i = m_revisionScan.index;
  // Stops at the first range still open beyond position. For position 50, an open (0,10) and a
  // closed (20,40) are passed, and an open (30,60) leaves the index at 2.
  while (i < m_revisions.size() && m_revisions[i].start < position &&
         (m_revisions[i].closeA != 0 || m_revisions[i].end <= position))
    ++i;
  m_revisionScan = {i, position};
}

// Joins closed insertions or deletions that touch and agree in merge key, closing values, author
// and date. Merge key 0 excludes a range.
void CStory::MergeRevisionRanges() {
  ForgetRevisionScan();
  auto& v = m_revisions;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i].mergeKey == 0 || (v[i].kind != RevisionRange::kInsertion && v[i].kind != RevisionRange::kDeletion)) continue;
    std::size_t j = i + 1;
    // The deletion paired with this insertion is stepped over; it gets its own merges when i
    // reaches it.
    if (j < v.size() && v[i].kind == RevisionRange::kInsertion && v[j].kind == RevisionRange::kDeletion &&
        v[j].start == v[i].start && v[j].end == v[i].end)
      ++j;
    while (j < v.size() && v[j].start <= v[i].end && v[j].closeA != 0) {
      const RevisionRange& s = v[j];
      if (s.start == v[i].end && s.mergeKey == v[i].mergeKey && s.kind == v[i].kind && s.closeA == v[i].closeA &&
          s.closeB == v[i].closeB && SameRevisionOrigin(s, v[i])) {
        // The longer end lets the next range touch as well, so (0,5), (5,9) and (9,12) become
        // (0,12) in one run.
        v[i].end = s.end;
        v.erase(v.begin() + j);
        continue;
      }
      ++j;
    }
  }
}

CommentRange* CStory::FindCommentRange(std::uint32_t commentId) { return m_commentIndex.First(m_comments, commentId); }

void CStory::InsertCommentRange(std::size_t index, const CommentRange& range) {
  // An index past the end appends. Positions shift, so the comment window is reset.
  m_comments.insert(m_comments.begin() + std::min(index, m_comments.size()), range);
  ResetCommentWindow();
}

void CStory::RemoveCommentRange(std::size_t index) {
  if (index >= m_comments.size()) return;
  m_comments.erase(m_comments.begin() + index);
  ResetCommentWindow();
}

// Sets root and depth of an answer and of its unresolved ancestors. range must be an element of
// m_comments, since cycles are found by comparing addresses, and the list must not change while
// the chain holds pointers into it.
bool CStory::ResolveCommentParent(CommentRange& range) {
  if (range.parentId == 0) return true;
  const auto find = [this](std::uint32_t id) -> CommentRange* {
    const std::size_t end = std::min(m_commentWindowEnd, m_comments.size());
    // The index serves only a window that spans the whole list, because it could return a comment
    // outside a narrower one.
    if (m_commentWindowFirst == 0 && end == m_comments.size()) return FindCommentRange(id);
    for (std::size_t i = m_commentWindowFirst; i < end; ++i)
      if (m_comments[i].commentId == id) return &m_comments[i];
    return nullptr;
  };
  // Walk up to the first ancestor that is a root or already resolved; a missing or invalid
  // parent, or a chain that comes back to itself, makes the whole chain invalid.
  std::vector<CommentRange*> chain{&range};
  for (;;) {
    CommentRange* parent = find(chain.back()->parentId);
    const bool cycle = parent && std::find(chain.begin(), chain.end(), parent) != chain.end();
    if (!parent || (parent->flags & CommentRange::kInvalid) || cycle) {
      for (CommentRange* c : chain) c->flags |= CommentRange::kInvalid;
      return false;
    }
    chain.push_back(parent);
    if (parent->parentId == 0 || parent->rootId != 0) break;
  }
  // Works from the ancestor down, so each parent is complete before its child reads it. If 3
  // answers 2 and 2 answers 1, then 2 gets root 1 and depth 1, and 3 gets root 1 and depth 2.
  for (std::size_t k = chain.size() - 1; k-- > 0;) {
    CommentRange& child = *chain[k];
    const CommentRange& parent = *chain[k + 1];
    child.rootId = parent.parentId ? parent.rootId : parent.commentId;
    child.depth = parent.parentId ? parent.depth + 1 : 1;
  }
  return true;
}

void CStory::ResolveCommentNesting() {
  auto& v = m_comments;
  // 1. Validation.
  for (CommentRange& c : v)
    if ((c.flags & (CommentRange::kStartMet | CommentRange::kEndMet)) != (CommentRange::kStartMet | CommentRange::kEndMet))
      c.flags |= CommentRange::kInvalid;
  // Incomplete comments go before parents are looked up, so that answers to them find no parent
  // and become invalid too.
  std::erase_if(v, [](const CommentRange& c) { return c.flags & CommentRange::kInvalid; });
  ResetCommentWindow();
  bool resolved = false;
  for (CommentRange& c : v)
    if (c.parentId && !(c.flags & CommentRange::kInvalid) && ResolveCommentParent(c)) resolved = true;
  std::erase_if(v, [](const CommentRange& c) { return c.flags & CommentRange::kInvalid; });

  // 2. Answers are set aside.
  std::vector<CommentRange> answers;
  if (resolved) {
    // With the answers away, the ordering below compares roots only.
    for (const CommentRange& c : v)
      if (c.depth != 0) answers.push_back(c);
    std::erase_if(v, [](const CommentRange& c) { return c.depth != 0; });
  }

  // 3. Order.
  for (std::size_t i = 0; i + 1 < v.size();) {
    CommentRange& a = v[i];
    CommentRange& b = v[i + 1];
    // Neighbours swap only if the earlier one does not also start earlier; after a swap the walk
    // steps back to compare the moved comment with its new predecessor.
    if (a.start >= b.start && b.orderKey < a.orderKey) {
      std::swap(a, b);
      if (i > 0) --i;
      continue;
    }
    // Equal keys at one start are made distinct in list order: 7, 7, 7 become 7, 8, 9, and an
    // answer with key 7 there gets 10. Key 0 is left alone.
    if (a.start >= b.start && a.orderKey == b.orderKey && a.orderKey != 0) {
      const std::uint64_t key = a.orderKey;
      const std::uint32_t start = a.start;
      std::uint64_t next = key;
      for (std::size_t j = i + 1; j < v.size() && v[j].start == start && v[j].orderKey == key; ++j) v[j].orderKey = ++next;
      for (CommentRange& answer : answers)
        if (answer.start == start && answer.orderKey == key) answer.orderKey = ++next;
    }
    ++i;
  }

  // 4. Answers go back behind their roots.
  for (const CommentRange& answer : answers) {
    // An answer goes behind its root and the answers already there with the same start and a key
    // not above its own: keys 10 and 9 come out as 9, 10.
    const auto root = std::find_if(v.begin(), v.end(), [&](const CommentRange& c) { return c.commentId == answer.rootId; });
    if (root == v.end()) continue;
    const std::uint32_t rootId = root->commentId, rootStart = root->start;
    std::size_t at = static_cast<std::size_t>(root - v.begin()) + 1;
    while (at < v.size() && v[at].rootId == rootId && v[at].start == rootStart && v[at].orderKey <= answer.orderKey) ++at;
    v.insert(v.begin() + at, answer);
  }

  // 5. Ordinals.
  for (std::size_t i = 0; i < v.size(); ++i) v[i].ordinal = static_cast<std::uint32_t>(i + 1);
  ResetCommentWindow();
}

}  // namespace ql

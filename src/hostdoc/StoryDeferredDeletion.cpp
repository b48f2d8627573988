// StoryDeferredDeletion.cpp - many deletions taken out of a story in one walk. Each one is
// given at the positions the story has after the ones before it, and the result is that of
// deleting them one by one: the text is compacted once, and every paragraph and character run
// gets the rule of each deletion it meets, in turn, while the runs behind the deletions made so
// far come down once, when the walk reaches them, instead of at every deletion.
#include <algorithm>
#include <stdexcept>

#include "hostdoc/CStory.h"
#include "hostdoc/DeletionRules.h"

namespace ql {

namespace {

// Removes the formats of `removed` that no run uses any longer and numbers the rest down, as
// removing them one at a time from the highest would. Format numbers beyond the table move
// down past every removed format.
template <class Format, class Run, class Get, class Set>
void RemoveUnusedFormats(std::vector<Format>& formats, std::vector<Run>& runs, std::vector<std::uint16_t> removed, Get get,
                         Set set) {
  const std::size_t size = formats.size();
  std::vector<bool> drop(size + 1, false);
  bool any = false;
  for (std::uint16_t f : removed)
    if (f != 0 && f <= size) drop[f] = any = true;
  if (!any) return;
  for (const Run& r : runs) {
    const std::uint16_t f = get(r);
    if (f != 0 && f <= size) drop[f] = false;
  }
  // below[f]: how many dropped formats are numbered lower than f.
  std::vector<std::uint16_t> below(size + 2, 0);
  for (std::size_t f = 1; f <= size + 1; ++f) below[f] = static_cast<std::uint16_t>(below[f - 1] + (drop[f - 1] ? 1 : 0));
  if (below[size + 1] == 0) return;
  std::size_t write = 0;
  for (std::size_t f = 1; f <= size; ++f)
    if (!drop[f]) formats[write++] = formats[f - 1];
  formats.resize(write);
  for (Run& r : runs) {
    const std::uint16_t f = get(r);
    if (f != 0) set(r, static_cast<std::uint16_t>(f - below[std::min<std::size_t>(f, size + 1)]));
  }
}

// The bookmarks after many deletions, as after each of them in turn.
template <class Deletions>
void MoveNamedRangesForDeletions(std::vector<NamedRange>& namedRanges, const Deletions& all) {
  if (namedRanges.empty()) return;
  // gone[k]: what the deletions before deletion k took; lastAt[k]: where its last character
  // was before any of them. A bookmark beginning at or behind that only comes down by it.
  std::vector<std::uint64_t> gone(all.size() + 1, 0), lastAt(all.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    lastAt[k] = all[k].last + gone[k];
    gone[k + 1] = gone[k] + (all[k].last - all[k].first + 1);
  }
  std::erase_if(namedRanges, [&](NamedRange& r) {
    const auto move = [&](std::size_t k) {
      return MoveNamedRangeForDeletion(r, all[k].first, all[k].last, all[k].last - all[k].first + 1);
    };
    const bool dead = r.flags & (NamedRange::kReserved | NamedRange::kDropped);
    if (dead) return r.end != 0;
    if (r.end != 0 && r.start > r.end) {
      // Ends before it begins: each deletion in turn.
      for (std::size_t k = 0; k < all.size(); ++k)
        if (move(k)) return true;
      return false;
    }
    const std::size_t k0 =
        static_cast<std::size_t>(std::upper_bound(lastAt.begin(), lastAt.end(), std::uint64_t(r.start)) - lastAt.begin());
    const auto down = static_cast<std::uint32_t>(gone[k0]);
    r.start -= down;
    if (r.end != 0) r.end -= down;
    // The first deletion not wholly before the bookmark drops an open one that it holds;
    // deletions inside a closed one shorten it, one over its start or end takes it.
    for (std::size_t k = k0; k < all.size(); ++k) {
      if (r.end != 0 && all[k].first > r.end) break;
      if (move(k)) return true;
      if (r.end == 0) break;
    }
    return false;
  });
}

// A range with a start and an end (when set) through many deletions, as through each of them
// in turn; `dies` tells after each deletion whether it died, and a dead range moves no more.
// Ranges that end where they begin or before die at the first deletion: those go one by one.
template <class Deletions, class Range, class Dies>
bool MoveRangeForDeletions(Range& r, bool endSet, const Deletions& all, const std::vector<std::uint64_t>& gone,
                           const std::vector<std::uint64_t>& lastAt, Dies dies) {
  const auto step = [&](std::size_t k) {
    MoveRangeForDeletion(r, all[k].first, all[k].last, all[k].last - all[k].first + 1, endSet);
    return !dies(r);
  };
  std::size_t k = 0;
  if (endSet && r.end <= r.start) {
    for (; k < all.size(); ++k)
      if (!step(k)) return false;
    return true;
  }
  k = static_cast<std::size_t>(std::upper_bound(lastAt.begin(), lastAt.end(), std::uint64_t(r.start)) - lastAt.begin());
  const auto down = static_cast<std::uint32_t>(gone[k]);
  r.start -= down;
  if (endSet) r.end -= down;
  for (; k < all.size(); ++k) {
    if (r.start < all[k].first && (!endSet || r.end < all[k].first)) break;
    if (!step(k)) return false;
  }
  return true;
}

}  // namespace

bool CStory::DeferDeletions() noexcept {
  if (m_deferring) return false;
  m_deferring = true;
  m_deferredLength = TextLength();
  return true;
}

void CStory::DeferDeletion(std::uint32_t first, std::uint32_t last, std::uint8_t options, std::uint32_t fieldId) {
  if (first - 1 > m_deferredLength) throw std::out_of_range("invalid string position");
  if (last < first) return;
  // The walk takes deletions from the front of the story to its end.
  if (!m_deferred.empty() && first < m_deferred.back().first) MakeDeferredDeletions();
  // The table being read is looked at between the deletions: it follows each one at once.
  AdjustTableForDeletion(first, last, fieldId);
  m_deferred.push_back({first, last, fieldId, options});
  m_deferredLength -= std::min(m_deferredLength - (first - 1), last - first + 1);
}

void CStory::ApplyDeferredDeletions() {
  m_deferring = false;
  MakeDeferredDeletions();
}

void CStory::MakeDeferredDeletions() {
  if (m_deferred.empty()) return;
  // Cleared first, so that a failure part way leaves nothing to be made again.
  const std::vector<DeferredDeletion> all = std::move(m_deferred);
  m_deferred.clear();
  DeleteDeferredText(all);
  if (!DeleteDeferredParagraphRuns(all))
    for (const DeferredDeletion& d : all) DeleteSteps(d.first, d.last, d.options, d.fieldId, kParagraphStep);
  if (!DeleteDeferredCharRuns(all))
    for (const DeferredDeletion& d : all) DeleteSteps(d.first, d.last, d.options, d.fieldId, kCharacterStep);
  for (const DeferredDeletion& d : all)
    DeleteSteps(d.first, d.last, d.options, d.fieldId, kOtherListSteps | kLeaveNamedRanges | kLeaveRangeLists);
  m_namedRangeIndex.Invalidate();
  MoveNamedRangesForDeletions(m_namedRanges, all);
  // Permission, revision and comment ranges: a range whose end is set and not above its start
  // dies (a permission loses its editor, a revision goes, a comment is marked invalid).
  std::vector<std::uint64_t> gone(all.size() + 1, 0), lastAt(all.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    lastAt[k] = all[k].last + gone[k];
    gone[k + 1] = gone[k] + (all[k].last - all[k].first + 1);
  }
  for (auto& p : m_permissions) {
    if (p->m_editor == 0) continue;
    struct { std::uint32_t start, end; } r{p->m_start, p->m_end};
    const bool endSet = r.end != 0;
    const bool alive = MoveRangeForDeletions(r, endSet, all, gone, lastAt, [&](const auto& x) { return endSet && x.end <= x.start; });
    p->m_start = r.start;
    p->m_end = r.end;
    if (!alive) p->m_editor = 0;
  }
  ForgetRevisionScan();
  std::erase_if(m_revisions, [&](RevisionRange& r) {
    const bool endSet = r.end != 0;
    return !MoveRangeForDeletions(r, endSet, all, gone, lastAt, [&](const RevisionRange& x) { return endSet && x.end <= x.start; });
  });
  if (m_kind == 0)
    for (CommentRange& c : m_comments) {
      if (!(c.flags & CommentRange::kStartMet) || (c.flags & CommentRange::kInvalid)) continue;
      const bool endMet = c.flags & CommentRange::kEndMet;
      if (!MoveRangeForDeletions(c, endMet, all, gone, lastAt, [&](const CommentRange& x) { return endMet && x.start >= x.end; }))
        c.flags |= CommentRange::kInvalid;
    }
}

void CStory::DeleteDeferredText(const std::vector<DeferredDeletion>& all) {
  // Each deletion starts at or after the one before it, so the characters go in order.
  std::size_t gone = 0, read = 0, write = 0;
  std::size_t length = m_text.size();
  for (const DeferredDeletion& d : all) {
    const std::size_t n = std::min<std::size_t>(length - (d.first - 1), std::size_t(d.last) - d.first + 1);
    const std::size_t at = d.first - 1 + gone;
    std::copy(m_text.begin() + static_cast<std::ptrdiff_t>(read), m_text.begin() + static_cast<std::ptrdiff_t>(at),
              m_text.begin() + static_cast<std::ptrdiff_t>(write));
    write += at - read;
    read = at + n;
    gone += n;
    length -= n;
  }
  std::copy(m_text.begin() + static_cast<std::ptrdiff_t>(read), m_text.end(), m_text.begin() + static_cast<std::ptrdiff_t>(write));
  write += m_text.size() - read;
  m_text.resize(write);
}

bool CStory::DeleteDeferredParagraphRuns(const std::vector<DeferredDeletion>& all) {
  std::vector<ParagraphRun>& runs = m_paraRuns;
  // The walk needs paragraphs in order, each after the one before it.
  for (std::size_t i = 1; i < runs.size(); ++i)
    if (runs[i].first <= runs[i - 1].last || runs[i].last <= runs[i - 1].last) return false;
  std::vector<ParagraphRun> out, window;
  out.reserve(runs.size());
  std::vector<std::uint16_t> removedFormats;
  std::size_t next = 0;
  std::uint32_t shift = 0;  // what the runs from `next` on have still to come down
  const auto pull = [&] {
    ParagraphRun r = runs[next++];
    r.first -= shift;
    r.last -= shift;
    return r;
  };
  for (const DeferredDeletion& d : all) {
    const std::uint32_t first = d.first, last = d.last, count = last - first + 1;
    // The runs this deletion reaches: those not ending before it, up to the first that ends
    // behind it, which takes over the text of the paragraphs that lose their marks.
    std::size_t from = out.size();
    while (from > 0 && out[from - 1].last >= first) --from;
    window.assign(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    out.resize(from);
    if (window.empty())
      while (next < runs.size() && runs[next].last - shift < first) out.push_back(pull());
    while (next < runs.size() && (window.empty() || window.back().last <= last)) window.push_back(pull());
    CutParagraphRunsForDeletion(window, first, last, count, out, removedFormats);
    shift += count;
  }
  while (next < runs.size()) out.push_back(pull());
  runs = std::move(out);
  RemoveUnusedFormats(
      m_paraFormats, runs, std::move(removedFormats), [](const ParagraphRun& r) { return r.format; },
      [](ParagraphRun& r, std::uint16_t f) { r.format = f; });
  m_paragraphEnd = runs.empty() ? 0 : runs.back().last;
  return true;
}

bool CStory::DeleteDeferredCharRuns(const std::vector<DeferredDeletion>& all) {
  std::vector<CharacterRun>& runs = m_charRuns;
  // The walk needs runs in order, none reaching into the next.
  for (std::size_t i = 1; i < runs.size(); ++i)
    if (runs[i].start < std::uint64_t(runs[i - 1].start) + runs[i - 1].length) return false;
  std::vector<CharacterRun> out, window;
  out.reserve(runs.size());
  std::vector<std::uint16_t> removedFormats;
  std::size_t next = 0;
  std::uint32_t shift = 0;  // what the runs from `next` on have still to come down
  const auto start = [&](std::size_t i) { return runs[i].start - shift; };
  const auto pull = [&] {
    CharacterRun r = runs[next++];
    r.start -= shift;
    return r;
  };
  // A run that a deletion from `first` on leaves as it is and that no later one reaches.
  const auto before = [](const CharacterRun& r, std::uint32_t first) {
    return r.length == 0 ? r.start < first : r.Last() < first;
  };
  for (const DeferredDeletion& d : all) {
    const std::uint32_t first = d.first, last = d.last, count = last - first + 1, fieldId = d.fieldId;
    std::size_t from = out.size();
    while (from > 0 && !before(out[from - 1], first)) --from;
    window.assign(out.begin() + static_cast<std::ptrdiff_t>(from), out.end());
    out.resize(from);
    if (window.empty())
      while (next < runs.size() && before(CharacterRun{start(next), runs[next].length, {}}, first)) out.push_back(pull());
    while (next < runs.size() && start(next) <= last) window.push_back(pull());
    const std::size_t base = out.size();
    bool erased = false;
    for (std::size_t i = 0; i < window.size(); ++i) {
      CharacterRun r = window[i];
      if (CutRunForDeletion(r, first, last, count, fieldId)) {
        out.push_back(r);
        continue;
      }
      // Wholly inside the deletion. Its neighbours are those of the runs before this deletion.
      erased = true;
      const std::uint16_t id = r.FieldId();
      const CharacterRun* previous = i > 0 ? &window[i - 1] : base > 0 ? &out[base - 1] : nullptr;
      const CharacterRun* following = i + 1 < window.size() ? &window[i + 1] : next < runs.size() ? &runs[next] : nullptr;
      const bool sameBefore = previous && previous->FieldId() == id;
      const bool sameAfter = following && following->FieldId() == id;
      if (id != 0 && !sameBefore && !sameAfter) RemoveMark(id);
      removedFormats.push_back(r.Format());
    }
    shift += count;
    if (erased) {
      // The first run from the deletion on, if not the very first run, joins an equal one
      // before it.
      bool found = false;
      for (std::size_t i = std::max<std::size_t>(base, 1); i < out.size(); ++i)
        if (out[i].start >= first) {
          MergeIntoPredecessor(out, i);
          found = true;
          break;
        }
      if (!found) {
        if (out.empty() && next < runs.size()) out.push_back(pull());
        if (next < runs.size() && runs[next].tail == out.back().tail) {
          out.back().length += runs[next].length;
          ++next;
        }
      }
    }
    m_runEnd = MovedEnd(m_runEnd, first, last, count);
  }
  while (next < runs.size()) out.push_back(pull());
  runs = std::move(out);
  RemoveUnusedFormats(
      m_charFormats, runs, std::move(removedFormats), [](const CharacterRun& r) { return r.Format(); },
      [](CharacterRun& r, std::uint16_t f) { r.SetFormat(f); });
  return true;
}

}  // namespace ql

// StoryChunks.cpp - moving the leading characters 1..P of a story, with everything that lies
// in them, into a chunk story, and moving the rest of the story down by P. The block writer
// cuts long stories into blocks this way.
#include <algorithm>

#include "frame/Errors.h"
#include "hostdoc/CStory.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"

namespace ql {

namespace {

// Saturates instead of wrapping: with d = 100, position 101 becomes 1 and 100 or less becomes 0.
std::uint32_t Down(std::uint32_t v, std::uint32_t d) { return v > d ? v - d : 0; }

// Copies into `to` the records of `from` that the indexes name, in order of first use, and
// renumbers the indexes; the story's usage map keeps the new numbers.
template <class Record, class ForEachIndex>
void CopyNamedRecords(CStory& story, const std::vector<Record>& from, std::vector<Record>& to,
                      ForEachIndex forEachIndex) {
  // The map belongs to the story and is indexed by the old one-based number; an entry of 0 means
  // the record has not been copied yet. It is shared, so one renumbering has to end with the
  // release below before another begins.
  std::vector<std::uint32_t>& map = story.ClearFormatMap(static_cast<std::uint32_t>(from.size()));
  forEachIndex([&](std::uint32_t& index) {
    // Index 0 names no record, and one past the end of the list is turned into 0 as well, so
    // neither reaches the map or the list.
    if (index == 0 || index > from.size()) {
      index = 0;
      return;
    }
    if (map[index] == 0) {
      to.push_back(from[index - 1]);
      // The size after the push is the one-based number of the new record. Indexes 7, 3, 7 thus
      // become 1, 2, 1, and an empty list ends up holding the old records 7 and 3.
      map[index] = static_cast<std::uint32_t>(to.size());
    }
    index = map[index];
  });
  story.ReleaseFormatMap();
}

// The walk shared by permission, revision, TOC and comment ranges: ranges behind the cut move
// down, ranges before it go to the chunk, a straddling one is split between the two.
template <class Range, class Start, class End, class Split>
void MoveRangesToChunk(std::vector<Range>& story, std::vector<Range>& chunk, std::uint32_t p, Start start, End end,
                       Split split) {
  std::vector<Range> kept;
  std::size_t i = 0;
  // Stops at the first range that starts at or behind the cut, so the list has to be in order of
  // start. With p = 100, a range 40..130 is split into 40..100 for the chunk and 0..30 for the
  // story, while one that starts at 100 stays and gets start 0.
  for (; i < story.size() && start(story[i]) < p; ++i) {
    if (end(story[i]) <= p) {
      chunk.push_back(story[i]);
    } else {
      // The split returns the chunk's part and shortens the story's element in place, so it has to
      // run before that element is kept.
      chunk.push_back(split(story[i]));
      kept.push_back(story[i]);
    }
  }
  for (; i < story.size(); ++i) {
    start(story[i]) = Down(start(story[i]), p);
    // An end of 0 is left alone, so it does not take part in the shift.
    if (end(story[i])) end(story[i]) = Down(end(story[i]), p);
    kept.push_back(story[i]);
  }
  story = std::move(kept);
}

}  // namespace

// The paragraph is split wherever the cut lies inside it, with or without an added line
// break (a line break that became the paragraph end splits it too), so the flag adds nothing.
void CStory::MoveParagraphRunsToChunk(CStory& chunk, std::uint32_t p, bool) {
  // A single cut is the many-cut procedure run once: taking only counts the runs that leave, and
  // settling erases them and shifts the rest. The front advances in between because taking reads
  // positions as they stand before this cut.
  CutFront front;
  TakeParagraphRuns(chunk, p, front);
  front.Advance(p);
  SettleParagraphRuns(front);
}

// Returns true when the cut took the story's last character run. The two field results are the ids
// of the first and last runs in the chunk that carry one, or 0 when none does.
bool CStory::MoveCharRunsToChunk(CStory& chunk, std::uint32_t p, bool lineBreakCut, std::uint32_t* firstField,
                                 std::uint32_t* lastField) {
  CutFront front;
  TakeCharRuns(chunk, p, lineBreakCut, front, firstField, lastField);
  front.Advance(p);
  SettleCharRuns(front);
  return m_charRuns.empty();
}

// Leaves the story's list in place and only moves the front over the runs taken, so stored
// positions lag behind by the shift until SettleParagraphRuns. The chunk's text has to be there
// already, since its length may become the end of the last paragraph. The paragraph end set here
// is what MoveSectionRangesToChunk later takes as the chunk's end.
void CStory::TakeParagraphRuns(CStory& chunk, std::uint32_t p, CutFront& front) {
  const auto runs = m_paraRuns.begin() + static_cast<std::ptrdiff_t>(front.paraRuns);
  const std::size_t left = m_paraRuns.size() - front.paraRuns;
  std::size_t k = 0;
  while (k < left && front.ParaPos(runs[k].last) < p) ++k;
  // The paragraph that reaches the cut is copied too. With ends 30, 80, 120 and p = 100, k is 2
  // and three runs are copied; the third is then split and the story keeps it from 101 on. If the
  // third ended at exactly 100, it would go whole.
  const std::size_t copied = std::min(k + 1, left);
  chunk.m_paraRuns.assign(runs, runs + static_cast<std::ptrdiff_t>(copied));
  for (ParagraphRun& r : chunk.m_paraRuns) {
    r.first = front.ParaPos(r.first);
    r.last = front.ParaPos(r.last);
  }
  std::size_t taken = copied;
  if (k < left && front.ParaPos(runs[k].last) > p) {
    // The cut lies inside this paragraph (at a line break): the chunk's part ends with the
    // chunk's text, the story's part begins behind the cut.
    chunk.m_paraRuns.back().last = chunk.TextLength();
    // The shift is added back because the runs behind this one are still stored with it, and
    // settling treats them all alike.
    runs[k].first = p + 1 + front.shift;
    // The front stays on the split paragraph, so the next cut or the settling still finds its
    // remainder.
    taken = k;
  }
  front.paraRuns += taken;
  chunk.m_paragraphEnd = chunk.m_paraRuns.empty() ? 0 : chunk.m_paraRuns.back().last;
  chunk.m_paraFormats.clear();
  CopyNamedRecords(*this, m_paraFormats, chunk.m_paraFormats, [&](auto&& f) {
    for (ParagraphRun& r : chunk.m_paraRuns) {
      std::uint32_t i = r.format;
      f(i);
      r.format = static_cast<std::uint16_t>(i);
    }
  });
  chunk.InvalidateFormatIndexes();
  chunk.AppendTerminator();
  // Unlike the runs, this end is brought up to date at every cut.
  m_paragraphEnd = Down(m_paragraphEnd, p);
}

// Takes the runs that start at or before the cut, splits the last one if it reaches beyond, and
// gives the chunk its own format list. As with paragraphs, the story's runs keep their stored
// positions until SettleCharRuns.
void CStory::TakeCharRuns(CStory& chunk, std::uint32_t p, bool lineBreakCut, CutFront& front,
                          std::uint32_t* firstField, std::uint32_t* lastField) {
  *firstField = *lastField = 0;
  const auto runs = m_charRuns.begin() + static_cast<std::ptrdiff_t>(front.charRuns);
  const std::size_t left = m_charRuns.size() - front.charRuns;
  std::size_t n = 0;
  while (n < left && front.RunStart(runs[n].start) <= p) ++n;
  chunk.m_charRuns.assign(runs, runs + static_cast<std::ptrdiff_t>(n));
  for (CharacterRun& r : chunk.m_charRuns) r.start = front.RunStart(r.start);
  std::size_t taken = n;
  // A run of length 0 has nothing to divide and goes whole. Otherwise a run at 90 of length 30
  // with p = 100 leaves 11 characters (90..100) in the chunk and 19 (101..119) in the story.
  if (n > 0 && chunk.m_charRuns.back().Last() > p && chunk.m_charRuns.back().length) {
    CharacterRun& r = runs[static_cast<std::ptrdiff_t>(n - 1)];
    // Read from the chunk's copy, which is already in current positions; the story's own start
    // still includes the shift.
    const std::uint32_t start = chunk.m_charRuns.back().start;
    chunk.m_charRuns.back().length = p - start + 1;
    r.length = start + r.length - (p + 1);
    r.start = p + 1 + front.shift;
    taken = n - 1;
  }
  for (const CharacterRun& r : chunk.m_charRuns)
    if (r.FieldId()) {
      if (!*firstField) *firstField = r.FieldId();
      *lastField = r.FieldId();
    }
  front.charRuns += taken;
  // The line break added to the chunk's end needs a run to cover it. A zero-length field run must
  // not grow over a text character, so a plain run of length 1 with the same format follows it;
  // any other last run is made one longer. This comes before the renumbering so that the added
  // run's format is renumbered too.
  if (lineBreakCut && !chunk.m_charRuns.empty()) {
    CharacterRun& last = chunk.m_charRuns.back();
    if (last.length == 0 && last.FieldKind() != 0) {
      CharacterRun plain = last;
      plain.ClearFieldData();
      plain.start = last.start;
      plain.length = 1;
      chunk.m_charRuns.push_back(plain);
    } else {
      ++last.length;
    }
  }
  chunk.m_charFormats.clear();
  CopyNamedRecords(*this, m_charFormats, chunk.m_charFormats, [&](auto&& f) {
    for (CharacterRun& r : chunk.m_charRuns) {
      std::uint32_t i = r.Format();
      f(i);
      r.SetFormat(static_cast<std::uint16_t>(i));
    }
  });
  chunk.InvalidateFormatIndexes();
  m_runEnd = Down(m_runEnd, p);
}

// Formats that only the chunks' runs named go here; compacting once after all cuts drops the
// same formats, in the same order, as compacting after each.
void CStory::SettleParagraphRuns(const CutFront& front) {
  // Erasing once for all cuts avoids moving the remaining runs at every cut. A front may be
  // settled only once, because its count refers to the list as it was before this erase.
  m_paraRuns.erase(m_paraRuns.begin(), m_paraRuns.begin() + static_cast<std::ptrdiff_t>(front.paraRuns));
  for (ParagraphRun& r : m_paraRuns) {
    r.first = front.ParaPos(r.first);
    r.last = front.ParaPos(r.last);
  }
  if (front.cut) CompactParagraphFormats(true);
  // While the story is being cut up, the memory of the runs that left is given back; the other
  // moves do the same.
  if (m_cutting) m_paraRuns.shrink_to_fit();
}

void CStory::SettleCharRuns(const CutFront& front) {
  m_charRuns.erase(m_charRuns.begin(), m_charRuns.begin() + static_cast<std::ptrdiff_t>(front.charRuns));
  for (CharacterRun& r : m_charRuns) r.start = front.RunStart(r.start);
  if (front.cut) CompactCharFormats(true);
  if (m_cutting) m_charRuns.shrink_to_fit();
}

// Needs the chunk's paragraph end, so the paragraphs have to be taken first. A last of 0 marks a
// range without an end yet. The section at the cut appears in both stories: the chunk's part ends
// at the chunk's end, the story's part starts again at 1.
void CStory::MoveSectionRangesToChunk(CStory& chunk, std::uint32_t p, bool storyRunsGone, bool lineBreakCut) {
  const std::uint32_t chunkEnd = chunk.m_paragraphEnd;
  auto& ranges = m_sectionRanges;
  if (storyRunsGone) {
    // With no text left behind, all ranges go and the final one is closed at the chunk's end.
    if (!ranges.empty()) ranges.back().last = chunkEnd;
    chunk.m_sectionRanges = std::move(ranges);
    ranges.clear();
  } else {
    std::size_t n = 0;
    while (n < ranges.size() && ranges[n].last != 0 && ranges[n].last < p) ++n;
    chunk.m_sectionRanges.assign(ranges.begin(), ranges.begin() + n);
    ranges.erase(ranges.begin(), ranges.begin() + n);
    // The added line break pushes everything behind it up by one. The front range keeps its first,
    // since only its end lies behind the break.
    if (lineBreakCut && !ranges.empty()) {
      if (ranges[0].last) ++ranges[0].last;
      for (std::size_t i = 1; i < ranges.size(); ++i) {
        ++ranges[i].first;
        if (ranges[i].last) ++ranges[i].last;
      }
    }
    if (!ranges.empty()) {
      // The front range can end at the cut but short of the chunk's end: with p = 100, an end of
      // 100 and a chunk end of 101, it goes whole, and the next section gets the one position
      // 101..101 in the chunk.
      if (ranges[0].last != 0 && ranges[0].last < chunkEnd) {
        chunk.m_sectionRanges.push_back(ranges[0]);
        ranges.erase(ranges.begin());
        if (!ranges.empty()) chunk.m_sectionRanges.push_back({ranges[0].section, chunkEnd, chunkEnd});
      } else {
        chunk.m_sectionRanges.push_back({ranges[0].section, ranges[0].first, chunkEnd});
      }
    }
    // Ranges move down by one less than the chunk's end, not by p: with a chunk end of 101, an end
    // of 251 becomes 151.
    const std::uint32_t d = chunkEnd ? chunkEnd - 1 : 0;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      ranges[i].first = i == 0 ? 1 : std::max<std::uint32_t>(Down(ranges[i].first, d), 1);
      if (ranges[i].last) ranges[i].last = Down(ranges[i].last, d);
    }
  }
  // The end of the last closed range; it stays 0 when there is none.
  m_sectionEnd = 0;
  for (const auto& r : ranges)
    if (r.last) m_sectionEnd = r.last;
  chunk.m_sectionEnd = chunk.m_sectionRanges.empty() ? 0 : chunk.m_sectionRanges.back().last;
  if (m_cutting) ranges.shrink_to_fit();
}

// Moves tables for one cut and leaves the story's table lists fully up to date. A table owns the
// cells from firstCell up to but not including endCell, row by row, so every move of a table has
// to copy its cells and recompute both indexes.
void CStory::MoveTablesToChunk(CStory& chunk, std::uint32_t p) {
  TableContext& s = m_tables;
  TableContext& c = chunk.m_tables;
  if (s.tables.empty()) return;
  const auto tableFirst = [&](const TableRecord& t) { return s.cells.at(t.firstCell).First(); };
  const auto tableEnd = [&](const TableRecord& t) {
    if (t.endCell == 0) ThrowInternalError();
    return s.cells.at(t.endCell - 1).Last();
  };
  // Checked before anything is moved. The product is taken in 64 bits so that a huge row count
  // cannot wrap round to a matching cell count.
  for (const TableRecord& t : s.tables)
    if (t.endCell < t.firstCell || t.endCell > s.cells.size() ||
        std::uint64_t(t.rows) * t.columns != t.endCell - t.firstCell)
      ThrowInternalError();

  const bool allBefore =
      std::all_of(s.tables.begin(), s.tables.end(), [&](const TableRecord& t) { return tableEnd(t) <= p; });
  // When every table ends by the cut, the lists move as a whole, and no cell or property index
  // needs renumbering.
  if (allBefore) {
    c.tables = std::move(s.tables);
    c.cells = std::move(s.cells);
    c.tableProps = std::move(s.tableProps);
    s.tables.clear();
    s.cells.clear();
    s.tableProps.clear();
    return;
  }

  std::vector<TableRecord> keptTables;
  std::vector<CellRecord> keptCells;
  const auto take = [](std::vector<TableRecord>& tables, std::vector<CellRecord>& cells, TableRecord t,
                       const CellRecord* from, std::uint32_t rows) {
    t.rows = rows;
    t.firstCell = static_cast<std::uint32_t>(cells.size());
    cells.insert(cells.end(), from, from + std::size_t(rows) * t.columns);
    t.endCell = static_cast<std::uint32_t>(cells.size());
    tables.push_back(t);
  };
  for (const TableRecord& t : s.tables) {
    const CellRecord* cells = s.cells.data() + t.firstCell;
    if (t.rows == 0 || t.columns == 0) ThrowInternalError();
    if (tableEnd(t) <= p) {
      take(c.tables, c.cells, t, cells, t.rows);
    } else if (tableFirst(t) > p) {
      take(keptTables, keptCells, t, cells, t.rows);
    } else {
      // The cut goes through the table: its leading rows go to the chunk.
      if (t.rows < 2) ThrowInternalError();
      // Counts the rows whose first cell begins at or before the cut. With five rows of three
      // columns beginning at 10, 50, 90, 130 and 170 and p = 100, three rows (9 cells) go and two
      // (6 cells) stay. At least one row has to begin behind the cut, otherwise this fails.
      std::uint32_t rows = 0;
      while (rows < t.rows && cells[std::size_t(rows) * t.columns].First() <= p) ++rows;
      if (rows >= t.rows) ThrowInternalError();
      take(c.tables, c.cells, t, cells, rows);
      take(keptTables, keptCells, t, cells + std::size_t(rows) * t.columns, t.rows - rows);
    }
  }
  for (CellRecord& cell : keptCells) {
    cell.SetFirst(Down(cell.First(), p));
    cell.SetLast(Down(cell.Last(), p));
  }
  s.tables = std::move(keptTables);
  s.cells = std::move(keptCells);
  if (!c.tables.empty()) {
    // The chunk's records are copied while the story's list is still complete; the compaction
    // below may drop the ones that only the chunk's cells name.
    CopyNamedRecords(*this, s.tableProps, c.tableProps, [&](auto&& f) {
      for (CellRecord& cell : c.cells) {
        std::uint32_t i = cell.Props();
        f(i);
        cell.SetProps(static_cast<std::uint16_t>(i));
      }
    });
  }
  CompactTablePropertyRecords();
}

// Does the work of MoveTablesToChunk without rebuilding the story's lists at every cut: the front
// counts the tables gone and adds up the shift owed to the rest. Where the tables do not follow
// one another simply enough, it settles and hands this and later cuts to the per-cut move.
void CStory::TakeTables(CStory& chunk, std::uint32_t p, TableFront& front) {
  TableContext& s = m_tables;
  if (front.perCut || s.tables.empty()) {
    MoveTablesToChunk(chunk, p);
    return;
  }
  const std::size_t count = s.tables.size();
  const auto firstOf = [&](const TableRecord& t) { return s.cells[t.firstCell].First(); };
  const auto endOf = [&](const TableRecord& t) { return s.cells[t.endCell - 1].Last(); };
  if (front.laterLeast.empty()) {
    // Records the per-cut move would refuse, or treat apart, go to it.
    for (const TableRecord& t : s.tables)
      if (t.rows == 0 || t.columns == 0 || t.endCell < t.firstCell || t.endCell > s.cells.size() ||
          std::uint64_t(t.rows) * t.columns != t.endCell - t.firstCell) {
        front.perCut = true;
        MoveTablesToChunk(chunk, p);
        return;
      }
    // Entry i holds the least position of tables i to the last, so one look tells whether any of
    // them reaches back to the cut. Tables 10..40, 60..90 and 50..55 give 10, 50, 50.
    front.laterLeast.resize(count);
    std::uint32_t least = 0xFFFFFFFFu;
    for (std::size_t i = count; i-- > 0;) {
      least = std::min({least, firstOf(s.tables[i]), endOf(s.tables[i])});
      front.laterLeast[i] = least;
    }
  }
  // Positions as the story stands now: the cells' own, less the shift still owed.
  const std::uint64_t bound = std::uint64_t(p) + front.shift;
  std::size_t k = front.tables;
  while (k < count && endOf(s.tables[k]) <= bound) ++k;
  const bool straddles = k < count && firstOf(s.tables[k]) <= bound;
  const std::size_t after = straddles ? k + 1 : k;
  // Every record behind those must stay whole in the story, as the per-cut move would leave
  // it; the one at the front may have lost rows since the least positions were taken.
  bool stays = true;
  // For the record at the front the cells are read afresh, because its first row may be a later
  // one now; the entry behind it is still exact.
  if (after < count && after == front.tables)
    stays = std::min(firstOf(s.tables[after]), endOf(s.tables[after])) > bound &&
            (after + 1 == count || front.laterLeast[after + 1] > bound);
  else if (after < count)
    stays = front.laterLeast[after] > bound;
  if (k == count || !stays) {
    // Settling comes first because the per-cut move expects true positions, and perCut is set
    // after it because settling resets the front.
    SettleTables(front);
    front.perCut = true;
    MoveTablesToChunk(chunk, p);
    return;
  }
  TableContext& c = chunk.m_tables;
  const auto take = [&](TableRecord t, std::uint32_t rows) {
    const CellRecord* from = s.cells.data() + t.firstCell;
    t.rows = rows;
    t.firstCell = static_cast<std::uint32_t>(c.cells.size());
    for (std::size_t i = 0; i < std::size_t(rows) * t.columns; ++i) {
      CellRecord cell = from[i];
      cell.SetFirst(Down(cell.First(), front.shift));
      cell.SetLast(Down(cell.Last(), front.shift));
      c.cells.push_back(cell);
    }
    t.endCell = static_cast<std::uint32_t>(c.cells.size());
    c.tables.push_back(t);
  };
  for (std::size_t i = front.tables; i < k; ++i) take(s.tables[i], s.tables[i].rows);
  if (straddles) {
    // The cut goes through the table: its leading rows go to the chunk.
    TableRecord& t = s.tables[k];
    if (t.rows < 2) ThrowInternalError();
    std::uint32_t rows = 0;
    while (rows < t.rows && s.cells[t.firstCell + std::size_t(rows) * t.columns].First() <= bound) ++rows;
    if (rows >= t.rows) ThrowInternalError();
    // Copies the leading rows before the record is shortened. Then rows and firstCell change
    // together, so endCell stays right and the rest of the table still names its own cells.
    take(t, rows);
    t.rows -= rows;
    t.firstCell += rows * t.columns;
  }
  // A straddling table stays at the front with its remaining rows. The shift grows only now, since
  // the copies above needed the shift from before this cut.
  front.tables = k;
  front.shift += p;
  front.owed = true;
  if (!c.tables.empty()) {
    CopyNamedRecords(*this, s.tableProps, c.tableProps, [&](auto&& f) {
      for (CellRecord& cell : c.cells) {
        std::uint32_t i = cell.Props();
        f(i);
        cell.SetProps(static_cast<std::uint16_t>(i));
      }
    });
  }
}

// Pays what TakeTables owes: drops the cells of the tables and rows that left, packs the rest and
// shifts them once. Does nothing when no cut is owed, and otherwise clears the front, so that the
// least positions are computed anew.
void CStory::SettleTables(TableFront& front) {
  if (!front.owed) return;
  TableContext& s = m_tables;
  std::vector<TableRecord> keptTables;
  std::vector<CellRecord> keptCells;
  for (std::size_t i = front.tables; i < s.tables.size(); ++i) {
    TableRecord t = s.tables[i];
    const CellRecord* from = s.cells.data() + t.firstCell;
    const std::uint32_t first = static_cast<std::uint32_t>(keptCells.size());
    keptCells.insert(keptCells.end(), from, from + std::size_t(t.rows) * t.columns);
    t.firstCell = first;
    t.endCell = static_cast<std::uint32_t>(keptCells.size());
    keptTables.push_back(t);
  }
  for (CellRecord& cell : keptCells) {
    cell.SetFirst(Down(cell.First(), front.shift));
    cell.SetLast(Down(cell.Last(), front.shift));
  }
  s.tables = std::move(keptTables);
  s.cells = std::move(keptCells);
  CompactTablePropertyRecords();
  front = TableFront{};
}

void CStory::MoveObjectsToChunk(CStory& chunk, std::uint32_t p, bool storyRunsGone) {
  auto splitAt = [](auto& from, auto& to, auto isBefore) {
    // A stable partition keeps the order within both lists and does not need them sorted by
    // position.
    auto mid = std::stable_partition(from.begin(), from.end(), isBefore);
    to.insert(to.end(), from.begin(), mid);
    from.erase(from.begin(), mid);
  };
  splitAt(m_objects, chunk.m_objects, [p](const auto& o) { return o->charPos <= p; });
  // Only positions behind the cut are left, so the subtraction cannot wrap.
  for (auto& o : m_objects) o->charPos -= p;
  splitAt(m_frames, chunk.m_frames, [p](const auto& f) { return f->anchorCharPos <= p; });
  for (auto& f : m_frames) CFIShape::SetAnchorPosition(f.get(), f->anchorCharPos - p);
  // When no runs are left, a named range that starts at p itself stays with the story and gets
  // start 0; otherwise it goes to the chunk.
  const std::uint32_t bound = storyRunsGone ? Down(p, 1) : p;
  splitAt(m_namedRanges, chunk.m_namedRanges, [bound](const NamedRange& r) { return r.start <= bound; });
  m_namedRangeIndex.Invalidate();
  chunk.m_namedRangeIndex.Invalidate();
  for (auto& r : m_namedRanges) r.start = Down(r.start, p);
  if (m_cutting) {
    m_objects.shrink_to_fit();
    m_frames.shrink_to_fit();
    m_namedRanges.shrink_to_fit();
  }
}

void CStory::MovePermissionRangesToChunk(CStory& chunk, std::uint32_t p) {
  using P = std::shared_ptr<CRangePermission>;
  MoveRangesToChunk(
      m_permissions, chunk.m_permissions, p, [](P& r) -> std::uint32_t& { return r->m_start; },
      [](P& r) -> std::uint32_t& { return r->m_end; },
      [p](P& r) {
        // Permissions are held by pointer, so the chunk's part has to be an object of its own;
        // otherwise shortening one part would change the other.
        auto copy = std::make_shared<CRangePermission>(*r);
        copy->m_end = p;
        r->m_start = 0;
        r->m_end -= p;
        return copy;
      });
  if (m_cutting) m_permissions.shrink_to_fit();
}

// Whatever was remembered from scanning the revisions is dropped in both stories, as both lists
// change here.
void CStory::MoveRevisionRangesToChunk(CStory& chunk, std::uint32_t p) {
  ForgetRevisionScan();
  chunk.ForgetRevisionScan();
  MoveRangesToChunk(
      m_revisions, chunk.m_revisions, p, [](RevisionRange& r) -> std::uint32_t& { return r.start; },
      [](RevisionRange& r) -> std::uint32_t& { return r.end; },
      [p](RevisionRange& r) {
        RevisionRange copy = r;
        copy.end = p;
        r.start = 0;
        r.end -= p;
        return copy;
      });
  if (m_cutting) m_revisions.shrink_to_fit();
}

void CStory::MoveTocFieldRecordsToChunk(CStory& chunk, std::uint32_t p) {
  // Chunk stories share the story's texts, so a title id stays valid in the chunk.
  MoveRangesToChunk(
      m_tocFields, chunk.m_tocFields, p, [](TocFieldRecord& r) -> std::uint32_t& { return r.start; },
      [](TocFieldRecord& r) -> std::uint32_t& { return r.end; },
      [p](TocFieldRecord& r) {
        TocFieldRecord copy = r;
        copy.end = p;
        r.start = 0;
        r.end -= p;
        return copy;
      });
  if (m_cutting) m_tocFields.shrink_to_fit();
}

void CStory::MoveCommentRangesToChunk(CStory& chunk, std::uint32_t p) {
  MoveRangesToChunk(
      m_comments, chunk.m_comments, p, [](CommentRange& r) -> std::uint32_t& { return r.start; },
      [](CommentRange& r) -> std::uint32_t& { return r.end; },
      [p](CommentRange& r) {
        // The copy is made before the story's part gets kStartMet, so each part is flagged only
        // for the side the cut made. A comment cut twice leaves a middle part with both flags.
        CommentRange copy = r;
        copy.end = p;
        copy.flags |= CommentRange::kEndMet;
        r.start = 0;
        r.end -= p;
        r.flags |= CommentRange::kStartMet;
        return copy;
      });
  ResetCommentWindow();
  chunk.ResetCommentWindow();
  if (m_cutting) m_comments.shrink_to_fit();
}

// Relies on the references being in order, since it stops at the first one that ends behind the
// cut. One that spans the cut stays in the story: with p = 100, 98..102 becomes 0..2.
void CStory::MoveNoteReferencesToChunk(CStory& chunk, std::uint32_t p) {
  std::size_t n = 0;
  while (n < m_noteRefs.size() && m_noteRefs[n].Last() <= p) ++n;
  chunk.m_noteRefs.insert(chunk.m_noteRefs.end(), m_noteRefs.begin(), m_noteRefs.begin() + n);
  m_noteRefs.erase(m_noteRefs.begin(), m_noteRefs.begin() + n);
  for (NoteReference& r : m_noteRefs) {
    r.SetFirst(Down(r.First(), p));
    r.SetLast(Down(r.Last(), p));
  }
  if (m_cutting) m_noteRefs.shrink_to_fit();
}

void CStory::MoveRangeRecordsToChunk(CStory& chunk, std::uint32_t p) {
  MoveRangesToChunk(
      m_rangeRecords, chunk.m_rangeRecords, p, [](RangeRecord& r) -> std::uint32_t& { return r.start; },
      [](RangeRecord& r) -> std::uint32_t& { return r.end; },
      [p](RangeRecord& r) {
        RangeRecord copy = r;
        copy.end = p;
        // The remainder starts at 0, before the story's first character; the end lies behind the
        // cut here, so it stays above 0.
        r.start = 0;
        r.end -= p;
        return copy;
      });
}

}  // namespace ql

// CStory.cpp - construction of a story, appending paragraphs, runs and the terminator, and
// the format-usage map with the compaction of formats and table-property records.
#include "hostdoc/CStory.h"

#include <algorithm>
#include <cstring>

#include "frame/Errors.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"

namespace ql {

namespace {

// One algorithm for the three kinds of record: keep the named ones in order, renumber the
// names through the usage map.
template <class Record, class ForEachIndex>
void Compact(CStory& story, std::vector<Record>& records, bool changed, ForEachIndex forEachIndex) {
  const std::uint32_t n = static_cast<std::uint32_t>(records.size());
  if (n == 0) return;
  // The map is indexed by 1-based record number, so slot 0 stays 0 and a name of 0, meaning no
  // record, survives the renumbering.
  std::vector<std::uint32_t>& map = story.ClearFormatMap(n);
  // First pass marks each record that is named at least once. The callback gets the number by
  // reference, and the callers write it back, so the same walk serves for marking here and for
  // renumbering below.
  forEachIndex([&](std::uint32_t& index) {
    if (index >= 1 && index <= n) map[index] = 1;
  });
  std::uint32_t kept = 0;
  std::size_t write = 0;
  // Each mark is replaced by the record's new number while the kept records slide down. With three
  // records of which 1 and 3 are named, the map becomes 1, 0, 2: the third record moves to the
  // second place and is renumbered from 3 to 2.
  for (std::uint32_t i = 1; i <= n; ++i) {
    if (map[i]) {
      map[i] = ++kept;
      if (write != i - 1) records[write] = records[i - 1];
      ++write;
    } else {
      changed = true;
    }
  }
  records.resize(write);
  // When no record was dropped the map is the identity, so the second walk is skipped unless the
  // caller asked for it. Numbers above n have no map slot meant for them and stay as they are.
  if (changed) forEachIndex([&](std::uint32_t& index) {
    if (index <= n) index = map[index];
  });
  story.ReleaseFormatMap();
}

// Whether two runs carry the same tail, by whole words: this is asked at every run, and the
// comparison of the bytes would be a library call each time.
bool SameTail(const CharacterRun& a, const CharacterRun& b) noexcept {
  constexpr std::size_t kWords = sizeof(a.tail) / 8;
  // The extra zeroed word takes the bytes left over when the tail is not a multiple of eight. Its
  // unused bytes are 0 on both sides and so never count as a difference.
  std::uint64_t x[kWords + 1] = {}, y[kWords + 1] = {};
  std::memcpy(x, a.tail.data(), sizeof(a.tail));
  std::memcpy(y, b.tail.data(), sizeof(b.tail));
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i <= kWords; ++i) differ |= x[i] ^ y[i];
  return differ == 0;
}

}  // namespace

// A story with a parent shares the parent's bookmark names and texts, so ids handed out in either
// mean the same string in both. Without a parent it starts its own pools.
CStory::CStory(CWpxImporter* importer, const CStory* parent) : m_importer(importer) {
  m_kind = importer ? static_cast<std::uint32_t>(importer->m_storyKind) : 0;
  if (parent) {
    m_bookmarkNames = parent->m_bookmarkNames;
    m_texts = parent->m_texts;
  } else {
    m_bookmarkNames = std::make_shared<Atoms>();
    m_texts = std::make_shared<Atoms>();
  }
  m_paraRuns.reserve(1000);
  m_paraFormats.reserve(20);
  m_charRuns.reserve(500);
  m_charFormats.reserve(20);
  m_objects.reserve(10);
  m_frames.reserve(10);
  m_tables.tables.reserve(20);
  m_tables.cells.reserve(20);
  m_tables.tableProps.reserve(10);
  m_tables.importer = importer;
  m_tables.story = this;
}

CStory::~CStory() = default;

// Closes a paragraph over the text added since the previous one, so the text must be appended
// first. The positions in the passed run are overwritten: with the last paragraph ending at 10 and
// 25 characters of text, the run becomes 11 to 25. Equal formats share one 1-based number.
void CStory::AppendParagraph(ParagraphRun run, const StoryParaFormat& format) {
  run.first = m_paragraphEnd + 1;
  run.last = TextLength();
  m_paragraphEnd = run.last;
  const std::size_t found = m_paraFormatIndex.Find(m_paraFormats, format);
  if (found == m_paraFormats.size()) {
    if (m_paraFormats.size() >= 0xFFFF) ThrowInternalError();
    m_paraFormats.push_back(format);
    m_paraFormatIndex.Appended(m_paraFormats);
    run.format = static_cast<std::uint16_t>(m_paraFormats.size());
  } else {
    run.format = static_cast<std::uint16_t>(found + 1);
  }
  m_paraRuns.push_back(run);
}

std::uint16_t CStory::CharFormatNumber(const StoryCharFormat& format, bool add) {
  const std::size_t found = m_charFormatIndex.Find(m_charFormats, format);
  if (found < m_charFormats.size()) return static_cast<std::uint16_t>(found + 1);
  if (!add) return 0;
  // The runs name their format in 16 bits, as the paragraphs do.
  if (m_charFormats.size() >= 0xFFFF) ThrowInternalError();
  m_charFormats.push_back(format);
  m_charFormatIndex.Appended(m_charFormats);
  return static_cast<std::uint16_t>(m_charFormats.size());
}

void CStory::InvalidateFormatIndexes() noexcept {
  m_paraFormatIndex.Invalidate();
  m_charFormatIndex.Invalidate();
}

// Extends the last run to the end of the text when the tails match and returns false; otherwise
// adds a run and returns true. The text must already be there.
bool CStory::AppendCharRun(CharacterRun run) {
  const std::uint32_t length = TextLength();
  if (!m_charRuns.empty() && SameTail(m_charRuns.back(), run)) {
    CharacterRun& last = m_charRuns.back();
    // Both ends count: a run starting at 11 in a text of 25 characters has length 15. The test
    // keeps the unsigned subtraction from wrapping when the text ends before the run's start.
    last.length = length + 1 > last.start ? length - last.start + 1 : 0;
    return false;
  }
  run.start = m_charRuns.empty() ? 1 : m_charRuns.back().start + m_charRuns.back().length;
  run.length = length + 1 > run.start ? length - run.start + 1 : 0;
  m_charRuns.push_back(run);
  return true;
}

void ResetParagraphFormatExt(StoryParaFormat& format) {
  std::fill(format.begin() + 20, format.begin() + 52, std::uint8_t(0));
  le::PutU16(format, 20, 1);
  le::PutU32(format, 44, 0x40000000);
  le::PutU32(format, 48, 0x50000000);
}

// The terminator gets a paragraph of its own, modelled on the last one with some format fields
// reset. A story without paragraphs still receives the character, but returns false.
bool CStory::AppendTerminator() {
  m_text.push_back(u'\0');
  if (m_paraRuns.empty()) return false;
  ParagraphRun run = m_paraRuns.back();
  // A copy, because the stored format may be shared by other paragraphs and appending may
  // reallocate the table.
  StoryParaFormat format = m_paraFormats.at(run.format - 1u);
  le::PutU16(format, 14, 0x0220);
  le::PutU16(format, 16, 15);
  le::PutU16(format, 18, 0);
  ResetParagraphFormatExt(format);
  AppendParagraph(run, format);
  return true;
}

// Clears the old slots and grows the map when needed; it never shrinks. The returned reference is
// to the story's single map, so a second call before the release wipes the first user's marks.
std::vector<std::uint32_t>& CStory::ClearFormatMap(std::uint32_t count) {
  ++m_mapUseCount;
  if (m_mapUseCount > 0x7FFFFFFF) m_mapUseCount = 1;
  std::fill(m_formatMap.begin(), m_formatMap.end(), 0u);
  if (m_formatMap.size() < std::size_t(count) + 1) m_formatMap.resize(std::size_t(count) + 1, 0);
  return m_formatMap;
}

void CStory::ReleaseFormatMap() noexcept { --m_mapUseCount; }

// Does nothing while a run still names the format. After the erase, higher numbers drop by one to
// follow their records: removing format 2 of 3 turns each 3 into a 2.
void CStory::RemoveParagraphFormat(std::uint16_t index) {
  if (index == 0 || index > m_paraFormats.size()) return;
  for (const ParagraphRun& r : m_paraRuns)
    if (r.format == index) return;
  m_paraFormats.erase(m_paraFormats.begin() + (index - 1));
  for (ParagraphRun& r : m_paraRuns)
    if (r.format > index) --r.format;
}

void CStory::RemoveCharFormat(std::uint16_t index) {
  if (index == 0 || index > m_charFormats.size()) return;
  for (const CharacterRun& r : m_charRuns)
    if (r.Format() == index) return;
  m_charFormats.erase(m_charFormats.begin() + (index - 1));
  for (CharacterRun& r : m_charRuns)
    if (r.Format() > index) r.SetFormat(static_cast<std::uint16_t>(r.Format() - 1));
}

void CStory::CompactParagraphFormats(bool changed) {
  Compact(*this, m_paraFormats, changed, [this](auto&& f) {
    for (ParagraphRun& r : m_paraRuns) {
      std::uint32_t i = r.format;
      f(i);
      r.format = static_cast<std::uint16_t>(i);
    }
  });
}

void CStory::CompactCharFormats(bool changed) {
  Compact(*this, m_charFormats, changed, [this](auto&& f) {
    for (CharacterRun& r : m_charRuns) {
      std::uint32_t i = r.Format();
      f(i);
      r.SetFormat(static_cast<std::uint16_t>(i));
    }
  });
}

void CStory::CompactTablePropertyRecords() {
  Compact(*this, m_tables.tableProps, false, [this](auto&& f) {
    for (CellRecord& c : m_tables.cells) {
      std::uint32_t i = c.Props();
      f(i);
      c.SetProps(static_cast<std::uint16_t>(i));
    }
  });
}

// Writes 12 bytes per table and 18 per cell, so a table of 2 rows and 3 columns takes 120 bytes.
// Returns the offset behind the last one. The cells of all tables lie in one list, so the cell
// index runs on from table to table.
std::size_t CStory::WriteTableRecords(std::span<std::uint8_t> out, std::size_t at) const {
  std::size_t cell = 0;
  for (const TableRecord& t : m_tables.tables) {
    le::PutU16(out, at, static_cast<std::uint16_t>(t.rows));
    le::PutU16(out, at + 2, static_cast<std::uint16_t>(t.columns));
    // Only the first four bytes of the table header are written; the other eight keep what the
    // buffer held.
    at += 12;
    const std::uint64_t cells = std::uint64_t(t.rows) * t.columns;
    // The product is taken in 64 bits so that it cannot wrap, and the subtraction is sound because
    // the cell index never passes the end of the list.
    if (cells > m_tables.cells.size() - cell) ThrowInternalError();
    for (std::uint64_t i = 0; i < cells; ++i, ++cell) {
      const CellRecord& c = m_tables.cells[cell];
      le::PutU16(out, at, static_cast<std::uint16_t>(c.First()));
      le::PutU16(out, at + 2, static_cast<std::uint16_t>(c.Last()));
      // Covers the 12 bytes of the plain copy, which has no bounds check of its own, and the two
      // of the string number behind them.
      le::Check(out.size(), at + 4, 14);
      std::memcpy(out.data() + at + 4, c.bytes.data() + 8, 12);
      le::PutU16(out, at + 16, c.BlockString(0));
      at += 18;
    }
  }
  return at;
}

// Translates the importer's string ids into numbers of the block's string table. It has to run
// before WriteTableRecords, which writes the first of these numbers. The result is true when a
// cell has a second or third string id, even one that was not found, or has its flag set; a first
// string alone does not count.
bool CStory::InternCellStrings(Atoms& blockStrings) {
  bool strings = false, flagged = false;
  for (CellRecord& c : m_tables.cells) {
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint32_t id = c.ImporterString(i);
      if (id == 0) continue;
      std::u16string s;
      std::uint32_t blockId = 0;
      if (m_importer && AtomById(m_importer->m_objectTitles.Strings(), id, &s)) blockId = blockStrings.Add(s);
      if (blockId <= 0xFFFF) c.SetBlockString(i, static_cast<std::uint16_t>(blockId));
      if (i > 0) strings = true;
    }
    if (c.bytes[CellRecord::kFlag]) flagged = true;
  }
  return strings || flagged;
}

void CStory::ResetCommentWindow() noexcept {
  m_commentWindowFirst = 0;
  m_commentWindowEnd = m_comments.size();
  // Every change of the comment list comes through here.
  m_commentIndex.Invalidate();
}

}  // namespace ql

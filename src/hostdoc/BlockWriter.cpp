// BlockWriter.cpp - writing a story into text blocks: one block from the story's current
// text and records, and the cutting of a long story into blocks at places where the host
// can take a block boundary.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "frame/Errors.h"
#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/SpanNesting.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"

namespace ql {

namespace {

// Re-interns string id of a source table into the block's strings; 0 when it is 0, lies
// beyond the table or would not fit the block's u16.
std::uint16_t Intern(Atoms& strings, const Atoms* source, std::uint32_t id) {
  std::u16string s;
  if (id == 0 || !source || !AtomById(source->Strings(), id, &s)) return 0;
  const std::uint32_t blockId = strings.Add(s);
  return blockId <= 0xFFFF ? static_cast<std::uint16_t>(blockId) : 0;
}

// Counts are stored as u16, so a larger one must stop the writing: 65536 would otherwise be
// written as 0.
std::uint16_t CheckedCount(std::size_t n) {
  if (n > 0xFFFF) ThrowInternalError();
  return static_cast<std::uint16_t>(n);
}

// A forward-only writer over a buffer sized beforehand; it never grows it. Skip leaves the bytes
// as they were, so skipped fields hold what Resize put there.
class BlockOut {
public:
  explicit BlockOut(std::span<std::uint8_t> b) : m_b(b) {}
  void U8(std::uint8_t v) { le::PutU8(m_b, m_at++, v); }
  void U16(std::uint16_t v) { le::PutU16(m_b, m_at, v); m_at += 2; }
  void U32(std::uint32_t v) { le::PutU32(m_b, m_at, v); m_at += 4; }
  void U64(std::uint64_t v) { le::PutU64(m_b, m_at, v); m_at += 8; }
  void Bytes(const std::uint8_t* p, std::size_t n) {
    le::Check(m_b.size(), m_at, n);
    // memcpy must not be given a null pointer even for zero bytes, and an empty source may have
    // one.
    if (n) std::memcpy(m_b.data() + m_at, p, n);
    m_at += n;
  }
  // UTF-16 text, little-endian, checked once for the whole of it.
  void Text(const char16_t* p, std::size_t n) {
    le::Check(m_b.size(), m_at, 2 * n);
    std::uint8_t* out = m_b.data() + m_at;
    for (std::size_t i = 0; i < n; ++i) {
      // Low byte first whatever the machine's own order: U+2028 is stored as 28 20.
      out[2 * i] = static_cast<std::uint8_t>(p[i] & 0xFF);
      out[2 * i + 1] = static_cast<std::uint8_t>(p[i] >> 8);
    }
    m_at += 2 * n;
  }
  void Skip(std::size_t n) { le::Check(m_b.size(), m_at, n); m_at += n; }
  std::span<std::uint8_t> Rest() { return m_b.subspan(m_at); }
  // Returned by reference so that a helper which writes on its own, such as WriteTableRecords, can
  // hand back the new position.
  std::size_t& At() { return m_at; }
  std::span<std::uint8_t> All() { return m_b; }

private:
  std::span<std::uint8_t> m_b;
  std::size_t m_at = 0;
};

enum class CutKind { kBeforeTable, kRowEnd, kStoryEnd };
// pos is the number of characters in front of the cut, counted from the start of the whole story;
// WriteBlocks subtracts what has already been cut off.
struct Candidate {
  std::uint32_t pos;
  CutKind kind;
};

}  // namespace

// Strings come first because flags and size depend on them, and the size is worked out before the
// buffer is made. A section therefore has its layout in two places, the size terms and the
// writing, which must change together; the comparison at the end throws if they differ. Afterwards
// the story's text, runs and formats are empty.
void CStory::WriteBlock(std::vector<std::shared_ptr<TBlock>>* blocks) {
  CWpxImporter* im = m_importer;
  const std::uint32_t base = im ? im->m_blockFlags : blk::kBaseFlags;
  // The low half of the base word gives flags1 and the high half flags2. The masks let through
  // mainly format extensions; bits for sections that depend on content are set from the data
  // further down.
  std::uint16_t flags1 = static_cast<std::uint16_t>(base) & (blk::kCharFormatExt | blk::kCodePage | blk::kParaFormatExt |
                                                            blk::kCharRunExt | blk::kParaRunExt | blk::kFlags2);
  std::uint16_t flags2 = static_cast<std::uint16_t>(base >> 16) & blk::kParaFormatExt2;

  // A closing zero in the text is not counted, so "abc" with its zero gives n = 3; the block gets
  // its own terminator below.
  const bool terminated = !m_text.empty() && m_text.back() == u'\0';
  const std::size_t n = terminated ? m_text.size() - 1 : m_text.size();
  if (n > kMaxBlockCut) ThrowInternalError();

  // 1. The block's own strings.
  Atoms strings;
  std::vector<StoryParaFormat> paraFormats = m_paraFormats;
  // Bytes 36, 38 and 42 lie in the part written only with this flag, so without it their strings
  // would have no user. The ids are replaced in a copy, not in m_paraFormats.
  if (flags1 & blk::kParaFormatExt)
    for (StoryParaFormat& f : paraFormats)
      for (std::size_t at : {36, 38, 42}) le::PutU16(f, at, Intern(strings, im ? &im->m_objectTitles : nullptr, le::U16(f, at)));
  std::vector<RangeRecord> bookmarks = m_rangeRecords;
  for (RangeRecord& r : bookmarks) r.nameId = Intern(strings, m_bookmarkNames.get(), r.nameId);
  std::vector<RangeRecord> permissions;
  for (const auto& p : m_permissions)
    permissions.push_back(RangeRecord::Permission(
        p->m_start, p->m_end,
        p->m_editor > 0 ? Intern(strings, im ? &im->m_permissionEditors : nullptr, static_cast<std::uint32_t>(p->m_editor)) : 0));
  std::vector<std::uint16_t> revisionAuthors;
  // Parallel to m_revisions: the writing loop takes the author by the same index. The title,
  // comment and mark lists below work the same way.
  for (const RevisionRange& r : m_revisions) revisionAuthors.push_back(Intern(strings, im ? &im->m_authors : nullptr, r.author));
  std::vector<const NamedRange*> positions;
  std::vector<std::uint16_t> positionNames;
  for (const NamedRange& r : m_namedRanges)
    if (!(r.flags & (NamedRange::kReserved | NamedRange::kDropped))) {
      // These point into m_namedRanges, which must not change before they are written. Names are
      // added in the same step so that both lists keep one index.
      positions.push_back(&r);
      positionNames.push_back(Intern(strings, m_bookmarkNames.get(), r.name));
    }
  std::vector<std::uint16_t> tocTitles;
  for (const TocFieldRecord& t : m_tocFields) tocTitles.push_back(Intern(strings, m_texts.get(), t.titleId));
  std::vector<std::pair<std::uint16_t, std::uint16_t>> commentStrings;
  for (const CommentRange& c : m_comments)
    commentStrings.emplace_back(Intern(strings, im ? &im->m_authors : nullptr, c.authorId),
                                Intern(strings, im ? &im->m_commentTexts : nullptr, c.textId));
  for (const auto& o : m_objects) {
    // After this loop the atoms are ids in the block's strings. The flag keeps a second pass from
    // looking such an id up in the importer's tables.
    if (o->internFlags & CObject::kStringsInterned) continue;
    o->nameAtom = Intern(strings, im ? &im->m_objectNames : nullptr, o->nameAtom);
    o->descriptionAtom = Intern(strings, im ? &im->m_objectDescriptions : nullptr, o->descriptionAtom);
    o->titleAtom = Intern(strings, im ? &im->m_objectTitles : nullptr, o->titleAtom);
    o->internFlags |= CObject::kStringsInterned;
  }
  const bool hasTables = !m_tables.tables.empty();
  // Has to run before strings.Count() is read for the flags, as it can add strings of its own.
  if (hasTables && InternCellStrings(strings)) flags2 |= blk::kCellExt;
  std::vector<std::uint16_t> markStrings;
  for (const auto& item : m_fieldData.Items())
    markStrings.push_back(Intern(strings, im ? &im->m_objectTitles : nullptr, item->StringId()));

  // 2. Counts and flags.
  const std::uint16_t c1 = CheckedCount(m_charRuns.size()), c2 = CheckedCount(m_charFormats.size()),
                      c3 = CheckedCount(m_paraRuns.size()), c4 = CheckedCount(paraFormats.size()),
                      c5 = CheckedCount(m_objects.size()),
                      c7 = CheckedCount(hasTables ? m_tables.tableProps.size() : 0),
                      c8 = CheckedCount(m_fieldData.Items().size());
  if (!m_sectionRanges.empty()) flags1 |= blk::kSectionRanges;
  if (c5) flags1 |= blk::kObjectExt;
  if (hasTables) flags1 |= blk::kTablePropsExt | blk::kTables;
  if (!bookmarks.empty()) flags1 |= blk::kBookmarks;
  if (!permissions.empty()) flags1 |= blk::kPermissions;
  if (!m_revisions.empty()) flags1 |= blk::kRevisions;
  if (strings.Count()) flags1 |= blk::kStrings;
  if (!positions.empty()) flags2 |= blk::kNamedPositions;
  if (!m_tocFields.empty()) flags2 |= blk::kTocRanges;
  if (!m_comments.empty()) flags2 |= blk::kCommentRanges;
  if (!m_noteRefs.empty() || m_noteDataInline) flags2 |= blk::kNoteData;
  // Tested last, once flags2 is complete. The bit may also have come with the base word, and then
  // a zero flags2 is written too.
  if (flags2) flags1 |= blk::kFlags2;

  // 3. The size word.
  std::size_t cellCount = 0;
  // A 3 by 4 and a 2 by 2 table make 16 cells, which take 288 bytes at 18 each and another 320 in
  // the cell extension.
  for (const TableRecord& t : m_tables.tables) cellCount += std::size_t(t.rows) * t.columns;
  const std::uint64_t objectBytes = c5 ? TotalHostObjectRecordSize(im, m_objects) : 0;
  // Sizing settled whether a signature line keeps its picture; its extension says so.
  for (const auto& o : m_objects)
    if (o)
      o->objectFlags = static_cast<std::uint8_t>((o->flags & CObject::kSignaturePicture) ? o->objectFlags | CObject::kObjectFlag0
                                                                                        : o->objectFlags & ~CObject::kObjectFlag0);
  // The 18 bytes are the nine count words. Two character runs and one each of character format,
  // paragraph run and paragraph format, with nothing else, give 18 + 40 + 50 + 6 + 62 = 176. The
  // ull factors keep the products in 64 bits.
  std::uint64_t size = 18 + 20ull * c1 + 50ull * c2 + 6ull * c3 + 62ull * c4 + objectBytes + 28ull * c7 + m_fieldData.Total();
  if (flags1 & blk::kCharFormatExt) size += 80ull * c2;
  if (flags1 & blk::kCodePage) size += blk::kCodePageRecordSize;
  if (flags1 & blk::kParaFormatExt) size += 32ull * c4;
  if (flags1 & blk::kCharRunExt) size += 18ull * c1;
  if (flags1 & blk::kParaRunExt) size += 18ull * c3;
  if (flags1 & blk::kSectionRanges) size += 2 + 22ull * m_sectionRanges.size();
  if (flags1 & blk::kStrings) size += 2 + strings.Bytes();
  if (flags1 & blk::kObjectExt) size += 42ull * c5;
  if (flags1 & blk::kTablePropsExt) size += 52ull * c7;
  if (flags1 & blk::kTables) size += 2 + 12ull * m_tables.tables.size() + 18ull * cellCount;
  if (flags1 & blk::kBookmarks) size += 2 + 37ull * bookmarks.size();
  if (flags1 & blk::kPermissions) size += 2 + 37ull * permissions.size();
  if (flags1 & blk::kRevisions) size += 2 + 45ull * m_revisions.size();
  if (flags1 & blk::kFlags2) size += 2;
  if (flags2 & blk::kCellExt) size += 20ull * cellCount;
  if (flags2 & blk::kNamedPositions) size += 2 + 32ull * positions.size();
  if (flags2 & blk::kParaFormatExt2) size += 32ull * c4;
  if (flags2 & blk::kTocRanges) size += 2 + 49ull * m_tocFields.size();
  if (flags2 & blk::kCommentRanges) size += 2 + 47ull * m_comments.size();
  if (flags2 & blk::kNoteData) size += 2 + 43ull * m_noteRefs.size();
  // Leaves room for the head, the text with its zero and the size word, so that the whole block
  // still fits 32 bits.
  if (size > 0xFFFFFFFFull - 2 * (n + 1) - 8) ThrowInternalError();

  // 4. The block.
  auto block = std::make_shared<TBlock>();
  block->m_firstChar = m_writtenChars;
  block->m_lastChar = m_writtenChars + static_cast<std::uint32_t>(n);
  block->m_pendingAnchors = m_anchorCount;
  block->m_noteReferences = static_cast<std::uint32_t>(m_noteRefs.size());
  // The size word does not count itself or what comes before it: for n = 3, add 4 bytes of head, 8
  // of text and 4 of size word.
  const std::size_t total = static_cast<std::size_t>(size) + 2 * (n + 1) + 8;
  std::uint32_t resizeFlags = CSharedBuffer::kZeroTail;
  std::uint8_t* data = block->m_bytes.Resize(total, resizeFlags);
  BlockOut out(std::span<std::uint8_t>(data, total));

  // 5. Head, text, counts, then every array and section in block order.
  out.U32(static_cast<std::uint32_t>(n) | blk::kHeadUtf16);
  out.Text(m_text.data(), n);
  out.U16(0);
  out.U32(static_cast<std::uint32_t>(size));
  // The sixth count is always written as 0. The ninth word is flags1, which says what follows the
  // counted arrays.
  for (std::uint16_t c : {c1, c2, c3, c4, c5, std::uint16_t(0), c7, c8, flags1}) out.U16(c);
  for (const CharacterRun& r : m_charRuns) {
    out.U16(r.Format());
    out.U16(static_cast<std::uint16_t>(r.start));
    out.U16(static_cast<std::uint16_t>(r.length));
    // 2 + 2 + 2 + 14 make the 20 bytes of a run; its other 18 go to the kCharRunExt section.
    out.Bytes(r.tail.data() + 2, 14);
  }
  for (const StoryCharFormat& f : m_charFormats) out.Bytes(f.data(), 50);
  for (const ParagraphRun& r : m_paraRuns) {
    out.U16(r.format);
    out.U16(static_cast<std::uint16_t>(r.first));
    out.U16(static_cast<std::uint16_t>(r.last));
  }
  for (const StoryParaFormat& f : paraFormats) {
    out.Bytes(f.data(), 20);
    // A tab stop takes four bytes from offset 52 on. Its last three go here, and the first goes to
    // the kParaFormatExt2 section.
    for (std::size_t t = 0; t < blk::kTabStops; ++t) out.Bytes(f.data() + 52 + 4 * t + 1, 3);
  }
  if (c5) {
    std::span<std::uint8_t> rest = out.Rest();
    const std::size_t before = rest.size();
    for (const auto& o : m_objects) rest = WriteHostObjectRecord(im, rest, o.get(), 0);
    // The sizes were settled before the buffer was made, so records of another length would put
    // all later sections in the wrong place.
    if (before - rest.size() != objectBytes) ThrowInternalError();
    out.Skip(static_cast<std::size_t>(objectBytes));
  }
  if (hasTables)
    for (const Record80& p : m_tables.tableProps) out.Bytes(p.data(), 28);
  for (std::size_t i = 0; i < m_fieldData.Items().size(); ++i) {
    const std::size_t at = out.At();
    const auto bytes = m_fieldData.Items()[i]->Bytes();
    out.Bytes(bytes.data(), bytes.size());
    // The copied bytes hold the id from the importer's table; it is overwritten in place with the
    // block's own id.
    le::PutU16(out.All(), at + 3, markStrings[i]);
  }
  if (flags1 & blk::kCharFormatExt)
    for (const StoryCharFormat& f : m_charFormats) out.Bytes(f.data() + 50, 80);
  if (flags1 & blk::kCodePage) {
    out.Skip(16);
    out.U32(im ? im->m_codePageWord : 0);
  }
  if (flags1 & blk::kParaFormatExt)
    for (const StoryParaFormat& f : paraFormats) out.Bytes(f.data() + 20, 32);
  if (flags1 & blk::kCharRunExt)
    for (const CharacterRun& r : m_charRuns) out.Bytes(r.tail.data() + CharacterRun::kExt, 18);
  if (flags1 & blk::kParaRunExt)
    for (const ParagraphRun& r : m_paraRuns) out.Bytes(r.ext.data(), 18);
  if (flags1 & blk::kSectionRanges) {
    out.U16(CheckedCount(m_sectionRanges.size()));
    for (const StorySectionRange& s : m_sectionRanges) {
      out.U16(static_cast<std::uint16_t>(s.section));
      out.U16(static_cast<std::uint16_t>(s.first));
      out.U16(static_cast<std::uint16_t>(s.last));
      out.Skip(16);
    }
  }
  if (flags1 & blk::kStrings) {
    out.U16(CheckedCount(strings.Count()));
    // Serialize writes through the span and does not move the writer, so the Skip after it must
    // cover exactly the same bytes.
    strings.Serialize(out.Rest());
    out.Skip(strings.Bytes());
  }
  if (flags1 & blk::kObjectExt)
    for (const auto& o : m_objects) {
      out.Skip(8);
      out.U16(static_cast<std::uint16_t>(o->nameAtom));
      out.Skip(2);
      out.U32(o->extensionValues[0]);
      out.U32(o->extensionValues[1]);
      // Reads the flag set from kSignaturePicture after the sizing: a signature line without its
      // picture writes 1, other objects 0.
      out.U16(o->kind == CObject::kSignatureLine && !(o->objectFlags & CObject::kObjectFlag0) ? 1 : 0);
      out.U16(static_cast<std::uint16_t>(o->descriptionAtom));
      out.U16(static_cast<std::uint16_t>(o->titleAtom));
      out.Skip(16);
    }
  // The second part of the 80-byte record, whose first 28 bytes were written with the counted
  // arrays.
  if (flags1 & blk::kTablePropsExt)
    for (const Record80& p : m_tables.tableProps) out.Bytes(p.data() + 28, 52);
  if (flags1 & blk::kTables) {
    out.U16(CheckedCount(m_tables.tables.size()));
    out.At() = WriteTableRecords(out.All(), out.At());
  }
  const auto writeRanges = [&](const std::vector<RangeRecord>& ranges) {
    out.U16(CheckedCount(ranges.size()));
    for (const RangeRecord& r : ranges) {
      r.Write(out.Rest());
      out.Skip(RangeRecord::kSize);
    }
  };
  if (flags1 & blk::kBookmarks) writeRanges(bookmarks);
  if (flags1 & blk::kPermissions) writeRanges(permissions);
  if (flags1 & blk::kRevisions) {
    out.U16(CheckedCount(m_revisions.size()));
    for (std::size_t i = 0; i < m_revisions.size(); ++i) {
      const RevisionRange& r = m_revisions[i];
      // The fields add up to 4 + 4 + 4 + 4 + 1 + 2 + 8 + 2 + 16 = 45 bytes, the figure used in the
      // size.
      out.U32(r.start);
      out.U32(r.end);
      out.U32(0x000A0000);
      out.U32(0x0000FF00);
      out.U8(60);
      out.U16(revisionAuthors[i]);
      out.U64(r.date);
      out.U16(static_cast<std::uint16_t>(r.kind));
      out.Skip(16);
    }
  }
  if (flags1 & blk::kFlags2) out.U16(flags2);
  if (flags2 & blk::kCellExt)
    for (std::size_t i = 0; i < cellCount; ++i) {
      const CellRecord& c = m_tables.cells.at(i);
      out.U16(c.BlockString(1));
      out.U16(c.BlockString(2));
      out.Bytes(c.bytes.data() + CellRecord::kFlag, 16);
    }
  if (flags2 & blk::kNamedPositions) {
    out.U16(CheckedCount(positions.size()));
    for (std::size_t i = 0; i < positions.size(); ++i) {
      out.U32(positions[i]->start);
      // The skipped bytes are part of the record: 4 + 2 + 2 + 6 + 2 + 16 = 32.
      out.Skip(2);
      out.U16(static_cast<std::uint16_t>(positions[i]->flags2));
      out.Skip(6);
      out.U16(positionNames[i]);
      out.Skip(16);
    }
  }
  if (flags2 & blk::kParaFormatExt2)
    for (const StoryParaFormat& f : paraFormats) {
      out.U8(f[108]);
      for (std::size_t t = 0; t < blk::kTabStops; ++t) out.U8(f[52 + 4 * t]);
      out.Skip(17);
    }
  if (flags2 & blk::kTocRanges) {
    out.U16(CheckedCount(m_tocFields.size()));
    for (std::size_t i = 0; i < m_tocFields.size(); ++i) {
      const std::size_t at = out.At();
      out.U32(m_tocFields[i].start);
      out.U32(m_tocFields[i].end);
      out.Bytes(m_tocFields[i].settings.data(), 41);
      // Offset 27 falls inside the 41 settings bytes just copied, so the block's title id has to
      // be written after them.
      le::PutU16(out.All(), at + 27, tocTitles[i]);
    }
  }
  if (flags2 & blk::kCommentRanges) {
    out.U16(CheckedCount(m_comments.size()));
    for (std::size_t i = 0; i < m_comments.size(); ++i) {
      const CommentRange& c = m_comments[i];
      out.U32(c.start);
      out.U32(c.end);
      out.U16(static_cast<std::uint16_t>(c.ordinal));
      out.U16(c.parentId ? 1544 : 1032);
      out.U32(0x0000FF00);
      out.U8(30);
      out.U16(commentStrings[i].first);
      out.U64(c.orderKey);
      out.U16(commentStrings[i].second);
      out.Skip(18);
    }
  }
  if (flags2 & blk::kNoteData) {
    out.U16(CheckedCount(m_noteRefs.size()));
    for (const NoteReference& r : m_noteRefs) {
      const std::size_t at = out.At();
      out.Bytes(r.bytes.data(), NoteReference::kSize);
      // Set to zero because no data follows the header here; a reader steps from one note to the
      // next by this length.
      le::PutU32(out.All(), at + blk::kNoteDataSize, 0);
    }
  }
  if (out.At() != total) ThrowInternalError();

  block->m_objects = std::move(m_frames);
  // A moved-from vector has no promised content, so it is emptied explicitly. The frames now
  // belong to the block, and FinishBlockList lays them out later.
  m_frames.clear();
  blocks->push_back(std::move(block));
  m_text.clear();
  m_charRuns.clear();
  m_charFormats.clear();
  m_paraRuns.clear();
  m_paraFormats.clear();
  m_sectionRanges.clear();
  m_fieldData.Clear();
  // Carries the character count on, so that the next block's m_firstChar is this block's
  // m_lastChar.
  m_writtenChars += static_cast<std::uint32_t>(n);
  ++m_blockCount;
}

// Cuts pieces off the front while more than kBlockChars characters are left, writes each through a
// temporary story, and lets this story write the rest. Text and runs are not erased at each cut;
// `front` records how much of them is gone, and the Settle calls apply it.
void CStory::WriteBlocks(std::vector<std::shared_ptr<TBlock>>* blocks) {
  RenumberFields();
  m_blockCount = 0;
  if (TextLength() <= kBlockChars) {
    WriteBlock(blocks);
    return;
  }

  // Candidate cuts: before each outer table, at its row ends (or only at its end when it
  // holds nested tables, whose records cannot be shared between two blocks), and the end of
  // the story.
  std::vector<Candidate> candidates;
  {
    const auto& tc = m_tables;
    std::uint32_t prev = 0, listedFirst = 0, listedEnd = 0;
    bool listed = false;
    // Checked for all tables first, because the two lambdas below index the cells without a check.
    for (const TableRecord& t : tc.tables)
      if (t.firstCell >= tc.cells.size() || t.endCell == 0 || t.endCell > tc.cells.size() || t.columns == 0)
        ThrowInternalError();
    const auto firstOf = [&](const TableRecord& t) { return tc.cells[t.firstCell].First(); };
    const auto endOf = [&](const TableRecord& t) { return tc.cells[t.endCell - 1].Last(); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    spans.reserve(tc.tables.size());
    for (const TableRecord& t : tc.tables) spans.emplace_back(firstOf(t), endOf(t));
    const std::vector<bool> enclosesLater = EnclosesALaterSpan(spans);
    for (std::size_t i = 0; i < tc.tables.size(); ++i) {
      const TableRecord& t = tc.tables[i];
      const std::uint32_t first = firstOf(t), end = endOf(t);
      // Skips a table that lies inside the last one listed, so only outer tables offer cuts.
      if (listed && first >= listedFirst && end <= listedEnd) continue;
      listed = true;
      listedFirst = first;
      listedEnd = end;
      // With prev = 0 and a table starting at 51, the cut is 50. A table that starts right behind
      // the last candidate needs none, as that boundary is already listed.
      if (first > prev + 1) candidates.push_back({first - 1, CutKind::kBeforeTable});
      if (enclosesLater[i]) {
        candidates.push_back({end, CutKind::kRowEnd});
      } else {
        for (std::uint32_t row = 0; row < t.rows; ++row) {
          // With firstCell 10 and 3 columns, row 1 ends at cell 10 + 6 - 1 = 15.
          const std::size_t lastCell = t.firstCell + std::size_t(row + 1) * t.columns - 1;
          if (lastCell >= tc.cells.size()) ThrowInternalError();
          candidates.push_back({tc.cells[lastCell].Last(), CutKind::kRowEnd});
        }
      }
      prev = candidates.back().pos;
    }
    candidates.push_back({TextLength(), CutKind::kStoryEnd});
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.pos < b.pos; });
  }

  // Positions from here on are those of the story still to be written: behind `front` and,
  // for candidates, less the characters already cut off (the text's front).
  CutFront front;
  std::size_t nextCandidate = 0;
  const auto left = [&] { return static_cast<std::uint32_t>(m_text.size() - front.text); };
  // Whether the first run holding `pos` is in a field. The paragraph ends of one cut are
  // asked in order, so the search resumes behind the leading runs that end before the last
  // position asked: none of them can hold a later one.
  std::size_t fieldRun = 0;
  std::uint32_t fieldPos = 0;
  const auto fieldAt = [&](std::uint32_t pos) {
    if (pos < fieldPos) fieldRun = front.charRuns;
    fieldPos = pos;
    const auto endsBefore = [&](const CharacterRun& r) {
      return !r.length || front.RunStart(r.start) + r.length - 1 < pos;
    };
    while (fieldRun < m_charRuns.size() && endsBefore(m_charRuns[fieldRun])) ++fieldRun;
    for (std::size_t i = fieldRun; i < m_charRuns.size(); ++i) {
      const CharacterRun& r = m_charRuns[i];
      const std::uint32_t start = front.RunStart(r.start);
      if (r.length && start <= pos && pos <= start + r.length - 1) return r.FieldKind() != 0;
    }
    return false;
  };

  // Named ranges in start order leave for the pieces from the front, behind an index, with
  // their positions lowered once at the end: partitioning and lowering the whole list at
  // every cut made a story of many bookmarks quadratic. Any other order takes the per-cut move.
  std::vector<NamedRange> named;
  std::size_t namedFront = 0;
  std::uint32_t namedShift = 0;
  const auto byStart = [](const NamedRange& a, const NamedRange& b) { return a.start < b.start; };
  if (std::is_sorted(m_namedRanges.begin(), m_namedRanges.end(), byStart)) {
    named = std::move(m_namedRanges);
    // While `named` holds the ranges, the story's own list is empty, so the per-cut move finds
    // none to handle.
    m_namedRanges.clear();
    m_namedRangeIndex.Invalidate();
  }
  const auto restoreNamed = [&] {
    if (named.empty()) return;
    m_namedRanges.assign(std::make_move_iterator(named.begin() + static_cast<std::ptrdiff_t>(namedFront)),
                         std::make_move_iterator(named.end()));
    // Positions are lowered once by the sum of all cuts: after cuts of 40000 and 30000, a start of
    // 75000 becomes 5000.
    for (NamedRange& r : m_namedRanges) r.start -= namedShift;
    named.clear();
  };

  TableFront tableFront;
  bool runsGone = false;
  m_cutting = true;
  while (left() >= kBlockChars + 1) {
    // Every cut changes what positions are relative to, so the field search starts again at the
    // first run left.
    fieldRun = front.charRuns;
    fieldPos = 0;
    while (nextCandidate < candidates.size() && candidates[nextCandidate].pos == front.text) ++nextCandidate;
    if (nextCandidate == candidates.size())
      candidates.push_back({static_cast<std::uint32_t>(m_text.size()), CutKind::kStoryEnd});
    // A candidate at 70000 with 45000 characters already cut off is 25000 here.
    const Candidate first{candidates[nextCandidate].pos - static_cast<std::uint32_t>(front.text),
                          candidates[nextCandidate].kind};
    std::uint32_t cut = 0;
    bool lineBreakCut = false;
    // With a candidate this near, the piece is filled with as many as fit instead of being cut
    // short at the first.
    if (first.pos < 10000) {
      // The candidates are in order: the last one at or below the limit.
      for (std::size_t i = nextCandidate; i < candidates.size() && candidates[i].pos - front.text <= kBlockChars; ++i)
        cut = candidates[i].pos - static_cast<std::uint32_t>(front.text);
    } else if (first.kind == CutKind::kRowEnd) {
      // A row is not divided, so its end is taken even beyond kBlockChars, up to the hard limit.
      if (first.pos > kMaxBlockCut) ThrowInternalError();
      cut = first.pos;
    } else if (first.kind == CutKind::kBeforeTable && first.pos <= kBlockChars) {
      cut = first.pos;
    } else if (front.paraRuns < m_paraRuns.size() && front.ParaPos(m_paraRuns[front.paraRuns].last) > kBlockChars) {
      // The first paragraph left is itself longer than kBlockChars, so no earlier paragraph end
      // exists and its own end is tried.
      cut = front.ParaPos(m_paraRuns[front.paraRuns].last);
      if (cut >= 64001) {
        cut = 0;
        // Looks backwards from 64000 to 40001 for the last line break and turns it into a
        // paragraph end in the story's own text, so the piece closes properly without an added
        // character.
        for (std::uint32_t c = 64000; c > 40000; --c)
          if (c <= left() && m_text[front.text + c - 1] == blk::kLineBreak) {
            m_text[front.text + c - 1] = blk::kParagraphEnd;
            cut = c;
            break;
          }
        if (cut == 0) {
          cut = 64000;
          // No line break was found: the piece takes 64000 characters and gets a paragraph end the
          // story never had.
          lineBreakCut = true;
        }
      }
    } else {
      // Looks for a paragraph end outside a field. The first such end at or past kBlockChars is
      // taken, unless an end past the limit lies in a field and a good one was seen before it.
      // From 64000 on it falls back to the last end seen: with ends at 20000 and 63000 in fields
      // and the next at 66000, the cut is 63000.
      std::uint32_t lastGood = 0, prevEnd = 0;
      bool seenBeyond = false;
      for (std::size_t i = front.paraRuns; i < m_paraRuns.size(); ++i) {
        const std::uint32_t e = front.ParaPos(m_paraRuns[i].last);
        if (e >= first.pos && first.pos <= 64000) {
          cut = first.pos;
          break;
        }
        if (e >= 64000) {
          cut = lastGood ? lastGood : prevEnd;
          break;
        }
        const bool good = !fieldAt(e);
        if (e >= kBlockChars) {
          if (good) {
            cut = e;
            break;
          }
          if (!seenBeyond && lastGood) {
            cut = lastGood;
            break;
          }
          seenBeyond = true;
        } else if (good) {
          lastGood = e;
        }
        prevEnd = e;
      }
    }
    if (cut == 0 || cut > kMaxBlockCut) ThrowInternalError();

    // At most one character would be left for the next block, so the loop stops and the final
    // WriteBlock takes all of it.
    if (cut + 1 >= left()) break;

    CStory piece(m_importer, this);
    piece.m_kind = m_kind;
    // The piece continues the story's numbering, and its count comes back after WriteBlock. That
    // count includes an added paragraph end, while front.text advances by `cut` alone.
    piece.m_writtenChars = m_writtenChars;
    piece.m_noteDataInline = m_noteDataInline;
    piece.m_text.assign(m_text, front.text, cut);
    if (lineBreakCut) piece.m_text.push_back(blk::kParagraphEnd);
    TakeParagraphRuns(piece, cut, front);
    std::uint32_t firstField = 0, lastField = 0;
    TakeCharRuns(piece, cut, lineBreakCut, front, &firstField, &lastField);
    // Must be known before the next run is read: once the runs are used up, front.charRuns is no
    // longer a valid index.
    runsGone = front.charRuns == m_charRuns.size();
    if (firstField) {
      // A field that goes on in the next run is needed on both sides of the cut, so MoveRange is
      // told to keep it in the story as well.
      const bool keepLast = !runsGone && m_charRuns[front.charRuns].FieldId() == lastField;
      m_fieldData.MoveRange(piece.m_fieldData, firstField, lastField, keepLast);
    }
    MoveSectionRangesToChunk(piece, cut, runsGone, lineBreakCut);
    TakeTables(piece, cut, tableFront);
    MoveObjectsToChunk(piece, cut, runsGone);
    if (!named.empty()) {
      // What MoveObjectsToChunk does with the ranges: those starting at or before the bound
      // go to the piece, the rest come down by the cut (they start at or after it).
      const std::uint32_t bound = runsGone ? (cut > 1 ? cut - 1 : 0) : cut;
      const auto end = std::partition_point(named.begin() + static_cast<std::ptrdiff_t>(namedFront), named.end(),
                                            [&](const NamedRange& r) { return r.start - namedShift <= bound; });
      for (auto it = named.begin() + static_cast<std::ptrdiff_t>(namedFront); it != end; ++it) {
        piece.m_namedRanges.push_back(*it);
        piece.m_namedRanges.back().start -= namedShift;
      }
      namedFront = static_cast<std::size_t>(end - named.begin());
      namedShift += cut;
    }
    MovePermissionRangesToChunk(piece, cut);
    MoveRevisionRangesToChunk(piece, cut);
    MoveTocFieldRecordsToChunk(piece, cut);
    MoveCommentRangesToChunk(piece, cut);
    MoveNoteReferencesToChunk(piece, cut);
    MoveRangeRecordsToChunk(piece, cut);
    piece.m_anchorCount = CountAnchorChars(piece.m_text);
    // The smaller of the two is subtracted so that the unsigned count cannot wrap.
    m_anchorCount -= std::min(m_anchorCount, piece.m_anchorCount);
    front.text += cut;
    front.Advance(cut);
    while (nextCandidate < candidates.size() && candidates[nextCandidate].pos <= front.text) ++nextCandidate;
    // Runs already cut off go once they are as many as the runs left, so that the story
    // gives their memory back as it is written, at a cost that stays linear.
    if (2 * (front.paraRuns + front.charRuns) >= m_paraRuns.size() + m_charRuns.size()) {
      // The runs are settled with the old front before its run counters and shift are cleared.
      // front.text stays, since the text itself is not erased until the loop ends.
      SettleParagraphRuns(front);
      SettleCharRuns(front);
      front.paraRuns = front.charRuns = 0;
      front.shift = 0;
    }

    piece.WriteBlock(blocks);
    m_writtenChars = piece.m_writtenChars;
    // piece.WriteBlock raised the piece's own counter, so the story counts the block here.
    ++m_blockCount;
    if (runsGone) break;
  }
  // Done once after the loop, as erasing the front at every cut would move the remaining text each
  // time. From here on all positions are relative to the new start, as WriteBlock expects.
  m_text.erase(0, front.text);
  SettleParagraphRuns(front);
  SettleCharRuns(front);
  SettleTables(tableFront);
  restoreNamed();
  m_cutting = false;
  // A piece that took the story's last character run ended the story.
  if (!runsGone) WriteBlock(blocks);
}

}  // namespace ql

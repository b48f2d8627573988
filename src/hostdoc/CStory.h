// CStory.h - the story under construction on import: the UTF-16 text of one body, note,
// header, footer, comment or text-frame story with everything anchored in it, kept in the
// host's record forms. The importer appends to it, edits it, runs the end-of-story passes
// and has it written as text blocks; long stories are cut through chunk stories.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hostdoc/Atoms.h"
#include "hostdoc/CommentRangeIndex.h"
#include "hostdoc/CRangePermission.h"
#include "hostdoc/DataItem.h"
#include "hostdoc/FormatIndex.h"
#include "hostdoc/NamedRangeIndex.h"
#include "hostdoc/RangeRecord.h"
#include "hostdoc/RecordLists.h"
#include "hostdoc/StoryRecords.h"
#include "hostdoc/TBlock.h"

namespace ql {

class CFIShape;
class CObject;
class CStory;
class CTable;
class CWpxImporter;

// The tables of a story: the one being read and the records the table reader keeps.
struct TableContext {
  CWpxImporter* importer = nullptr;
  CStory* story = nullptr;
  CTable* current = nullptr;     // the innermost table being read
  std::shared_ptr<CTable> root;  // the outermost table being read
  std::uint64_t cleared = 0;
  std::uint32_t depth = 0;       // tables open
  std::uint32_t flags = 0;       // of the tables of the nest that have ended
  std::uint32_t afterTable = 0;  // story length when a table last ended, 0 when text followed
  std::vector<TableRecord> tables;
  std::vector<CellRecord> cells;  // row by row, rows x columns per table
  std::vector<Record80> tableProps;
  Record80Index tablePropsIndex;  // over tableProps, for the table import
};

class CStory {
public:
  // Positions move only within a block's u16 range: a story is cut or capped at this many
  // characters so the terminator still has a u16 position.
  static constexpr std::uint32_t kMaxBlockCut = 65534;
  static constexpr std::uint32_t kBlockChars = 20000;

  explicit CStory(CWpxImporter* importer, const CStory* parent = nullptr);
  CStory(const CStory&) = delete;
  CStory& operator=(const CStory&) = delete;
  ~CStory();

  // Appending.
  void AppendParagraph(ParagraphRun run, const StoryParaFormat& format);
  bool AppendCharRun(CharacterRun run);
  bool AppendTerminator();
  // The 1-based number of the character format, appended when it is new and add is set; 0
  // when it is new and not added.
  std::uint16_t CharFormatNumber(const StoryCharFormat& format, bool add);
  // The format tables are edited directly too: an edit that keeps a table's size and
  // storage (a record changed in place, a table cleared and filled again) must be followed
  // by this, so that the lookups above read the tables again.
  void InvalidateFormatIndexes() noexcept;

  // The format-usage map and compaction.
  std::vector<std::uint32_t>& ClearFormatMap(std::uint32_t count);
  void ReleaseFormatMap() noexcept;
  void RemoveParagraphFormat(std::uint16_t index);
  void RemoveCharFormat(std::uint16_t index);
  void CompactParagraphFormats(bool changed);
  void CompactCharFormats(bool changed);
  void CompactTablePropertyRecords();

  // Tables in the block.
  std::size_t WriteTableRecords(std::span<std::uint8_t> out, std::size_t at) const;
  bool InternCellStrings(Atoms& blockStrings);

  // Editing.
  void DeleteRange(std::uint32_t first, std::uint32_t last, std::uint8_t options, std::uint32_t fieldId);
  // Many deletions at once, each at the positions the story has after the ones before it:
  // from DeferDeletions on, DeleteRange moves the table being read at once and keeps the rest
  // of the deletion, and ApplyDeferredDeletions takes every kept one out of the text and the
  // lists in one walk, with the result of deleting them one by one. In between, nothing but
  // the table being read may be looked at. DeferDeletions is false when deletions are being
  // kept already: the caller that began it ends it.
  bool DeferDeletions() noexcept;
  void ApplyDeferredDeletions();
  std::uint32_t FindFieldRunRange(std::uint32_t fieldId, std::uint32_t* lastRun, std::uint32_t* start,
                                  std::uint32_t* end) const;
  bool RemoveFieldFromRuns(std::uint32_t fieldId, bool dropEmpty);
  void RemoveMark(std::uint32_t fieldId);
  std::uint32_t RenumberFields();
  void SetRunColourInRange(std::uint32_t first, std::uint32_t last);
  void ClearRunFieldsInRange(std::uint32_t first, std::uint32_t last);
  void Truncate();

  // Moving a story's leading chunk, characters 1..P, into a chunk story.
  void MoveParagraphRunsToChunk(CStory& chunk, std::uint32_t p, bool lineBreakCut);
  bool MoveCharRunsToChunk(CStory& chunk, std::uint32_t p, bool lineBreakCut, std::uint32_t* firstField,
                           std::uint32_t* lastField);
  void MoveSectionRangesToChunk(CStory& chunk, std::uint32_t p, bool storyRunsGone, bool lineBreakCut);
  void MoveTablesToChunk(CStory& chunk, std::uint32_t p);
  void MoveObjectsToChunk(CStory& chunk, std::uint32_t p, bool storyRunsGone);
  void MovePermissionRangesToChunk(CStory& chunk, std::uint32_t p);
  void MoveRevisionRangesToChunk(CStory& chunk, std::uint32_t p);
  void MoveTocFieldRecordsToChunk(CStory& chunk, std::uint32_t p);
  void MoveCommentRangesToChunk(CStory& chunk, std::uint32_t p);
  void MoveNoteReferencesToChunk(CStory& chunk, std::uint32_t p);
  // Bookmark range records kept for the story's own blocks.
  void MoveRangeRecordsToChunk(CStory& chunk, std::uint32_t p);

  // Range records and the end-of-story passes.
  NamedRange* FindNamedRange(std::uint32_t id);
  bool InsertRangeRecord(const RangeRecord& record);
  void ConvertBookmarks();
  bool RenameNamedRange(std::uint32_t name, std::uint32_t newName);
  void ResolveNameRefs();
  void BeginPermissionRange(std::uint32_t id, std::int32_t editor, std::int32_t firstColumn, std::uint32_t lastColumn);
  void FinishPermissionRanges();
  void AddRevisionRange(const RevisionRange& range);
  std::uint32_t FinishRevisionRanges(std::uint32_t first, std::uint32_t last, std::uint32_t valueA,
                                     std::uint32_t valueB, std::uint32_t startIndex);
  void MergeRevisionRanges();
  // Table rows close the revision ranges of their cells, row by row, each from the start of the
  // list; these let a row begin behind the ranges no row at or after `position` can close.
  // RevisionScanStart gives the index a row whose cells begin and end at or after `position`
  // may start from; SettleRevisionRanges, after a row, moves it over the ranges that begin
  // before `position`, where every later row begins, and are closed or end at or before it.
  std::uint32_t RevisionScanStart(std::uint32_t position);
  void SettleRevisionRanges(std::uint32_t position);
  // The first comment range of the id (a CommentKey), or null.
  CommentRange* FindCommentRange(std::uint32_t commentId);
  void InsertCommentRange(std::size_t index, const CommentRange& range);
  void RemoveCommentRange(std::size_t index);
  bool ResolveCommentParent(CommentRange& range);
  void ResolveCommentNesting();

  // Writing blocks.
  void WriteBlock(std::vector<std::shared_ptr<TBlock>>* blocks);
  void WriteBlocks(std::vector<std::shared_ptr<TBlock>>* blocks);

  std::uint32_t TextLength() const noexcept { return static_cast<std::uint32_t>(m_text.size()); }

  CWpxImporter* m_importer = nullptr;
  std::uint32_t m_kind = 0;
  std::uint32_t m_paragraphEnd = 0;
  std::uint32_t m_runEnd = 0;
  std::uint32_t m_sectionEnd = 0;
  std::uint32_t m_rangeEnd = 0;
  std::uint32_t m_mapUseCount = 0;
  std::uint32_t m_blockCount = 0;
  std::uint32_t m_writtenChars = 0;
  std::uint32_t m_anchorCount = 0;
  std::u16string m_text;
  std::vector<ParagraphRun> m_paraRuns;
  std::vector<StoryParaFormat> m_paraFormats;
  std::vector<CharacterRun> m_charRuns;
  std::vector<StoryCharFormat> m_charFormats;
  DataItemList m_fieldData;
  std::vector<StorySectionRange> m_sectionRanges;
  std::vector<std::shared_ptr<CObject>> m_objects;
  std::vector<std::shared_ptr<CFIShape>> m_frames;
  std::vector<NamedRange> m_namedRanges;
  NamedRangeIndex m_namedRangeIndex;  // over m_namedRanges: invalidate it after erasing from them
  std::shared_ptr<Atoms> m_bookmarkNames;
  std::shared_ptr<Atoms> m_texts;
  std::vector<RangeRecord> m_rangeRecords;
  std::vector<std::uint32_t> m_formatMap;
  TableContext m_tables;
  std::vector<std::shared_ptr<CRangePermission>> m_permissions;
  std::vector<RevisionRange> m_revisions;
  std::vector<TocFieldRecord> m_tocFields;
  std::vector<NameRefPair> m_nameRefs;
  std::vector<CommentRange> m_comments;
  std::size_t m_commentWindowFirst = 0;  // the part of m_comments the comment passes search
  std::size_t m_commentWindowEnd = 0;
  CommentRangeIndex m_commentIndex;  // over m_comments: invalidated with every reset of the window
  std::vector<NoteReference> m_noteRefs;
  std::uint32_t m_noteMark = 0;  // of a note story: its first w:footnoteRef's position, 0 none
  bool m_hasRevisions = false;
  bool m_importerFlag = false;
  bool m_noteDataInline = false;
  bool m_cutting = false;
  bool m_hasFieldMark = false;  // a field-mark run was written: its widths are clamped at commit

private:
  // The parts of a deletion, in the order a single one goes through them.
  static constexpr std::uint32_t kTextStep = 0x1, kParagraphStep = 0x2, kCharacterStep = 0x4, kOtherListSteps = 0x8,
                                 kTableStep = 0x10, kAllDeletionSteps = 0x1F;
  struct DeferredDeletion {
    std::uint32_t first = 0, last = 0, fieldId = 0;
    std::uint8_t options = 0;
  };

  // Every range before `index` begins before `bound` and is closed or ends at or before it: a
  // row within [bound, ...) passes over them untouched. Whatever inserts a range before it, or
  // removes, moves or reopens ranges, forgets it.
  struct RevisionScan {
    std::uint32_t index = 0, bound = 0;
  };
  RevisionScan m_revisionScan;
  void ForgetRevisionScan() { m_revisionScan = {}; }

  void DeleteSteps(std::uint32_t first, std::uint32_t last, std::uint8_t options, std::uint32_t fieldId,
                   std::uint32_t steps);
  void AdjustTableForDeletion(std::uint32_t first, std::uint32_t last, std::uint32_t fieldId);
  void DeferDeletion(std::uint32_t first, std::uint32_t last, std::uint8_t options, std::uint32_t fieldId);
  void MakeDeferredDeletions();
  void DeleteDeferredText(const std::vector<DeferredDeletion>& all);
  // False, having changed nothing, when the runs are not in the order the walk needs.
  bool DeleteDeferredParagraphRuns(const std::vector<DeferredDeletion>& all);
  bool DeleteDeferredCharRuns(const std::vector<DeferredDeletion>& all);

  std::vector<DeferredDeletion> m_deferred;
  std::uint32_t m_deferredLength = 0;  // the text's length once the deferred deletions are made
  bool m_deferring = false;

  // The front of the story that WriteBlocks has cut off into chunks but not yet erased: the
  // characters and paragraph and character runs behind which the story now begins, and how far
  // the positions of the runs left behind have still to come down. Erasing and lowering once,
  // when the cutting ends, keeps the cutting of a long story linear in its length.
  struct CutFront {
    std::size_t text = 0;
    std::size_t paraRuns = 0;
    std::size_t charRuns = 0;
    std::uint32_t shift = 0;
    bool cut = false;

    std::uint32_t ParaPos(std::uint32_t v) const noexcept { return v > shift ? v - shift : 0; }
    // A run's start never comes down below 1 once the story has been cut.
    std::uint32_t RunStart(std::uint32_t v) const noexcept { return cut ? std::max<std::uint32_t>(ParaPos(v), 1) : v; }
    void Advance(std::uint32_t p) noexcept {
      shift += p;
      cut = true;
    }
  };

  // Copy the runs of characters 1..p behind the front into the chunk and move the front past
  // them; the story's positions come down only when settled.
  void TakeParagraphRuns(CStory& chunk, std::uint32_t p, CutFront& front);
  void TakeCharRuns(CStory& chunk, std::uint32_t p, bool lineBreakCut, CutFront& front, std::uint32_t* firstField,
                    std::uint32_t* lastField);
  void SettleParagraphRuns(const CutFront& front);
  void SettleCharRuns(const CutFront& front);

  // The table records WriteBlocks has cut off but not yet erased. Records in position order
  // leave for the chunks from the front, and the cells left behind come down (and the
  // property records are compacted) once, when the cutting ends: copying and lowering every
  // record left at every cut made a long table quadratic. Any other order takes the per-cut
  // move.
  struct TableFront {
    std::size_t tables = 0;    // the records before this one have gone to chunks
    std::uint32_t shift = 0;   // how far the positions of the cells left have still to come down
    bool owed = false;         // a cut has been taken from the front: settling is due
    bool perCut = false;       // the records are moved at each cut
    std::vector<std::uint32_t> laterLeast;  // per record: the least first or last position from it on
  };
  // Moves into the chunk what MoveTablesToChunk would, from behind the front when the records
  // allow it.
  void TakeTables(CStory& chunk, std::uint32_t p, TableFront& front);
  void SettleTables(TableFront& front);
  void ResetCommentWindow() noexcept;

  FormatIndex<std::tuple_size_v<StoryParaFormat>> m_paraFormatIndex;
  FormatIndex<std::tuple_size_v<StoryCharFormat>> m_charFormatIndex;
};

// Resets the 32-byte extension of a paragraph format: kind 1, automatic border colour, no
// shading.
void ResetParagraphFormatExt(StoryParaFormat& format);

// An anchor character: U+FDD0 to U+FDEF, U+FFFE or U+FFFF.
constexpr bool IsAnchorChar(char16_t c) noexcept { return (c >= 0xFDD0 && c <= 0xFDEF) || c >= 0xFFFE; }
// The anchor characters of a text, counted without a branch per character: whole stories are
// counted when they are cut into blocks.
inline std::uint32_t CountAnchorChars(std::u16string_view text) noexcept {
  std::uint32_t n = 0;
  for (const char16_t c : text) {
    const auto d = static_cast<std::uint16_t>(c - 0xFDD0);  // the anchors lie at 0..0x1F and 0x22E..0x22F
    n += static_cast<std::uint32_t>(d < 0x20) + static_cast<std::uint32_t>(d >= 0x22E && d <= 0x22F);
  }
  return n;
}

}  // namespace ql

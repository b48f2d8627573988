// FormFieldResults.cpp - the end of a form field's result. The result is the story text from
// the importer's field start (exclusive) to its field separator (the result end); deletions
// move both while result-state bit 0x2 is set. The cell ends met while the result was
// collected are the importer's field positions.
#include "import/core/FormFieldResults.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "frame/Errors.h"
#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CTable.h"
#include "import/core/ContentPass.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/FontSelection.h"
#include "import/core/TextFlow.h"
#include "platform/VariantDate.h"

namespace ql {
namespace {

// Creates the host's records for text, date, check-box and drop-down form fields, and settles
// their result text when the field ends. A Begin method opens a record and notes the text length
// as the result start; the matching End method flushes the run, takes the text length as the
// result end, moves it back over cell ends and line feeds, settles the U+0002 placeholder and
// resets the shared state. That state lives in the importer and holds one form record at a time,
// so a Begin does nothing while a record is current. ClampFieldWidths stands apart and narrows
// field widths inside text blocks.
constexpr char16_t kFieldMark = 0x0002;
constexpr char16_t kEnSpace = 0x2002;
constexpr char16_t kLineFeed = 0x000A;
constexpr std::uint32_t kResultDefault = 567;
constexpr std::uint32_t kSystemDefaultLanguage = 0x0800;
// ClampBlockFieldWidths finds the width at the same offset 11 of a block's run extension, so the
// two must change together.
constexpr std::size_t kRunWidth = CharacterRun::kExt + 11;
constexpr std::size_t kRunLanguage = CharacterRun::kExt + 4;

CStory& Story(CWpxImporter& importer) { return *importer.m_story; }
// With start 10 and end 13 the result is positions 11 to 13, which are m_text[10] to m_text[12].
// So m_text[start] is the first character of the result, and start equal to end means that there
// is none.
std::uint32_t& ResultStart(CWpxImporter& importer) { return importer.m_fieldStart; }
std::uint32_t& ResultEnd(CWpxImporter& importer) { return importer.m_fieldSeparator; }

// The character at a 1-based position, or 0 outside the text.
char16_t At(const CStory& story, std::uint32_t position) {
  // No mark looked for here is 0, so comparisons outside the text simply fail.
  return position >= 1 && position <= story.TextLength() ? story.m_text[position - 1] : 0;
}

// The first run of the current record, or null.
CharacterRun* FirstRun(CWpxImporter& importer) {
  CStory& story = Story(importer);
  std::uint32_t lastRun = 0, start = 0, end = 0;
  // Run numbers are 1-based and 0 means none. The pointer returned goes into the story's run list,
  // so it has to be used before the runs change.
  const std::uint32_t first = story.FindFieldRunRange(importer.m_fieldRecord.id, &lastRun, &start, &end);
  return first != 0 ? &story.m_charRuns[first - 1] : nullptr;
}

// The story's current table cell while a table is being read.
const TableCell* CurrentCell(CWpxImporter& importer) {
  CTable* table = Story(importer).m_tables.current;
  return table && (table->m_flags & tbl::kCellOpen) ? table->CurrentCell() : nullptr;
}

// The result-state word, the cell ends, positions, width, glyphs, the form-field data and
// the current record go back to their start values.
void ResetResultState(CWpxImporter& importer) {
  FieldRecordState& record = importer.m_fieldRecord;
  record.formDataRead = false;
  record.formData.Reset();
  record.checkedGlyph = record.uncheckedGlyph = 0;
  record.displayWidth = kResultDefault;
  record.ClearCurrent();
  importer.m_fieldPositions.clear();
  importer.m_fieldStart = importer.m_fieldSeparator = 0;
  importer.m_fieldState = 0;
}

// The steps every end begins with; false when no record is current (the state is reset).
// empty tells whether the field has a result at all.
bool BeginResultEnd(CWpxImporter& importer, bool& empty) {
  // The tests below look at the last run and the text length, so pending text must have its run
  // first.
  FlushRunFormat(importer, 0);
  FieldRecordState& record = importer.m_fieldRecord;
  if (record.id == 0) {
    ResetResultState(importer);
    return false;
  }
  CStory& story = Story(importer);
  record.displayWidth = kResultDefault;
  std::uint32_t& end = ResultEnd(importer);
  end = story.TextLength();
  // No result means no runs, a last run that belongs to something else, or no text added since the
  // start.
  empty = story.m_charRuns.empty() || story.m_charRuns.back().FieldId() != record.id || end == ResultStart(importer);
  // Cell ends the result ran over, back from its end, leave the field.
  std::vector<std::uint32_t>& cellEnds = importer.m_fieldPositions;
  // With start 10, end 15 and cell ends 12, 14 and 15, the end goes back to 14, then to 13 because
  // 14 is a cell end too, and stops there because 13 is not. Positions 14 and 15 lose the field
  // but stay in the text.
  if (!cellEnds.empty() && cellEnds.back() == end) {
    std::uint32_t newEnd = end - 1;
    for (std::size_t i = cellEnds.size() - 1; i > 0 && cellEnds[i - 1] == newEnd && newEnd > ResultStart(importer); --i)
      --newEnd;
    // FinishTextResult and EndDropDown add no placeholder to an empty result once this bit is set.
    importer.m_fieldState |= FieldRecordState::kEndMovedBack;
    story.ClearRunFieldsInRange(newEnd + 1, end);
    end = newEnd;
  }
  cellEnds.clear();
  // One line feed at the end is released inside an open table cell, and only if it lies in that
  // cell and not before its first position.
  if (end > ResultStart(importer) && At(story, end) == kLineFeed) {
    const TableCell* cell = CurrentCell(importer);
    if (cell && end >= cell->First()) {
      story.ClearRunFieldsInRange(end, end);
      --end;
      importer.m_fieldState |= FieldRecordState::kEndMovedBack;
    }
  }
  return true;
}

// Trailing line feeds of the result leave the field.
void TrimTrailingLineFeeds(CWpxImporter& importer) {
  CStory& story = Story(importer);
  std::uint32_t& end = ResultEnd(importer);
  while (end > ResultStart(importer) && At(story, end) == kLineFeed) {
    // The line feed itself stays in the story; only its run stops belonging to the field.
    story.ClearRunFieldsInRange(end, end);
    --end;
  }
}

// A placeholder written at the result start stays only when it is the whole result.
void ApplyPlaceholderRule(CWpxImporter& importer) {
  if (!(importer.m_fieldState & FieldRecordState::kPlaceholderWritten)) return;
  // With start 10 and end 14, the mark at 11 goes and the three characters after it move up. With
  // end 11 the mark is the whole result and stays.
  const std::uint32_t at = ResultStart(importer) + 1;
  if (ResultEnd(importer) > at && At(Story(importer), at) == kFieldMark) Story(importer).DeleteRange(at, at, 0, 0);
}

// A placeholder for a result that has none: U+0002 carrying the record.
void AppendPlaceholder(CWpxImporter& importer) {
  AppendFieldMark(importer);
  ResultEnd(importer) = Story(importer).TextLength();
  importer.m_fieldState |= FieldRecordState::kPlaceholderWritten;
}

// The text form field's steps after the common ones (and the date's own).
void FinishTextResult(CWpxImporter& importer, bool empty) {
  CStory& story = Story(importer);
  std::uint32_t& state = importer.m_fieldState;
  if (empty && !(state & FieldRecordState::kEndMovedBack)) AppendPlaceholder(importer);

  // A result of en spaces only is the host's empty field of that width.
  const std::uint32_t start = ResultStart(importer);
  // The state bit alone does not show that the mark is still there, so the character is checked as
  // well.
  const bool placeholder = (state & FieldRecordState::kPlaceholderWritten) && At(story, start + 1) == kFieldMark;
  // The placeholder is not counted as a space. With start 10, the mark at 11 and end 16, there are
  // five spaces, at 12 to 16, and they are deleted.
  const std::uint32_t from = start + (placeholder ? 1 : 0);
  std::uint32_t spaces = 0;
  bool allSpaces = ResultEnd(importer) > from;
  for (std::uint32_t p = from + 1; allSpaces && p <= ResultEnd(importer); ++p) allSpaces = At(story, p) == kEnSpace;
  if (allSpaces) {
    spaces = ResultEnd(importer) - from;
    if (placeholder) {
      story.DeleteRange(from + 1, ResultEnd(importer), 0, 0);
    } else {
      // Without a placeholder the first en space becomes the mark, and the others, from start + 2
      // on, are deleted.
      story.m_text[start] = kFieldMark;
      state |= FieldRecordState::kPlaceholderWritten;
      if (spaces > 1) story.DeleteRange(start + 2, ResultEnd(importer), 0, 0);
    }
    ResultEnd(importer) = start + 1;
    story.m_hasFieldMark = true;
    // Looked up after the deletions, because these can change the runs.
    if (CharacterRun* run = FirstRun(importer)) {
      const std::uint16_t format = run->Format();
      std::int32_t height = 0;
      if (format >= 1 && format <= story.m_charFormats.size())
        height = static_cast<std::int16_t>(le::U16(story.m_charFormats[format - 1], FontRecord::kHeight));
      // Half the height counts as the width of one space: height 240 and five spaces give 600. A
      // negative height counts by its size, and height 0 leaves the width alone.
      if (height != 0) {
        // The host keeps the width in 16 bits.
        const std::uint64_t width = static_cast<std::uint64_t>(std::abs(height) / 2) * spaces;
        le::PutU16(run->tail, kRunWidth, static_cast<std::uint16_t>(std::min<std::uint64_t>(width, 0xFFFF)));
      }
    }
  }

  // The placeholder is dropped here only if at least one character stands between it and the line
  // feed, hence start + 3. With just the mark and the line feed, the mark stays as the visible
  // result.
  if (story.m_tables.current && !(state & FieldRecordState::kEndMovedBack) && ResultEnd(importer) > start &&
      At(story, ResultEnd(importer)) == kLineFeed) {
    // The field ends a line inside a table: its placeholder is settled at the cell end.
    if ((state & FieldRecordState::kPlaceholderWritten) && ResultEnd(importer) >= start + 3 &&
        At(story, start + 1) == kFieldMark)
      story.DeleteRange(start + 1, start + 1, 0, 0);
    // There is room for one pending id only, so an earlier one is dropped first. The id is noted
    // before the reset below, because EndPendingPlaceholderAtCellEnd needs it to find the field's
    // runs again.
    DropPendingPlaceholder(importer);
    importer.m_fieldRecord.pendingPlaceholder = importer.m_fieldRecord.id;
  } else {
    ApplyPlaceholderRule(importer);
  }
  ResetResultState(importer);
}

// The field's first run's language, or the system default.
std::uint32_t ResultLanguage(CWpxImporter& importer) {
  const CharacterRun* run = FirstRun(importer);
  const std::uint16_t language = run ? le::U16(run->tail, kRunLanguage) : 0;
  return language != 0 ? language : kSystemDefaultLanguage;
}

// Units go in low byte first and without a terminator; callers add U+0000 themselves.
void PutUnits(std::vector<std::uint8_t>& data, std::u16string_view units) {
  for (const char16_t c : units) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

// The inner width of the innermost cell of the block's tables that holds the position: the
// cell's width less its left and right margins and spacings; -1 outside every cell.
std::int64_t CellInnerWidth(const TextBlockView& view, std::uint32_t position) {
  if (!(view.Flags1() & blk::kTables)) return -1;
  const auto tables = view.Records(BlockSection::kTables);
  const auto props = view.Records(BlockSection::kTableProps);
  std::int64_t width = -1;
  // The smallest span seen so far. For position 12, a cell of 10 to 20 has span 10 and wins over
  // an outer cell of 1 to 50 with span 49; at equal spans the earlier cell stays.
  std::uint32_t span = 0xFFFFFFFF;
  std::size_t at = 0;
  for (std::uint32_t t = 0; t < view.Section(BlockSection::kTables).count; ++t) {
    if (at + blk::kTableHeadSize > tables.size()) break;
    // The head holds two counts whose product is the number of cell records that follow it. The
    // offset moves past every cell, also a skipped one, because the next table's head comes right
    // after the last.
    const std::uint32_t cells = std::uint32_t(le::U16(tables, at)) * le::U16(tables, at + 2);
    at += blk::kTableHeadSize;
    for (std::uint32_t c = 0; c < cells && at + blk::kCellSize <= tables.size(); ++c, at += blk::kCellSize) {
      const auto cell = tables.subspan(at, blk::kCellSize);
      const std::uint16_t first = le::U16(cell, 0), last = le::U16(cell, 2);
      if (first > last || position < first || position > last || std::uint32_t(last - first) >= span) continue;
      span = last - first;
      width = le::U32(cell, 8);
      // The index is 1-based, and 0 means that the cell has no properties, in which case its full
      // width counts.
      const std::uint16_t index = le::U16(cell, 12);
      if (index != 0 && std::size_t(index) * blk::kTablePropsSize <= props.size()) {
        const auto p = props.subspan((index - 1u) * blk::kTablePropsSize, blk::kTablePropsSize);
        // Subtracts the four signed 16-bit values at offsets 0, 4, 8 and 12.
        for (const std::size_t side : {0u, 2u, 4u, 6u}) width -= le::I16(p, 2 * side);
      }
    }
  }
  return width;
}

void ClampBlockFieldWidths(const TextBlockView& view, std::int64_t maximum, std::int64_t twoPixels) {
  // Widths are stored in the run extensions and the marks are searched in two-byte text, so a
  // block without either is left as it is.
  if (!(view.Flags1() & blk::kCharRunExt) || view.Width() != 2) return;
  const auto runs = view.Records(BlockSection::kCharRuns);
  const auto exts = view.Records(BlockSection::kCharRunExt);
  const auto paraRuns = view.Records(BlockSection::kParaRuns);
  const auto paraFormats = view.Records(BlockSection::kParaFormats);
  const std::u16string_view text = view.Text();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kFieldMark) continue;
    const std::uint32_t position = static_cast<std::uint32_t>(i + 1);
    std::size_t run = SIZE_MAX;
    // Run starts are 1-based: start 5 with length 3 covers positions 5 to 7. Runs of length 0
    // cover nothing.
    for (std::size_t r = 0; (r + 1) * blk::kCharRunSize <= runs.size(); ++r) {
      const std::uint32_t start = le::U16(runs, r * blk::kCharRunSize + 2), length = le::U16(runs, r * blk::kCharRunSize + 4);
      if (length != 0 && start <= position && position < start + length) {
        run = r;
        break;
      }
    }
    // Extension records go by the same index as the runs, and a run beyond them has no width to
    // change.
    if (run == SIZE_MAX || (run + 1) * blk::kCharRunExtSize > exts.size()) continue;
    std::span<const std::uint8_t> format;
    for (std::size_t at = 0; at + blk::kParaRunSize <= paraRuns.size(); at += blk::kParaRunSize) {
      const std::uint16_t index = le::U16(paraRuns, at), first = le::U16(paraRuns, at + 2), last = le::U16(paraRuns, at + 4);
      if (position < first || position > last) continue;
      if (index != 0 && std::size_t(index) * blk::kParaFormatSize <= paraFormats.size())
        format = paraFormats.subspan((index - 1u) * blk::kParaFormatSize, blk::kParaFormatSize);
      // The first paragraph run that covers the position decides. If it has no valid format, the
      // field keeps its width.
      break;
    }
    if (format.empty()) continue;
    std::int64_t limit = maximum;
    // A negative result, from no cell or from margins wider than the cell, leaves the maximum as
    // the limit.
    if (const std::int64_t cell = CellInnerWidth(view, position); cell >= 0) limit = cell;
    const std::int64_t firstLine = le::I16(format, 6);
    const std::int64_t available = limit - le::I16(format, 2) - le::I16(format, 4) - std::max<std::int64_t>(firstLine, 0);
    const std::size_t widthAt = run * blk::kCharRunExtSize + 11;
    const std::int64_t width = le::U16(exts, widthAt);
    // Width 12000 with limit 9000 and 8000 available becomes 8000. Where the limit or the
    // available space is two pixels or less, the width is set to two pixels, so it never turns
    // negative.
    std::int64_t clamped = twoPixels;
    if (limit > twoPixels && available > twoPixels) clamped = std::min({width, limit, available});
    le::PutU16(exts, widthAt, static_cast<std::uint16_t>(std::clamp<std::int64_t>(clamped, 0, 0xFFFF)));
  }
}

// The open field may make a form record: none is current.
FieldEntry* FormFieldEntry(CWpxImporter& importer) {
  FieldEntry* entry = importer.m_fields.depth != 0 ? importer.m_fields.top : nullptr;
  return entry && importer.m_fieldRecord.id == 0 ? entry : nullptr;
}

// The run bytes and the result start every form record begins with.
void StartFormResult(CWpxImporter& importer, FieldEntry& entry, std::uint32_t state) {
  FieldRecordState& record = importer.m_fieldRecord;
  entry.flags |= FieldEntry::kMadeRecord;
  importer.m_fieldState = state;
  record.runFlags = 0;
  record.runField = 60;
  record.runData = 0;
  importer.m_fieldStart = Story(importer).TextLength();
}

std::uint8_t FormSubkind(const FormFieldData& data) {
  // An enabled field gives 0x10, a disabled one 0x12.
  return static_cast<std::uint8_t>(0x10 | ((data.m_flags & FormFieldData::kEnabled) ? 0 : 0x2));
}

}  // namespace

void ClampFieldWidths(CWpxImporter& importer, std::span<std::uint8_t> blocks, std::uint32_t count,
                      std::uint32_t maximum) {
  if (blocks.empty() || count == 0) return;
  TextBlockList list;
  // All blocks are parsed before the first width is changed, so an error in one leaves every width
  // in this call as it was.
  try {
    list.ParseBlocks(blocks, count);
  } catch (const ql::exception&) {
    return;  // a block that does not hold together keeps its widths
  }
  for (const auto& view : list.Views())
    if (view) ClampBlockFieldWidths(*view, maximum, importer.m_twoPixelTwips);
}

void EndTextFormField(CWpxImporter& importer, std::uint8_t /*fromControl*/) {
  bool empty = false;
  if (!BeginResultEnd(importer, empty)) return;
  FinishTextResult(importer, empty);
}

void EndDateFormField(CWpxImporter& importer) {
  bool empty = false;
  if (!BeginResultEnd(importer, empty)) return;
  // Clearing empty after this keeps FinishTextResult from adding a second placeholder.
  if (empty) {
    AppendPlaceholder(importer);
    empty = false;
  }
  FieldRecordState& record = importer.m_fieldRecord;
  platform::FileTime fileTime = 0;
  // The default text is read in the language of the result's first run. A missing text, or a
  // failure in any of the three conversions, gives the time 0.
  if (!record.formData.m_defaultText.empty()) {
    double date = 0;
    platform::SystemTime st;
    if (!platform::VarDateFromStr(record.formData.m_defaultText, ResultLanguage(importer), date) ||
        !platform::VariantTimeToSystemTime(date, st) || !platform::SystemTimeToFileTime(st, fileTime))
      fileTime = 0;
  }
  // The descriptor is built afresh: fields analysed inside the result clear the current one.
  FieldDataDescriptor& d = record.descriptor;
  d = FieldDataDescriptor{};
  d.id = record.id;
  d.kind = kHostFieldDate;
  // The data is the time in eight bytes, low byte first, then the format and its U+0000. A format
  // of eight characters makes 8 + 16 + 2 = 26 bytes.
  for (int i = 0; i < 8; ++i) d.data.push_back(static_cast<std::uint8_t>(fileTime >> (8 * i)));
  PutUnits(d.data, record.formData.m_format);
  PutUnits(d.data, std::u16string_view(u"\0", 1));
  AddFieldDataItem(importer);
  // With its trailing line feeds released, the date does not enter the branch of FinishTextResult
  // that leaves a placeholder pending.
  TrimTrailingLineFeeds(importer);
  FinishTextResult(importer, empty);
}

void EndCheckBox(CWpxImporter& importer) {
  bool empty = false;
  if (!BeginResultEnd(importer, empty)) return;
  CStory& story = Story(importer);
  FieldRecordState& record = importer.m_fieldRecord;
  const char16_t unchecked = record.uncheckedGlyph ? record.uncheckedGlyph : 0x2610;
  const char16_t checked = record.checkedGlyph ? record.checkedGlyph : 0x2612;
  const std::uint32_t start = ResultStart(importer);
  if (empty) {
    // Nothing was collected, so the check box is written now: the field mark, the unchecked glyph,
    // then a flush that gives the glyph its run before the end is taken.
    importer.m_fieldState &= ~FieldRecordState::kCollecting;
    EmitPendingFieldMark(importer);
    story.m_text.push_back(unchecked);
    FlushRunFormat(importer, 0);
    ResultEnd(importer) = story.TextLength();
  } else if ((importer.m_fieldState & FieldRecordState::kPlaceholderWritten) && At(story, start + 1) == kFieldMark) {
    // A placeholder alone is turned into the glyph in place, and its width is cleared because a
    // glyph has its own. If more follows, the placeholder goes.
    if (ResultEnd(importer) == start + 1) {
      story.m_text[start] = unchecked;
      if (CharacterRun* run = FirstRun(importer)) le::PutU16(run->tail, kRunWidth, 0);
    } else {
      story.DeleteRange(start + 1, start + 1, 0, 0);
    }
  }
  // The check box's result is exactly one glyph; what follows it is plain text.
  if (!empty && ResultEnd(importer) > start) {
    char16_t& first = story.m_text[start];
    // With start 10 and end 13, position 11 is made a glyph if it is not one already, and 12 and
    // 13 leave the field but stay in the text.
    if (first != checked && first != unchecked) first = unchecked;
    if (ResultEnd(importer) > start + 1) story.ClearRunFieldsInRange(start + 2, ResultEnd(importer));
  }
  ResetResultState(importer);
}

void BeginTextFormField(CWpxImporter& importer) {
  FieldEntry* entry = FormFieldEntry(importer);
  if (!entry) return;
  FieldRecordState& record = importer.m_fieldRecord;
  const std::uint8_t subkind = FormSubkind(record.formData);
  // Only a date needs a data record, because EndDateFormField adds an item with its time and
  // format; the other types are plain text fields.
  const bool date = record.formData.m_textType == FormFieldData::kTextDate;
  if ((date ? BeginDataFieldRecord(importer, kHostFieldDate, subkind) : BeginFieldRecord(importer, kHostFieldText, subkind)) == 0)
    return;
  StartFormResult(importer, *entry, FieldRecordState::kCollecting | FieldRecordState::kPlaceholderDue);
}

void BeginCheckBox(CWpxImporter& importer) {
  FieldEntry* entry = FormFieldEntry(importer);
  if (!entry) return;
  FieldRecordState& record = importer.m_fieldRecord;
  if (BeginDataFieldRecord(importer, kHostFieldCheckBox, FormSubkind(record.formData)) == 0) return;
  record.checkedGlyph = 0x2612;
  record.uncheckedGlyph = 0x2610;
  StartFormResult(importer, *entry,
                  FieldRecordState::kRunFlag | FieldRecordState::kCollecting | FieldRecordState::kPlaceholderDue);
  // The two glyphs in one value, unchecked 0x2610 in the high half and checked 0x2612 in the low
  // half, matching those set above.
  record.descriptor.value = 0x26102612;
  AddFieldDataItem(importer);
  // The glyph inserted below is the result, so no placeholder is due any more.
  importer.m_fieldState &= ~FieldRecordState::kPlaceholderDue;
  const FormFieldData& data = record.formData;
  // A result of 0 or 1 decides; with any other value, such as one not set, the default does. Only
  // a default of exactly 1 checks the box.
  const bool checked = data.m_result <= 1 ? data.m_result == 1 : data.m_default <= 1 && data.m_default == 1;
  const std::uint32_t size = (data.m_flags & FormFieldData::kCheckBoxSizeAuto) ? 0 : data.m_checkBoxSize;
  InsertSymbolChar(importer, checked ? record.checkedGlyph : record.uncheckedGlyph, 0, size, false);
}

void BeginDropDown(CWpxImporter& importer) {
  FieldEntry* entry = FormFieldEntry(importer);
  if (!entry) return;
  FieldRecordState& record = importer.m_fieldRecord;
  if (BeginDataFieldRecord(importer, kHostFieldDropDown, 0x12) == 0) return;
  StartFormResult(importer, *entry,
                  FieldRecordState::kRunFlag | FieldRecordState::kCollecting | FieldRecordState::kPlaceholderDue);
  const std::vector<std::u16string>& entries = record.formData.m_entries;
  FieldDataDescriptor& d = record.descriptor;
  std::size_t listed = 0;
  // An empty string ends the list in the data, so entries from the first empty one on are not
  // listed. A, empty, B gives A, U+0000, U+0000. With nothing listed, the data is two U+0000.
  while (listed < entries.size() && !entries[listed].empty()) {
    PutUnits(d.data, entries[listed]);
    PutUnits(d.data, std::u16string_view(u"\0", 1));
    ++listed;
  }
  if (listed == 0) PutUnits(d.data, std::u16string_view(u"\0", 1));
  PutUnits(d.data, std::u16string_view(u"\0", 1));
  AddFieldDataItem(importer);
  const std::uint32_t chosen =
      record.formData.m_result != FormFieldData::kNotSet ? record.formData.m_result : record.formData.m_default;
  // Checked against the listed entries, not all of them. A choice beyond the list writes no text
  // and leaves the document's own result in place.
  if (chosen < listed) {
    const std::u16string& text = entries[chosen];
    AppendText(importer, text.data(), static_cast<std::uint32_t>(text.size()));
    // The entry is what the list shows; a result the document wrote after it would show it twice.
    entry->flags |= FieldEntry::kSuppressed;
  }
}

void EndDropDown(CWpxImporter& importer, std::uint8_t /*fromControl*/) {
  bool empty = false;
  if (!BeginResultEnd(importer, empty)) return;
  TrimTrailingLineFeeds(importer);
  // Runs before a new placeholder can be appended, so it only concerns one written earlier.
  ApplyPlaceholderRule(importer);
  if (empty && !(importer.m_fieldState & FieldRecordState::kEndMovedBack)) AppendPlaceholder(importer);
  ResetResultState(importer);
}

void EndPendingPlaceholderAtCellEnd(CWpxImporter& importer, std::uint32_t cellEnd) {
  FieldRecordState& record = importer.m_fieldRecord;
  if (record.pendingPlaceholder == 0 || !importer.m_story) return;
  CStory& story = Story(importer);
  std::uint32_t lastRun = 0, start = 0, end = 0;
  // Acts only if the pending field still ends exactly at this cell end with a line feed just
  // before it; that line feed then leaves the field. The pending id is dropped in either case.
  if (story.FindFieldRunRange(record.pendingPlaceholder, &lastRun, &start, &end) && end == cellEnd &&
      At(story, cellEnd - 1) == kLineFeed)
    story.ClearRunFieldsInRange(cellEnd - 1, cellEnd - 1);
  DropPendingPlaceholder(importer);
}

}  // namespace ql

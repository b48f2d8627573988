// FieldRecords.cpp - field entries and the current host field record.
#include "import/core/FieldRecords.h"

#include <utility>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FormFieldResults.h"
#include "import/core/TextFlow.h"

namespace ql {
namespace {

// Keeps two lifetimes in step: the entries of nested fields, pushed by OpenField and popped by
// EndField, and the one current host record, begun by BeginFieldRecord and finished by
// CloseFieldRecord. Runs flushed while the record is current carry its id, so flushes and changes
// of the record must keep their order. kMadeRecord on an entry joins the two: only then does
// EndField finish the record. A record with a data item is begun with BeginDataFieldRecord, has
// its descriptor filled, and is then added by AddFieldDataItem.
constexpr std::uint32_t kInstructionMode = 0x80000;  // option: the host takes fields by instruction
constexpr char16_t kFieldMark = 0x0002;

// The story's last run carries the current record.
bool LastRunCarries(const CStory& story, std::uint32_t id) {
  return !story.m_charRuns.empty() && story.m_charRuns.back().FieldId() == id;
}

// The record's id goes back when it was the last issued, so the next field reuses it.
void GiveBackId(FieldRecordState& record, std::uint32_t id) {
  // With the counter at 5, giving back 5 makes the next id 5 again; giving back 3 changes nothing,
  // since 4 and 5 have been issued after it.
  if (id != 0 && id == record.counter) --record.counter;
}

void ClearRecordAndResultState(CWpxImporter& importer) {
  importer.m_fieldRecord.ClearCurrent();
  importer.m_fieldState = 0;
}

}  // namespace

void DropPendingPlaceholder(CWpxImporter& importer) {
  FieldRecordState& record = importer.m_fieldRecord;
  // Taken and cleared in one step, so the early returns below leave nothing pending.
  const std::uint32_t pending = std::exchange(record.pendingPlaceholder, 0);
  if (pending == 0) return;
  CStory& story = *importer.m_story;
  std::uint32_t lastRun = 0, start = 0, end = 0;
  if (!story.FindFieldRunRange(pending, &lastRun, &start, &end)) return;
  // Positions count from 1. For a range of 5 to 9 the mark is looked for at m_text[4], and only
  // position 5 is deleted. A range of 5 to 5 holds nothing but the mark, which then stays.
  if (end > start && start >= 1 && start <= story.TextLength() && story.m_text[start - 1] == kFieldMark)
    story.DeleteRange(start, start, 0, 0);
}

bool OpenField(CWpxImporter& importer, std::uint8_t state) {
  FieldStack& fields = importer.m_fields;
  ++fields.depth;
  // One slot more than the depth, because entry 0 is unused. The resize may move the entries, so
  // no reference to one may be held across OpenField; top is set anew below.
  if (fields.entries.size() < fields.depth + 1) fields.entries.resize(fields.depth + 1);
  FieldEntry& entry = fields.entries[fields.depth];
  // The slot may still hold an earlier field, as dropping the stack resets only the depth and the
  // pointer.
  entry = FieldEntry{};
  entry.state = state;
  entry.resultStart = importer.m_story->TextLength();
  fields.top = &entry;
  bool result = true;
  if (fields.depth > 1) {
    FieldEntry& parent = fields.entries[fields.depth - 1];
    if (parent.flags & (FieldEntry::kInstructionRecord | FieldEntry::kMayCarry | FieldEntry::kParentCarries))
      entry.flags |= FieldEntry::kParentCarries;
    if (parent.flags & FieldEntry::kSuppressed) {
      entry.flags |= FieldEntry::kSuppressed;
      result = false;
    }
    // A field opened directly in a formula's instruction is part of the formula.
    if (state == FieldEntry::kInstruction && fields.depth == 2 && parent.code != kFieldEquals) {
      // The outer field is not analysed yet, so its text so far is examined here: "  =1+" loses
      // its blanks, and the equals sign marks it as a formula.
      const std::size_t lead = parent.instruction.find_first_not_of(u' ');
      parent.instruction.erase(0, lead == std::u16string::npos ? parent.instruction.size() : lead);
      if (!parent.instruction.empty() && parent.instruction[0] == u'=') parent.code = kFieldEquals;
    }
    if (state == FieldEntry::kInstruction && fields.depth == 2 && parent.code == kFieldEquals)
      entry.flags |= FieldEntry::kToParent;
    if (parent.state == FieldEntry::kInstruction) {
      // Marked for analysis so that its code becomes known, and suppressed so that the analysis
      // stops before making a record.
      entry.flags |= FieldEntry::kInParentInstruction | FieldEntry::kToAnalyse | FieldEntry::kSuppressed;
      return false;
    }
  }
  // A field opened while a record is current, such as one in the result of a carried field, does
  // not get the flag.
  if ((importer.m_options & kInstructionMode) && importer.m_fieldRecord.id == 0) entry.flags |= FieldEntry::kMayCarry;
  return result;
}

std::uint32_t BeginFieldRecord(CWpxImporter& importer, std::uint8_t kind, std::uint8_t subkind) {
  DropPendingPlaceholder(importer);
  FieldRecordState& record = importer.m_fieldRecord;
  // On this return the record's kind and id stay as they were. The limit also lets an id fit the
  // 16 bits of a run.
  if (record.counter >= FieldRecordState::kMaxRecords) return 0;
  record.kind = kind;
  record.subkind = subkind;
  // Incremented first, so ids start at 1 and 0 can mean no record.
  record.id = ++record.counter;
  return record.id;
}

std::uint32_t BeginDataFieldRecord(CWpxImporter& importer, std::uint8_t kind, std::uint8_t subkind) {
  const std::uint32_t id = BeginFieldRecord(importer, kind, subkind);
  FieldDataDescriptor& d = importer.m_fieldRecord.descriptor;
  // Reset even when no id was issued: the kind is then 0 and AddFieldDataItem adds nothing.
  d = FieldDataDescriptor{};
  if (id != 0) {
    d.id = id;
    d.kind = kind;
  }
  return id;
}

void AddFieldDataItem(CWpxImporter& importer) {
  const FieldDataDescriptor& d = importer.m_fieldRecord.descriptor;
  if (d.kind == 0 || d.id == 0) return;
  importer.m_story->m_fieldData.Add(d.id, d.kind, d.flagWord, d.value, static_cast<std::uint32_t>(d.data.size()), 0,
                                    d.data);
}

void CloseFieldRecord(CWpxImporter& importer, std::uint32_t mode) {
  // Comes first, while the record is still current, so that the last text of the field is in a run
  // before the runs are examined.
  FlushRunFormat(importer, 0);
  FieldRecordState& record = importer.m_fieldRecord;
  if (record.id == 0) return;
  CStory& story = *importer.m_story;
  const std::uint32_t id = record.id;
  // Covers kinds 15 to 17: drop-down, text and date. The check box, 14, is outside the range.
  const bool formKind = record.kind >= kHostFieldDropDown && record.kind <= kHostFieldDate;
  const auto drop = [&] {
    story.RemoveMark(id);
    GiveBackId(record, id);
  };
  if (!LastRunCarries(story, id)) {
    // Tested before the other modes, so a hyperlink that EndField closes with all three is dropped
    // when the last run does not carry it.
    if (mode & kCloseDropEmpty) {
      drop();
    } else if (formKind) {
      AppendFieldMark(importer);
    } else if (story.m_charRuns.empty() || story.m_charRuns.back().length != 0) {
      FlushRunFormat(importer, 2);
    } else if ((mode & kCloseTakeEmptyRun) && story.m_charRuns.back().FieldId() == 0) {
      CharacterRun& last = story.m_charRuns.back();
      // The run had no field id, so no other field loses it. The cast loses nothing because ids
      // end at 0xFFFF.
      last.SetFieldId(static_cast<std::uint16_t>(id));
      last.tail[CharacterRun::kFieldByte] = record.subkind;
      last.tail[CharacterRun::kFieldKind] = record.kind;
      last.tail[CharacterRun::kExt + 2] = record.runFlags;
      le::PutU32(last.tail, CharacterRun::kExt + 6, record.runData);
      last.tail[CharacterRun::kExt + 10] = record.runField;
    } else if (mode & kCloseKeepBlank) {
      const char16_t blank = u' ';
      story.m_text.push_back(blank);
      FlushRunFormat(importer, 2);
    } else {
      drop();
    }
  } else if (formKind) {
    std::uint32_t lastRun = 0, start = 0, end = 0;
    // Run numbers count from 1 and 0 means none was found, hence the i - 1 below. A form field
    // whose runs are all empty gets a mark, so that it has at least one character.
    const std::uint32_t first = story.FindFieldRunRange(id, &lastRun, &start, &end);
    bool anyLength = false;
    for (std::uint32_t i = first; first != 0 && i <= lastRun; ++i) anyLength = anyLength || story.m_charRuns[i - 1].length;
    if (!anyLength) AppendFieldMark(importer);
  }
  ClearRecordAndResultState(importer);
}

void AppendFieldMark(CWpxImporter& importer) {
  importer.m_story->m_text.push_back(kFieldMark);
  FlushRunFormat(importer, 3);
}

void EmitPendingFieldMark(CWpxImporter& importer) {
  if (!(importer.m_fieldState & FieldRecordState::kPlaceholderDue)) return;
  importer.m_fieldState &= ~FieldRecordState::kPlaceholderDue;
  CStory& story = *importer.m_story;
  // Text beyond the field's start means the result already has content and needs no placeholder.
  // The due flag is cleared before this test, so the question is settled once.
  if (story.TextLength() > importer.m_fieldStart) return;
  // In twips, about one centimetre.
  importer.m_fieldRecord.displayWidth = 567;
  story.m_text.push_back(kFieldMark);
  FlushRunFormat(importer, 3);
  importer.m_fieldState |= FieldRecordState::kPlaceholderWritten;
}

void DropFieldRecord(CWpxImporter& importer, std::uint32_t id, bool dropEmptyRuns) {
  FieldRecordState& record = importer.m_fieldRecord;
  // The id may be issued again at once, and a pending entry left behind would then point at the
  // new record's runs.
  if (record.pendingPlaceholder == id) record.pendingPlaceholder = 0;
  if (record.id == id) record.ClearCurrent();
  GiveBackId(record, id);
  importer.m_story->RemoveFieldFromRuns(id, dropEmptyRuns);
}

void EndField(CWpxImporter& importer) {
  FieldStack& fields = importer.m_fields;
  if (fields.depth == 0 || !fields.top) return;
  FieldEntry& entry = *fields.top;
  // Only an outermost table of contents in story kind 0 is ended here, before any record is
  // closed.
  if (entry.code == kFieldTOC && fields.depth == 1 && importer.m_storyKind == 0) EndTocField(importer);
  if (entry.flags & FieldEntry::kMadeRecord) {
    const FieldRecordState& record = importer.m_fieldRecord;
    switch (entry.code) {
      case kFieldGOTOBUTTON:
      case kFieldHYPERLINK:
        CloseFieldRecord(importer, kCloseTakeEmptyRun | kCloseKeepBlank | kCloseDropEmpty);
        break;
      case kFieldFORMTEXT:
      case kFieldFORMCHECKBOX:
      case kFieldFORMDROPDOWN:
        // A form field carried by its instruction may take over an empty run; the host's
        // own form fields finish their results; a record of another kind is left as it is.
        if (record.kind == kHostFieldInstruction && (entry.flags & FieldEntry::kInstructionRecord))
          CloseFieldRecord(importer, kCloseTakeEmptyRun);
        else if (entry.code == kFieldFORMTEXT && record.kind == kHostFieldText)
          EndTextFormField(importer, 0);
        else if (entry.code == kFieldFORMTEXT && record.kind == kHostFieldDate)
          EndDateFormField(importer);
        else if (entry.code == kFieldFORMCHECKBOX && record.kind == kHostFieldCheckBox)
          EndCheckBox(importer);
        else if (entry.code == kFieldFORMDROPDOWN && record.kind == kHostFieldDropDown)
          EndDropDown(importer, 0);
        break;
      default:
        // With mode 0, a field that is not a form kind and ends on an empty run without its id is
        // dropped.
        CloseFieldRecord(importer, 0);
        break;
    }
    // Needed for the form-field case, where a record of another kind matches no branch and would
    // otherwise stay current.
    ClearRecordAndResultState(importer);
  }
  // Only the entry that owns the form data clears it, so a nested field ending earlier leaves it
  // in place.
  if (entry.flags & FieldEntry::kFormData) {
    importer.m_fieldRecord.formData.Reset();
    importer.m_fieldRecord.formDataRead = false;
  }
  entry = FieldEntry{};
  --fields.depth;
  fields.top = fields.depth != 0 ? &fields.entries[fields.depth] : nullptr;
}

void ResetFieldRecords(CWpxImporter& importer) {
  importer.m_fieldRecord = FieldRecordState{};
  // These positions and flags live in the importer, so the new record state above does not reset
  // them.
  importer.m_fieldState = 0;
  importer.m_fieldStart = importer.m_fieldSeparator = 0;
  importer.m_fieldPositions.clear();
  importer.m_lastFormulaField = 0;
  importer.m_stateFlags &= ~(kTocTabClipping | kTocOpen);
}

}  // namespace ql

// FootnotesPart.cpp - the footnotes part: its pre-scan, the references in the body and the
// note stories.
#include "import/parts/FootnotesPart.h"

#include <array>
#include <string>

#include "frame/Errors.h"
#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/ContentPass.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FontSelection.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/MarkupCompatibility.h"
#include "package/Relationships.h"
#include "parsers/Element.h"

namespace ql {
namespace {

// Position in m_knownParts from which ImportPendingFootnotes takes the part's name.
constexpr std::size_t kFootnotesSlot = 13;
constexpr std::int32_t kStoryBody = 0, kStoryFootnote = 1, kStoryNone = -2;
constexpr std::uint32_t kOwnerNotes = 1;
constexpr std::uint32_t kNoteReferenceRun = 4;

// Anything but these three spellings counts as on, an empty value included.
bool IsOn(const std::u16string& v) { return v != u"0" && v != u"false" && v != u"off"; }

// The result points into m_notes and is good only until that vector grows or is cleared; kNoNote
// and stale positions are caught by the range check.
NoteRecord* CurrentNote(CWpxImporter& importer) {
  const std::size_t i = importer.m_currentNote;
  return i < importer.m_notes.size() ? &importer.m_notes[i] : nullptr;
}

void EndFootnotes(CWpxImporter& importer) {
  importer.m_currentNote = CWpxImporter::kNoNote;
  RestoreHandler(importer);
}

// Each w:footnote gets a record, even one that can never be imported; the flags set here decide
// whether later steps look at it.
void PrescanNote(CWpxImporter& importer) {
  MarkHandled(importer);
  Parsers::Element* element = WalkState(importer).Top().element;
  importer.m_notes.emplace_back();
  importer.m_currentNote = importer.m_notes.size() - 1;
  NoteRecord& note = importer.m_notes.back();
  // The element is kept because ImportNote walks it twice more after the body.
  note.m_element = element;
  if (element) DiscardChildren(importer, *element, false);
  std::int32_t id = 0;
  bool haveId = false;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    if (AttributeIs(importer, kAttr_id)) {
      haveId = ParseInt32(v, &id);
    } else if (AttributeIs(importer, kAttr_type)) {
      // Separators, continuation notices and any unknown kind are no notes of the text.
      if (v != u"normal") note.m_flags |= NoteRecord::kDone;
    }
  }
  // The first note with an id keeps it; a later one with the same id is taken out.
  const bool taken = haveId && importer.FindNote(static_cast<std::uint32_t>(id)) != nullptr;
  if (!haveId || taken) {
    // Such a record never enters m_noteIndex, and kDone makes the import loop pass over it.
    note.m_id = -1;
    note.m_flags |= NoteRecord::kRemoved | NoteRecord::kDone;
  } else {
    note.m_id = id;
    // The index holds positions rather than pointers, since m_notes may move its records as it
    // grows.
    importer.m_noteIndex.emplace(static_cast<std::uint32_t>(id), importer.m_notes.size() - 1);
  }
  // Despite its name the counter starts as the number of notes still open; ImportPendingFootnotes
  // lowers it for those nobody referenced.
  if (!(note.m_flags & NoteRecord::kDone)) ++importer.m_referencedNotes;
}

// End of the first pass: the tables and last block found are parked in the note, because the
// shared structure state is cleared for each note. BeginNoteContent puts them back.
void FinishNoteStructure(CWpxImporter& importer) {
  FinishStoryBody(importer);
  if (NoteRecord* note = CurrentNote(importer)) {
    note->m_lastBlock = importer.m_structure.storyLastBlock;
    note->m_tables = std::move(importer.m_structure.tables);
    importer.m_structure.tables.clear();
  }
}

// Uses the section stored by ReadFootnoteReference; if that is not in the section list, the
// current one stays.
void SelectNoteSection(CWpxImporter& importer, const NoteRecord& note) {
  if (note.m_section < importer.m_importSections.size()) importer.m_currentImportSection = note.m_section;
}

// The section has to be chosen before the text width is updated, so that the note is measured
// after the switch to the section that refers to it.
void BeginNoteStructure(CWpxImporter& importer, NoteRecord& note) {
  SelectNoteSection(importer, note);
  UpdateAvailableTextWidth(importer);
  importer.m_structure.tables.clear();
  importer.m_structure.nextTable = 0;
  PushHandler(importer, BlockContentChildHandler, FinishNoteStructure);
}

// The tables return in the order the first pass found them, and nextTable goes back to 0 so that
// the content pass meets them from the first one again.
void BeginNoteContent(CWpxImporter& importer, NoteRecord& note) {
  StructureState& st = importer.m_structure;
  st.tables = std::move(note.m_tables);
  note.m_tables.clear();
  st.nextTable = 0;
  st.storyLastBlock = note.m_lastBlock;
  SelectNoteSection(importer, note);
  ResetParagraphState(importer);
  NewStory(importer);
  PushHandler(importer, StoryBlockChildHandler, EndStoryContent);
}

// One walk of a note's element with the note handler at depth 0.
void WalkNote(CWpxImporter& importer, NoteRecord& note, std::uint32_t partKind) {
  // The part kind must be set before the walk, as FootnoteHandler chooses between structure and
  // content by it alone.
  PartWalkState& walk = WalkState(importer);
  walk.partKind = partKind;
  walk.childHandler = FootnoteHandler;
  // The same element is walked more than once, so the marks are cleared before each walk.
  ClearSkipMarks(importer, *note.m_element);
  WalkDocument(importer, note.m_element, 0, true);
}

// The handlers find their note through m_currentNote, so it is set before either walk. The
// structure pass must come first, since the content pass uses the tables it leaves in the note.
void ImportNote(CWpxImporter& importer, std::size_t index) {
  importer.m_currentNote = index;
  NoteRecord& note = importer.m_notes[index];
  WalkNote(importer, note, kPartStoryFirstPass);
  WalkNote(importer, importer.m_notes[index], kPartStorySecondPass);
  // The content pass ends its story at the note's end; a note whose content never reached
  // the end handler still has its story open.
  if (importer.m_story) EndStory(importer);
  importer.m_notes[index].m_tables.clear();
}

// Runs even when no note was pending. The kept part is released only here, after the last walk
// over the elements that the note records point to.
void CleanUp(CWpxImporter& importer) {
  importer.m_currentImportSection = 0;
  importer.m_currentNote = CWpxImporter::kNoNote;
  importer.m_footnotesPart.Release();
  importer.m_storyKind = kStoryNone;
}

}  // namespace

void FootnotesRootHandler(CWpxImporter& importer) {
  if (IsW(importer, kEl_footnotes)) PushHandler(importer, FootnoteHandler, EndFootnotes);
}

// Reached in the pre-scan through FootnotesRootHandler and in the two story passes directly from
// WalkNote.
void FootnoteHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_footnote)) return;
  switch (WalkState(importer).partKind) {
    case kPartFootnotePrescan: PrescanNote(importer); break;
    case kPartStoryFirstPass:
      if (NoteRecord* note = CurrentNote(importer)) BeginNoteStructure(importer, *note);
      break;
    case kPartStorySecondPass:
      if (NoteRecord* note = CurrentNote(importer)) BeginNoteContent(importer, *note);
      break;
    default: break;
  }
}

void ReadFootnoteReference(CWpxImporter& importer) {
  MarkHandled(importer);
  // References met outside the main story, such as those inside a note, leave no text.
  if (importer.m_storyKind != kStoryBody || !importer.m_story) return;
  bool customMark = false, haveId = false;
  std::int32_t id = 0;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    if (AttributeIs(importer, kAttr_customMarkFollows)) customMark = IsOn(Cursor(importer).Value());
    else if (AttributeIs(importer, kAttr_id)) haveId = ParseInt32(Cursor(importer).Value(), &id);
  }
  if (!haveId) return;
  NoteRecord* note = importer.FindNote(static_cast<std::uint32_t>(id));
  // Separators, duplicates and unknown ids are dropped before any character is written.
  if (!note || (note->m_flags & NoteRecord::kDone)) return;
  // If the same note is referenced again, the section of the later reference wins.
  note->m_section = static_cast<std::uint32_t>(importer.m_currentImportSection);
  note->m_flags |= NoteRecord::kReferenced | (customMark ? NoteRecord::kCustomMark : 0);
  CStory& story = *importer.m_story;
  // The font is chosen before the character is stored, and the run is flushed after it, so that
  // the special run includes the "1".
  SelectFontForChar(importer, u'1');
  story.m_text.push_back(u'1');
  FlushRunFormat(importer, kNoteReferenceRun);
  NoteReference ref;
  const std::uint32_t end = story.TextLength();
  // The range covers just the character pushed above: with a text length of 8 it runs from 7 to 8.
  ref.SetFirst(end - 1);
  ref.SetLast(end);
  // The values at bytes 8, 12 and 16 are the same for every reference; only the range and the id
  // differ.
  le::PutU32(ref.bytes, 8, 0x4000000);
  le::PutU32(ref.bytes, 12, 255);
  ref.bytes[16] = 60;
  le::PutU32(ref.bytes, NoteReference::kNoteId, static_cast<std::uint32_t>(id));
  story.m_noteRefs.push_back(ref);
}

void ImportPendingFootnotes(CWpxImporter& importer) {
  if (importer.m_referencedNotes != 0) {
    // WalkNote overwrites the walk state, so no other part may be in the middle of a walk.
    if (WalkState(importer).partKind != kPartIdle) ThrowInternalError();
    importer.m_storyKind = kStoryFootnote;
    const std::u16string& name = importer.m_knownParts[kFootnotesSlot].partName;
    // The relationships are read again unless those of this very part are already loaded.
    if (importer.m_ownerKind != kOwnerNotes || importer.m_partName != name)
      ReadPartRelationships(importer, name, kOwnerNotes);
    for (std::size_t i = 0; i < importer.m_notes.size(); ++i) {
      NoteRecord& note = importer.m_notes[i];
      if (note.m_flags & NoteRecord::kDone) continue;
      // An open note that the body never referenced is closed without a story.
      if (!(note.m_flags & NoteRecord::kReferenced) || !note.m_element) {
        note.m_flags |= NoteRecord::kDone;
        note.m_tables.clear();
        // Two open notes, neither referenced, take the counter from 2 to 1 to 0; then the records
        // and their index go together. The loop must stop there, as note no longer refers to
        // anything.
        if (importer.m_referencedNotes != 0 && --importer.m_referencedNotes == 0) {
          importer.m_notes.clear();
          importer.m_noteIndex.clear();
          break;
        }
        continue;
      }
      ImportNote(importer, i);
    }
  }
  CleanUp(importer);
}

}  // namespace ql

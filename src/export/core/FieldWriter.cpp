// FieldWriter.cpp - fields as complex fields: begin, instruction, separate, the story's own
// result runs, end. Dispatches a field by the kind its runs carry and writes the fields that
// need no more than an instruction (page number, page count, an instruction carried as is).
#include "export/core/CWpxExporter.h"
#include "export/core/FieldCollection.h"
#include "export/core/StoryMarkers.h"
#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/BookmarkNames.h"
#include "hostdoc/FieldTypeNames.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql {
namespace {
using wnode::Add;

// The number format of a page field's mark: its code in the value's high half.
const char16_t* PageFormatName(const ExportFieldRecord& record) {
  // WriteField dispatches by m_fieldKind and not by record->kind, so a page field whose mark
  // record was not found still gets here and is numbered in Arabic.
  if (record.mark.empty()) return u"Arabic";
  // The low half is dropped: a value of 0x00060000 gives 6 and so ROMAN. Codes outside 4 to 7 fall
  // back to Arabic.
  switch (record.value >> 16) {
    case 4: return u"alphabetic";
    case 5: return u"ALPHABETIC";
    case 6: return u"ROMAN";
    case 7: return u"roman";
    default: return u"Arabic";
  }
}

}  // namespace

// kind indexes kTypes: 0 begin, 1 end, 2 separate. An end is refused unless kFieldOpen is set, so
// EndField may ask for one even after a field that wrote no begin, such as a content control.
CWpxDomNode* CWpxExporter::WriteFieldChar(CWpxDomNode* parent, std::int32_t kind) {
  static constexpr const char16_t* kTypes[] = {u"begin", u"end", u"separate"};
  if (parent == nullptr || kind < 0 || kind > 2) return nullptr;
  if (kind == 1 && !(m_flags & kFieldOpen)) return nullptr;
  CWpxDomNode* run = NewRun(parent);
  CWpxDomNode* fldChar = Add(run, kEl_fldChar);
  if (fldChar == nullptr || fldChar->Element() == nullptr) return nullptr;
  // The flag changes only once the element exists. A begin that failed leaves the field closed,
  // and then neither a separate nor an end follows it.
  if (kind == 0) m_flags |= kFieldOpen;
  if (kind == 1) m_flags &= ~kFieldOpen;
  SetAttribute(*fldChar->Element(), static_cast<std::uint32_t>(kAttr_fldCharType), kTypes[kind], u"w", 1);
  return fldChar;
}

// Writers call this without checking anything: with no parent or no open field it does nothing.
void CWpxExporter::WriteFieldSeparate(CWpxDomNode* parent) {
  if (parent != nullptr && (m_flags & kFieldOpen)) WriteFieldChar(parent, 2);
}

// Returns false for a missing parent or an empty instruction. The callers in this file have
// already written the begin by then, so they answer false with an internal error rather than leave
// a field without an instruction.
bool CWpxExporter::WriteInstrTextRun(CWpxDomNode* parent, const std::u16string& instruction) {
  if (parent == nullptr || instruction.empty()) return false;
  CWpxDomNode* run = NewRun(parent);
  // Inside a run marked as deleted the instruction needs its own element name, as deleted text
  // does.
  const bool deleted = m_currentRun != nullptr && (m_currentRun->revision & ExportRun::kDeleted);
  CWpxDomNode* instr = Add(run, deleted ? kEl_delInstrText : kEl_instrText);
  if (instr == nullptr || instr->Element() == nullptr) return false;
  // The text starts and ends with a blank, which an XML reader may drop unless the space is marked
  // as preserved.
  SetAttribute(*instr->Element(), static_cast<std::uint32_t>(kAttr_space), u"preserve", u"xml", 3);
  std::u16string text;
  text.reserve(instruction.size() + 2);
  // One blank is added on a side only where none is there: "DATE" becomes " DATE ", while " DATE "
  // stays as it is. front() and back() rely on the empty test above.
  if (instruction.front() != u' ') text.push_back(u' ');
  text += instruction;
  if (instruction.back() != u' ') text.push_back(u' ');
  instr->AppendText(text);
  return true;
}

// For the name PAGE and format code 6 the instruction reads " PAGE \* ROMAN \* MERGEFORMAT". The
// field is left open after the separate: the story's runs become its result and EndField writes
// the end.
void CWpxExporter::WritePageField(CWpxDomNode* parent, const ExportFieldRecord& record, const char16_t* name) {
  const std::u16string instruction = std::u16string(u" ") + name + u" \\* " + PageFormatName(record) + u" \\* MERGEFORMAT";
  if (WriteFieldChar(parent, 0) == nullptr) return;
  if (!WriteInstrTextRun(parent, instruction)) ThrowInternalError();
  WriteFieldSeparate(parent);
}

void CWpxExporter::WriteInstructionField(CWpxDomNode* parent, const ExportFieldRecord& record) {
  if (parent == nullptr || record.mark.empty()) return;
  std::u16string instruction;
  if (!record.data.empty()) {
    // The return value is no help here, since MarkText gives false both for a missing terminator
    // and for an empty text. The scan below tells the two apart.
    MarkText(record.data, &instruction);
    // Without a terminator within the data the mark holds no instruction.
    bool terminated = false;
    // The scan steps by whole units, so two zero bytes that belong to different units do not
    // count: 41 00 00 01 holds no terminator.
    for (std::size_t at = 0; at + 1 < record.data.size(); at += 2)
      if (record.data[at] == 0 && record.data[at + 1] == 0) {
        terminated = true;
        break;
      }
    if (!terminated) return;
  }
  if (WriteFieldChar(parent, 0) == nullptr) return;
  if (!WriteInstrTextRun(parent, instruction)) ThrowInternalError();
  WriteFieldSeparate(parent);
}

void CWpxExporter::WriteTypedField(CWpxDomNode* parent, const ExportFieldRecord& record) {
  // Cleared before the early return, so that a record that is not written does not leave the type
  // of the field before it in place. CheckTypedField and FieldCanSpanParagraphs both read this
  // member.
  m_fieldType = 0;
  if (parent == nullptr || record.kind == 0) return;
  m_fieldType = record.type;
  const std::u16string data = MarkUnits(record.data);
  switch (record.type) {
    case kFieldEMBED:
    case kFieldSHAPE: m_fieldType = 0; return;
    case kFieldFORMTEXT:
      // The form field is filled from the mark's data and its disabled state is settled before the
      // begin is written.
      NewFormField(kFieldFORMTEXT).ParseHostText(kFieldFORMTEXT, data);
      DisableFormFieldIfAsked();
      WriteFormFieldBegin(parent);
      return;
    case kFieldFORMCHECKBOX: WriteHostCheckBoxField(parent, record); return;
    case kFieldFORMDROPDOWN: WriteHostDropDownField(parent, record); return;
    default: break;
  }
  // A content control is written around the runs, not as a field.
  if (record.type >= kFieldSDTCELL && record.type <= kFieldSDTROW) return;
  // No begin was written on the way out above, but m_fieldType keeps the control's type until
  // EndField. While it is set, CheckTypedField turns down typed fields that are not controls
  // themselves.
  std::u16string instruction = u" ";
  // The table's spelling is used where there is one. Otherwise the name is cut from the data:
  // nameLength counts the units before the terminator, untrimmed, so blanks and control characters
  // are stripped here again as in CheckTypedField.
  if (record.type < kFieldTypeSlots && kFieldTypeNames[record.type] != nullptr) {
    instruction += kFieldTypeNames[record.type];
  } else {
    // A name the table lacks is written as the field itself gave it.
    std::size_t from = 0, to = std::min<std::size_t>(record.nameLength, data.size());
    while (from < to && data[from] >= 0x01 && data[from] <= 0x20) ++from;
    while (to > from && data[to - 1] >= 0x01 && data[to - 1] <= 0x20) --to;
    instruction.append(data, from, to - from);
  }
  // Behind the name's terminator come the arguments, each ended by U+0000; an empty one or one
  // without a terminator ends the list. With REF, abc and \h in the data, nameLength is 3, the
  // arguments start at 4 and 8, and the instruction becomes " REF abc \h ".
  for (std::size_t at = std::size_t{record.nameLength} + 1; at < data.size();) {
    const std::size_t end = data.find(u'\0', at);
    if (end == std::u16string::npos || end == at) break;
    instruction += u' ';
    instruction.append(data, at, end - at);
    at = end + 1;
  }
  instruction += u' ';
  if (WriteFieldChar(parent, 0) == nullptr) return;
  if (!WriteInstrTextRun(parent, instruction)) ThrowInternalError();
  // Index entries, contents entries and private fields have no result part.
  if (record.type != kFieldXE && record.type != kFieldTC && record.type != kFieldPRIVATE) WriteFieldSeparate(parent);
}

// This kind becomes a bookmark around the runs and not a complex field, so kFieldOpen stays unset.
// Without a terminated, non-empty name or a name id nothing is written.
void CWpxExporter::WriteBookmarkRun(CWpxDomNode* parent, const ExportFieldRecord& record) {
  std::u16string name;
  if (parent == nullptr || !MarkText(record.data, &name)) return;
  CWpxExporter& root = *m_root;
  const std::uint32_t nameId = RegisterBookmarkName(name, root.m_bookmarkNames, root.m_bookmarkCounter, true, true);
  if (nameId == 0) return;
  NewRun(parent);
  // The id is kept because the bookmark's end must carry the same one. EndField writes that end
  // and sets the member back to 0, which stands for no open bookmark.
  m_fieldBookmark = ++root.m_runningId;
  WriteBookmarkStart(*this, parent, m_fieldBookmark, nameId);
}

// Expects m_fieldId and m_fieldKind to be set for the field that starts here. Where no record can
// be used, the kind becomes 0 so that EndField writes no end.
void CWpxExporter::WriteField(CWpxDomNode* parent, bool startsAtFieldMark) {
  if (m_fieldKind == 0) return;
  if (parent == nullptr || m_fieldId == 0 || m_nextField >= m_fields.size()) {
    m_fieldKind = 0;
    return;
  }
  const ExportFieldRecord* record = nullptr;
  const std::size_t from = m_nextField;
  // The search runs forward and leaves m_nextField behind the match. Records it passes over are
  // not looked at again, so fields must be written in block order.
  while (m_nextField < m_fields.size()) {
    const ExportFieldRecord& r = m_fields[m_nextField++];
    if (r.id == m_fieldId) {
      record = &r;
      break;
    }
  }
  if (record == nullptr) {
    // The runs of a field met before (one going on from the paragraph before without being
    // carried) have no record further on; the search leaves the list where it was, or every
    // later field of the block would be written as plain text.
    m_nextField = from;
    m_fieldKind = 0;
    return;
  }
  // Since the kind comes from the member, a record that CollectFields set to kind 0 can arrive
  // here. That is why WriteTypedField tests record.kind and WriteInstructionField tests the mark.
  switch (m_fieldKind) {
    case fieldkind::kAddress:
    case fieldkind::kBookmarkLink: WriteHyperlinkField(parent, *record); break;
    case fieldkind::kPage: WritePageField(parent, *record, u"PAGE"); break;
    case fieldkind::kPageCount: WritePageField(parent, *record, u"NUMPAGES"); break;
    case fieldkind::kBookmarkRun: WriteBookmarkRun(parent, *record); break;
    case fieldkind::kTyped: WriteTypedField(parent, *record); break;
    case fieldkind::kInstruction: WriteInstructionField(parent, *record); break;
    case fieldkind::kCheckBox: WriteCheckBoxField(parent, *record); break;
    case fieldkind::kDropDown: WriteDropDownField(parent, *record, startsAtFieldMark); break;
    case fieldkind::kText: WriteTextFormField(parent, startsAtFieldMark); break;
    case fieldkind::kDate: WriteDateField(parent, *record, startsAtFieldMark); break;
    default: m_fieldKind = 0; break;
  }
}

// Looks ahead without moving m_nextField. Stopping at the first later start relies on the records
// being in block order: with starts 3, 5 and 9 and position 5, the loop ends at 9.
bool CWpxExporter::EmptyFieldAt(std::uint32_t position) const {
  for (std::size_t k = m_nextField; k < m_fields.size() && m_fields[k].first <= position; ++k)
    if ((m_fields[k].flags & ExportFieldRecord::kEmptyRun) && m_fields[k].first == position && m_fields[k].kind != 0)
      return true;
  return false;
}

void CWpxExporter::WriteEmptyFieldsAt(CWpxDomNode* parent, std::uint32_t position) {
  for (std::size_t k = m_nextField; k < m_fields.size() && m_fields[k].first <= position; ++k) {
    const ExportFieldRecord& r = m_fields[k];
    if (!(r.flags & ExportFieldRecord::kEmptyRun) || r.first != position || r.kind == 0) continue;
    // The members describe one field at a time, so a field still open must get its end before they
    // are overwritten.
    if (m_fieldId != 0) EndField(parent);
    m_fieldId = r.id;
    m_fieldKind = r.kind;
    m_fieldFlags = 0;
    if (m_fieldView != nullptr) {
      // The disabled flag of a form field, from the run's extension.
      const auto extensions = m_fieldView->Records(BlockSection::kCharRunExt);
      // firstRun is 1-based, so run 3 uses the extension record at index 2. For 0 the subtraction
      // wraps, which the test on the next line catches.
      const std::size_t at = std::size_t{r.firstRun - 1} * blk::kCharRunExtSize + 2;
      if (r.firstRun != 0 && at < extensions.size()) m_fieldFlags = extensions[at];
    }
    // Puts the search in WriteField right on this record, so it matches at once and m_nextField
    // ends up at k + 1.
    m_nextField = k;
    WriteField(parent, false);
    EndField(parent);
  }
}

bool CWpxExporter::FieldCanSpanParagraphs() const {
  // A bookmark run opens no complex field, so the test of kFieldOpen below would wrongly refuse
  // it.
  if (m_fieldKind == fieldkind::kBookmarkRun) return m_fieldBookmark != 0;
  // Only a result part may hold paragraph marks; a check box's or list's result is not
  // written at all.
  if (!(m_flags & kFieldOpen) || (m_flags & kResultSuppressed)) return false;
  switch (m_fieldKind) {
    case fieldkind::kAddress:
    case fieldkind::kBookmarkLink:
    case fieldkind::kPage:
    case fieldkind::kInstruction:
    case fieldkind::kPageCount: return true;
    case fieldkind::kTyped:
      // Excluded are the types written without a separate, the form fields and the content
      // controls; a type the table lacks counts as an ordinary field if it lies below
      // kFieldSDTCELL.
      return m_fieldType != kFieldXE && m_fieldType != kFieldTC && m_fieldType != kFieldPRIVATE &&
             m_fieldType != kFieldFORMTEXT && m_fieldType != kFieldFORMCHECKBOX && m_fieldType != kFieldFORMDROPDOWN &&
             m_fieldType < kFieldSDTCELL;
    default: return false;
  }
}

// Closes whatever the matching writer opened, then resets the state. The reset happens even if no
// end was written, so the next field starts from a closed state.
void CWpxExporter::EndField(CWpxDomNode* parent) {
  if (m_fieldKind == fieldkind::kBookmarkRun) {
    if (m_fieldBookmark != 0) WriteBookmarkEnd(parent, m_fieldBookmark);
    m_fieldBookmark = 0;
  } else if (m_fieldKind != 0) {
    WriteFieldChar(parent, 1);
  }
  m_fieldId = 0;
  m_fieldKind = 0;
  m_fieldFlags = 0;
  m_fieldType = 0;
  m_formField.reset();
  m_flags &= ~(kFieldOpen | kResultSuppressed);
}

}  // namespace ql

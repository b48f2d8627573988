// FieldReaders.cpp - field markup into field entries, and the instruction analysis.
#include "import/core/FieldReaders.h"

#include <string>
#include <string_view>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/ContentPass.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentControls.h"
#include "import/core/FieldInstructions.h"
#include "import/core/FieldRecords.h"
#include "import/core/FormFieldDataReader.h"
#include "import/core/FormFieldResults.h"
#include "import/core/Hyperlinks.h"
#include "import/core/SymbolFields.h"
#include "import/core/TocFields.h"
#include "import/core/WalkHelpers.h"
#include "import/core/generated/SectionNumberFormats.h"

namespace ql {
namespace {

// Turns field markup into entries on the importer's field stack and decides from the instruction
// text what a field becomes. For a complex field, ReadFieldChar opens the entry,
// InstructionTextCallback collects the text, and the analysis runs at the separator, or at the end
// if there was none. A simple field has its instruction in an attribute and is analysed before its
// children are read. AnalyseFieldInstruction sets the entry's code and flags, which then steer the
// text callback and EndField. The functions share m_fields and m_fieldRecord, where a record id of
// 0 means no record is current.
constexpr std::uint32_t kInstructionMode = 0x80000;
constexpr std::int32_t kStoryHeaderFooter = 2, kStoryHeaderFooterFrame = 7;
// The importer state of a paragraph placed as a page number (its host record takes the
// position from the frame's alignment), and the xAlign index of "left".
constexpr std::uint32_t kPageNumberParagraph = 0x80;
constexpr std::int32_t kFrameAlignLeft = 2;

// "0", "false" and "off" are off; every other value, the empty one too, is on.
bool OnOff(const std::u16string& v) { return !(v == u"0" || v == u"false" || v == u"off"); }

// Tabs and line breaks count as well as the space; U+0000 and the no-break space do not.
bool IsTrimmed(char16_t c) { return c >= 0x1 && c <= 0x20; }

// The result is a view into the same characters, so the string behind it must outlive it. Text
// made only of blanks gives an empty view.
std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

// A text box of a header or footer counts as its header or footer: a page-number box in the
// margin holds nothing but the field, and would otherwise lose it with its whole frame.
bool InHeaderOrFooter(const CWpxImporter& importer) {
  return importer.m_storyKind == kStoryHeaderFooter || importer.m_storyKind == kStoryHeaderFooterFrame;
}

void AppendInstructionText(CWpxImporter& importer, const char16_t* text, std::uint32_t length) {
  if (importer.m_fields.depth != 0 && importer.m_fields.top) importer.m_fields.top->instruction.append(text, length);
}

// Routes instruction text by the state of the innermost field. With no field open it is ordinary
// text. A kToParent field keeps only what arrives after its separator, because that is what joins
// the parent's instruction at its end. For other fields, text before the separator is collected,
// and text after it goes to the story unless the field is suppressed.
void InstructionTextCallback(CWpxImporter& importer, const char16_t* text, std::uint32_t length) {
  FieldEntry* top = importer.m_fields.depth != 0 ? importer.m_fields.top : nullptr;
  if (!top) {
    AppendText(importer, text, length);
  } else if (top->flags & FieldEntry::kToParent) {
    if (top->state == FieldEntry::kResult) AppendInstructionText(importer, text, length);
  } else if (top->state == FieldEntry::kInstruction) {
    AppendInstructionText(importer, text, length);
  } else if (!(top->flags & FieldEntry::kSuppressed)) {
    AppendText(importer, text, length);
  }
}

void EndInstructionText(CWpxImporter& importer) { ClearTextHandler(importer); }
void IgnoreChild(CWpxImporter&) {}

void SimpleFieldContent(CWpxImporter& importer) {
  // Field data is not paragraph content, so it must not reach the paragraph handler.
  if (IsW(importer, kEl_fldData)) return;
  ParagraphContentHandler(importer);
}

// The page count of a header or footer story, complete at once.
void BeginPageCountField(CWpxImporter& importer, std::u16string_view arguments) {
  const std::uint8_t format = PageNumberFormatFromSwitches(arguments, 0);
  FieldRecordState& record = importer.m_fieldRecord;
  if (!InHeaderOrFooter(importer) || (record.id != 0 && !CloseCaptureForField(importer))) return;
  // Flushed before the new record becomes current, so that text already written does not carry the
  // new field's id.
  FlushRunFormat(importer, 0);
  const CStory& story = *importer.m_story;
  // An empty last run that already carries a field id gets no second record right behind it.
  if (!story.m_charRuns.empty() && story.m_charRuns.back().length == 0 && story.m_charRuns.back().FieldId() != 0) return;
  if (BeginDataFieldRecord(importer, kHostFieldPageCount, 0) == 0) return;
  // The format takes the high 16 bits and the low half stays 0: a host format of 2 gives
  // 0x00020000.
  record.descriptor.value = std::uint32_t(HostPageNumberFormat(format)) << 16;
  AddFieldDataItem(importer);
  // This flush has to come before ClearCurrent, while the id is still there for the run to carry.
  FlushRunFormat(importer, 2);
  record.ClearCurrent();
}

// The record made for the field goes again, with its id when that was the last issued.
void FailAnalysis(CWpxImporter& importer, FieldEntry& entry) {
  FieldRecordState& record = importer.m_fieldRecord;
  if ((entry.flags & FieldEntry::kInstructionRecord) && record.id != 0) DropFieldRecord(importer, record.id);
  // Without kMadeRecord, EndField leaves the current record alone, which by now may belong to
  // another field.
  entry.flags &= ~(FieldEntry::kInstructionRecord | FieldEntry::kMayCarry | FieldEntry::kMadeRecord);
}

// kMayCarry was given when the field opened; the current record is tested again here because one
// may have begun since then.
bool CarriedByInstruction(CWpxImporter& importer, const FieldEntry& entry, std::uint32_t code) {
  if (!(entry.flags & (FieldEntry::kInstructionRecord | FieldEntry::kMayCarry))) return false;
  if (importer.m_fieldRecord.id != 0 || !(importer.m_options & kInstructionMode)) return false;
  // A code beyond the filter's end counts as not listed. NUMPAGES outside headers and footers
  // passes even when unlisted; inside them an unlisted one becomes a page-count record instead.
  const bool listed = code < importer.m_fieldFilter.size() && importer.m_fieldFilter[code] != 0;
  if (!listed && !(code == kFieldNUMPAGES && !InHeaderOrFooter(importer))) return false;
  // While a table of contents is open these three go on to the switch in AnalyseFieldInstruction:
  // the hyperlink and the button have cases there, and PAGEREF just keeps its result.
  if ((importer.m_stateFlags & kTocOpen) && (code == kFieldPAGEREF || code == kFieldGOTOBUTTON || code == kFieldHYPERLINK))
    return false;
  return true;
}

}  // namespace

void ReadFieldChar(CWpxImporter& importer) {
  std::int32_t type = -1;  // 0 begin, 1 end, 2 separate
  bool dirty = false, locked = false;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    const std::u16string& v = Cursor(importer).Value();
    if (AttributeIs(importer, kAttr_fldCharType)) {
      type = v == u"begin" ? 0 : v == u"end" ? 1 : v == u"separate" ? 2 : -1;
    } else if (AttributeIs(importer, kAttr_dirty)) {
      dirty = OnOff(v);
    } else if (AttributeIs(importer, kAttr_fldLock)) {
      locked = OnOff(v);
    }
  }
  FieldStack& fields = importer.m_fields;
  if (type == 0) {
    // OpenField pushes an entry even when it returns false, so fields.top is valid below in both
    // cases. A field inside another's instruction gets kToAnalyse from OpenField itself.
    if (OpenField(importer, FieldEntry::kInstruction)) fields.top->flags |= FieldEntry::kToAnalyse;
    if (dirty) fields.top->flags |= FieldEntry::kDirty;
    if (locked) fields.top->flags |= FieldEntry::kLocked;
    PushHandler(importer, FfDataHandler, RestoreHandler);
    return;
  }
  MarkHandled(importer);
  if (fields.depth == 0 || !fields.top) return;
  FieldEntry& entry = *fields.top;
  if (type == 2) {
    // A second separator finds the state already changed and is ignored, so resultStart keeps the
    // first position.
    if (entry.state != FieldEntry::kInstruction) return;
    entry.state = FieldEntry::kResult;
    entry.resultStart = importer.m_story->TextLength();
    // Analysed before any result text arrives, so that a record made here is current when the
    // result's runs are written.
    if (entry.flags & FieldEntry::kToAnalyse) AnalyseFieldInstruction(importer);
    return;
  }
  if (type != 1) return;
  entry.state = FieldEntry::kEnded;
  // A simple field stays on the stack until its own element ends; a stray end character must not
  // pop it.
  if (entry.flags & FieldEntry::kSimple) return;
  // Has to happen before EndField, which resets the entry. The depth test keeps text out of entry
  // 0, which holds no field.
  if ((entry.flags & FieldEntry::kToParent) && !entry.instruction.empty() && fields.depth > 1)
    fields.entries[fields.depth - 1].instruction += entry.instruction;
  // Still set only when no separator triggered the analysis, for instance in a field without a
  // result.
  if (entry.flags & FieldEntry::kToAnalyse) AnalyseFieldInstruction(importer);
  EndField(importer);
}

void ReadSimpleField(CWpxImporter& importer) {
  // When this is false the attributes are not read, but the entry is on the stack and the end
  // handler below still pops it.
  if (OpenField(importer, FieldEntry::kResult)) {
    FieldEntry& entry = *importer.m_fields.top;
    entry.flags |= FieldEntry::kSimple | FieldEntry::kToAnalyse;
    while (NextAttribute(importer)) {
      if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
      const std::u16string& v = Cursor(importer).Value();
      if (AttributeIs(importer, kAttr_dirty)) {
        entry.flags = OnOff(v) ? entry.flags | FieldEntry::kDirty : entry.flags & ~FieldEntry::kDirty;
      } else if (AttributeIs(importer, kAttr_fldLock)) {
        entry.flags = OnOff(v) ? entry.flags | FieldEntry::kLocked : entry.flags & ~FieldEntry::kLocked;
      } else if (AttributeIs(importer, kAttr_instr)) {
        entry.instruction = v;
      }
    }
    // Waits for the end of the loop because the attributes may come in any order.
    AnalyseFieldInstruction(importer);
  }
  // Read after the analysis, which may itself suppress the result: the stored number of a PAGE
  // field is skipped this way.
  const bool suppressed = (importer.m_fields.top->flags & FieldEntry::kSuppressed) != 0;
  PushHandler(importer, suppressed ? IgnoreChild : SimpleFieldContent, [](CWpxImporter& im) {
    EndField(im);
    RestoreHandler(im);
  });
}

void ReadInstrText(CWpxImporter& importer) {
  // Child elements are ignored; the characters arrive through the text callback, which the end
  // handler removes again.
  PushHandler(importer, IgnoreChild, [](CWpxImporter& im) {
    EndInstructionText(im);
    RestoreHandler(im);
  });
  WalkState(importer).textCallback = InstructionTextCallback;
}

void ReadPageNumberElement(CWpxImporter& importer) {
  MarkHandled(importer);
  BeginPageNumberField(importer, 0, false, true);
}

void BeginPageNumberField(CWpxImporter& importer, std::uint8_t numberFormat, bool align, bool fromElement) {
  // The section index is checked here because the section is read further down without another
  // test.
  if (!InHeaderOrFooter(importer) || importer.m_currentImportSection >= importer.m_importSections.size()) return;
  FieldRecordState& record = importer.m_fieldRecord;
  // A captured content control's field ends first.
  if (record.id != 0 && !CloseCaptureForField(importer)) return;
  FlushRunFormat(importer, 0);
  const CStory& story = *importer.m_story;
  if (!story.m_charRuns.empty() && story.m_charRuns.back().length == 0 && story.m_charRuns.back().FieldId() != 0) return;
  // A page number that begins a framed paragraph places it: the host positions the paragraph
  // by the frame's horizontal alignment.
  const ParagraphFormat& pf = importer.m_paragraphFormat;
  // The alignment must not be negative, as it becomes a table index below. Equal text length and
  // paragraph end mean that nothing precedes the field in its paragraph.
  if (align && (pf.extraFlags & para::kHasFrame) && pf.frame.xAlign >= 0 && story.TextLength() == story.m_paragraphEnd) {
    if (pf.frame.xAlign == kFrameAlignLeft) {
      importer.m_stateFlags &= ~kPageNumberParagraph;
    } else {
      importer.m_stateFlags |= kPageNumberParagraph;
      // center, inside, -, outside, right
      static constexpr std::uint16_t kPositions[] = {0x8000, 0, 0, 0x4000, 0x4000};
      // Only the top two bits of the word are replaced. With 0x1234 in place, center (0) gives
      // 0x9234, outside (3) and right (4) give 0x5234, and inside (1) leaves 0x1234.
      const std::uint16_t word = le::U16(importer.m_hostParagraph, 0);
      le::PutU16(importer.m_hostParagraph, 0, static_cast<std::uint16_t>((word & 0x3FFF) | kPositions[pf.frame.xAlign % 5]));
    }
  }
  if (BeginDataFieldRecord(importer, kHostFieldPageNumber, 0) == 0) return;
  const ImportSection& section = importer.m_importSections[importer.m_currentImportSection];
  const std::uint32_t start = fromElement ? 1 : (section.pageNumberStart & 0xFFFF);
  // Format in the high half, start number in the low half: host format 2 and start 5 give
  // 0x00020005. A page-number element always uses start 1.
  record.descriptor.value = std::uint32_t(HostPageNumberFormat(numberFormat)) << 16 | start;
  AddFieldDataItem(importer);
  FlushRunFormat(importer, 2);
  record.ClearCurrent();
  importer.m_fieldState = 0;
}

void AnalyseFieldInstruction(CWpxImporter& importer) {
  FieldStack& fields = importer.m_fields;
  if (fields.depth == 0 || !fields.top) return;
  FieldEntry& entry = *fields.top;
  FieldRecordState& record = importer.m_fieldRecord;
  record.descriptor = FieldDataDescriptor{};
  // Moved to a local because the views below point into it. The entry's own string must be left
  // empty, since a kToParent field collects text for its parent in it after this.
  const std::u16string instruction = std::move(entry.instruction);
  entry.instruction.clear();
  entry.flags &= ~FieldEntry::kToAnalyse;
  std::u16string_view text = Trim(instruction);
  // One leading backslash is skipped, so "\PAGE" is read as PAGE.
  if (!text.empty() && text.front() == u'\\') text = Trim(text.substr(1));
  if (text.empty()) return FailAnalysis(importer, entry);
  std::uint32_t code = 0;
  std::u16string_view arguments;
  if (text.front() == u'=') {
    code = kFieldEquals;
    arguments = text.substr(1);
  } else {
    // The name ends at a blank, a quote or a backslash, so HYPERLINK"x" splits into HYPERLINK and
    // "x" although no space stands between them.
    std::size_t end = 0;
    while (end < text.size() && text[end] > 0x20 && text[end] != u'"' && text[end] != u'\'' && text[end] != u'\\') ++end;
    if (end == 0) return FailAnalysis(importer, entry);
    code = LookupFieldCode(text.substr(0, end));
    arguments = text.substr(end);
    // A bookmark name alone is a reference to it.
    if (code == 1 && (importer.m_options & kInstructionMode)) {
      code = kFieldREF;
      // The name is itself the argument here, so the whole text is passed on: "Total \h" becomes a
      // REF with the arguments "Total \h".
      arguments = text;
    }
  }
  entry.code = code;
  // The page number shown by such a reference becomes part of the outer field's instruction.
  if ((entry.flags & FieldEntry::kInParentInstruction) && code == kFieldPAGEREF && (importer.m_stateFlags & kTocOpen))
    entry.flags |= FieldEntry::kToParent;
  // A field inside another's instruction was suppressed by OpenField: its code is now known, but
  // it must not make a record.
  if (entry.flags & FieldEntry::kSuppressed) return;
  if (record.id == 0) record.code = code;
  arguments = Trim(arguments);
  if (CarriedByInstruction(importer, entry, code)) {
    // When the ids have run out the flags below stay unset, so EndField has no record to close and
    // the result remains plain text.
    if (BeginFieldRecord(importer, kHostFieldInstruction, 0) == 0) return;
    entry.flags |= FieldEntry::kInstructionRecord | FieldEntry::kMadeRecord;
    StoreFieldInstruction(importer, code, arguments);
    return;
  }
  // Cleared so that fields opened inside this one do not take kParentCarries from these flags.
  entry.flags &= ~(FieldEntry::kInstructionRecord | FieldEntry::kMayCarry);
  switch (code) {
    case kFieldSET:
    case kFieldASK:
      entry.flags |= FieldEntry::kSuppressed;
      break;
    case kFieldNUMPAGES:
      BeginPageCountField(importer, arguments);
      // kMadeRecord is not set, because the page-count function finishes and clears its record
      // itself and leaves EndField nothing to close.
      entry.flags |= FieldEntry::kPageField | FieldEntry::kSuppressed;
      break;
    case kFieldPAGE: {
      std::uint8_t format = 0;
      if (importer.m_currentImportSection < importer.m_importSections.size()) {
        const std::uint32_t i = importer.m_importSections[importer.m_currentImportSection].pageNumberFormat;
        // An index beyond the table falls back to 0. The section's format is only a default; a
        // general-format switch in the instruction overrides it.
        format = i < kSectionNumberFormatCount ? kSectionNumberFormats[i].hostFormat : 0;
      }
      BeginPageNumberField(importer, PageNumberFormatFromSwitches(arguments, format), true, false);
      entry.flags |= FieldEntry::kPageField | FieldEntry::kSuppressed;
      break;
    }
    case kFieldTOC:
      BeginTocField(importer, arguments);
      break;
    case kFieldGOTOBUTTON:
      ReadGotoButtonText(importer, arguments);
      break;
    case kFieldSYMBOL:
      // The symbol stands in for the result, which documents write as the same character.
      if (ReadSymbolField(importer, arguments)) entry.flags |= FieldEntry::kSuppressed;
      break;
    case kFieldHYPERLINK:
      // Set only when a hyperlink record was really begun, as this flag makes EndField close the
      // current record.
      if (BeginHyperlinkFromInstruction(importer, arguments)) entry.flags |= FieldEntry::kMadeRecord;
      break;
    case kFieldFORMTEXT:
      BeginTextFormField(importer);
      break;
    case kFieldFORMCHECKBOX:
      BeginCheckBox(importer);
      break;
    case kFieldFORMDROPDOWN:
      BeginDropDown(importer);
      break;
    // No record is made and nothing is suppressed, so the field's result goes into the story as
    // ordinary text.
    default:
      break;
  }
}

}  // namespace ql

// ContentControls.cpp - the content pass at content controls: each w:sdt meets its record,
// which opens a form field or a host field carrying the control's markup, or lets the content
// flow into the story as if the control were absent.
#include "import/core/ContentControls.h"

#include <string>

#include "frame/W3cdtf.h"
#include "hostdoc/CStory.h"
#include "import/core/ContentPass.h"
#include "import/core/ControlFormFields.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/TextFlow.h"
#include "import/core/WalkHelpers.h"
#include "import/parts/CommentsPart.h"

namespace ql {
namespace {

// Importer state bits of a capture: open, fields inside not opened on their own, and its
// host field already ended.
constexpr std::uint32_t kCaptureOpen = 0x1000;
constexpr std::uint32_t kCaptureFields = 0x2000;
constexpr std::uint32_t kCaptureFieldEnded = 0x4000;
constexpr std::uint32_t kCaptureBits = kCaptureOpen | kCaptureFields | kCaptureFieldEnded;

ContentControlState& Controls(CWpxImporter& importer) { return importer.m_structure.controls; }

void ResetCapture(CWpxImporter& importer) {
  ContentControlState& cc = Controls(importer);
  cc.mode = ContentControlState::kNone;
  cc.modeDepth = 0;
  cc.capture = nullptr;
  cc.capturedXml.clear();
  importer.m_stateFlags &= ~kCaptureBits;
}

// The children of w:sdt: the properties were read by the structure pass; the content goes to
// the handler of the control's level.
void SdtChildHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_sdtContent)) return;
  ContentControlState& cc = Controls(importer);
  void (*content)(CWpxImporter&) = cc.frames.empty() ? nullptr : cc.frames.back().levelContent;
  if (!content) return;
  BeginCapturedContent(importer);
  PushHandler(importer, content, RestoreHandler);
}

bool Locked(const SdtRecord& record) {
  for (const SdtRecord* r = &record; r; r = r->parent)
    if (r->lock == SdtRecord::kSdtContentLocked || r->lock == SdtRecord::kSdtLocked) return true;
  return false;
}

void PutU16s(std::vector<std::uint8_t>& data, std::u16string_view text) {
  for (const char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c & 0xFF));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
}

// The drop-down record's list: each display text with its U+0000, up to the first empty one
// after a non-empty one, then one more U+0000.
std::u16string DropDownList(const SdtRecord& record) {
  std::u16string list;
  bool any = false;
  for (const auto& item : record.listItems) {
    if (item.first.empty() && any) break;
    any = any || !item.first.empty();
    list += item.first;
    list.push_back(u'\0');
  }
  if (list.empty()) list.push_back(u'\0');
  list.push_back(u'\0');
  return list;
}

// Disposition 2: the control's content becomes the result of a host form field.
void BeginControlFormField(CWpxImporter& importer, SdtRecord& record) {
  std::uint8_t kind = 0;
  switch (record.typeElement) {
    case kEl_dropDownList:
    case kEl_comboBox: kind = kHostFieldDropDown; break;
    case kEl_date: kind = kHostFieldDate; break;
    case kEl_checkbox: kind = kHostFieldCheckBox; break;
    case kEl_richText:
    case kEl_text: kind = kHostFieldText; break;
    default: return;
  }
  ContentControlState& cc = Controls(importer);
  FlushRunFormat(importer, 0);
  FieldRecordState& rec = importer.m_fieldRecord;
  const std::uint8_t subkind = static_cast<std::uint8_t>(0x10 | (Locked(record) ? 0x2 : 0));
  const std::uint32_t id = kind == kHostFieldText ? BeginFieldRecord(importer, kind, subkind)
                                                  : BeginDataFieldRecord(importer, kind, subkind);
  if (id == 0) return;
  rec.runFlags = 0;
  rec.runField = 60;
  rec.runData = 0;
  importer.m_fieldStart = importer.m_story->TextLength();
  importer.m_fieldState = FieldRecordState::kCollecting | FieldRecordState::kPlaceholderDue;
  FieldDataDescriptor& d = rec.descriptor;
  if (kind == kHostFieldCheckBox) {
    importer.m_fieldState |= FieldRecordState::kRunFlag;
    d.value = std::uint32_t(record.uncheckedChar) << 16 | record.checkedChar;
    rec.checkedGlyph = record.checkedChar;
    rec.uncheckedGlyph = record.uncheckedChar;
    AddFieldDataItem(importer);
    // The control's content holds its glyph.
    importer.m_fieldState &= ~FieldRecordState::kPlaceholderDue;
  } else if (kind == kHostFieldDropDown) {
    importer.m_fieldState |= FieldRecordState::kRunFlag;
    PutU16s(d.data, DropDownList(record));
    AddFieldDataItem(importer);
  } else if (kind == kHostFieldDate) {
    W3cdtfDate date{};
    std::uint64_t value = 0;
    if (!record.fullDate.empty() && ParseW3cdtf(&date, record.fullDate, 0)) value = date.fileTime;
    for (int i = 0; i < 8; ++i) d.data.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    PutU16s(d.data, record.dateFormat);
    d.data.push_back(0);
    d.data.push_back(0);
    AddFieldDataItem(importer);
  }
  record.fieldId = id;
  cc.mode = ContentControlState::kFormFieldOpen;
  cc.modeDepth = cc.depth;
  cc.formFieldKind = kind;
}

}  // namespace

void BeginContentControl(CWpxImporter& importer, void (*levelContent)(CWpxImporter&)) {
  ContentControlState& cc = Controls(importer);
  SdtRecord* record = nullptr;
  // Controls of text that is not converted here (a comment's) are looked through.
  if (!(importer.m_stateFlags & kCommentMode)) {
    // Records are found by their element: one whose element the walk passes over (inside
    // deleted text, or a suppressed field result) leaves the others matched.
    const auto it = cc.byElement.find(WalkState(importer).Top().element);
    if (it != cc.byElement.end()) record = it->second;
  }
  ++cc.depth;
  cc.frames.push_back({record, levelContent});
  cc.current = record;
  if (record && record->eligible && cc.mode == ContentControlState::kNone && importer.m_fields.depth == 0 &&
      importer.m_fieldRecord.id == 0) {
    importer.m_fieldRecord.descriptor = FieldDataDescriptor{};
    cc.hostType = record->hostType;
    if (record->disposition == SdtRecord::kCapture) {
      if (!(importer.m_stateFlags & kCaptureOpen)) CaptureSdtAsXml(importer);
    } else if (record->disposition == SdtRecord::kFormField) {
      BeginControlFormField(importer, *record);
    }
  }
  PushHandler(importer, SdtChildHandler, EndContentControl);
}

void EndContentControl(CWpxImporter& importer) {
  ContentControlState& cc = Controls(importer);
  if (cc.depth == 0) {
    RestoreHandler(importer);
    return;
  }
  if (cc.mode == ContentControlState::kCapturing && cc.modeDepth == cc.depth) {
    if (!(importer.m_stateFlags & kCaptureFieldEnded) && cc.capture && cc.capture->fieldId != 0 &&
        importer.m_fieldRecord.id == cc.capture->fieldId)
      CloseFieldRecord(importer, 0);
    ResetCapture(importer);
  } else if (cc.mode == ContentControlState::kFormFieldOpen && cc.modeDepth == cc.depth) {
    SdtRecord* record = cc.frames.back().record;
    if (record && record->fieldId != 0 && importer.m_fieldRecord.id == record->fieldId)
      FinishControlFormField(importer, cc.formFieldKind);
    importer.m_stateFlags &= ~kCaptureFieldEnded;
    cc.mode = ContentControlState::kNone;
    cc.modeDepth = 0;
    cc.formFieldKind = 0;
  }
  cc.frames.pop_back();
  --cc.depth;
  cc.current = cc.frames.empty() ? nullptr : cc.frames.back().record;
  if (cc.depth == 0) {
    cc.hostType = 0;
    ResetCapture(importer);
  }
  RestoreHandler(importer);
}

void BeginCapturedContent(CWpxImporter& importer) {
  ContentControlState& cc = Controls(importer);
  SdtRecord* record = cc.current;
  if (cc.mode != ContentControlState::kCapturing || !record || record != cc.capture || record->fieldId != 0 ||
      cc.capturedXml.empty())
    return;
  const char16_t* name = record->hostType < kFieldTypeSlots ? kFieldTypeNames[record->hostType] : nullptr;
  if (!name) return;
  FlushRunFormat(importer, 0);
  const std::uint32_t id = BeginDataFieldRecord(importer, kHostFieldInstruction, 0);
  if (id != 0) {
    FieldDataDescriptor& d = importer.m_fieldRecord.descriptor;
    PutU16s(d.data, name);
    d.data.insert(d.data.end(), {0, 0});
    PutU16s(d.data, cc.capturedXml);
    d.data.insert(d.data.end(), {0, 0, 0, 0});
    AddFieldDataItem(importer);
    record->fieldId = id;
  }
  cc.capturedXml.clear();
}

bool CloseCaptureForField(CWpxImporter& importer) {
  ContentControlState& cc = Controls(importer);
  FieldRecordState& rec = importer.m_fieldRecord;
  if (cc.mode == ContentControlState::kCapturing && cc.capture && cc.capture->fieldId != 0 &&
      !(importer.m_stateFlags & kCaptureFieldEnded) && rec.id == cc.capture->fieldId) {
    importer.m_stateFlags |= kCaptureFieldEnded;
    FlushRunFormat(importer, 0);
    if (rec.id == rec.counter) CloseFieldRecord(importer, 0);
    else DropFieldRecord(importer, rec.id);
    rec.ClearCurrent();
    importer.m_fieldState = 0;
  }
  return rec.id == 0;
}

bool ClearPlaceholderResult(CWpxImporter& importer, bool ask) {
  ContentControlState& cc = Controls(importer);
  SdtRecord* record = cc.current;
  if (!ask || !record || !record->showingPlaceholder || cc.mode != ContentControlState::kFormFieldOpen) return false;
  FlushRunFormat(importer, 0);
  CStory& story = *importer.m_story;
  // The text goes; the paragraph and cell marks of a block-level control stay, so that its
  // paragraphs do.
  const auto text = [&](std::uint32_t position) {
    const char16_t c = story.m_text[position - 1];
    return c >= 0x20 || c == u'\t';
  };
  for (std::uint32_t last = story.TextLength(); last > importer.m_fieldStart;) {
    if (!text(last)) {
      --last;
      continue;
    }
    std::uint32_t first = last;
    while (first - 1 > importer.m_fieldStart && text(first - 1)) --first;
    story.DeleteRange(first, last, 0, 0);
    last = first - 1;
  }
  importer.m_fieldState &= ~FieldRecordState::kPlaceholderWritten;
  return true;
}

void ResetContentControls(CWpxImporter& importer) {
  StructureState& st = importer.m_structure;
  for (const auto& record : st.sdts)
    if (record->disposition < st.dispositionTally.size()) ++st.dispositionTally[record->disposition];
  ContentControlState& cc = Controls(importer);
  cc = ContentControlState{};
  importer.m_stateFlags &= ~kCaptureBits;
}

}  // namespace ql

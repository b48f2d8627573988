// FormFieldWriter.cpp - legacy form fields (text input, check box, drop-down list, date) as
// complex fields whose begin holds w:ffData. Their settings come from the field's mark
// record or from the host's form-field text of a typed field; a check box's and a list's
// shown result is not written (the reader draws it from w:ffData).
#include <algorithm>
#include <string>

#include "export/core/CWpxExporter.h"
#include "export/core/FieldCollection.h"
#include "export/core/WNodes.h"
#include "frame/Errors.h"
#include "hostdoc/FieldTypeNames.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "platform/DateFormat.h"
#include "platform/Time.h"

namespace ql {
namespace {
using wnode::Add;
using wnode::Set;
using wnode::SetUInt;

// Byte offsets of 16-bit values within one kCharRuns record. The format number and the text start
// count from 1: format 0 means none, and a start of 0 is skipped.
constexpr std::size_t kRunFormat = 0, kRunStart = 2, kRunLength = 4, kRunFieldId = 12;
// Both limits count UTF-16 units, not bytes.
constexpr std::size_t kMaxEntryUnits = 50;
constexpr std::size_t kMaxPictureUnits = 64;
constexpr std::size_t kDatePictureAt = 8;  // behind the FILETIME

// The character height of run `index` (0-based) in twips; 0 when it has no format or its
// height is not given as negative twips.
std::uint32_t RunHeightTwips(const TextBlockView& view, std::size_t index) {
  const auto runs = view.Records(BlockSection::kCharRuns);
  // Callers hold a 1-based run number and pass it minus 1, so they must rule out 0 first; an index
  // past the section yields 0 here.
  if ((index + 1) * blk::kCharRunSize > runs.size()) return 0;
  const std::uint32_t format = le::U16(runs, index * blk::kCharRunSize + kRunFormat);
  const auto formats = view.Records(BlockSection::kCharFormats);
  // Format n is record n - 1, so n records must fit in the section for it to be readable.
  if (format == 0 || std::size_t{format} * blk::kCharFormatSize > formats.size()) return 0;
  // The height is the signed first value of the format record: a stored -240 gives 240 twips,
  // while 0 or a positive value counts as no height.
  const auto height = static_cast<std::int16_t>(le::U16(formats, (format - 1) * blk::kCharFormatSize));
  return height < 0 ? static_cast<std::uint32_t>(-std::int32_t{height}) : 0;
}

// A check box's size in half-points for a height in twips: rounded, at least 1.
std::uint32_t HalfPoints(std::uint32_t twips) { return std::max<std::uint32_t>((5 + twips) / 10, 1); }

// An on/off element without w:val already means on, so only the off state needs the attribute.
void SetOff(CWpxDomNode* node, bool on) {
  if (!on) Set(node, kAttr_val, u"0");
}

// The digits are ASCII, so each widens directly to one UTF-16 unit: counter 3 gives "QMDDEmpty3".
std::u16string QMDDEmptyName(std::uint32_t counter) {
  std::u16string name = u"QMDDEmpty";
  for (char c : std::to_string(counter)) name.push_back(static_cast<char16_t>(c));
  return name;
}

}  // namespace

// Replaces the settings of the previous field, so a reference returned earlier dangles after the
// next call. WriteFfData later reads the same object through m_formField.
FormFieldData& CWpxExporter::NewFormField(std::uint32_t type) {
  m_formField = std::make_unique<FormFieldData>();
  m_formField->InitForType(type);
  return *m_formField;
}

// Runs after the settings are filled in and before WriteFormFieldBegin, which turns the cleared
// flag into a w:enabled of 0.
void CWpxExporter::DisableFormFieldIfAsked() {
  if (m_formField && (m_fieldFlags & 2)) m_formField->m_flags &= ~FormFieldData::kEnabled;
}

// Collects the text of the first unbroken stretch of runs carrying fieldId and returns the 1-based
// number of its first run, or 0 when there is none. A later stretch with the same id is not read.
// A nonzero return also tells the caller that m_fieldView is not null, though the text may still
// be empty.
std::uint32_t CWpxExporter::GetFieldResultText(std::uint16_t fieldId, std::u16string* out) const {
  out->clear();
  if (fieldId == 0 || m_fieldView == nullptr) return 0;
  const auto runs = m_fieldView->Records(BlockSection::kCharRuns);
  const std::u16string_view text = m_fieldView->Text();
  const std::size_t count = runs.size() / blk::kCharRunSize;
  std::size_t i = 0;
  while (i < count && le::U16(runs, i * blk::kCharRunSize + kRunFieldId) != fieldId) ++i;
  if (i == count) return 0;
  const std::uint32_t first = static_cast<std::uint32_t>(i + 1);
  for (; i < count && le::U16(runs, i * blk::kCharRunSize + kRunFieldId) == fieldId; ++i) {
    // Cut at the block's text: a hostile run may claim more.
    const std::size_t start = le::U16(runs, i * blk::kCharRunSize + kRunStart);
    const std::size_t length = le::U16(runs, i * blk::kCharRunSize + kRunLength);
    // A start of 0 would wrap in the subtraction below. The run is skipped, but the returned run
    // number stands.
    if (start == 0 || start > text.size()) continue;
    // With start 5 and length 10 in a text of 8 units, this takes min(10, 8 - 4) = 4 units from
    // offset 4.
    out->append(text.substr(start - 1, std::min(length, text.size() - (start - 1))));
  }
  return first;
}

void CWpxExporter::WriteCheckBoxField(CWpxDomNode* parent, const ExportFieldRecord& record) {
  m_fieldType = kFieldFORMCHECKBOX;
  FormFieldData& data = NewFormField(kFieldFORMCHECKBOX);
  std::u16string shown;
  const std::uint32_t firstRun = GetFieldResultText(m_fieldId, &shown);
  // The box counts as checked when the first shown character equals the low 16 bits of the
  // record's value.
  const bool checked = !record.mark.empty() && !shown.empty() && shown.front() == static_cast<char16_t>(record.value & 0xFFFF);
  data.m_default = checked ? 1 : 0;
  // The state travels as the default only; with the result not set, WriteFfData leaves out
  // w:checked.
  data.m_result = FormFieldData::kNotSet;
  if (firstRun != 0) {
    const std::uint32_t height = RunHeightTwips(*m_fieldView, firstRun - 1);
    if (height != 0) {
      // 235 twips become (5 + 235) / 10 = 24 half-points. Without a height, the size and flag from
      // InitForType stay.
      data.m_checkBoxSize = HalfPoints(height);
      data.m_flags &= ~FormFieldData::kCheckBoxSizeAuto;
      // A box the size of the text before it stays automatic.
      const std::uint32_t before = firstRun >= 2 ? RunHeightTwips(*m_fieldView, firstRun - 2) : 0;
      // The rounded sizes are compared, so runs of 238 and 242 twips, both 24 half-points, still
      // count as equal.
      if (before != 0 && HalfPoints(before) == data.m_checkBoxSize) data.m_flags |= FormFieldData::kCheckBoxSizeAuto;
    }
  }
  DisableFormFieldIfAsked();
  WriteFormFieldBegin(parent);
}

void CWpxExporter::WriteDropDownField(CWpxDomNode* parent, const ExportFieldRecord& record, bool startsAtFieldMark) {
  m_fieldType = kFieldFORMDROPDOWN;
  FormFieldData& data = NewFormField(kFieldFORMDROPDOWN);
  data.m_result = FormFieldData::kNotSet;
  data.m_default = FormFieldData::kNotSet;
  const std::u16string units = MarkUnits(record.data);
  // Three units are the least a list can have: a one-unit entry, its terminator and the terminator
  // of the list.
  if (!record.mark.empty() && units.size() >= 3) {
    std::u16string selection;
    // At a field mark the selection stays empty and matches nothing, since the loop below accepts
    // no empty entry.
    if (!startsAtFieldMark) GetFieldResultText(m_fieldId, &selection);
    std::size_t at = 0;
    // For "A", 0, "B", 0, 0 the loop takes A at 0 and B at 2, then stops at 4 with one unit left.
    // The subtraction cannot wrap, because at moves at most to the end of the data.
    while (units.size() - at >= 3 && data.m_entries.size() < FormFieldData::kMaxEntries) {
      const std::size_t end = units.find(u'\0', at);
      // An entry is ended within the data and leaves at least its terminator behind.
      if (end == std::u16string::npos || end == at) break;
      std::u16string entry = units.substr(at, end - at);
      // Compared before the entry is cut, so a selection longer than 50 units still finds its
      // entry; of equal entries the first wins.
      if (data.m_result == FormFieldData::kNotSet && entry == selection)
        data.m_result = static_cast<std::uint32_t>(data.m_entries.size());
      if (entry.size() > kMaxEntryUnits) entry.resize(kMaxEntryUnits);
      data.AddEntry(entry);
      at = end + 1;
    }
  }
  if (data.m_entries.empty()) {
    // The counter lives in m_root and is raised before use, so successive empty lists get
    // different numbers.
    data.SetName(QMDDEmptyName(++m_root->m_emptyListCounter));
    data.m_flags |= FormFieldData::kClearedByName;
  }
  DisableFormFieldIfAsked();
  WriteFormFieldBegin(parent);
}

void CWpxExporter::WriteDateField(CWpxDomNode* parent, const ExportFieldRecord& record, bool startsAtFieldMark) {
  m_fieldType = kFieldFORMTEXT;
  FormFieldData& data = NewFormField(kFieldFORMTEXT);
  data.m_textType = FormFieldData::kTextDate;
  // The data must hold the 8-byte time and at least one unit of the date picture.
  if (!record.mark.empty() && record.data.size() >= kDatePictureAt + 2) {
    const std::u16string picture = MarkUnits(record.data.subspan(kDatePictureAt));
    // A picture without a terminator makes find return npos, the largest value, so the size or the
    // 64-unit limit decides.
    const std::size_t end = std::min({picture.find(u'\0'), picture.size(), kMaxPictureUnits});
    data.m_format = picture.substr(0, end);
    // The low half of the FILETIME comes first.
    const std::uint64_t time = std::uint64_t{le::U32(record.data, 0)} | (std::uint64_t{le::U32(record.data, 4)} << 32);
    platform::SystemTime date;
    // At a field mark no default text is formed from the time; the placeholder result is written
    // at the end instead.
    if (!startsAtFieldMark && time != 0 && platform::FileTimeToSystemTime(time, date)) {
      const std::uint32_t lcid = m_run.language != 0 ? m_run.language : platform::kSystemDefaultLcid;
      std::u16string shown;
      if (platform::FormatDate(lcid, date, data.m_format, shown)) data.m_defaultText = shown;
    }
  }
  DisableFormFieldIfAsked();
  WriteFormFieldBegin(parent);
  if (startsAtFieldMark) WriteDefaultTextResult(parent);
}

// No record is consulted: the field keeps the settings InitForType gives a text field.
void CWpxExporter::WriteTextFormField(CWpxDomNode* parent, bool startsAtFieldMark) {
  m_fieldType = kFieldFORMTEXT;
  NewFormField(kFieldFORMTEXT);
  DisableFormFieldIfAsked();
  WriteFormFieldBegin(parent);
  if (startsAtFieldMark) WriteDefaultTextResult(parent);
}

// Unlike WriteCheckBoxField, this relies on the caller having set m_fieldType, which selects both
// the initial settings and how the host text is parsed.
void CWpxExporter::WriteHostCheckBoxField(CWpxDomNode* parent, const ExportFieldRecord& record) {
  FormFieldData& data = NewFormField(m_fieldType);
  data.ParseHostText(m_fieldType, MarkUnits(record.data));
  // A size of 0 after parsing is replaced by one derived from the field's first run, or by 1 when
  // that run has no usable height.
  if (data.m_checkBoxSize == 0) {
    std::u16string shown;
    const std::uint32_t firstRun = GetFieldResultText(m_fieldId, &shown);
    const std::uint32_t height = firstRun != 0 ? RunHeightTwips(*m_fieldView, firstRun - 1) : 0;
    data.m_checkBoxSize = height != 0 ? HalfPoints(height) : 1;
  }
  DisableFormFieldIfAsked();
  WriteFormFieldBegin(parent);
}

void CWpxExporter::WriteHostDropDownField(CWpxDomNode* parent, const ExportFieldRecord& record) {
  FormFieldData& data = NewFormField(m_fieldType);
  data.ParseHostText(m_fieldType, MarkUnits(record.data));
  std::u16string selection;
  GetFieldResultText(m_fieldId, &selection);
  // A selection that matches no entry leaves the parsed result as it is; only a missing selection,
  // one beginning with a field mark, or an empty list resets it below.
  if (!selection.empty() && selection.front() != blk::kFieldMark && !data.m_entries.empty()) {
    const std::size_t count = std::min(data.m_entries.size(), FormFieldData::kMaxEntries);
    for (std::size_t i = 0; i < count; ++i)
      if (data.m_entries[i] == selection) {
        data.m_result = static_cast<std::uint32_t>(i);
        break;
      }
  } else {
    data.m_result = FormFieldData::kNotSet;
    data.m_default = FormFieldData::kNotSet;
    // A name from the host text is kept even when the list is empty.
    if (data.m_entries.empty() && data.m_name.empty()) {
      data.SetName(QMDDEmptyName(++m_root->m_emptyListCounter));
      data.m_flags |= FormFieldData::kClearedByName;
    }
  }
  DisableFormFieldIfAsked();
  WriteFormFieldBegin(parent);
}

// Writes the begin character with its w:ffData, then the field's name as the instruction. Returns
// false, with no separator written and no flags set, when the type has no name or the instruction
// cannot be written.
bool CWpxExporter::WriteFormFieldBegin(CWpxDomNode* parent) {
  if (parent != nullptr) {
    CWpxDomNode* begin = WriteFieldChar(parent, 0);
    if (begin != nullptr) WriteFfData(begin);
  }
  const char16_t* name = m_fieldType < kFieldTypeSlots ? kFieldTypeNames[m_fieldType] : nullptr;
  if (name == nullptr || !WriteInstrTextRun(parent, name)) return false;
  // Only a text field goes on to a result, so it gets its separator here; for the others the flags
  // mark the field open and its result suppressed.
  if (m_fieldType == kFieldFORMTEXT) WriteFieldSeparate(parent);
  else m_flags |= kFieldOpen | kResultSuppressed;
  return true;
}

void CWpxExporter::WriteFfData(CWpxDomNode* fldChar) {
  // NewFormField must have run before, as there are no settings to write otherwise.
  if (!m_formField) ThrowInternalError();
  const FormFieldData& data = *m_formField;
  CWpxDomNode* ff = Add(fldChar, kEl_ffData);
  Set(Add(ff, kEl_name), kAttr_val, data.m_name);
  SetOff(Add(ff, kEl_enabled), data.m_flags & FormFieldData::kEnabled);
  SetOff(Add(ff, kEl_calcOnExit), data.m_flags & FormFieldData::kRecalculateOnExit);
  if (!data.m_entryMacro.empty()) Set(Add(ff, kEl_entryMacro), kAttr_val, data.m_entryMacro);
  if (!data.m_exitMacro.empty()) Set(Add(ff, kEl_exitMacro), kAttr_val, data.m_exitMacro);
  // The flag passed as literal decides whether the text is shown as given or names an AutoText
  // entry.
  auto help = [&](std::int32_t element, const std::u16string& text, std::uint32_t literal) {
    if (text.empty()) return;
    CWpxDomNode* node = Add(ff, element);
    Set(node, kAttr_type, (data.m_flags & literal) ? u"text" : u"autoText");
    Set(node, kAttr_val, text);
  };
  help(kEl_helpText, data.m_helpText, FormFieldData::kHelpIsText);
  help(kEl_statusText, data.m_statusText, FormFieldData::kStatusIsText);
  switch (m_fieldType) {
    case kFieldFORMTEXT: {
      // Indexed by m_textType; the null at 0 is never read, because plain text gets no w:type.
      static constexpr const char16_t* kTypes[] = {nullptr, u"number", u"date", u"currentDate", u"currentTime", u"calculated"};
      CWpxDomNode* input = Add(ff, kEl_textInput);
      if (data.m_textType > 0 && data.m_textType <= FormFieldData::kTextCalculated)
        Set(Add(input, kEl_type), kAttr_val, kTypes[data.m_textType]);
      if (!data.m_defaultText.empty()) Set(Add(input, kEl_default), kAttr_val, data.m_defaultText);
      if (data.m_maxLength != 0) SetUInt(Add(input, kEl_maxLength), kAttr_val, data.m_maxLength);
      if (!data.m_format.empty()) Set(Add(input, kEl_format), kAttr_val, data.m_format);
      break;
    }
    case kFieldFORMCHECKBOX: {
      CWpxDomNode* box = Add(ff, kEl_checkBox);
      // Exactly one of a fixed size and the automatic one.
      if (data.m_flags & FormFieldData::kCheckBoxSizeAuto) Add(box, kEl_sizeAuto);
      else SetUInt(Add(box, kEl_size), kAttr_val, data.m_checkBoxSize);
      Set(Add(box, kEl_default), kAttr_val, data.m_default != 0 ? u"1" : u"0");
      // Three outcomes: not set writes no element, 0 writes w:checked with value 0, and any other
      // value writes it bare, meaning on.
      if (data.m_result != FormFieldData::kNotSet) SetOff(Add(box, kEl_checked), data.m_result != 0);
      break;
    }
    case kFieldFORMDROPDOWN: {
      CWpxDomNode* list = Add(ff, kEl_ddList);
      // Index 0 is written here, whereas a default of 0 is left out below.
      if (data.m_result != FormFieldData::kNotSet) SetUInt(Add(list, kEl_result), kAttr_val, data.m_result);
      // 25 stands for no entry and is no index a reader could take.
      if (data.m_default != 0 && data.m_default != FormFieldData::kNotSet)
        SetUInt(Add(list, kEl_default), kAttr_val, data.m_default);
      for (const std::u16string& entry : data.m_entries) Set(Add(list, kEl_listEntry), kAttr_val, entry);
      break;
    }
    default: ThrowInternalError();
  }
}

// Writes five en spaces, each in its own run excluded from proofing, as the visible blank of an
// empty text field. They belong behind the separator, so WriteFormFieldBegin must come first.
void CWpxExporter::WriteDefaultTextResult(CWpxDomNode* parent) {
  for (int i = 0; i < 5; ++i) {
    CWpxDomNode* run = Add(parent, kEl_r);
    Add(Add(run, kEl_rPr), kEl_noProof);
    CWpxDomNode* t = Add(run, kEl_t);
    if (t != nullptr && t->Element() != nullptr) t->AppendText(u"\u2002");
  }
}

}  // namespace ql

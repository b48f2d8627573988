// FormFieldDataReader.cpp - w:ffData and its check-box, drop-down and text-input children,
// and the form-field text items ("w:name w:val=\"...\"").
#include "import/core/FormFieldDataReader.h"

#include <string>
#include <string_view>

#include "frame/NumberParsing.h"
#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FieldRecords.h"
#include "import/core/FieldTypes.h"
#include "import/core/WalkHelpers.h"
#include "ooxml/MeasureValues.h"

namespace ql {
namespace {

// Collects the settings of a form field while the XML walk passes through w:ffData, and later
// writes them out as text items. FfDataHandler clears the importer's one form-data record and
// pushes a child handler, which pushes a further one for a check box, drop-down or text input;
// they all fill that same record. WriteFormFieldText then appends the common items and those of
// the given field code to the instruction buffer. The element must therefore have been read before
// the text is written, and another w:ffData replaces what the last one set.
constexpr std::int32_t kMaxTextLength = 32767;
// The position in this table is the value of m_textType, for reading and for writing, so the order
// must not change.
constexpr std::u16string_view kTextTypes[] = {u"regular", u"number", u"date", u"currentDate", u"currentTime", u"calculated"};

FormFieldData& Data(CWpxImporter& importer) { return importer.m_fieldRecord.formData; }

// The w:val of the element in a WordprocessingML namespace, or empty.
std::u16string WVal(CWpxImporter& importer) { return FindWVal(importer) ? Cursor(importer).Value() : std::u16string(); }

void SetFlag(FormFieldData& data, std::uint32_t flag, bool on) { data.m_flags = on ? data.m_flags | flag : data.m_flags & ~flag; }

// The fallback covers both a missing attribute and one that does not parse as a number.
std::int32_t Int32Val(CWpxImporter& importer, std::int32_t fallback) {
  std::int32_t n = 0;
  return FindAttribute(importer, kAttr_val) && ParseInt32(Cursor(importer).Value(), &n) ? n : fallback;
}

// w:helpText and w:statusText: an absent type or "text" is literal text, "autoText" names
// an entry; another type leaves the setting as it was.
void ReadHelpOrStatus(CWpxImporter& importer, std::u16string& text, std::uint32_t literalFlag) {
  // The attributes may come in either order, so both are gathered first and applied after the
  // loop.
  int type = 1;  // 0 autoText, 1 text, 2 other
  std::u16string value;
  while (NextAttribute(importer)) {
    if (!IsWNamespace(Cursor(importer).currentNamespaceIndex)) continue;
    if (AttributeIs(importer, kAttr_type)) {
      const std::u16string& v = Cursor(importer).Value();
      type = v == u"autoText" ? 0 : v == u"text" ? 1 : 2;
    } else if (AttributeIs(importer, kAttr_val)) {
      value = Cursor(importer).Value();
    }
  }
  if (type == 2) return;
  SetFlag(Data(importer), literalFlag, type == 1);
  // An element without w:val empties the text, and WriteFormFieldText then leaves the item out.
  text = value;
}

void CheckBoxChildHandler(CWpxImporter& importer) {
  FormFieldData& data = Data(importer);
  MarkHandled(importer);
  if (IsW(importer, kEl_checked)) {
    data.m_result = FormFieldData::kNotSet;
    data.m_default = ReadValOnOff(importer) ? 1 : 0;
  } else if (IsW(importer, kEl_default)) {
    data.m_default = ReadValOnOff(importer) ? 1 : 0;
  } else if (IsW(importer, kEl_sizeAuto)) {
    SetFlag(data, FormFieldData::kCheckBoxSizeAuto, ReadValOnOff(importer));
  } else if (IsW(importer, kEl_size)) {
    std::uint32_t size = 0;
    // A size that parses turns automatic sizing off, while one that does not leaves both settings
    // alone. A later w:sizeAuto can turn it on again; the size stays stored, but BeginCheckBox
    // then passes 0.
    if (FindWVal(importer) && ParseHpsMeasure(Cursor(importer).Value(), size)) {
      SetFlag(data, FormFieldData::kCheckBoxSizeAuto, false);
      data.m_checkBoxSize = size;
    }
  }
}

void DropDownChildHandler(CWpxImporter& importer) {
  FormFieldData& data = Data(importer);
  MarkHandled(importer);
  if (IsW(importer, kEl_default)) {
    data.m_default = static_cast<std::uint32_t>(Int32Val(importer, 0));
  } else if (IsW(importer, kEl_result)) {
    // A missing or unreadable number is stored as 0xFFFFFFFF, which Signed writes back as -1.
    data.m_result = static_cast<std::uint32_t>(Int32Val(importer, -1));
  } else if (IsW(importer, kEl_listEntry)) {
    // An entry without w:val is kept as an empty string. BeginDropDown ends its list at the first
    // of these.
    data.AddEntry(WVal(importer));
  }
}

void TextInputChildHandler(CWpxImporter& importer) {
  FormFieldData& data = Data(importer);
  MarkHandled(importer);
  if (IsW(importer, kEl_default)) {
    data.m_defaultText = WVal(importer);
  } else if (IsW(importer, kEl_format)) {
    data.m_format = WVal(importer);
  } else if (IsW(importer, kEl_maxLength)) {
    // Both -1 and 40000 become 32767. A missing number gives 0, for which no maxLength item is
    // written.
    const std::int32_t n = Int32Val(importer, 0);
    // Taken as unsigned: a negative length is as long as the host allows.
    data.m_maxLength = n < 0 || n > kMaxTextLength ? kMaxTextLength : static_cast<std::uint32_t>(n);
  } else if (IsW(importer, kEl_type)) {
    // Set first, so that a missing or unknown type counts as regular. The comparison is
    // case-sensitive.
    data.m_textType = 0;
    if (FindAttribute(importer, kAttr_val))
      for (std::size_t t = 0; t < std::size(kTextTypes); ++t)
        if (Cursor(importer).Value() == kTextTypes[t]) data.m_textType = static_cast<std::int32_t>(t);
  }
}

void FfDataChildHandler(CWpxImporter& importer) {
  FormFieldData& data = Data(importer);
  // The three containers get a handler of their own and return here. The other children are marked
  // handled, also when none of the branches below takes them.
  if (IsW(importer, kEl_checkBox)) return PushHandler(importer, CheckBoxChildHandler, RestoreHandler);
  if (IsW(importer, kEl_ddList)) return PushHandler(importer, DropDownChildHandler, RestoreHandler);
  if (IsW(importer, kEl_textInput)) return PushHandler(importer, TextInputChildHandler, RestoreHandler);
  MarkHandled(importer);
  if (IsW(importer, kEl_name)) {
    // Without w:val the name stays as it was, whereas the macros below become empty.
    if (FindWVal(importer)) data.SetName(Cursor(importer).Value());
  } else if (IsW(importer, kEl_enabled)) {
    SetFlag(data, FormFieldData::kEnabled, ReadValOnOff(importer));
  } else if (IsW(importer, kEl_calcOnExit)) {
    SetFlag(data, FormFieldData::kRecalculateOnExit, ReadValOnOff(importer));
  } else if (IsW(importer, kEl_entryMacro)) {
    data.m_entryMacro = WVal(importer);
  } else if (IsW(importer, kEl_exitMacro)) {
    data.m_exitMacro = WVal(importer);
  } else if (IsW(importer, kEl_helpText)) {
    ReadHelpOrStatus(importer, data.m_helpText, FormFieldData::kHelpIsText);
  } else if (IsW(importer, kEl_statusText)) {
    ReadHelpOrStatus(importer, data.m_statusText, FormFieldData::kStatusIsText);
  }
}

// One item: "w:" and the element, then each attribute as w:name="value", then U+0000.
// Quotation marks and ampersands are written as character references, which the reader of
// the text decodes.
void Item(std::u16string& out, std::u16string_view element,
          std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> attributes) {
  // For element maxLength with val 12 this appends w:maxLength w:val="12" and U+0000. Items are
  // appended one after another, so the U+0000 is what separates them.
  out += u"w:";
  out += element;
  for (const auto& [name, value] : attributes) {
    out += u" w:";
    out += name;
    out += u"=\"";
    for (const char16_t c : value) {
      if (c == u'"') out += u"&quot;";
      else if (c == u'&') out += u"&amp;";
      else out.push_back(c);
    }
    out.push_back(u'"');
  }
  out.push_back(u'\0');
}

std::u16string_view TrueFalse(bool on) { return on ? u"true" : u"false"; }
// Digits are put in front, so 567 grows as 7, 67, 567. The loop runs at least once, which makes 0
// come out as "0" and not as an empty string.
std::u16string Decimal(std::uint64_t n) {
  std::u16string s;
  do {
    s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return s;
}
// The value is widened to 64 bits before it is negated, because 0x80000000, which is -2147483648,
// has no positive counterpart in 32 bits.
std::u16string Signed(std::uint32_t n) {
  const std::int32_t v = static_cast<std::int32_t>(n);
  return v < 0 ? u"-" + Decimal(static_cast<std::uint64_t>(-static_cast<std::int64_t>(v))) : Decimal(n);
}

// Only A to Z are folded; other letters, accented ones included, must match exactly.
bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The NUL-terminated text of a data item.
std::u16string ItemText(const DataItem& item) {
  const auto bytes = item.Bytes();
  // The declared length is held to the bytes present after the header, then halved into units: 7
  // bytes give 3 units, and the odd byte is dropped.
  const std::size_t length = std::min<std::size_t>(item.DataLength(), bytes.size() - DataItem::kHeaderSize) / 2;
  std::u16string text;
  for (std::size_t i = 0; i < length; ++i) {
    const char16_t c = static_cast<char16_t>(bytes[DataItem::kHeaderSize + 2 * i] | bytes[DataItem::kHeaderSize + 2 * i + 1] << 8);
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

// A field of kind 4 named as the form field gives way to it.
void DropFieldNamed(CWpxImporter& importer, std::u16string_view name) {
  CStory& story = *importer.m_story;
  for (const auto& item : story.m_fieldData.Items()) {
    // Empty places in the item list are skipped. The search ends with the first match, so at most
    // one field goes and the loop does not continue over the list after the drop.
    if (!item || item->Kind() != 4 || !EqualsIgnoringAsciiCase(ItemText(*item), name)) continue;
    DropFieldRecord(importer, item->Key());
    return;
  }
}

}  // namespace

void FfDataHandler(CWpxImporter& importer) {
  if (!IsW(importer, kEl_ffData)) return MarkHandled(importer);
  // Marks the innermost open field as the one these settings belong to.
  if (importer.m_fields.depth != 0 && importer.m_fields.top) importer.m_fields.top->flags |= FieldEntry::kFormData;
  // The record is shared by all form fields, so settings of an earlier one must go before the
  // children are read.
  Data(importer).Reset();
  importer.m_fieldRecord.formDataRead = true;
  PushHandler(importer, FfDataChildHandler, RestoreHandler);
}

void WriteFormFieldText(CWpxImporter& importer, std::uint32_t code) {
  // A copy, so the texts written below do not depend on what dropping another field does to the
  // importer's record.
  const FormFieldData data = Data(importer);
  std::u16string& out = importer.m_instructionBuffer;
  if (!data.m_name.empty()) {
    DropFieldNamed(importer, data.m_name);
    Item(out, u"name", {{u"val", data.m_name}});
  }
  // These two items are written for every form field; the optional texts around them appear only
  // when they are not empty.
  Item(out, u"enabled", {{u"val", TrueFalse(data.m_flags & FormFieldData::kEnabled)}});
  Item(out, u"calcOnExit", {{u"val", TrueFalse(data.m_flags & FormFieldData::kRecalculateOnExit)}});
  if (!data.m_entryMacro.empty()) Item(out, u"entryMacro", {{u"val", data.m_entryMacro}});
  if (!data.m_exitMacro.empty()) Item(out, u"exitMacro", {{u"val", data.m_exitMacro}});
  if (!data.m_helpText.empty()) {
    // The type attribute is added only when the text names an entry, since literal text is the
    // default on reading too.
    if (data.m_flags & FormFieldData::kHelpIsText) Item(out, u"helpText", {{u"val", data.m_helpText}});
    else Item(out, u"helpText", {{u"type", u"autotext"}, {u"val", data.m_helpText}});
  }
  if (!data.m_statusText.empty()) {
    if (data.m_flags & FormFieldData::kStatusIsText) Item(out, u"statusText", {{u"val", data.m_statusText}});
    else Item(out, u"statusText", {{u"type", u"autotext"}, {u"val", data.m_statusText}});
  }
  if (code == kFieldFORMTEXT) {
    if (!data.m_defaultText.empty()) Item(out, u"default", {{u"val", data.m_defaultText}});
    if (!data.m_format.empty()) Item(out, u"format", {{u"val", data.m_format}});
    if (data.m_maxLength != 0) Item(out, u"maxLength", {{u"val", Decimal(data.m_maxLength)}});
    // A type outside the table is written as the first one, regular.
    const std::size_t type = data.m_textType >= 0 && std::size_t(data.m_textType) < std::size(kTextTypes) ? data.m_textType : 0;
    Item(out, u"type", {{u"val", kTextTypes[type]}});
  } else if (code == kFieldFORMCHECKBOX) {
    // A state that was not set is left out, and any other non-zero value counts as true.
    if (data.m_default != FormFieldData::kNotSet) Item(out, u"default", {{u"val", TrueFalse(data.m_default != 0)}});
    if (data.m_result != FormFieldData::kNotSet) Item(out, u"checked", {{u"val", TrueFalse(data.m_result != 0)}});
    if (data.m_checkBoxSize != 0) Item(out, u"size", {{u"val", Decimal(data.m_checkBoxSize)}});
    Item(out, u"sizeAuto", {{u"val", TrueFalse(data.m_flags & FormFieldData::kCheckBoxSizeAuto)}});
  } else if (code == kFieldFORMDROPDOWN) {
    // Empty entries are written too, so the positions that default and result refer to stay right.
    // Those two are written even when unset, as signed numbers.
    for (const std::u16string& entry : data.m_entries) Item(out, u"listEntry", {{u"val", entry}});
    Item(out, u"default", {{u"val", Signed(data.m_default)}});
    Item(out, u"result", {{u"val", Signed(data.m_result)}});
  }
}

}  // namespace ql

// FormFieldData.h - the settings of a legacy form field (text input, check box, drop-down list).
// Import fills it from a field's ffData element and writes it into the host's form-field text;
// export parses that text back into it and writes ffData or a content control from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

struct FormFieldData {
  // m_kind
  static constexpr std::int32_t kKindNone = -1;
  static constexpr std::int32_t kKindTextInput = 0;
  static constexpr std::int32_t kKindCheckBox = 1;
  static constexpr std::int32_t kKindDropDown = 2;

  // m_textType: the text input types in the order of their names.
  static constexpr std::int32_t kTextRegular = 0;      // "regular"
  static constexpr std::int32_t kTextNumber = 1;       // "number"
  static constexpr std::int32_t kTextDate = 2;         // "date"
  static constexpr std::int32_t kTextCurrentDate = 3;  // "currentDate"
  static constexpr std::int32_t kTextCurrentTime = 4;  // "currentTime"
  static constexpr std::int32_t kTextCalculated = 5;   // "calculated"

  // m_flags
  static constexpr std::uint32_t kEnabled = 0x1;
  static constexpr std::uint32_t kRecalculateOnExit = 0x2;
  static constexpr std::uint32_t kDropDownList = 0x4;
  static constexpr std::uint32_t kHelpIsText = 0x8;         // else the name of an AutoText entry
  static constexpr std::uint32_t kStatusIsText = 0x10;      // else the name of an AutoText entry
  static constexpr std::uint32_t kCheckBoxSizeAuto = 0x20;
  static constexpr std::uint32_t kClearedByName = 0x40;     // cleared whenever the name is set
  static constexpr std::uint32_t kDefaultFlags = kEnabled | kCheckBoxSizeAuto;

  static constexpr std::uint32_t kNotSet = 25;      // m_result and m_default: no state or entry
  static constexpr std::size_t kMaxEntries = 25;    // a drop-down list holds no more

  FormFieldData() = default;

  // Back to the values of a new record.
  void Reset();
  // Empties the seven strings; nothing else changes.
  void ClearStrings();
  // Safe when name is m_name itself.
  void SetName(const std::u16string& name);
  // Entries beyond kMaxEntries are dropped without error.
  void AddEntry(const std::u16string& entry);

  // Field codes of the three form fields.
  static constexpr std::uint32_t kFormText = 70, kFormCheckBox = 71, kFormDropDown = 83;
  // A new record for the field code: a text input, a check box or a drop-down list.
  void InitForType(std::uint32_t type);
  // The host's form-field text (the type name, U+0000, then settings each ended by U+0000,
  // as "w:name w:val='v' w:type='t'" or "\name value") read into a new record for the type.
  void ParseHostText(std::uint32_t type, std::u16string_view text);

  bool operator==(const FormFieldData&) const = default;

  std::u16string m_name;
  std::u16string m_defaultText;  // text input
  std::u16string m_format;       // text input
  std::u16string m_helpText;
  std::u16string m_statusText;
  std::u16string m_entryMacro;
  std::u16string m_exitMacro;
  std::int32_t m_kind = kKindNone;
  std::uint32_t m_result = kNotSet;  // check box: checked; drop-down: chosen entry
  std::uint32_t m_default = 0;       // check box: default state; drop-down: default entry
  std::uint32_t m_flags = kDefaultFlags;
  std::int32_t m_textType = kTextRegular;
  std::uint32_t m_maxLength = 0;     // 0: no limit
  std::uint32_t m_checkBoxSize = 0;  // 0: automatic
  std::vector<std::u16string> m_entries;
  std::uint32_t m_extra = 0;
};

// "0", "false", "off" and "1", "on", "true" in any letter case; false for any other text.
bool ParseOnOffWord(std::u16string_view value, bool* out);

}  // namespace ql

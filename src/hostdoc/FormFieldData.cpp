// FormFieldData.cpp - defaults and the small edits of the form-field record, and the reader
// of the host's form-field text.
#include "hostdoc/FormFieldData.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>

#include "hostdoc/BookmarkNames.h"

namespace ql {
namespace {

// Turns the host's form-field text into a form-field record. ParseHostText first resets the record
// for its field type, then cuts the text at each U+0000 and hands the pieces to ReadItem, which
// yields a setting index and an optional value. A switch on that index stores the value, often
// only when the field type fits. Items apply in text order, so a later one overrides an earlier
// one, and unknown settings or unusable numbers leave the record as it was.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// U+0000 is not a blank, as it separates the items.
bool IsBlank(char16_t c) { return c >= 0x01 && c <= 0x20; }

// The enumerators double as positions in kSettings, so both lists must keep the same order; the
// final one sizes the array.
enum Setting {
  kSetCalcOnExit, kSetChecked, kSetDefault, kSetEnabled, kSetEntryMacro, kSetExitMacro, kSetFormat, kSetHelpText, kSetListEntry, kSetMaxLength,
  kSetName, kSetResult, kSetSize, kSetSizeAuto, kSetStatusText, kSetType, kSetSettingCount
};
// Sorted with A to Z folded to lower case.
constexpr std::array<std::u16string_view, kSetSettingCount> kSettings = {
    u"calcOnExit", u"checked", u"default",   u"enabled", u"entryMacro", u"exitMacro", u"format",     u"helpText",
    u"listEntry",  u"maxLength", u"name",    u"result",  u"size",       u"sizeAuto",  u"statusText", u"type"};

int FindSetting(std::u16string_view name) {
  for (std::size_t i = 0; i < kSettings.size(); ++i)
    if (EqualsNoCase(kSettings[i], name)) return static_cast<int>(i);
  return -1;
}

// Decimal with an optional sign, saturating at the i32 range; nothing for other text.
std::optional<std::int64_t> Number(std::u16string_view v) {
  std::size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == u'+' || v[i] == u'-')) negative = v[i++] == u'-';
  if (i == v.size()) return std::nullopt;
  std::int64_t n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < u'0' || v[i] > u'9') return std::nullopt;
    // Capping at 2147483648 after each digit keeps n * 10 from overflowing on long input. The cap
    // is one above the i32 maximum so that -2147483648 stays reachable; the clamp below brings a
    // positive value back to 2147483647.
    n = std::min<std::int64_t>(n * 10 + (v[i] - u'0'), std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1);
  }
  n = negative ? -n : n;
  return std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
}

// A setting of -1 means no known name was found. An absent value differs from an empty one: OnOff
// reads the first as true and rejects the second.
struct Item {
  int setting = -1;
  std::optional<std::u16string> value;
  std::u16string typeWord;
};

// Reads one item in either of two forms. An element such as w:maxLength w:val="40" and a switch
// such as \maxLength 40 both give kSetMaxLength with the value 40; the backslash may be missing.
Item ReadItem(std::u16string_view item) {
  Item out;
  std::size_t i = 0;
  while (i < item.size() && IsBlank(item[i])) ++i;
  const bool element = i + 1 < item.size() && (item[i] == u'w' || item[i] == u'W') && item[i + 1] == u':';
  if (element) i += 2;
  else if (i < item.size() && item[i] == u'\\') ++i;
  const std::size_t nameAt = i;
  while (i < item.size() && IsLetter(item[i])) ++i;
  if (i == nameAt) return out;
  out.setting = FindSetting(item.substr(nameAt, i - nameAt));
  if (out.setting < 0) return out;
  if (element) {
    for (;;) {
      while (i < item.size() && IsBlank(item[i])) ++i;
      // Attributes are read until something other than a w: prefix follows. A name without = or
      // without an opening quote also ends the loop, and what was read before it is kept.
      if (!(i + 1 < item.size() && (item[i] == u'w' || item[i] == u'W') && item[i + 1] == u':')) break;
      i += 2;
      const std::size_t at = i;
      while (i < item.size() && IsLetter(item[i])) ++i;
      const std::u16string_view attribute = item.substr(at, i - at);
      if (i >= item.size() || item[i] != u'=') break;
      ++i;
      if (i >= item.size() || (item[i] != u'"' && item[i] != u'\'')) break;
      const char16_t quote = item[i++];
      std::u16string value;
      while (i < item.size() && item[i] != quote) {
        if (item[i] == u'&') {
          ++i;
          // i already stands behind the ampersand here; the returned count moves it past the rest
          // of the entity.
          i += DecodeEntity(item.data() + i, static_cast<std::uint32_t>(item.size() - i), &value);
        } else {
          value.push_back(item[i++]);
        }
      }
      // Without a closing quote the value runs to the end of the item.
      if (i < item.size()) ++i;
      if (EqualsNoCase(attribute, u"val")) out.value = value;
      else if (EqualsNoCase(attribute, u"type")) out.typeWord = value;
    }
    return out;
  }
  while (i < item.size() && IsBlank(item[i])) ++i;
  // A bare switch name leaves the value absent, which turns an on/off setting on.
  if (i == item.size()) return out;
  std::u16string value;
  // Quotes allow blanks inside the value; an unquoted value ends at its first blank, and the rest
  // of the item is ignored.
  if (item[i] == u'"') {
    ++i;
    while (i < item.size() && item[i] != u'"') value.push_back(item[i++]);
  } else {
    while (i < item.size() && !IsBlank(item[i])) value.push_back(item[i++]);
  }
  out.value = value;
  return out;
}

// The on/off value of a setting: true without a value; nothing for a value that is no word.
std::optional<bool> OnOff(const Item& item) {
  if (!item.value) return true;
  bool b = false;
  if (!ParseOnOffWord(*item.value, &b)) return std::nullopt;
  return b;
}

}  // namespace

// Leaves *out untouched when the word is unknown, so the result must be checked before *out is
// used.
bool ParseOnOffWord(std::u16string_view value, bool* out) {
  for (std::u16string_view w : {u"0", u"false", u"off"})
    if (EqualsNoCase(value, w)) {
      *out = false;
      return true;
    }
  for (std::u16string_view w : {u"1", u"on", u"true"})
    if (EqualsNoCase(value, w)) {
      *out = true;
      return true;
    }
  return false;
}

// Discards everything the record held, strings included. A type other than the three handled here
// ends up with plain defaults.
void FormFieldData::InitForType(std::uint32_t type) {
  Reset();
  m_entries.clear();
  if (type == kFormText) {
    m_kind = kKindTextInput;
    m_result = 0;
  } else if (type == kFormCheckBox) {
    m_kind = kKindCheckBox;
  } else if (type == kFormDropDown) {
    m_kind = kKindDropDown;
    m_flags |= kDropDownList;
  }
}

void FormFieldData::ParseHostText(std::uint32_t type, std::u16string_view text) {
  InitForType(type);
  // The text before the first U+0000 holds no settings and is skipped; without a U+0000 the record
  // keeps its defaults.
  std::size_t at = text.find(u'\0');
  if (at == std::u16string_view::npos) return;
  ++at;
  while (at < text.size()) {
    std::size_t end = text.find(u'\0', at);
    // The last item may lack its terminator.
    if (end == std::u16string_view::npos) end = text.size();
    const Item item = ReadItem(text.substr(at, end - at));
    at = end + 1;
    if (item.setting < 0) continue;
    // An absent value becomes empty, which clears a text setting but leaves a numeric one alone,
    // as Number rejects empty text. The flag lambda looks at the item itself and so still sees the
    // absence.
    const std::u16string value = item.value.value_or(std::u16string());
    auto flag = [&](std::uint32_t bit) {
      if (const auto on = OnOff(item)) m_flags = *on ? (m_flags | bit) : (m_flags & ~bit);
    };
    // Sets the bit only for non-empty text whose w:type is not autotext, and clears it otherwise,
    // so the bit follows the latest item.
    auto literal = [&](std::uint32_t bit) {
      if (!value.empty() && !EqualsNoCase(item.typeWord, u"autotext")) m_flags |= bit;
      else m_flags &= ~bit;
    };
    switch (item.setting) {
      case kSetCalcOnExit: flag(kRecalculateOnExit); break;
      case kSetChecked:
        if (type != kFormCheckBox) break;
        if (const auto on = OnOff(item)) {
          // Shares m_default with the default setting, so whichever item comes last decides.
          m_default = *on ? 1 : 0;
          m_result = kNotSet;
        }
        break;
      case kSetDefault:
        if (type == kFormText) {
          m_defaultText = value;
        } else if (type == kFormCheckBox) {
          if (const auto on = OnOff(item)) m_default = *on ? 1 : 0;
        } else if (type == kFormDropDown) {
          if (const auto n = Number(value)) m_default = *n >= 0 && *n <= 25 ? static_cast<std::uint32_t>(*n) : kNotSet;
        }
        break;
      case kSetEnabled: flag(kEnabled); break;
      case kSetEntryMacro: m_entryMacro = value; break;
      case kSetExitMacro: m_exitMacro = value; break;
      case kSetFormat: m_format = value; break;
      case kSetHelpText:
        m_helpText = value;
        literal(kHelpIsText);
        break;
      case kSetListEntry:
        if (type == kFormDropDown) AddEntry(value);
        break;
      case kSetMaxLength:
        if (type != kFormText) break;
        // Larger values are capped, so 40000 is stored as 32767; a negative one is ignored.
        if (const auto n = Number(value); n && *n >= 0) m_maxLength = static_cast<std::uint32_t>(std::min<std::int64_t>(*n, 32767));
        break;
      case kSetName: SetName(value); break;
      case kSetResult:
        if (type != kFormDropDown) break;
        if (const auto n = Number(value); n && *n >= 0) m_result = *n > 24 ? kNotSet : static_cast<std::uint32_t>(*n);
        break;
      case kSetSize:
        if (const auto n = Number(value); n && *n >= 0) {
          m_checkBoxSize = static_cast<std::uint32_t>(*n);
          // An explicit size switches automatic sizing off, but a sizeAuto item further on can
          // switch it back on.
          m_flags &= ~kCheckBoxSizeAuto;
        }
        break;
      case kSetSizeAuto:
        if (type == kFormCheckBox) flag(kCheckBoxSizeAuto);
        break;
      case kSetStatusText:
        m_statusText = value;
        literal(kStatusIsText);
        break;
      case kSetType: {
        if (type != kFormText) break;
        static constexpr std::u16string_view kTypes[] = {u"regular", u"number", u"date", u"currentDate", u"currentTime",
                                                         u"calculated"};
        // The position in kTypes is the stored type, so date gives 2. Unlike the setting names,
        // these words must match in exact case.
        for (std::size_t t = 0; t < std::size(kTypes); ++t)
          if (value == kTypes[t]) m_textType = static_cast<std::int32_t>(t);
        break;
      }
      default: break;
    }
  }
}

void FormFieldData::Reset() { *this = FormFieldData(); }

// Empties the single text members only; the entries, flags and numbers stay.
void FormFieldData::ClearStrings() {
  m_name.clear();
  m_defaultText.clear();
  m_format.clear();
  m_helpText.clear();
  m_statusText.clear();
  m_entryMacro.clear();
  m_exitMacro.clear();
}

// Setting a name also drops the kClearedByName flags, which a direct assignment to m_name would
// leave behind.
void FormFieldData::SetName(const std::u16string& name) {
  m_name = name;
  m_flags &= ~kClearedByName;
}

void FormFieldData::AddEntry(const std::u16string& entry) {
  // Entries beyond kMaxEntries are dropped silently.
  if (m_entries.size() < kMaxEntries) m_entries.push_back(entry);
}

}  // namespace ql

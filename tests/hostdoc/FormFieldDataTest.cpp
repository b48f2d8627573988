// FormFieldDataTest.cpp - defaults, reset, string clearing, naming and the entry limit, the
// new record of each form-field type, and the reader of the host's form-field text.
#include "hostdoc/FormFieldData.h"

#include <gtest/gtest.h>

namespace {

using ql::FormFieldData;

// A record with every member away from its default, so a reset or clear that skips one shows.
FormFieldData Filled() {
  FormFieldData d;
  d.m_name = u"Name1";
  d.m_defaultText = u"default";
  d.m_format = u"0.00";
  d.m_helpText = u"help";
  d.m_statusText = u"status";
  d.m_entryMacro = u"OnEntry";
  d.m_exitMacro = u"OnExit";
  d.m_kind = FormFieldData::kKindDropDown;
  d.m_result = 3;
  d.m_default = 1;
  // All seven low bits are set, among them 0x40, which SetName clears; the default is 0x21.
  d.m_flags = 0x7F;
  d.m_textType = FormFieldData::kTextCalculated;
  d.m_maxLength = 40;
  d.m_checkBoxSize = 24;
  d.m_entries = {u"one", u"two"};
  d.m_extra = 7;
  return d;
}

TEST(FormFieldDataTest, NewRecordHoldsTheDefaults) {
  const FormFieldData d;
  EXPECT_TRUE(d.m_name.empty() && d.m_defaultText.empty() && d.m_format.empty() && d.m_helpText.empty() &&
              d.m_statusText.empty() && d.m_entryMacro.empty() && d.m_exitMacro.empty());
  EXPECT_EQ(d.m_kind, -1);
  // For a result, 25 stands for none: entry indexes run from 0 to 24.
  EXPECT_EQ(d.m_result, 25u);
  EXPECT_EQ(d.m_default, 0u);
  // The same value as the 33 that the InitForType test expects.
  EXPECT_EQ(d.m_flags, 0x21u);
  EXPECT_EQ(d.m_textType, 0);
  EXPECT_EQ(d.m_maxLength, 0u);
  EXPECT_EQ(d.m_checkBoxSize, 0u);
  EXPECT_TRUE(d.m_entries.empty());
  EXPECT_EQ(d.m_extra, 0u);
}

TEST(FormFieldDataTest, ResetGivesANewRecordBack) {
  FormFieldData d = Filled();
  // Without this check a Filled() that had come to equal the defaults would let the test pass even
  // if Reset did nothing.
  ASSERT_NE(d, FormFieldData());
  d.Reset();
  EXPECT_EQ(d, FormFieldData());
}

TEST(FormFieldDataTest, ClearStringsTouchesOnlyTheStrings) {
  FormFieldData d = Filled();
  d.ClearStrings();
  // The expected record is built from the same filled one, so comparing whole records also catches
  // a change to a number, a flag or the entries.
  FormFieldData expected = Filled();
  expected.m_name.clear();
  expected.m_defaultText.clear();
  expected.m_format.clear();
  expected.m_helpText.clear();
  expected.m_statusText.clear();
  expected.m_entryMacro.clear();
  expected.m_exitMacro.clear();
  EXPECT_EQ(d, expected);
  EXPECT_EQ(d.m_entries.size(), 2u);  // entries are not among the seven strings
}

TEST(FormFieldDataTest, SetNameClearsFlag40AndNothingElse) {
  FormFieldData d = Filled();
  d.SetName(u"");
  EXPECT_TRUE(d.m_name.empty());
  // 0x7F without 0x40 is 0x3F; an empty name clears the flag just as a real one does.
  EXPECT_EQ(d.m_flags, 0x3Fu);

  // The first SetName has cleared the flag, so it is set again to see the second one clear it.
  d.m_flags |= FormFieldData::kClearedByName;
  d.SetName(u"Check1");
  EXPECT_EQ(d.m_name, u"Check1");
  EXPECT_EQ(d.m_flags, 0x7Fu & ~0x40u);
}

TEST(FormFieldDataTest, SetNameWithItsOwnNameKeepsIt) {
  FormFieldData d = Filled();
  // The argument is the very member being assigned, so the old text must not be lost before it has
  // been taken over.
  d.SetName(d.m_name);
  EXPECT_EQ(d.m_name, u"Name1");
  EXPECT_EQ(d.m_flags & FormFieldData::kClearedByName, 0u);
}

TEST(FormFieldDataTest, AddEntryKeepsTheFirst25) {
  FormFieldData d;
  // Entries run from eA upwards by character code; the 25th is 'A' + 24, that is eY, and the last
  // five are dropped without an error.
  for (int i = 0; i < 30; ++i) d.AddEntry(u"e" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  ASSERT_EQ(d.m_entries.size(), 25u);
  EXPECT_EQ(d.m_entries.front(), u"eA");
  EXPECT_EQ(d.m_entries.back(), u"eY");
}

TEST(FormFieldDataTest, ResetEmptiesTheEntriesSoTheLimitStartsAgain) {
  FormFieldData d;
  // Fills the list to its limit, so the entry added after Reset would be refused if the old ones
  // still counted.
  for (int i = 0; i < 25; ++i) d.AddEntry(u"x");
  d.Reset();
  d.AddEntry(u"first");
  EXPECT_EQ(d.m_entries, std::vector<std::u16string>{u"first"});
}

TEST(FormFieldData, InitForTypeGivesEachKind) {
  // Starts from a filled record, so the empty name and entries below show that InitForType also
  // drops what was there before.
  FormFieldData d = Filled();
  d.InitForType(FormFieldData::kFormText);
  EXPECT_EQ(d.m_kind, FormFieldData::kKindTextInput);
  // A text field starts with result 0, while a check box starts with 25, the value for none.
  EXPECT_EQ(d.m_result, 0u);
  EXPECT_EQ(d.m_flags, 33u);
  EXPECT_TRUE(d.m_name.empty());
  EXPECT_TRUE(d.m_entries.empty());
  d.InitForType(FormFieldData::kFormCheckBox);
  EXPECT_EQ(d.m_kind, FormFieldData::kKindCheckBox);
  EXPECT_EQ(d.m_result, 25u);
  d.InitForType(FormFieldData::kFormDropDown);
  EXPECT_EQ(d.m_kind, FormFieldData::kKindDropDown);
  EXPECT_EQ(d.m_flags, 33u | FormFieldData::kDropDownList);
  // A type that is none of the three form fields gives a record of no kind rather than an error.
  d.InitForType(7);
  EXPECT_EQ(d.m_kind, FormFieldData::kKindNone);
}

TEST(FormFieldData, OnOffWords) {
  bool b = true;
  for (std::u16string_view w : {u"0", u"FALSE", u"Off"}) {
    // Set to the opposite of the expected value before each word, so a parser that reports success
    // without writing the value is caught.
    b = true;
    EXPECT_TRUE(ql::ParseOnOffWord(w, &b));
    EXPECT_FALSE(b);
  }
  for (std::u16string_view w : {u"1", u"on", u"True"}) {
    b = false;
    EXPECT_TRUE(ql::ParseOnOffWord(w, &b));
    EXPECT_TRUE(b);
  }
  // Other words are refused by the return value alone; "yes" is among them.
  for (std::u16string_view w : {u"maybe", u"autotext", u"text", u"", u"yes"}) EXPECT_FALSE(ql::ParseOnOffWord(w, &b));
}

// The host text of a type: the name, U+0000, the items each ended by U+0000.
std::u16string HostText(std::u16string_view name, std::initializer_list<std::u16string_view> items) {
  std::u16string t(name);
  // U+0000 is pushed as a character because appending a literal that contains it would stop there.
  // HostText(u"N", {u"a"}) gives N, U+0000, a, U+0000.
  t.push_back(u'\0');
  for (auto item : items) {
    t += item;
    t.push_back(u'\0');
  }
  return t;
}

TEST(FormFieldData, HostTextInBothForms) {
  FormFieldData d;
  // The items mix the two spellings, an element with w:val and a backslash switch with a plain
  // value, in one text. They also cover single quotes, leading blanks, an unknown name and an
  // empty item.
  d.ParseHostText(FormFieldData::kFormText,
                  HostText(u"FORMTEXT", {u"w:name w:val=\"First\"", u"  \\default \"R&amp;D kept\"",
                                         u"w:maxLength w:val='99999'", u"\\type date", u"w:format w:val=\"R&amp;D\"",
                                         u"w:helpText w:type=\"AUTOTEXT\" w:val=\"Entry\"", u"\\statusText \"say so\"",
                                         u"w:unknown w:val=\"x\"", u"", u"w:result w:val=\"3\""}));
  EXPECT_EQ(d.m_name, u"First");
  EXPECT_EQ(d.m_defaultText, u"R&amp;D kept") << "plain values are taken as they stand";
  EXPECT_EQ(d.m_format, u"R&D") << "element values decode character references";
  // 99999 is cut to the largest length, 32767, not refused.
  EXPECT_EQ(d.m_maxLength, 32767u);
  EXPECT_EQ(d.m_textType, FormFieldData::kTextDate);
  EXPECT_EQ(d.m_helpText, u"Entry");
  EXPECT_FALSE(d.m_flags & FormFieldData::kHelpIsText) << "an AutoText name";
  EXPECT_EQ(d.m_statusText, u"say so");
  // Without an AutoText type the status text counts as literal text, the opposite of the help text
  // above.
  EXPECT_TRUE(d.m_flags & FormFieldData::kStatusIsText);
  EXPECT_EQ(d.m_result, 0u) << "result belongs to drop-down lists";
}

TEST(FormFieldData, HostTextEnabledAndCheckBox) {
  FormFieldData d;
  d.ParseHostText(FormFieldData::kFormCheckBox, HostText(u"FORMCHECKBOX", {u"w:enabled w:val=\"false\"", u"\\checked",
                                                                           u"w:size w:val=\"24\"", u"\\calcOnExit"}));
  EXPECT_FALSE(d.m_flags & FormFieldData::kEnabled);
  // A switch without a value means on, and for a check box the checked state goes into the
  // default, not the result.
  EXPECT_EQ(d.m_default, 1u);
  EXPECT_EQ(d.m_result, 25u);
  EXPECT_EQ(d.m_checkBoxSize, 24u);
  // Giving a size of 24 also turns automatic sizing off.
  EXPECT_FALSE(d.m_flags & FormFieldData::kCheckBoxSizeAuto);
  EXPECT_TRUE(d.m_flags & FormFieldData::kRecalculateOnExit);
  // The first parse left the field disabled. That it is enabled below shows that each parse starts
  // from a new record, as "maybe" itself sets nothing.
  d.ParseHostText(FormFieldData::kFormCheckBox, HostText(u"FORMCHECKBOX", {u"\\enabled maybe", u"\\sizeAuto off"}));
  EXPECT_TRUE(d.m_flags & FormFieldData::kEnabled) << "a value that is no on/off word changes nothing";
  EXPECT_FALSE(d.m_flags & FormFieldData::kCheckBoxSizeAuto);
}

TEST(FormFieldData, HostTextDropDown) {
  FormFieldData d;
  std::vector<std::u16string> items;
  // Thirty entries are offered, five more than the record takes.
  for (int i = 0; i < 30; ++i) items.push_back(u"w:listEntry w:val=\"e" + std::u16string(1, char16_t(u'A' + i)) + u"\"");
  std::u16string text = u"FORMDROPDOWN";
  text.push_back(u'\0');
  for (const auto& item : items) text += item + u'\0';
  text += u"w:result w:val=\"30\"";
  text.push_back(u'\0');
  // The last item has no closing U+0000 and must still be read: the default becomes 25, not the 0
  // of a new record.
  text += u"\\default 26";
  d.ParseHostText(FormFieldData::kFormDropDown, text);
  EXPECT_EQ(d.m_entries.size(), 25u);
  EXPECT_EQ(d.m_entries.front(), u"eA");
  EXPECT_EQ(d.m_result, 25u) << "a result above 24 is none";
  // 26 lies beyond the last entry index, 24, so it becomes 25, as the result of 30 does.
  EXPECT_EQ(d.m_default, 25u);
  d.ParseHostText(FormFieldData::kFormDropDown, HostText(u"FORMDROPDOWN", {u"\\result 2", u"\\default 3"}));
  EXPECT_EQ(d.m_result, 2u);
  EXPECT_EQ(d.m_default, 3u);
  // There is not even a U+0000 behind the name here, so the reader must cope with finding no end
  // to it.
  d.ParseHostText(FormFieldData::kFormDropDown, u"FORMDROPDOWN");
  EXPECT_TRUE(d.m_entries.empty()) << "a text without items";
}

}  // namespace

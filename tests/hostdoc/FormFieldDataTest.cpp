// FormFieldDataTest.cpp - defaults, reset, string clearing, naming and the entry limit.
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
  EXPECT_EQ(d.m_result, 25u);
  EXPECT_EQ(d.m_default, 0u);
  EXPECT_EQ(d.m_flags, 0x21u);
  EXPECT_EQ(d.m_textType, 0);
  EXPECT_EQ(d.m_maxLength, 0u);
  EXPECT_EQ(d.m_checkBoxSize, 0u);
  EXPECT_TRUE(d.m_entries.empty());
  EXPECT_EQ(d.m_extra, 0u);
}

TEST(FormFieldDataTest, ResetGivesANewRecordBack) {
  FormFieldData d = Filled();
  ASSERT_NE(d, FormFieldData());
  d.Reset();
  EXPECT_EQ(d, FormFieldData());
}

TEST(FormFieldDataTest, ClearStringsTouchesOnlyTheStrings) {
  FormFieldData d = Filled();
  d.ClearStrings();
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
  EXPECT_EQ(d.m_flags, 0x3Fu);

  d.m_flags |= FormFieldData::kClearedByName;
  d.SetName(u"Check1");
  EXPECT_EQ(d.m_name, u"Check1");
  EXPECT_EQ(d.m_flags, 0x7Fu & ~0x40u);
}

TEST(FormFieldDataTest, SetNameWithItsOwnNameKeepsIt) {
  FormFieldData d = Filled();
  d.SetName(d.m_name);
  EXPECT_EQ(d.m_name, u"Name1");
  EXPECT_EQ(d.m_flags & FormFieldData::kClearedByName, 0u);
}

TEST(FormFieldDataTest, AddEntryKeepsTheFirst25) {
  FormFieldData d;
  for (int i = 0; i < 30; ++i) d.AddEntry(u"e" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  ASSERT_EQ(d.m_entries.size(), 25u);
  EXPECT_EQ(d.m_entries.front(), u"eA");
  EXPECT_EQ(d.m_entries.back(), u"eY");
}

TEST(FormFieldDataTest, ResetEmptiesTheEntriesSoTheLimitStartsAgain) {
  FormFieldData d;
  for (int i = 0; i < 25; ++i) d.AddEntry(u"x");
  d.Reset();
  d.AddEntry(u"first");
  EXPECT_EQ(d.m_entries, std::vector<std::u16string>{u"first"});
}

}  // namespace

// VariantDateTest.cpp - dates typed as text into automation dates and back into calendar
// fields: the locale's order, the separators, an optional time, and texts that are no date.
#include <gtest/gtest.h>

#include "platform/VariantDate.h"

namespace ql::platform {
namespace {

struct ParseCase {
  const char* name;
  std::u16string text;
  std::uint32_t lcid;
  bool ok;
  SystemTime expected;  // date and time; the day of the week is checked too
};

// 2020-01-02 was a Thursday, 2024-02-29 a Thursday, 1899-12-30 a Saturday.
const ParseCase kCases[] = {
    {"EnglishMonthFirst", u"1/2/2020", 0x0409, true, {2020, 1, 4, 2, 0, 0, 0, 0}},
    {"GermanDayFirstWithDots", u"2.1.2020", 0x0407, true, {2020, 1, 4, 2, 0, 0, 0, 0}},
    {"BritishDayFirstWithDashes", u"02-01-2020", 0x0809, true, {2020, 1, 4, 2, 0, 0, 0, 0}},
    {"JapaneseYearFirst", u"2020/01/02", 0x0411, true, {2020, 1, 4, 2, 0, 0, 0, 0}},
    {"HoursAndMinutes", u"1/2/2020 10:30", 0x0409, true, {2020, 1, 4, 2, 10, 30, 0, 0}},
    {"Seconds", u"1/2/2020 23:59:58", 0x0409, true, {2020, 1, 4, 2, 23, 59, 58, 0}},
    {"LeapDay", u"2/29/2024", 0x0409, true, {2024, 2, 4, 29, 0, 0, 0, 0}},
    {"TheFirstDay", u"12/30/1899", 0x0409, true, {1899, 12, 6, 30, 0, 0, 0, 0}},
    {"BeforeTheFirstDay", u"12/29/1899 06:00", 0x0409, true, {1899, 12, 5, 29, 6, 0, 0, 0}},
    {"NoLeapDay", u"2/29/2023", 0x0409, false, {}},
    {"NoThirteenthMonth", u"13/1/2020", 0x0409, false, {}},
    {"DayFirstReadAsMonth", u"13.1.2020", 0x0409, false, {}},
    {"Words", u"abc", 0x0409, false, {}},
    {"Empty", u"", 0x0409, false, {}},
    {"MissingYear", u"1/2", 0x0409, false, {}},
    {"HourOutOfRange", u"1/2/2020 24:00", 0x0409, false, {}},
    {"TrailingText", u"1/2/2020 x", 0x0409, false, {}},
};

class VariantDateTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(VariantDateTest, ReadAndConverted) {
  const ParseCase& c = GetParam();
  double date = -1;
  ASSERT_EQ(VarDateFromStr(c.text, c.lcid, date), c.ok);
  if (!c.ok) {
    EXPECT_EQ(date, 0);
    return;
  }
  SystemTime st;
  ASSERT_TRUE(VariantTimeToSystemTime(date, st));
  EXPECT_EQ(st.wYear, c.expected.wYear);
  EXPECT_EQ(st.wMonth, c.expected.wMonth);
  EXPECT_EQ(st.wDay, c.expected.wDay);
  EXPECT_EQ(st.wDayOfWeek, c.expected.wDayOfWeek);
  EXPECT_EQ(st.wHour, c.expected.wHour);
  EXPECT_EQ(st.wMinute, c.expected.wMinute);
  EXPECT_EQ(st.wSecond, c.expected.wSecond);
}

INSTANTIATE_TEST_SUITE_P(Rows, VariantDateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VariantDate, AutomationDatesCountDaysFrom1899) {
  double date = 0;
  ASSERT_TRUE(VarDateFromStr(u"1/2/2020", 0x0409, date));
  EXPECT_EQ(date, 43832.0);
  SystemTime st;
  ASSERT_TRUE(VariantTimeToSystemTime(43832.75, st));
  EXPECT_EQ(st.wHour, 18);
  // Dates before the year 100 and after 9999 have no calendar fields.
  EXPECT_FALSE(VariantTimeToSystemTime(-700000.0, st));
  EXPECT_FALSE(VariantTimeToSystemTime(3000000.0, st));
}

}  // namespace
}  // namespace ql::platform

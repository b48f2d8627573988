// DateFormatTest.cpp - dates by picture and by the locale's short date, the literals, the
// system default locale and dates that do not exist.
#include <gtest/gtest.h>

#include "platform/DateFormat.h"

namespace ql::platform {
namespace {

// Formats one fixed date by various pictures and locales and compares the text, then tries dates
// and lengths that must fail. The date's third field, the day of the week, is left 0 although the
// rows expect Tuesday, so the name has to be worked out from year, month and day.
const SystemTime kMarch5{2024, 3, 0, 5, 0, 0, 0, 0};

struct DateCase {
  const char* name;
  std::uint32_t lcid;
  std::u16string picture;
  std::u16string expected;
};

// An empty picture asks for the locale's short date. The count of a letter sets the form: d gives
// 5, dd 05, ddd Tue and dddd Tuesday.
const DateCase kCases[] = {
    {"DayMonthYearWithDots", 0x0409, u"dd.MM.yyyy", u"05.03.2024"},
    {"NamesAndShortYear", 0x0409, u"dddd, MMMM d, yy", u"Tuesday, March 5, 24"},
    {"AbbreviatedNames", 0x0409, u"ddd d MMM y", u"Tue 5 Mar 24"},
    {"QuotedLiteral", 0x0409, u"'day' d 'of' M", u"day 5 of 3"},
    {"DoubledQuoteIsAQuote", 0x0409, u"d''M", u"5'3"},
    {"ShortDateOfEnglishUs", 0x0409, u"", u"3/5/2024"},
    {"SystemDefaultIsEnglishUs", 0x0800, u"", u"3/5/2024"},
    {"ShortDateOfGerman", 0x0407, u"", u"05.03.2024"},
    {"UnknownLocaleFallsBack", 0x7777, u"", u"3/5/2024"},
};

class DateFormatTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateFormatTest, FormatsAsThePictureSays) {
  std::u16string out;
  ASSERT_TRUE(FormatDate(GetParam().lcid, kMarch5, GetParam().picture, out));
  EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DateFormatTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DateFormat, DatesThatDoNotExistFail) {
  // Starts filled, so finding it empty proves that a failure clears it.
  std::u16string out = u"x";
  EXPECT_FALSE(FormatDate(0x0409, SystemTime{2024, 13, 0, 1, 0, 0, 0, 0}, u"d", out));
  EXPECT_TRUE(out.empty());
  // 2023 is no leap year, so February ends at 28.
  EXPECT_FALSE(FormatDate(0x0409, SystemTime{2023, 2, 0, 29, 0, 0, 0, 0}, u"d", out));
  EXPECT_FALSE(FormatDate(0x0409, SystemTime{}, u"d", out));
}

TEST(DateFormat, AResultBeyond255UnitsFails) {
  std::u16string out;
  EXPECT_FALSE(FormatDate(0x0409, kMarch5, std::u16string(300, u'x'), out));
  // x is no picture letter and is copied as it stands, so 255 of them give exactly the longest
  // result allowed.
  EXPECT_TRUE(FormatDate(0x0409, kMarch5, std::u16string(255, u'x'), out));
}

}  // namespace
}  // namespace ql::platform

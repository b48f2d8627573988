// W3cdtfTest.cpp - W3CDTF parsing with zones and leap days, formatting, FILETIME records.
#include "frame/W3cdtf.h"

#include <gtest/gtest.h>

namespace {

using ql::W3cdtfDate;

// Checks the W3CDTF parser, the formatter and the conversion from a FILETIME, all through one
// record type. Most parsing behaviour sits in a table whose rows go one at a time through a single
// parameterised test, which compares the UTC fields and the precision and then checks that the
// record's fileTime agrees with its fields. The formatting tests start from a hand-filled record
// or a parsed one. Tests that convert to or from local time run under a fixture that pins the time
// zone first.
struct ParseCase {
  const char* name;
  std::u16string_view text;
  // Handed to the parser unchanged. The one non-zero row uses 2, with which a time that has no
  // zone is taken as UTC.
  std::uint32_t flags;
  bool ok;
  // How deep the text goes: 1 year, 2 month, 3 day, 4 minutes, 5 seconds, 6 fraction. Failing rows
  // leave this and the fields below at 0, and the test does not read them.
  std::uint32_t precision = 0;
  std::uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
};

// Offsets are subtracted to reach UTC: 10:00 at +02:00 becomes 08:00, and 22:00 on 28 February at
// -03:00 becomes 01:00 on the 29th. The limits also hold after that step, so
// 1601-01-01T00:00+01:00 fails although its year is in range.
const ParseCase kParseCases[] = {
    {"Year", u"2024", 0, true, 1, 2024, 1, 1, 0, 0, 0, 0},
    {"Month", u"2024-05", 0, true, 2, 2024, 5, 1, 0, 0, 0, 0},
    {"LeapDay", u"2024-02-29", 0, true, 3, 2024, 2, 29, 0, 0, 0, 0},
    {"NotALeapYear", u"2023-02-29", 0, false},
    {"CenturyNotLeap", u"1900-02-29", 0, false},
    {"FourHundredLeap", u"2000-02-29", 0, true, 3, 2000, 2, 29, 0, 0, 0, 0},
    {"DayBeyondMonth", u"2024-04-31", 0, false},
    {"EastOffset", u"2024-01-01T10:00:00+02:00", 0, true, 5, 2024, 1, 1, 8, 0, 0, 0},
    {"WestHalfHourOffset", u"2024-01-01T10:00:00-05:30", 0, true, 5, 2024, 1, 1, 15, 30, 0, 0},
    {"OffsetAcrossLeapDay", u"2024-02-29T23:30Z", 0, true, 4, 2024, 2, 29, 23, 30, 0, 0},
    {"WestOffsetIntoLeapDay", u"2024-02-28T22:00-03:00", 0, true, 4, 2024, 2, 29, 1, 0, 0, 0},
    {"EastOffsetBackIntoLeapDay", u"2024-03-01T01:00+02:00", 0, true, 4, 2024, 2, 29, 23, 0, 0, 0},
    {"NoZone", u"2024-01-01T10:00", 0, false},
    {"NoZoneAcceptedAsUtc", u"2024-01-01T10:00", 2, true, 4, 2024, 1, 1, 10, 0, 0, 0},
    {"HalfSecond", u"2024-01-01T10:00:00.5Z", 0, true, 6, 2024, 1, 1, 10, 0, 0, 500},
    {"SevenFractionDigits", u"2024-01-01T10:00:00.1234567Z", 0, true, 6, 2024, 1, 1, 10, 0, 0, 123},
    {"EmptyFraction", u"2024-01-01T10:00:00.Z", 0, false},
    {"YearBelow1601", u"1600-01-01", 0, false},
    {"ShortYear", u"24-01-01", 0, false},
    {"LongYearField", u"02024-01-01", 0, true, 3, 2024, 1, 1, 0, 0, 0, 0},
    {"HugeYearField", u"99999999999999999999-01-01", 0, false},
    {"LastYear", u"30827-12-31T23:59:59Z", 0, true, 5, 30827, 12, 31, 23, 59, 59, 0},
    {"YearAfterLast", u"30828", 0, false},
    {"OneDigitMonth", u"2024-1-01", 0, false},
    {"MonthThirteen", u"2024-13-01", 0, false},
    {"Hour24", u"2024-01-01T24:00Z", 0, false},
    {"Second60", u"2024-01-01T10:00:60Z", 0, false},
    {"SpacesIgnored", u"  2024-05-06  ", 0, true, 3, 2024, 5, 6, 0, 0, 0, 0},
    {"Empty", u"   ", 0, false},
    {"AfterDesignatorNotLookedAt", u"2024-01-01T10:00Zjunk", 0, true, 4, 2024, 1, 1, 10, 0, 0, 0},
    {"BadOffset", u"2024-01-01T10:00+2:00", 0, false},
    {"OffsetHour24", u"2024-01-01T10:00+24:00", 0, false},
    {"LowercaseT", u"2024-01-01t10:00Z", 0, false},
    {"TrailingDash", u"2024-", 0, false},
    {"OffsetBefore1601", u"1601-01-01T00:00+01:00", 0, false},
};

class ParseW3cdtfTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseW3cdtfTest, Parses) {
  const ParseCase& c = GetParam();
  W3cdtfDate d;
  // A junk value, so that a failed parse is seen to clear the record and not just to leave it
  // alone.
  d.precision = 99;
  ASSERT_EQ(ql::ParseW3cdtf(&d, c.text, c.flags), c.ok);
  if (!c.ok) {
    EXPECT_EQ(d.precision, 0u);
    EXPECT_EQ(d.fileTime, 0u);
    EXPECT_EQ(d.time.wYear, 0);
    return;
  }
  EXPECT_EQ(d.precision, c.precision);
  EXPECT_EQ(d.time.wYear, c.y);
  EXPECT_EQ(d.time.wMonth, c.mo);
  EXPECT_EQ(d.time.wDay, c.d);
  EXPECT_EQ(d.time.wHour, c.h);
  EXPECT_EQ(d.time.wMinute, c.mi);
  EXPECT_EQ(d.time.wSecond, c.s);
  EXPECT_EQ(d.time.wMilliseconds, c.ms);
  // The letter is set only when the text has a time. It is Z even for text with an offset, because
  // the fields are already UTC by then.
  EXPECT_EQ(d.zone, c.precision >= 4 ? u'Z' : 0);
  ql::platform::FileTime ft;
  // The fields and fileTime are two forms of one moment, so converting one must give the other.
  ASSERT_TRUE(ql::platform::SystemTimeToFileTime(d.time, ft));
  EXPECT_EQ(ft, d.fileTime);
}

INSTANTIATE_TEST_SUITE_P(Rows, ParseW3cdtfTest, ::testing::ValuesIn(kParseCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Each field has its own value, so two swapped fields would show in the output. The fileTime and
// zone are not filled in.
W3cdtfDate Date(std::uint32_t precision) {
  W3cdtfDate d;
  d.time.wYear = 2024;
  d.time.wMonth = 5;
  d.time.wDay = 6;
  d.time.wHour = 7;
  d.time.wMinute = 8;
  d.time.wSecond = 9;
  d.time.wMilliseconds = 10;
  d.precision = precision;
  return d;
}

TEST(FormatW3cdtfTest, PatternsByPrecision) {
  // Precision p is matched with entry p - 1. Milliseconds are padded to three digits, so 10 is
  // written as .010.
  const std::u16string_view expected[] = {u"2024", u"2024-05", u"2024-05-06", u"2024-05-06T07:08Z",
                                          u"2024-05-06T07:08:09Z", u"2024-05-06T07:08:09.010Z"};
  std::u16string out;
  for (std::uint32_t p = 1; p <= 6; ++p) {
    EXPECT_TRUE(ql::FormatW3cdtf(Date(p), &out, 0));
    EXPECT_EQ(out, expected[p - 1]);
  }
}

TEST(FormatW3cdtfTest, NoZoneWritesToTheSecondWhateverThePrecision) {
  std::u16string out;
  EXPECT_TRUE(ql::FormatW3cdtf(Date(3), &out, ql::kW3cdtfNoZone));
  EXPECT_EQ(out, u"2024-05-06T07:08:09");
  // Without the no-zone flag a precision above 6 fails; with it, even 9 succeeds.
  EXPECT_TRUE(ql::FormatW3cdtf(Date(9), &out, ql::kW3cdtfNoZone));
}

TEST(FormatW3cdtfTest, PrecisionZeroOrAboveSixFails) {
  std::u16string out = u"stale";
  EXPECT_FALSE(ql::FormatW3cdtf(Date(0), &out, 0));
  EXPECT_EQ(out, u"");
  EXPECT_FALSE(ql::FormatW3cdtf(Date(7), &out, 0));
}

// The zone is pinned so the local-time conversions are the same on every machine.
class LocalTimeTest : public ::testing::Test {
protected:
  // A POSIX zone rule: five hours behind UTC in winter and four from the second Sunday in March to
  // the first Sunday in November.
  LocalTimeTest() { ql::platform::SetTimeZoneForTesting("EST5EDT,M3.2.0,M11.1.0"); }
  ~LocalTimeTest() override { ql::platform::SetTimeZoneForTesting(nullptr); }
};

TEST_F(LocalTimeTest, FormatsLocalTimeKeepingTheZoneLetter) {
  W3cdtfDate winter;
  ASSERT_TRUE(ql::ParseW3cdtf(&winter, u"2024-01-15T12:00:00Z", 0));
  std::u16string out;
  EXPECT_TRUE(ql::FormatW3cdtf(winter, &out, ql::kW3cdtfLocalTime));
  // 12:00 UTC less five hours. The Z stays although the hour is now local, so parsing this text
  // again would give a different moment.
  EXPECT_EQ(out, u"2024-01-15T07:00:00Z");
  W3cdtfDate summer;
  ASSERT_TRUE(ql::ParseW3cdtf(&summer, u"2024-07-15T12:00:00Z", 0));
  EXPECT_TRUE(ql::FormatW3cdtf(summer, &out, ql::kW3cdtfLocalTime | ql::kW3cdtfNoZone));
  EXPECT_EQ(out, u"2024-07-15T08:00:00");
}

TEST_F(LocalTimeTest, ParsesLocalTime) {
  W3cdtfDate d;
  // 21:30 on the leap day at five hours behind UTC is 02:30 on 1 March. The text names no zone,
  // which is refused when flags are 0.
  ASSERT_TRUE(ql::ParseW3cdtf(&d, u"2024-02-29T21:30:00", ql::kW3cdtfFromLocal | ql::kW3cdtfZonelessIsUtc));
  EXPECT_EQ(d.time.wMonth, 3);
  EXPECT_EQ(d.time.wDay, 1);
  EXPECT_EQ(d.time.wHour, 2);
  EXPECT_EQ(d.time.wMinute, 30);
}

TEST(DateFromFileTimeTest, RecordWithSecondsPrecision) {
  W3cdtfDate parsed;
  ASSERT_TRUE(ql::ParseW3cdtf(&parsed, u"2024-02-29T12:34:56.789Z", 0));
  W3cdtfDate d;
  ASSERT_TRUE(ql::DateFromFileTime(&d, &parsed.fileTime));
  // The precision is 5 whatever the source had, here 6. The 789 milliseconds stay in the fields,
  // but formatting leaves them out.
  EXPECT_EQ(d.precision, 5u);
  EXPECT_EQ(d.fileTime, parsed.fileTime);
  EXPECT_EQ(d.time.wDay, 29);
  EXPECT_EQ(d.time.wMilliseconds, 789);
  std::u16string out;
  EXPECT_TRUE(ql::FormatW3cdtf(d, &out, 0));
  EXPECT_EQ(out, u"2024-02-29T12:34:56Z");
}

TEST(DateFromFileTimeTest, OutOfRangeClearsTheRecord) {
  W3cdtfDate d = Date(3);
  // With the top bit set the value is beyond the range that converts to a calendar date.
  const ql::platform::FileTime bad = 0x8000000000000000ull;
  EXPECT_FALSE(ql::DateFromFileTime(&d, &bad));
  EXPECT_EQ(d.precision, 0u);
  EXPECT_EQ(d.time.wYear, 0);
}

}  // namespace

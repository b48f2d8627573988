// TimeTest.cpp - SYSTEMTIME and FILETIME arithmetic over 1601-30827 and local time with
// pinned zones.
#include "platform/Time.h"

#include <gtest/gtest.h>

namespace {

namespace p = ql::platform;

// Checks conversions between calendar fields and 100-nanosecond counts since 1601, then between
// UTC and local time. Make builds the inputs and does not set the day of the week, which the
// conversions from a count must work out. The zone tests pin a POSIX zone string first, so their
// results do not depend on the machine's own zone.
p::SystemTime Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  p::SystemTime st;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(mo);
  st.wDay = static_cast<std::uint16_t>(d);
  st.wHour = static_cast<std::uint16_t>(h);
  st.wMinute = static_cast<std::uint16_t>(mi);
  st.wSecond = static_cast<std::uint16_t>(s);
  st.wMilliseconds = static_cast<std::uint16_t>(ms);
  return st;
}

// The weekday is held apart from st and is expected only from the way back, counted from Sunday as
// 0.
struct FileTimeCase {
  const char* name;
  p::SystemTime st;
  p::FileTime ft;
  std::uint16_t dayOfWeek;
};

// 1970 begins 134,774 days after 1601, which is 11,644,473,600 seconds; times ten million that
// gives the UnixEpoch count.
const FileTimeCase kCases[] = {
    {"Epoch", Make(1601, 1, 1), 0, 1},
    {"UnixEpoch", Make(1970, 1, 1), 116444736000000000ull, 4},
    {"LeapDay", Make(2024, 2, 29, 12, 34, 56, 789), 133536836967890000ull, 4},
    {"LastDay", Make(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5},
};

class FileTimeTest : public ::testing::TestWithParam<FileTimeCase> {};

TEST_P(FileTimeTest, BothWays) {
  const FileTimeCase& c = GetParam();
  // Starts at 1 because the Epoch row expects 0, which an untouched output would otherwise match.
  p::FileTime ft = 1;
  ASSERT_TRUE(p::SystemTimeToFileTime(c.st, ft));
  EXPECT_EQ(ft, c.ft);
  p::SystemTime st;
  ASSERT_TRUE(p::FileTimeToSystemTime(c.ft, st));
  EXPECT_EQ(st.wYear, c.st.wYear);
  EXPECT_EQ(st.wMonth, c.st.wMonth);
  EXPECT_EQ(st.wDay, c.st.wDay);
  EXPECT_EQ(st.wHour, c.st.wHour);
  EXPECT_EQ(st.wMinute, c.st.wMinute);
  EXPECT_EQ(st.wSecond, c.st.wSecond);
  EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
  EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileTimeTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FileTimeTest, InvalidFieldsFail) {
  p::FileTime ft;
  EXPECT_FALSE(p::SystemTimeToFileTime(Make(1600, 12, 31), ft));
  EXPECT_FALSE(p::SystemTimeToFileTime(Make(30828, 1, 1), ft));
  EXPECT_FALSE(p::SystemTimeToFileTime(Make(2023, 2, 29), ft));
  EXPECT_FALSE(p::SystemTimeToFileTime(Make(2024, 13, 1), ft));
  EXPECT_FALSE(p::SystemTimeToFileTime(Make(2024, 1, 1, 24), ft));
  EXPECT_FALSE(p::SystemTimeToFileTime(Make(2024, 1, 1, 0, 0, 0, 1000), ft));
  p::SystemTime st;
  // Counts with the top bit set are refused. The largest one below is accepted and falls in 30828,
  // a year the opposite direction rejects above.
  EXPECT_FALSE(p::FileTimeToSystemTime(0x8000000000000000ull, st));
  EXPECT_TRUE(p::FileTimeToSystemTime(0x7FFFFFFFFFFFFFFFull, st));
  EXPECT_EQ(st.wYear, 30828);
}

class ZoneTest : public ::testing::Test {
protected:
  // The pinned zone outlives a single call, so it is dropped after each test, even one that an
  // ASSERT ends early.
  ~ZoneTest() override { p::SetTimeZoneForTesting(nullptr); }
};

TEST_F(ZoneTest, UtcToLocalFollowsDaylightSaving) {
  // POSIX offsets are positive to the west, so CET-1 is one hour ahead of UTC; in summer it is
  // two, which turns 12:00 into 14:00.
  p::SetTimeZoneForTesting("CET-1CEST,M3.5.0,M10.5.0/3");
  p::SystemTime local;
  ASSERT_TRUE(p::SystemTimeToTzSpecificLocalTime(Make(2024, 1, 15, 12, 0, 0, 250), local));
  EXPECT_EQ(local.wHour, 13);
  EXPECT_EQ(local.wMilliseconds, 250);
  ASSERT_TRUE(p::SystemTimeToTzSpecificLocalTime(Make(2024, 7, 15, 12), local));
  EXPECT_EQ(local.wHour, 14);
  // 23:30 plus one hour crosses midnight, and after the leap day the month changes too.
  ASSERT_TRUE(p::SystemTimeToTzSpecificLocalTime(Make(2024, 2, 29, 23, 30), local));
  EXPECT_EQ(local.wMonth, 3);
  EXPECT_EQ(local.wDay, 1);
  EXPECT_EQ(local.wHour, 0);
}

TEST_F(ZoneTest, LocalToUtc) {
  p::SetTimeZoneForTesting("EST5EDT,M3.2.0,M11.1.0");
  p::SystemTime utc;
  // 22:00 plus five hours is 03:00 on the next day, which exists as 29 February in 2024. In July
  // only four hours are added.
  ASSERT_TRUE(p::TzSpecificLocalTimeToSystemTime(Make(2024, 2, 28, 22), utc));
  EXPECT_EQ(utc.wMonth, 2);
  EXPECT_EQ(utc.wDay, 29);
  EXPECT_EQ(utc.wHour, 3);
  ASSERT_TRUE(p::TzSpecificLocalTimeToSystemTime(Make(2024, 7, 1, 12), utc));
  EXPECT_EQ(utc.wHour, 16);
  ASSERT_TRUE(p::TzSpecificLocalTimeToSystemTime(Make(1601, 6, 1, 12), utc));
  EXPECT_EQ(utc.wYear, 1601);
}

TEST_F(ZoneTest, UtcZoneChangesNothing) {
  p::SetTimeZoneForTesting("UTC0");
  p::SystemTime out;
  ASSERT_TRUE(p::SystemTimeToTzSpecificLocalTime(Make(2000, 2, 29, 5, 6, 7), out));
  EXPECT_EQ(out.wDay, 29);
  EXPECT_EQ(out.wHour, 5);
}

}  // namespace

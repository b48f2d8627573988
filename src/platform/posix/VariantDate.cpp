// VariantDate.cpp - numeric dates in the locale's order and calendar arithmetic of our own.
#include "platform/VariantDate.h"

#include <algorithm>
#include <cmath>

#include "platform/posix/CivilDate.h"

namespace ql::platform {
namespace {

// Says which of the three numbers is which: 03/04/2024 is 4 March under kMonthDayYear and 3 April
// under kDayMonthYear.
enum Order : std::uint8_t { kMonthDayYear, kDayMonthYear, kYearMonthDay };

struct LocaleOrder {
  std::uint32_t lcid;
  Order order;
};

// Sorted by identifier; the locales the short-date table of DateFormat.cpp knows.
constexpr LocaleOrder kOrders[] = {
    {0x0407, kDayMonthYear}, {0x0409, kMonthDayYear}, {0x040C, kDayMonthYear}, {0x0410, kDayMonthYear},
    {0x0411, kYearMonthDay}, {0x0413, kDayMonthYear}, {0x0416, kDayMonthYear}, {0x0419, kDayMonthYear},
    {0x041D, kYearMonthDay}, {0x0804, kYearMonthDay}, {0x0809, kDayMonthYear}, {0x0C0A, kDayMonthYear},
};

// Days from 1899-12-30 to 1970-01-01.
constexpr std::int64_t kDaysTo1970 = 25569;

using civil::CivilFromDays;
using civil::DaysFromCivil;
using civil::DaysInMonth;

// Reads forward only. A failed Number may leave the position inside the digits, so the parser
// gives up at the first failure instead of trying another reading.
struct Cursor {
  std::u16string_view s;
  std::size_t at = 0;

  bool End() const { return at == s.size(); }
  // One to maxDigits decimal digits; digits digits were read.
  bool Number(std::uint32_t maxDigits, std::uint32_t& value, std::uint32_t& digits) {
    value = digits = 0;
    while (at < s.size() && s[at] >= u'0' && s[at] <= u'9') {
      // A digit too many fails the call instead of being left for the next read: 123 with a limit
      // of 2 is refused, not split into 12 and 3.
      if (++digits > maxDigits) return false;
      value = value * 10 + (s[at++] - u'0');
    }
    return digits != 0;
  }
  bool Take(char16_t c) {
    if (at == s.size() || s[at] != c) return false;
    ++at;
    return true;
  }
};

bool IsSeparator(char16_t c) { return c == u'/' || c == u'-' || c == u'.'; }

}  // namespace

bool VarDateFromStr(std::u16string_view text, std::uint32_t lcid, double& date) noexcept {
  date = 0;
  while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  Order order = kMonthDayYear;
  // The search yields the first entry not below lcid, so equality is tested afterwards: 0x0408
  // lands on 0x0409, fails the test and keeps the month-first default.
  const auto it = std::lower_bound(std::begin(kOrders), std::end(kOrders), lcid,
                                   [](const LocaleOrder& o, std::uint32_t id) { return o.lcid < id; });
  if (it != std::end(kOrders) && it->lcid == lcid) order = it->order;

  Cursor c{text};
  std::uint32_t parts[3] = {}, digits[3] = {};
  char16_t separator = 0;
  for (int i = 0; i < 3; ++i) {
    if (i != 0) {
      // The first separator may be any of the three, but the second must repeat it: 1/2/2024
      // passes and 1/2-2024 does not.
      if (c.End() || !IsSeparator(c.s[c.at]) || (i == 2 && c.s[c.at] != separator)) return false;
      separator = c.s[c.at++];
    }
    // Four digits are allowed in each part here; the counts are checked once the order tells which
    // part is the year.
    if (!c.Number(4, parts[i], digits[i])) return false;
  }
  // The year has its four digits; day and month at most two.
  const int yearAt = order == kYearMonthDay ? 0 : 2;
  for (int i = 0; i < 3; ++i)
    if (i == yearAt ? digits[i] != 4 : digits[i] > 2) return false;
  const std::uint32_t year = parts[yearAt];
  const std::uint32_t month = order == kDayMonthYear ? parts[1] : order == kMonthDayYear ? parts[0] : parts[1];
  const std::uint32_t day = order == kDayMonthYear ? parts[0] : order == kMonthDayYear ? parts[1] : parts[2];
  // The month is tested before DaysInMonth is called with it. A year such as 0099 has its four
  // digits but is still refused.
  if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > static_cast<std::uint32_t>(DaysInMonth(year, static_cast<int>(month))))
    return false;

  std::uint32_t hour = 0, minute = 0, second = 0;
  if (!c.End()) {
    if (!c.Take(u' ')) return false;
    while (c.Take(u' ')) {
    }
    std::uint32_t n = 0;
    // The hour may have one digit, the minute needs two: 9:05 passes, 9:5 fails. Seconds are
    // optional.
    if (!c.Number(2, hour, n) || !c.Take(u':') || !c.Number(2, minute, n) || n != 2) return false;
    if (c.Take(u':') && (!c.Number(2, second, n) || n != 2)) return false;
    if (!c.End() || hour > 23 || minute > 59 || second > 59) return false;
  }
  const std::int64_t days = DaysFromCivil(year, static_cast<int>(month), static_cast<int>(day)) + kDaysTo1970;
  // For 1899-12-29 06:00, days is -1 and the fraction 0.25, which gives -1.25.
  const double fraction = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before 1899-12-30 the days count down and the time still counts up.
  date = days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
  return true;
}

bool VariantTimeToSystemTime(double date, SystemTime& st) noexcept {
  // 0100-01-01 and 9999-12-31 as automation dates.
  if (!(date >= -657434.0 && date < 2958466.0)) return false;
  // Truncation goes toward zero, so -1.25 splits into day -1 and 0.25 of a day, 21600 seconds or
  // 06:00, matching how VarDateFromStr builds negative dates.
  double whole = std::trunc(date);
  std::int64_t seconds = std::llround(std::fabs(date - whole) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    whole += date < 0 ? -1 : 1;
  }
  std::int64_t y = 0;
  int m = 0, d = 0;
  const std::int64_t days = static_cast<std::int64_t>(whole) - kDaysTo1970;
  CivilFromDays(days, y, m, d);
  // Needed despite the range test above: 2958465.999999 passes that, then rounds up to midnight of
  // 10000-01-01. st is still untouched at this point.
  if (y < 100 || y > 9999) return false;
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(m);
  st.wDay = static_cast<std::uint16_t>(d);
  // 1970-01-01 was a Thursday.
  st.wDayOfWeek = static_cast<std::uint16_t>(((days % 7) + 7 + 4) % 7);
  st.wHour = static_cast<std::uint16_t>(seconds / 3600);
  st.wMinute = static_cast<std::uint16_t>(seconds / 60 % 60);
  st.wSecond = static_cast<std::uint16_t>(seconds % 60);
  st.wMilliseconds = 0;
  return true;
}

}  // namespace ql::platform

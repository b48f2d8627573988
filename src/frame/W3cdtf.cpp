// W3cdtf.cpp - W3CDTF parsing and formatting.
#include "frame/W3cdtf.h"

#include "platform/Wsprintf.h"

namespace ql {
namespace {

// Turns W3CDTF text into a date record and back, and builds the same record from a file time.
// Parsing walks a cursor from year towards fraction, each part found raising the precision, then
// converts the fields to a tick count, takes the zone offset out there and rebuilds the fields
// from the result. Formatting works from the stored fields and lets the precision choose the
// pattern. Ticks are 100 ns, so a minute is 60 * 10,000,000 of them.
constexpr std::uint64_t kTicksPerMinute = 600000000;

// A cursor over the trimmed text; every read checks what is left.
class DateReader {
public:
  // Holds a view only, so the text must outlive the reader.
  explicit DateReader(std::u16string_view text) : m_text(text) {}
  bool AtEnd() const { return m_pos == m_text.size(); }
  bool Take(char16_t c) {
    if (AtEnd() || m_text[m_pos] != c) return false;
    ++m_pos;
    return true;
  }
  // Gives 0 at the end, which matches no digit, sign or colon, so callers need no separate end
  // test.
  char16_t Peek() const { return AtEnd() ? 0 : m_text[m_pos]; }
  // Exactly `n` digits.
  bool Digits(std::uint32_t n, std::uint32_t& value) {
    // Cannot wrap, since m_pos never passes the size. On failure neither the position nor `value`
    // changes.
    if (m_text.size() - m_pos < n) return false;
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      const char16_t c = m_text[m_pos + i];
      if (c < u'0' || c > u'9') return false;
      v = v * 10 + (c - u'0');
    }
    m_pos += n;
    value = v;
    return true;
  }
  // One or more digits; the value saturates above `cap` instead of overflowing.
  std::uint32_t DigitRun(std::uint32_t& value, std::uint32_t cap) {
    std::uint32_t count = 0, v = 0;
    while (!AtEnd() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9') {
      // Once v exceeds cap further digits are still consumed and counted but no longer added, so v
      // stays below 10 * cap + 10.
      if (v <= cap) v = v * 10 + (m_text[m_pos] - u'0');
      ++m_pos;
      ++count;
    }
    value = v;
    return count;
  }

private:
  std::u16string_view m_text;
  std::size_t m_pos = 0;
};

// 2000 is a leap year, 1900 is not.
bool IsLeap(std::uint32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; Parse checks the month before calling.
std::uint32_t DaysInMonth(std::uint32_t y, std::uint32_t m) {
  static constexpr std::uint8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

std::u16string_view TrimSpaces(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return s;
}

bool Parse(W3cdtfDate& d, std::u16string_view text, std::uint32_t flags) {
  text = TrimSpaces(text);
  if (text.empty()) return false;
  DateReader r(text);
  platform::SystemTime st;
  // Parts the text leaves out fall to the start of the period: "2024" becomes 1 January, 00:00.
  st.wMonth = 1;
  st.wDay = 1;
  std::uint32_t year;
  if (r.DigitRun(year, 100000) < 4 || year < 1601 || year > 30827) return false;
  st.wYear = static_cast<std::uint16_t>(year);
  std::uint32_t precision = 1;
  bool timeRead = false;
  bool east = false;
  std::uint32_t offsetMinutes = 0;
  // The text may stop after the year, month or day; once "T" is read, hour and minute are both
  // required.
  if (!r.AtEnd()) {
    std::uint32_t month, day, hour, minute;
    if (!r.Take(u'-') || !r.Digits(2, month) || month < 1 || month > 12) return false;
    st.wMonth = static_cast<std::uint16_t>(month);
    precision = 2;
    if (!r.AtEnd()) {
      if (!r.Take(u'-') || !r.Digits(2, day) || day < 1 || day > DaysInMonth(year, month)) return false;
      st.wDay = static_cast<std::uint16_t>(day);
      precision = 3;
      if (!r.AtEnd()) {
        if (!r.Take(u'T') || !r.Digits(2, hour) || hour >= 24) return false;
        if (!r.Take(u':') || !r.Digits(2, minute) || minute >= 60) return false;
        st.wHour = static_cast<std::uint16_t>(hour);
        st.wMinute = static_cast<std::uint16_t>(minute);
        precision = 4;
        timeRead = true;
        std::uint32_t second;
        if (r.Peek() == u':') {
          r.Take(u':');
          if (!r.Digits(2, second) || second > 59) return false;
          st.wSecond = static_cast<std::uint16_t>(second);
          precision = 5;
          if (r.Take(u'.')) {
            std::uint32_t value = 0, k = 0;
            static constexpr std::uint32_t kPow10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
            while (r.Peek() >= u'0' && r.Peek() <= u'9') {
              // Digits past the sixth are skipped, which keeps value * 1000 within 32 bits.
              if (k < 6) {
                value = value * 10 + (r.Peek() - u'0');
                ++k;
              }
              r.Take(r.Peek());
            }
            if (k == 0) return false;
            // Scales by the digits kept and truncates: "5" gives 5 * 1000 / 10 = 500, "1239" gives
            // 123.
            st.wMilliseconds = static_cast<std::uint16_t>(value * 1000 / kPow10[k]);
            precision = 6;
          }
        }
        if (r.Take(u'Z')) {
        } else if (r.Peek() == u'+' || r.Peek() == u'-') {
          east = r.Peek() == u'+';
          r.Take(r.Peek());
          std::uint32_t oh, om;
          if (!r.Digits(2, oh) || oh >= 24 || !r.Take(u':') || !r.Digits(2, om) || om >= 60) return false;
          offsetMinutes = oh * 60 + om;
        } else if (!(r.AtEnd() && (flags & kW3cdtfZonelessIsUtc))) {
          return false;
        }
      }
    }
  }
  if (flags & kW3cdtfFromLocal) {
    platform::SystemTime utc;
    if (!platform::TzSpecificLocalTimeToSystemTime(st, utc)) return false;
    st = utc;
  }
  platform::FileTime ft;
  if (!platform::SystemTimeToFileTime(st, ft)) return false;
  // 01:30+02:00 is 120 minutes ahead of UTC, so 72,000,000,000 ticks come off and the result is
  // 23:30 the day before.
  const std::uint64_t shift = offsetMinutes * kTicksPerMinute;
  if (east) {
    // The tick count is unsigned: 1601-01-01T00:30+01:00 would fall before its zero and wrap.
    if (shift > ft) return false;
    ft -= shift;
  } else {
    ft += shift;
  }
  // Refreshes the fields from the shifted count, so that time and fileTime name the same instant.
  if (!platform::FileTimeToSystemTime(ft, st)) return false;
  d.time = st;
  d.fileTime = ft;
  d.precision = precision;
  // Set for numeric offsets too, because the time is already UTC here.
  d.zone = timeRead ? u'Z' : 0;
  return true;
}

}  // namespace

bool FormatW3cdtf(const W3cdtfDate& date, std::u16string* out, std::uint32_t flags) {
  out->clear();
  if (date.precision == 0) return false;
  platform::SystemTime st = date.time;
  if (flags & kW3cdtfLocalTime) {
    if (!platform::SystemTimeToTzSpecificLocalTime(date.time, st)) return false;
  }
  static constexpr const char16_t* kPatterns[] = {
      u"%04u",
      u"%04u-%02u",
      u"%04u-%02u-%02u",
      u"%04u-%02u-%02uT%02u:%02uZ",
      u"%04u-%02u-%02uT%02u:%02u:%02uZ",
      u"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ",
  };
  const char16_t* pattern;
  // This pattern ignores the precision, so a year-only date is written as 1 January at 00:00:00.
  if (flags & kW3cdtfNoZone) pattern = u"%04u-%02u-%02uT%02u:%02u:%02u";
  else if (date.precision > 6) return false;
  else pattern = kPatterns[date.precision - 1];
  // All seven values are passed every time; shorter patterns use just the leading ones.
  platform::Wsprintf(out, pattern, {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
  return !out->empty();
}

bool ParseW3cdtf(W3cdtfDate* out, std::u16string_view text, std::uint32_t flags) noexcept {
  *out = W3cdtfDate{};
  W3cdtfDate d;
  if (!Parse(d, text, flags)) return false;
  *out = d;
  return true;
}

bool DateFromFileTime(W3cdtfDate* out, const platform::FileTime* ft) noexcept {
  *out = W3cdtfDate{};
  platform::SystemTime st;
  platform::FileTime back;
  // The trip through the fields and back drops what is finer than a millisecond, so fileTime can
  // be slightly below *ft but agrees with time.
  if (!ft || !platform::FileTimeToSystemTime(*ft, st) || !platform::SystemTimeToFileTime(st, back)) return false;
  out->time = st;
  out->fileTime = back;
  out->precision = 5;
  return true;
}

}  // namespace ql

// Time.cpp - calendar arithmetic of our own; local time from the C library's zone rules.
#include "platform/Time.h"

#include <cstdlib>
#include <ctime>

#include "platform/posix/CivilDate.h"

namespace ql::platform {
namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerDay = kTicksPerSecond * 86400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysTo1970 = 134774;

using civil::CivilFromDays;
using civil::DaysFromCivil;
using civil::DaysInMonth;

bool Valid(const SystemTime& st) {
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12) return false;
  if (st.wDay < 1 || st.wDay > DaysInMonth(st.wYear, st.wMonth)) return false;
  return st.wHour < 24 && st.wMinute < 60 && st.wSecond < 60 && st.wMilliseconds < 1000;
}

// Seconds east of UTC in the current zone at the UTC instant `t` (seconds since 1970).
bool OffsetAt(std::int64_t t, std::int64_t& offset) {
  const std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&tt, &tm)) return false;
  offset = tm.tm_gmtoff;
  return true;
}

// A valid SYSTEMTIME, without its milliseconds, as seconds since 1970.
std::int64_t Seconds(const SystemTime& st) {
  return DaysFromCivil(st.wYear, st.wMonth, st.wDay) * 86400 + st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
}

bool FromSeconds(std::int64_t t, std::uint16_t ms, SystemTime& out) {
  if (t < -kDaysTo1970 * 86400) return false;
  const std::int64_t ticks = (t + kDaysTo1970 * 86400) * kTicksPerSecond;
  SystemTime st;
  if (!FileTimeToSystemTime(static_cast<FileTime>(ticks) + ms * 10000ull, st)) return false;
  out = st;
  return true;
}

}  // namespace

bool SystemTimeToFileTime(const SystemTime& st, FileTime& ft) noexcept {
  if (!Valid(st)) return false;
  const std::int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysTo1970;
  const std::int64_t seconds = st.wHour * 3600 + st.wMinute * 60 + st.wSecond;
  ft = static_cast<FileTime>(days * kTicksPerDay + seconds * kTicksPerSecond + st.wMilliseconds * 10000ll);
  return true;
}

bool FileTimeToSystemTime(FileTime ft, SystemTime& st) noexcept {
  if (ft >= 0x8000000000000000ull) return false;
  const std::int64_t ticks = static_cast<std::int64_t>(ft);
  const std::int64_t days = ticks / kTicksPerDay;
  const std::int64_t rest = ticks % kTicksPerDay;
  std::int64_t y;
  int m, d;
  CivilFromDays(days - kDaysTo1970, y, m, d);
  st.wYear = static_cast<std::uint16_t>(y);
  st.wMonth = static_cast<std::uint16_t>(m);
  st.wDay = static_cast<std::uint16_t>(d);
  st.wDayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  st.wHour = static_cast<std::uint16_t>(rest / (3600 * kTicksPerSecond));
  st.wMinute = static_cast<std::uint16_t>(rest / (60 * kTicksPerSecond) % 60);
  st.wSecond = static_cast<std::uint16_t>(rest / kTicksPerSecond % 60);
  st.wMilliseconds = static_cast<std::uint16_t>(rest / 10000 % 1000);
  return true;
}

bool SystemTimeToTzSpecificLocalTime(const SystemTime& utc, SystemTime& local) noexcept {
  if (!Valid(utc)) return false;
  const std::int64_t t = Seconds(utc);
  std::int64_t offset;
  if (!OffsetAt(t, offset)) return false;
  return FromSeconds(t + offset, utc.wMilliseconds, local);
}

bool TzSpecificLocalTimeToSystemTime(const SystemTime& local, SystemTime& utc) noexcept {
  if (!Valid(local)) return false;
  const std::int64_t wall = Seconds(local);
  // The offset in force at the wall time read as UTC, corrected once when the instant
  // it gives falls on the other side of a transition.
  std::int64_t offset, second;
  if (!OffsetAt(wall, offset)) return false;
  if (!OffsetAt(wall - offset, second)) return false;
  return FromSeconds(wall - second, local.wMilliseconds, utc);
}

void SetTimeZoneForTesting(const char* zone) noexcept {
  if (zone) setenv("TZ", zone, 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace ql::platform

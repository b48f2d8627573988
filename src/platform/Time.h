// Time.h - SYSTEMTIME and FILETIME, their conversions for the years 1601 to 30827, and
// conversions between UTC and the local time of the current time zone.
#pragma once

#include <cstdint>

namespace ql::platform {

// The Windows SYSTEMTIME layout (16 bytes).
struct SystemTime {
  std::uint16_t wYear = 0;
  std::uint16_t wMonth = 0;
  std::uint16_t wDayOfWeek = 0;
  std::uint16_t wDay = 0;
  std::uint16_t wHour = 0;
  std::uint16_t wMinute = 0;
  std::uint16_t wSecond = 0;
  std::uint16_t wMilliseconds = 0;
};

// 100-nanosecond units since 1601-01-01 00:00 UTC.
using FileTime = std::uint64_t;

// False for a field out of range (the day of the week is not looked at).
bool SystemTimeToFileTime(const SystemTime& st, FileTime& ft) noexcept;
// False for times at or beyond 2^63; fills the day of the week.
bool FileTimeToSystemTime(FileTime ft, SystemTime& st) noexcept;
// With the current time zone and its daylight-saving rules for that date.
bool SystemTimeToTzSpecificLocalTime(const SystemTime& utc, SystemTime& local) noexcept;
bool TzSpecificLocalTimeToSystemTime(const SystemTime& local, SystemTime& utc) noexcept;

// Test hook: makes `zone` (a POSIX TZ value such as "UTC0" or "EST5EDT,M3.2.0,M11.1.0")
// the current time zone, or restores the system's for null. No effect on Windows.
void SetTimeZoneForTesting(const char* zone) noexcept;

}  // namespace ql::platform

// Time.cpp - SYSTEMTIME and FILETIME through the Win32 time API.
#include "platform/Time.h"

#include <windows.h>

#include "platform/win32/SystemTimeConv.h"

namespace ql::platform {

using win32::FromWin;
using win32::ToWin;

bool SystemTimeToFileTime(const SystemTime& st, FileTime& ft) noexcept {
  const SYSTEMTIME w = ToWin(st);
  FILETIME f;
  if (!::SystemTimeToFileTime(&w, &f)) return false;
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined;
  // high 1 and low 2 give 0x100000002.
  ft = (static_cast<FileTime>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  return true;
}

bool FileTimeToSystemTime(FileTime ft, SystemTime& st) noexcept {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(ft);
  f.dwHighDateTime = static_cast<DWORD>(ft >> 32);
  SYSTEMTIME w;
  if (!::FileTimeToSystemTime(&f, &w)) return false;
  st = FromWin(w);
  return true;
}

bool SystemTimeToTzSpecificLocalTime(const SystemTime& utc, SystemTime& local) noexcept {
  const SYSTEMTIME w = ToWin(utc);
  SYSTEMTIME out;
  // A null zone selects the time zone that is active on the machine; local keeps its old value
  // when the call fails.
  if (!::SystemTimeToTzSpecificLocalTime(nullptr, &w, &out)) return false;
  local = FromWin(out);
  return true;
}

bool TzSpecificLocalTimeToSystemTime(const SystemTime& local, SystemTime& utc) noexcept {
  const SYSTEMTIME w = ToWin(local);
  SYSTEMTIME out;
  if (!::TzSpecificLocalTimeToSystemTime(nullptr, &w, &out)) return false;
  utc = FromWin(out);
  return true;
}

// Does nothing here, because the conversions above pass a null zone and so follow the system's own
// setting.
void SetTimeZoneForTesting(const char*) noexcept {}

}  // namespace ql::platform

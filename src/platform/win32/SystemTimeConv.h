// SystemTimeConv.h - our SystemTime to and from the system's SYSTEMTIME, field by field.
#pragma once

#include <windows.h>

#include "platform/Time.h"

namespace ql::platform::win32 {

inline SYSTEMTIME ToWin(const SystemTime& st) {
  SYSTEMTIME w;
  w.wYear = st.wYear;
  w.wMonth = st.wMonth;
  w.wDayOfWeek = st.wDayOfWeek;
  w.wDay = st.wDay;
  w.wHour = st.wHour;
  w.wMinute = st.wMinute;
  w.wSecond = st.wSecond;
  w.wMilliseconds = st.wMilliseconds;
  return w;
}

inline SystemTime FromWin(const SYSTEMTIME& w) {
  SystemTime st;
  st.wYear = w.wYear;
  st.wMonth = w.wMonth;
  st.wDayOfWeek = w.wDayOfWeek;
  st.wDay = w.wDay;
  st.wHour = w.wHour;
  st.wMinute = w.wMinute;
  st.wSecond = w.wSecond;
  st.wMilliseconds = w.wMilliseconds;
  return st;
}

}  // namespace ql::platform::win32

// File.cpp - host file handles through the Windows file functions.
#include "platform/File.h"

namespace ql::platform {

// Wraps synchronous Windows file calls on a handle the caller owns, returning success as a bool
// and results through references. At end of file a read succeeds with done set to 0.
bool ReadFile(QM_HANDLE file, void* buffer, std::uint32_t request, std::uint32_t& done) noexcept {
  DWORD got = 0;
  const BOOL ok = ::ReadFile(file, buffer, request, &got, nullptr);
  done = got;
  return ok != 0;
}

bool WriteFile(QM_HANDLE file, const void* data, std::uint32_t request, std::uint32_t& done) noexcept {
  DWORD put = 0;
  const BOOL ok = ::WriteFile(file, data, request, &put, nullptr);
  // Set on failure as well, so the caller sees how much was reported written.
  done = put;
  return ok != 0;
}

bool GetFileSize(QM_HANDLE file, std::uint64_t& size) noexcept {
  LARGE_INTEGER value{};
  if (!::GetFileSizeEx(file, &value) || value.QuadPart < 0) return false;
  size = std::uint64_t(value.QuadPart);
  return true;
}

bool SetFilePointer(QM_HANDLE file, std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) noexcept {
  LARGE_INTEGER move{}, now{};
  move.QuadPart = distance;
  // Values other than kBegin and kCurrent seek from the end.
  const DWORD method = from == SeekFrom::kBegin ? FILE_BEGIN : from == SeekFrom::kCurrent ? FILE_CURRENT : FILE_END;
  if (!::SetFilePointerEx(file, move, &now, method)) return false;
  // newPosition may be null when the caller does not need the resulting offset.
  if (newPosition) *newPosition = std::uint64_t(now.QuadPart);
  return true;
}

// Cuts or extends the file at its current pointer, so SetFilePointer has to come first.
bool SetEndOfFile(QM_HANDLE file) noexcept { return ::SetEndOfFile(file) != 0; }

}  // namespace ql::platform

// File.h - synchronous file access through a host file handle.
// ReadFile/WriteFile keep the Windows rule that a file transfer moves the whole request
// unless the end of the file (or an error) comes first.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql::platform {

bool ReadFile(QM_HANDLE file, void* buffer, std::uint32_t request, std::uint32_t& done) noexcept;
bool WriteFile(QM_HANDLE file, const void* data, std::uint32_t request, std::uint32_t& done) noexcept;
bool GetFileSize(QM_HANDLE file, std::uint64_t& size) noexcept;

enum class SeekFrom { kBegin, kCurrent, kEnd };
bool SetFilePointer(QM_HANDLE file, std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) noexcept;
bool SetEndOfFile(QM_HANDLE file) noexcept;

}  // namespace ql::platform

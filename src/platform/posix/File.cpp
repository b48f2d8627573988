// File.cpp - host file handles as POSIX descriptors (the handle value is the descriptor).
// read() and write() move at most 0x7ffff000 bytes a call and may stop short; the loops
// here give the Windows behaviour of moving the whole request unless the file ends.
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <sys/stat.h>
#include <unistd.h>

namespace ql::platform {
namespace {

constexpr std::size_t kMaxTransfer = 0x7ffff000;

int DescriptorOf(QM_HANDLE file) {
  const auto value = reinterpret_cast<std::intptr_t>(file);
  if (value <= 0 || value > 0x7fffffff) return -1;  // null, invalid or not a descriptor
  return int(value);
}

}  // namespace

bool ReadFile(QM_HANDLE file, void* buffer, std::uint32_t request, std::uint32_t& done) noexcept {
  done = 0;
  const int fd = DescriptorOf(file);
  if (fd < 0 || (!buffer && request)) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < request) {
    const std::size_t step = std::min<std::size_t>(request - done, kMaxTransfer);
    const ssize_t got = ::read(fd, out + done, step);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;  // end of file: a short transfer, as on Windows
    done += std::uint32_t(got);
  }
  return true;
}

bool WriteFile(QM_HANDLE file, const void* data, std::uint32_t request, std::uint32_t& done) noexcept {
  done = 0;
  const int fd = DescriptorOf(file);
  if (fd < 0 || (!data && request)) return false;
  const auto* in = static_cast<const unsigned char*>(data);
  while (done < request) {
    const std::size_t step = std::min<std::size_t>(request - done, kMaxTransfer);
    const ssize_t put = ::write(fd, in + done, step);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) return false;
    done += std::uint32_t(put);
  }
  return true;
}

bool GetFileSize(QM_HANDLE file, std::uint64_t& size) noexcept {
  const int fd = DescriptorOf(file);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < 0) return false;
  size = std::uint64_t(st.st_size);
  return true;
}

bool SetFilePointer(QM_HANDLE file, std::int64_t distance, SeekFrom from, std::uint64_t* newPosition) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0) return false;
  const int whence = from == SeekFrom::kBegin ? SEEK_SET : from == SeekFrom::kCurrent ? SEEK_CUR : SEEK_END;
  const off_t pos = ::lseek(fd, off_t(distance), whence);
  if (pos < 0) return false;
  if (newPosition) *newPosition = std::uint64_t(pos);
  return true;
}

bool SetEndOfFile(QM_HANDLE file) noexcept {
  const int fd = DescriptorOf(file);
  if (fd < 0) return false;
  const off_t pos = ::lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return false;
  int rc;
  do rc = ::ftruncate(fd, pos);
  while (rc != 0 && errno == EINTR);
  return rc == 0;
}

}  // namespace ql::platform

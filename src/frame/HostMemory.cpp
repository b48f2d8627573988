// HostMemory.cpp - UTF-16 text into global memory, whole-buffer file transfers, and the
// compound-file signature test.
#include "frame/HostMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "frame/Errors.h"
#include "frame/PointerChecks.h"
#include "platform/File.h"
#include "platform/GlobalMemory.h"

namespace ql {
namespace {

constexpr std::uint64_t kMaxTransfer = 0xFFFFFFFFu;

}  // namespace

QM_HGLOBAL WStringToHGlobal(const std::u16string& s) {
  if (s.empty()) return nullptr;
  const std::size_t bytes = (s.size() + 1) * sizeof(char16_t);
  QM_HGLOBAL h = platform::GlobalAlloc(platform::kGMEM_ZEROINIT, bytes);
  if (!h) throw std::bad_alloc();
  std::memcpy(h, s.data(), s.size() * sizeof(char16_t));  // a fixed block is its own pointer
  return h;
}

// The buffers are checked before each transfer: a bad pointer must end in the transfer's
// code rather than a fault inside the system call.
bool ReadAll(QM_HANDLE file, void* buffer, std::uint64_t size) {
  if (size == 0) return true;
  if (file == QM_INVALID_HANDLE_VALUE || !buffer) ThrowError(kReadError);
  auto* at = static_cast<std::uint8_t*>(buffer);
  while (size) {
    const auto step = static_cast<std::uint32_t>(std::min(size, kMaxTransfer));
    if (IsWritable(at, step) != 0) ThrowError(kReadError);
    std::uint32_t done = 0;
    if (!platform::ReadFile(file, at, step, done) || done != step) ThrowError(kReadError);
    at += step;
    size -= step;
  }
  return true;
}

bool WriteAll(QM_HANDLE file, const void* data, std::uint64_t size) {
  if (size == 0) return true;
  if (file == QM_INVALID_HANDLE_VALUE || !data) ThrowError(kWriteError);
  const auto* at = static_cast<const std::uint8_t*>(data);
  while (size) {
    const auto step = static_cast<std::uint32_t>(std::min(size, kMaxTransfer));
    if (IsReadable(at, step) != 0) ThrowError(kWriteError);
    std::uint32_t done = 0;
    if (!platform::WriteFile(file, at, step, done) || done != step) ThrowError(kWriteError);
    at += step;
    size -= step;
  }
  return true;
}

bool IsCompoundFile(const std::uint8_t* bytes, std::uint64_t size) noexcept {
  static constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return size > 512 && bytes && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

}  // namespace ql

// MemoryQuery.cpp - address regions read from /proc/self/maps.
// Parsed with raw reads into a stack buffer: no allocation, so it is safe to call per
// page while checking host memory.
#include "platform/MemoryQuery.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ql::platform {
namespace {

struct Mapping {
  std::uintptr_t start = 0, end = 0;
  bool r = false, w = false, x = false;
};

std::uint32_t ProtectionOf(const Mapping& m) {
  if (m.x) {
    if (m.w) return kPAGE_EXECUTE_READWRITE;
    return m.r ? kPAGE_EXECUTE_READ : kPAGE_EXECUTE;
  }
  if (m.w) return kPAGE_READWRITE;
  return m.r ? kPAGE_READONLY : kPAGE_NOACCESS;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the map line by line, one character at a time, keeping only the address range
// and the permission letters; the rest of each line is skipped.
class MapsReader {
public:
  explicit MapsReader(int fd) : m_fd(fd) {}

  bool Next(Mapping& m) {
    m = Mapping{};
    int c = Get();
    if (c < 0) return false;
    for (; HexValue(char(c)) >= 0; c = Get()) m.start = m.start << 4 | std::uintptr_t(HexValue(char(c)));
    if (c != '-') return false;
    for (c = Get(); c >= 0 && HexValue(char(c)) >= 0; c = Get()) m.end = m.end << 4 | std::uintptr_t(HexValue(char(c)));
    if (c != ' ') return false;
    m.r = Get() == 'r';
    m.w = Get() == 'w';
    m.x = Get() == 'x';
    for (c = Get(); c >= 0 && c != '\n'; c = Get()) {
    }
    return true;
  }

private:
  int Get() {
    if (m_pos == m_len) {
      ssize_t got;
      do got = ::read(m_fd, m_buf, sizeof m_buf);
      while (got < 0 && errno == EINTR);
      if (got <= 0) return -1;
      m_len = std::size_t(got);
      m_pos = 0;
    }
    return static_cast<unsigned char>(m_buf[m_pos++]);
  }

  int m_fd;
  char m_buf[4096];
  std::size_t m_pos = 0, m_len = 0;
};

}  // namespace

bool QueryMemoryRegion(const void* p, MemoryRegion& out) noexcept {
  const auto addr = reinterpret_cast<std::uintptr_t>(p);
  int fd;
  do fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  MapsReader reader(fd);
  Mapping m;
  std::uintptr_t gapStart = 0;
  bool found = false;
  while (reader.Next(m)) {
    if (m.end <= addr) {
      gapStart = m.end;
      continue;
    }
    if (m.start <= addr) {
      out = {m.start, std::size_t(m.end - m.start), kMEM_COMMIT, ProtectionOf(m)};
    } else {
      out = {gapStart, std::size_t(m.start - gapStart), kMEM_FREE, 0};
    }
    found = true;
    break;
  }
  ::close(fd);
  if (!found) out = {gapStart, std::size_t(~std::uintptr_t(0) - gapStart), kMEM_FREE, 0};
  return true;
}

}  // namespace ql::platform

// MemoryQuery.cpp - address regions read from /proc/self/maps.
// Where the kernel answers a query for one address on the map (Linux 6.11 on), a mapped
// address is asked about that way, through a descriptor opened once per process, because
// reading the map as text formats every mapping, paths included, on each call. Otherwise,
// and for an address in no mapping (whose gap the text gives), the text is parsed with raw
// reads into a stack buffer. Neither allocates, so it is safe to call per page while
// checking host memory.
#include "platform/MemoryQuery.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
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

// The kernel's query record and request number for one address on the map (its procfs ABI;
// the installed kernel headers may predate it). Flags in and out use the same bits.
struct MapQuery {
  std::uint64_t size, queryFlags, queryAddress;
  std::uint64_t start, end, flags, pageSize, offset, inode;
  std::uint32_t deviceMajor, deviceMinor, nameSize, buildIdSize;
  std::uint64_t nameAddress, buildIdAddress;
};
static_assert(sizeof(MapQuery) == 104);
constexpr unsigned long kMapQueryRequest = _IOWR('f', 17, MapQuery);
constexpr std::uint64_t kQueryReadable = 0x1, kQueryWritable = 0x2, kQueryExecutable = 0x4;

int OpenMaps() noexcept {
  int fd;
  do fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The descriptor the queries share, and the process it describes: a forked child inherits
// it, but its map is the parent's, so the child opens its own. -1 once the kernel has
// refused the query: the text is read from then on.
std::atomic<int> g_queryFd{-2};
std::atomic<pid_t> g_queryOwner{0};

int QueryDescriptor() noexcept {
  const pid_t self = ::getpid();
  int fd = g_queryFd.load(std::memory_order_acquire);
  if (fd == -1) return -1;
  if (fd >= 0 && g_queryOwner.load(std::memory_order_acquire) == self) return fd;
  const int opened = OpenMaps();
  if (opened < 0) return -1;
  // One descriptor stays: a thread that lost the race closes its own. A forked child takes
  // the place of the parent's without closing it, since that one is the child's only copy.
  if (!g_queryFd.compare_exchange_strong(fd, opened, std::memory_order_acq_rel)) {
    ::close(opened);
    return g_queryOwner.load(std::memory_order_acquire) == self ? fd : -1;
  }
  g_queryOwner.store(self, std::memory_order_release);
  return opened;
}

// The mapping that holds `address` as the kernel's query gives it; false when the query is
// not there or no mapping holds the address.
bool QueryMapping(std::uintptr_t address, Mapping& m) noexcept {
  const int fd = QueryDescriptor();
  if (fd < 0) return false;
  MapQuery q{};
  q.size = sizeof q;
  q.queryAddress = address;
  int rc;
  do rc = ::ioctl(fd, kMapQueryRequest, &q);
  while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    // ENOENT: no mapping holds the address. Anything else is a kernel without the query (or
    // one that refuses it): the text from now on. The descriptor is left open, since another
    // thread may be asking through it this moment.
    if (errno != ENOENT) g_queryFd.store(-1, std::memory_order_release);
    return false;
  }
  if (q.start > address || q.end <= address) return false;
  m.start = static_cast<std::uintptr_t>(q.start);
  m.end = static_cast<std::uintptr_t>(q.end);
  m.r = q.flags & kQueryReadable;
  m.w = q.flags & kQueryWritable;
  m.x = q.flags & kQueryExecutable;
  return true;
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
  if (Mapping m; QueryMapping(addr, m)) {
    out = {m.start, std::size_t(m.end - m.start), kMEM_COMMIT, ProtectionOf(m)};
    return true;
  }
  const int fd = OpenMaps();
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

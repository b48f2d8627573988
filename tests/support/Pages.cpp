// Pages.cpp - mmap'd test pages.
#include "support/Pages.h"

#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace test {

// Maps a run of private, zero-filled, readable and writable pages and lets a test change or remove
// single ones by index, throwing std::runtime_error when the system refuses. An index must be
// below the count given at construction.
std::size_t Pages::Size() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

Pages::Pages(std::size_t count) : m_count(count) {
  void* p = ::mmap(nullptr, count * Size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
  m_base = static_cast<std::uint8_t*>(p);
}

// One call covers the whole run, as munmap accepts a range with holes left by Unmap.
Pages::~Pages() { ::munmap(m_base, m_count * Size()); }

void Pages::Protect(std::size_t i, Access access) {
  const int prot = access == Access::kNone ? PROT_NONE
                   : access == Access::kRead ? PROT_READ
                   : access == Access::kExec ? PROT_EXEC
                                             : PROT_READ | PROT_WRITE;
  if (::mprotect(Page(i), Size(), prot) != 0) throw std::runtime_error("mprotect failed");
}

void Pages::Unmap(std::size_t i) {
  if (::munmap(Page(i), Size()) != 0) throw std::runtime_error("munmap failed");
}

}  // namespace test

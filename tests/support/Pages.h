// Pages.h - pages of memory with chosen protections, for tests of host-pointer checks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace test {

enum class Access { kNone, kRead, kReadWrite, kExec };

// A run of adjacent pages, each with its own protection; unmapped on destruction.
class Pages {
public:
  explicit Pages(std::size_t count);
  ~Pages();
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;

  static std::size_t Size();
  std::uint8_t* Page(std::size_t i) const { return m_base + i * Size(); }
  void Protect(std::size_t i, Access access);
  // Gives the page back to the system, leaving a hole in the address space.
  void Unmap(std::size_t i);

private:
  std::uint8_t* m_base;
  std::size_t m_count;
};

}  // namespace test

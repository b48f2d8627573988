// PointerChecks.cpp - walks the memory regions under a range and refuses any region that
// is not committed or whose protection forbids the access.
#include "frame/PointerChecks.h"

#include "platform/MemoryQuery.h"

namespace ql {
namespace {

// One shared bit is enough to refuse a region. Execute-only pages are refused as well as
// inaccessible ones, and so are guard pages, where a mere touch raises an exception.
constexpr std::uint32_t kNoRead = platform::kPAGE_NOACCESS | platform::kPAGE_EXECUTE | platform::kPAGE_GUARD;
// Contains kNoRead, so a range that cannot be read does not count as writable either.
constexpr std::uint32_t kNoWrite = kNoRead | platform::kPAGE_READONLY | platform::kPAGE_EXECUTE_READ;

// Goes from region to region until the rest of the range fits into the current one. One failing
// region fails the whole range.
std::uint32_t CheckRange(const void* p, std::size_t n, std::uint32_t forbidden) noexcept {
  // An empty range is usable whatever the pointer, so this comes before the null test.
  if (n == 0) return 0;
  if (!p) return 1;
  auto at = reinterpret_cast<std::uintptr_t>(p);
  std::size_t left = n;
  for (;;) {
    platform::MemoryRegion region;
    if (!platform::QueryMemoryRegion(reinterpret_cast<const void*>(at), region)) return 1;
    // Makes sure the region really contains the address. The subtraction below then cannot
    // underflow, and inRegion is at least 1, so the loop advances.
    if (at < region.base || at - region.base >= region.size) return 1;
    if (region.state != platform::kMEM_COMMIT || (region.protect & forbidden) != 0) return 1;
    const std::size_t inRegion = region.size - (at - region.base);
    // Compares what is left instead of computing an end address, which could wrap around.
    if (inRegion >= left) return 0;
    left -= inRegion;
    at += inRegion;
    if (at == 0) return 1;  // ran off the top of the address space
  }
}

}  // namespace

std::uint32_t IsReadable(const void* p, std::size_t n) noexcept { return CheckRange(p, n, kNoRead); }

// Makes the same tests as CheckRange but adds up what passes instead of failing. A first region
// with 0x1800 bytes left, followed by an unreadable one, gives 0x1800, or max if that is smaller.
std::size_t ReadableExtent(const void* p, std::size_t max) noexcept {
  if (!p) return 0;
  auto at = reinterpret_cast<std::uintptr_t>(p);
  std::size_t found = 0;
  while (found < max) {
    platform::MemoryRegion region;
    if (!platform::QueryMemoryRegion(reinterpret_cast<const void*>(at), region)) break;
    if (at < region.base || at - region.base >= region.size) break;
    if (region.state != platform::kMEM_COMMIT || (region.protect & kNoRead) != 0) break;
    const std::size_t inRegion = region.size - (at - region.base);
    if (inRegion >= max - found) return max;
    found += inRegion;
    at += inRegion;
    // The address wrapped to zero, so the last region reached the top of the address space.
    if (at == 0) break;
  }
  return found;
}
std::uint32_t IsWritable(void* p, std::size_t n) noexcept { return CheckRange(p, n, kNoWrite); }

}  // namespace ql

// MemoryQuery.cpp - address regions through VirtualQuery.
#include "platform/MemoryQuery.h"

#include <windows.h>

namespace ql::platform {

// Describes the run of pages with equal attributes that starts at p's page; base is p rounded down
// to a page boundary, and out is unchanged on failure.
bool QueryMemoryRegion(const void* p, MemoryRegion& out) noexcept {
  MEMORY_BASIC_INFORMATION info{};
  if (::VirtualQuery(p, &info, sizeof info) != sizeof info) return false;
  out.base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
  out.size = info.RegionSize;
  out.state = info.State;
  out.protect = info.Protect;
  return true;
}

}  // namespace ql::platform

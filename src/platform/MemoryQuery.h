// MemoryQuery.h - what the process memory map says about one address, in Windows terms.
// The host hands the filter raw pointers; the frame walks these regions to check them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ql::platform {

constexpr std::uint32_t kMEM_COMMIT = 0x1000;
constexpr std::uint32_t kMEM_RESERVE = 0x2000;
constexpr std::uint32_t kMEM_FREE = 0x10000;

constexpr std::uint32_t kPAGE_NOACCESS = 0x01;
constexpr std::uint32_t kPAGE_READONLY = 0x02;
constexpr std::uint32_t kPAGE_READWRITE = 0x04;
constexpr std::uint32_t kPAGE_WRITECOPY = 0x08;
constexpr std::uint32_t kPAGE_EXECUTE = 0x10;
constexpr std::uint32_t kPAGE_EXECUTE_READ = 0x20;
constexpr std::uint32_t kPAGE_EXECUTE_READWRITE = 0x40;
constexpr std::uint32_t kPAGE_GUARD = 0x100;

struct MemoryRegion {
  std::uintptr_t base = 0;
  std::size_t size = 0;
  std::uint32_t state = 0;    // kMEM_*
  std::uint32_t protect = 0;  // kPAGE_*, 0 when not committed
};

// Describes the region of like pages that holds `p`. False when the query fails.
// Never allocates.
bool QueryMemoryRegion(const void* p, MemoryRegion& out) noexcept;

}  // namespace ql::platform

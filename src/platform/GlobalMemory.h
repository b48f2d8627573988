// GlobalMemory.h - Windows global memory: the blocks that cross the library boundary.
// On Windows these are the real calls; elsewhere our own allocator with the same
// contract, which hosts reach through the exported qm_Global* functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

namespace ql::platform {

constexpr std::uint32_t kGMEM_FIXED = 0x0000;
constexpr std::uint32_t kGMEM_MOVEABLE = 0x0002;
constexpr std::uint32_t kGMEM_ZEROINIT = 0x0040;

QM_HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) noexcept;
void* GlobalLock(QM_HGLOBAL h) noexcept;
bool GlobalUnlock(QM_HGLOBAL h) noexcept;  // true while the block is still locked
QM_HGLOBAL GlobalFree(QM_HGLOBAL h) noexcept;  // null on success, h on failure
std::size_t GlobalSize(QM_HGLOBAL h) noexcept;  // 0 for an invalid handle

// Test hook: the allocation `n` calls from now fails (1 = the next one); 0 turns it off.
// Does nothing on Windows.
void FailGlobalAllocAfter(std::uint32_t n) noexcept;

}  // namespace ql::platform

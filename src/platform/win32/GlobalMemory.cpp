// GlobalMemory.cpp - global memory through the Windows heap functions.
#include "platform/GlobalMemory.h"

namespace ql::platform {

// Forwards global memory calls unchanged, so the Windows rules for handles, locks and return
// values apply.
QM_HGLOBAL GlobalAlloc(std::uint32_t flags, std::size_t bytes) noexcept { return ::GlobalAlloc(flags, bytes); }
void* GlobalLock(QM_HGLOBAL h) noexcept { return ::GlobalLock(h); }
// False is also the normal result when the last lock is released.
bool GlobalUnlock(QM_HGLOBAL h) noexcept { return ::GlobalUnlock(h) != 0; }
// Returns null on success and the handle itself on failure.
QM_HGLOBAL GlobalFree(QM_HGLOBAL h) noexcept { return ::GlobalFree(h); }
std::size_t GlobalSize(QM_HGLOBAL h) noexcept { return ::GlobalSize(h); }
void FailGlobalAllocAfter(std::uint32_t) noexcept {}

}  // namespace ql::platform

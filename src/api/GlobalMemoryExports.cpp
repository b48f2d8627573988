// GlobalMemoryExports.cpp - global memory for hosts that have no Windows heap functions.
#include "qm34_wpx.h"

#include "platform/GlobalMemory.h"

#if !defined(_WIN32)
extern "C" {

QM_API QM_HGLOBAL qm_GlobalAlloc(uint32_t flags, size_t bytes) { return ql::platform::GlobalAlloc(flags, bytes); }
QM_API void* qm_GlobalLock(QM_HGLOBAL h) { return ql::platform::GlobalLock(h); }
QM_API int qm_GlobalUnlock(QM_HGLOBAL h) { return ql::platform::GlobalUnlock(h) ? 1 : 0; }
QM_API QM_HGLOBAL qm_GlobalFree(QM_HGLOBAL h) { return ql::platform::GlobalFree(h); }
QM_API size_t qm_GlobalSize(QM_HGLOBAL h) { return ql::platform::GlobalSize(h); }

}  // extern "C"
#endif

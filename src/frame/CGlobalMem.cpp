// CGlobalMem.cpp - global-memory holder.
#include "frame/CGlobalMem.h"

#include <new>

#include "platform/GlobalMemory.h"

namespace ql {

// Manages one global-memory handle together with its lock pointer and ownership bits. Allocation
// and attaching both go through Free first, so a previous block is unlocked and, if owned,
// released. Blocks allocated without the moveable flag are marked fixed, which lets AllocateLocked
// skip the lock.
void CGlobalMem::Allocate(std::size_t size, std::uint32_t allocFlags) {
  Free();
  if (size == 0) return;
  QM_HGLOBAL h = platform::GlobalAlloc(allocFlags, size);
  if (!h) throw std::bad_alloc();
  m_handle = h;
  if (!(allocFlags & platform::kGMEM_MOVEABLE)) m_flags |= kFixed;
}

void* CGlobalMem::AllocateLocked(std::size_t size, std::uint32_t allocFlags) {
  Allocate(size, allocFlags);
  if (!m_handle) return nullptr;
  // m_locked stays null here, so a later Unlock has nothing to undo.
  if (m_flags & kFixed) return m_handle;
  m_locked = platform::GlobalLock(m_handle);
  if (!m_locked) throw std::bad_alloc();
  return m_locked;
}

void* CGlobalMem::Lock(bool mustSucceed) {
  // A second call returns the existing pointer, so one GlobalUnlock always balances the single
  // GlobalLock.
  if (!m_handle || m_locked) return m_locked;
  m_locked = platform::GlobalLock(m_handle);
  if (!m_locked && mustSucceed) throw std::bad_alloc();
  return m_locked;
}

void CGlobalMem::Unlock() noexcept {
  if (!m_locked) return;
  platform::GlobalUnlock(m_handle);
  m_locked = nullptr;
}

void CGlobalMem::Attach(QM_HGLOBAL h, std::uint32_t& flags) noexcept {
  if (h == m_handle) return;
  flags &= kNotOwned | kFixed;
  Free();
  if (h) {
    m_handle = h;
    m_flags = flags;
  }
}

void CGlobalMem::Detach(QM_HGLOBAL* out) noexcept {
  *out = m_handle;
  m_flags |= kNotOwned;
  // Must run while m_handle is still set, since GlobalUnlock needs it.
  Unlock();
  m_handle = nullptr;
  m_flags = 0;
}

QM_HGLOBAL CGlobalMem::ReleaseHandle() noexcept {
  QM_HGLOBAL h;
  Detach(&h);
  return h;
}

void CGlobalMem::Free() noexcept {
  Unlock();
  if (m_handle && !(m_flags & kNotOwned)) platform::GlobalFree(m_handle);
  m_handle = nullptr;
  m_flags = 0;
}

}  // namespace ql

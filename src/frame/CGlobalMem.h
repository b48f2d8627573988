// CGlobalMem.h - the holder of one global-memory block: owned or borrowed, locked or not.
// Every release path unlocks first and frees only a block it owns.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Types.h"

namespace ql {

class CGlobalMem {
public:
  static constexpr std::uint32_t kNotOwned = 1;  // the holder never frees the handle
  static constexpr std::uint32_t kFixed = 2;     // the handle itself is the usable pointer

  CGlobalMem() noexcept = default;
  ~CGlobalMem() { Free(); }
  CGlobalMem(const CGlobalMem&) = delete;
  CGlobalMem& operator=(const CGlobalMem&) = delete;

  // Frees what is held, then allocates `size` bytes (none for size 0). Throws bad_alloc.
  void Allocate(std::size_t size, std::uint32_t allocFlags);
  // Allocate, then the usable pointer (null for size 0). Throws bad_alloc.
  void* AllocateLocked(std::size_t size, std::uint32_t allocFlags);
  // The usable pointer; a failed lock throws bad_alloc when mustSucceed, else gives null.
  void* Lock(bool mustSucceed);
  void Unlock() noexcept;
  // Takes `h` with `flags` reduced to its owner and fixed bits (the caller's variable
  // is changed); re-attaching the held handle changes nothing.
  void Attach(QM_HGLOBAL h, std::uint32_t& flags) noexcept;
  // Hands the unlocked handle on; the holder is cleared and no longer frees it.
  void Detach(QM_HGLOBAL* out) noexcept;
  QM_HGLOBAL ReleaseHandle() noexcept;
  void Free() noexcept;

  QM_HGLOBAL Handle() const noexcept { return m_handle; }
  void* Locked() const noexcept { return m_locked; }
  std::uint32_t Flags() const noexcept { return m_flags; }

private:
  QM_HGLOBAL m_handle = nullptr;
  void* m_locked = nullptr;
  std::uint32_t m_flags = 0;
};

}  // namespace ql

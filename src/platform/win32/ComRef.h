// ComRef.h - a COM interface reference released once, for the win32 storage services.
#pragma once

#include <objbase.h>

namespace ql::platform::win32 {

// An interface reference, released once.
template <class T>
class ComRef {
public:
  ComRef() noexcept = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (m_p) m_p->Release();
  }
  T** Out() noexcept { return &m_p; }
  void** OutVoid() noexcept { return reinterpret_cast<void**>(&m_p); }
  T* operator->() const noexcept { return m_p; }
  T* Get() const noexcept { return m_p; }

private:
  T* m_p = nullptr;
};

}  // namespace ql::platform::win32

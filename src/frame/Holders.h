// Holders.h - owners of one platform resource each, released in the destructor.
// A null value is never released; Release() hands the value on without releasing it.
#pragma once

#include <exception>
#include <utility>

#include "frame/Errors.h"
#include "platform/Gdi.h"
#include "platform/Module.h"

namespace ql {

template <class Traits>
class UniqueHandle {
public:
  using Handle = typename Traits::Handle;
  explicit UniqueHandle(Handle h = Handle{}) noexcept : m_h(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : m_h(o.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    Reset(o.Release());
    return *this;
  }
  ~UniqueHandle() { Reset(); }
  Handle Get() const noexcept { return m_h; }
  Handle Release() noexcept { return std::exchange(m_h, Handle{}); }
  void Reset(Handle h = Handle{}) noexcept {
    if (m_h) Traits::Close(m_h);
    m_h = h;
  }

private:
  Handle m_h;
};

struct LibraryTraits {
  using Handle = platform::ModuleHandle;
  static void Close(Handle h) noexcept { platform::FreeLibrary(h); }
};
struct MetaFileTraits {
  using Handle = platform::MetaFileHandle;
  static void Close(Handle h) noexcept { platform::DeleteMetaFile(h); }
};
struct EnhMetaFileTraits {
  using Handle = platform::EnhMetaFileHandle;
  static void Close(Handle h) noexcept { platform::DeleteEnhMetaFile(h); }
};
// A metafile still being recorded: closing the recording gives the metafile, deleted too.
struct MetaFileRecordingTraits {
  using Handle = platform::DcHandle;
  static void Close(Handle h) noexcept {
    if (platform::MetaFileHandle mf = platform::CloseMetaFile(h)) platform::DeleteMetaFile(mf);
  }
};

using CLibraryHolder = UniqueHandle<LibraryTraits>;
using CMetaFileHolder = UniqueHandle<MetaFileTraits>;
using CEnhMetaFileHolder = UniqueHandle<EnhMetaFileTraits>;
using CMetaFileRecordingHolder = UniqueHandle<MetaFileRecordingTraits>;

// A window's device context. When the release fails the holder keeps both values.
class CDcHolder {
public:
  CDcHolder(QM_HWND window, platform::DcHandle dc) noexcept : m_window(window), m_dc(dc) {}
  ~CDcHolder() { ReleaseNow(); }
  CDcHolder(const CDcHolder&) = delete;
  CDcHolder& operator=(const CDcHolder&) = delete;
  platform::DcHandle Get() const noexcept { return m_dc; }
  void ReleaseNow() noexcept {
    if (m_dc && platform::ReleaseDC(m_window, m_dc)) {
      m_window = nullptr;
      m_dc = nullptr;
    }
  }

private:
  QM_HWND m_window;
  platform::DcHandle m_dc;
};

// Any interface with Release().
template <class T>
class CComHolder {
public:
  explicit CComHolder(T* p = nullptr) noexcept : m_p(p) {}
  CComHolder(CComHolder&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  ~CComHolder() {
    if (m_p) m_p->Release();
  }
  CComHolder& operator=(CComHolder&&) = delete;
  T* Get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  T* Detach() noexcept { return std::exchange(m_p, nullptr); }

private:
  T* m_p;
};

// A stream that must be committed before it is released. A failed commit is reported
// (code 5 by default) unless another exception is already passing.
template <class Stream>
class CStreamHolder {
public:
  explicit CStreamHolder(Stream* s = nullptr) noexcept : m_s(s), m_exceptions(std::uncaught_exceptions()) {}
  CStreamHolder(const CStreamHolder&) = delete;
  CStreamHolder& operator=(const CStreamHolder&) = delete;
  ~CStreamHolder() noexcept(false) {
    if (!m_s) return;
    Stream* s = std::exchange(m_s, nullptr);
    const auto hr = s->Commit(0);  // STGC_DEFAULT
    s->Release();
    if (hr != platform::kS_OK && std::uncaught_exceptions() == m_exceptions) ThrowHResult(hr, kWriteError);
  }
  Stream* Get() const noexcept { return m_s; }
  Stream* operator->() const noexcept { return m_s; }

private:
  Stream* m_s;
  int m_exceptions;
};

}  // namespace ql

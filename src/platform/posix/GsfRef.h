// GsfRef.h - a libgsf object reference dropped once, and the storage test the posix
// compound-file readers share; both go through the functions GsfLoader opened.
#pragma once

#include "platform/posix/GsfLoader.h"

namespace ql::platform::gsf {

// A GObject reference, dropped once. Only made from what the loaded functions returned, so
// the functions are there when it is dropped.
template <class T>
class GRef {
public:
  explicit GRef(T* p = nullptr) noexcept : m_p(p) {}
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() {
    if (m_p) Load()->objectUnref(m_p);
  }
  T* Get() const noexcept { return m_p; }

private:
  T* m_p;
};

// True when the child `input` is a storage rather than a stream.
inline bool IsStorage(GsfInput* input) {
  const Api& api = *Load();
  if (!api.typeCheckInstanceIsA(reinterpret_cast<GTypeInstance*>(input), api.infileGetType())) return false;
  return api.infileNumChildren(reinterpret_cast<GsfInfile*>(input)) >= 0;
}

}  // namespace ql::platform::gsf

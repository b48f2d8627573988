// GsfRef.h - a libgsf object reference dropped once, and the storage test the posix
// compound-file readers share.
#pragma once

#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

namespace ql::platform::gsf {

// A GObject reference, dropped once.
template <class T>
class GRef {
public:
  explicit GRef(T* p = nullptr) noexcept : m_p(p) {}
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() {
    if (m_p) g_object_unref(m_p);
  }
  T* Get() const noexcept { return m_p; }

private:
  T* m_p;
};

// True when the child `input` is a storage rather than a stream.
inline bool IsStorage(GsfInput* input) {
  return GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0;
}

}  // namespace ql::platform::gsf

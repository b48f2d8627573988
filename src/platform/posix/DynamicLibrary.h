// DynamicLibrary.h - opening a system library by name and binding its functions at run time,
// for the loaders that keep a library unmapped until the filter first needs it.
#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace ql::platform::posix {

// The first of the names that opens (the stable soname first, the development link after);
// null when none does. Never closed by its callers: what they bind stays valid for the process.
inline void* OpenFirstOf(std::initializer_list<const char*> names) noexcept {
  for (const char* name : names)
    if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
  return nullptr;
}

// Binds `out` to the function `name` of `handle`; false when the library lacks it.
template <class F>
bool Bind(void* handle, const char* name, F*& out) noexcept {
  out = reinterpret_cast<F*>(::dlsym(handle, name));
  return out != nullptr;
}

}  // namespace ql::platform::posix

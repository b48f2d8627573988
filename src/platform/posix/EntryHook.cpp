// EntryHook.cpp - runs the library's entry point when the shared object is loaded and
// unloaded; the module handle is the object's base address.
#include <dlfcn.h>

#include "frame/ModuleState.h"

namespace {

void* ModuleBase() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&ModuleBase), &info) == 0) return nullptr;
  return info.dli_fbase;
}

__attribute__((constructor)) void OnLoad() { ql::EntryPoint(ModuleBase(), ql::EntryReason::kProcessAttach); }
__attribute__((destructor)) void OnUnload() { ql::EntryPoint(nullptr, ql::EntryReason::kProcessDetach); }

}  // namespace

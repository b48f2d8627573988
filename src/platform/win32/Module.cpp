// Module.cpp - the thread's last error and loading system libraries.
#include "platform/Module.h"

namespace ql::platform {

void ClearLastError() noexcept { ::SetLastError(0); }

ModuleHandle LoadUser32() noexcept {
  const UINT previous = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = ::LoadLibraryW(L"user32.dll");
  ::SetErrorMode(previous);
  return module;
}

void FreeLibrary(ModuleHandle module) noexcept {
  if (module) ::FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace ql::platform

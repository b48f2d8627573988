// Module.cpp - module services where there are no Windows system libraries. The
// "user32.dll" handle stands for the host window's services (see HostWindow.cpp).
#include "platform/Module.h"

#include <cerrno>

namespace ql::platform {

void ClearLastError() noexcept { errno = 0; }
ModuleHandle LoadUser32() noexcept {
  static int user32;
  return &user32;
}
void FreeLibrary(ModuleHandle) noexcept {}

}  // namespace ql::platform

// Module.cpp - module services where there are no Windows system libraries.
#include "platform/Module.h"

#include <cerrno>

namespace ql::platform {

void ClearLastError() noexcept { errno = 0; }
ModuleHandle LoadUser32() noexcept { return nullptr; }
void FreeLibrary(ModuleHandle) noexcept {}

}  // namespace ql::platform

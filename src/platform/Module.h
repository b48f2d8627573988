// Module.h - the loaded module, the thread's last error and loading system libraries.
#pragma once

#include "platform/Types.h"

namespace ql::platform {

void ClearLastError() noexcept;

// Loads "user32.dll" with critical-error boxes suppressed; null when it cannot be loaded.
// Off Windows the handle stands for the host window's services.
ModuleHandle LoadUser32() noexcept;
void FreeLibrary(ModuleHandle module) noexcept;

}  // namespace ql::platform

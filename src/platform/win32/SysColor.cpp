// SysColor.cpp - the system colours of the running session.
#include "platform/SysColor.h"

#include <windows.h>

namespace ql::platform {

std::uint32_t GetSysColor(std::int32_t index) noexcept { return index < 0 || index > 30 ? 0 : ::GetSysColor(index); }

}  // namespace ql::platform

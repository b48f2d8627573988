// MulDiv.cpp - MulDiv from the Win32 API.
#include "platform/MulDiv.h"

#include <windows.h>

namespace ql::platform {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) noexcept { return ::MulDiv(a, b, c); }

}  // namespace ql::platform

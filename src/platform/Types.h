// Types.h - the handle and status types the platform layer speaks, on every platform.
// Windows builds take them from the public header (which includes <windows.h>);
// elsewhere they are stand-ins of the same width and the same values.
#pragma once

#include <cstdint>

#include "qm34_wpx.h"

namespace ql::platform {

using HResult = std::int32_t;

constexpr HResult kS_OK = 0;
constexpr HResult kS_FALSE = 1;
constexpr HResult kE_FAIL = static_cast<HResult>(0x80004005u);
constexpr HResult kE_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
constexpr HResult kE_ACCESSDENIED = static_cast<HResult>(0x80070005u);
constexpr HResult kE_INVALIDARG = static_cast<HResult>(0x80070057u);
constexpr HResult kRPC_E_CHANGED_MODE = static_cast<HResult>(0x80010106u);
constexpr HResult kSTG_E_INSUFFICIENTMEMORY = static_cast<HResult>(0x80030008u);
constexpr HResult kSTG_E_FILEALREADYEXISTS = static_cast<HResult>(0x80030050u);

inline bool Succeeded(HResult hr) { return hr >= 0; }

// Opaque module handle (HMODULE on Windows).
using ModuleHandle = void*;

}  // namespace ql::platform

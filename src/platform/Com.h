// Com.h - per-thread COM initialisation around a conversion call.
// Off Windows there is no COM: counted stand-ins whose results tests can script.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql::platform {

HResult CoInitialize() noexcept;
void CoUninitialize() noexcept;

// Test hooks (no effect on Windows): the result the next CoInitialize calls give, and
// how often each function ran on the calling thread.
void ScriptCoInitialize(HResult result) noexcept;
std::uint32_t CoInitializeCalls() noexcept;
std::uint32_t CoUninitializeCalls() noexcept;

}  // namespace ql::platform

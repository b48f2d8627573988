// Com.cpp - COM initialisation for the calling thread.
#include "platform/Com.h"

#include <objbase.h>

namespace ql::platform {

HResult CoInitialize() noexcept { return ::CoInitialize(nullptr); }
void CoUninitialize() noexcept { ::CoUninitialize(); }

void ScriptCoInitialize(HResult) noexcept {}
std::uint32_t CoInitializeCalls() noexcept { return 0; }
std::uint32_t CoUninitializeCalls() noexcept { return 0; }

}  // namespace ql::platform

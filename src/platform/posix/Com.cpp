// Com.cpp - COM initialisation stand-ins: there is no COM here, so the calls only count,
// and tests script what CoInitialize answers.
#include "platform/Com.h"

namespace ql::platform {
namespace {

thread_local HResult t_scripted = kS_OK;
thread_local std::uint32_t t_inits = 0;
thread_local std::uint32_t t_uninits = 0;

}  // namespace

HResult CoInitialize() noexcept {
  ++t_inits;
  return t_scripted;
}

void CoUninitialize() noexcept { ++t_uninits; }

void ScriptCoInitialize(HResult result) noexcept { t_scripted = result; }
std::uint32_t CoInitializeCalls() noexcept { return t_inits; }
std::uint32_t CoUninitializeCalls() noexcept { return t_uninits; }

}  // namespace ql::platform

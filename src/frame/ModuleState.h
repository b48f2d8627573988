// ModuleState.h - what the library keeps from load to unload, and its entry point.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql {

struct ModuleState {
  platform::ModuleHandle module = nullptr;
  std::uint32_t lastCryptError = 0;  // last system error of a failed cryptographic call
};

ModuleState& TheModuleState() noexcept;

enum class EntryReason : std::uint32_t { kProcessDetach = 0, kProcessAttach = 1, kThreadAttach = 2, kThreadDetach = 3 };

// The library's entry point; the platform's loader hook calls it. Always succeeds.
bool EntryPoint(platform::ModuleHandle module, EntryReason reason) noexcept;

}  // namespace ql

// ModuleState.cpp - module state and the entry point that records the module handle.
#include "frame/ModuleState.h"

#include "platform/Module.h"

namespace ql {

ModuleState& TheModuleState() noexcept {
  static ModuleState state;
  return state;
}

bool EntryPoint(platform::ModuleHandle module, EntryReason reason) noexcept {
  ModuleState& state = TheModuleState();
  switch (reason) {
    case EntryReason::kProcessDetach:
      state = ModuleState{};
      break;
    case EntryReason::kProcessAttach:
      if (state.module) state.lastCryptError = 0;
      state.module = module;
      platform::ClearLastError();
      break;
    case EntryReason::kThreadAttach:
    case EntryReason::kThreadDetach:
      break;
  }
  return true;
}

}  // namespace ql

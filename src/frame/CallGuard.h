// CallGuard.h - the guard around each conversion call: COM for the call's duration, and
// every exception mapped to the 16-bit result code. Nothing crosses the library boundary.
#pragma once

#include <cstdint>
#include <new>

#include "frame/Errors.h"
#include "platform/Com.h"
#include "platform/ComError.h"

namespace ql {

// Initialises COM for the calling thread and balances it when (and only when) the
// initialisation succeeded, including the "already initialised" answer.
class ComScope {
public:
  ComScope() noexcept {
    const platform::HResult hr = platform::CoInitialize();
    m_initialised = hr == platform::kS_OK || hr == platform::kS_FALSE;
  }
  ~ComScope() {
    if (m_initialised) platform::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

private:
  bool m_initialised;
};

// Maps the exception in flight to its result code; call only inside a catch block.
std::uint32_t CodeOfCurrentException() noexcept;

// Runs `work` (which owns its work object, so unwinding destroys it before the code is
// chosen) and returns the result code.
template <class Work>
std::uint16_t RunGuarded(Work&& work) noexcept {
  std::uint32_t code = kOk;
  {
    ComScope com;
    try {
      work();
    } catch (...) {
      code = CodeOfCurrentException();
    }
  }
  return static_cast<std::uint16_t>(code);
}

}  // namespace ql

// Errors.cpp - the one place that throws ql::exception.
#include "frame/Errors.h"

namespace ql {

// Turns a result code into a thrown exception whose Code() the call guard reads back, with
// shorthands for fixed codes and a mapping from HRESULTs.
void ThrowError(std::uint32_t code) { throw exception(code); }
void ThrowBadInput() { ThrowError(kBadInput); }
void ThrowBadData() { ThrowError(kBadData); }
void ThrowOutOfMemory() { ThrowError(kOutOfMemory); }
void ThrowReadError() { ThrowError(kReadError); }
void ThrowWriteError() { ThrowError(kWriteError); }
void ThrowInternalError() { ThrowError(kInternalError); }
void ThrowBadVersion() { ThrowError(kBadVersion); }

// Throws even for a success value, so the caller must test hr first. No case needs a break:
// ThrowError never returns.
void ThrowHResult(platform::HResult hr, std::uint32_t defaultCode) {
  switch (hr) {
    case platform::kE_OUTOFMEMORY:
    case platform::kSTG_E_INSUFFICIENTMEMORY:
      ThrowError(kOutOfMemory);
    case platform::kSTG_E_FILEALREADYEXISTS:
      ThrowError(kBadInput);
    default:
      ThrowError(defaultCode);
  }
}

}  // namespace ql

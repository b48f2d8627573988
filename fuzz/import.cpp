// import.cpp - libFuzzer target for the whole import road: the input is the package the
// host hands over in a global-memory block; every input must end with a result code, and a
// stream is handed over exactly when the code is 0.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "import/core/ImportEntry.h"
#include "platform/GlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pf = ql::platform;
  QM_HGLOBAL block = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, size ? size : 1);
  if (!block) return 0;
  if (size) std::memcpy(pf::GlobalLock(block), data, size);
  pf::GlobalUnlock(block);
  std::uint64_t slot = 1800;
  const std::uint16_t code = ql::ImportPackage(block, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
  if ((code == 0) != (slot != 0)) std::abort();
  if (slot) pf::GlobalFree(reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot)));
  pf::GlobalFree(block);
  return 0;
}

// export.cpp - libFuzzer target: exports hostile host document streams to memory and checks
// that every call ends with one of the export's result codes, that only a success hands a
// package over, and that its size is the one the size pointer received.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "export/core/ExportEntry.h"
#include "platform/GlobalMemory.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace pf = ql::platform;
  QM_HGLOBAL stream = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, size);
  if (stream == nullptr) return 0;
  if (size != 0) {
    std::memcpy(pf::GlobalLock(stream), data, size);
    pf::GlobalUnlock(stream);
  }
  QM_HGLOBAL out = nullptr;
  std::uint32_t packageSize = 0xFFFFFFFF;
  const std::uint16_t code =
      ql::ExportDocument(stream, reinterpret_cast<QM_HANDLE>(~std::uintptr_t(0)), &out, nullptr, &packageSize);
  Check(code == 0 || code == 1 || code == 2 || code == 3 || code == 5 || code == 9 || code == 10);
  Check((code == 0) == (out != nullptr));
  if (out != nullptr) Check(packageSize != 0 && packageSize <= pf::GlobalSize(out));
  pf::GlobalFree(out);
  pf::GlobalFree(stream);
  return 0;
}

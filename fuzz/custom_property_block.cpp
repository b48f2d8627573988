// custom_property_block.cpp - libFuzzer target: the custom property block reader over any
// bytes the host could hand over, then a write and re-read that must give the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hostdoc/CustomPropertyBlock.h"
#include "platform/GlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<ql::CustomProperty> first;
  if (size == 0) {
    ql::ParseCustomPropertyBlock(&first, nullptr);
    return 0;
  }
  QM_HGLOBAL h = ql::platform::GlobalAlloc(ql::platform::kGMEM_MOVEABLE, size);
  if (!h) return 0;
  void* p = ql::platform::GlobalLock(h);
  std::memcpy(p, data, size);
  ql::platform::GlobalUnlock(h);
  ql::ParseCustomPropertyBlock(&first, h);
  ql::platform::GlobalFree(h);

  // What was read is well formed, so writing it and reading again must change nothing.
  ql::CGlobalMem written;
  ql::WriteCustomPropertyBlock(first, &written);
  std::vector<ql::CustomProperty> second;
  ql::ParseCustomPropertyBlock(&second, written.Handle());
  if (second != first) std::abort();
  return 0;
}

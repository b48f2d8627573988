// zip_open.cpp - fuzzes the ZIP container: open an archive, then extract every entry.
#include <cstddef>
#include <cstdint>

#include "package/ZipPackage.h"
#include "platform/GlobalMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  ZipPackage zip;
  if (!zip.Open(data, static_cast<std::uint32_t>(size))) return 0;
  for (const auto& [name, stored] : zip.Parts()) {
    Part part;
    if (!zip.GetPart(name, part)) continue;
    QM_HGLOBAL block = nullptr;
    if (part.ExtractToGlobal(block) == kZipOk) ql::platform::GlobalFree(block);
  }
  return 0;
}

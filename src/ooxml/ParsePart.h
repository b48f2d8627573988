// ParsePart.h - one ZIP entry of the package parsed and walked: the road every imported XML
// part takes. Kept inline because the ZIP container builds on this subsystem: the code that
// extracts lands in the callers, which link the container anyway.
#pragma once

#include <cstdint>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "ooxml/PartParser.h"
#include "package/Part.h"

namespace ql {

// Extracts the entry (its CRC-32 checked) and parses and walks it (ParsePartBytes). An
// empty entry is bad input (1); extraction that runs out of memory throws 3, any other ZIP
// failure 4, and an extraction that yields no block 9.
inline void ParsePart(PartWalkState& walk, const Part& entry, Parsers::Parser** parserSlot,
                      Parsers::Document** documentSlot, bool release) {
  const std::uint32_t size = entry.UncompressedSize();
  if (size == 0) ThrowBadInput();
  QM_HGLOBAL block = nullptr;
  const ZipError error = entry.ExtractToGlobal(block);
  if (error == kZipNoMemory) ThrowOutOfMemory();
  if (error != kZipOk) ThrowReadError();
  if (block == nullptr) ThrowInternalError();
  CGlobalMem bytes;
  std::uint32_t flags = CGlobalMem::kFixed;
  bytes.Attach(block, flags);
  ParsePartBytes(walk, bytes, size, parserSlot, documentSlot, release);
}

}  // namespace ql

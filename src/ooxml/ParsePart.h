// ParsePart.h - one ZIP entry of the package parsed and walked: the road every imported XML
// part takes. Kept inline because the ZIP container builds on this subsystem: the code that
// extracts lands in the callers, which link the container anyway.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "ooxml/PartParser.h"
#include "package/Part.h"

namespace ql {

// The entry's uncompressed bytes (its CRC-32 checked), taken from the budget when one is
// given. Extraction that runs out of memory throws 3, any other ZIP failure (a budget run
// out among them) 4, and an extraction that yields no block 9.
inline void ExtractPart(const Part& entry, std::uint64_t* inflateBudget, CGlobalMem& bytes) {
  QM_HGLOBAL block = nullptr;
  const ZipError error = entry.ExtractToGlobal(block, inflateBudget);
  if (error == kZipNoMemory) ThrowOutOfMemory();
  if (error != kZipOk) ThrowReadError();
  if (block == nullptr) ThrowInternalError();
  std::uint32_t flags = CGlobalMem::kFixed;
  bytes.Attach(block, flags);
}

// Extracts the entry and parses and walks it (ParsePartBytes). An empty entry is bad
// input (1); extraction fails as ExtractPart does.
inline void ParsePart(PartWalkState& walk, const Part& entry, Parsers::Parser** parserSlot,
                      Parsers::Document** documentSlot, bool release, std::uint64_t* inflateBudget = nullptr) {
  const std::uint32_t size = entry.UncompressedSize();
  if (size == 0) ThrowBadInput();
  CGlobalMem bytes;
  ExtractPart(entry, inflateBudget, bytes);
  ParsePartBytes(walk, bytes, size, parserSlot, documentSlot, release);
}

// An optional part: as ParsePart, but one whose bytes are empty or only XML white space
// counts as absent (false): it is not parsed, and the walk is left idle as after a walk.
inline bool ParseOptionalPart(PartWalkState& walk, const Part& entry, Parsers::Parser** parserSlot,
                              Parsers::Document** documentSlot, bool release, std::uint64_t* inflateBudget = nullptr) {
  const auto absent = [&] {
    walk.childHandler = nullptr;
    walk.partKind = kPartIdle;
    return false;
  };
  const std::uint32_t size = entry.UncompressedSize();
  if (size == 0) return absent();
  CGlobalMem bytes;
  ExtractPart(entry, inflateBudget, bytes);
  const std::span<const std::uint8_t> data(static_cast<const std::uint8_t*>(bytes.Lock(true)), size);
  const auto blank = [](std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; };
  if (std::all_of(data.begin(), data.end(), blank)) return absent();
  ParsePartBytes(walk, bytes, size, parserSlot, documentSlot, release);
  return true;
}

}  // namespace ql

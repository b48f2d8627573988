// ImporterWalk.h - the part walk as the import handlers call it: on the importer.
// The walk itself works on the importer's PartWalkState and never needs the importer's
// type; these inline forms give handlers the importer-taking functions and the end
// handlers whose address they store.
#pragma once

#include <cstdint>
#include <string>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "import/core/CWpxImporter.h"
#include "ooxml/AttributeCursor.h"
#include "ooxml/MarkupCompatibility.h"
#include "ooxml/PartParser.h"
#include "package/Part.h"
#include "platform/GlobalMemory.h"

namespace ql {

inline PartWalkState& WalkState(CWpxImporter& importer) noexcept { return importer.m_partWalk; }
inline AttributeCursor& Cursor(CWpxImporter& importer) noexcept { return importer.m_partWalk.cursor; }

// The standard end handler.
inline void RestoreHandler(CWpxImporter& importer) { RestoreHandler(WalkState(importer)); }
// The end handler that removes the text callback and its target.
inline void ClearTextHandler(CWpxImporter& importer) { ClearTextHandler(WalkState(importer)); }

inline bool NextAttribute(CWpxImporter& importer) { return NextAttribute(Cursor(importer)); }
inline bool FindAttribute(CWpxImporter& importer, std::int32_t localIndex) {
  return FindAttribute(Cursor(importer), localIndex);
}
inline bool ReadValInt(CWpxImporter& importer, std::int32_t defaultValue) {
  return ReadValInt(Cursor(importer), defaultValue);
}
inline bool ReadValOnOff(CWpxImporter& importer) { return ReadValOnOff(Cursor(importer)); }
inline bool FindWVal(CWpxImporter& importer) { return FindWVal(Cursor(importer)); }
inline std::uint16_t ReadTableLook(CWpxImporter& importer) { return ReadTableLook(Cursor(importer)); }
inline std::uint32_t ReadCnfStyle(CWpxImporter& importer) { return ReadCnfStyle(Cursor(importer)); }
inline std::int32_t ReadNumberFormat(CWpxImporter& importer) { return ReadNumberFormat(Cursor(importer)); }
inline std::int32_t ResolveQNameValue(CWpxImporter& importer, std::u16string& local) {
  return ResolveQNameValue(Cursor(importer), local);
}

inline void WalkDocument(CWpxImporter& importer, Parsers::Node* node, std::uint64_t ignored, bool popAtEnd) {
  WalkDocument(WalkState(importer), node, ignored, popAtEnd);
}
inline void ClearSkipMarks(CWpxImporter&, Parsers::Node& node) { ClearSkipMarks(node); }

// Extracts one ZIP entry and parses and walks it (ParsePartBytes). An empty entry is bad
// input; extraction that runs out of memory throws 3, any other ZIP failure 4, and an
// extraction that yields no block 9.
inline void ParsePart(CWpxImporter& importer, const Part& entry, Parsers::Parser** parserSlot,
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
  ParsePartBytes(WalkState(importer), bytes, size, parserSlot, documentSlot, release);
}

}  // namespace ql

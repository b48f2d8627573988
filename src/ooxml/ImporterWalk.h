// ImporterWalk.h - the part walk as the import handlers call it: on the importer.
// The walk itself works on the importer's PartWalkState and never needs the importer's
// type; these inline forms give handlers the importer-taking functions and the end
// handlers whose address they store.
#pragma once

#include <cstdint>
#include <string>

#include "import/core/CWpxImporter.h"
#include "ooxml/AttributeCursor.h"
#include "ooxml/MarkupCompatibility.h"
#include "ooxml/ParsePart.h"
#include "ooxml/PartParser.h"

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
  return ResolveQNameValue(WalkState(importer), local);
}

inline void WalkDocument(CWpxImporter& importer, Parsers::Node* node, std::uint64_t ignored, bool popAtEnd) {
  WalkDocument(WalkState(importer), node, ignored, popAtEnd);
}
inline void ClearSkipMarks(CWpxImporter&, Parsers::Node& node) { ClearSkipMarks(node); }
inline void DiscardChildren(CWpxImporter& importer, Parsers::Element& element, bool remove) {
  DiscardChildren(WalkState(importer), element, remove);
}

// Every part an import reads inflates out of the one budget of its package.
inline void ParsePart(CWpxImporter& importer, const Part& entry, Parsers::Parser** parserSlot,
                      Parsers::Document** documentSlot, bool release) {
  ParsePart(WalkState(importer), entry, parserSlot, documentSlot, release, &importer.m_zip.InflateBudget());
}
inline bool ParseOptionalPart(CWpxImporter& importer, const Part& entry, Parsers::Parser** parserSlot,
                              Parsers::Document** documentSlot, bool release) {
  return ParseOptionalPart(WalkState(importer), entry, parserSlot, documentSlot, release,
                           &importer.m_zip.InflateBudget());
}

}  // namespace ql

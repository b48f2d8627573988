// part_walk.cpp - libFuzzer target for the part road after the ZIP entry: encoding
// detection, parsing, the markup-compatibility rewrite and two walks (as a story part's DOM
// is walked), with every attribute read by the cursor, its prefix resolved and its value
// run through the simple-type converters.
#include <cstdint>
#include <cstring>
#include <string>

#include "frame/CGlobalMem.h"
#include "import/core/CWpxImporter.h"
#include "ooxml/ColorValues.h"
#include "ooxml/ImporterWalk.h"
#include "ooxml/LanguageValues.h"
#include "ooxml/MeasureValues.h"
#include "ooxml/TextValues.h"
#include "parsers/Parser.h"
#include "platform/GlobalMemory.h"

namespace {

// Every value goes through every converter, whatever attribute it came from. Results are discarded
// and the output variables reused, since only the converters' behaviour on odd text matters here.
void ReadValues(const std::u16string& value) {
  std::int64_t i64 = 0;
  std::int32_t i32 = 0;
  std::uint32_t u32 = 0;
  ql::ParseUniversalMeasure(value, i64, 635);
  ql::ParseSignedTwipsMeasure(value, i32);
  ql::ParseSignedHpsMeasure(value, i32);
  ql::ParseCoordinate(value, i64);
  ql::ParseLineWidth(value, u32);
  ql::ParsePercentage(value, i32);
  ql::ParseMeasurementOrPercent(value, i32, u32);
  ql::ParseVmlFraction(value, u32);
  ql::ParseVmlColor(value, u32);
  ql::ParseHexColorOrAuto(value, u32);
  ql::ParseLanguageId(value, u32);
  // DecodeXmlEscapes works in place, while value is const and belongs to the caller.
  std::u16string copy = value;
  ql::DecodeXmlEscapes(copy);
}

// Does the same as RestoreHandler but has its own address, so the walk meets both the stock end
// handler and a custom one.
void TakeEnd(ql::CWpxImporter& importer) { ql::RestoreHandler(importer); }

// Start handler for each element reached. It installs itself again as the child handler, which is
// how the walk gets to take every level in the same way.
void TakeAll(ql::CWpxImporter& importer) {
  ql::PartWalkState& w = ql::WalkState(importer);
  std::u16string local;
  while (ql::NextAttribute(importer)) {
    ql::ResolveQNameValue(importer, local);
    ReadValues(ql::Cursor(importer).Value());
  }
  // The loop above leaves the cursor at the end of the attributes. ReadTableLook and ReadCnfStyle
  // read through the same cursor, so each needs a rewind first or it would find nothing.
  ql::Cursor(importer).Rewind();
  ql::ReadTableLook(importer);
  ql::Cursor(importer).Rewind();
  ql::ReadCnfStyle(importer);
  // Runs at depths 1, 9, 17 and so on, which spares deep input from collecting namespaces at every
  // level. Both calls fill the same map.
  if (w.depth % 8 == 1) {
    ql::NamespaceMap map;
    ql::CollectScopeNamespaces(*w.Top().element, map);
    ql::CollectIgnorableNamespaces(*w.Top().element, map);
  }
  const ql::EndHandler restore = ql::RestoreHandler;
  // The pair has to take childHandler before the next line replaces it. Depths divisible by 3 get
  // TakeEnd, the others RestoreHandler itself.
  w.CurrentPair() = ql::HandlerPair{w.childHandler, w.depth % 3 == 0 ? TakeEnd : restore};
  w.childHandler = TakeAll;
  w.skipDepth = 0;
}

// Counts nothing; it only gives the walk a text callback to call.
void CountText(ql::CWpxImporter&, const char16_t*, std::uint32_t) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The 1 MiB limit bounds the time for one input and keeps the later cast of size to 32 bits
  // exact.
  if (size == 0 || size > (1u << 20)) return 0;
  ql::CWpxImporter importer;
  ql::PartWalkState& w = ql::WalkState(importer);
  ql::CGlobalMem bytes;
  std::memcpy(bytes.AllocateLocked(size, ql::platform::kGMEM_FIXED), data, size);
  // Both start as null because ParsePartBytes may throw before it has set them.
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  // Only an int is caught; an exception of another type leaves the function and counts as a
  // finding.
  try {
    // The walk state must be filled in before ParsePartBytes, which receives it.
    w.partKind = ql::kPartStoryFirstPass;
    w.childHandler = TakeAll;
    w.textCallback = CountText;
    ql::ParsePartBytes(w, bytes, static_cast<std::uint32_t>(size), &parser, &document, false);
    // The second pass walks the same tree, so marks from the first must go or they would carry
    // over into it.
    ql::ClearSkipMarks(*document);
    w.partKind = ql::kPartStorySecondPass;
    // Set again so that the second pass starts from TakeAll, whatever handler the first one left
    // behind.
    w.childHandler = TakeAll;
    ql::WalkDocument(importer, document, 0, false);
  } catch (int) {
    // Byte input that yields no text.
  }
  // Reached after success and after a caught int alike, so a parser created before the throw is
  // still released. The document is not freed separately.
  if (parser != nullptr) Parsers::Parser::destroy(parser);
  return 0;
}

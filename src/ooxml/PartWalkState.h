// PartWalkState.h - the state of the import's part walk: the element records, the handler
// stack, the attribute cursor and the namespace scopes. The importer holds one; every import
// handler receives the importer and finds this state in it.
#pragma once

#include <cstdint>
#include <vector>

#include "ooxml/AttributeCursor.h"
#include "ooxml/NamespaceScope.h"

namespace Parsers {
class Element;
}  // namespace Parsers

namespace ql {

class CWpxImporter;

// Called for each dispatched element; the walk does not use a result.
using ChildHandler = void (*)(CWpxImporter& importer);
// Called when the element at whose depth it was stored ends, its record still on top.
using EndHandler = void (*)(CWpxImporter& importer);
// Called for each text node with its characters.
using TextCallback = void (*)(CWpxImporter& importer, const char16_t* text, std::uint32_t count);

// What each part reader sets before it parses its part; 0 while no part is being walked.
enum PartKind : std::uint32_t {
  kPartIdle = 0,
  kPartContentTypes = 1,
  kPartPackageRelationships = 2,
  kPartRelationships = 3,
  kPartStoryFirstPass = 4,
  kPartStorySecondPass = 5,
  kPartStyles = 6,
  kPartTheme = 7,
  kPartSettings = 8,
  kPartFontTable = 9,
  kPartCoreProperties = 10,
  kPartExtendedProperties = 11,
  kPartCustomProperties = 12,
  kPartNumbering = 13,
  kPartComments = 14,
  kPartCommentsExtended = 15,
  kPartCommentIds = 16,
  kPartCommentsExtensible = 17,
  kPartFootnotePrescan = 18,
};

// Marks of the walk-flag word that the walk clears before each child-handler call.
inline constexpr std::uint32_t kWalkFlagHandled = 0x8;   // a handler took the element
inline constexpr std::uint32_t kWalkFlagPassedOn = 0x10;  // a handler passed it to another

struct ElementRecord {
  Parsers::Element* element = nullptr;
  std::int32_t localIndex = kNoName;
  std::int32_t namespaceIndex = kNoName;
  std::uint64_t userValue = 0;  // the handlers' own; see PartWalkState::userValue
};

struct HandlerPair {
  ChildHandler savedChild = nullptr;
  EndHandler end = nullptr;
};

struct PartWalkState {
  // storyKind: the importer's story kind, which every new namespace scope records.
  PartWalkState(CWpxImporter* owner, const std::int32_t* storyKind) noexcept : importer(owner), storyKind(storyKind) {}
  PartWalkState(const PartWalkState&) = delete;
  PartWalkState& operator=(const PartWalkState&) = delete;

  CWpxImporter* importer;  // handed to every handler
  const std::int32_t* storyKind;
  std::uint32_t partKind = kPartIdle;
  std::uint32_t walkFlags = 0;  // the handlers' marks

  // Entry 0 stands for the document level; entry `depth` is the top record.
  std::vector<ElementRecord> records = std::vector<ElementRecord>(1);
  std::vector<HandlerPair> handlers = std::vector<HandlerPair>(1);
  std::uint32_t depth = 0;
  std::uint32_t skipDepth = 0;  // 0, or the depth whose descendants are passed over
  // A new record starts with this value; when an element ends it becomes the value of the
  // record below.
  std::uint64_t userValue = 0;
  Parsers::Element* currentElement = nullptr;     // the element last pushed
  Parsers::Element* rememberedElement = nullptr;  // kept by the body handlers, cleared per walk

  ChildHandler childHandler = nullptr;
  EndHandler runningEnd = nullptr;
  TextCallback textCallback = nullptr;
  void* textTarget = nullptr;

  AttributeCursor cursor;
  ScopeStore scopes;

  // The elements whose children the running walks have hidden, innermost walk last; each
  // walk shows its own again as it ends, so that a kept tree carries no mark between walks.
  std::vector<Parsers::Element*> hiddenParents;
  std::uint32_t runningWalks = 0;

  ElementRecord& Top() noexcept { return records[depth]; }
  HandlerPair& CurrentPair() noexcept { return handlers[depth]; }
};

}  // namespace ql

// PartParser.cpp - encoding detection, parsing and the handler walk of one part.
#include "ooxml/PartParser.h"

#include <memory>
#include <span>
#include <utility>

#include "frame/CGlobalMem.h"
#include "frame/Errors.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/MarkupCompatibility.h"
#include "parsers/Parser.h"
#include "parsers/XmlDocumentReader.h"

namespace ql {
namespace {

// The end handler of a markup-compatibility element left in the tree: its content is hidden,
// so there is nothing to finish.
void IgnoreEnd(CWpxImporter&) {}

void SwapUnits(std::span<std::uint8_t> bytes) noexcept {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

struct ReaderDeleter {
  void operator()(Parsers::XmlDocumentReader* reader) const noexcept { Parsers::XmlDocumentReader::destroy(reader); }
};

struct ParserDeleter {
  void operator()(Parsers::Parser* parser) const noexcept { Parsers::Parser::destroy(parser); }
};

}  // namespace

bool DetectTextEncoding(std::uint8_t*& data, std::uint32_t& size) noexcept {
  if (data == nullptr || size < 4) return false;
  const std::span<std::uint8_t> bytes(data, size);
  if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    data += 3;
    size -= 3;
    return false;
  }
  if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
    data += 2;
    size -= 2;
    return true;
  }
  if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
    SwapUnits(bytes.subspan(2));
    data += 2;
    size -= 2;
    return true;
  }
  if (bytes[0] != 0 && bytes[1] == 0) return true;
  if (bytes[0] == 0 && bytes[1] != 0) {
    SwapUnits(bytes);
    return true;
  }
  return false;
}

void ParsePartBytes(PartWalkState& walk, CGlobalMem& bytes, std::uint32_t size, Parsers::Parser** parserSlot,
                    Parsers::Document** documentSlot, bool release) {
  auto* data = static_cast<std::uint8_t*>(bytes.Lock(true));
  const bool utf16 = DetectTextEncoding(data, size);
  *parserSlot = Parsers::Parser::create();
  if (*parserSlot == nullptr) ThrowOutOfMemory();
  *documentSlot = (*parserSlot)->parse(data, size, 0, utf16);
  if (*documentSlot == nullptr) ThrowReadError();
  bytes.Free();  // the tree holds copies of every name and text

  PreprocessMarkupCompatibility(walk, **documentSlot);
  walk.scopes.built.clear();
  if (release) {
    std::unique_ptr<Parsers::Parser, ParserDeleter> owner(std::exchange(*parserSlot, nullptr));
    Parsers::Document* document = std::exchange(*documentSlot, nullptr);
    WalkDocument(walk, document, 0, false);
  } else {
    WalkDocument(walk, *documentSlot, 0, false);
  }
}

void WalkDocument(PartWalkState& walk, Parsers::Node* node, std::uint64_t, bool popAtEnd) {
  struct EndOfWalk {
    PartWalkState& walk;
    std::size_t hiddenFrom;
    ~EndOfWalk() {
      // The children this walk hid are shown again: the next walk of a kept tree then finds
      // no mark, and clearing them needs no pass over the whole tree. Handlers hide only
      // children of the elements being walked, and the tree outlives its walk.
      for (std::size_t i = hiddenFrom; i < walk.hiddenParents.size(); ++i) {
        for (Parsers::Node* c = walk.hiddenParents[i]->firstChild(); c != nullptr; c = c->nextSibling()) {
          c->setHidden(false);
        }
      }
      walk.hiddenParents.resize(hiddenFrom);
      --walk.runningWalks;
      walk.depth = walk.skipDepth = 0;
      walk.childHandler = nullptr;
      walk.partKind = kPartIdle;
    }
  } endOfWalk{walk, walk.hiddenParents.size()};
  ++walk.runningWalks;
  walk.currentElement = nullptr;
  walk.rememberedElement = nullptr;
  walk.walkFlags = 0;
  walk.scopes.ForgetHolders();
  if (node == nullptr) return;
  std::unique_ptr<Parsers::XmlDocumentReader, ReaderDeleter> reader(Parsers::XmlDocumentReader::create(node));
  bool stopped = false;
  // Children hidden while their parent is being dispatched are already the reader's next
  // step, so the reader still delivers the first of them: the depth of the outermost
  // hidden element that is open keeps its text from the callback.
  std::uint32_t hiddenDepth = 0;
  while (!stopped && reader->advance()) {
    bool isEnd = false;
    Parsers::Node* n = reader->next(&isEnd);
    if (n == nullptr) break;
    switch (n->nodeType()) {
      case Parsers::NodeType::Element: {
        auto* e = static_cast<Parsers::Element*>(n);
        if (isEnd) {
          if (hiddenDepth == walk.depth) hiddenDepth = 0;
          stopped = !PopElementHandler(walk);
        } else {
          const bool opensHidden = hiddenDepth == 0 && e->hidden() && !(e->selfClosing() && !e->hasChildNodes());
          stopped = !DispatchElement(walk, e);
          if (opensHidden) hiddenDepth = walk.depth;
        }
        break;
      }
      case Parsers::NodeType::Text: {
        const auto& text = static_cast<Parsers::CharacterData*>(n)->data();
        if (!text.empty() && walk.textCallback != nullptr && hiddenDepth == 0 && !n->hidden()) {
          walk.textCallback(*walk.importer, text.data(), static_cast<std::uint32_t>(text.size()));
        }
        break;
      }
      case Parsers::NodeType::Document:
        walk.depth = walk.skipDepth = 0;
        break;
      default:
        break;
    }
  }
  if (!stopped && popAtEnd && walk.depth != 0) PopElementHandler(walk);
}

bool DispatchElement(PartWalkState& walk, Parsers::Element* element) {
  const bool endsAtOnce = !element->hasChildNodes() && element->selfClosing();
  ++walk.depth;
  if (walk.depth >= walk.records.size()) {
    walk.records.resize(walk.depth + 10);
    walk.handlers.resize(walk.depth + 10);
  }
  walk.records[walk.depth] = ElementRecord{element, kNoName, kNoName, walk.userValue};
  walk.currentElement = element;

  const bool passedOver = walk.skipDepth != 0 && walk.depth > walk.skipDepth;
  if (!passedOver) {
    walk.skipDepth = walk.depth;
    if (walk.childHandler == nullptr) return false;
    walk.walkFlags &= ~(kWalkFlagHandled | kWalkFlagPassedOn);
    ElementRecord& top = walk.Top();
    top.localIndex = ElementLocalId(*element);
    top.namespaceIndex = ElementNamespaceId(*element);
    // An element of an unknown namespace stays under the skip depth with all it holds.
    if (top.namespaceIndex != kNotInTable) {
      BeginNamespaceScope(walk, element, top.localIndex, top.namespaceIndex);
      if (top.namespaceIndex == kNs_mc) {
        // Markup compatibility left in the tree (a Fallback outside any AlternateContent)
        // is passed over with its content.
        DiscardChildren(walk, *element, false);
        HandlerPair& pair = walk.CurrentPair();
        pair.savedChild = walk.childHandler;
        pair.end = IgnoreEnd;
        walk.childHandler = nullptr;
      } else {
        walk.childHandler(*walk.importer);
      }
    }
  }
  return endsAtOnce ? PopElementHandler(walk) : true;
}

bool PopElementHandler(PartWalkState& walk) {
  if (walk.depth == 0) return true;  // nothing open: an unbalanced end has nothing to close
  const bool passedOver = walk.skipDepth != 0 && walk.depth > walk.skipDepth;
  if (!passedOver) {
    if (walk.skipDepth == walk.depth) walk.skipDepth = 0;
    if (EndHandler end = std::exchange(walk.CurrentPair().end, nullptr)) {
      walk.runningEnd = end;
      end(*walk.importer);
      walk.runningEnd = nullptr;
      RestoreHandler(walk);
    }
  }
  --walk.depth;
  walk.userValue = walk.Top().userValue;
  return true;
}

void RestoreHandler(PartWalkState& walk) noexcept {
  HandlerPair& pair = walk.CurrentPair();
  if (pair.savedChild == nullptr) return;
  walk.childHandler = pair.savedChild;
  pair = HandlerPair{};
}

void ClearTextHandler(PartWalkState& walk) noexcept {
  walk.textCallback = nullptr;
  walk.textTarget = nullptr;
}

}  // namespace ql

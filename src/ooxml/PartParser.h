// PartParser.h - one XML part from bytes to walked tree: encoding detection, parsing, the
// markup-compatibility rewrite and the handler walk with its element and handler stacks.
//
// The handler contract, which every import handler follows:
// 1. When a child handler runs, the top record is the element being dispatched, the cursor
//    stands before its first attribute and the skip depth equals the element's depth.
// 2. A handler that wants the element's children saves the current child handler in the
//    pair of the current depth, stores an end handler there (as a rule RestoreHandler),
//    installs the child handler for the children and sets the skip depth to 0. If it leaves
//    the skip depth, none of the element's descendants is dispatched.
// 3. A handler that wants the element's text installs a text callback and removes it again,
//    as a rule from its end handler.
// 4. An end handler runs with the element's record still on top; afterwards the saved child
//    handler of that depth, when set, is current again.
// 5. A walk ends early when an element is to be dispatched while no child handler is set.
#pragma once

#include <cstdint>

#include "ooxml/PartWalkState.h"

namespace Parsers {
class Document;
class Element;
class Node;
class Parser;
}  // namespace Parsers

namespace ql {

class CGlobalMem;

// Recognises byte-order marks and mark-less UTF-16 in part bytes, skipping a mark and
// swapping big-endian units in place; true means UTF-16 in machine order.
bool DetectTextEncoding(std::uint8_t*& data, std::uint32_t& size) noexcept;

// Parses the `size` bytes held by `bytes` (freed as soon as they are parsed), rewrites the
// tree and walks it with the handlers installed. The caller has set the part kind and the
// root handler. The parser and the document go into the slots; with `release` both are
// destroyed at the end and the slots emptied. Throws 3 when no parser can be made and 4
// when no document comes back.
void ParsePartBytes(PartWalkState& walk, CGlobalMem& bytes, std::uint32_t size, Parsers::Parser** parserSlot,
                    Parsers::Document** documentSlot, bool release);

// Walks a tree, or the subtree under one node, with the handlers currently installed. With
// popAtEnd a walk begun at an element runs that element's end step after its content.
void WalkDocument(PartWalkState& walk, Parsers::Node* node, std::uint64_t ignored, bool popAtEnd);
// The start and end steps of one element; false ends the walk.
bool DispatchElement(PartWalkState& walk, Parsers::Element* element);
bool PopElementHandler(PartWalkState& walk);
// The standard end handler's work: the saved child handler of the current depth, when
// set, becomes current and the depth's pair is cleared.
void RestoreHandler(PartWalkState& walk) noexcept;
void ClearTextHandler(PartWalkState& walk) noexcept;

}  // namespace ql

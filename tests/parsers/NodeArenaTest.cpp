// NodeArenaTest.cpp - parsed nodes carved from the parse's arena outlive the parser and document.
#include "parsers/NodeArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "parsers/CharacterData.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"

namespace Parsers {
namespace {

TEST(NodeArenaTest, AllocationsAreAlignedAndDistinctAcrossChunks) {
  NodeArena* arena = NodeArena::create();
  std::vector<std::shared_ptr<std::uint64_t>> kept;
  for (std::uint64_t i = 0; i < 20000; ++i)
    kept.push_back(std::allocate_shared<std::uint64_t>(NodeArenaAllocator<std::uint64_t>(arena), i));
  arena->release();  // the values hold the arena from here on
  for (std::uint64_t i = 0; i < kept.size(); ++i) {
    ASSERT_EQ(*kept[i], i);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(kept[i].get()) % alignof(std::uint64_t), 0u);
  }
}

// Room carved inside a scope finds its arena from its address alone, in every chunk (and in
// two arenas at once); nodes so made hold the arena as the stateful allocator's do.
TEST(NodeArenaTest, NodesMadeInsideAScopeFindTheirArenaFromTheirAddress) {
  NodeArena* first = NodeArena::create();
  NodeArena* second = NodeArena::create();
  std::vector<std::shared_ptr<TextNode>> inScope;
  std::vector<std::shared_ptr<Element>> outside;
  {
    const NodeArena::ValueScope scope(first);
    for (int i = 0; i < 3000; ++i) {
      inScope.push_back(makeArenaNode<TextNode>(first, u"a text longer than kept in place"));
      // Another arena than the scope's takes the allocator that keeps it.
      outside.push_back(makeArenaNode<Element>(second, u"p", u"w", AttributeList(), false, second));
      void* room = NodeArena::allocateInScope(24, alignof(std::uint64_t));
      ASSERT_EQ(NodeArena::owning(room), first);
      ASSERT_EQ(reinterpret_cast<std::uintptr_t>(room) % alignof(std::uint64_t), 0u);
      first->release();  // the reference the room took
      ASSERT_EQ(NodeArena::owning(second->allocate(40, 8)), second);
    }
  }
  first->release();
  second->release();  // the nodes hold both arenas from here on
  for (std::size_t i = 0; i < inScope.size(); ++i) {
    ASSERT_EQ(NodeArena::owning(inScope[i].get()), first);
    ASSERT_EQ(NodeArena::owning(outside[i].get()), second);
    ASSERT_EQ(inScope[i]->data(), u"a text longer than kept in place");
  }
  // Freed on another thread, one by one: the last of each arena's nodes frees it (a leak, an
  // early or a double free shows under ASan).
  std::thread([&] {
    inScope.clear();
    outside.clear();
  }).join();
}

// The chunks of an ended arena go to the next arenas, up to a bound; beyond it they go back
// to the heap. Room in a reused chunk is as good as fresh room, and every chunk, fresh or
// reused, names its arena.
TEST(NodeArenaTest, ChunksOfAnEndedArenaServeTheNextArenas) {
  constexpr std::size_t kRoom = NodeArena::kChunkBytes / 4;  // four to a chunk at most
  const auto chunkOf = [](const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(NodeArena::kChunkBytes - 1);
  };
  // First an arena of more chunks than are ever kept, taking up whatever others left.
  NodeArena* first = NodeArena::create();
  std::vector<std::uintptr_t> used;
  for (int i = 0; i < 4 * 100; ++i) {
    const std::uintptr_t chunk = chunkOf(first->allocate(kRoom - 64, 16));
    if (used.empty() || used.back() != chunk) used.push_back(chunk);
  }
  ASSERT_GE(used.size(), 100u);
  first->release();
  // The next arena starts in a chunk of the first arena.
  NodeArena* second = NodeArena::create();
  for (int i = 0; i < 8; ++i) {
    auto* room = static_cast<unsigned char*>(second->allocate(kRoom - 64, 16));
    if (i == 0) {
      EXPECT_NE(std::find(used.begin(), used.end(), chunkOf(room)), used.end());
    }
    EXPECT_EQ(NodeArena::owning(room), second);
    std::memset(room, 0xA5, kRoom - 64);
  }
  second->release();
}

// A part parsed, then only one of its elements kept by the caller.
struct KeptElement {
  KeptElement() {
    const std::string xml = "<w:document xmlns:w=\"urn:w\"><w:p w:rsidR=\"00A1B2C3\" w:rsidP=\"00D4E5F6\">"
                            "<w:t>some text that is longer than a short string</w:t></w:p></w:document>";
    Parser* parser = Parser::create();
    Document* document = parser->parse(xml.data(), std::uint32_t(xml.size()), 0, false);
    Node* root = document->firstChild();
    while (root != nullptr && root->nodeType() != NodeType::Element) root = root->nextSibling();
    paragraph = std::static_pointer_cast<Element>(root->firstChild()->sharedFromParent());
    Parser::destroy(parser);
  }
  std::shared_ptr<Element> paragraph;
};

TEST(NodeArenaTest, KeptElementOutlivesItsParserAndDocument) {
  KeptElement kept;
  Element& p = *kept.paragraph;
  ASSERT_EQ(p.getName(), u"p");
  ASSERT_EQ(p.attributes().size(), 2u);
  EXPECT_EQ(p.findAttribute(u"rsidR", u"w")->value(), u"00A1B2C3");
  // A change to the list moves it out of the arena block.
  p.setPrefixedAttribute(u"rsidRPr", u"w", u"00112233");
  EXPECT_EQ(p.attributes().size(), 3u);
  EXPECT_EQ(p.findAttribute(u"rsidP", u"w")->value(), u"00D4E5F6");
  ASSERT_NE(p.firstChild(), nullptr);
  const Node* text = p.firstChild()->firstChild();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(static_cast<const TextNode*>(text)->data(), u"some text that is longer than a short string");
}

TEST(NodeArenaTest, AttributeListMovedOutOfAParsedElementOutlivesTheTree) {
  AttributeList moved;
  {
    KeptElement kept;
    moved = std::move(kept.paragraph->attributes());
    EXPECT_TRUE(kept.paragraph->attributes().empty());
  }
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].localName(), u"rsidP");
  EXPECT_EQ(moved[1].value(), u"00A1B2C3");
  AttributeList constructed(std::move(moved));
  EXPECT_EQ(constructed.size(), 2u);
}

// Parsed values live in the arena: one moved out of its tree keeps the arena alive, and
// growing or copying it after the parse works as for any string.
TEST(NodeArenaTest, ValueMovedOutOfAParsedAttributeOutlivesTheTree) {
  ArenaString value;
  {
    KeptElement kept;
    value = std::move(kept.paragraph->findAttribute(u"rsidP", u"w")->value());
  }
  EXPECT_EQ(value, u"00D4E5F6");
  value.append(2000, u'x');
  const ArenaString copy = value;
  EXPECT_EQ(copy.size(), 2008u);
  EXPECT_EQ(copy.substr(0, 8), u"00D4E5F6");
}

// Text grows in place while it is parsed (a reference between two runs), past the size that
// the arena holds, and its room outlives the tree as a value's does.
TEST(NodeArenaTest, ParsedTextGrowsAndOutlivesTheTree) {
  std::string xml = "<w:t>";
  std::u16string want;
  for (int i = 0; i < 300; ++i) {
    xml += "run &amp; ";
    want += u"run & ";
  }
  xml += "</w:t>";
  ArenaString text;
  {
    Parser* parser = Parser::create();
    Document* document = parser->parse(xml.data(), std::uint32_t(xml.size()), 0, false);
    const Node* t = document->firstChild();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->firstChild(), nullptr);
    ASSERT_EQ(t->firstChild()->nodeType(), NodeType::Text);
    text = std::move(static_cast<TextNode*>(t->firstChild())->data());
    Parser::destroy(parser);
  }
  EXPECT_EQ(std::u16string_view(text), want);
}

TEST(NodeArenaTest, ValuesComeFromTheArenaOnlyInsideAScope) {
  NodeArena* arena = NodeArena::create();
  ArenaString inArena, onHeap;
  {
    const NodeArena::ValueScope scope(arena);
    inArena.assign(u"a value longer than kept in place");
    // Longer ones take no arena room.
    ArenaString huge(100000, u'h');
    EXPECT_EQ(huge.size(), 100000u);
  }
  onHeap.assign(u"another value longer than kept in place");
  arena->release();  // inArena holds the arena from here on
  EXPECT_EQ(inArena, u"a value longer than kept in place");
  EXPECT_EQ(onHeap, u"another value longer than kept in place");
  inArena = onHeap;
  EXPECT_EQ(inArena, onHeap);
}

TEST(NodeArenaTest, ReferencesCountedInsideAScopeAddUpWhenItEnds) {
  // The caller's own reference given back inside the scope: the kept value holds the arena.
  ArenaString kept;
  {
    NodeArena* arena = NodeArena::create();
    const NodeArena::ValueScope scope(arena);
    kept.assign(u"a value longer than kept in place");
    { ArenaString gone(u"a value that dies inside the scope"); }
    arena->release();
  }
  EXPECT_EQ(kept, u"a value longer than kept in place");
  kept = ArenaString();  // the last reference: the arena goes (a leak or a double free shows under ASan)

  // Every reference given back inside the scope: the arena goes when the scope ends.
  {
    NodeArena* arena = NodeArena::create();
    const NodeArena::ValueScope scope(arena);
    { ArenaString gone(u"a value that dies inside the scope"); }
    arena->release();
  }

  // A scope of the same arena inside another counts nothing twice.
  NodeArena* arena = NodeArena::create();
  {
    const NodeArena::ValueScope outer(arena);
    {
      const NodeArena::ValueScope inner(arena);
      kept.assign(u"a value longer than kept in place, again");
    }
    kept = ArenaString(u"the second value longer than kept in place");
  }
  arena->release();
  EXPECT_EQ(kept, u"the second value longer than kept in place");
}

// References given back inside a ReleaseScope are held until it ends; a leak, an early free
// or a double free shows under ASan.
TEST(NodeArenaTest, ReleasesHeldBackByAScopeAreAllGivenBackWhenItEnds) {
  using Value = std::shared_ptr<std::uint64_t>;
  const auto make = [](NodeArena* arena, std::uint64_t v) {
    return std::allocate_shared<std::uint64_t>(NodeArenaAllocator<std::uint64_t>(arena), v);
  };

  // Every reference given back inside the scope: the arena goes when the scope ends.
  {
    NodeArena* arena = NodeArena::create();
    Value a = make(arena, 1), b = make(arena, 2);
    const NodeArena::ReleaseScope scope;
    arena->release();
    a.reset();
    EXPECT_EQ(*b, 2u);
    b.reset();
  }

  // Two arenas in turn, as a tree holding nodes of two parses gives them back.
  {
    NodeArena* first = NodeArena::create();
    NodeArena* second = NodeArena::create();
    std::vector<Value> values;
    for (std::uint64_t i = 0; i < 10; ++i) values.push_back(make(i % 2 == 0 ? first : second, i));
    first->release();
    second->release();
    const NodeArena::ReleaseScope scope;
    for (std::uint64_t i = 0; i < 9; ++i) values[i].reset();
    EXPECT_EQ(*values[9], 9u);
    values[9].reset();
  }

  // An inner scope gives back nothing: the outer one holds on until it ends.
  {
    NodeArena* arena = NodeArena::create();
    Value kept = make(arena, 7);
    const NodeArena::ReleaseScope outer;
    {
      const NodeArena::ReleaseScope inner;
      arena->release();
    }
    EXPECT_EQ(*kept, 7u);
    kept.reset();
  }

  // Another thread gives back the last reference it holds while this one holds some back.
  {
    NodeArena* arena = NodeArena::create();
    Value mine = make(arena, 3), theirs = make(arena, 4);
    arena->release();
    const NodeArena::ReleaseScope scope;
    mine.reset();
    std::thread([&] { theirs.reset(); }).join();
  }
}

// A part whose element and attribute value the caller keeps past the end of its document,
// then gives back on two other threads at once: whichever thread is last frees the arena.
TEST(NodeArenaTest, NodeAndValueKeptPastTheDocumentAreReleasedOnOtherThreads) {
  std::string xml = "<w:document xmlns:w=\"urn:w\"><w:body>";
  for (int i = 0; i < 200; ++i)
    xml += "<w:p w:rsidR=\"00A1B2C3\"><w:r><w:t>text longer than kept in place</w:t></w:r></w:p>";
  xml += "</w:body></w:document>";
  for (int round = 0; round < 50; ++round) {
    Parser* parser = Parser::create();
    Document* document = parser->parse(xml.data(), std::uint32_t(xml.size()), 0, false);
    Node* body = document->firstChild()->firstChild();
    ASSERT_NE(body, nullptr);
    Node* paragraph = body->firstChild();
    for (int i = 0; i < round % 7; ++i) paragraph = paragraph->nextSibling();
    std::shared_ptr<Node> keptNode = paragraph->sharedFromParent();
    ArenaString keptValue = std::move(static_cast<Element*>(paragraph)->findAttribute(u"rsidR", u"w")->value());
    Parser::destroy(parser);

    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::u16string seenText, seenValue;
    std::thread nodeThread([&] {
      ++ready;
      while (!go) std::this_thread::yield();
      const Node* t = keptNode->firstChild()->firstChild()->firstChild();
      seenText = std::u16string(static_cast<const TextNode*>(t)->data());
      keptNode.reset();
    });
    std::thread valueThread([&] {
      ++ready;
      while (!go) std::this_thread::yield();
      seenValue = std::u16string(keptValue);
      keptValue = ArenaString();
    });
    while (ready != 2) std::this_thread::yield();
    go = true;
    nodeThread.join();
    valueThread.join();
    ASSERT_EQ(seenText, u"text longer than kept in place");
    ASSERT_EQ(seenValue, u"00A1B2C3");
  }
}

// Nodes of one parse moved between nodes of another are torn down with them, after the
// first parser is gone.
TEST(NodeArenaTest, TreeHoldingNodesOfTwoParsesIsTornDownWhole) {
  const std::string xml = "<r><a x=\"value longer than kept\">text longer than kept in place</a>"
                          "<a x=\"value longer than kept\">text longer than kept in place</a></r>";
  Parser* from = Parser::create();
  Parser* into = Parser::create();
  Node* fromRoot = from->parse(xml.data(), std::uint32_t(xml.size()), 0, false)->firstChild();
  Node* intoRoot = into->parse(xml.data(), std::uint32_t(xml.size()), 0, false)->firstChild();
  Node* before = intoRoot->firstChild();
  while (Node* moved = fromRoot->firstChild()) {
    intoRoot->insertBefore(Node::detachChild(moved, fromRoot), before);
    before = before->nextSibling();
  }
  Parser::destroy(from);
  ASSERT_EQ(intoRoot->childCount(), 4u);
  for (const Node* a = intoRoot->firstChild(); a != nullptr; a = a->nextSibling())
    EXPECT_EQ(static_cast<const TextNode*>(a->firstChild())->data(), u"text longer than kept in place");
  Parser::destroy(into);
}

}  // namespace
}  // namespace Parsers

// PartParserTest.cpp - encoding detection and the handler contract of the part walk.
#include "ooxml/PartParser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "WalkFixture.h"
#include "frame/CGlobalMem.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/MarkupCompatibility.h"
#include "platform/GlobalMemory.h"

namespace ql {
namespace {

using test::ParsedXml;

// One input for the detection with all its effects: the returned flag, how far the start moves,
// and the bytes that remain.
struct EncodingCase {
  const char* name;
  std::vector<std::uint8_t> in;
  bool utf16;
  std::size_t skipped;
  std::vector<std::uint8_t> out;  // the bytes after detection, from the new start
};

// Swapping works on whole pairs, so an odd last byte stays as it is: 0 '<' 0 'a' 9 becomes '<' 0
// 'a' 0 9. Without a mark, the place of the zero in the first pair tells the byte order, and two
// zeros tell nothing and mean 8-bit text. The three-byte inputs are left alone even when they
// begin with a mark.
const EncodingCase kEncodings[] = {
    {"Utf8Mark", {0xEF, 0xBB, 0xBF, '<', 'a'}, false, 3, {'<', 'a'}},
    {"LittleEndianMark", {0xFF, 0xFE, '<', 0, 'a', 0}, true, 2, {'<', 0, 'a', 0}},
    {"BigEndianMarkIsSwapped", {0xFE, 0xFF, 0, '<', 0, 'a'}, true, 2, {'<', 0, 'a', 0}},
    {"BigEndianOddByteLeftAlone", {0xFE, 0xFF, 0, '<', 0, 'a', 7}, true, 2, {'<', 0, 'a', 0, 7}},
    {"LittleEndianWithoutMark", {'<', 0, 'a', 0}, true, 0, {'<', 0, 'a', 0}},
    {"BigEndianWithoutMarkIsSwapped", {0, '<', 0, 'a', 9}, true, 0, {'<', 0, 'a', 0, 9}},
    {"EightBit", {'<', 'a', '/', '>'}, false, 0, {'<', 'a', '/', '>'}},
    {"TwoZeroBytesAreEightBit", {0, 0, 'a', 'b'}, false, 0, {0, 0, 'a', 'b'}},
    {"ShortInputKeepsItsMark", {0xFF, 0xFE, 'a'}, false, 0, {0xFF, 0xFE, 'a'}},
    {"ShortUtf8Mark", {0xEF, 0xBB, 0xBF}, false, 0, {0xEF, 0xBB, 0xBF}},
};

class DetectTextEncodingTest : public ::testing::TestWithParam<EncodingCase> {};
TEST_P(DetectTextEncodingTest, RecognisesMarksAndByteOrder) {
  const EncodingCase& c = GetParam();
  // A copy, because the detection swaps bytes in place and the rows are constant.
  std::vector<std::uint8_t> bytes = c.in;
  std::uint8_t* data = bytes.data();
  auto size = static_cast<std::uint32_t>(bytes.size());
  // The call takes data and size by reference and moves both past a mark. The last check reads
  // exactly size bytes from the new start, so a start moved without shortening the size would
  // fail.
  EXPECT_EQ(DetectTextEncoding(data, size), c.utf16);
  EXPECT_EQ(data, bytes.data() + c.skipped);
  EXPECT_EQ(std::vector<std::uint8_t>(data, data + size), c.out);
}
INSTANTIATE_TEST_SUITE_P(Rows, DetectTextEncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const auto& i) { return std::string(i.param.name); });

// Cuts each UTF-16 unit down to one char, which keeps the text intact only for the ASCII names and
// texts used here.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// Names the element on top of the walk's stack, so it works in start and end handlers alike. It
// gives a question mark when the top record has no element.
std::string Name(CWpxImporter& importer) {
  Parsers::Element* e = importer.m_partWalk.Top().element;
  return e ? Narrow(e->getName()) : "?";
}

// Logs each element and takes its children with the same handler.
void TakeAll(CWpxImporter& importer);
// The name is logged before RestoreHandler, while the element's own record is still in use.
// RestoreHandler brings back the child handler that was saved when the element started.
void LogEnd(CWpxImporter& importer) {
  test::Log().push_back("/" + Name(importer));
  RestoreHandler(importer.m_partWalk);
}
void TakeAll(CWpxImporter& importer) {
  PartWalkState& w = importer.m_partWalk;
  test::Log().push_back(Name(importer));
  // The current child handler is saved in the pair before the next line replaces it. In the other
  // order the parent's handler would be lost, and LogEnd would restore the wrong one for the
  // siblings that follow.
  w.CurrentPair() = HandlerPair{w.childHandler, LogEnd};
  w.childHandler = TakeAll;
  // Zero lets the walk call the handler for this element's children; left alone, the descendants
  // would be passed over.
  w.skipDepth = 0;
}
// Logs the element but leaves the skip depth, so its descendants are passed over.
void TakeOnlyElement(CWpxImporter& importer) {
  test::Log().push_back(Name(importer) + "!");
  // Sets only the end step, so the exclamation mark in the log shows a start without descent and
  // the slash entry still follows.
  importer.m_partWalk.CurrentPair().end = LogEnd;
}
// Takes one level: its element is opened like in TakeAll, but the children get TakeOnlyElement,
// which stops the descent below them.
void TakeChildrenOnly(CWpxImporter& importer) {
  PartWalkState& w = importer.m_partWalk;
  test::Log().push_back(Name(importer));
  w.CurrentPair() = HandlerPair{w.childHandler, LogEnd};
  w.childHandler = TakeOnlyElement;
  w.skipDepth = 0;
}
void LogText(CWpxImporter&, const char16_t* text, std::uint32_t count) {
  test::Log().push_back("'" + Narrow(std::u16string_view(text, count)) + "'");
}

// Puts the events into one line with single spaces, so a whole walk can be compared with one
// readable string.
std::string Joined(const std::vector<std::string>& log) {
  std::string out;
  for (const std::string& s : log) out += (out.empty() ? "" : " ") + s;
  return out;
}

class WalkTest : public ::testing::Test {
protected:
  // A new fixture is built for each test, which gives every test an empty log. Several walks
  // within one test still add to the same log.
  WalkTest() { test::Log().clear(); }

  // Parses the text, sets the handler and a kind other than idle, and returns everything logged so
  // far. The tree is kept in a member, so it outlives the call.
  std::string Walk(std::string_view xml, ChildHandler root, bool popAtEnd = false) {
    m_xml = std::make_unique<ParsedXml>(xml);
    m_importer.m_partWalk.childHandler = root;
    m_importer.m_partWalk.partKind = kPartSettings;
    WalkDocument(m_importer.m_partWalk, &m_xml->Document(), 0, popAtEnd);
    return Joined(test::Log());
  }

  CWpxImporter m_importer;
  std::unique_ptr<ParsedXml> m_xml;
};

// Begins with a space, so it can be appended directly to a tag name.
const std::string kWDecl = " xmlns:w=\"" + std::string(test::kW) + "\"";

TEST_F(WalkTest, EmptyTagAndStartEndPairEachRunChildAndEndOnce) {
  EXPECT_EQ(Walk("<w:r" + kWDecl + "><w:b/><w:b></w:b></w:r>", TakeAll), "r b /b b /b /r");
}

// The root is opened, but p and t keep the skip depth, so b and i inside p leave no entry while
// both p and t still get their end steps.
TEST_F(WalkTest, HandlerThatKeepsTheSkipDepthSeesNoDescendants) {
  EXPECT_EQ(Walk("<w:r" + kWDecl + "><w:p><w:b/><w:i/></w:p><w:t/></w:r>", TakeChildrenOnly), "r p! /p t! /t /r");
}

// The b inside the unknown element belongs to a known namespace and is passed over all the same,
// because the whole subtree is skipped. The walk picks up again at the next sibling.
TEST_F(WalkTest, UnknownNamespaceSubtreeReachesNoHandler) {
  EXPECT_EQ(Walk("<w:r" + kWDecl + " xmlns:x=\"http://example.com/x\"><x:p><w:b/></x:p><w:i/></w:r>", TakeAll),
            "r i /i /r");
}

TEST_F(WalkTest, UnknownLocalNameReachesTheHandlerWithAllBitsSet) {
  std::uint32_t token = 0;
  // The handler captures nothing, so it reaches the test's variable through this pointer in the
  // walk state.
  m_importer.m_partWalk.textTarget = &token;
  Walk("<w:notAnElement" + kWDecl + "/>", [](CWpxImporter& i) {
    const ElementRecord& top = i.m_partWalk.Top();
    *static_cast<std::uint32_t*>(i.m_partWalk.textTarget) = MakeToken(top.namespaceIndex, top.localIndex);
  });
  // The namespace is known here, but the missing local name alone sets every bit, as MakeToken
  // does for kNotInTable.
  EXPECT_EQ(token, 0xFFFFFFFFu);
}

TEST_F(WalkTest, CompatibilityElementLeftInTheTreeIsPassedOver) {
  EXPECT_EQ(Walk("<w:r" + kWDecl + " xmlns:mc=\"" + std::string(test::kMc) +
                     "\"><mc:Fallback><w:b/></mc:Fallback><w:i/></w:r>",
                 TakeAll),
            "r i /i /r");
}

// Covers text at three places: in a child, directly in the compatibility element, and two levels
// down. None is delivered, unlike text in elements that a handler merely skips.
TEST_F(WalkTest, TextOfACompatibilityElementLeftInTheTreeIsNotDelivered) {
  m_importer.m_partWalk.textCallback = LogText;
  EXPECT_EQ(Walk("<w:r" + kWDecl + " xmlns:mc=\"" + std::string(test::kMc) +
                     "\"><mc:Fallback><w:t>a</w:t>b<w:p><w:t>c</w:t></w:p></mc:Fallback><w:t>d</w:t></w:r>",
                 TakeAll),
            "r t 'd' /t /r");
}

TEST_F(WalkTest, NoChildHandlerEndsTheWalk) {
  Walk("<w:r" + kWDecl + "><w:b/></w:r>", TakeOnlyElement);
  // The expected string begins with the first walk's events, because the log is not cleared
  // between the two. The second walk adds one r and no end entry: with the handler gone, it stops
  // before b and i.
  EXPECT_EQ(Walk("<w:r" + kWDecl + "><w:b/><w:i/></w:r>",
                 [](CWpxImporter& i) {
                   test::Log().push_back(Name(i));
                   i.m_partWalk.childHandler = nullptr;
                   i.m_partWalk.skipDepth = 0;
                 }),
            "r! /r r");
  // A walk that stops early must still leave the state ready for the next one, with the kind idle
  // and no element open.
  EXPECT_EQ(m_importer.m_partWalk.partKind, std::uint32_t(kPartIdle));
  EXPECT_EQ(m_importer.m_partWalk.depth, 0u);
}

// The skip depth holds back element handlers and not text, so 'b' arrives between p! and /p
// although the t around it is never logged.
TEST_F(WalkTest, TextReachesTheCallbackEvenInsideSkippedElements) {
  m_importer.m_partWalk.textCallback = LogText;
  EXPECT_EQ(Walk("<w:r" + kWDecl + "><w:t>a</w:t><w:p><w:t>b</w:t></w:p></w:r>", TakeChildrenOnly),
            "r t! 'a' /t p! 'b' /p /r");
}

TEST_F(WalkTest, DeepNestingGrowsTheStacksTenAtATime) {
  std::string xml = "<w:r" + kWDecl + ">";
  for (int i = 0; i < 25; ++i) xml += "<w:p>";
  for (int i = 0; i < 25; ++i) xml += "</w:p>";
  xml += "</w:r>";
  Walk(xml, TakeAll);
  // The root and 25 nested elements make 26, and each logs a start and an end, which gives 52.
  EXPECT_EQ(test::Log().size(), 52u);
  // One record exists before any element, and three steps of ten bring it to 31, enough for the
  // depth of 26.
  EXPECT_EQ(m_importer.m_partWalk.records.size(), 31u);  // grown at depths 1, 11 and 21
  EXPECT_EQ(m_importer.m_partWalk.handlers.size(), 31u);
}

TEST_F(WalkTest, WalkFromAnElementWithPopAtEndRunsItsEndStep) {
  m_xml = std::make_unique<ParsedXml>("<w:r" + kWDecl + "><w:p><w:b/></w:p></w:r>");
  PartWalkState& w = m_importer.m_partWalk;
  Parsers::Element& p = test::Child(m_xml->Root());
  w.childHandler = TakeAll;
  // The walk begins at p, so r is never logged. The last argument makes the starting element run
  // its own end step, which is where the /p comes from.
  WalkDocument(w, &p, 0, true);
  EXPECT_EQ(Joined(test::Log()), "p b /b /p");
}

TEST_F(WalkTest, UserValueFollowsTheOpenElements) {
  std::vector<std::uint64_t> seen;
  m_importer.m_partWalk.textTarget = &seen;
  // Static, so that the lambda can name itself as the handler for its children without capturing
  // anything.
  static const ChildHandler mark = [](CWpxImporter& i) {
    PartWalkState& w = i.m_partWalk;
    static_cast<std::vector<std::uint64_t>*>(w.textTarget)->push_back(w.Top().userValue);
    // Both places are written: the walk's value is what a child's record starts with, and the
    // record's value is what comes back when that child ends.
    w.userValue = w.Top().userValue = w.depth * 100;
    w.CurrentPair() = HandlerPair{w.childHandler, [](CWpxImporter& j) { RestoreHandler(j.m_partWalk); }};
    w.childHandler = mark;
    w.skipDepth = 0;
  };
  Walk("<w:r" + kWDecl + "><w:p><w:b/></w:p><w:t/></w:r>", mark);
  // The root sees 0 and sets 100, p sees 100 and sets 200, and b sees 200. After p ends, its
  // sibling t sees the root's 100 again and not the 200.
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 100, 200, 100}));
  EXPECT_EQ(m_importer.m_partWalk.userValue, 0u);
}

// An extra pop is harmless: it reports true, and the unsigned depth stays at 0 and does not wrap
// round.
TEST(PopElementHandlerTest, AtDepthZeroChangesNothing) {
  CWpxImporter importer;
  EXPECT_TRUE(PopElementHandler(importer.m_partWalk));
  EXPECT_EQ(importer.m_partWalk.depth, 0u);
}

// Takes the bytes through all steps at once. The mark makes the text UTF-16, the alternate content
// is replaced by its fallback before the walk, and so b appears in the log as a direct child of r.
TEST(ParsePartBytesTest, ParsesRewritesAndWalksUtf16Bytes) {
  test::Log().clear();
  CWpxImporter importer;
  const std::u16string text = u"\uFEFF<w:r xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                              u"xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                              u"<mc:AlternateContent><mc:Fallback><w:b/></mc:Fallback></mc:AlternateContent></w:r>";
  CGlobalMem bytes;
  // The size is in bytes, two for each UTF-16 unit.
  auto* p = static_cast<char16_t*>(bytes.AllocateLocked(text.size() * 2, platform::kGMEM_FIXED));
  std::copy(text.begin(), text.end(), p);
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  importer.m_partWalk.childHandler = TakeAll;
  importer.m_partWalk.partKind = kPartStoryFirstPass;
  // With true as the last argument the tree is gone after the call: both pointers come back null,
  // the memory has been given up, and no scope is left.
  ParsePartBytes(importer.m_partWalk, bytes, static_cast<std::uint32_t>(text.size() * 2), &parser, &document, true);
  EXPECT_EQ(Joined(test::Log()), "r b /b /r");
  EXPECT_EQ(parser, nullptr);
  EXPECT_EQ(document, nullptr);
  EXPECT_EQ(bytes.Handle(), nullptr);
  EXPECT_EQ(importer.m_partWalk.partKind, std::uint32_t(kPartIdle));
  EXPECT_TRUE(importer.m_partWalk.scopes.built.empty());
}

TEST(ParsePartBytesTest, KeptTreeWalksAgainAfterClearingMarks) {
  test::Log().clear();
  CWpxImporter importer;
  const std::string text = "<w:r xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:b/></w:r>";
  CGlobalMem bytes;
  auto* p = static_cast<char*>(bytes.AllocateLocked(text.size(), platform::kGMEM_FIXED));
  std::copy(text.begin(), text.end(), p);
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  importer.m_partWalk.childHandler = TakeAll;
  // With false the parser and its tree stay alive after the call, and the caller has to destroy
  // the parser in the end.
  ParsePartBytes(importer.m_partWalk, bytes, static_cast<std::uint32_t>(text.size()), &parser, &document, false);
  ASSERT_NE(document, nullptr);
  ClearSkipMarks(*document);
  // Set again because each walk starts with whatever handler the state holds.
  importer.m_partWalk.childHandler = TakeAll;
  WalkDocument(importer.m_partWalk, document, 0, false);
  // The log was not cleared in between, so it holds the events of both walks, and the two halves
  // must be equal.
  EXPECT_EQ(Joined(test::Log()), "r b /b /r r b /b /r");
  Parsers::Parser::destroy(parser);
}

// The walk hides the content of a compatibility element left in the tree, and shows it again
// as it ends: a kept tree walked again gives the same events, with or without ClearSkipMarks,
// and no mark is left anywhere for ClearSkipMarks to sweep.
TEST(ParsePartBytesTest, KeptTreeWithHiddenContentWalksAgainTheSame) {
  test::Log().clear();
  CWpxImporter importer;
  const std::string text = "<w:r xmlns:w=\"" + std::string(test::kW) + "\" xmlns:mc=\"" + std::string(test::kMc) +
                           "\"><mc:Fallback><w:t>a</w:t>b</mc:Fallback><w:t>d</w:t></w:r>";
  CGlobalMem bytes;
  auto* p = static_cast<char*>(bytes.AllocateLocked(text.size(), platform::kGMEM_FIXED));
  std::copy(text.begin(), text.end(), p);
  Parsers::Parser* parser = nullptr;
  Parsers::Document* document = nullptr;
  importer.m_partWalk.childHandler = TakeAll;
  importer.m_partWalk.textCallback = LogText;
  ParsePartBytes(importer.m_partWalk, bytes, static_cast<std::uint32_t>(text.size()), &parser, &document, false);
  ASSERT_NE(document, nullptr);
  const std::string first = Joined(test::Log());
  EXPECT_EQ(first, "r t 'd' /t /r");
  // The root's first child is the compatibility element, so the cast to an element holds for this
  // text.
  const auto& fallback = static_cast<const Parsers::Element&>(*document->firstChild()->firstChild());
  // The children are still in the tree after the walk and are no longer hidden, so hiding did not
  // remove anything.
  ASSERT_TRUE(fallback.hasChildNodes());
  EXPECT_FALSE(fallback.firstChild()->hidden());
  EXPECT_FALSE(Parsers::Node::anyMarked());
  EXPECT_TRUE(importer.m_partWalk.hiddenParents.empty());
  EXPECT_EQ(importer.m_partWalk.runningWalks, 0u);
  // The walk without ClearSkipMarks comes first, since a sweep before it would cover up marks left
  // by the earlier walk.
  for (const bool clear : {false, true}) {
    test::Log().clear();
    if (clear) ClearSkipMarks(*document);
    importer.m_partWalk.childHandler = TakeAll;
    WalkDocument(importer.m_partWalk, document, 0, false);
    EXPECT_EQ(Joined(test::Log()), first) << clear;
    EXPECT_FALSE(Parsers::Node::anyMarked()) << clear;
  }
  Parsers::Parser::destroy(parser);
  EXPECT_FALSE(Parsers::Node::anyMarked());
}

// A handler that keeps an element's content for later (as a text box's is read as a story of
// its own) hides it from the rest of the walk only.
void HideBoxContent(CWpxImporter& importer) {
  // Opens every element the way TakeAll does, except box, whose children are hidden and which
  // keeps its skip depth.
  PartWalkState& w = importer.m_partWalk;
  test::Log().push_back(Name(importer));
  if (Name(importer) == "box") {
    // The skip depth stays: the first child, already the reader's next step, is passed over.
    DiscardChildren(w, *w.Top().element, false);
    // The pair is set for a box too, so its end is logged and the handler for the next sibling is
    // restored.
    w.CurrentPair() = HandlerPair{w.childHandler, LogEnd};
    return;
  }
  // The children are taken by the handler that took this element.
  w.CurrentPair() = HandlerPair{w.childHandler, LogEnd};
  w.skipDepth = 0;
}

// By the time last is reached, the content of the first box is hidden, so the exception leaves the
// walk with marks still to undo. It is thrown before last is logged.
void ThrowAtLast(CWpxImporter& importer) {
  if (Name(importer) == "last") throw std::runtime_error("handler failed");
  HideBoxContent(importer);
}

class HiddenContentTest : public ::testing::Test {
protected:
  // The root has four children: box, p, last and box. The names have no namespace, and the
  // handlers still get them.
  ParsedXml xml{"<r><box><p>a</p><p>b</p></box><p>c</p><last/><box><p>d</p></box></r>"};
  CWpxImporter importer;
  // Index 0 gives the first box and any other index the second, which is the root's child number
  // 3.
  Parsers::Element& Box(std::size_t index) { return test::Child(xml.Root(), index == 0 ? 0 : 3); }
  // Looks at direct children only, which is the level that HideBoxContent hides.
  bool AnyChildHidden(Parsers::Element& e) {
    for (Parsers::Node* c = e.firstChild(); c != nullptr; c = c->nextSibling())
      if (c->hidden()) return true;
    return false;
  }
};

TEST_F(HiddenContentTest, ContentHiddenInAWalkIsShownWhenItEnds) {
  test::Log().clear();
  importer.m_partWalk.childHandler = HideBoxContent;
  importer.m_partWalk.textCallback = LogText;
  WalkDocument(importer.m_partWalk, &xml.Document(), 0, false);
  // Neither a, b nor d appears, so hiding holds back text as well as elements, while the p between
  // the boxes comes through with its 'c'.
  EXPECT_EQ(Joined(test::Log()), "r box /box p 'c' /p last /last box /box /r");
  EXPECT_FALSE(AnyChildHidden(Box(0)));
  EXPECT_FALSE(AnyChildHidden(Box(1)));
  EXPECT_FALSE(Parsers::Node::anyMarked());
  // The kept content walks in full afterwards.
  test::Log().clear();
  importer.m_partWalk.childHandler = TakeAll;
  // The first box is now the starting point and ends with its own end step. The text callback is
  // still set from the first walk, so 'a' and 'b' are logged.
  WalkDocument(importer.m_partWalk, &Box(0), 0, true);
  EXPECT_EQ(Joined(test::Log()), "box p 'a' /p p 'b' /p /box");
}

TEST_F(HiddenContentTest, AWalkEndedByAHandlerFailureLeavesNoMark) {
  importer.m_partWalk.childHandler = ThrowAtLast;
  // The exception reaches the caller unchanged; the checks after it show that the walk cleaned up
  // on the way out.
  EXPECT_THROW(WalkDocument(importer.m_partWalk, &xml.Document(), 0, false), std::runtime_error);
  EXPECT_FALSE(AnyChildHidden(Box(0)));
  EXPECT_FALSE(Parsers::Node::anyMarked());
  EXPECT_TRUE(importer.m_partWalk.hiddenParents.empty());
  // The count of running walks has to return to 0 after a failure too, as it does after a walk
  // that ends normally.
  EXPECT_EQ(importer.m_partWalk.runningWalks, 0u);
  EXPECT_EQ(importer.m_partWalk.partKind, std::uint32_t(kPartIdle));
}

}  // namespace
}  // namespace ql

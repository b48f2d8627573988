// XmlDocumentReaderTest.cpp - the pull reader's events, hidden nodes and subtree walks.
#include "parsers/XmlDocumentReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parsers/Document.h"

namespace Parsers {
namespace {

// The events of a walk from root: "name" for a start, "/name" for an end, "#data" for text.
std::u16string walk(Node* root) {
  // Ties destroy to create as the deleter, so the reader is released on every way out of the
  // function.
  std::unique_ptr<XmlDocumentReader, void (*)(XmlDocumentReader*)> reader(XmlDocumentReader::create(root),
                                                                          XmlDocumentReader::destroy);
  std::u16string out;
  int guard = 0;
  while (reader->advance()) {
    // Starts as true, so the check below on a null node passes only if next has set it to false.
    bool isEnd = true;
    Node* n = reader->next(&isEnd);
    if (n == nullptr) {
      EXPECT_FALSE(isEnd);
      break;
    }
    if (!out.empty()) out += u' ';
    // Text and documents are written without regard to isEnd. An end event for the document would
    // therefore show up as a second "doc" and fail the comparison.
    if (n->nodeType() == NodeType::Text)
      out += u"#" + static_cast<TextNode*>(n)->data();
    else if (n->nodeType() == NodeType::Document)
      out += u"doc";
    else
      out += (isEnd ? u"/" : u"") + n->getName();
    // Turns a walk that never finishes into a failed test instead of a hang. The trees walked here
    // give far fewer than 1000 events.
    if (++guard > 1000) {
      ADD_FAILURE() << "walk does not end";
      break;
    }
  }
  // Once the walk is over, asking again must still say so.
  EXPECT_FALSE(reader->advance());
  return out;
}

// With selfClosing set the reader gives one event for the element; without it, a start and an end
// even when it has no children.
std::shared_ptr<Element> element(std::u16string_view name, bool selfClosing = false) {
  return std::make_shared<Element>(name, u"", AttributeList(), selfClosing);
}

// The expected string ends in /a: the node the walk began at gets a start but no end.
TEST(XmlDocumentReaderTest, DeliversStartsAndEndsButNotTheRootEnd) {
  auto doc = std::make_shared<Document>();
  auto a = element(u"a");
  doc->appendChild(a);
  a->insertCharacter(u'x');
  a->appendChild(element(u"b"));
  EXPECT_EQ(walk(doc.get()), u"doc a #x b /b /a");
  // Each end takes its mark away, so the same tree walks again as it did the first time.
  EXPECT_FALSE(doc->visited());
  EXPECT_FALSE(a->visited());
  EXPECT_FALSE(a->lastChild()->visited());
  EXPECT_FALSE(Node::anyMarked());
  EXPECT_EQ(walk(doc.get()), u"doc a #x b /b /a");
}

// A reader given up at any step leaves no element marked: the open ones lose their marks.
TEST(XmlDocumentReaderTest, WalkStoppedAtAnyStepLeavesTheTreeUnmarked) {
  auto doc = std::make_shared<Document>();
  auto r = element(u"r");
  doc->appendChild(r);
  auto a = element(u"a");
  r->appendChild(a);
  a->appendChild(element(u"b"));
  a->lastChild()->insertCharacter(u'x');
  a->appendChild(element(u"c", true));
  r->appendChild(element(u"d"));
  const std::u16string whole = u"doc r a b #x /b c /a d /d /r";
  ASSERT_EQ(walk(doc.get()), whole);
  // The whole walk has 11 events, so the last round stops right at its end and the others
  // somewhere inside. After 4 steps doc, r, a and b have been started and none of them ended.
  for (int steps = 1; steps <= 11; ++steps) {
    {
      // The inner block matters: the reader's destructor has to run before the marks are checked.
      XmlDocumentReader reader(doc.get());
      bool isEnd = false;
      for (int i = 0; i < steps && reader.advance(); ++i) reader.next(&isEnd);
    }
    EXPECT_FALSE(Node::anyMarked()) << steps;
    for (Node* n : {static_cast<Node*>(doc.get()), static_cast<Node*>(r.get()), static_cast<Node*>(a.get()),
                    a->firstChild(), r->lastChild()})
      EXPECT_FALSE(n->visited()) << steps;
    // The given-up reader must also leave nothing behind that changes a later walk.
    EXPECT_EQ(walk(doc.get()), whole) << steps;
  }
}

// The count behind anyMarked follows hidden marks as they are set, cleared, and die with
// their node; a tree with none lets a clearing pass be skipped.
TEST(XmlDocumentReaderTest, MarksAreCountedUntilClearedOrTheirNodeDies) {
  // The count is shared by all nodes and not kept per tree, so the test depends on no marked node
  // being alive when it starts.
  ASSERT_FALSE(Node::anyMarked());
  auto root = element(u"r");
  auto h = element(u"h");
  root->appendChild(h);
  h->setHidden(true);
  // Setting a mark that is already set must not count again, or the single clearing below would
  // leave anyMarked true.
  h->setHidden(true);
  EXPECT_TRUE(Node::anyMarked());
  h->setHidden(false);
  EXPECT_FALSE(Node::anyMarked());
  h->setHidden(true);
  h->setVisited(true);
  // The local pointer h keeps the node alive outside the tree, so its two marks still count. They
  // go when reset drops the last owner.
  root->removeChild(h.get());
  EXPECT_TRUE(Node::anyMarked());
  h.reset();
  EXPECT_FALSE(Node::anyMarked());
}

TEST(XmlDocumentReaderTest, ParsedSelfClosingElementGivesOneEvent) {
  auto doc = std::make_shared<Document>();
  auto root = element(u"r");
  doc->appendChild(root);
  root->appendChild(element(u"c", true));
  root->appendChild(element(u"d"));
  EXPECT_EQ(walk(doc.get()), u"doc r c d /d /r");
}

// The hidden child gives no event, yet r still gets both its start and its end, unlike a
// self-closing element.
TEST(XmlDocumentReaderTest, ElementWithOnlyHiddenChildrenGivesStartThenEnd) {
  auto doc = std::make_shared<Document>();
  auto root = element(u"r");
  doc->appendChild(root);
  auto h = element(u"h");
  root->appendChild(h);
  h->setHidden(true);
  EXPECT_EQ(walk(doc.get()), u"doc r /r");
}

// Whether a hidden node is skipped depends on how the walk reaches it. Going down from r, h1 is
// passed over together with its child; moving on from the end of e, h2 is delivered like an
// ordinary element.
TEST(XmlDocumentReaderTest, HiddenFirstChildIsSkippedButOneAfterAnEndIsDelivered) {
  auto doc = std::make_shared<Document>();
  auto root = element(u"r");
  doc->appendChild(root);
  auto h1 = element(u"h1");
  h1->appendChild(element(u"inside"));
  root->appendChild(h1);
  root->appendChild(element(u"e"));
  auto h2 = element(u"h2");
  root->appendChild(h2);
  h1->setHidden(true);
  h2->setHidden(true);
  EXPECT_EQ(walk(doc.get()), u"doc r e /e h2 /h2 /r");
}

// The walk stops after /x without giving /inner, and neither the parent nor the following sibling
// is touched.
TEST(XmlDocumentReaderTest, WalkFromAnInnerElementStaysInsideIt) {
  auto doc = std::make_shared<Document>();
  auto root = element(u"r");
  doc->appendChild(root);
  auto inner = element(u"inner");
  root->appendChild(inner);
  inner->appendChild(element(u"x"));
  root->appendChild(element(u"later"));
  EXPECT_EQ(walk(inner.get()), u"inner x /x");
  EXPECT_FALSE(root->visited());
  EXPECT_FALSE(root->lastChild()->visited());
}

// Neither starting node has children to go down to, so a walk that simply moved on would reach the
// sibling. The text made by insertCharacter is the node after sc.
TEST(XmlDocumentReaderTest, WalkFromASelfClosingElementOrTextDoesNotEscape) {
  auto doc = std::make_shared<Document>();
  auto root = element(u"r");
  doc->appendChild(root);
  auto sc = element(u"sc", true);
  root->appendChild(sc);
  root->insertCharacter(u't');
  root->appendChild(element(u"later"));
  EXPECT_EQ(walk(sc.get()), u"sc");
  EXPECT_EQ(walk(sc->nextSibling()), u"#t");
  EXPECT_FALSE(root->visited());
  EXPECT_FALSE(root->lastChild()->visited());
}

// Being hidden does not keep the starting node itself from being delivered. As the root of the
// walk it gets no end.
TEST(XmlDocumentReaderTest, WalkFromAHiddenChildlessElementEndsInsideIt) {
  auto root = element(u"r");
  auto h = element(u"h");
  root->appendChild(h);
  root->appendChild(element(u"later"));
  h->setHidden(true);
  EXPECT_EQ(walk(h.get()), u"h");
  EXPECT_FALSE(root->lastChild()->visited());
}

TEST(XmlDocumentReaderTest, FactoryElementWithoutChildrenGivesStartAndEnd) {
  auto root = element(u"r");
  // createElement returns a plain pointer, and the shared pointer takes over ownership before the
  // node joins the tree.
  root->appendChild(std::shared_ptr<Node>(Document::createElement(u"f")));
  EXPECT_EQ(walk(root.get()), u"r f /f");
}

TEST(XmlDocumentReaderTest, DeepTreeIsWalkedInALoop) {
  constexpr int kDepth = 200000;
  auto root = element(u"r");
  // A plain pointer is enough to follow the chain: each new element is owned by its parent once
  // appended, so it outlives the local next.
  Node* at = root.get();
  for (int i = 0; i < kDepth; ++i) {
    auto next = element(u"d");
    at->appendNewChild(next);
    at = next.get();
  }
  XmlDocumentReader reader(root.get());
  int starts = 0, ends = 0;
  bool isEnd = false;
  while (reader.advance()) {
    if (reader.next(&isEnd) == nullptr) break;
    ++(isEnd ? ends : starts);
  }
  // The starts are the 200000 nested elements and the root. The ends are one fewer, since the
  // root's end is not delivered.
  EXPECT_EQ(starts, kDepth + 1);
  EXPECT_EQ(ends, kDepth);
}

}  // namespace
}  // namespace Parsers

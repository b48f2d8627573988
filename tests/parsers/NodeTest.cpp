// NodeTest.cpp - tree operations: appending, inserting, text merge, refusals, moves, teardown.
#include "parsers/Node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parsers/CharacterData.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace Parsers {
namespace {

// Builds small trees of elements and text nodes, changes them through the Node operations and
// compares the result with a one-line picture made by shape, which also checks the parent and
// sibling links. The tests keep their own shared pointers to many nodes, so they can look at a
// node after it was refused, detached or outlived its parent. The later tests cover what happens
// when a tree is destroyed, the user slots kept for a node, and getting an owning pointer back
// from a linked node.
std::shared_ptr<Element> element(std::u16string_view name) { return std::make_shared<Element>(name, u""); }
std::shared_ptr<TextNode> text(std::u16string_view data) { return std::make_shared<TextNode>(std::u16string(data)); }

// The children as "<name>" for elements and their data for text nodes, after checking that
// every link agrees with its neighbours.
std::u16string shape(const Node& parent) {
  std::u16string out;
  // Holds the child visited before, which is what the current child's back link must name; for the
  // first child that is null.
  const Node* previous = nullptr;
  for (const Node* c = parent.firstChild(); c != nullptr; c = c->nextSibling()) {
    EXPECT_EQ(c->parent(), &parent);
    EXPECT_EQ(c->previousSibling(), previous);
    // The separator shows whether text was merged: one node holding both letters reads "ab", two
    // neighbouring text nodes read "a|b".
    if (!out.empty()) out += u'|';
    if (c->nodeType() == NodeType::Text)
      out.append(static_cast<const TextNode*>(c)->data());
    else
      out += u"<" + c->getName() + u">";
    previous = c;
  }
  // After the loop this is the final child, or null when there were none, so an empty parent must
  // report a null last child too.
  EXPECT_EQ(parent.lastChild(), previous);
  return out;
}

// The element x stands between "ab" and "c", so the last append starts a new text node and leaves
// three children.
TEST(NodeTest, AppendedTextMergesIntoATextLastChild) {
  auto e = element(u"e");
  e->appendChild(text(u"a"));
  e->appendChild(text(u"b"));
  EXPECT_EQ(shape(*e), u"ab");
  e->appendChild(element(u"x"));
  e->appendChild(text(u"c"));
  EXPECT_EQ(shape(*e), u"ab|<x>|c");
  EXPECT_EQ(e->childCount(), 3u);
}

TEST(NodeTest, RawTextNodeMergedOnAppendIsFreed) {
  auto e = element(u"e");
  e->appendChild(Document::createTextNode(u"a"));
  e->appendChild(Document::createTextNode(u"b"));  // merged and destroyed: a leak would show under ASan
  EXPECT_EQ(shape(*e), u"ab");
}

TEST(NodeTest, InsertedTextMergesOnlyWithTheTextBeforeTheReference) {
  auto e = element(u"e");
  auto w = text(u"w");
  auto x = element(u"x");
  e->appendChild(w);
  e->appendChild(x);
  // The node before x is the text "w", so "v" is added to its end and no new node appears.
  e->insertBefore(text(u"v"), x);
  EXPECT_EQ(shape(*e), u"wv|<x>");

  auto f = element(u"f");
  auto y = text(u"y");
  f->appendChild(y);
  // Nothing stands before y. The new text stays a node of its own, although the node after it is
  // text as well.
  f->insertBefore(text(u"x"), y);
  EXPECT_EQ(shape(*f), u"x|y");
  // A null reference means the end of the child list.
  f->insertBefore(element(u"z"), nullptr);
  EXPECT_EQ(shape(*f), u"x|y|<z>");
}

TEST(NodeTest, InsertCharacterExtendsOrStartsText) {
  auto e = element(u"e");
  e->insertCharacter(u'a');
  e->insertCharacter(u'b');
  auto x = element(u"x");
  e->appendChild(x);
  e->insertCharacter(u'c');
  EXPECT_EQ(shape(*e), u"ab|<x>|c");
  // The character goes to the end of the text in front of x, not to the text "c" behind it.
  e->insertCharacterBefore(u'd', x);
  EXPECT_EQ(shape(*e), u"abd|<x>|c");
  auto f = element(u"f");
  auto y = element(u"y");
  f->appendChild(y);
  // There is no text in front of y, so a new text node is made there.
  f->insertCharacterBefore(u'q', y);
  EXPECT_EQ(shape(*f), u"q|<y>");
}

TEST(NodeTest, RefusedAppendsChangeNothing) {
  auto root = element(u"root");
  auto child = element(u"child");
  auto grandchild = element(u"grandchild");
  root->appendChild(child);
  child->appendChild(grandchild);
  auto t = text(u"t");
  root->appendChild(t);

  child->appendChild(root);        // an ancestor
  child->appendChild(child);       // itself
  grandchild->appendChild(child);  // its own parent
  t->appendChild(element(u"x"));   // a text node holds no children
  // A node that has a parent must be detached or moved first; append does not take it away from
  // child.
  root->appendChild(grandchild);   // attached elsewhere already
  Node::attachChild(element(u"y"), nullptr);
  root->appendChild(std::shared_ptr<Node>());
  EXPECT_EQ(shape(*root), u"<child>|t");
  EXPECT_EQ(shape(*child), u"<grandchild>");
  EXPECT_EQ(grandchild->firstChild(), nullptr);
  EXPECT_EQ(t->firstChild(), nullptr);
}

TEST(NodeTest, RefusedRawAppendOfAnOwnedNodeLeavesItAlive) {
  auto root = element(u"root");
  auto child = element(u"child");
  root->appendChild(child);
  child->appendChild(root.get());   // the root is owned by this test, not by the call
  child->appendChild(child.get());  // owned by root
  EXPECT_EQ(shape(*root), u"<child>");
  // A count of one shows that the refused call kept no reference to the root. Had it been linked
  // below its own child, the two would own each other and never be freed.
  EXPECT_EQ(root.use_count(), 1);
}

TEST(NodeTest, InsertBeforeAForeignReferenceChangesNothing) {
  auto a = element(u"a");
  auto b = element(u"b");
  auto ref = element(u"ref");
  b->appendChild(ref);
  // The reference belongs to b, so a has no place to insert at, and the new element is dropped.
  a->insertBefore(element(u"x"), ref);
  // With a null reference this would be an append, so it must be refused because a node cannot be
  // its own child.
  a->insertBefore(a, nullptr);
  EXPECT_EQ(a->firstChild(), nullptr);
  EXPECT_EQ(shape(*b), u"<ref>");
}

TEST(NodeTest, DetachChildOfAnotherParentReturnsNull) {
  auto a = element(u"a");
  auto b = element(u"b");
  auto c = element(u"c");
  a->appendChild(c);
  // The parent passed in must be the actual one. On a mismatch the node stays linked where it is,
  // as the checks at the end show.
  EXPECT_EQ(Node::detachChild(c.get(), b.get()), nullptr);
  EXPECT_EQ(Node::detachChild(nullptr, a.get()), nullptr);
  EXPECT_FALSE(b->removeChild(c.get()));
  EXPECT_EQ(shape(*a), u"<c>");
  EXPECT_EQ(c->parent(), a.get());
}

TEST(NodeTest, DetachUnlinksFromEveryPosition) {
  auto e = element(u"e");
  auto x = element(u"x"), y = element(u"y"), z = element(u"z");
  e->appendChild(x);
  e->appendChild(y);
  e->appendChild(z);
  // The nodes leave from the middle, then from the end, then as the sole child, so each removal
  // has different neighbour and end links to repair.
  EXPECT_EQ(Node::detachChild(y.get(), e.get()), y);
  EXPECT_EQ(shape(*e), u"<x>|<z>");
  // All three links must be cleared, or the node would still look attached and could not be
  // appended again below.
  EXPECT_EQ(y->parent(), nullptr);
  EXPECT_EQ(y->nextSibling(), nullptr);
  EXPECT_EQ(y->previousSibling(), nullptr);
  EXPECT_TRUE(e->removeChild(z.get()));
  EXPECT_EQ(shape(*e), u"<x>");
  EXPECT_TRUE(e->removeChild(x.get()));
  EXPECT_EQ(shape(*e), u"");
  EXPECT_EQ(e->lastChild(), nullptr);
  // A detached node can be attached again.
  e->appendChild(y);
  EXPECT_EQ(shape(*e), u"<y>");
}

TEST(NodeTest, MoveChildMovesAndMergesText) {
  auto from = element(u"from");
  auto to = element(u"to");
  auto moved = text(u"b");
  auto ref = element(u"ref");
  from->appendChild(moved);
  to->appendChild(text(u"a"));
  to->appendChild(ref);
  // The moved text lands right behind "a" and is merged into it, so the target gains a longer text
  // rather than another child.
  EXPECT_TRUE(from->moveChild(moved.get(), to.get(), ref.get()));
  EXPECT_EQ(shape(*from), u"");
  EXPECT_EQ(shape(*to), u"ab|<ref>");
  auto x = element(u"x");
  from->appendChild(x);
  EXPECT_TRUE(from->moveChild(x.get(), to.get(), nullptr));
  EXPECT_EQ(shape(*to), u"ab|<ref>|<x>");
  // The reference is the very node being moved. Once detached it could no longer mark a place, so
  // this case has to count as success with the order unchanged.
  EXPECT_TRUE(to->moveChild(ref.get(), to.get(), ref.get()));  // before itself: stays
  EXPECT_EQ(shape(*to), u"ab|<ref>|<x>");
}

// The shapes are compared after all the calls, so a refusal that had already detached the child
// would show up here as well.
TEST(NodeTest, RefusedMovesReturnFalseAndChangeNothing) {
  auto root = element(u"root");
  auto child = element(u"child");
  auto grandchild = element(u"grandchild");
  auto other = element(u"other");
  auto t = text(u"t");
  root->appendChild(child);
  child->appendChild(grandchild);
  root->appendChild(t);
  EXPECT_FALSE(root->moveChild(nullptr, other.get(), nullptr));
  EXPECT_FALSE(root->moveChild(child.get(), nullptr, nullptr));
  EXPECT_FALSE(other->moveChild(child.get(), other.get(), nullptr));          // not its child
  EXPECT_FALSE(root->moveChild(child.get(), other.get(), grandchild.get()));  // before of another parent
  EXPECT_FALSE(root->moveChild(child.get(), grandchild.get(), nullptr));      // into its own subtree
  EXPECT_FALSE(root->moveChild(child.get(), child.get(), nullptr));
  EXPECT_FALSE(root->moveChild(child.get(), t.get(), nullptr));  // a text node cannot take it
  EXPECT_EQ(shape(*root), u"<child>|t");
  EXPECT_EQ(shape(*child), u"<grandchild>");
}

TEST(NodeTest, MoveChildrenToAppendsAllWithTextMerge) {
  auto from = element(u"from");
  from->appendChild(text(u"b"));
  from->appendChild(element(u"x"));
  from->appendChild(text(u"c"));
  auto to = element(u"to");
  to->appendChild(text(u"a"));
  // Only "b" meets a text node at the end of the target. By the time "c" arrives, x is the last
  // child, so "c" stays separate.
  Node::moveChildrenTo(from, to.get());
  EXPECT_EQ(shape(*from), u"");
  EXPECT_EQ(shape(*to), u"ab|<x>|c");
}

TEST(NodeTest, MoveChildrenIntoTheirOwnSubtreeIsRefused) {
  auto html = element(u"html");
  auto body = element(u"body");
  html->appendChild(element(u"head"));
  html->appendChild(body);
  // Since body is itself a child of html, moving everything would put it inside itself. The whole
  // call is refused, so head stays too.
  Node::moveChildrenTo(html, body.get());
  EXPECT_EQ(shape(*html), u"<head>|<body>");
}

TEST(NodeTest, ANodeHeldElsewhereOutlivesItsParentUnlinked) {
  std::shared_ptr<Element> kept;
  {
    auto root = element(u"root");
    kept = element(u"kept");
    // Siblings on both sides give the kept node two sibling links that must be cleared when the
    // root goes; otherwise they would point at freed nodes.
    root->appendChild(element(u"before"));
    root->appendChild(kept);
    root->appendChild(element(u"after"));
    kept->appendChild(element(u"inner"));
  }
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_EQ(kept->previousSibling(), nullptr);
  EXPECT_EQ(kept->nextSibling(), nullptr);
  EXPECT_EQ(shape(*kept), u"<inner>");
}

// Teardown frees every node nobody else holds, at every level and after every kind of
// sibling, and leaves a held node its whole subtree.
TEST(NodeTest, TeardownFreesEveryUnheldNodeAndKeepsHeldSubtrees) {
  // Weak pointers watch the nodes without keeping them alive.
  std::vector<std::weak_ptr<Node>> freed;
  std::shared_ptr<Element> kept;
  std::weak_ptr<Node> keptChild;
  {
    auto root = element(u"root");
    // Gives back a plain pointer, so once the lambda returns the parent is the sole owner and the
    // node must die with the tree.
    const auto add = [&freed](Node& parent, std::u16string_view name) {
      auto e = element(name);
      parent.appendNewChild(e);
      freed.push_back(e);
      return e.get();
    };
    Node* a = add(*root, u"a");
    add(*a, u"a1");
    add(*add(*a, u"a2"), u"x");
    a->insertCharacter(u't');
    // The text node was made inside insertCharacter, so its owning pointer has to be fetched
    // through the tree. The temporary is gone at the end of the statement.
    freed.push_back(a->lastChild()->sharedFromParent());
    kept = element(u"kept");
    root->appendNewChild(kept);
    auto inner = element(u"inner");
    kept->appendNewChild(inner);
    // Held by kept alone, this child shows whether teardown stops at a node that someone else
    // still owns.
    keptChild = inner;
    add(*add(*root, u"c"), u"c1");
    add(*root, u"d");
  }
  // Eight nodes are watched: a, a1, a2, x, the text, c, c1 and d.
  for (const auto& w : freed) EXPECT_TRUE(w.expired());
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_EQ(kept->nextSibling(), nullptr);
  EXPECT_FALSE(keptChild.expired());
  EXPECT_EQ(shape(*kept), u"<inner>");
}

TEST(NodeTest, DeepAndWideTreesAreDestroyedWithoutRecursion) {
  // Large enough that one nested destructor call per node would be likely to exhaust a normal
  // stack.
  constexpr int kCount = 200000;
  {
    auto root = element(u"deep");
    Node* at = root.get();
    for (int i = 0; i < kCount; ++i) {
      auto next = element(u"d");
      at->appendNewChild(next);
      // The text follows the child element, so teardown meets a sibling at each level and cannot
      // merely follow a single chain downwards.
      at->insertCharacter(u'x');
      // The plain pointer stays valid after next goes out of scope, because the parent now owns
      // the node.
      at = next.get();
    }
  }
  {
    auto root = element(u"wide");
    // Here the length lies in the sibling chain, so freeing one sibling from within another would
    // nest just as deeply.
    for (int i = 0; i < kCount; ++i) root->appendNewChild(element(u"w"));
    EXPECT_EQ(root->childCount(), std::size_t(kCount));
  }
}

TEST(NodeTest, AppendNewChildStillRefusesWhatCannotBeLinked) {
  auto e = element(u"e");
  auto t = text(u"t");
  e->appendNewChild(t);
  t->appendNewChild(element(u"x"));
  e->appendNewChild(t);  // attached already
  e->appendNewChild(e);
  EXPECT_EQ(shape(*e), u"t");
  EXPECT_EQ(t->firstChild(), nullptr);
}

TEST(NodeTest, UserSlotsAreMadeOnFirstUse) {
  auto e = element(u"e");
  // Asking this way creates nothing; the slots come into being with the call to userSlots below.
  EXPECT_EQ(e->userSlotsIfAny(), nullptr);
  e->userSlots().push_back(e.get());
  ASSERT_NE(e->userSlotsIfAny(), nullptr);
  EXPECT_EQ(e->userSlotsIfAny()->size(), 1u);
}

// Slots are kept beside the nodes, by address: each node sees its own, and a node made where
// a dead one lay (the heap hands the same block back) must not find the dead one's slots.
TEST(NodeTest, UserSlotsBelongToOneNodeAndDieWithIt) {
  auto a = element(u"a");
  auto b = element(u"b");
  a->userSlots().push_back(a.get());
  // Three entries against one for a, so mixed-up slots would show in the sizes.
  b->userSlots().assign(3, nullptr);
  EXPECT_EQ(a->userSlotsIfAny()->size(), 1u);
  EXPECT_EQ(b->userSlotsIfAny()->size(), 3u);
  // The flag shares its byte with the self-closing flag: neither may change the other.
  auto closed = std::make_shared<Element>(u"s", u"", AttributeList(), true);
  // Called for its effect alone: making the slots sets the flag that sits beside the self-closing
  // one.
  closed->userSlots();
  EXPECT_TRUE(closed->selfClosing());
  EXPECT_FALSE(a->selfClosing());
  // Kept for comparing addresses only and not dereferenced after the node is gone.
  const Node* dead = a.get();
  a.reset();
  bool reused = false;
  std::vector<std::shared_ptr<Element>> later;
  for (int i = 0; i < 64; ++i) {
    // Each new element is kept alive, so the heap must hand out a different block every time,
    // which raises the chance of reaching the freed one.
    later.push_back(element(u"c"));
    reused |= later.back().get() == dead;
    EXPECT_EQ(later.back()->userSlotsIfAny(), nullptr);
  }
  EXPECT_EQ(b->userSlotsIfAny()->size(), 3u);
  // Reuse of the block is up to the heap, so its absence is logged and does not fail the test.
  if (!reused) GTEST_LOG_(INFO) << "no block was handed back; only the live node's slots were checked";
}

TEST(NodeTest, SharedFromParentIsTheOwningPointer) {
  auto e = element(u"e");
  auto x = element(u"x");
  auto y = element(u"y");
  e->appendChild(x);
  e->appendChild(y);
  EXPECT_EQ(x->sharedFromParent(), x);
  EXPECT_EQ(y->sharedFromParent(), y);
  // The pointer is found through the parent, so a node without one gives null even though a shared
  // pointer owns it.
  EXPECT_EQ(e->sharedFromParent(), nullptr);
}

}  // namespace
}  // namespace Parsers

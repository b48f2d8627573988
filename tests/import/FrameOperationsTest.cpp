// FrameOperationsTest.cpp - floating and story placement over frame trees, position
// normalisation, child numbering and group scaling.
#include "import/drawing/CFIShape.h"

#include <gtest/gtest.h>

#include <memory>

namespace ql {
namespace {

// Builds small frame trees by hand and checks the static CFIShape functions that place, number and
// scale them. Child appends a new frame that the parent's list owns and that points back with a
// raw pointer, so the parent must outlive it. Its index counts from 1, because it is the size of
// the list after the append. The tests set fields on some frames, call one function on the root or
// on a child, and read the result from the descendants.
std::shared_ptr<CFIShape> Child(CFIShape& parent) {
  auto c = std::make_shared<CFIShape>();
  c->parent = &parent;
  parent.children.push_back(c);
  c->indexInParent = static_cast<std::uint32_t>(parent.children.size());
  return c;
}

TEST(FrameOperations, StoryPlacementFloatsOnPageAndMarginBasesOnly) {
  struct Row {
    std::int32_t base;
    bool floats;
  };
  const Row rows[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {7, true}, {-1, false}};
  for (const Row& r : rows) {
    CFIShape top;
    auto child = Child(top);
    auto grandchild = Child(*child);
    // Only the root gets a vertical base. The grandchild has none set by the test, so its floating
    // state must come from the root, together with the story values.
    top.posRelFromV = r.base;
    CFIShape::SetStoryPlacement(&top, 2, 3, 4, 17);
    EXPECT_EQ((top.flags & CFIShape::kFloating) != 0, r.floats) << r.base;
    EXPECT_EQ((grandchild->flags & CFIShape::kFloating) != 0, r.floats) << r.base;
    EXPECT_EQ(grandchild->storyKind, 2u);
    EXPECT_EQ(grandchild->storySlot, 3u);
    EXPECT_EQ(grandchild->sectionIndex, 4u);
    EXPECT_EQ(grandchild->anchorCharPos, 17u);
  }
}

TEST(FrameOperations, AChildsPlacementLeavesItsFloatingAlone) {
  CFIShape top;
  auto child = Child(top);
  // A base of 1 makes a root float, as the table above shows, so only having a parent keeps the
  // flag unset here.
  child->posRelFromV = 1;
  CFIShape::SetStoryPlacement(child.get(), 0, 0, 0, 5);
  EXPECT_FALSE(child->flags & CFIShape::kFloating);
}

TEST(FrameOperations, NormalizingAnUnsetVerticalBaseStopsFloatingWithTheChildren) {
  CFIShape top;
  auto child = Child(top);
  // Sets the flag on the whole tree first, so that the checks below can see it being cleared. The
  // unset base becomes 2, which is not a floating base.
  CFIShape::SetFloating(&top, true);
  CFIShape::NormalizePositionFields(&top);
  EXPECT_EQ(top.posRelFromH, 2);
  EXPECT_EQ(top.posRelFromV, 2);
  EXPECT_FALSE(top.flags & CFIShape::kFloating);
  EXPECT_FALSE(child->flags & CFIShape::kFloating);
}

TEST(FrameOperations, NormalizingKeepsOneOfAlignmentAndPercentage) {
  CFIShape f;
  // Horizontally both settings are given and the alignment wins, so the percentage is unset.
  // Vertically only the percentage is given, so it stays and the alignment remains -1. With
  // neither, as in g, the alignment becomes 0.
  f.posAlignH = 2;
  f.posPctH = 25000;
  f.posPctV = 40000;
  CFIShape::NormalizePositionFields(&f);
  EXPECT_EQ(f.posAlignH, 2);
  EXPECT_EQ(f.posPctH, CFIShape::kUnsetPercent);
  EXPECT_EQ(f.posAlignV, -1);
  EXPECT_EQ(f.posPctV, 40000);
  CFIShape g;
  CFIShape::NormalizePositionFields(&g);
  EXPECT_EQ(g.posAlignH, 0);
  EXPECT_EQ(g.posAlignV, 0);
}

TEST(FrameOperations, RenumberingAfterADiscardGivesTheThirdChildIndexTwo) {
  CFIShape group;
  Child(group);
  Child(group);
  auto third = Child(group);
  // Leaves a null slot in the list. Renumbering has to drop it, which moves the third child from
  // index 3 to 2.
  group.children[1].reset();
  // Cleared so that the last check proves that renumbering sets the parent again.
  third->parent = nullptr;
  CFIShape::RenumberChildren(&group);
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(third->indexInParent, 2u);
  EXPECT_EQ(third->parent, &group);
}

TEST(FrameOperations, ScalingMapsChildRectsAndNestedGroups) {
  CFIShape group;
  group.childRect = {0, 0, 3000, 2000};
  auto child = Child(group);
  child->rect = {300, 600, 900, 1200};
  auto inner = Child(group);
  inner->flags |= CFIShape::kGroup;
  inner->rect = {0, 0, 300, 200};
  inner->childRect = {30, 40, 60, 80};
  auto leaf = Child(*inner);
  leaf->rect = {3, 4, 9, 12};
  // The factors are 2/3 across and 1/2 down: the child's left edge 300 becomes 200 and its top 600
  // becomes 300. The same factors go down into the nested group, where the leaf's right edge 9
  // becomes 6 and its bottom 12 becomes 6.
  CFIShape::ScaleChildren(&group, 2, 3, 1, 2);
  EXPECT_EQ(child->rect.left, 200);
  EXPECT_EQ(child->rect.top, 300);
  EXPECT_EQ(child->rect.right, 600);
  EXPECT_EQ(child->rect.bottom, 600);
  EXPECT_EQ(group.childRect.right, 2000);
  EXPECT_EQ(group.childRect.bottom, 1000);
  EXPECT_EQ(inner->childRect.left, 20);
  EXPECT_EQ(inner->childRect.top, 20);
  EXPECT_EQ(leaf->rect.right, 6);
  EXPECT_EQ(leaf->rect.bottom, 6);
}

TEST(FrameOperations, DeepTreesNeedNoRecursion) {
  auto top = std::make_shared<CFIShape>();
  CFIShape* at = top.get();
  // The returned shared pointer is dropped at once; the frame lives on because its parent's list
  // holds it.
  for (int i = 0; i < 100000; ++i) at = Child(*at).get();
  CFIShape::SetFloating(top.get(), true);
  EXPECT_TRUE(at->flags & CFIShape::kFloating);
  // Unlink iteratively, so that the test's own teardown does not recurse either.
  std::vector<std::shared_ptr<CFIShape>> chain;
  // The vector holds a reference to every frame before a list is cleared, so clearing never
  // destroys a frame, and each one later goes with an empty list.
  for (auto f = top; f; f = f->children.empty() ? nullptr : f->children.front()) chain.push_back(f);
  for (auto& f : chain) f->children.clear();
}

}  // namespace
}  // namespace ql

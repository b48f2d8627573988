// DrawingLifecycleTest.cpp - beginning, finishing and discarding frames, the "_qm_ignore"
// marker, the "_qm_id_" prefix and the pairing of waiting OLE objects.
#include "import/drawing/DrawingLifecycle.h"

#include <gtest/gtest.h>

#include <string>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"

namespace ql {
namespace {

// Character positions count from one: the story holds three units, so the anchor is 4, the place
// after the last of them. The current frame is a plain pointer to the object that
// m_drawingTopFrame owns.
TEST(DrawingLifecycle, ATopLevelFrameIsAnchoredAfterTheStoryText) {
  CWpxImporter importer;
  importer.m_story = std::make_unique<CStory>(&importer);
  importer.m_story->m_text = u"abc";
  importer.m_storyKind = 0;
  const std::uint32_t flags = kBeginDrawingML;
  BeginDrawingObject(importer, flags);
  CFIShape* frame = importer.m_drawingFrame;
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(importer.m_drawingTopFrame.get(), frame);
  EXPECT_EQ(importer.m_drawingPayload, frame->payload.get());
  EXPECT_EQ(frame->nestingLevel, 1u);
  EXPECT_EQ(frame->anchorCharPos, 4u);
  // The begin flags go into the frame's own flags, next to the bits a new frame starts with.
  EXPECT_EQ(frame->flags, 0x500u | kBeginDrawingML | CFIShape::kAnchored);
  EXPECT_EQ(frame->payload->flags, CObject::kFromDrawingML);
}

// The second call makes no new frame. It turns the inline frame into the group, so the current
// frame is unchanged and has no children.
TEST(DrawingLifecycle, AGroupDirectlyInAnInlineFrameIsThatFrame) {
  CWpxImporter importer;
  const std::uint32_t inlineFlags = kBeginDrawingML | kBeginInline;
  BeginDrawingObject(importer, inlineFlags);
  CFIShape* inlineFrame = importer.m_drawingFrame;
  // Takes the lowest bit of the container flags alone, without the DrawingML or inline flags.
  const std::uint32_t group = kBeginContainer & 0x1;
  BeginDrawingObject(importer, group);
  EXPECT_EQ(importer.m_drawingFrame, inlineFrame);
  EXPECT_TRUE(inlineFrame->flags & CFIShape::kGroup);
  EXPECT_TRUE(inlineFrame->children.empty());
  EXPECT_FALSE(inlineFrame->flags & CFIShape::kAnchored);
}

TEST(DrawingLifecycle, AChildTakesItsParentsPlacement) {
  CWpxImporter importer;
  const std::uint32_t top = kBeginDrawingML;
  BeginDrawingObject(importer, top);
  CFIShape* parent = importer.m_drawingFrame;
  // The parent gets a floating state and an anchor that differ from what the child asks for, so
  // inherited values can be told apart from the child's own.
  parent->flags |= CFIShape::kFloating | CFIShape::kGroup;
  parent->anchorCharPos = 9;
  // The child asks to be inline, but the placement of the floating parent wins and the inline flag
  // is removed.
  const std::uint32_t childFlags = kBeginDrawingML | kBeginInline;
  BeginDrawingObject(importer, childFlags);
  CFIShape* child = importer.m_drawingFrame;
  EXPECT_EQ(importer.m_drawingParent, parent);
  EXPECT_EQ(child->parent, parent);
  // Indexes in the parent count from one.
  EXPECT_EQ(child->indexInParent, 1u);
  EXPECT_EQ(child->nestingLevel, 2u);
  EXPECT_EQ(child->anchorCharPos, 9u);
  EXPECT_FALSE(child->flags & CFIShape::kInline);
  EXPECT_TRUE(child->flags & CFIShape::kFloating);
  EXPECT_TRUE(child->flags & CFIShape::kChild);
  EXPECT_EQ(importer.m_drawingTopFrame.get(), parent);
}

TEST(DrawingLifecycle, AnObjectSizeNeedsBothValuesAndIsUsedOnce) {
  CWpxImporter importer;
  importer.m_pendingObjectSize[0] = 1440;
  const std::uint32_t flags = 0;
  BeginDrawingObject(importer, flags);
  EXPECT_EQ(importer.m_drawingPayload->width, 0u);
  // A width without a height is not applied, and it is cleared as well, so it cannot pair up with
  // a height that arrives for a later object.
  EXPECT_EQ(importer.m_pendingObjectSize[0], 0u);
  // Without a current frame the next object is a new top-level one and not a child of the first.
  importer.m_drawingFrame = nullptr;
  importer.m_pendingObjectSize[0] = 1440;
  importer.m_pendingObjectSize[1] = 720;
  BeginDrawingObject(importer, flags);
  EXPECT_EQ(importer.m_drawingPayload->width, 1440u);
  EXPECT_EQ(importer.m_drawingPayload->height, 720u);
}

struct NameCase {
  const char16_t* name;
  bool dropped;
};
// The marker is compared as a prefix and with its case: the bare marker and a longer name both
// match, while a name one letter short or in capitals does not.
constexpr NameCase kNames[] = {
    {u"_qm_ignoreX", true}, {u"_qm_ignore", true}, {u"_qm_ignor", false}, {u"_QM_IGNOREx", false}, {u"Logo", false}};
TEST(DrawingLifecycle, OnlyTheExactIgnoreMarkerDropsAFrame) {
  for (const NameCase& c : kNames) {
    CWpxImporter importer;
    const std::uint32_t flags = kBeginDrawingML;
    BeginDrawingObject(importer, flags);
    importer.m_drawingFrame->nameAtom = importer.m_objectNames.Add(c.name);
    FinishFrame(importer);
    EXPECT_EQ((importer.m_drawingFrame->flags & CFIShape::kDropped) != 0, c.dropped);
    // Set for dropped and kept names alike, so this flag tells that the name was examined and not
    // what was found.
    EXPECT_TRUE(importer.m_drawingFrame->flags & CFIShape::kNameChecked);
  }
}

TEST(DrawingLifecycle, FinishingStandsAnUnplacedBareGraphicInTheText) {
  CWpxImporter importer;
  // Frame flags can be passed as begin flags, which is how the test gives the frame its state
  // before it is finished.
  const std::uint32_t flags = CFIShape::kDirectGraphic;
  BeginDrawingObject(importer, flags);
  FinishFrame(importer);
  EXPECT_TRUE(importer.m_drawingFrame->flags & CFIShape::kStandsInText);
  importer.m_drawingFrame = nullptr;
  // The same graphic with a wrapping given counts as placed, so it keeps its position and does not
  // stand in the text.
  const std::uint32_t wrapped = CFIShape::kDirectGraphic | CFIShape::kWrapGiven;
  BeginDrawingObject(importer, wrapped);
  FinishFrame(importer);
  EXPECT_FALSE(importer.m_drawingFrame->flags & CFIShape::kStandsInText);
}

TEST(DrawingLifecycle, FinishingAtCharacterAndLineStandsInTextOnlyAtTheOrigin) {
  for (std::int32_t left : {0, 1}) {
    CWpxImporter importer;
    const std::uint32_t flags = 0;
    BeginDrawingObject(importer, flags);
    CFIShape* f = importer.m_drawingFrame;
    // Both directions have the relation the rule asks for, so the left offset alone decides: 0
    // stands in the text, 1 does not.
    f->posRelFromH = f->posRelFromV = 3;
    f->rect.left = left;
    FinishFrame(importer);
    EXPECT_EQ((f->flags & CFIShape::kStandsInText) != 0, left == 0);
  }
}

TEST(DrawingLifecycle, FinishingKeepsOnlyPlainFillColours) {
  struct Row {
    bool fill;
    std::uint32_t color, kept;
  };
  // A colour survives only with a fill and an empty top byte. Without the fill flag, or with 0x08
  // in the top byte, it becomes 0x80000000.
  const Row rows[] = {{true, 0x00123456, 0x00123456}, {false, 0x00123456, 0x80000000}, {true, 0x08000001, 0x80000000}};
  for (const Row& r : rows) {
    CWpxImporter importer;
    const std::uint32_t flags = 0;
    BeginDrawingObject(importer, flags);
    CFIShape* f = importer.m_drawingFrame;
    // A new frame starts with the fill flag set, so the row without a fill has to clear it.
    if (!r.fill) f->flags &= ~CFIShape::kHasFill;
    f->fillColor = r.color;
    FinishFrame(importer);
    EXPECT_EQ(f->fillColor, r.kept);
  }
}

TEST(DrawingLifecycle, HeaderObjectsOfOtherProducersDoNotWrap) {
  CWpxImporter importer;
  importer.m_storyKind = 2;
  // With the compatibility word at 0, finishing an object in this story changes wrap mode 2 to 3,
  // the mode the anchor tests find on an unwrapped frame.
  importer.m_compatibilityOptions = 0;
  const std::uint32_t flags = 0;
  BeginDrawingObject(importer, flags);
  importer.m_drawingFrame->wrapMode = 2;
  FinishFrame(importer);
  EXPECT_EQ(importer.m_drawingFrame->wrapMode, 3u);
}

TEST(DrawingLifecycle, DiscardingUnlinksAndRenumbers) {
  CWpxImporter importer;
  const std::uint32_t top = 0, child = kBeginDrawingML;
  BeginDrawingObject(importer, top);
  CFIShape* group = importer.m_drawingFrame;
  CFIShape* kids[3];
  for (auto& k : kids) {
    // Beginning an object makes it the current frame. Without this reset the second child would be
    // nested in the first and not stand beside it.
    importer.m_drawingFrame = group;
    BeginDrawingObject(importer, child);
    k = importer.m_drawingFrame;
  }
  // Removing the middle child moves the last one from index 3 to 2. The current frame is the last
  // child, so it stays as it is.
  DiscardDrawingObject(importer, kids[1]);
  ASSERT_EQ(group->children.size(), 2u);
  EXPECT_EQ(kids[2]->indexInParent, 2u);
  EXPECT_EQ(importer.m_drawingFrame, kids[2]);
  // A stale index is found by searching; the child after it is renumbered.
  kids[0]->indexInParent = 7;
  DiscardDrawingObject(importer, kids[0]);
  ASSERT_EQ(group->children.size(), 1u);
  EXPECT_EQ(kids[2]->indexInParent, 1u);
  // This child is the current frame, so discarding it must also clear that pointer, or it would
  // refer to a destroyed object.
  DiscardDrawingObject(importer, kids[2]);
  EXPECT_EQ(importer.m_drawingFrame, nullptr);
  EXPECT_TRUE(group->children.empty());
  DiscardDrawingObject(importer, group);
  EXPECT_EQ(importer.m_drawingTopFrame, nullptr);
}

TEST(DrawingLifecycle, OleObjectsOfOneShapeArePairedInReadingOrder) {
  CWpxImporter importer;
  auto first = MakeOleObject(1), second = MakeOleObject(1), vml = MakeOleObject(0);
  first->shapeId = second->shapeId = vml->shapeId = 7;
  // The object of the other kind is first in the list and has the same shape id, so pairing has to
  // look at the kind as well as the id and the order.
  importer.m_pendingOleObjects = {vml, first, second};
  CObject a, b, c;
  AttachPendingOleObject(importer, a, 7, 1);
  AttachPendingOleObject(importer, b, 7, 1);
  AttachPendingOleObject(importer, c, 7, 1);
  EXPECT_EQ(a.oleObject, first);
  EXPECT_EQ(b.oleObject, second);
  // Each object is used once: the third request finds none of its kind left, and only the other
  // kind still waits.
  EXPECT_EQ(c.oleObject, nullptr);
  ASSERT_EQ(importer.m_pendingOleObjects.size(), 1u);
  CObject d;
  // The waiting object is of kind 0, but shape id 0 matches nothing.
  AttachPendingOleObject(importer, d, 0, 0);
  EXPECT_EQ(d.oleObject, nullptr);
}

TEST(DrawingLifecycle, AFrameJoinsTheStoryUnlessDroppedAndTheDrawingEndsClean) {
  CWpxImporter importer;
  importer.m_story = std::make_unique<CStory>(&importer);
  const std::uint32_t flags = kBeginDrawingML;
  BeginDrawingObject(importer, flags);
  importer.m_drawingFrame->flags |= CFIShape::kDropped;
  AppendFrameToStory(importer);
  EXPECT_TRUE(importer.m_story->m_frames.empty());
  importer.m_drawingFrame->flags &= ~CFIShape::kDropped;
  AppendFrameToStory(importer);
  ASSERT_EQ(importer.m_story->m_frames.size(), 1u);
  // A weak pointer does not keep the frame alive, so it shows who does: after EndDrawing the story
  // is the remaining owner.
  const std::weak_ptr<CFIShape> kept = importer.m_story->m_frames[0];
  EndDrawing(importer);
  EXPECT_EQ(importer.m_drawingTopFrame, nullptr);
  EXPECT_EQ(importer.m_drawingFrame, nullptr);
  EXPECT_EQ(importer.m_drawingPayload, nullptr);
  EXPECT_FALSE(kept.expired());  // the story holds it now

  // A drawing no reader finished (a chart) leaves nothing behind.
  BeginDrawingObject(importer, flags);
  const std::weak_ptr<CFIShape> chart = importer.m_drawingTopFrame;
  EndDrawing(importer);
  EXPECT_TRUE(chart.expired());
  EXPECT_EQ(importer.m_story->m_frames.size(), 1u);
}

struct PrefixCase {
  const char16_t* name;
  const char16_t* result;  // null: the id stays
};
// The prefix needs digits and an underscore after them. A name without digits, or without the
// second underscore, keeps its id, and a name with nothing behind the prefix gets id 0.
constexpr PrefixCase kPrefixes[] = {
    {u"_qm_id_12_Logo", u"Logo"}, {u"_qm_id_Logo", nullptr}, {u"_qm_id_12Logo", nullptr}, {u"_qm_id_7_", u""}};
TEST(DrawingLifecycle, TheExportIdPrefixIsStripped) {
  for (const PrefixCase& c : kPrefixes) {
    CWpxImporter importer;
    const std::uint32_t before = importer.m_objectNames.Add(c.name);
    // StripIdPrefix changes its argument, so the first id is kept for comparison.
    std::uint32_t id = before;
    EXPECT_EQ(StripIdPrefix(importer, id), c.result != nullptr);
    if (!c.result) {
      EXPECT_EQ(id, before);
    } else if (*c.result == 0) {
      EXPECT_EQ(id, 0u);
    } else {
      // Name ids count from one and 0 means no name, so this check must stop the test before 1 is
      // subtracted below.
      ASSERT_NE(id, 0u);
      EXPECT_EQ(importer.m_objectNames.Strings()[id - 1], c.result);
    }
  }
  CWpxImporter importer;
  std::uint32_t none = 0;
  EXPECT_FALSE(StripIdPrefix(importer, none));
}

}  // namespace
}  // namespace ql

// TextFrameStoriesTest.cpp - the text-box stories of frames anchored in committed blocks:
// each kept w:txbxContent walked twice into a story whose block goes to its frame, groups
// visited through their children, done frames passed over, empty stories dropped.
#include "import/core/Stories.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestPackage.h"
#include "TextBoxTree.h"
#include "hostdoc/TextBlockView.h"
#include "import/drawing/CFIShape.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Parser.h"
#include "support/CodeOf.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;
using test::TextBoxTree;

// Checks how the text-box content of anchored frames turns into text blocks. A test parses markup
// into a tree, points a frame at an element, puts the frame in an otherwise empty block and passes
// that block to ImportTextFrameStories, then reads the result from the frame. The tree must
// outlive that call, because the frame holds a bare pointer into it. The importer comes from a
// finished import and is shared by the fixture's helpers.
std::shared_ptr<CFIShape> Frame(Parsers::Element* content, std::uint32_t flags = 0) {
  auto f = std::make_shared<CFIShape>();
  f->textBoxContent = content;
  f->flags |= flags;
  f->rect = {0, 0, 2880, 1440};
  return f;
}

// The block's text without its last paragraph mark, which the story end may have taken.
std::u16string BlockText(const std::shared_ptr<TBlock>& block) {
  const auto bytes = block->m_bytes.Bytes();
  // The view works on a copy, so the block's bytes stay untouched, and the text is moved into a
  // string before that copy goes out of scope.
  std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
  TextBlockView view;
  view.Parse(copy);
  std::u16string text(view.Text());
  // At most one mark is removed, so an empty paragraph in front of it would still show up in the
  // comparison.
  if (!text.empty() && text.back() == u'\n') text.pop_back();
  return text;
}

// A finished import whose body blocks the frames are anchored in.
class TextFrameStories : public ::testing::Test {
protected:
  TextFrameStories() : run(Body()) {}
  static PackageBuilder Body() {
    PackageBuilder p;
    p.body = "<w:p><w:r><w:t>body</w:t></w:r></w:p>";
    return p;
  }
  // The frames hang on a block with no text of its own; the import reaches them through its object
  // list.
  std::vector<std::shared_ptr<TBlock>> Anchor(std::vector<std::shared_ptr<CFIShape>> frames) {
    auto block = std::make_shared<TBlock>();
    block->m_objects = std::move(frames);
    return {block};
  }
  ImportRun run;
  CWpxImporter& importer = run.Importer();
};

// One story must give one block, a frame of the text-frame kind and a document record.
TEST_F(TextFrameStories, AFramesStoryBecomesItsTextFrameBlock) {
  TextBoxTree tree("<w:txbxContent tag=\"box\"><w:p><w:r><w:t>in the box</w:t></w:r></w:p></w:txbxContent>");
  auto frame = Frame(tree.Find(u"box"));
  ImportTextFrameStories(importer, 6, Anchor({frame}));
  ASSERT_EQ(frame->textBlocks.size(), 1u);
  EXPECT_EQ(BlockText(frame->textBlocks[0]), u"in the box");
  EXPECT_EQ(frame->kind, CFIShape::kKindTextFrame);
  // The content pointer is cleared once the story has been read, so the frame no longer depends on
  // the tree.
  EXPECT_EQ(frame->textBoxContent, nullptr);
  EXPECT_NE(frame->docData, nullptr);
  // The inner area: 2880 x 1440 less the insets and twice the 15-twip line.
  EXPECT_EQ(static_cast<std::int32_t>(frame->textArea[0]), 2880 - 288 - 30);
  // The importer's story state is back at rest, with no current frame and no open story, so the
  // next story starts clean.
  EXPECT_EQ(importer.m_textFrame, nullptr);
  EXPECT_EQ(importer.m_storyKind, -2);
  EXPECT_EQ(importer.m_story, nullptr);
}

// Frame a is a direct child and c sits one group deeper, so the walk has to be recursive. The
// outer group has content of its own that must not be read, and b is skipped because its story is
// marked done.
TEST_F(TextFrameStories, GroupsAreVisitedThroughTheirChildrenAndDoneFramesPassedOver) {
  TextBoxTree tree(
      "<w:txbxContent tag=\"a\"><w:p><w:r><w:t>A</w:t></w:r></w:p></w:txbxContent>"
      "<w:txbxContent tag=\"b\"><w:p><w:r><w:t>B</w:t></w:r></w:p></w:txbxContent>"
      "<w:txbxContent tag=\"c\"><w:p><w:r><w:t>C</w:t></w:r></w:p></w:txbxContent>"
      "<w:txbxContent tag=\"g\"><w:p><w:r><w:t>G</w:t></w:r></w:p></w:txbxContent>");
  auto a = Frame(tree.Find(u"a"));
  auto b = Frame(tree.Find(u"b"), CFIShape::kStoryDone);
  auto c = Frame(tree.Find(u"c"));
  auto inner = Frame(nullptr, CFIShape::kGroup);
  inner->children = {c};
  auto group = Frame(tree.Find(u"g"), CFIShape::kGroup);
  group->children = {a, b, inner};
  ImportTextFrameStories(importer, 6, Anchor({group}));
  ASSERT_EQ(a->textBlocks.size(), 1u);
  EXPECT_EQ(BlockText(a->textBlocks[0]), u"A");
  ASSERT_EQ(c->textBlocks.size(), 1u);
  EXPECT_EQ(BlockText(c->textBlocks[0]), u"C");
  // Passed-over frames get no block, but their content pointers are cleared too; inner had none
  // from the start.
  for (const auto& f : {b, group, inner}) {
    EXPECT_TRUE(f->textBlocks.empty());
    EXPECT_EQ(f->textBoxContent, nullptr);
  }
}

// One row gives the shape type, whether the frame already has a block, and how many blocks remain
// after an empty story.
struct EmptyCase {
  const char* name;
  std::uint32_t vmlShapeType;
  bool hasBlock;
  std::size_t blocks;
};
const EmptyCase kEmpties[] = {
    {"PlainFrameDropsIt", 0, false, 0},
    {"Rectangle", 1, false, 1},
    {"Kind24", 24, false, 1},
    {"VmlTextBox", 202, false, 1},
    {"FrameWithBlocks", 0, true, 2},
};
class EmptyTextBoxTest : public TextFrameStories, public ::testing::WithParamInterface<EmptyCase> {};
// An empty story is dropped from a frame with shape type 0 and no blocks. It is kept for types 1,
// 24 and 202, and also when the frame already has a block, where it is appended and makes two.
TEST_P(EmptyTextBoxTest, KeepsOrDropsItsBlock) {
  TextBoxTree tree("<w:txbxContent tag=\"box\"/>");
  auto frame = Frame(tree.Find(u"box"));
  frame->vmlShapeType = GetParam().vmlShapeType;
  if (GetParam().hasBlock) frame->textBlocks.push_back(std::make_shared<TBlock>());
  ImportTextFrameStories(importer, 6, Anchor({frame}));
  EXPECT_EQ(frame->textBlocks.size(), GetParam().blocks);
  // The kind is set only if a block remains; a dropped story leaves it at 0, so the shape is not
  // taken for a text frame.
  EXPECT_EQ(frame->kind, GetParam().blocks > 0 ? CFIShape::kKindTextFrame : 0u);
  EXPECT_EQ(frame->textBoxContent, nullptr);
}
INSTANTIATE_TEST_SUITE_P(Rows, EmptyTextBoxTest, ::testing::ValuesIn(kEmpties),
                         [](const auto& i) { return std::string(i.param.name); });

// Without the flag an earlier block stays and the new one is added behind it, as the
// FrameWithBlocks row shows. With it the old block goes first, leaving one.
TEST_F(TextFrameStories, AFrameMarkedForReplacementLosesItsEarlierBlocks) {
  TextBoxTree tree("<w:txbxContent tag=\"box\"><w:p><w:r><w:t>new</w:t></w:r></w:p></w:txbxContent>");
  auto frame = Frame(tree.Find(u"box"), CFIShape::kReplaceBlocks);
  frame->textBlocks.push_back(std::make_shared<TBlock>());
  ImportTextFrameStories(importer, 7, Anchor({frame}));
  ASSERT_EQ(frame->textBlocks.size(), 1u);
  EXPECT_EQ(BlockText(frame->textBlocks[0]), u"new");
  // The mark is used up by the replacement, so it does not apply again to the block just stored.
  EXPECT_FALSE(frame->flags & CFIShape::kReplaceBlocks);
}

// The element is a valid paragraph with text, so the failure comes from the root's name and not
// from broken markup. The import stops with error code 2 instead of reading the paragraph as a
// story.
TEST_F(TextFrameStories, ARootOtherThanTxbxContentIsBadData) {
  TextBoxTree tree("<w:p tag=\"p\"><w:r><w:t>x</w:t></w:r></w:p>");
  auto frame = Frame(tree.Find(u"p"));
  EXPECT_EQ(::test::CodeOf([&] { ImportTextFrameStories(importer, 6, Anchor({frame})); }), 2u);
}

}  // namespace
}  // namespace ql

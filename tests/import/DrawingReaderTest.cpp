// DrawingReaderTest.cpp - w:drawing through the import: inline pictures as U+0001 with their
// object records, pictures that leave nothing, names that drop an object, a picture's own
// hyperlink field, and the anchor's position, size and wrapping carried onto the frame.
#include "import/drawing/DrawingReader.h"

#include <gtest/gtest.h>

#include <string>

#include "TestPackage.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingLifecycle.h"
#include "import/drawing/DrawingModel.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;

// A PNG signature and the start of an image header for one by one pixel. The length is given
// because the bytes contain nulls, and a plain C string would end at the first of them.
const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);

// An inline picture; blip attributes and docPr name given.
std::string InlinePicture(const std::string& blip, const std::string& name = "Picture 1",
                          const std::string& docPrChildren = "") {
  // The blip text is inserted as raw attributes, so an empty text gives a picture with no image
  // reference. The extent is in EMU, 635 to a twip, which makes the picture 1000 by 500 twips.
  return "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
         "<wp:extent cx=\"635000\" cy=\"317500\"/><wp:docPr id=\"7\" name=\"" + name + "\">" + docPrChildren +
         "</wp:docPr><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip " + blip +
         "/><a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
         "</w:drawing></w:r>";
}

// The picture stands between ab and cd, so a test can read from the text whether it left a
// character there. The image part and its relationship rImg exist even when the body does not
// refer to them.
PackageBuilder WithImage(const std::string& body) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>ab</w:t></w:r>" + body + "<w:r><w:t>cd</w:t></w:r></w:p>";
  p.parts.push_back({"media/image1.png", "image", "rImg", kPngBytes, "image/png"});
  return p;
}

// Decodes the first text block of the stream into its text, its number of object records and, for
// each run that is not empty, the run's text with its field number.
struct BodyBlock {
  explicit BodyBlock(ImportRun& run) {
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    const TextBlockView& b = *view.blocks.Views().at(0);
    text = std::u16string(b.Text());
    objects = b.Section(BlockSection::kObjects).count;
    const auto runs = b.Records(BlockSection::kCharRuns);
    // Run records are 20 bytes long, and the condition leaves out an incomplete one at the end.
    for (std::size_t i = 0; i + 20 <= runs.size(); i += 20) {
      // The first character counts from one, hence the subtraction below: first 3 and count 1
      // select the third unit, the picture in a text that starts with ab.
      const std::size_t first = le::U16(runs, i + 2), count = le::U16(runs, i + 4);
      if (count) runFields.emplace_back(text.substr(first - 1, count), le::U16(runs, i + 12));
    }
  }
  std::u16string text;
  std::uint32_t objects = 0;
  std::vector<std::pair<std::u16string, std::uint16_t>> runFields;
};

TEST(DrawingReader, InlinePictureBecomesObjectCharacterWithItsRecord) {
  ImportRun run(WithImage(InlinePicture("r:embed=\"rImg\"")));
  BodyBlock b(run);
  // Only the start of the text is compared, because more may follow the five units.
  EXPECT_EQ(b.text.substr(0, 5), u"ab\u0001cd");
  EXPECT_EQ(b.objects, 1u);
}

TEST(DrawingReader, PicturesThatLeaveNothing) {
  const std::string chart =
      "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"1\" name=\"Chart\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart "
      "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/></a:graphicData></a:graphic></wp:inline>"
      "</w:drawing></w:r>";
  // The picture in each of these bodies must vanish without a trace, so ab and cd meet in the text
  // and no object record remains.
  for (const std::string& body : {InlinePicture(""),                                  // neither embed nor link
                                  InlinePicture("r:embed=\"rImg\"", "_qm_ignoreLogo"),  // ignore marker
                                  chart}) {
    ImportRun run(WithImage(body));
    BodyBlock b(run);
    EXPECT_EQ(b.text.substr(0, 4), u"abcd") << body;
    EXPECT_EQ(b.objects, 0u) << body;
  }
}

// The name has nine letters and the marker ten, so the comparison must neither match nor read past
// the end of the name.
TEST(DrawingReader, NameShorterThanTheMarkerIsKept) {
  ImportRun run(WithImage(InlinePicture("r:embed=\"rImg\"", "_qm_ignor")));
  BodyBlock b(run);
  EXPECT_EQ(b.text.substr(0, 5), u"ab\u0001cd");
}

TEST(DrawingReader, PictureInHiddenInstructionIsSkipped) {
  // Inside a field instruction no text is accepted: the drawing is not read.
  ImportRun run(WithImage("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>" + InlinePicture("r:embed=\"rImg\"") +
                          "<w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"));
  BodyBlock b(run);
  // The whole text is searched, since it is not fixed here where a stray picture character would
  // stand.
  EXPECT_EQ(b.text.find(u'\u0001'), std::u16string::npos);
}

TEST(DrawingReader, HyperlinkClickGivesAFieldAroundThePictureAlone) {
  PackageBuilder p = WithImage(InlinePicture(
      "r:embed=\"rImg\"", "Pic",
      "<a:hlinkClick xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r:id=\"rL\"/>"));
  p.Hyperlink("rL", "http://example.invalid/x");
  ImportRun run(p);
  BodyBlock b(run);
  ASSERT_EQ(b.text.substr(0, 5), u"ab\u0001cd");
  std::uint16_t pictureField = 0, otherField = 0;
  for (const auto& [text, field] : b.runFields) {
    // The picture must be a run of its own. If it shared a run with text, this comparison would
    // not match and the field number would stay 0.
    if (text == u"\u0001") pictureField = field;
    else if (text.find(u"cd") != std::u16string::npos || text.find(u"ab") != std::u16string::npos) otherField |= field;
  }
  EXPECT_NE(pictureField, 0);
  EXPECT_EQ(otherField, 0);
}

// The id rImg does resolve, but to an image relationship, so its target must not become a link.
TEST(DrawingReader, HyperlinkClickOfAnotherRelationshipTypeIsIgnored) {
  PackageBuilder p = WithImage(InlinePicture(
      "r:embed=\"rImg\"", "Pic",
      "<a:hlinkClick xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" r:id=\"rImg\"/>"));
  ImportRun run(p);
  BodyBlock b(run);
  for (const auto& [text, field] : b.runFields) EXPECT_EQ(field, 0) << std::string(text.begin(), text.end());
}

// --- The anchor onto the frame ------------------------------------------------------------

class AnchorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The story has to exist before the object begins, because the frame is anchored in it.
    m_importer.m_story = std::make_unique<CStory>(&m_importer);
    BeginDrawingObject(m_importer, kBeginDrawingML);
    m_frame = m_importer.m_drawingFrame;
  }
  // May be called again on the same frame after the anchor has changed.
  void Apply() { ApplyAnchorToFrame(m_importer, m_anchor); }
  CWpxImporter m_importer;
  CFIShape* m_frame = nullptr;
  ooxml::CT_Anchor m_anchor;
};

TEST_F(AnchorTest, SimplePositionIgnoresPositionElements) {
  m_anchor.simplePosFlag = 1;
  // Offsets are in EMU and become twips by dividing by 635, so this gives 100 and 50.
  m_anchor.simplePos = {635 * 100, 635 * 50};
  m_anchor.positionH.relativeFrom = 0;  // character
  // An offset that would stand out as 999 if the position elements were used in spite of the
  // simple position.
  m_anchor.positionH.posOffset = 635 * 999;
  m_anchor.positionV.relativeFrom = 6;  // paragraph
  m_anchor.extent = {635 * 20, 635 * 10};
  Apply();
  EXPECT_EQ(m_frame->posRelFromH, 1);
  EXPECT_EQ(m_frame->posRelFromV, 1);
  EXPECT_EQ(m_frame->posAlignH, 0);
  EXPECT_EQ(m_frame->rect.left, 100);
  EXPECT_EQ(m_frame->rect.top, 50);
  // The right and bottom edges are position plus extent: 100 + 20 and 50 + 10.
  EXPECT_EQ(m_frame->rect.right, 120);
  EXPECT_EQ(m_frame->rect.bottom, 60);
  EXPECT_TRUE(m_frame->flags & CFIShape::kFloating);
  EXPECT_EQ(m_frame->payload->width, 20u);
  EXPECT_EQ(m_frame->payload->height, 10u);
}

TEST_F(AnchorTest, OffsetsTruncateTowardZeroAndParagraphBaseStopsFloating) {
  m_anchor.positionH.relativeFrom = 1;  // column
  m_anchor.positionH.posOffset = -600;
  m_anchor.positionV.relativeFrom = 6;  // paragraph
  m_anchor.positionV.posOffset = -1000;
  // Floating is switched on first, so that the last check shows it being cleared and not merely
  // left unset.
  CFIShape::SetFloating(m_frame, true);
  Apply();
  EXPECT_EQ(m_frame->posRelFromH, 2);
  EXPECT_EQ(m_frame->posRelFromV, 2);
  // -600 / 635 is about -0.94 and becomes 0, and -1000 / 635 is about -1.57 and becomes -1.
  // Rounding down would give -1 and -2.
  EXPECT_EQ(m_frame->rect.left, 0);
  EXPECT_EQ(m_frame->rect.top, -1);
  EXPECT_EQ(m_frame->posAlignH, 0);
  EXPECT_FALSE(m_frame->flags & CFIShape::kFloating);
}

TEST_F(AnchorTest, PageBaseFloatsAndAlignmentIsKept) {
  m_anchor.positionV.relativeFrom = 5;  // page
  m_anchor.positionV.align = 1;         // center
  m_anchor.positionH.align = 4;         // right
  Apply();
  EXPECT_TRUE(m_frame->flags & CFIShape::kFloating);
  // The frame has alignment codes of its own: center goes from 1 to 2 and right from 4 to 3.
  EXPECT_EQ(m_frame->posAlignV, 2);
  EXPECT_EQ(m_frame->posAlignH, 3);
}

TEST_F(AnchorTest, WrapSquareWithoutDistancesKeepsTheAnchorsOwn) {
  m_anchor.wrap = kEl_wrapSquare;
  Apply();
  EXPECT_EQ(m_frame->wrapMode, 2u);
  EXPECT_TRUE(m_frame->flags & CFIShape::kWrapGiven);
  // The test sets no distance, so 180 at the sides and 0 above and below are the anchor's initial
  // values. A wrap element without distances must not overwrite them with zeros.
  EXPECT_EQ(m_frame->wrapDistance.left, 180u);
  EXPECT_EQ(m_frame->wrapDistance.top, 0u);
  EXPECT_EQ(m_frame->wrapDistance.right, 180u);
  EXPECT_EQ(m_frame->wrapDistance.bottom, 0u);
}

TEST_F(AnchorTest, WrapTopAndBottomTakesOnlyItsDistances) {
  m_anchor.wrap = kEl_wrapTopAndBottom;
  m_anchor.wrapTopAndBottom.distT = 635 * 40;
  m_anchor.wrapTopAndBottom.distB = 635 * 30;
  // Set to 0 because the anchor starts with 180 at the left, which the wrap element has no value
  // to replace.
  m_anchor.distL = 0;
  Apply();
  EXPECT_EQ(m_frame->wrapMode, 1u);
  EXPECT_EQ(m_frame->wrapDistance.left, 0u);
  EXPECT_EQ(m_frame->wrapDistance.top, 40u);
  EXPECT_EQ(m_frame->wrapDistance.bottom, 30u);
}

TEST_F(AnchorTest, NoWrapElementLeavesTheFrameUnwrapped) {
  Apply();
  EXPECT_EQ(m_frame->wrapMode, 3u);
  EXPECT_FALSE(m_frame->flags & CFIShape::kWrapGiven);
}

TEST_F(AnchorTest, RelativeSizesNeedAPercentageAndAMappedBase) {
  // Each direction lacks one of the two conditions: the first has a base but no percentage, the
  // second a percentage but a base without a code.
  m_anchor.sizeRelH = {-1, 2};       // margin, no pctWidth
  m_anchor.sizeRelV = {50000, 2};    // keepAspectRatio: no code
  Apply();
  EXPECT_EQ(m_frame->sizeRelFromH, 1u);
  EXPECT_EQ(m_frame->pctWidth, CFIShape::kUnsetPercent);
  EXPECT_EQ(m_frame->sizeRelFromV, 1u);
  EXPECT_EQ(m_frame->pctHeight, CFIShape::kUnsetPercent);
  m_anchor.sizeRelH = {40000, 2};
  // A percentage of 0 counts as given, and is therefore stored and not treated as unset.
  m_anchor.sizeRelV = {0, 6};  // topMargin
  Apply();
  EXPECT_EQ(m_frame->sizeRelFromH, 0u);
  EXPECT_EQ(m_frame->pctWidth, 40000);
  EXPECT_EQ(m_frame->sizeRelFromV, 2u);
  EXPECT_EQ(m_frame->pctHeight, 0);
}

TEST_F(AnchorTest, BehindTextAndLocksFromTheRecord) {
  m_anchor.behindDoc = 1;
  m_anchor.relativeHeight = 251659264;
  // The lock on moving must reach both the frame and its payload, and must not set the lock on the
  // size.
  m_anchor.graphicFrameLocks.noMove = 1;
  Apply();
  EXPECT_TRUE(m_frame->flags & CFIShape::kBehindText);
  EXPECT_EQ(m_frame->zOrder, 251659264u);
  EXPECT_TRUE(m_frame->flags & CFIShape::kPositionLocked);
  EXPECT_TRUE(m_frame->payload->flags & CObject::kPositionLocked);
  EXPECT_FALSE(m_frame->flags & CFIShape::kSizeLocked);
}

}  // namespace
}  // namespace ql

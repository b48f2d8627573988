// AnchoredPictureImportTest.cpp - anchored pictures through the whole import: one floating on
// the page lands in the stream's object table, one moving with its paragraph in the block's
// second object section, each with its position, wrap and z-order rank; an inline picture's
// object extension with its frame's extent.
#include <gtest/gtest.h>

#include <string>

#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;

// The length is given because the literal contains zero bytes; without it the string would end
// after the eight signature bytes. The content is a signature and the header fields of a 1 x 1
// pixel image, so a size seen in the records can't have come from the pixels.
const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);

// An anchored picture 1 x 0.5 inch, vertically against the base given, 1 inch down.
std::string AnchoredPicture(const std::string& verticalBase, const std::string& wrap, int relativeHeight, bool behind) {
  // Offsets and extents are in EMU, 914400 to the inch, while the records hold twips, 1440 to the
  // inch, so 635 EMU make one twip. The horizontal offset 457200 becomes 720, the vertical offset
  // 914400 becomes 1440. The blip's rImg must be the relationship id that WithImage gives the
  // image part.
  return "<w:r><w:drawing><wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"" + std::to_string(relativeHeight) +
         "\" behindDoc=\"" + (behind ? "1" : "0") + "\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\">"
         "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>457200</wp:posOffset>"
         "</wp:positionH><wp:positionV relativeFrom=\"" + verticalBase + "\"><wp:posOffset>914400</wp:posOffset>"
         "</wp:positionV><wp:extent cx=\"914400\" cy=\"457200\"/>" + wrap + "<wp:docPr id=\"3\" name=\"Anchored\"/>"
         "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg\"/>"
         "<a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor>"
         "</w:drawing></w:r>";
}

PackageBuilder WithImage(const std::string& runs) {
  PackageBuilder p;
  // The runs stand between "ab" and "cd" in one paragraph, so an anchor there has two characters
  // before it.
  p.body = "<w:p><w:r><w:t>ab</w:t></w:r>" + runs + "<w:r><w:t>cd</w:t></w:r></w:p>";
  p.parts.push_back({"media/image1.png", "image", "rImg", kPngBytes, "image/png"});
  return p;
}

TEST(AnchoredPictureImport, FloatingAndMovingPicturesGetTheirRecords) {
  // The two pictures differ in vertical base, wrap, height and behindDoc. The one based on the
  // page floats and goes to the object table; the one based on the paragraph goes to the block.
  // The one behind the text has the larger relativeHeight, so a rank taken from that number alone
  // would come out the wrong way round.
  ImportRun run(WithImage(AnchoredPicture("page", "<wp:wrapNone/>", 20, true) +
                          AnchoredPicture("paragraph", "<wp:wrapSquare wrapText=\"bothSides\"/>", 10, false)));
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  const TextBlockView& b = *view.blocks.Views().at(0);
  EXPECT_EQ(std::u16string(b.Text()).substr(0, 4), u"abcd");  // anchored pictures add no character
  using namespace objrec;

  // An ASSERT, since the record is indexed next. The count of 1 also shows that the moving picture
  // was not written here as well.
  ASSERT_EQ(view.objects.size(), 1u);
  const auto floating = view.objects[0];
  EXPECT_EQ(le::U16(floating, kV2Kind), kKindPicture);
  EXPECT_EQ(le::U16(floating, kV2Wrap), 1);  // none
  EXPECT_EQ(le::U16(floating, kV2X), 720);
  EXPECT_EQ(le::U32(floating, kV2Y), 1440u);
  // The anchor block closes the record, so its start is found by going back its stored length from
  // the end.
  const auto anchor = floating.subspan(floating.size() - le::U32(floating, kV2AnchorBlockLength));
  EXPECT_EQ(le::U16(anchor, kAnchorPosCodeH), 0x101);
  EXPECT_EQ(le::U16(anchor, kAnchorPosCodeV), 0x101);
  // Positions count from 1: "ab" takes 1 and 2, so the anchor stands at 3.
  EXPECT_EQ(le::U32(anchor, kAnchorCharPos), 3u);
  // Read as signed, because ranks behind the text are negative and the raw 32-bit value would be
  // 0xFFFFFFFF.
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(anchor, kAnchorZOrder)), -1);  // behind the text, not wrapping
  // The name "Anchored" has eight characters; the stored length is one more.
  EXPECT_EQ(le::U32(anchor, kAnchorNameLength), 9u);
  // The picture part behind the header holds the package's bytes.
  const auto body = floating.subspan(kV2HeaderSize);
  // The image bytes start 26 bytes into the part that follows the header. The length is passed
  // explicitly because the data contains zeros.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data() + 26), kPngBytes.size()), kPngBytes);

  ASSERT_EQ(b.Section(BlockSection::kV1Objects).count, 1u);
  const auto moving = b.Records(BlockSection::kV1Objects);
  EXPECT_EQ(le::U16(moving, kV1Kind), kKindPicture);
  EXPECT_EQ(le::U16(moving, kV1Wrap), 3);  // square
  EXPECT_EQ(static_cast<std::int32_t>(le::U32(moving, kV1Y)), 1440);
  // A rank and not the relativeHeight of 10 from the document: the first picture in front of the
  // text gets 1.
  EXPECT_EQ(le::U32(moving, kV1ZOrder), 1u);  // in front, above the one behind
  EXPECT_EQ(le::U32(moving, kV1Width), 1440u);
}

TEST(AnchoredPictureImport, InlinePictureExtensionCarriesTheFrameExtent) {
  // The extent is chosen to divide evenly: 635000 / 635 = 1000 and 317500 / 635 = 500 twips.
  const std::string inlinePicture =
      "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
      "<wp:extent cx=\"635000\" cy=\"317500\"/><wp:docPr id=\"7\" name=\"In\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
      "<pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg\"/>"
      "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  ImportRun run(WithImage(inlinePicture));
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  const TextBlockView& b = *view.blocks.Views().at(0);
  const auto ext = b.Records(BlockSection::kObjectExt);
  // The size of exactly one record, so the one inline picture has one extension and the reads
  // below stay inside it.
  ASSERT_EQ(ext.size(), blk::kObjectExtSize);
  EXPECT_EQ(le::U32(ext, blk::kObjectExtValue1), 1000u);
  EXPECT_EQ(le::U32(ext, blk::kObjectExtValue2), 500u);
  EXPECT_EQ(le::U16(ext, blk::kObjectExtSignature), 0);
}

}  // namespace
}  // namespace ql

// HostedControlsTest.cpp - the picture extensions through the whole import: a hosted control
// (qm19:NetPanel) giving its kind, control data and picture to the inline or anchored record,
// and a DrawingML signature line giving its kind and signature text.
#include "import/drawing/HostedControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;

// The length is given because the bytes contain zeros, at which a plain literal would be cut off.
// They are the PNG signature and the header chunk's length, type and fields for a 1 by 1 picture,
// 8 + 4 + 4 + 13 = 29 bytes.
const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
// This text is 38 bytes long, the figure the case table further down expects as its data length.
const std::string kControlXml = "<barcode xmlns=\"urn:x\" value=\"12345\"/>";

// An inline picture whose cNvPicPr holds the extension list given.
std::string InlinePicture(const std::string& extensions) {
  // The w and r prefixes are not declared here, so the document around the body has to supply
  // them. The extent is in EMU, 12700 to the point, which makes the picture 50 by 25 points. The
  // rImg id must match a part added by Package.
  return "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
         "<wp:extent cx=\"635000\" cy=\"317500\"/><wp:docPr id=\"7\" name=\"Picture 1\"/>"
         "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr><a:extLst>" + extensions +
         "</a:extLst></pic:cNvPicPr></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg\"/>"
         "<a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
         "</w:drawing></w:r></w:p>";
}

// The same picture anchored, vertically against the base given: "page" makes a floating
// record of the stream, "paragraph" one that moves with the text.
std::string AnchoredPicture(const std::string& verticalBase, const std::string& extensions) {
  // The offsets are EMU as well: 457200 is half an inch from the left edge of the page and 914400
  // one inch down from the vertical base. Only that base changes between callers, and it decides
  // where the tests look for the record.
  return "<w:p><w:r><w:t>ab</w:t></w:r><w:r><w:drawing><wp:anchor "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" distT=\"0\" distB=\"0\" "
         "distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
         "allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>457200"
         "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"" + verticalBase + "\"><wp:posOffset>914400"
         "</wp:posOffset></wp:positionV><wp:extent cx=\"635000\" cy=\"317500\"/><wp:wrapSquare wrapText=\"bothSides\"/>"
         "<wp:docPr id=\"7\" name=\"Picture 1\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr><a:extLst>" + extensions +
         "</a:extLst></pic:cNvPicPr></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg\"/>"
         "<a:stretch><a:fillRect/></a:stretch></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor>"
         "</w:drawing></w:r></w:p>";
}

// Both the 2019 and the 2023 namespace are declared, so a case can put val or pict in either one
// without further setup. The attributes go in verbatim, prefixes included.
std::string ControlExtension(const std::string& attributes) {
  return "<a:ext uri=\"{85d670a6-a591-439a-a43b-84359350ac5e}\"><qm19:NetPanel "
         "xmlns:qm19=\"http://schemas.qm34.org/wpx/2019/main\" xmlns:qm23=\"http://schemas.qm34.org/wpx/2023/main\" " +
         attributes + "/></a:ext>";
}

// Unlike the control's, these attributes carry no prefix.
std::string SignatureExtension(const std::string& attributes) {
  return "<a:ext uri=\"{F385189D-CB6C-4498-A905-10932F83BE7A}\"><a15:signatureLine "
         "xmlns:a15=\"http://schemas.microsoft.com/office/drawing/2012/main\" " + attributes + "/></a:ext>";
}

// Kind 0 means that no record was found. None of the tests expects 0, so a missing record fails at
// the kind comparison.
struct InlineRecord {
  std::uint32_t kind = 0;
  std::vector<std::uint8_t> body;
  std::u16string title;
};

// The first inline record of the body's first block, with its title from the extension.
InlineRecord FirstInlineRecord(ImportRun& run) {
  HostStreamView view;
  // The view is local to this function, so the body is copied out into a vector that the caller
  // can keep.
  ReadHostStream(run.Stream(), &view);
  InlineRecord out;
  if (view.blocks.Views().empty()) return out;
  const TextBlockView& b = *view.blocks.Views().at(0);
  const auto r = b.Records(BlockSection::kObjects);
  // The header has to be complete before its fields are read, and the subtraction in the length
  // check below relies on it too.
  if (r.size() < objrec::kV0HeaderSize) return out;
  out.kind = le::U32(r, objrec::kV0Kind);
  const std::size_t body = le::U32(r, objrec::kV0BodyLength);
  // The length is compared with what remains after the header, not added to it, so a huge value
  // cannot wrap around. If it does not fit, the kind is still returned but the body stays empty.
  if (body <= r.size() - objrec::kV0HeaderSize) out.body.assign(r.begin() + objrec::kV0HeaderSize, r.begin() + objrec::kV0HeaderSize + body);
  return out;
}

// The ids rImg, rPict and rData are what the attributes in the tests refer to. Each part is listed
// with its path, relationship type, id, bytes and content type; the relationship type sets the
// control data apart from the pictures.
PackageBuilder Package(const std::string& body) {
  PackageBuilder p;
  p.body = body;
  p.parts.push_back({"media/image1.png", "image", "rImg", kPngBytes, "image/png"});
  p.parts.push_back({"media/image2.png", "image", "rPict", kPngBytes, "image/png"});
  p.parts.push_back({"customXml/item1.xml", "customXml", "rData", kControlXml, "application/xml"});
  return p;
}

TEST(HostedControls, ABarcodeCarriesItsControlData) {
  ImportRun run(Package(InlinePicture(ControlExtension("qm19:val=\"barcode\" r:id=\"rData\""))));
  const InlineRecord r = FirstInlineRecord(run);
  EXPECT_EQ(r.kind, 32784u);
  // An ASSERT, because the reads and iterator sums below would run past a shorter body.
  ASSERT_GE(r.body.size(), objrec::kControlHeaderSize + kControlXml.size());
  const std::span<const std::uint8_t> body(r.body);
  // Four 32-bit fields lead the body: 100, 16, the data length (38 here) and 0. The XML follows
  // them unchanged from byte 16.
  EXPECT_EQ(le::U32(body, 0), 100u);
  EXPECT_EQ(le::U32(body, 4), 16u);
  EXPECT_EQ(le::U32(body, 8), kControlXml.size());
  EXPECT_EQ(le::U32(body, 12), 0u);
  EXPECT_EQ(std::string(r.body.begin() + 16, r.body.begin() + 16 + kControlXml.size()), kControlXml);
}

// An anchored record takes its frame's kind: the control's kind must reach the frame too, or
// the record is written as a plain picture without its data.
TEST(HostedControls, AnAnchoredControlKeepsItsKindAndData) {
  const std::string extension = ControlExtension("qm19:val=\"barcode\" r:id=\"rData\"");
  {
    SCOPED_TRACE("moving with the text");
    ImportRun run(Package(AnchoredPicture("paragraph", extension)));
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    ASSERT_FALSE(view.blocks.Views().empty());
    // Anchored to the paragraph, the record sits in the first text block, in a section of its own
    // apart from the inline objects.
    const auto r = view.blocks.Views().at(0)->Records(BlockSection::kV1Objects);
    ASSERT_GE(r.size(), objrec::kV1HeaderSize + objrec::kControlHeaderSize + kControlXml.size());
    // The kind is a 16-bit field in this header, where the inline record has 32 bits; 32784 fits
    // both.
    EXPECT_EQ(le::U16(r, objrec::kV1Kind), 32784u);
    const auto body = r.subspan(objrec::kV1HeaderSize);
    EXPECT_EQ(le::U32(body, 8), kControlXml.size());
    EXPECT_EQ(std::string(body.begin() + 16, body.begin() + 16 + kControlXml.size()), kControlXml);
  }
  {
    SCOPED_TRACE("floating on the page");
    ImportRun run(Package(AnchoredPicture("page", extension)));
    HostStreamView view;
    ReadHostStream(run.Stream(), &view);
    // Anchored to the page, the record is in the stream's own object list instead of a block.
    // Exactly one must be there, so a duplicate fails as well.
    ASSERT_EQ(view.objects.size(), 1u);
    const auto r = view.objects[0];
    ASSERT_GE(r.size(), objrec::kV2HeaderSize + objrec::kControlHeaderSize + kControlXml.size());
    EXPECT_EQ(le::U16(r, objrec::kV2Kind), 32784u);
    // Only the record header differs from the other anchoring; the control header and its XML are
    // laid out alike behind it.
    const auto body = r.subspan(objrec::kV2HeaderSize);
    EXPECT_EQ(le::U32(body, 8), kControlXml.size());
    EXPECT_EQ(std::string(body.begin() + 16, body.begin() + 16 + kControlXml.size()), kControlXml);
  }
}

TEST(HostedControls, ControlElementsThatChangeNothingOrOnlyTheKind) {
  struct Case {
    const char* attributes;
    std::uint32_t kind;
    // The default of 0 serves the rows whose control has no data. It is compared only for rows of
    // kind 32777.
    std::uint32_t dataLength = 0;
  };
  // 32768 is the plain picture, the result whenever the element is not accepted. The same value
  // can mean different things by namespace: "2" gives 32785 under qm23 and changes nothing under
  // qm19. In the last row the kind changes although the id leads to an image, and the data length
  // stays 0.
  const Case cases[] = {
      {"qm19:val=\"drawing\" qm23:pict=\"rPict\"", 32768},           // "drawing" only in the 2023 namespace
      {"qm23:val=\"drawing\" r:id=\"rData\" qm23:pict=\"rPict\"", 32785},  // its r:id ignored
      {"qm23:val=\"2\" qm23:pict=\"rPict\"", 32785},
      {"qm19:val=\"1\" r:id=\"rData\"", 32777, 38},
      {"qm19:val=\"2\" r:id=\"rData\"", 32768},
      {"qm19:version=\"101\" qm19:val=\"chart\" r:id=\"rData\"", 32768},
      {"qm19:val=\"chart\"", 32768},                                   // neither r:id nor pict
      {"qm19:val=\"chart\" qm19:pict=\"rPict\"", 32768},               // pict in the wrong namespace
      {"qm19:val=\"chart\" r:id=\"rImg\"", 32777},                     // an image is no control data
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    // Each row runs a whole import on a new package, so nothing carries over from the row before.
    ImportRun run(Package(InlinePicture(ControlExtension(c.attributes))));
    const InlineRecord r = FirstInlineRecord(run);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == 32777) {
      // The length field lies at bytes 8 to 11, so the 16-byte control header must be there before
      // it is read.
      ASSERT_GE(r.body.size(), 16u);
      EXPECT_EQ(le::U32(std::span<const std::uint8_t>(r.body), 8), c.dataLength);
    }
  }
}

TEST(HostedControls, DrawingSignatureLines) {
  struct Case {
    const char* attributes;
    std::uint32_t kind;
  };
  // The flag alone decides, spelled as a word or a digit: "on" and "1" give 32792 even without a
  // signer, while "off", "0" or no flag leave a plain picture, whatever signer is named.
  const Case cases[] = {
      {"isSignatureLine=\"off\" suggestedSigner=\"Ann\"", 32768},
      {"isSignatureLine=\"on\" suggestedSigner=\"Ann\"", 32792},
      {"isSignatureLine=\"1\"", 32792},
      {"isSignatureLine=\"0\"", 32768},
      {"suggestedSigner=\"Ann\"", 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    ImportRun run(Package(InlinePicture(SignatureExtension(c.attributes))));
    EXPECT_EQ(FirstInlineRecord(run).kind, c.kind);
  }
}

}  // namespace
}  // namespace ql

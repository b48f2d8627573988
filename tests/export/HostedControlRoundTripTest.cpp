// HostedControlRoundTripTest.cpp - barcode, chart and drawing controls exported from a host
// stream and imported again from the package the export wrote: each record's kind, control
// header, control data and picture come back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DrawingRecordFixture.h"
#include "ExportFixture.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/ImportEntry.h"

namespace ql::test {
namespace {

// The stream the import makes of an exported package, empty when it fails.
Bytes ImportAgain(const Bytes& package) {
  // ImportPackage gets a bare pointer to the package, so the package's length is passed in the
  // parameter block, at offset 234.
  Bytes params(512, 0);
  ::test::Put32(params, 234, static_cast<std::uint32_t>(package.size()));
  // The slot works both ways: it goes in holding 1800, the number StreamSpec writes as its
  // version, and comes back holding the handle of the new stream.
  std::uint64_t slot = 1800;
  const std::uint16_t code = ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, package.data(), &slot, params.data(), 0);
  auto h = reinterpret_cast<QM_HGLOBAL>(static_cast<std::uintptr_t>(slot));
  Bytes out;
  // The code is checked before the handle is used, because after a failure the slot need not hold
  // a handle.
  if (code != 0 || h == nullptr) return out;
  out.resize(platform::GlobalSize(h));
  std::memcpy(out.data(), platform::GlobalLock(h), out.size());
  platform::GlobalUnlock(h);
  // The block belongs to the caller once the import succeeds, so it is freed here after its bytes
  // are copied.
  platform::GlobalFree(h);
  return out;
}

// A control record's body taken apart: control header, data, and the picture's bytes.
struct ControlRecord {
  // The three header values and data keep their defaults for a record of kind 32768, which has no
  // control header.
  std::uint32_t kind = 0;
  std::uint32_t version = 0, headerSize = 0, reserved = 0;
  std::string data;
  Bytes picture;
  std::string fault;  // what did not fit
};

// The object records of the first block's section (version 0 inline, version 1 anchored),
// each taken apart.
std::vector<ControlRecord> Records(Bytes stream, BlockSection section = BlockSection::kObjects) {
  // What goes into each ControlRecord is copied out of the stream, so the results stay valid after
  // the local stream is gone.
  std::vector<ControlRecord> out;
  HostStreamView view;
  ReadHostStream(stream, &view);
  if (view.blocks.Views().empty()) return out;
  const bool v1 = section == BlockSection::kV1Objects;
  const std::size_t header = v1 ? objrec::kV1HeaderSize : objrec::kV0HeaderSize;
  const auto all = view.blocks.Views().at(0)->Records(section);
  // A tail shorter than a record header ends the walk, and so does a body length that runs past
  // the section. Either way the list comes out short, and the callers' size checks catch it.
  for (std::size_t at = 0; at + header <= all.size();) {
    ControlRecord r;
    // The kind is 16 bits wide in an anchored record and 32 bits in an inline one.
    r.kind = v1 ? le::U16(all, at + objrec::kV1Kind) : le::U32(all, at + objrec::kV0Kind);
    const std::size_t length = le::U32(all, at + (v1 ? objrec::kV1BodyLength : objrec::kV0BodyLength));
    at += header;
    // The length is compared with what is left rather than added to at, so a huge value cannot
    // wrap round and pass.
    if (length > all.size() - at) break;
    const auto body = all.subspan(at, length);
    at += length;
    std::size_t picture = 0;
    // Kind 32768 is a picture on its own, so its picture starts at the first byte of the body.
    if (r.kind != 32768) {
      if (body.size() < objrec::kControlHeaderSize) {
        r.fault = "no control header";
      } else {
        r.version = le::U32(body, 0);
        r.headerSize = le::U32(body, 4);
        const std::size_t dataLength = le::U32(body, 8);
        r.reserved = le::U32(body, 12);
        // The header size is tested first because the subtraction after it would wrap if the
        // header were larger than the body.
        if (r.headerSize > body.size() || dataLength > body.size() - r.headerSize) {
          r.fault = "control data past the body";
        } else {
          r.data.assign(body.begin() + r.headerSize, body.begin() + r.headerSize + dataLength);
          // The picture follows the data directly. With a 16-byte header and the 38 bytes of the
          // barcode markup used in the first test, it starts at 54.
          picture = r.headerSize + dataLength;
        }
      }
    }
    // A body that ends with the control data has no picture, which is not a fault; picture just
    // stays empty.
    if (r.fault.empty() && picture < body.size()) {
      const auto p = body.subspan(picture);
      // Too few bytes for a picture header give a total of 0, which the next check turns into a
      // fault.
      const std::size_t total = p.size() >= objrec::kPictureHeaderSize ? le::U32(p, objrec::kPictureLength) : 0;
      // The stored length counts the picture header and the two bytes after it as well as the
      // picture. A length of exactly header plus 2 is accepted and gives an empty picture, and
      // bytes beyond the length are ignored.
      if (total < objrec::kPictureHeaderSize + 2 || total > p.size())
        r.fault = "picture does not fit";
      else
        r.picture.assign(p.begin() + objrec::kPictureHeaderSize + 2, p.begin() + total);
    }
    // A faulty record is kept with its reason, so the count still matches and the test can report
    // what did not fit.
    out.push_back(std::move(r));
  }
  return out;
}

// Version, header size and data length fill the first 12 bytes of the header. The last four stay
// zero and are what the tests read back as reserved.
Bytes ControlData(std::uint32_t version, const std::string& text) {
  return Cat({Rec(16).U32(0, version).U32(4, 16).U32(8, static_cast<std::uint32_t>(text.size())),
              Bytes(text.begin(), text.end())});
}

// The two pictures differ in content and length after the signature, so records that swapped
// pictures would be noticed. The bytes need only survive the trip, not decode as an image.
const Bytes kPng2 = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 5, 6, 7, 8, 9};
const Bytes kPng3 = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 10, 11};

// A rectangle stored as the import stores a shape.
const std::string kStoredShape =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
    "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
    "xmlns:wp=\"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing\">"
    "<wp:wsp><wp:cNvPr id=\"7\" name=\"Box\"/><wp:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
    "<a:ext cx=\"914400\" cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"/></wp:spPr><wp:bodyPr/></wp:wsp>"
    "</w:document>";

TEST(HostedControlRoundTrip, BarcodeChartAndDrawingComeBackFromTheExportedPackage) {
  const std::string barcode = "<barcode xmlns=\"urn:x\" value=\"12345\"/>";
  const std::string chart = "<chart xmlns=\"urn:y\"><series a=\"1 2 3\"/></chart>";
  // Each U+0001 in the text is the place of one inline object, matched by the three records in
  // order. The text is written in pieces because b or c right after \x01 would be read as part of
  // the escape.
  const StreamSpec s = InlineStream(
      u"a\x01" u"b\x01" u"c\x01",
      {InlineRecord(32784, Cat({ControlData(100, barcode), PictureBody(kPng)})),
       InlineRecord(32777, Cat({ControlData(100, chart), PictureBody(kPng2)})),
       InlineRecord(32785, Cat({ControlData(100, kStoredShape), PictureBody(kPng3)}))},
      {Extension(1, 1440, 720), Extension(2, 1440, 720), Extension(3, 1440, 720)}, {u"Code", u"Sales", u"Box"});
  const ExportResult exported = ExportToMemory(s.Build());
  ASSERT_EQ(exported.code, 0);
  const std::string& body = exported.Part("word/document.xml");
  // This stops the test at the export if a control was not written, so that a failure further down
  // points to the import.
  ASSERT_EQ(Count(body, "<qm19:NetPanel"), 3u) << body;

  const std::vector<ControlRecord> back = Records(ImportAgain(exported.package));
  // An assertion that stops the test, because the loop below indexes three entries.
  ASSERT_EQ(back.size(), 3u) << body;
  struct Want {
    std::uint32_t kind;
    const std::string* data;  // null: a stored drawing, read again from its markup
    const Bytes* picture;
  };
  // The barcode and chart must come back byte for byte. The drawing has no expected data here
  // because the import writes its document anew from the shape's markup, so its text may differ
  // from kStoredShape.
  const Want want[] = {{32784, &barcode, &kPng}, {32777, &chart, &kPng2}, {32785, nullptr, &kPng3}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const ControlRecord& r = back[i];
    EXPECT_EQ(r.fault, "");
    EXPECT_EQ(r.kind, want[i].kind);
    EXPECT_EQ(r.version, 100u);
    EXPECT_EQ(r.headerSize, objrec::kControlHeaderSize);
    EXPECT_EQ(r.reserved, 0u);
    EXPECT_EQ(r.picture, *want[i].picture);
    if (want[i].data != nullptr) { EXPECT_EQ(r.data, *want[i].data) << "the custom XML part's bytes, unchanged"; }
  }
  // The drawing's data is the stored document the import writes of the re-emitted shape.
  const std::string& stored = back[2].data;
  // Attributes are looked for one at a time, so their order and the markup around them do not
  // matter. The size 914400 by 457200 is in EMU, one inch by half an inch, as in kStoredShape.
  EXPECT_NE(stored.find("<wp:wsp"), std::string::npos) << stored;
  EXPECT_NE(stored.find("prst=\"rect\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("cx=\"914400\""), std::string::npos) << stored;
  EXPECT_NE(stored.find("cy=\"457200\""), std::string::npos) << stored;
}

TEST(HostedControlRoundTrip, AnchoredControlsComeBackAnchoredWithTheirData) {
  const std::string barcode = "<barcode xmlns=\"urn:x\" value=\"987\"/>";
  const std::string chart = "<chart xmlns=\"urn:y\"/>";
  // Unlike the inline stream, the text has no U+0001; the objects are tied to it by their anchored
  // records instead.
  const StreamSpec s = AnchoredStream(
      u"abc", {AnchoredRecord(1, Cat({ControlData(100, barcode), PictureBody(kPng)}), 0, 0, 3, 32784),
               AnchoredRecord(2, Cat({ControlData(100, chart), PictureBody(kPng2)}), 0, 0, 3, 32777),
               AnchoredRecord(3, Cat({ControlData(100, kStoredShape), PictureBody(kPng3)}), 0, 0, 3, 32785)});
  const ExportResult exported = ExportToMemory(s.Build());
  ASSERT_EQ(exported.code, 0);
  const std::string& body = exported.Part("word/document.xml");
  // Both counts are needed: three anchors show that no control fell back to an inline one, and
  // three NetPanel elements show that they were written as controls rather than plain pictures.
  ASSERT_EQ(Count(body, "<wp:anchor"), 3u) << body;
  ASSERT_EQ(Count(body, "<qm19:NetPanel"), 3u) << body;
  // Reading the anchored section means a control that came back inline would be missing from the
  // list and fail the count.
  const std::vector<ControlRecord> back = Records(ImportAgain(exported.package), BlockSection::kV1Objects);
  ASSERT_EQ(back.size(), 3u);
  const std::uint32_t kinds[] = {32784, 32777, 32785};
  const Bytes* pictures[] = {&kPng, &kPng2, &kPng3};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back[i].fault, "");
    EXPECT_EQ(back[i].kind, kinds[i]) << "the record takes its frame's kind";
    EXPECT_EQ(back[i].version, 100u);
    EXPECT_EQ(back[i].picture, *pictures[i]);
  }
  EXPECT_EQ(back[0].data, barcode);
  EXPECT_EQ(back[1].data, chart);
  // As in the inline test, the drawing's markup is written anew, so it is searched for the shape
  // instead of compared whole.
  EXPECT_NE(back[2].data.find("<wp:wsp"), std::string::npos) << back[2].data;
}

// The import reads only controls of version 100 (another version's data may not be what it
// knows): a control exported with version 101 comes back as its picture alone.
TEST(HostedControlRoundTrip, AnotherVersionComesBackAsItsPicture) {
  const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32784, Cat({ControlData(101, "<b/>"), PictureBody(kPng)}))},
                                    {Extension(1, 1440, 720)}, {u"Code"});
  const ExportResult exported = ExportToMemory(s.Build());
  ASSERT_EQ(exported.code, 0);
  // The export passes the version through as it stands, so the loss of the control happens on the
  // import side.
  EXPECT_EQ(Attribute(exported.Part("word/document.xml"), "qm19:NetPanel", "qm19:version"), "101");
  const std::vector<ControlRecord> back = Records(ImportAgain(exported.package));
  ASSERT_EQ(back.size(), 1u);
  // With kind 32768, Records takes the whole body as the picture, so a control header or data left
  // in front of it would show as a fault or a wrong picture.
  EXPECT_EQ(back[0].kind, 32768u);
  EXPECT_EQ(back[0].picture, kPng);
}

}  // namespace
}  // namespace ql::test

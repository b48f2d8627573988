// EmbeddedObjectImportTest.cpp - w:object through the whole import: an embedded object whose
// storage can be read becomes an OLE item with a metafile presentation of its picture where
// one can be made, and stays the picture it shows otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"
#include "import/drawing/EmbeddedObjects.h"
#include "import/drawing/HostObjectRecordWriter.h"
#include "platform/OleItem.h"
#include "support/CompoundFileWriter.h"
#include "support/PngWriter.h"

namespace ql {
namespace {

using ::test::Bytes;
using test::PackageBuilder;
using namespace objrec;

// Shared by the compound files built in this test, both the readable ones from Storage and the one
// whose sector chain is made to loop.
const std::uint8_t kEquationClass[16] = {0x02, 0xCE, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
// PlaceableWmf appends these bytes behind its header, and the kSameMetafile case expects exactly
// them back, so the importer has to drop the header and copy the rest untouched.
const Bytes kMetafile = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
constexpr const char* kOleType = "application/vnd.openxmlformats-officedocument.oleObject";

// Built from the iterator pair rather than from a C string, so zero bytes inside a binary part
// survive the conversion.
std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// `native` marks the storage, so a test with several objects can tell which one ended up in which
// record. "Big" holds 5000 bytes, above the 4096-byte cutoff of the compound file format, so a
// rewritten storage is checked with both a small and a large stream.
Bytes Storage(const std::string& native = "equation") {
  return ::test::CompoundFile(kEquationClass, {{"\001CompObj", ::test::CompObjStream("Equation.3")},
                                             {"Equation Native", Bytes(native.begin(), native.end())},
                                             {"Big", Bytes(5000, 3)}});
}

// The 22-byte placeable header holds the key, a bounding box of 1440 by 720 units at 1440 units
// per inch (1 x 0.5 inch, the size Drawing shows), and a checksum. The checksum is the XOR of the
// ten words before it: the two 1440 words cancel out, leaving 0xCDD7 ^ 0x9AC6 ^ 0x02D0 = 0x55C1.
// It has to be computed after the other fields are set.
Bytes PlaceableWmf() {
  Bytes b(22, 0);
  le::PutU32(b, 0, 0x9AC6CDD7);
  le::PutU16(b, 10, 1440);
  le::PutU16(b, 12, 720);
  le::PutU16(b, 14, 1440);
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= le::U16(b, i);
  le::PutU16(b, 20, sum);
  b.insert(b.end(), kMetafile.begin(), kMetafile.end());
  return b;
}

// Just the marks of an EMF header: record type 1, record size 88 and the signature at offset 40.
// There is no drawing behind it, since the test expects no presentation from it.
Bytes Emf() {
  Bytes b(100, 0);
  le::PutU32(b, 0, 1);
  le::PutU32(b, 4, 88);
  le::PutU32(b, 40, 0x464D4520);
  return b;
}

// The picture of an object: inline, 1 x 0.5 inch, drawing id `id`, its image `rel`.
std::string Drawing(int id, const std::string& rel = "rImg") {
  // The docPr id is the key an object description is paired by, so it has to equal the shapeId
  // passed to Embed. The extent of 914400 x 457200 EMU is 1440 x 720 twips at 635 EMU to the twip.
  return "<w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">"
         "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"" + std::to_string(id) + "\" name=\"Object " +
         std::to_string(id) + "\"/><a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
         "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
         "<pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"" + rel +
         "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>";
}

std::string Embed(int shapeId, const std::string& rel = "rOle", const std::string& aspect = "content") {
  // `rel` names the embedded part and `shapeId` the picture. Either can be pointed elsewhere to
  // test a wrong relationship or a description that has to wait for its picture.
  return "<w:objectEmbed w:drawAspect=\"" + aspect + "\" r:id=\"" + rel + "\" w:progId=\"Equation.3\" w:shapeId=\"" +
         std::to_string(shapeId) + "\" w:fieldCodes=\"\"/>";
}

// The origin size of 2880 x 1440 twips is deliberately twice the extent in Drawing, so a
// presentation size shows which of the two was used.
std::string Object(const std::string& content) {
  return "<w:r><w:object w:dxaOrig=\"2880\" w:dyaOrig=\"1440\">" + content + "</w:object></w:r>";
}

struct Picture {
  std::string name, type;
  Bytes bytes;
};
// Width and height differ, so a test reading them back from the metafile notices if they are
// swapped.
const Picture kPng{"media/image1.png", "image/png", ::test::MakePng(4, 2)};

// Both parts are added whatever `runs` refers to, under the relationship ids rImg and rOle. Tests
// with more objects push further parts onto the returned builder before importing it.
PackageBuilder Document(const std::string& runs, const Picture& picture, const Bytes& storage) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>ab</w:t></w:r>" + runs + "</w:p>";
  p.parts.push_back({picture.name, "image", "rImg", Text(picture.bytes), picture.type});
  p.parts.push_back({"embeddings/oleObject1.bin", "oleObject", "rOle", Text(storage), kOleType});
  return p;
}

// Runs the import with the host options given.
struct Imported {
  // The importer is given the addresses of the package block and of `slot`, and the stream is
  // taken from `slot` once Run has finished. Members are constructed in declaration order, so
  // `slot` and `block` have to stay declared ahead of `importer`.
  Imported(const PackageBuilder& p, std::uint32_t options = 0)
      : block(p.Build()),
        importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                 reinterpret_cast<std::uintptr_t>(&slot), 0, 0) {
    // Added to whatever the constructor set, and before Run so that the whole import sees the
    // options.
    importer.m_options |= options;
    importer.Run();
    stream = test::TakeStream(slot);
    ReadHostStream(stream, &view);
  }
  // The version-0 records of the body's first block.
  std::vector<std::span<std::uint8_t>> Records() {
    // Records lie back to back, each a fixed header followed by as many body bytes as the header
    // states. The spans returned point into the view, so they are usable only while this Imported
    // lives.
    std::vector<std::span<std::uint8_t>> out;
    auto all = view.blocks.Views().at(0)->Records(BlockSection::kObjects);
    while (all.size() >= kV0HeaderSize) {
      const std::size_t n = kV0HeaderSize + le::U32(all, kV0BodyLength);
      // A length that runs past the section ends the walk. The cut record is left out, and the
      // count checked by the caller then fails.
      if (n > all.size()) break;
      out.push_back(all.first(n));
      all = all.subspan(n);
    }
    return out;
  }
  std::uint64_t slot = 1800;
  test::HostBlock block;
  CWpxImporter importer;
  std::vector<std::uint8_t> stream;
  HostStreamView view;
};

// Fits version-0 records only, because it skips kV0HeaderSize. The result is a copy of the storage
// bytes that follow the fixed fields of the body.
Bytes StorageOf(std::span<const std::uint8_t> record) {
  const auto body = record.subspan(kV0HeaderSize);
  const std::uint32_t s = le::U32(body, kOleStorageLength);
  return Bytes(body.begin() + kOleStorage, body.begin() + kOleStorage + s);
}

// All four pictures give an OLE item; only the presentation differs. A PNG is turned into a
// metafile, a WMF is reused without its placeable header, and for JPEG and EMF the storage is
// written as it came.
TEST(EmbeddedObjectImport, PresentationFollowsThePicture) {
  enum Shown { kFromPng, kSameMetafile, kNone };
  struct Case {
    const char* what;
    Picture picture;
    Shown shown;
  };
  const Case cases[] = {
      {"PNG", kPng, kFromPng},
      {"WMF behind its placeable header", {"media/image1.wmf", "image/x-wmf", PlaceableWmf()}, kSameMetafile},
      {"JPEG", {"media/image1.jpeg", "image/jpeg", Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}}, kNone},
      {"EMF (no host device context, and never here)", {"media/image1.emf", "image/x-emf", Emf()}, kNone},
  };
  const Bytes storage = Storage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Imported run(Document(Object(Drawing(5) + Embed(5)), c.picture, storage));
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 1u);
    const auto record = records[0];
    EXPECT_EQ(le::U32(record, kV0Kind), kKindOle);
    EXPECT_EQ(le::U16(record, kV0Flags), kRecordOle);
    const auto body = record.subspan(kV0HeaderSize);
    // Exactly ten characters are compared, the length of the class name, so nothing is assumed
    // about a terminator after it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data() + kOleClassName), 10), "CQmobjItem");
    EXPECT_EQ(le::U32(body, kOleItemNumber), 1u);
    const Bytes written = StorageOf(record);
    // Equality of the whole file is required here: with no presentation to add, the storage must
    // not even be rewritten in another layout.
    if (c.shown == kNone) {
      EXPECT_EQ(written, storage);  // unchanged
      continue;
    }
    ::test::CompoundContents before, after;
    ASSERT_TRUE(::test::ReadCompoundFile(storage, before));
    ASSERT_TRUE(::test::ReadCompoundFile(written, after));
    // Adding the presentation must not cost the object its own data. A stream lost on the way
    // reads as empty in `after` and so fails the comparison.
    for (const auto& [path, data] : before.streams) EXPECT_EQ(after.streams[path], data) << path;
    const Bytes& pres = after.streams["\002OlePres000"];
    // The metafile starts behind 40 bytes of header. A missing presentation stream reads as empty
    // and stops the test here, before the fields are read.
    ASSERT_GE(pres.size(), 40u);
    EXPECT_EQ(le::U32(pres, 4), 3u);    // CF_METAFILEPICT
    EXPECT_EQ(le::U32(pres, 12), 1u);   // content
    EXPECT_EQ(le::U32(pres, 28), 2540u);  // 1440 twips in 0.01 mm
    // 720 twips, the height of the drawing. The 1440 twips of w:dyaOrig would give 2540, so for a
    // DrawingML picture the drawing's extent counts and not the object's origin size.
    EXPECT_EQ(le::U32(pres, 32), 1270u);
    const Bytes metafile(pres.begin() + 40, pres.end());
    if (c.shown == kSameMetafile) {
      EXPECT_EQ(metafile, kMetafile);
    } else {
      // SetWindowExt of the PNG's pixel size.
      bool found = false;
      // Records follow the 18-byte metafile header, and each starts with its size in 16-bit words,
      // hence the doubling: a SetWindowExt record of 5 words moves `at` by 10. A size of zero ends
      // the loop, which would otherwise stay in place, and the bound of 10 bytes covers the reads
      // up to at + 8.
      for (std::size_t at = 18; at + 10 <= metafile.size() && le::U32(metafile, at) != 0;
           at += 2 * std::size_t(le::U32(metafile, at))) {
        if (le::U16(metafile, at + 4) != 0x020C) continue;
        found = true;
        // The record stores the height first and then the width, so the 4 x 2 picture reads as 2,
        // 4.
        EXPECT_EQ(le::U16(metafile, at + 6), 2);
        EXPECT_EQ(le::U16(metafile, at + 8), 4);
      }
      // Without this a metafile that has no SetWindowExt at all would pass, as the checks in the
      // loop would never run.
      EXPECT_TRUE(found);
    }
  }
}

// An object that is refused must still leave one record, an ordinary picture with no OLE flag. The
// cases cover a bad storage, an icon aspect, a wrong relationship type and the host option that
// turns OLE objects off.
TEST(EmbeddedObjectImport, ObjectsThatCannotBeReadStayTheirPicture) {
  // It carries the right signature but ends where the 512-byte header of a compound file ends, so
  // there is no sector to read.
  Bytes small(512, 0);
  const std::uint8_t signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(signature, signature + 8, small.begin());
  // The stream needs more than one sector. Linking its second sector back to the first makes the
  // chain start, start + 1, start and so on, which a reader must give up on rather than follow
  // forever.
  Bytes looped = ::test::CompoundFile(kEquationClass, {{"Equation Native", Bytes(5000, 7)}});
  const std::uint32_t start = ::test::StartSector(looped, "Equation Native");
  ::test::SetFatLink(looped, start + 1, start);
  // This picture yields a presentation when the storage is sound, so in the looped case the
  // storage alone is the reason for the fallback.
  const Picture wmf{"media/image1.wmf", "image/x-wmf", PlaceableWmf()};
  struct Case {
    const char* what;
    std::string runs;
    Picture picture;
    Bytes storage;
    std::uint32_t options;
  };
  const Case cases[] = {
      {"an embedding of 512 bytes", Object(Drawing(5) + Embed(5)), kPng, small, 0},
      {"an embedded package, not a compound file", Object(Drawing(5) + Embed(5)), kPng, Bytes(2000, 'P'), 0},
      {"drawAspect icon", Object(Drawing(5) + Embed(5, "rOle", "icon")), kPng, Storage(), 0},
      {"a relationship that is no OLE object's", Object(Drawing(5) + Embed(5, "rImg")), kPng, Storage(), 0},
      {"host option 0x10000", Object(Drawing(5) + Embed(5)), kPng, Storage(), kOptionNoOleObjects},
      {"a storage whose FAT chain loops, with a WMF picture", Object(Drawing(5) + Embed(5)), wmf, looped, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Imported run(Document(c.runs, c.picture, c.storage), c.options);
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(le::U32(records[0], kV0Kind), kKindPicture);
    EXPECT_EQ(le::U16(records[0], kV0Flags), 0);
  }
}

// The middle object has its description ahead of its picture, so pairing has to work in either
// order. Each storage holds a different native text, which exposes an object paired with the wrong
// picture.
TEST(EmbeddedObjectImport, ItemsAreNumberedInWriteOrderAndPairedByShapeId) {
  PackageBuilder p = Document(Object(Drawing(5) + Embed(5)) + Object(Embed(6, "rOle2") + Drawing(6)) +
                                  Object(Drawing(7) + Embed(7, "rOle3")),
                              kPng, Storage("first"));
  p.parts.push_back({"embeddings/oleObject2.bin", "oleObject", "rOle2", Text(Storage("second")), kOleType});
  p.parts.push_back({"embeddings/oleObject3.bin", "oleObject", "rOle3", Text(Storage("third")), kOleType});
  Imported run(p);
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 3u);
  const char* natives[] = {"first", "second", "third"};
  for (std::uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(le::U32(records[i], kV0Kind), kKindOle);
    // Given as a number to pin the value in the stream, where the first test compares with the
    // named constant.
    EXPECT_EQ(le::U16(records[i], kV0Flags), 0x4000);
    EXPECT_EQ(le::U32(records[i].subspan(kV0HeaderSize), kOleItemNumber), i + 1);
    ::test::CompoundContents contents;
    ASSERT_TRUE(::test::ReadCompoundFile(StorageOf(records[i]), contents));
    EXPECT_EQ(Text(contents.streams["Equation Native"]), natives[i]);
  }
  // A description left here would mean that it never met its picture.
  EXPECT_TRUE(run.importer.m_pendingOleObjects.empty());
}

// An anchored picture is written as a version-2 object record of the stream instead of a version-0
// record in a text block. Its header has another size and a 16-bit kind, but the OLE body behind
// it is read with the same offsets.
TEST(EmbeddedObjectImport, AnAnchoredPictureIsPairedThroughTheStorysFrames) {
  const std::string anchored =
      "<w:drawing><wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" relativeHeight=\"1\" behindDoc=\"0\" "
      "locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
      "<wp:positionH relativeFrom=\"page\"><wp:posOffset>457200</wp:posOffset></wp:positionH>"
      "<wp:positionV relativeFrom=\"page\"><wp:posOffset>914400</wp:posOffset></wp:positionV>"
      "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:wrapNone/><wp:docPr id=\"8\" name=\"Anchored\"/>"
      "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
      "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
      "<pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rImg\"/>"
      "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:anchor></w:drawing>";
  Imported run(Document(Object(anchored + Embed(8)), kPng, Storage()));
  ASSERT_EQ(run.view.objects.size(), 1u);
  const auto record = run.view.objects[0];
  EXPECT_EQ(le::U16(record, kV2Kind), kKindOle);
  const auto body = record.subspan(kV2HeaderSize);
  EXPECT_EQ(le::U32(body, kOleItemNumber), 1u);
  ::test::CompoundContents contents;
  const Bytes storage(body.begin() + kOleStorage, body.begin() + kOleStorage + le::U32(body, kOleStorageLength));
  ASSERT_TRUE(::test::ReadCompoundFile(storage, contents));
  // The presentation is made for anchored pictures as well, not only for inline ones.
  EXPECT_TRUE(contents.streams.count("\002OlePres000"));
  EXPECT_TRUE(run.importer.m_pendingOleObjects.empty());
}

// A VML object: the picture shape `name` and its o:OLEObject naming `shapeId`.
std::string VmlObject(const std::string& origins, const std::string& name, const std::string& shapeId,
                      const std::string& aspect = "Content") {
  // The pairing key is the shape's id attribute, matched with ShapeID as text. The style size of
  // 72 x 36 pt is 1440 x 720 twips, half the origin size most cases pass, so the two can be told
  // apart.
  return "<w:r><w:object " + origins + ">"
         "<v:shapetype xmlns:v=\"urn:schemas-microsoft-com:vml\" id=\"_x0000_t75\" coordsize=\"21600,21600\"/>"
         "<v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" id=\"" +
         name + "\" type=\"#_x0000_t75\" style=\"width:72pt;height:36pt\" o:ole=\"\"><v:imagedata r:id=\"rImg\" "
         "o:title=\"\"/></v:shape><o:OLEObject xmlns:o=\"urn:schemas-microsoft-com:office:office\" Type=\"Embed\" "
         "ProgID=\"Equation.3\" ShapeID=\"" + shapeId + "\" DrawAspect=\"" + aspect +
         "\" ObjectID=\"_1\" r:id=\"rOle\"/></w:object></w:r>";
}

// With both origins present the object's size wins over the shape's: 2880 twips * 2540 / 1440 =
// 5080 hundredths of a millimetre. If one is missing, both dimensions come from the shape, 72 pt
// giving 2540. A ShapeID naming another shape, or the Icon aspect, leaves a plain picture.
TEST(EmbeddedObjectImport, VmlObjectsArePairedByNameAndTakeTheObjectsSize) {
  struct Case {
    const char* what;
    std::string runs;
    bool ole;
    std::uint32_t xExt, yExt;
  };
  const Case cases[] = {
      {"dxaOrig in twips", VmlObject("w:dxaOrig=\"2880\" w:dyaOrig=\"1440\"", "_x0000_i1025", "_x0000_i1025"), true,
       5080, 2540},
      {"dxaOrig as a measure", VmlObject("w:dxaOrig=\"2in\" w:dyaOrig=\"1in\"", "_x0000_i1025", "_x0000_i1025"), true,
       5080, 2540},
      {"no dyaOrig: the shape's size", VmlObject("w:dxaOrig=\"2880\"", "_x0000_i1025", "_x0000_i1025"), true, 2540, 1270},
      {"another shape's name", VmlObject("w:dxaOrig=\"2880\" w:dyaOrig=\"1440\"", "_x0000_i1025", "_x0000_i1026"),
       false, 0, 0},
      {"Icon", VmlObject("w:dxaOrig=\"2880\" w:dyaOrig=\"1440\"", "_x0000_i1025", "_x0000_i1025", "Icon"), false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Imported run(Document(c.runs, kPng, Storage()));
    const auto records = run.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(le::U32(records[0], kV0Kind), c.ole ? kKindOle : kKindPicture);
    if (!c.ole) continue;
    ::test::CompoundContents contents;
    ASSERT_TRUE(::test::ReadCompoundFile(StorageOf(records[0]), contents));
    const Bytes& pres = contents.streams["\002OlePres000"];
    ASSERT_GE(pres.size(), 40u);
    EXPECT_EQ(le::U32(pres, 28), c.xExt);
    EXPECT_EQ(le::U32(pres, 32), c.yExt);
  }
}

// Equal ids do not overwrite one another: each picture takes the oldest description still waiting.
// Taking the newest would put "second" in the first record.
TEST(EmbeddedObjectImport, PendingObjectsOfOneShapeIdArePairedInReadingOrder) {
  // Two descriptions wait (their own w:object has no picture), then two pictures of that id.
  PackageBuilder p = Document(Object(Embed(5)) + Object(Embed(5, "rOle2")) + "<w:r>" + Drawing(5) + "</w:r><w:r>" +
                                  Drawing(5) + "</w:r>",
                              kPng, Storage("first"));
  p.parts.push_back({"embeddings/oleObject2.bin", "oleObject", "rOle2", Text(Storage("second")), kOleType});
  Imported run(p);
  const auto records = run.Records();
  ASSERT_EQ(records.size(), 2u);
  const char* natives[] = {"first", "second"};
  for (std::size_t i = 0; i < 2; ++i) {
    ::test::CompoundContents contents;
    ASSERT_TRUE(::test::ReadCompoundFile(StorageOf(records[i]), contents));
    EXPECT_EQ(Text(contents.streams["Equation Native"]), natives[i]);
  }
}

// The first size query has side effects: it builds the OLE storage, turns the payload's kind from
// picture to OLE and puts the storage in pictureData. Later queries must return the same size from
// that result.
TEST(EmbeddedObjectImport, SizeQueriesAnswerTheSameWithoutBuildingAgain) {
  // The empty run list leaves no object in the body; the import only supplies an importer whose
  // package holds the two parts named below.
  Imported run(Document("", kPng, Storage()));
  CObject payload;
  payload.kind = kKindPicture;
  payload.imageKind = 63;
  payload.partName = u"/word/media/image1.png";
  // Only the length is set, with no bytes attached.
  payload.pictureData = {nullptr, static_cast<std::uint32_t>(kPng.bytes.size())};
  payload.width = 1440;
  payload.height = 720;
  payload.oleObject = MakeOleObject(1);
  payload.oleObject->partName = u"/word/embeddings/oleObject1.bin";
  const std::uint32_t first = HostObjectRecordSize(run.importer, payload, 0);
  ASSERT_GT(first, kV0HeaderSize + kOleArchiveOverhead);
  EXPECT_EQ(payload.kind, kKindOle);
  // Kept to compare with after the second query, where an unchanged pointer shows that the storage
  // was kept.
  const std::uint8_t* storage = payload.pictureData.data;
  EXPECT_EQ(HostObjectRecordSize(run.importer, payload, 0), first);
  EXPECT_EQ(payload.pictureData.data, storage);  // not built again
  // pictureData now describes the built storage and no longer the PNG, so the record size is the
  // header, the fixed OLE overhead and the storage.
  EXPECT_EQ(first, kV0HeaderSize + kOleArchiveOverhead + payload.pictureData.length);
}

TEST(EmbeddedObjectImport, ObjectSizeComesFromBothOriginsInWordNamespaces) {
  struct Case {
    const char* attributes;
    bool strict;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"w:dxaOrig=\"1440\" w:dyaOrig=\"720\"", false, 1440, 720},
      {"w:dxaOrig=\"1in\" w:dyaOrig=\"0.5in\"", false, 1440, 720},
      {"w:dxaOrig=\"1440\" w:dyaOrig=\"720\"", true, 1440, 720},
      {"w:dxaOrig=\"1440\"", false, 1440, 0},  // no height: the next payload takes no size
      {"o:dxaOrig=\"1440\" o:dyaOrig=\"720\"", false, 0, 0},
      {"w:dxaOrig=\"-1\" w:dyaOrig=\"wide\"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    CWpxImporter importer;
    // Values no case expects, so an expected zero proves that the handler reset the field instead
    // of leaving it alone.
    importer.m_pendingObjectSize[0] = importer.m_pendingObjectSize[1] = 99;
    // The handler runs on a lone element that also ends within the walk, which is why the checks
    // below see the state after the element has closed.
    test::WalkFragment(importer, std::string("<w:object ") + c.attributes + "/>", BeginEmbeddedObject, c.strict);
    EXPECT_EQ(importer.m_pendingObjectSize[0], c.width);
    EXPECT_EQ(importer.m_pendingObjectSize[1], c.height);
    EXPECT_EQ(importer.m_stateFlags & kStateInsideObject, 0u);  // cleared at the element's end
    EXPECT_FALSE(importer.m_vmlInsideObject);
  }
}

// A bare number is taken as twips, even one as large as 914400, while units are converted: 72 pt *
// 20 and 2.54 cm both give 1440. Negative sizes, text without a number, an empty string and values
// beyond 32 bits are refused.
TEST(EmbeddedObjectImport, ObjectOriginsAndAspects) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t twips;
  };
  const Case origins[] = {
      {"1440", true, 1440}, {"+1440", true, 1440}, {"1in", true, 1440}, {"72pt", true, 1440}, {"2.54cm", true, 1440},
      {"914400", true, 914400}, {"-5", false, 0}, {"-1in", false, 0}, {"abc", false, 0}, {"", false, 0},
      {"99999999999", false, 0},
  };
  for (const Case& c : origins) {
    SCOPED_TRACE(c.text);
    // Widens the text one character at a time, which is enough because the cases are plain ASCII.
    std::u16string text(c.text, c.text + std::char_traits<char>::length(c.text));
    std::uint32_t twips = 0;
    EXPECT_EQ(ParseObjectOrigin(text, twips), c.ok);
    if (c.ok) { EXPECT_EQ(twips, c.twips); }
  }
  EXPECT_EQ(DrawAspectIndex(u"content"), 0);
  EXPECT_EQ(DrawAspectIndex(u"icon"), 1);
  // The match is case-sensitive and -1 means no known aspect. VML objects spell it "Content" and
  // are still imported as OLE items above, so that spelling is accepted there but not by this
  // function.
  EXPECT_EQ(DrawAspectIndex(u"Content"), -1);
}

}  // namespace
}  // namespace ql

// DrawingExportTest.cpp - the host's objects in an export: records collected from blocks,
// object tables and header lists, with their lengths checked; picture parts, links,
// placeholders and control data; w:drawing inline and anchored; relative heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "DrawingRecordFixture.h"
#include "ExportFixture.h"
#include "export/core/CWpxExporter.h"
#include "export/drawing/MediaParts.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/Objects.h"
#include "export/drawing/ZOrder.h"
#include "export/drawing/VmlWriter.h"
#include "frame/CSharedBuffer.h"
#include "hostdoc/Metafiles.h"
#include "hostdoc/PlaceholderPng.h"
#include "platform/Crypto.h"
#include "platform/OleItem.h"
#include "support/CompoundFileWriter.h"
#include "package/CWpxPackage.h"
#include "package/generated/PackageTables.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::Rec;
using ::test::U16Text;

// Follows one picture from its record through the package: the media part holds the picture bytes,
// the blip holds an id, and the document's relationships lead from that id to the part. The sizes
// given are twips, and at 635 EMU to the twip 1440 becomes 914400 and 720 becomes 457200.
TEST(DrawingExport, InlinePictureBecomesPartRelationshipAndInlineDrawing) {
  // The character 1 is the mark at which a record is placed. The literal is split because a hex
  // escape takes every hex digit that follows, so "\x01b" would be the single character 0x1B. The
  // 1 and the 2 in the extension pick the name and the description out of the string list,
  // counting from one.
  const StreamSpec s = InlineStream(u"a\x01" u"b", {InlineRecord(32768, PictureBody(kPng))}, {Extension(1, 1440, 720, 2)},
                                    {u"Logo", u"A logo"});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(r.Part("word/media/image0001.png"), std::string(kPng.begin(), kPng.end()));
  const std::string& rels = r.Part("word/_rels/document.xml.rels");
  const std::string id = Attribute(body, "a:blip", "r:embed");
  // rfind with start 0 can match only at the front, so a result of 0 means that the id begins with
  // rId.
  EXPECT_EQ(id.rfind("rId", 0), 0u) << body;
  // The id read from the blip is what is looked up here, so the test doesn't depend on the number
  // the exporter gives out.
  EXPECT_NE(rels.find("Id=\"" + id + "\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("media/image0001.png"), std::string::npos) << rels;
  EXPECT_NE(r.Part("[Content_Types].xml").find("image/png"), std::string::npos);
  // The drawing stands between the two letters, in a run of its own.
  const std::size_t a = body.find(">a</w:t>"), drawing = body.find("<w:drawing>"), b = body.find(">b</w:t>");
  // This has to be an assertion: npos is the largest size_t, so without a drawing the comparison
  // of a with it would still hold.
  ASSERT_NE(drawing, std::string::npos) << body;
  EXPECT_LT(a, drawing);
  EXPECT_LT(drawing, b);
  EXPECT_EQ(Attribute(body, "wp:inline", "distT"), "0");
  EXPECT_EQ(Attribute(body, "wp:extent", "cx"), "914400");
  EXPECT_EQ(Attribute(body, "wp:extent", "cy"), "457200");
  EXPECT_EQ(Attribute(body, "wp:docPr", "name"), "Logo");
  EXPECT_EQ(Attribute(body, "wp:docPr", "descr"), "A logo");
  EXPECT_EQ(Attribute(body, "a:graphicData", "uri"), "http://schemas.openxmlformats.org/drawingml/2006/picture");
  EXPECT_EQ(Attribute(body, "a:prstGeom", "prst"), "rect");
  EXPECT_EQ(Count(body, "<wp:anchor"), 0u);
}

// One size with its two scales. Width and height are in twips and the scales in percent; the
// expected values are text because they are compared with attribute values.
struct ExtentCase {
  std::uint32_t width, height;
  std::uint16_t scaleX, scaleY;
  const char* cx;
  const char* cy;
};

TEST(DrawingExport, ExtentIsTheScaledSizeInEmuAndNeverZero) {
  // The first row halves both sides: 1440 at 50 percent is 720 twips, or 457200 EMU. A scale of 0
  // counts as 100 percent, as the second row shows. The third scales each side on its own, 720 at
  // 200 percent giving 914400. A width of 0 comes out as 635, which is one twip.
  const ExtentCase cases[] = {
      {1440, 720, 50, 50, "457200", "228600"},
      {1440, 720, 0, 0, "914400", "457200"},
      {1440, 720, 100, 200, "914400", "914400"},
      {0, 720, 100, 100, "635", "457200"},
  };
  for (const ExtentCase& c : cases) {
    const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32768, PictureBody(kPng), c.scaleX, c.scaleY)},
                                      {Extension(0, c.width, c.height)});
    const ExportResult r = ExportToMemory(s.Build());
    ASSERT_EQ(r.code, 0);
    const std::string& body = r.Part("word/document.xml");
    EXPECT_EQ(Attribute(body, "wp:extent", "cx"), c.cx) << c.width << " at " << c.scaleX;
    EXPECT_EQ(Attribute(body, "wp:extent", "cy"), c.cy) << c.height << " at " << c.scaleY;
    // The picture's own a:ext must agree with the wp:extent around it, so both have to take the
    // scaled size and not the stored one.
    EXPECT_EQ(Attribute(body, "a:ext", "cx"), c.cx);
  }
}

// The record carries 10 and 20 percent as its two scales and then gets 50 at offset 14 of its
// header. Had either of the two been used, 1440 would have come out as 91440 or 182880 EMU; the
// expected 457200 on both sides is 50 percent of 1440 twips.
TEST(DrawingExport, UniformScaleOfTheHeaderWinsOverBothScales) {
  Bytes record = InlineRecord(32768, PictureBody(kPng), 10, 20);
  ::test::Put16(record, 14, 50);
  const StreamSpec s = InlineStream(u"\x01", {record}, {Extension(0, 1440, 1440)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Attribute(r.Part("word/document.xml"), "wp:extent", "cx"), "457200");
  EXPECT_EQ(Attribute(r.Part("word/document.xml"), "wp:extent", "cy"), "457200");
}

TEST(DrawingExport, LocksAndNamesOfPictures) {
  // Unnamed and duplicate names get generated ones; locks go to a:picLocks.
  const StreamSpec s = InlineStream(u"\x01\x01\x01",
                                    {InlineRecord(32768, PictureBody(kPng), 100, 100, 0x100),
                                     InlineRecord(32768, PictureBody(kPng), 100, 100, 0x200),
                                     InlineRecord(32768, PictureBody(kPng))},
                                    {Extension(1, 100, 100), Extension(1, 100, 100), Extension(0, 100, 100)}, {u"Pic"});
  // The first two records both ask for string 1, "Pic", and the third for no string. The first
  // keeps the name, the second gets a generated one because the name is taken, and the third gets
  // one because it has none.
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Count(body, "<w:drawing>"), 3u);
  std::vector<std::string> names, ids;
  // Each search starts one character after the last hit, which moves on to the next docPr. The
  // same position is handed to Attribute so that name and id are read from that tag and not from
  // the first in the body.
  for (std::size_t at = body.find("<wp:docPr"); at != std::string::npos; at = body.find("<wp:docPr", at + 1)) {
    names.push_back(Attribute(body, "wp:docPr", "name", at));
    ids.push_back(Attribute(body, "wp:docPr", "id", at));
  }
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], "Pic");
  EXPECT_EQ(names[1].rfind("_qm_id_", 0), 0u) << names[1];
  EXPECT_NE(names[1], names[2]);
  // A set drops duplicates, so it keeps the size 3 only if all three ids differ.
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 3u) << "docPr ids are unique";
  EXPECT_EQ(Attribute(body, "a:picLocks", "noMove"), "1");
  // The inner find gives the first a:picLocks and the outer one starts just behind it. The first
  // lock comes from flag 0x100 and the second from 0x200.
  const std::size_t second = body.find("<a:picLocks", body.find("<a:picLocks") + 1);
  EXPECT_EQ(Attribute(body, "a:picLocks", "noResize", second), "1");
  // The third record has neither lock flag, and no a:picLocks is written for it.
  EXPECT_EQ(Count(body, "<a:picLocks"), 2u);
  // Three pictures, three parts, in order.
  EXPECT_FALSE(r.Part("word/media/image0003.png").empty());
}

// The number is padded to four digits but not cut to four: 1 gives 0001, while 10000 keeps its
// five digits.
TEST(DrawingExport, PartNamesCountFromOneWithAtLeastFourDigits) {
  EXPECT_EQ(exp::NumberedPartName(u"/word/media/image", 1, u".png"), u"/word/media/image0001.png");
  EXPECT_EQ(exp::NumberedPartName(u"/word/media/image", 10000, u".png"), u"/word/media/image10000.png");
}

// Calls the resolver directly with types as a record might hold them. Since the type ends up in a
// part name, one with a slash, dots or a control character has to be replaced and not passed on.
TEST(DrawingExport, PictureTypesReachPartNamesOnlyAsPlainLowerCase) {
  CWpxExporter exporter;
  // The resolver declares unusual extensions on the exporter's package, so the package must exist
  // before the first call.
  exporter.m_package = CWpxPackage::Create();
  struct Case {
    std::u16string type;
    std::int32_t kind;
    std::u16string extension;
  };
  // Known types give their own kind and extension: "JPG" is lowered to jpg, and "hei" becomes
  // heic. A plain but unknown type such as "pcx" keeps its extension and takes the PNG kind. The
  // types "/..", "a" and "b" around a control character, and the empty one fall back to png
  // altogether. The row "pcx" stands twice on purpose, for the check after the loop.
  const Case cases[] = {
      {u"png", kCt_imagePng, u"png"}, {u"JPG", kCt_imageJpeg, u"jpg"}, {u"hei", kCt_imageHeic, u"heic"},
      {u"pcx", kCt_imagePng, u"pcx"}, {u"pcx", kCt_imagePng, u"pcx"}, {u"/..", kCt_imagePng, u"png"},
      {u"a\x01" u"b", kCt_imagePng, u"png"}, {u"", kCt_imagePng, u"png"},
  };
  for (const Case& c : cases) {
    std::u16string extension;
    // The UTF-16 type is narrowed to a std::string only for the failure message, so that the row
    // can be told apart.
    EXPECT_EQ(exp::ResolvePictureType(exporter, c.type, &extension), c.kind) << std::string(c.type.begin(), c.type.end());
    EXPECT_EQ(extension, c.extension) << std::string(c.type.begin(), c.type.end());
  }
  // Two rows ask for pcx, yet one entry is expected, so the second request must find the first.
  // The rows that fell back to png must not have added anything either.
  EXPECT_EQ(exporter.m_package->ExtraExtensions(), std::vector<std::u16string>{u"pcx"}) << "declared once";
}

// A picture body has 26 bytes before its data when it holds no path, so 26 zero bytes hold no
// picture any more than an empty body does. Both must give a placeholder part and an export that
// succeeds.
TEST(DrawingExport, MissingPictureIsThePlaceholderMetafileOfTheObjectsSize) {
  // A body under 27 bytes, and no body at all.
  for (const Bytes& body : {Bytes(26, 0), Bytes{}}) {
    const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32768, body)}, {Extension(0, 1440, 720)});
    const ExportResult r = ExportToMemory(s.Build());
    ASSERT_EQ(r.code, 0);
    const std::string& wmf = r.Part("word/media/image0001.wmf");
    // The size is asserted first, so a wrong part is reported by its length before the byte
    // comparison.
    ASSERT_EQ(wmf.size(), kPlaceholderWmfSize);
    CSharedBuffer expected;
    // The placeholder takes its size in hundredths of a millimetre. An inch is 1440 twips or 2540
    // of these, so 1440 * 254 / 144 gives 2540 and 720 gives 1270. Multiplying before dividing
    // keeps the integer result exact.
    const auto bytes = MakePlaceholderWmf(expected, 1440 * 254 / 144, 720 * 254 / 144);
    EXPECT_EQ(wmf, std::string(bytes.begin(), bytes.end()));
    EXPECT_NE(r.Part("[Content_Types].xml").find("image/x-wmf"), std::string::npos);
  }
}

// A linked picture body: the 8-bit path, then entries.
Bytes LinkedBody(const std::string& path8, const std::vector<std::pair<std::uint32_t, Bytes>>& entries,
                 std::uint16_t version = 220) {
  // The 24-byte head holds the version at 2 and the length of the 8-bit path at 16. The length of
  // the whole body belongs at offset 4; it can be filled in only at the end, once the path and the
  // entries have been appended.
  Bytes b = Rec(24).U16(2, version).U16(16, static_cast<std::uint16_t>(path8.size()));
  // Offsets 20 to 22 hold the picture type as three 8-bit letters.
  b[20] = 'p';
  b[21] = 'n';
  b[22] = 'g';
  b.insert(b.end(), path8.begin(), path8.end());
  // Two zero bytes follow the path and are not part of the length at offset 16.
  b.insert(b.end(), {0, 0});
  // Each entry is a 12-byte head, with its type at 0 and the length of its data at 4, followed
  // directly by the data. A reader can step over an entry of any type by its length.
  for (const auto& [type, data] : entries) {
    const Bytes head = Rec(12).U32(0, type).U32(4, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), head.begin(), head.end());
    b.insert(b.end(), data.begin(), data.end());
  }
  // Twelve zero bytes, as long as one entry head, close the list: read as a head they have type 0
  // and no data.
  b.insert(b.end(), 12, 0);
  ::test::Put32(b, 4, static_cast<std::uint32_t>(b.size()));
  return b;
}

// The body names two files: old.png in the 8-bit path and new.png in an entry of type 1 as UTF-16.
// The picture is to be referred to by r:link, with no bytes stored in the package.
TEST(DrawingExport, LinkedPictureTakesAnIdAndNoPart) {
  const StreamSpec s = InlineStream(
      u"\x01", {InlineRecord(32768, LinkedBody("C:\\old.png", {{1, U16Text(u"C:\\pictures\\new.png")}}))},
      {Extension(0, 100, 100)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  const std::string id = Attribute(body, "a:blip", "r:link");
  ASSERT_NE(id, "<none>") << body;
  EXPECT_EQ(Attribute(body, "a:blip", "r:embed"), "<none>");
  // Goes through all parts of the package, so a media part of whatever number or extension would
  // be noticed.
  for (const auto& [name, part] : r.parts) EXPECT_EQ(name.find("word/media/"), std::string::npos) << name;
  const std::string& rels = r.Part("word/_rels/document.xml.rels");
  const std::size_t at = rels.find("Id=\"" + id + "\"");
  ASSERT_NE(at, std::string::npos) << rels;
  // Cuts out the one Relationship element around the id, back to its opening and on to its "/>".
  // Without this the target or the external mode of another relationship could satisfy the checks.
  const std::size_t end = rels.find("/>", at), start = rels.rfind("<Relationship ", at);
  const std::string rel = rels.substr(start, end - start);
  EXPECT_NE(rel.find("TargetMode=\"External\""), std::string::npos) << rel;
  EXPECT_NE(rel.find("new.png"), std::string::npos) << "the UTF-16 entry supersedes the 8-bit path: " << rel;
}

// A body of version `version` whose picture bytes are followed by an item list and the
// 56-byte trailer that says where the picture ends.
Bytes BodyWithTrailer(const Bytes& picture, const std::vector<std::pair<std::uint32_t, Bytes>>& items,
                      const char* type, std::uint16_t version) {
  Bytes b = PictureBody(picture, type, version);
  // Taken before the items are appended: the trailer gives the picture's end as an offset from the
  // start of the body.
  const std::uint32_t pictureEnd = static_cast<std::uint32_t>(b.size());
  // The items have the same shape as the entries of a linked body: a 12-byte head with the tag at
  // 0 and the data length at 4, then the data.
  for (const auto& [tag, data] : items) {
    const Bytes head = Rec(12).U32(0, tag).U32(4, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), head.begin(), head.end());
    b.insert(b.end(), data.begin(), data.end());
  }
  // Covers the heads of the items as well as their data, being everything between the picture's
  // end and the trailer.
  const std::uint32_t itemSize = static_cast<std::uint32_t>(b.size()) - pictureEnd;
  // The first four words are the marker by which the trailer is known, and they have to stay as
  // they are. The picture's end follows at 16 and the size of the items at 20.
  Bytes trailer = Rec(56).U32(0, 0x90D72DBB).U32(4, 0x42466198).U32(8, 0x0D3476AA).U32(12, 0xF139980A)
                      .U32(16, pictureEnd).U32(20, itemSize);
  // The trailer stands in the last 56 bytes. The body length at offset 4 has to be written after
  // this step, since it takes in the items and the trailer too.
  b.insert(b.end(), trailer.begin(), trailer.end());
  ::test::Put32(b, 4, static_cast<std::uint32_t>(b.size()));
  return b;
}

TEST(DrawingExport, SvgTakesItsFallbackFromTheItemsBehindThePicture) {
  const Bytes svg = {'<', 's', 'v', 'g', '/', '>'};
  // Item 7 names the type of the fallback and item 8 holds its bytes. The SVG becomes the first
  // media part and the fallback the second, which is why the two have the numbers 0001 and 0002
  // with different extensions.
  const StreamSpec s = InlineStream(
      u"\x01", {InlineRecord(32768, BodyWithTrailer(svg, {{7, U16Text(u"png")}, {8, kPng}}, "svg", 220))},
      {Extension(0, 100, 100)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.Part("word/media/image0001.svg"), std::string(svg.begin(), svg.end())) << "the trailer ends the picture";
  EXPECT_EQ(r.Part("word/media/image0002.png"), std::string(kPng.begin(), kPng.end()));
  const std::string& body = r.Part("word/document.xml");
  const std::string blip = Attribute(body, "a:blip", "r:embed"), svgBlip = Attribute(body, "asvg:svgBlip", "r:embed");
  EXPECT_NE(blip, "<none>") << body;
  EXPECT_NE(svgBlip, "<none>") << body;
  // The ids are compared as text, which follows the order in which they were made as long as both
  // have the same number of digits.
  EXPECT_LT(svgBlip, blip) << "the blip shows the fallback, made after the SVG";
  const std::string& rels = r.Part("word/_rels/document.xml.rels");
  EXPECT_NE(rels.find("media/image0001.svg"), std::string::npos);
  EXPECT_NE(rels.find("media/image0002.png"), std::string::npos);

  // Without fallback bytes the fallback is a placeholder metafile.
  const StreamSpec bare = InlineStream(u"\x01", {InlineRecord(32768, PictureBody(svg, "svg"))}, {Extension(0, 100, 100)});
  // A plain SVG body has no items to take a fallback from. The number 0002 is still used, but for
  // a wmf.
  const ExportResult b = ExportToMemory(bare.Build());
  ASSERT_EQ(b.code, 0);
  EXPECT_EQ(b.Part("word/media/image0002.wmf").size(), kPlaceholderWmfSize);
}

// The same body as for version 220 but marked 219. The items and the trailer must then land in the
// media part along with the picture.
TEST(DrawingExport, TrailerIsReadOnlyFromVersion220) {
  // Below 220 the marker is picture data like any other.
  const Bytes body = BodyWithTrailer(kPng, {{8, kPng}}, "png", 219);
  const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32768, body)}, {Extension(0, 100, 100)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  // The 26 bytes are the 24-byte head and the two zero bytes behind the empty path. All the rest
  // is in the part: the picture, the 12-byte item head with its data, and the 56-byte trailer.
  EXPECT_EQ(r.Part("word/media/image0001.png").size(), body.size() - 26);
}

TEST(DrawingExport, ControlDataBecomesCustomXmlWithTheSmallerId) {
  const Bytes data = {'<', 'b', '/', '>'};
  // Control data stands in front of the picture with a 16-byte header of its own: the version,
  // here 100, at 0, the header size at 4 and the length of the data at 8. The picture body starts
  // where these 4 data bytes end, so a wrong length would spoil the picture too.
  const Bytes control = Cat({Rec(16).U32(0, 100).U32(4, 16).U32(8, static_cast<std::uint32_t>(data.size())), data});
  const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32784, Cat({control, PictureBody(kPng)}))}, {Extension(0, 100, 100)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.Part("customXML/barcode0001.xml"), "<b/>");
  EXPECT_EQ(r.Part("word/media/image0001.png"), std::string(kPng.begin(), kPng.end()));
  const std::string& body = r.Part("word/document.xml");
  const std::string control_id = Attribute(body, "qm19:NetPanel", "r:id");
  const std::string picture_id = Attribute(body, "a:blip", "r:embed");
  ASSERT_NE(control_id, "<none>") << body;
  // The control part takes its relationship before the picture does, so its id is the lower one.
  // This is a comparison of text as well.
  EXPECT_LT(control_id, picture_id);
  EXPECT_EQ(Attribute(body, "qm19:NetPanel", "qm19:val"), "barcode");
  EXPECT_EQ(Attribute(body, "qm19:NetPanel", "qm19:version"), "<none>") << "version 100 is not written";
  EXPECT_EQ(Attribute(body, "a:ext ", "uri"), "{85D670A6-A591-439A-A43B-84359350AC5E}");
  EXPECT_NE(r.Part("word/_rels/document.xml.rels").find("customXML/barcode0001.xml"), std::string::npos);
}

TEST(DrawingExport, StoredDrawingIsWrittenAsItsPictureOrNotAtAll) {
  const Bytes data = {'<', 'd', '/', '>'};
  const Bytes control = Cat({Rec(16).U32(0, 100).U32(4, 16).U32(8, static_cast<std::uint32_t>(data.size())), data});
  // Both records are of kind 32785 and begin with the same control data, but only the first has a
  // picture behind it. That one is written as an ordinary drawing; the second leaves nothing at
  // its mark, and the export goes on.
  const StreamSpec s = InlineStream(u"\x01\x01", {InlineRecord(32785, Cat({control, PictureBody(kPng)})), InlineRecord(32785, control)},
                                    {Extension(0, 100, 100), Extension(0, 100, 100)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Count(body, "<w:drawing>"), 1u);
  EXPECT_EQ(Count(body, "NetPanel"), 0u) << "no control data is kept for a drawing written as its picture";
  for (const auto& [name, part] : r.parts) EXPECT_EQ(name.find("customXML"), std::string::npos) << name;
}

TEST(DrawingExport, MalformedRecordsFailWithCode2) {
  // A control header that promises 1000 bytes of data although the record ends right behind the
  // header.
  const Bytes control = Rec(16).U32(0, 100).U32(4, 16).U32(8, 1000);
  // A copy whose length at offset 4 is then raised to 5000, well beyond the bytes it has.
  Bytes longPicture = PictureBody(kPng);
  ::test::Put32(longPicture, 4, 5000);
  // Starts from a well-formed body of version 220, the first version whose trailer is read. The
  // trailer begins 56 bytes before the end and holds the picture's end at its offset 16, so only
  // that field is spoiled.
  Bytes shortTrailer = BodyWithTrailer(kPng, {}, "png", 220);
  ::test::Put32(shortTrailer, shortTrailer.size() - 56 + 16, 100000);
  struct Case {
    const char* what;
    Bytes record;
  };
  // Each row has one length that reaches past the data it describes. The second claims a header of
  // 64 bytes in a record of 16. None may be read as far as it claims: the export has to give up
  // with code 2.
  const Case cases[] = {
      {"control data beyond the body", InlineRecord(32784, control)},
      {"control header size beyond the body", InlineRecord(32777, Rec(16).U32(4, 64))},
      {"picture length beyond the body", InlineRecord(32768, longPicture)},
      {"picture end beyond the trailer", InlineRecord(32768, shortTrailer)},
  };
  for (const Case& c : cases) {
    const StreamSpec s = InlineStream(u"\x01", {c.record}, {Extension(0, 100, 100)});
    EXPECT_EQ(ExportToMemory(s.Build()).code, 2) << c.what;
  }
}

TEST(DrawingExport, AnchoredPictureHasPositionWrapAndRunningRelativeHeight) {
  // The records are given in reverse, position 5 before position 1, so that the order in the
  // output shows the sorting. "one" and its line end take positions 1 to 4, which makes 5 the
  // first character of the second paragraph. The flags and the last argument of the record at 1
  // ask for centring, a place behind the text and wrapping above and below.
  const StreamSpec s = AnchoredStream(u"one\ntwo", {AnchoredRecord(5, PictureBody(kPng)),
                                                    AnchoredRecord(1, PictureBody(kPng), 0, 0x8 | 0x2 | 0x20, 2)},
                                      Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 8)}));
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<wp:anchor"), 2u) << body;
  // Sorted by anchor: the one at 1 comes first.
  const std::size_t first = body.find("<wp:anchor"), second = body.find("<wp:anchor", first + 1);
  // No record has a host z-order here, so the heights come from a running count that starts at
  // 1000000 and goes up by one in the order of writing.
  EXPECT_EQ(Attribute(body, "wp:anchor", "relativeHeight", first), "1000000");
  EXPECT_EQ(Attribute(body, "wp:anchor", "behindDoc", first), "1");
  EXPECT_EQ(Attribute(body, "wp:anchor", "relativeHeight", second), "1000001");
  EXPECT_EQ(Attribute(body, "wp:anchor", "behindDoc", second), "0");
  // The record's left and top wrap distances are 10 and 20 twips, which are 6350 and 12700 EMU.
  EXPECT_EQ(Attribute(body, "wp:anchor", "distL", second), "6350");
  EXPECT_EQ(Attribute(body, "wp:anchor", "distT", second), "12700");
  EXPECT_EQ(Attribute(body, "wp:positionH", "relativeFrom", first), "column");
  EXPECT_EQ(Attribute(body, "wp:positionV", "relativeFrom", first), "paragraph");
  // Each anchor gets its own piece of the body, so a search can't be satisfied by the other one.
  // The second piece runs to the end of the document.
  const std::string firstAnchor = body.substr(first, second - first), secondAnchor = body.substr(second);
  EXPECT_NE(firstAnchor.find("<wp:align>center</wp:align>"), std::string::npos) << firstAnchor;
  EXPECT_NE(firstAnchor.find("<wp:wrapTopAndBottom"), std::string::npos);
  // x and y with the left and top wrap distances, in EMU.
  EXPECT_NE(secondAnchor.find("<wp:posOffset>69850</wp:posOffset>"), std::string::npos) << secondAnchor;
  // 69850 EMU are 110 twips, made of x 100 and the left distance of 10; 139700 are 220 twips, made
  // of y 200 and the top distance of 20.
  EXPECT_NE(secondAnchor.find("<wp:posOffset>139700</wp:posOffset>"), std::string::npos);
  EXPECT_EQ(Attribute(secondAnchor, "wp:wrapSquare", "wrapText"), "bothSides");
  // Each in the paragraph holding its anchor.
  const std::size_t secondParagraph = body.find("<w:p>", body.find("<w:p>") + 1);
  EXPECT_LT(first, secondParagraph);
  EXPECT_GT(second, secondParagraph);
}

TEST(DrawingExport, AnchorsOfALaterBlockCountFromThatBlock) {
  // Block 1 "aaa"; block 2 "b\ncc" with paragraphs [1, 2] and [3, 5] and an object anchored
  // at its position 3, the first character of its second paragraph.
  StreamSpec s;
  BlockBuilder first(u"aaa");
  first.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 4}}));
  first.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 3), ::test::ParaRun(1, 4, 4)}));
  BlockBuilder second(u"b\ncc");
  second.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 5}}));
  second.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 2), ::test::ParaRun(1, 3, 5)}));
  // Were position 3 counted from the start of the document, the object would land in "aaa". The
  // two checks at the end therefore place it between "b" and "cc", which only counting from its
  // own block gives.
  second.Counted(S::kV1Objects, 1, AnchoredRecord(3, PictureBody(kPng)));
  s.blocks.push_back(first.Build());
  s.blocks.push_back(second.Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<wp:anchor"), 1u) << body;
  EXPECT_GT(body.find("<wp:anchor"), body.find(">b</w:t>")) << body;
  EXPECT_LT(body.find("<wp:anchor"), body.find(">cc</w:t>"));
}

// The text ends at position 8 and the anchor lies at 400, in no paragraph. The object must not be
// lost while the writer waits for a paragraph that contains it.
TEST(DrawingExport, AnchorBeyondTheTextStillWritesItsObject) {
  const StreamSpec s = AnchoredStream(u"one\ntwo", {AnchoredRecord(400, PictureBody(kPng))},
                                      Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 8)}));
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<wp:anchor"), 1u) << body;
  EXPECT_GT(body.find("<wp:anchor"), body.find(">two</w:t>")) << "in the last paragraph";
}

// A version-2 record of the stream's object table: header, body, then the anchor block with
// the name and description (anchorBlock false: none).
Bytes TableRecord(const Bytes& body, std::uint32_t position, const std::u16string& name, const std::u16string& description,
                  bool anchorBlock = true, std::int32_t zOrder = 0) {
  Bytes anchor;
  if (anchorBlock) {
    // The 44-byte block holds the name length at 8, the z-order at 12, width and height at 18 and
    // 22, the anchor position at 26 and the description length at 38. The lengths count UTF-16
    // units with the terminator, so "Name" is stored as 5, and 0 means that there is no string.
    anchor = Rec(44).U32(8, name.empty() ? 0 : static_cast<std::uint32_t>(name.size() + 1)).U32(12, static_cast<std::uint32_t>(zOrder))
                 .U32(18, 1440).U32(22, 720).U32(26, position)
                 .U16(38, description.empty() ? 0 : static_cast<std::uint16_t>(description.size() + 1));
    // The strings follow the block directly, the name before the description, and an empty one
    // leaves no bytes at all.
    if (!name.empty()) anchor = Cat({anchor, U16Text(name)});
    if (!description.empty()) anchor = Cat({anchor, U16Text(description)});
  }
  // The 36-byte header starts with the size of the anchor block, 0 when there is none. The kind
  // stands at 4, x at 8 and y at 10. The length at 22 covers the body and the anchor block
  // together, so the body's own length is the difference of the two.
  Bytes h = Rec(36).U32(0, static_cast<std::uint32_t>(anchor.size())).U16(4, 32768).U16(6, 3).U16(8, 300).U32(10, 400)
                .U16(18, 100).U32(22, static_cast<std::uint32_t>(body.size() + anchor.size())).U16(26, 100);
  return Cat({h, body, anchor});
}

// The stream with an object table behind its blocks.
Bytes WithObjectTable(const StreamSpec& spec, const std::vector<Bytes>& records) {
  // Builds the stream without a table first, then finds the end of its last block by adding the
  // block sizes to the start of the first.
  Bytes out = spec.Build();
  std::size_t end = spec.firstBlock;
  for (const Bytes& b : spec.blocks) end += b.size();
  Bytes table;
  for (const Bytes& r : records) table.insert(table.end(), r.begin(), r.end());
  // The table goes between the blocks and whatever follows them. The count at 8 and the table's
  // offset at 10 stand in the stream's header, in front of the insertion, and so keep their
  // places.
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(end), table.begin(), table.end());
  ::test::Put16(out, 8, static_cast<std::uint16_t>(records.size()));
  ::test::Put32(out, 10, static_cast<std::uint32_t>(end));
  return out;
}

TEST(DrawingExport, ObjectTableRecordsArePlacedOnThePageAtTheirAnchor) {
  const StreamSpec s = AnchoredStream(u"one\ntwo", {}, Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 8)}));
  // The first record is anchored at position 6, inside "two". The second is built without an
  // anchor block and has no position, so it can't be placed.
  const ExportResult r = ExportToMemory(WithObjectTable(
      s, {TableRecord(PictureBody(kPng), 6, u"Floating", u"On the page"), TableRecord(PictureBody(kPng), 1, u"", u"", false)}));
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<wp:anchor"), 1u) << "a record without its anchor block is skipped: " << body;
  EXPECT_GT(body.find("<wp:anchor"), body.find("<w:p>", body.find("<w:p>") + 1)) << "in the paragraph of position 6";
  EXPECT_EQ(Attribute(body, "wp:positionH", "relativeFrom"), "page");
  EXPECT_EQ(Attribute(body, "wp:positionV", "relativeFrom"), "page");
  // 300 twips are 190500 EMU and 400 are 254000, the bare x and y of the record. An anchored
  // record of a block adds its wrap distances; one of the object table does not.
  EXPECT_NE(body.find("<wp:posOffset>190500</wp:posOffset>"), std::string::npos) << "x 300 twips without wrap distances";
  EXPECT_NE(body.find("<wp:posOffset>254000</wp:posOffset>"), std::string::npos);
  EXPECT_EQ(Attribute(body, "wp:extent", "cx"), "914400");
  EXPECT_EQ(Attribute(body, "wp:docPr", "name"), "Floating");
  EXPECT_EQ(Attribute(body, "wp:docPr", "descr"), "On the page");
  EXPECT_EQ(Attribute(body, "wp:wrapSquare", "wrapText"), "bothSides");
}

TEST(DrawingExport, AnchorBlockThatDoesNotHoldItsStringsFailsWithCode2) {
  const StreamSpec s = AnchoredStream(u"x", {});
  // The record has no description, so the name's terminator is its last UTF-16 unit. Overwriting
  // these two bytes leaves the length of 5 unchanged while the string no longer ends where the
  // length says.
  Bytes record = TableRecord(PictureBody(kPng), 1, u"Name", u"");
  // The name's last unit is no terminator.
  ::test::Put16(record, record.size() - 2, u'x');
  EXPECT_EQ(ExportToMemory(WithObjectTable(s, {record})).code, 2);
}

TEST(DrawingExport, HostZOrdersGiveRelativeHeightsAndBehindText) {
  // Both objects stand at position 1, so they keep their given order in the output. A z-order
  // other than 0 replaces the running count from 1000000, and the negative one puts its object
  // behind the text.
  const StreamSpec s = AnchoredStream(u"x", {AnchoredRecord(1, PictureBody(kPng), 5), AnchoredRecord(1, PictureBody(kPng), -3)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  const std::size_t first = body.find("<wp:anchor"), second = body.find("<wp:anchor", first + 1);
  EXPECT_EQ(Attribute(body, "wp:anchor", "relativeHeight", first), std::to_string(0x0F0003FF));
  EXPECT_EQ(Attribute(body, "wp:anchor", "behindDoc", first), "0");
  EXPECT_EQ(Attribute(body, "wp:anchor", "relativeHeight", second), std::to_string(0x0F0007FF));
  EXPECT_EQ(Attribute(body, "wp:anchor", "behindDoc", second), "1");
}

TEST(DrawingExport, AnchoredRecordsAreInsertedByPositionFromTheStoryStart) {
  exp::ObjectList list;
  // Makes a record with a position to sort by and, in nameId, a tag that tells records of the same
  // position apart.
  auto make = [](std::uint32_t position, std::uint32_t tag) {
    auto r = std::make_unique<exp::ObjectRecord>();
    r->position = position;
    r->nameId = tag;
    return r;
  };
  // Two records of an earlier story, then positions 10, 5, 5, 20, 3.
  list.push_back(make(50, 1));
  list.push_back(make(60, 2));
  std::uint32_t tag = 3;
  // The 2 is the index at which the current story starts. Records in front of it must stay put
  // even though their positions 50 and 60 are larger than the new ones, because positions are
  // counted anew in each story.
  for (std::uint32_t p : {10u, 5u, 5u, 20u, 3u}) exp::InsertObjectSorted(list, 2, make(p, tag++));
  std::vector<std::uint32_t> order;
  for (const auto& r : list) order.push_back(r->nameId);
  // The tags 3 to 7 belong to the positions 10, 5, 5, 20 and 3. Sorted, these are 3, 5, 5, 10 and
  // 20, or tags 7, 4, 5, 3 and 6. Tags 4 and 5 share a position and keep the order of insertion.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{1, 2, 7, 4, 5, 3, 6}));
}

TEST(DrawingExport, RelativeHeightsFollowTheHostZOrder) {
  // The vectors own the records and have their full size from the start, so the pointers collected
  // below stay valid.
  std::vector<exp::ObjectRecord> main(5), header(4);
  const std::int32_t mainZ[] = {5, -3, 2, 0, -7};
  std::vector<exp::ObjectRecord*> m, h;
  for (std::size_t i = 0; i < 5; ++i) {
    main[i].zOrder = mainZ[i];
    m.push_back(&main[i]);
  }
  // Two header stories: section 1 slot 1 with z 4, -1; section 2 slot 1 with z 2, 1.
  const std::int32_t headerZ[] = {4, -1, 2, 1};
  for (std::size_t i = 0; i < 4; ++i) {
    header[i].zOrder = headerZ[i];
    header[i].section = i < 2 ? 1 : 2;
    header[i].slot = 1;
    h.push_back(&header[i]);
  }
  // The headers and the main text are numbered apart. Main heights start at 0x0F0003FF and header
  // heights at 0x0F000400, both in steps of 0x400, so the two sequences can't meet.
  exp::AssignRelativeHeights(h, m);
  // Positive z-orders come first in rising order, then the negative ones, also rising: 2, 5, -7,
  // -3 take 0x3FF, 0x7FF, 0xBFF and 0xFFF above 0x0F000000.
  EXPECT_EQ(main[2].relativeHeight, 0x0F0003FFu);
  EXPECT_EQ(main[0].relativeHeight, 0x0F0007FFu);
  EXPECT_EQ(main[4].relativeHeight, 0x0F000BFFu);
  EXPECT_EQ(main[1].relativeHeight, 0x0F000FFFu);
  // A z-order of 0 means that the host gave none; the record keeps height 0 and uses up no step.
  EXPECT_EQ(main[3].relativeHeight, 0u);
  // Sorted inside each story, numbered in one sequence.
  EXPECT_EQ(header[0].relativeHeight, 0x0F000400u);
  // The first story has 4 and -1, and the positive one comes first. The second has 2 and 1, so its
  // later record is numbered before its earlier one, while the count runs on from the first story.
  EXPECT_EQ(header[1].relativeHeight, 0x0F000800u);
  EXPECT_EQ(header[3].relativeHeight, 0x0F000C00u);
  EXPECT_EQ(header[2].relativeHeight, 0x0F001000u);
}

// With the same z-order for all, only the order in the list is left to decide. The sort must keep
// it, or overlapping objects would change places.
TEST(DrawingExport, EqualZOrdersKeepTheirOrder) {
  std::vector<exp::ObjectRecord> main(3);
  std::vector<exp::ObjectRecord*> m;
  for (auto& r : main) {
    r.zOrder = 4;
    m.push_back(&r);
  }
  exp::AssignRelativeHeights({}, m);
  EXPECT_LT(main[0].relativeHeight, main[1].relativeHeight);
  EXPECT_LT(main[1].relativeHeight, main[2].relativeHeight);
}

TEST(DrawingExport, HeaderPictureGoesToTheHeaderPartsRelationships) {
  StreamSpec s = OneBlock(u"body");
  // The mark stands in the header's own text and the record in the header's own block, so the
  // picture belongs to the header part and not to the document.
  BlockBuilder header(u"h\x01");
  header.Fixed(S::kObjects, 1, InlineRecord(32768, PictureBody(kPng)));
  header.Fixed(S::kObjectExt, 0, Extension(0, 100, 100));
  s.sections[0].blocks[1] = header.Build();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  std::string headerName, headerXml;
  // The header is found by the front of its name, so the test doesn't rely on the number it is
  // given.
  for (const auto& [name, part] : r.parts)
    if (name.find("word/header") == 0) {
      headerName = name;
      headerXml = part;
    }
  ASSERT_FALSE(headerName.empty());
  EXPECT_EQ(Count(headerXml, "<w:drawing>"), 1u) << headerXml;
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:drawing>"), 0u);
  // A part's relationships lie in a _rels folder beside it. substr(5) drops "word/" from the name,
  // so word/header1.xml would give word/_rels/header1.xml.rels.
  const std::string rels = r.Part("word/_rels/" + headerName.substr(5) + ".rels");
  EXPECT_NE(rels.find("media/image0001.png"), std::string::npos) << rels;
}

TEST(DrawingExport, HeaderObjectListIsPlacedBelowTheHeaderDistance) {
  StreamSpec s = OneBlock(u"body");
  s.sections[0].blocks[1] = BlockBuilder(u"h").Build();
  const Bytes section = s.sections[0].Build();
  Bytes stream = s.Build();
  // The default header's object list stands behind the section's blocks.
  const std::size_t at = stream.size() - section.size();
  // The list is a 16-bit count followed by records of the same form as in the object table.
  const Bytes list = Cat({Rec(2).U16(0, 1), TableRecord(PictureBody(kPng), 0, u"HeadPic", u"")});
  // The section's first 50 bytes and its one block stand in front of the list. The section must
  // then be told of it: its length at offset 0 grows by the size of the list, and bit 0x100 in the
  // word at 8 announces it. Without either change the list would not be read as part of the
  // section.
  stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at + 50 + s.sections[0].blocks[1].size()), list.begin(), list.end());
  ::test::Put32(stream, at, static_cast<std::uint32_t>(section.size() + list.size()));
  ::test::Put16(stream, at + 8, static_cast<std::uint16_t>(::test::Get16(stream, at + 8) | 0x100));
  const ExportResult r = ExportToMemory(stream);
  ASSERT_EQ(r.code, 0);
  std::string header;
  for (const auto& [name, part] : r.parts)
    if (name.find("word/header") == 0) header = part;
  ASSERT_EQ(Count(header, "<wp:anchor"), 1u) << header;
  EXPECT_EQ(Attribute(header, "wp:docPr", "name"), "HeadPic");
  EXPECT_EQ(Attribute(header, "wp:positionH", "relativeFrom"), "page");
  // x 300 after the left margin of 1800, y 400 below the header distance of 720.
  EXPECT_NE(header.find("<wp:posOffset>1333500</wp:posOffset>"), std::string::npos) << header;
  // x is 1800 + 300 = 2100 twips, or 1333500 EMU, and y is 720 + 400 = 1120 twips, or 711200 EMU.
  EXPECT_NE(header.find("<wp:posOffset>711200</wp:posOffset>"), std::string::npos);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<wp:anchor"), 0u);
}

TEST(DrawingExport, MarksWithoutRecordsAndRecordsWithoutMarksWriteNothingWrong) {
  // Two marks, one record: the second mark writes nothing; one mark, two records: the
  // second record is left.
  for (const auto& [text, records] : std::vector<std::pair<std::u16string, std::size_t>>{{u"\x01\x01", 1}, {u"\x01", 2}}) {
    // The number of records is chosen apart from the number of marks, and each record has its
    // extension, so that only the marks and records disagree.
    std::vector<Bytes> recs(records, InlineRecord(32768, PictureBody(kPng)));
    std::vector<Bytes> exts(records, Extension(0, 100, 100));
    const StreamSpec s = InlineStream(text, recs, exts);
    const ExportResult r = ExportToMemory(s.Build());
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:drawing>"), 1u);
  }
}

// An OLE item archive around the storage bytes.
Bytes OleArchive(const Bytes& storage, const char* className = "CQmobjItem") {
  // The archive is 42 bytes of head, the storage and 16 zero bytes, 58 more than the storage. The
  // length at offset 0 doesn't count its own 4 bytes, hence 54. The 10 at offset 8 is the length
  // of the class name, and the storage's own size stands at 38.
  Bytes a = Rec(42).U32(0, static_cast<std::uint32_t>(storage.size() + 54)).U16(4, 0xFFFF).U16(8, 10).U32(38,
                                                                                                  static_cast<std::uint32_t>(storage.size()));
  // Copies exactly ten characters to match the length in the head. Any class name passed in must
  // have at least ten.
  for (std::size_t i = 0; i < 10; ++i) a[10 + i] = static_cast<std::uint8_t>(className[i]);
  a.insert(a.end(), storage.begin(), storage.end());
  a.insert(a.end(), 16, 0);
  return a;
}

// The target and type of the relationship `id` in a relationships part.
std::pair<std::string, std::string> Relationship(const std::string& rels, const std::string& id) {
  const std::size_t at = rels.find("Id=\"" + id + "\"");
  if (at == std::string::npos) return {"<none>", "<none>"};
  // Goes back from the id to the start of its element, so the target and type are found whichever
  // side of the id they stand on.
  const std::size_t start = rels.rfind("<Relationship", at);
  return {Attribute(rels, "Relationship", "Target", start), Attribute(rels, "Relationship", "Type", start)};
}

TEST(DrawingExport, OleObjectsWithStoragesGetPresentationAndEmbedding) {
  // A storage with a metafile, a short record, a storage that does not open, one with only
  // a bitmap of 8 bits and 16 colours, one with no presentation: three objects, two boxes.
  const std::uint8_t equationClass[16] = {0x02, 0xCE, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  const Bytes metafile = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  const Bytes dib = ::test::PackedDib(2, 2, 8, 16, 16, 8);
  const Bytes withMetafile = ::test::CompoundFile(
      equationClass, {{"\001CompObj", ::test::CompObjStream("Equation.3")}, {"\002OlePres000", ::test::OlePresStream(3, 1, metafile)}});
  const Bytes withBitmap = ::test::CompoundFile(
      equationClass, {{"\001CompObj", ::test::CompObjStream("Paint.Picture")}, {"\002OlePres000", ::test::OlePresStream(8, 1, dib)}});
  const Bytes bare = ::test::CompoundFile(equationClass, {{"Contents", Bytes(100, 9)}});
  // The marks take the records in order: 1 has a metafile, 2 is too short for an archive, 3 holds
  // 600 bytes that are no compound file, 4 has a bitmap scaled to 50 and 200 percent, and 5 has no
  // presentation. Records 1, 4 and 5 become objects; 2 and 3 become problem boxes.
  const StreamSpec s = InlineStream(
      u"\x01\x01\x01\x01\x01",
      {InlineRecord(32769, OleArchive(withMetafile)), InlineRecord(32769, Bytes(30, 1)), InlineRecord(32769, OleArchive(Bytes(600, 0xD0))),
       InlineRecord(32769, OleArchive(withBitmap), 50, 200), InlineRecord(32769, OleArchive(bare))},
      {Extension(1, 1440, 720), Extension(0, 100, 100), Extension(0, 100, 100), Extension(0, 1440, 720), Extension(0, 1440, 720)},
      {u"Formula"});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  const std::string& rels = r.Part("word/_rels/document.xml.rels");
  EXPECT_EQ(Count(body, "<w:object "), 3u) << body;
  EXPECT_EQ(Count(body, ">Problem with OLE-object</w:t>"), 2u);
  EXPECT_EQ(Count(body, "<v:shapetype "), 1u) << "one picture shape type per export";

  // One number for both parts of an object; the embedding is the storage as the host holds it.
  EXPECT_EQ(r.Part("word/media/OLEImage0001.wmf"), std::string(metafile.begin(), metafile.end()));
  std::vector<std::uint8_t> drawn;
  // The expected metafile is made by the same conversion that the platform code offers, so the
  // test checks that the bitmap is passed through it and not how the conversion draws.
  ASSERT_NE(platform::ConvertDibToWmf(dib, drawn), 0u);
  EXPECT_EQ(r.Part("word/media/OLEImage0002.wmf"), std::string(drawn.begin(), drawn.end()));
  CSharedBuffer placeholder;
  const auto expected = MakePlaceholderWmf(placeholder, 1440 * 254 / 144, 720 * 254 / 144);
  EXPECT_EQ(r.Part("word/media/OLEImage0003.wmf"), std::string(expected.begin(), expected.end()));
  // The parts are numbered 1, 2 and 3 although the objects are records 1, 4 and 5: a record that
  // ends as a box uses up no number.
  for (const auto& [n, storage] : std::vector<std::pair<int, const Bytes*>>{{1, &withMetafile}, {2, &withBitmap}, {3, &bare}})
    EXPECT_EQ(r.Part("word/embeddings/OLEObject000" + std::to_string(n) + ".bin"), std::string(storage->begin(), storage->end()));
  EXPECT_EQ(r.Part("word/embeddings/OLEObject0004.bin"), "");
  const std::string& types = r.Part("[Content_Types].xml");
  EXPECT_NE(types.find("application/vnd.openxmlformats-officedocument.oleObject"), std::string::npos) << types;
  EXPECT_NE(types.find("image/x-wmf"), std::string::npos) << types;

  // The first object: its natural size, the shape named and placed inline, its picture and
  // its embedding through the document part's relationships.
  const std::size_t first = body.find("<w:object ");
  EXPECT_EQ(Attribute(body, "w:object", "w:dxaOrig", first), "1440");
  EXPECT_EQ(Attribute(body, "w:object", "w:dyaOrig", first), "720");
  // The blank behind the tag name tells v:shape from v:shapetype, which begins with the same
  // letters and stands in the first object.
  EXPECT_EQ(Attribute(body, "v:shape ", "type", first), "#_x0000_t75");
  EXPECT_EQ(Attribute(body, "v:shape ", "id", first), "Formula");
  // A point is 20 twips, so 1440 by 720 is 72 by 36 points.
  EXPECT_EQ(Attribute(body, "v:shape ", "style", first), "width:72pt;height:36pt;");
  EXPECT_EQ(Attribute(body, "v:shape ", "o:ole", first), "");
  EXPECT_EQ(Attribute(body, "v:shape ", "o:allowoverlap", first), "f");
  EXPECT_EQ(Attribute(body, "v:imagedata", "o:title", first), "");
  EXPECT_EQ(Attribute(body, "o:OLEObject", "Type", first), "Embed");
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ProgID", first), "Equation.3");
  // ShapeID has to repeat the id of the v:shape, since it ties the embedded object to the shape
  // that shows it.
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ShapeID", first), "Formula");
  EXPECT_EQ(Attribute(body, "o:OLEObject", "DrawAspect", first), "Content");
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ObjectID", first), "1");
  const auto image = Relationship(rels, Attribute(body, "v:imagedata", "r:id", first));
  EXPECT_EQ(image.first, "media/OLEImage0001.wmf") << rels;
  EXPECT_EQ(image.second, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
  const auto embedding = Relationship(rels, Attribute(body, "o:OLEObject", "r:id", first));
  EXPECT_EQ(embedding.first, "embeddings/OLEObject0001.bin") << rels;
  EXPECT_EQ(embedding.second, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject");
  // The second: its class from its own storage, its scaled size, its natural size unscaled.
  const std::size_t second = body.find("<w:object ", first + 1);
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ProgID", second), "Paint.Picture");
  // 50 percent of 1440 is 720 twips or 36 points, and 200 percent of 720 is 1440 twips or 72
  // points. The original size in w:dxaOrig stays 1440 beside it.
  EXPECT_EQ(Attribute(body, "v:shape ", "style", second), "width:36pt;height:72pt;");
  EXPECT_EQ(Attribute(body, "w:object", "w:dxaOrig", second), "1440");
  EXPECT_EQ(Relationship(rels, Attribute(body, "o:OLEObject", "r:id", second)).first, "embeddings/OLEObject0002.bin");
  // A storage that names no class gives an empty ProgID.
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ProgID", body.find("<w:object ", second + 1)), "");
}

TEST(DrawingExport, AnchoredOleObjectIsPlacedAndWrapped) {
  const std::uint8_t someClass[16] = {1, 2, 3, 4};
  const Bytes storage = ::test::CompoundFile(someClass, {{"\001CompObj", ::test::CompObjStream("Package")}});
  Bytes record = AnchoredRecord(1, OleArchive(storage));
  // The kind is stored with its low byte first, so setting this byte to 1 turns 0x8000, a picture,
  // into 0x8001, an OLE object.
  record[4] = 0x01;  // kind 32769
  const StreamSpec s = AnchoredStream(u"one\ntwo", {record}, Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 8)}));
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<w:object "), 1u) << body;
  EXPECT_EQ(Count(body, "<wp:anchor"), 0u);
  // Placed at x and y plus the left and top wrap distances, with the running relative height.
  const std::string style = Attribute(body, "v:shape ", "style");
  // 110 twips for x and 220 for y give 5.5 and 11 points. The comparison covers only the front of
  // the style, since wrapping attributes may follow.
  EXPECT_EQ(style.rfind("width:72pt;height:36pt;position:absolute;margin-left:5.5pt;margin-top:11pt;z-index:1000000;", 0), 0u)
      << style;
  // A floating object goes without o:ole, which the inline objects carry as an empty attribute.
  EXPECT_EQ(Attribute(body, "v:shape ", "o:ole"), "<none>");
  EXPECT_EQ(Attribute(body, "w10:wrap", "type"), "square");
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ProgID"), "Package");
}

TEST(DrawingExport, ObjectTableOleObjectsGetTheirPartsAndAreFloatedOnThePage) {
  // The object table's OLE records: a storage with a metafile, a picture between, a storage
  // that does not open. Each is judged on its own; the box takes no part numbers.
  const std::uint8_t equationClass[16] = {0x02, 0xCE, 0x02, 0x00, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  const Bytes metafile = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
  const Bytes storage = ::test::CompoundFile(
      equationClass, {{"\001CompObj", ::test::CompObjStream("Equation.3")}, {"\002OlePres000", ::test::OlePresStream(3, 1, metafile)}});
  // The record is taken by value, so the change of kind is made on a copy.
  const auto ole = [](Bytes record) {
    record[4] = 0x01;  // kind 32769
    return record;
  };
  const StreamSpec s = AnchoredStream(u"one\ntwo", {}, Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 8)}));
  // The records are anchored at 6, 2 and 1, the reverse of their order in the table. The object
  // must get its parts from its own archive and number 1, whatever stands beside it.
  const ExportResult r = ExportToMemory(WithObjectTable(s, {ole(TableRecord(OleArchive(storage), 6, u"Formula", u"")),
                                                            TableRecord(PictureBody(kPng), 2, u"", u""),
                                                            ole(TableRecord(OleArchive(Bytes(600, 0xD0)), 1, u"", u""))}));
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  const std::string& rels = r.Part("word/_rels/document.xml.rels");
  ASSERT_EQ(Count(body, "<w:object "), 1u) << body;
  EXPECT_EQ(Count(body, "<wp:anchor"), 1u);
  EXPECT_EQ(Count(body, ">Problem with OLE-object</w:t>"), 1u);

  const std::size_t object = body.find("<w:object ");
  EXPECT_GT(object, body.find("<w:p>", body.find("<w:p>") + 1)) << "in the paragraph of position 6";
  EXPECT_EQ(Attribute(body, "w:object", "w:dxaOrig", object), "1440");
  EXPECT_EQ(Attribute(body, "w:object", "w:dyaOrig", object), "720");
  EXPECT_EQ(Attribute(body, "v:shape ", "id", object), "Formula");
  const std::string style = Attribute(body, "v:shape ", "style", object);
  // x 300 and y 400 twips are 15 and 20 points. As with pictures of the object table, no wrap
  // distance is added.
  EXPECT_EQ(style.rfind("width:72pt;height:36pt;position:absolute;margin-left:15pt;margin-top:20pt;", 0), 0u) << style;
  EXPECT_NE(style.find("mso-position-horizontal-relative:page"), std::string::npos) << style;
  EXPECT_NE(style.find("mso-position-vertical-relative:page"), std::string::npos) << style;
  EXPECT_EQ(Attribute(body, "v:shape ", "o:ole", object), "<none>") << "floating, not inline";
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ProgID", object), "Equation.3");
  EXPECT_EQ(Attribute(body, "o:OLEObject", "ShapeID", object), "Formula");
  EXPECT_EQ(Relationship(rels, Attribute(body, "v:imagedata", "r:id", object)).first, "media/OLEImage0001.wmf") << rels;
  EXPECT_EQ(Relationship(rels, Attribute(body, "o:OLEObject", "r:id", object)).first, "embeddings/OLEObject0001.bin");
  EXPECT_EQ(r.Part("word/media/OLEImage0001.wmf"), std::string(metafile.begin(), metafile.end()));
  EXPECT_EQ(r.Part("word/embeddings/OLEObject0001.bin"), std::string(storage.begin(), storage.end()));
  EXPECT_EQ(r.Part("word/embeddings/OLEObject0002.bin"), "") << "the box makes no embedding";
}

TEST(DrawingExport, EveryOleRecordIsJudgedOnItsOwnAndWrittenAsTheProblemBox) {
  // Valid, short, of another class, valid again: none fails the export, and each is a box.
  const Bytes storage(64, 0xD0);
  // The 64 bytes make a well-formed archive but don't open as a storage. The four records thus
  // fail at different steps: the storage, the archive's length and the class name, then the
  // storage again to show that earlier failures leave no trace.
  const StreamSpec s = InlineStream(u"\x01\x01\x01\x01",
                                    {InlineRecord(32769, OleArchive(storage)), InlineRecord(32769, Bytes(30, 1)),
                                     InlineRecord(32769, OleArchive(storage, "CQmobjXtem")), InlineRecord(32769, OleArchive(storage))},
                                    {Extension(0, 1440, 720), Extension(0, 100, 100), Extension(0, 100, 100), Extension(0, 100, 100)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Count(body, ">Problem with OLE-object</w:t>"), 4u) << body;
  EXPECT_EQ(Attribute(body, "v:shape", "fillcolor"), "#CCCCCC");
  EXPECT_EQ(Attribute(body, "v:shape", "stroked"), "f");
  EXPECT_EQ(Attribute(body, "v:shape", "strokecolor"), "<none>") << "black writes no stroke colour";
  EXPECT_EQ(Attribute(body, "v:shape", "strokeweight"), "0");
  EXPECT_EQ(Attribute(body, "v:textbox", "inset"), "5pt,5pt,5pt,5pt");
  EXPECT_NE(body.find("<w:sz w:val=\"16\""), std::string::npos);
  // Inline: placed by character and line, not wrapped, anchored to its place.
  const std::string style = Attribute(body, "v:shape", "style");
  EXPECT_EQ(style, "width:72pt;height:36pt;mso-position-horizontal-relative:char;mso-position-vertical-relative:line;");
  EXPECT_EQ(Attribute(body, "w10:wrap", "type"), "none");
  EXPECT_EQ(Count(body, "<w10:anchorlock"), 4u);
  for (const auto& [name, part] : r.parts) EXPECT_EQ(name.find("embeddings"), std::string::npos) << name;
}

TEST(DrawingExport, TextFrameIsATextBoxWithItsOwnStoryAndObjects) {
  // The frame's own host document: a paragraph with a picture, margins as insets, a 20-twip
  // double border.
  StreamSpec inner = InlineStream(u"inside\x01", {InlineRecord(32768, PictureBody(kPng))}, {Extension(0, 100, 100)});
  // The stream stored in a frame carries no sections of its own; its text belongs to the document
  // around it.
  inner.sections.clear();
  inner.doc.m_leftMargin = 100;
  inner.doc.m_topMargin = 50;
  // A negative margin can't become an inset and is written as 0. With 100 and 50 twips for left
  // and top, the inset reads 5pt, 2.5pt, 0pt, 0pt in the order left, top, right, bottom.
  inner.doc.m_rightMargin = -5;
  inner.doc.m_bottomMargin = 0;
  // Colours are stored with red in the lowest byte, so 0x00FF0000 is the blue #0000FF and the line
  // colour 0x000000FF is the red #FF0000.
  inner.doc.m_pageColor = 0x00FF0000;
  inner.doc.m_frameLineWidth = 20;
  inner.doc.SetTailPresent();
  inner.doc.m_tail.frameLineColor = 0x000000FF;
  inner.doc.m_tail.frameLineStyle = 64;
  const StreamSpec s = InlineStream(u"a\x01", {InlineRecord(32775, inner.Build())}, {Extension(1, 2880, 1440)}, {u"Box"});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<v:textbox"), 1u) << body;
  EXPECT_EQ(Attribute(body, "v:shape", "id"), "Box");
  EXPECT_EQ(Attribute(body, "v:textbox", "inset"), "5pt,2.5pt,0pt,0pt");
  EXPECT_EQ(Attribute(body, "v:shape", "fillcolor"), "#0000FF");
  EXPECT_EQ(Attribute(body, "v:shape", "strokecolor"), "#FF0000");
  // The line of 20 twips is written as 60, and 60 * 635 is 38100 EMU.
  EXPECT_EQ(Attribute(body, "v:shape", "strokeweight"), std::to_string(60 * 635)) << "a double line is three times as wide";
  EXPECT_EQ(Attribute(body, "v:stroke", "linestyle"), "thinThin");
  const std::size_t content = body.find("<w:txbxContent>");
  ASSERT_NE(content, std::string::npos);
  EXPECT_GT(body.find(">inside</w:t>"), content);
  // The body holds one picture, so its position shows where it was written: it has to lie between
  // the start and the end of the box's content.
  const std::size_t drawing = body.find("<w:drawing>");
  EXPECT_GT(drawing, content) << "the frame's picture is written inside it";
  EXPECT_LT(drawing, body.find("</w:txbxContent>"));
  EXPECT_EQ(r.Part("word/media/image0001.png"), std::string(kPng.begin(), kPng.end()));
}

TEST(DrawingExport, InsideATextFrameADrawingIsItsPictureAndAFrameIsNotWritten) {
  const Bytes data = {'<', 'd', '/', '>'};
  const Bytes control = Cat({Rec(16).U32(0, 100).U32(4, 16).U32(8, static_cast<std::uint32_t>(data.size())), data});
  StreamSpec innermost = OneBlock(u"deepest");
  innermost.sections.clear();
  // The frame holds two objects. The stored drawing has a picture behind its control data and is
  // written as that picture; the second is a frame with text of its own, which is left out with
  // all it contains.
  StreamSpec inner = InlineStream(u"\x01\x01", {InlineRecord(32785, Cat({control, PictureBody(kPng)})), InlineRecord(32775, innermost.Build())},
                                  {Extension(0, 100, 100), Extension(0, 100, 100)});
  inner.sections.clear();
  const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32775, inner.Build())}, {Extension(0, 2880, 1440)});
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  EXPECT_EQ(Count(body, "<v:textbox"), 1u) << "the frame inside the frame is not written: " << body;
  EXPECT_EQ(body.find("deepest"), std::string::npos);
  EXPECT_EQ(Count(body, "<w:drawing>"), 1u);
  EXPECT_EQ(Count(body, "NetPanel"), 0u);
}

TEST(DrawingExport, TextFrameWhoseStreamDoesNotHoldTogetherFailsWithCode9) {
  // The first stream is only 10 bytes long. The second is 14 bytes and its field at 4 says 14 too,
  // which is the very end, so nothing is left there to read. A fault inside a frame is reported as
  // 9, unlike the 2 for a malformed record.
  for (const Bytes& nested : {Bytes(10, 0), Bytes(Rec(14).U16(0, 1800).U16(2, 1).U32(4, 14).bytes())}) {
    const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32775, nested)}, {Extension(0, 100, 100)});
    EXPECT_EQ(ExportToMemory(s.Build()).code, 9) << nested.size();
  }
}

TEST(DrawingExport, PageFrameIsWrittenInTheFirstParagraphFittedToThePage) {
  StreamSpec inner = OneBlock(u"framed");
  inner.sections.clear();
  inner.doc.m_frameLineWidth = 10;
  // A kind-32776 record of the object table beyond the page, as wide as the page.
  Bytes record = TableRecord(inner.Build(), 1, u"", u"");
  ::test::Put16(record, 4, 32776);
  ::test::Put16(record, 8, 30000);                        // x beyond the page width
  ::test::Put32(record, 10, 40000);                       // y beyond the page height
  // The record has neither name nor description, so the anchor block is its last 44 bytes. This
  // holds only as long as both strings are empty.
  const std::size_t anchor = record.size() - 44;
  ::test::Put32(record, anchor + 18, 20000);              // width
  ::test::Put32(record, anchor + 22, 720);                // height
  const StreamSpec s = AnchoredStream(u"one\ntwo", {}, Cat({::test::ParaRun(1, 1, 4), ::test::ParaRun(1, 5, 8)}));
  const ExportResult r = ExportToMemory(WithObjectTable(s, {record}));
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  ASSERT_EQ(Count(body, "<v:textbox"), 1u) << body;
  EXPECT_EQ(Attribute(body, "v:shape", "id"), "_qm_ignore");
  EXPECT_LT(body.find("<v:textbox"), body.find(">one</w:t>")) << "in the first paragraph";
  EXPECT_GT(body.find(">framed</w:t>"), body.find("<w:txbxContent>"));
  EXPECT_EQ(Attribute(body, "o:lock", "selection"), "t");
  // Page 12240 x 15840 with margins 1800 and 1440: x at the left margin, y at 567, the width
  // held to the text width; then the line of 10 shifts by 5 and shrinks by 5, and the box
  // takes the line off once more.
  const std::string style = Attribute(body, "v:shape", "style");
  // The text width is 12240 - 2 * 1800 = 8640. Less 5 and then less 10 this is 8625 twips or
  // 431.25 points, and the height of 720 becomes 705 or 35.25. The left edge is 1800 + 5 + 5 =
  // 1810 twips or 90.5 points, and the top is 567 + 10 = 577 or 28.85.
  EXPECT_EQ(style.rfind("width:431.25pt;height:35.25pt;position:absolute;margin-left:90.5pt;margin-top:28.85pt;", 0), 0u) << style;
  EXPECT_NE(style.find("mso-position-horizontal-relative:page;mso-position-vertical-relative:page;"), std::string::npos);
}

TEST(DrawingExport, InANoteAPictureIsWrittenAndATextFrameIsNot) {
  StreamSpec inner = OneBlock(u"boxed");
  inner.sections.clear();
  BlockBuilder note(u"\xFDD1n\x01\x01");
  // A picture and a text frame stand side by side in the note, so the test shows that leaving out
  // the frame doesn't take the picture with it.
  note.Fixed(S::kObjects, 2, Cat({InlineRecord(32768, PictureBody(kPng)), InlineRecord(32775, inner.Build())}));
  note.Fixed(S::kObjectExt, 0, Cat({Extension(0, 100, 100), Extension(0, 100, 100)}));
  const Bytes data = note.Build();
  // The note's record takes 43 bytes in front of its block. The 3 it gets at offset 4 is the place
  // of the star in "ab*c", counted from one, and the size of the block goes to 23.
  Bytes record(43, 0);
  ::test::Put32(record, 0, 2);
  ::test::Put32(record, 4, 3);
  ::test::Put32(record, 23, static_cast<std::uint32_t>(data.size()));
  StreamSpec s;
  s.blocks.push_back(BlockBuilder(u"ab*c")
                         .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 5}}))
                         .Counted(S::kNoteData, 1, Cat({record, data}))
                         .Build());
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  const std::string& notes = r.Part("word/footnotes.xml");
  EXPECT_EQ(Count(notes, "<w:drawing>"), 1u) << notes;
  EXPECT_EQ(Count(notes, "<v:textbox"), 0u);
  EXPECT_EQ(notes.find("boxed"), std::string::npos);
  // The picture's relationship has to be in the footnotes part's own list, because ids are looked
  // up in the part that uses them.
  EXPECT_NE(r.Part("word/_rels/footnotes.xml.rels").find("media/image0001.png"), std::string::npos);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:drawing>"), 0u);
}

TEST(DrawingExport, VmlStyleOfAnAnchoredTextBox) {
  CWpxExporter exporter;
  // The style's z-index counters are kept in this shared state, so it must be set up before the
  // first call.
  exporter.m_objects = std::make_shared<exp::ObjectState>();
  exp::ObjectRecord r;
  r.headerVersion = 1;
  r.wrapDistance = {0, 0, 0, 0};
  // 2880 x 1440 with a 20-twip line at (1000, 2000): the line comes off the size, half of it
  // onto the position.
  const std::u16string style = exp::BuildVmlStyle(exporter, r, 2860, 1420, 1010, 2010, 1, true);
  EXPECT_EQ(std::string(style.begin(), style.end()),
            "width:143pt;height:71pt;position:absolute;margin-left:50.5pt;margin-top:100.5pt;z-index:1;"
            "mso-wrap-distance-right:0;mso-wrap-distance-left:0;");
  // Text boxes and other shapes count apart; host z-orders replace both counters.
  r.wrapDistance = {10, 20, 0, 30};
  r.hostFlags = 0x4;
  // The counter for other shapes starts at 1000000 and isn't moved by the call above. The
  // distances are stored as left, top, right and bottom, so 10, 20, 0 and 30 twips give 6350,
  // 12700, 0 and 19050 EMU. A right distance of 0 is written, while the zero top and bottom of the
  // first call were left out.
  const std::u16string second = exp::BuildVmlStyle(exporter, r, 20, 20, 0, 0, 2, false);
  EXPECT_EQ(std::string(second.begin(), second.end()),
            "width:1pt;height:1pt;position:absolute;margin-left:0pt;margin-top:0pt;z-index:1000000;"
            "mso-position-horizontal:right;mso-wrap-distance-top:12700;mso-wrap-distance-right:0;"
            "mso-wrap-distance-bottom:19050;mso-wrap-distance-left:6350;mso-position-horizontal-relative:page;"
            "mso-position-vertical-relative:page;");
  exporter.m_flags |= exp::kHasHostZOrder;
  r.relativeHeight = 0x0F0003FF;
  r.zOrder = -4;
  const std::u16string behind = exp::BuildVmlStyle(exporter, r, 20, 20, 0, 0, 1, true);
  // For a negative z-order 0x1E000000 is taken from the height: 251659263 - 503316480 is
  // -251657217. A z-index below zero puts the shape behind the text.
  EXPECT_NE(std::string(behind.begin(), behind.end()).find("z-index:" + std::to_string(0x0F0003FF - 0x1E000000) + ";"),
            std::string::npos);
}

Bytes SignatureExtension(std::uint16_t title, bool withoutPicture) {
  // The extension of a signature line is 42 bytes long, with width and height at 12 and 16, a flag
  // at 20 that says that no picture is stored, and the number of its title string at 24.
  return Rec(42).U32(12, 1440).U32(16, 720).U16(20, withoutPicture ? 1 : 0).U16(24, title);
}

TEST(DrawingExport, SignatureLinesCarryTheirFourTextsAndANewId) {
  static const std::uint8_t kFixed[16] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0,
                                          0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // Replaces the random source with known bytes so that the new id can be compared as a whole. The
  // array is static and outlives the export, which reads it through this pointer.
  platform::TheCryptoSeams().fixedRandom = kFixed;
  const StreamSpec s = InlineStream(u"\x01\x01", {InlineRecord(32792, PictureBody(kPng)), InlineRecord(32792, {})},
                                    {SignatureExtension(1, false), SignatureExtension(0, true)},
                                    {u"F0\tF1\tF2\tF3\tF4"});
  // The title is split at its tabs. The first four fields are used, and the fifth, "F4", goes
  // nowhere.
  const ExportResult r = ExportToMemory(s.Build());
  // Reset before the first assertion, because a failing ASSERT leaves the test at once. If the
  // fixed bytes stayed in force, later exports would all draw the same id.
  platform::TheCryptoSeams().fixedRandom = nullptr;
  ASSERT_EQ(r.code, 0);
  const std::string& body = r.Part("word/document.xml");
  const std::size_t first = body.find("<o:signatureline"), second = body.find("<o:signatureline", first + 1);
  ASSERT_NE(second, std::string::npos) << body;
  EXPECT_EQ(Attribute(body, "o:signatureline", "o:suggestedsigner", first), "F0");
  EXPECT_EQ(Attribute(body, "o:signatureline", "o:suggestedsigner2", first), "F1");
  EXPECT_EQ(Attribute(body, "o:signatureline", "addlxml", first), "F2");
  EXPECT_EQ(Attribute(body, "o:signatureline", "o:suggestedsigneremail", first), "F3");
  // The bytes are written in their order except for two marks of a version-4 id: the upper half of
  // byte 0xDE becomes 4, giving 4EF0, and the top bits of 0x11 are set to make 0x91.
  EXPECT_EQ(Attribute(body, "o:signatureline", "id", first), "{12345678-9ABC-4EF0-9122-334455667788}");
  EXPECT_EQ(Attribute(body, "o:signatureline", "provid", first), "{00000000-0000-0000-0000-000000000000}");
  // Without a title all four are empty.
  for (const char* a : {"o:suggestedsigner", "o:suggestedsigner2", "addlxml", "o:suggestedsigneremail"})
    EXPECT_EQ(Attribute(body, "o:signatureline", a, second), "") << a;
  EXPECT_EQ(Count(body, "<v:shapetype"), 1u) << "one shape type per export";
  // Both shapes refer to the one shape type, so the second line relies on the definition written
  // with the first.
  EXPECT_EQ(Count(body, "type=\"#_x0000_t75\""), 2u);
  EXPECT_EQ(Count(body, "<w10:wrap"), 0u) << "inline signature lines are not wrapped";
  // The picture, and the export's own placeholder for the one stored without it.
  EXPECT_EQ(r.Part("word/media/image0001.png"), std::string(kPng.begin(), kPng.end()));
  EXPECT_EQ(r.Part("word/media/image0002.png").size(), kPlaceholderPngSize);
}

// Runs the same stream twice with the normal random source, so whatever differs between the ids
// can't come from the input.
TEST(DrawingExport, TwoExportsWriteDifferentSignatureIds) {
  const StreamSpec s = InlineStream(u"\x01", {InlineRecord(32792, PictureBody(kPng))}, {SignatureExtension(0, false)});
  const ExportResult a = ExportToMemory(s.Build()), b = ExportToMemory(s.Build());
  ASSERT_EQ(a.code, 0);
  ASSERT_EQ(b.code, 0);
  const std::string ida = Attribute(a.Part("word/document.xml"), "o:signatureline", "id");
  const std::string idb = Attribute(b.Part("word/document.xml"), "o:signatureline", "id");
  // 32 hex digits, four hyphens and two braces make 38 characters.
  EXPECT_EQ(ida.size(), 38u) << ida;
  EXPECT_NE(ida, idb);
  // Index 15 is the first digit of the third group: the brace is at 0, eight digits and a hyphen
  // fill 1 to 9, and four digits and a hyphen fill 10 to 14.
  EXPECT_EQ(ida[15], '4') << "a version-4 identifier";
}

}  // namespace
}  // namespace ql::test

// StoredDrawingExportTest.cpp - drawings the host keeps as stored DrawingML documents,
// exported as the wps shapes, wpg groups and wpc canvases they came from: which documents
// are rebuilt and which fall back to the picture, the ids, the anchor's offset, and the
// shape properties kept and dropped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "DrawingRecordFixture.h"
#include "ExportFixture.h"

namespace ql::test {
namespace {

// The namespaces are those of strict OOXML, and shapes, groups and canvases sit in the wp one. The
// root element is left open here; Doc closes it.
constexpr const char* kStrictRoot =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
    "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
    "xmlns:wp=\"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing\">";

// The root can be swapped to test other namespaces. Passing "<x/>" leaves the end tag without a
// start, so the same drawing falls back to its picture; some tests use that export as the baseline
// for positions and sizes.
std::string Doc(const std::string& drawing, const char* root = kStrictRoot) {
  return root + drawing + "</w:document>";
}

// A shape stored as the import writes one, with the given elements in its wp:spPr.
std::string Shape(const std::string& properties, const std::string& id = "7", const std::string& name = "Box",
                  const std::string& more = "") {
  // The extra markup goes between wp:cNvPr and wp:spPr, the place of the connection or shape
  // locks. An empty id is still written as an attribute, which is how a test gets a shape with an
  // unusable id.
  return "<wp:wsp><wp:cNvPr id=\"" + id + "\" name=\"" + name + "\"/>" + more + "<wp:spPr>" + properties +
         "</wp:spPr><wp:bodyPr/></wp:wsp>";
}

const std::string kRect =
    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1000\" cy=\"2000\"/></a:xfrm><a:prstGeom prst=\"rect\"/>";

// The control data of a stored drawing: the 16-byte head, then the text.
Bytes Control(const Bytes& text) {
  // The head gives its own size at offset 4 and the length of the text at offset 8, so the text
  // starts at 16 and ends at 16 plus its length. Whatever follows that point in the body is the
  // picture.
  return Cat({Rec(16).U32(0, 100).U32(4, 16).U32(8, static_cast<std::uint32_t>(text.size())), text});
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The body stays empty when the code is not 0, so tests assert the code before they look at the
// markup.
struct Exported {
  std::uint32_t code = 0;
  std::string body;
};

// Exports one inline stored drawing (with its picture after the data) per body.
Exported ExportDrawings(const std::vector<Bytes>& bodies) {
  // Records, extensions, names and the characters of the text have to stay in step: drawing i owns
  // the i-th entry of each.
  std::vector<Bytes> records, extensions;
  std::u16string text;
  std::vector<std::u16string> names;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    records.push_back(InlineRecord(32785, bodies[i]));
    // The number passed to the extension counts from 1, while the vectors count from 0.
    extensions.push_back(Extension(static_cast<std::uint16_t>(i + 1), 1440, 720));
    // Gives "Drawing A", "Drawing B" and so on. The test of unique ids relies on these names
    // turning up in the output.
    names.push_back(u"Drawing " + std::u16string(1, char16_t(u'A' + i)));
    // Each U+0001 in the text stands for one inline drawing.
    text += u'\x01';
  }
  const ExportResult r = ExportToMemory(InlineStream(text, records, extensions, names).Build());
  return {r.code, r.code == 0 ? r.Part("word/document.xml") : std::string()};
}

// The picture behind the control data is what the export falls back to when the stored document
// cannot be rebuilt.
Exported ExportDrawing(const Bytes& controlData) { return ExportDrawings({Cat({controlData, PictureBody(kPng)})}); }
Exported ExportStored(const std::string& xml) { return ExportDrawing(Control(Text(xml))); }

// A rebuilt drawing is wrapped in mc:AlternateContent and a fallback is written as pic:pic, so
// these two checks tell the outcomes apart.
bool Rebuilt(const std::string& body) { return body.find("<mc:AlternateContent") != std::string::npos; }
bool Picture(const std::string& body) { return body.find("<pic:pic") != std::string::npos; }

// The markup between the start tag of element and its end (or the tag itself when empty).
std::string Element(const std::string& xml, const std::string& element) {
  // Asks for the name followed by ">" or a space, so that wpg:grpSp does not match wpg:grpSpPr. A
  // start tag without attributes is preferred wherever it stands, even behind one with attributes.
  const std::size_t at = xml.find("<" + element + ">") != std::string::npos ? xml.find("<" + element + ">")
                                                                                : xml.find("<" + element + " ");
  // The results in angle brackets for a missing or unclosed element are no real markup, so a
  // comparison with expected markup fails and shows what happened.
  if (at == std::string::npos) return "<none>";
  const std::size_t close = xml.find('>', at);
  if (xml[close - 1] == '/') return xml.substr(at, close + 1 - at);
  const std::size_t end = xml.find("</" + element + ">", at);
  // The 3 extra characters are the "</" and ">" around the name. The first end tag ends the
  // result, so an element that contains another of the same name would be cut short.
  return end == std::string::npos ? "<open>" : xml.substr(at, end + element.size() + 3 - at);
}

// The markup of Element without the tree's indentation, empty elements closed in their tag.
std::string Markup(const std::string& xml, const std::string& element) {
  std::string got = Element(xml, element);
  std::erase_if(got, [](char ch) { return ch == '\n' || ch == '\t'; });
  // The back reference requires the end tag to follow its own start tag directly, so only elements
  // without content are shortened. The replaced text is not scanned again: a parent whose only
  // child was empty keeps its end tag.
  static const std::regex kEmpty("<([A-Za-z0-9:]+)([^<>]*)></\\1>");
  return std::regex_replace(got, kEmpty, "<$1$2/>");
}

// Writes the little-endian mark FF FE and then each character as its byte followed by 0, which is
// right for ASCII only. The XML declaration inside the text still says UTF-8, so a reader has to
// let the mark decide.
Bytes Utf16WithMark(const std::string& ascii) {
  Bytes out = {0xFF, 0xFE};
  for (char c : ascii) out.insert(out.end(), {static_cast<std::uint8_t>(c), 0});
  return out;
}

TEST(StoredDrawingExport, WhichStoredDocumentsAreRebuiltAndWhichGiveThePicture) {
  const std::string shape = Shape(kRect);
  // Only the w namespace is transitional here; the drawing's own namespaces stay strict. The next
  // root is the reverse, with a strict w and a transitional wp. Together they show that the
  // shape's namespace decides, not that of the document element.
  const char* transitionalRoot =
      "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
      "xmlns:wp=\"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing\">";
  const char* transitionalWp =
      "<?xml version=\"1.0\"?><w:document xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
      "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\">";
  struct Case {
    const char* what;
    Bytes control;
    bool rebuilt;
  };
  const Case cases[] = {
      {"UTF-8", Control(Text(Doc(shape))), true},
      {"UTF-16 with a byte-order mark", Control(Utf16WithMark(Doc(shape))), true},
      {"a transitional w:document root", Control(Text(Doc(shape, transitionalRoot))), true},
      {"a transitional wp:wsp", Control(Text(Doc(shape, transitionalWp))), false},
      {"length 0", Control({}), false},
      {"a root that is not document", Control(Text("<?xml version=\"1.0\"?><x>" + shape + "</x>")), false},
      {"a drawing element that is not a shape, group or canvas",
       Control(Text(Doc("<wp:pic/>"))), false},
      {"bytes that are not XML", Control(Bytes{0x00, 0xFF, 0x13, 0x80, 0xC3, 0x28, 0x01}), false},
      {"text that is not markup", Control(Text("just some words")), false},
  };
  // Each row has to give exactly one drawing, either rebuilt or as the picture, and the export
  // itself has to succeed even for bytes that are no XML.
  for (const Case& c : cases) {
    const Exported e = ExportDrawing(c.control);
    ASSERT_EQ(e.code, 0u) << c.what;
    EXPECT_EQ(Rebuilt(e.body), c.rebuilt) << c.what << ": " << e.body;
    EXPECT_EQ(Picture(e.body), !c.rebuilt) << c.what;
    EXPECT_EQ(Count(e.body, "<w:drawing>"), 1u) << c.what;
    if (c.rebuilt) {
      // The required namespace follows the outermost element: wps for a lone shape, wpc for a
      // canvas.
      EXPECT_EQ(Attribute(e.body, "mc:Choice", "Requires"), "wps") << c.what;
      EXPECT_EQ(Attribute(e.body, "a:graphicData", "uri"), "http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
      EXPECT_EQ(Attribute(e.body, "a:prstGeom", "prst"), "rect") << c.what;
      EXPECT_NE(e.body.find("<wps:wsp xmlns:wps="), std::string::npos) << c.what;
      EXPECT_EQ(Attribute(e.body, "qm19:NetPanel", "qm23:val"), "drawing") << "the picture travels in the extension";
    }
  }
}

// The first body holds 16 bytes but claims 4000 of text, and the second claims a head of 9000
// bytes. In the third, 0xFFFFFFF0 + 0x20 is 0x100000010, which cut to 32 bits would be 16 and seem
// to fit, with a valid shape waiting behind the head. The sum has to be taken in a wider type. A
// picture is expected although no picture bytes were added to these bodies.
TEST(StoredDrawingExport, ControlDataRunningPastTheBodyGivesAPictureAndTheExportGoesOn) {
  // Header size plus length beyond the body: nothing of the record is read as text.
  for (const Bytes& body : {Bytes(Rec(16).U32(0, 100).U32(4, 16).U32(8, 4000).bytes()),
                            Bytes(Rec(16).U32(0, 100).U32(4, 9000).U32(8, 0).bytes()),
                            Cat({Rec(16).U32(0, 100).U32(4, 0xFFFFFFF0u).U32(8, 0x20), Text(Doc(Shape(kRect)))})}) {
    const Exported e = ExportDrawings({body});
    ASSERT_EQ(e.code, 0u);
    EXPECT_FALSE(Rebuilt(e.body)) << e.body;
    EXPECT_TRUE(Picture(e.body)) << e.body;
  }
}

TEST(StoredDrawingExport, DrawingThatFailsToRebuildLeavesNoHalfWrittenMarkup) {
  // A solid fill without a colour fails the shape. It lies inside wp:spPr, after the non-visual
  // properties, so the failure comes when part of the shape has already been read.
  const std::string bad = Shape("<a:solidFill/>");
  const Exported e = ExportStored(Doc(bad));
  ASSERT_EQ(e.code, 0u);
  // Counting by prefix catches a stray start tag of any element in these namespaces, not only the
  // outer ones.
  EXPECT_EQ(Count(e.body, "<mc:"), 0u) << e.body;
  EXPECT_EQ(Count(e.body, "<wps:"), 0u) << e.body;
  EXPECT_EQ(Count(e.body, "<w:drawing>"), 1u);
  EXPECT_TRUE(Picture(e.body));
  // Without a picture behind its data the drawing that does not rebuild writes nothing.
  const Exported none = ExportDrawings({Control(Text(Doc(bad)))});
  ASSERT_EQ(none.code, 0u);
  EXPECT_EQ(Count(none.body, "<w:drawing>"), 0u) << none.body;
  const Exported good = ExportDrawings({Control(Text(Doc(Shape(kRect))))});
  ASSERT_EQ(good.code, 0u);
  EXPECT_TRUE(Rebuilt(good.body));
  EXPECT_EQ(Count(good.body, "NetPanel"), 0u) << "no picture to point to";
}

TEST(StoredDrawingExport, ConnectionsTakeTheNewIdsOfShapesRebuiltBeforeThem) {
  // The line with id 11 joins shape 10, which stands before it, to shape 12, which stands after
  // it. Ids are mapped in document order, so the two ends of the line come out differently.
  const std::string canvas =
      "<wp:wpc>" + Shape(kRect, "10", "First") +
      "<wp:wsp><wp:cNvPr id=\"11\" name=\"Line\"/><wp:cNvCnPr><a:cxnSpLocks noGrp=\"1\"/>"
      "<a:stCxn id=\"10\" idx=\"0\"/><a:endCxn id=\"12\" idx=\"2\"/></wp:cNvCnPr><wp:spPr>" + kRect +
      "</wp:spPr><wp:bodyPr/></wp:wsp>" + Shape(kRect, "12", "Last") + "</wp:wpc>";
  const Exported e = ExportStored(Doc(canvas));
  ASSERT_EQ(e.code, 0u);
  ASSERT_TRUE(Rebuilt(e.body)) << e.body;
  EXPECT_EQ(Attribute(e.body, "mc:Choice", "Requires"), "wpc");
  // Attribute reads the first match, which is the shape named First. Its id must differ from the
  // stored 10, or the check of a:stCxn below could not tell a mapped id from a copied one.
  const std::string first = Attribute(e.body, "wps:cNvPr", "id");
  EXPECT_NE(first, "10");
  EXPECT_EQ(Attribute(e.body, "a:stCxn", "id"), first) << e.body;
  EXPECT_EQ(Attribute(e.body, "a:stCxn", "idx"), "0");
  EXPECT_EQ(Attribute(e.body, "a:endCxn", "id"), "12") << "a later shape is not in the map yet";
  EXPECT_EQ(Attribute(e.body, "a:cxnSpLocks", "noGrp"), "1");
  // A connection without its idx fails the drawing.
  const std::string broken = "<wp:wpc><wp:wsp><wp:cNvPr id=\"1\" name=\"L\"/><wp:cNvCnPr><a:stCxn id=\"1\"/>"
                             "</wp:cNvCnPr><wp:spPr/><wp:bodyPr/></wp:wsp></wp:wpc>";
  EXPECT_FALSE(Rebuilt(ExportStored(Doc(broken)).body));
}

TEST(StoredDrawingExport, TopLevelShapeSitsAtTheOriginAndTheAnchorTakesItsOffset) {
  // Exports the same anchored record with whatever document it is given, so two results differ
  // only in what the stored text leads to. The code is checked with EXPECT because ASSERT can only
  // be used in a function that returns void.
  const auto anchored = [](const std::string& xml) {
    const Bytes record = AnchoredRecord(1, Cat({Control(Text(xml)), PictureBody(kPng)}), 0, 0, 3, 32785);
    const ExportResult r = ExportToMemory(AnchoredStream(u"a", {record}).Build());
    EXPECT_EQ(r.code, 0);
    return r.code == 0 ? r.Part("word/document.xml") : std::string();
  };
  const std::string moved =
      "<a:xfrm><a:off x=\"914400\" y=\"457200\"/><a:ext cx=\"300000\" cy=\"200000\"/></a:xfrm><a:prstGeom prst=\"rect\"/>";
  // The broken root forces the picture, whose position is that of the anchor alone.
  const std::string picture = anchored(Doc(Shape(moved), "<x/>"));
  const std::string shape = anchored(Doc(Shape(moved)));
  ASSERT_TRUE(Picture(picture));
  ASSERT_TRUE(Rebuilt(shape)) << shape;
  // The stored offset moves from the shape to the anchor. If it stayed here as well, the shape
  // would be shifted twice.
  EXPECT_EQ(Attribute(Element(shape, "wps:spPr"), "a:off", "x"), "0");
  EXPECT_EQ(Attribute(Element(shape, "wps:spPr"), "a:off", "y"), "0");
  EXPECT_EQ(Attribute(shape, "wp:extent", "cx"), "300000");
  EXPECT_EQ(Attribute(shape, "wp:extent", "cy"), "200000");
  EXPECT_EQ(Attribute(Element(shape, "wps:spPr"), "a:ext", "cx"), "300000");
  const auto offset = [](const std::string& body, const char* axis) {
    const std::string pos = Element(body, std::string("wp:position") + axis);
    // 14 is the length of the tag searched for, so the number starts right after it.
    const std::size_t at = pos.find("<wp:posOffset>") + 14;
    return std::stoll(pos.substr(at, pos.find('<', at) - at));
  };
  // Compared with the picture's position, so the test does not depend on where the fixture puts
  // the anchor: only the shape's own offset of 914400 by 457200 is added.
  EXPECT_EQ(offset(shape, "H"), offset(picture, "H") + 914400);
  EXPECT_EQ(offset(shape, "V"), offset(picture, "V") + 457200);
}

TEST(StoredDrawingExport, StructureRulesOfShapesAndGroups) {
  struct Case {
    const char* what;
    std::string drawing;
    const char* element;  // in the output
    const char* expected;
  };
  // Holds both what a group keeps and what it loses: noUngrp stays, txBox and the gradient fill
  // go, and the offset of 5 by 6 becomes 0 for a top-level group while the child offset of 1 by 2
  // stays.
  const std::string groupProperties =
      "<wp:cNvGrpSpPr><a:grpSpLocks noUngrp=\"1\" txBox=\"1\"/></wp:cNvGrpSpPr><wp:grpSpPr><a:xfrm><a:off x=\"5\" "
      "y=\"6\"/><a:ext cx=\"2000\" cy=\"2000\"/><a:chOff x=\"1\" y=\"2\"/><a:chExt cx=\"2000\" cy=\"2000\"/></a:xfrm>"
      "<a:gradFill/></wp:grpSpPr>";
  // The expected markup has its attributes in alphabetical order, whatever the order in the input.
  // A switch stored with an empty value is written as 1, as noTextEdit shows, but an empty rot is
  // written as 0. The checks after the loop pick rows 2 and 4 by index, so a new row belongs at
  // the end.
  const Case cases[] = {
      {"txBox is dropped, the locks are kept",
       Shape(kRect, "7", "Box", "<wp:cNvSpPr txBox=\"1\"><a:spLocks noGrp=\"1\" noTextEdit=\"\"/></wp:cNvSpPr>"),
       "wps:cNvSpPr", "<wps:cNvSpPr><a:spLocks noGrp=\"1\" noTextEdit=\"1\"/></wps:cNvSpPr>"},
      {"an empty rot is written 0",
       Shape("<a:xfrm rot=\"\" flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm>"), "a:xfrm",
       "<a:xfrm flipH=\"1\" rot=\"0\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm>"},
      {"a group inside a group is dropped",
       "<wp:wgp><wp:cNvPr id=\"1\" name=\"G\"/>" + groupProperties + "<wp:wgp>" + groupProperties +
           Shape(kRect, "3", "Inner") + "</wp:wgp>" + Shape(kRect, "2", "Outer") + "</wp:wgp>",
       "wpg:cNvGrpSpPr", "<wpg:cNvGrpSpPr><a:grpSpLocks noUngrp=\"1\"/></wpg:cNvGrpSpPr>"},
      {"the top-level group sits at the origin, its children keep theirs",
       "<wp:wgp>" + groupProperties + "</wp:wgp>", "wpg:grpSpPr",
       "<wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2000\" cy=\"2000\"/><a:chOff x=\"1\" y=\"2\"/>"
       "<a:chExt cx=\"2000\" cy=\"2000\"/></a:xfrm></wpg:grpSpPr>"},
      {"normalEastAsianFlow is the shape's only attribute",
       "<wp:wsp normalEastAsianFlow=\"\" other=\"1\"><wp:spPr/><wp:bodyPr><a:spAutoFit x=\"1\"/><a:gradFill/></wp:bodyPr>"
       "</wp:wsp>",
       "wps:bodyPr", "<wps:bodyPr><a:spAutoFit/></wps:bodyPr>"},
  };
  for (const Case& c : cases) {
    const Exported e = ExportStored(Doc(c.drawing));
    ASSERT_EQ(e.code, 0u) << c.what;
    ASSERT_TRUE(Rebuilt(e.body)) << c.what << ": " << e.body;
    EXPECT_EQ(Markup(e.body, c.element), c.expected) << c.what;
  }
  const Exported flow = ExportStored(Doc(cases[4].drawing));
  EXPECT_EQ(Attribute(flow.body, "wps:wsp", "normalEastAsianFlow"), "1");
  EXPECT_EQ(Attribute(flow.body, "wps:wsp", "other"), "<none>");
  // Only the outer group's shape survives.
  const Exported nested = ExportStored(Doc(cases[2].drawing));
  EXPECT_EQ(Count(nested.body, "<wpg:wgp"), 1u);
  EXPECT_EQ(Count(nested.body, "<wps:wsp"), 1u);
  // Counts by prefix, so it covers wpg:grpSp and wpg:grpSpPr alike. The single hit is the outer
  // group's properties, which leaves no room for an inner group.
  EXPECT_EQ(Count(nested.body, "<wpg:grpSp"), 1u) << "wpg:grpSpPr only";
}

TEST(StoredDrawingExport, GroupWithoutItsPropertiesAndNonVisualWithoutIdFailTheDrawing) {
  // In turn: a group without wp:grpSpPr, an empty id, a missing name, and an offset without y.
  const std::string cases[] = {
      "<wp:wgp><wp:cNvGrpSpPr/></wp:wgp>",
      Shape(kRect, "", "Box"),
      "<wp:wsp><wp:cNvPr id=\"4\"/><wp:spPr/><wp:bodyPr/></wp:wsp>",
      Shape("<a:xfrm><a:off x=\"1\"/><a:ext cx=\"1\" cy=\"1\"/></a:xfrm>"),
  };
  for (const std::string& drawing : cases) {
    // Each drawing is placed inside a canvas to show that one bad child fails the whole drawing
    // and is not just left out.
    const std::string xml = "<wp:wpc>" + drawing + "</wp:wpc>";
    const Exported e = ExportStored(Doc(xml));
    ASSERT_EQ(e.code, 0u) << drawing;
    EXPECT_FALSE(Rebuilt(e.body)) << drawing;
    EXPECT_TRUE(Picture(e.body)) << drawing;
  }
}

TEST(StoredDrawingExport, TextBodyAttributesTravelUnchanged) {
  const char* attributes[][2] = {
      {"anchor", "ctr"},        {"anchorCtr", "1"},     {"bIns", "45720"},    {"compatLnSpc", "0"},
      {"forceAA", "0"},         {"fromWordArt", "1"},   {"horzOverflow", "clip"}, {"lIns", "91440"},
      {"numCol", "2"},          {"rIns", "91440"},      {"rot", "5400000"},   {"rtlCol", "0"},
      {"spcCol", "12"},         {"spcFirstLastPara", "1"}, {"tIns", "45720"}, {"upright", "1"},
      {"vert", "vert270"},      {"vertOverflow", "ellipsis"}, {"wrap", "none"},
  };
  std::string body = "<wp:bodyPr";
  for (const auto& a : attributes) body += std::string(" ") + a[0] + "=\"" + a[1] + "\"";
  // An attribute outside the list, which has to disappear while the others pass through.
  body += " lost=\"1\"/>";
  // The shape has no wp:cNvPr at all and is still rebuilt. Leaving the element out is allowed;
  // giving it without a usable id or name is not.
  const std::string shape = "<wp:wsp><wp:spPr/>" + body + "</wp:wsp>";
  const Exported e = ExportStored(Doc(shape));
  ASSERT_TRUE(Rebuilt(e.body)) << e.body;
  const std::string out = Element(e.body, "wps:bodyPr");
  for (const auto& a : attributes) EXPECT_EQ(Attribute(out, "wps:bodyPr", a[0]), a[1]) << a[0];
  EXPECT_EQ(Attribute(out, "wps:bodyPr", "lost"), "<none>");
  // Guards the table itself: if a row were lost, the loop above would pass while checking less.
  EXPECT_EQ(std::size(attributes), 19u);
}

// Every id="..." of the non-visual properties in the body, in order.
std::vector<std::string> NonVisualIds(const std::string& body) {
  std::vector<std::string> ids;
  // The ids come grouped by tag, first those of all shapes and then those of all groups, so they
  // follow the document only within one tag. The text is cut at each match because Attribute reads
  // the first one it finds.
  for (const char* tag : {"<wps:cNvPr ", "<wpg:cNvPr "})
    for (std::size_t at = body.find(tag); at != std::string::npos; at = body.find(tag, at + 1))
      ids.push_back(Attribute(body.substr(at), tag + 1, "id"));
  return ids;
}

TEST(StoredDrawingExport, IdsAreUniqueAndEachTopLevelOneIsItsDocPrs) {
  // The id 1 is used in both stored documents and every name is the same, so ids or names copied
  // straight from the input would collide.
  const std::string group = "<wp:wgp><wp:cNvPr id=\"1\" name=\"Same\"/><wp:cNvGrpSpPr/><wp:grpSpPr/>" +
                            Shape(kRect, "2", "Same") + Shape(kRect, "3", "Same") + "</wp:wgp>";
  const Exported e = ExportDrawings({Cat({Control(Text(Doc(Shape(kRect, "1", "Same")))), PictureBody(kPng)}),
                                     Cat({Control(Text(Doc(group))), PictureBody(kPng)})});
  ASSERT_EQ(e.code, 0u);
  ASSERT_EQ(Count(e.body, "<mc:AlternateContent"), 2u) << e.body;
  // Cuts the body at the second drawing so that Attribute, which takes the first match, can be
  // asked about each drawing separately.
  const std::size_t second = e.body.find("<w:drawing>", e.body.find("<w:drawing>") + 1);
  const std::string one = e.body.substr(0, second), two = e.body.substr(second);
  EXPECT_EQ(Attribute(one, "wps:cNvPr", "id"), Attribute(one, "wp:docPr", "id"));
  // A top-level shape or group takes the name of its drawing, not the stored "Same".
  EXPECT_EQ(Attribute(one, "wps:cNvPr", "name"), "Drawing A");
  EXPECT_EQ(Attribute(two, "wpg:cNvPr", "id"), Attribute(two, "wp:docPr", "id"));
  EXPECT_EQ(Attribute(two, "wpg:cNvPr", "name"), "Drawing B");
  EXPECT_NE(Attribute(one, "wp:docPr", "id"), Attribute(two, "wp:docPr", "id"));
  const std::vector<std::string> ids = NonVisualIds(e.body);
  // One shape from the first drawing, then the group and its two shapes from the second.
  ASSERT_EQ(ids.size(), 4u) << e.body;
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << e.body;
  EXPECT_EQ(Attribute(two, "wps:cNvPr", "name"), "Same") << "the first use of a name keeps it";
}

TEST(StoredDrawingExport, ShapePropertiesKeptAndDropped) {
  struct Case {
    const char* what;
    std::string properties;
    bool rebuilt;
    const char* element;
    const char* expected;
  };
  // An unsupported part is dropped and the drawing survives, but a part that lacks something
  // required fails the drawing. A solid fill needs exactly one colour, a quadBezTo more than one
  // point, an arcTo its swAng. A scheme colour meets the count yet is not written, so the fill
  // comes out empty, and an unknown dash keeps its element but loses the value.
  const Case cases[] = {
      {"alpha kept, lumMod dropped",
       "<a:solidFill><a:srgbClr val=\"336699\"><a:lumMod val=\"75000\"/><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>",
       true, "a:solidFill", "<a:solidFill><a:srgbClr val=\"336699\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>"},
      {"a scheme colour counts as the colour but is not written", "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>",
       true, "a:solidFill", "<a:solidFill/>"},
      {"scRGB and HSL colours", "<a:ln><a:solidFill><a:hslClr hue=\"1\" sat=\"2\" lum=\"3\"/></a:solidFill></a:ln>", true,
       "a:ln", "<a:ln><a:solidFill><a:hslClr hue=\"1\" lum=\"3\" sat=\"2\"/></a:solidFill></a:ln>"},
      {"an empty solid fill", "<a:solidFill/>", false, "", ""},
      {"a solid fill with two colours", "<a:solidFill><a:srgbClr val=\"000000\"/><a:sysClr val=\"window\"/></a:solidFill>",
       false, "", ""},
      {"an alpha without its value", "<a:solidFill><a:srgbClr val=\"000000\"><a:alpha/></a:srgbClr></a:solidFill>", false, "",
       ""},
      {"a quadBezTo of one point",
       "<a:custGeom><a:pathLst><a:path w=\"10\" h=\"10\"><a:quadBezTo><a:pt x=\"1\" y=\"1\"/></a:quadBezTo></a:path>"
       "</a:pathLst></a:custGeom>",
       false, "", ""},
      {"an arcTo without swAng",
       "<a:custGeom><a:pathLst><a:path><a:arcTo wR=\"1\" hR=\"1\" stAng=\"0\"/></a:path></a:pathLst></a:custGeom>", false,
       "", ""},
      {"a path and its commands",
       "<a:custGeom><a:gdLst><a:gd name=\"g\" fmla=\"val 1\"/></a:gdLst><a:rect l=\"l\" t=\"t\" r=\"r\" b=\"b\"/>"
       "<a:pathLst><a:path w=\"10\" h=\"20\" stroke=\"\" other=\"1\"><a:moveTo><a:pt x=\"0\" y=\"g\"/></a:moveTo>"
       "<a:arcTo wR=\"1\" hR=\"2\" stAng=\"3\" swAng=\"4\"/><a:cubicBezTo><a:pt x=\"1\" y=\"1\"/><a:pt x=\"2\" y=\"2\"/>"
       "<a:pt x=\"3\" y=\"3\"/></a:cubicBezTo><a:close/></a:path></a:pathLst></a:custGeom>",
       true, "a:pathLst",
       "<a:pathLst><a:path h=\"20\" stroke=\"1\" w=\"10\"><a:moveTo><a:pt x=\"0\" y=\"g\"/></a:moveTo>"
       "<a:arcTo hR=\"2\" stAng=\"3\" swAng=\"4\" wR=\"1\"/><a:cubicBezTo><a:pt x=\"1\" y=\"1\"/><a:pt x=\"2\" y=\"2\"/>"
       "<a:pt x=\"3\" y=\"3\"/></a:cubicBezTo><a:close/></a:path></a:pathLst>"},
      {"a connection site without ang", "<a:custGeom><a:cxnLst><a:cxn><a:pos x=\"1\" y=\"1\"/></a:cxn></a:cxnLst></a:custGeom>",
       false, "", ""},
      {"a text rectangle missing a side", "<a:custGeom><a:rect l=\"0\" t=\"0\" r=\"0\"/></a:custGeom>", false, "", ""},
      {"prstDash solid", "<a:ln w=\"9525\" cap=\"rnd\"><a:prstDash val=\"solid\"/><a:round/></a:ln>", true, "a:ln",
       "<a:ln cap=\"rnd\" w=\"9525\"><a:prstDash val=\"solid\"/><a:round/></a:ln>"},
      {"prstDash unknown", "<a:ln><a:prstDash val=\"wavy\"/><a:gradFill/><a:tailEnd type=\"arrow\" w=\"sm\"/></a:ln>", true,
       "a:ln", "<a:ln><a:prstDash/><a:tailEnd type=\"arrow\" w=\"sm\"/></a:ln>"},
      {"preset geometry keeps its adjust list", "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 5\"/>"
       "</a:avLst><a:extLst/></a:prstGeom>",
       true, "a:prstGeom", "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd fmla=\"val 5\" name=\"adj\"/></a:avLst></a:prstGeom>"},
      {"preset geometry without prst", "<a:prstGeom/>", false, "", ""},
      {"gradient and pattern fills are dropped", "<a:gradFill><a:gsLst/></a:gradFill><a:pattFill prst=\"cross\"/>", true,
       "wps:spPr", "<wps:spPr/>"},
  };
  for (const Case& c : cases) {
    // The properties are the whole of wp:spPr. Most rows give neither a transform nor a geometry,
    // so neither is needed for a shape to be rebuilt.
    const Exported e = ExportStored(Doc(Shape(c.properties)));
    ASSERT_EQ(e.code, 0u) << c.what;
    EXPECT_EQ(Rebuilt(e.body), c.rebuilt) << c.what << ": " << e.body;
    EXPECT_EQ(Picture(e.body), !c.rebuilt) << c.what;
    // Rows that give the picture have no element to compare.
    if (!c.rebuilt) continue;
    EXPECT_EQ(Markup(e.body, c.element), c.expected) << c.what;
  }
}

TEST(StoredDrawingExport, CanvasBackgroundWholeAndLineWidth) {
  const std::string canvas =
      "<wp:wpc><wp:bg><a:gradFill/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></wp:bg>"
      "<wp:whole><a:ln w=\"12700\"><a:noFill/></a:ln></wp:whole>"
      "<wp:wgp><wp:cNvGrpSpPr/><wp:grpSpPr/>" + Shape(kRect, "2", "In") + "</wp:wgp></wp:wpc>";
  // The same canvas as a picture gives the extent before the line's width is taken off.
  const Exported picture = ExportStored(Doc(canvas, "<x/>"));
  const Exported e = ExportStored(Doc(canvas));
  ASSERT_TRUE(Rebuilt(e.body)) << e.body;
  EXPECT_EQ(Markup(e.body, "wpc:bg"), "<wpc:bg><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></wpc:bg>");
  EXPECT_EQ(Attribute(e.body, "a:ln", "w"), "12700");
  // A group directly in a canvas is written as wpg:wgp, the same element as a top-level group;
  // wpg:grpSp is kept for groups inside groups.
  EXPECT_EQ(Count(e.body, "<wpg:wgp"), 1u) << "a group in a canvas";
  // The line's width comes off the extent, half of it onto the position.
  EXPECT_EQ(std::stoll(Attribute(e.body, "wp:extent", "cx")), std::stoll(Attribute(picture.body, "wp:extent", "cx")) - 12700);
  EXPECT_EQ(std::stoll(Attribute(e.body, "wp:extent", "cy")), std::stoll(Attribute(picture.body, "wp:extent", "cy")) - 12700);
}

TEST(StoredDrawingExport, GroupsNestedDeeperThanTheLimitGiveThePicture) {
  std::string nested;
  // The start tags and end tags are built in equal numbers, so the document is well formed and the
  // depth alone makes it fall back.
  for (int i = 0; i < 200; ++i) nested += "<wp:grpSp><wp:cNvGrpSpPr/><wp:grpSpPr/>";
  for (int i = 0; i < 200; ++i) nested += "</wp:grpSp>";
  const Exported e = ExportStored(Doc("<wp:wgp><wp:cNvGrpSpPr/><wp:grpSpPr/>" + nested + "</wp:wgp>"));
  ASSERT_EQ(e.code, 0u);
  EXPECT_TRUE(Picture(e.body));
  // One level of nesting, to show that the picture above comes from the depth and not from
  // wp:grpSp itself, which is kept here where a nested wp:wgp would be dropped.
  std::string shallow = "<wp:grpSp><wp:cNvGrpSpPr/><wp:grpSpPr/>" + Shape(kRect) + "</wp:grpSp>";
  const Exported ok = ExportStored(Doc("<wp:wgp><wp:cNvGrpSpPr/><wp:grpSpPr/>" + shallow + "</wp:wgp>"));
  EXPECT_TRUE(Rebuilt(ok.body)) << ok.body;
  EXPECT_EQ(Count(ok.body, "<wpg:grpSp>"), 1u) << ok.body;
}

// The exported document, read by an XML reader of its own.
TEST(StoredDrawingExport, ExportedDocumentPassesXmllint) {
  // The tool is not part of the build, so the test is skipped where it cannot be run.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  const std::string canvas = "<wp:wpc><wp:whole><a:ln w=\"100\"/></wp:whole>" + Shape(kRect, "1", "A&B<\"'>") +
                             "</wp:wpc>";
  const std::string shape =
      Shape(kRect + "<a:solidFill><a:srgbClr val=\"010203\"><a:alpha val=\"1\"/></a:srgbClr></a:solidFill>");
  // A canvas, a shape and a drawing that falls back, so the checked document holds both kinds of
  // markup side by side. That is why two alternate contents are expected from three drawings.
  const Exported e = ExportDrawings({Cat({Control(Text(Doc(canvas))), PictureBody(kPng)}),
                                     Cat({Control(Text(Doc(shape))), PictureBody(kPng)}),
                                     Cat({Control(Text(Doc(Shape("<a:solidFill/>")))), PictureBody(kPng)})});
  ASSERT_EQ(e.code, 0u);
  ASSERT_EQ(Count(e.body, "<mc:AlternateContent"), 2u) << e.body;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("stored-drawing-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".xml");
  // The stream is a temporary that ends with this statement, so the file is written out and closed
  // before xmllint opens it.
  std::ofstream(file, std::ios::binary) << e.body;
  // With --noout and no schema given, this checks that the document is well formed, including that
  // its prefixes are declared, but not that it follows the WordprocessingML schema.
  const int status = std::system(("xmllint --noout '" + file.string() + "' 2>/dev/null").c_str());
  // Removed before the check so that a failure leaves no file behind; the message prints the body
  // instead.
  std::filesystem::remove(file);
  EXPECT_EQ(status, 0) << e.body;
}

}  // namespace
}  // namespace ql::test

// ShapeReadersTest.cpp - wps shapes, wpg groups and wpc canvases through the whole import:
// which objects they leave in the body block, in which order, the text of the text frames
// they make as the frames' nested streams carry it, and the hyperlink field a group or
// canvas puts round what it leaves.
#include "import/drawing/ShapeReaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FieldBlocks.h"
#include "TestPackage.h"
#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/drawing/CFIShape.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;
using namespace objrec;

constexpr std::uint32_t kDrawing = 32785;
constexpr std::uint32_t kTextFrame = 32775;
constexpr std::uint32_t kPicture = 32768;

const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);

const std::string kNs =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:wpg=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\""
    " xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\"";

std::string Xfrm(const std::string& tag, int x, int y, int cx, int cy) {
  return "<a:" + tag + "><a:off x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/><a:ext cx=\"" +
         std::to_string(cx) + "\" cy=\"" + std::to_string(cy) + "\"/></a:" + tag + ">";
}

// A shape; txBox and the text box content as given (empty: none).
std::string Shape(const std::string& nvAttrs, const std::string& text, bool withCNvPr = true, int x = 0) {
  std::string s = "<wps:wsp>";
  if (withCNvPr) s += "<wps:cNvPr id=\"5\" name=\"Shape\"/>";
  s += "<wps:cNvSpPr " + nvAttrs + "/><wps:spPr>" + Xfrm("xfrm", x, 0, 635000, 317500) +
       "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr>";
  if (!text.empty())
    s += "<wps:txbx><w:txbxContent><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:txbxContent></wps:txbx>";
  return s + "<wps:bodyPr/></wps:wsp>";
}

// A picture member; its cNvPr's children (a link) and its blip's attributes as given.
std::string Picture(const std::string& name, int x = 0, const std::string& nvChildren = "",
                    const std::string& blip = "r:embed=\"rImg\"") {
  return "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"9\" name=\"" + name + "\">" + nvChildren +
         "</pic:cNvPr><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip " + blip +
         "/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr>" + Xfrm("xfrm", x, 0, 635000, 317500) +
         "<a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic>";
}

std::string Canvas(const std::string& members) {
  return "<wpc:wpc><wpc:bg/><wpc:whole/>" + members + "</wpc:wpc>";
}

// One inline w:drawing whose graphic data has the given URI's kind and content; its
// wp:docPr's children (a link) as given.
std::string Inline(const std::string& uriKind, const std::string& content, const std::string& docPrChildren = "") {
  return "<w:r><w:drawing><wp:inline" + kNs +
         "><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"1\" name=\"Drawing\">" + docPrChildren +
         "</wp:docPr>"
         "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/" + uriKind + "\">" +
         content + "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// A group whose child space equals its own box.
std::string GroupXml(const std::string& members, const std::string& tag = "wpg:wgp") {
  return "<" + tag + "><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" "
         "cy=\"635000\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1270000\" cy=\"635000\"/></a:xfrm></wpg:grpSpPr>" +
         members + "</" + tag + ">";
}

struct Result {
  std::u16string text;                // the body block's text
  std::vector<std::uint32_t> kinds;   // kinds of its inline object records, in order
  std::vector<std::uint8_t> stream;   // the whole host stream
};

Result Import(const std::string& drawing) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>ab</w:t></w:r>" + drawing + "<w:r><w:t>cd</w:t></w:r></w:p>";
  p.parts.push_back({"media/image1.png", "image", "rImg", kPngBytes, "image/png"});
  ImportRun run(p);
  Result r;
  r.stream = run.Stream();
  HostStreamView view;
  ReadHostStream(r.stream, &view);
  const TextBlockView& b = *view.blocks.Views().at(0);
  r.text = std::u16string(b.Text());
  const auto objects = b.Records(BlockSection::kObjects);
  for (std::size_t at = 0; at + kV0HeaderSize <= objects.size();) {
    r.kinds.push_back(le::U32(objects, at + kV0Kind));
    at += kV0HeaderSize + le::U32(objects, at + kV0BodyLength);
  }
  return r;
}

// The stream holds the UTF-16 text somewhere (a text frame's nested stream does).
bool HoldsText(const std::vector<std::uint8_t>& stream, std::u16string_view text) {
  std::string needle;
  for (char16_t c : text) {
    needle.push_back(static_cast<char>(c & 0xFF));
    needle.push_back(static_cast<char>(c >> 8));
  }
  return std::string(stream.begin(), stream.end()).find(needle) != std::string::npos;
}

std::size_t Count(const std::u16string& s, char16_t c) {
  std::size_t n = 0;
  for (char16_t x : s) n += x == c;
  return n;
}

struct Case {
  const char* name;
  std::string drawing;
  std::vector<std::uint32_t> kinds;
  const char16_t* boxText;  // text a frame must carry, or null
  const char16_t* absentText;  // text that must not reach the stream, or null
};

TEST(ShapeReaders, WhatEachDrawingLeavesInTheBlock) {
  const std::vector<Case> cases = {
      {"plain shape", Inline("wordprocessingShape", Shape("", "")), {kDrawing}, nullptr, nullptr},
      {"text box shape", Inline("wordprocessingShape", Shape("txBox=\"1\"", "in the box")), {kTextFrame},
       u"in the box", nullptr},
      // Without txBox the text box is not read: a drawing object, and its text goes nowhere.
      {"txbx without txBox", Inline("wordprocessingShape", Shape("", "never read")), {kDrawing}, nullptr,
       u"never read"},
      {"txbx with txBox false", Inline("wordprocessingShape", Shape("txBox=\"0\"", "never read")), {kDrawing},
       nullptr, u"never read"},
      // The canvas is one drawing; its text box becomes a frame of its own behind it.
      {"text box in a canvas",
       Inline("wordprocessingCanvas", Canvas(Shape("", "") + Shape("txBox=\"1\"", "boxed in canvas", true, 635000))),
       {kDrawing, kTextFrame}, u"boxed in canvas", nullptr},
      {"picture in a canvas", Inline("wordprocessingCanvas", Canvas(Picture("p.png"))), {kDrawing, kPicture},
       nullptr, nullptr},
      // An inline group is broken up: its members, nested ones included, in document order.
      {"inline group broken up",
       Inline("wordprocessingGroup",
              GroupXml(Picture("one.png") + GroupXml(Shape("txBox=\"1\"", "nested box") + Picture("two.png"),
                                                    "wpg:grpSp") +
                       Shape("", ""))),
       {kPicture, kTextFrame, kPicture, kDrawing}, u"nested box", nullptr},
      {"empty group dropped", Inline("wordprocessingGroup", GroupXml("")), {}, nullptr, nullptr},
      {"group of an empty nested group", Inline("wordprocessingGroup", GroupXml(GroupXml("", "wpg:grpSp"))), {},
       nullptr, nullptr},
      // A member shape without cNvPr is never a text frame, whatever its cNvSpPr says.
      {"member without cNvPr",
       Inline("wordprocessingGroup", GroupXml(Shape("txBox=\"1\"", "no props", false))), {kDrawing}, nullptr,
       u"no props"},
      // The wp:docPr names a top-level shape, so its own cNvPr is not looked at.
      {"ignore marker on a top-level shape's cNvPr",
       Inline("wordprocessingShape",
              "<wps:wsp><wps:cNvPr id=\"5\" name=\"_qm_ignore1\"/><wps:cNvSpPr/><wps:spPr/><wps:bodyPr/></wps:wsp>"),
       {kDrawing}, nullptr, nullptr},
      {"ignore marker on a member",
       Inline("wordprocessingGroup",
              GroupXml("<wps:wsp><wps:cNvPr id=\"5\" name=\"_qm_ignore1\"/><wps:cNvSpPr/><wps:spPr/><wps:bodyPr/>"
                       "</wps:wsp>" + Picture("kept.png"))),
       {kPicture}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Import(c.drawing);
    EXPECT_EQ(r.kinds, c.kinds);
    // Every object stands as one character between the two runs of text.
    ASSERT_GE(r.text.size(), 4u + c.kinds.size());
    EXPECT_EQ(r.text.substr(0, 2), u"ab");
    EXPECT_EQ(r.text.substr(2 + c.kinds.size(), 2), u"cd");
    EXPECT_EQ(Count(r.text, u'\u0001'), c.kinds.size());
    EXPECT_EQ(Count(r.text, u'\uFDD0'), 0u);
    if (c.boxText) {
      EXPECT_TRUE(HoldsText(r.stream, c.boxText));
    }
    if (c.absentText) {
      EXPECT_FALSE(HoldsText(r.stream, c.absentText));
    }
  }
}

TEST(ShapeReaders, AnUnknownChildIsSkippedWithItsSubtree) {
  const std::string shape =
      "<w:r><w:drawing><wp:inline" + kNs +
      "><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"1\" name=\"Drawing\"/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp><wps:cNvPr id=\"2\" name=\"s\"/><wps:cNvSpPr txBox=\"1\"/><wps:unknown><w:p><w:r><w:t>lost</w:t>"
      "</w:r></w:p></wps:unknown><wps:spPr/><wps:txbx><w:txbxContent><w:p><w:r><w:t>kept text</w:t></w:r></w:p>"
      "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
  const Result r = Import(shape);
  EXPECT_EQ(r.kinds, std::vector<std::uint32_t>{kTextFrame});
  EXPECT_TRUE(HoldsText(r.stream, u"kept text"));
  EXPECT_FALSE(HoldsText(r.stream, u"lost"));
}

TEST(ShapeReaders, DeeplyNestedGroupsCollapseOntoTheirMembers) {
  // Each nested group hands its members up at its end: nothing here may recurse per level.
  std::string nested = Picture("deep.png");
  for (int i = 0; i < 5000; ++i) nested = GroupXml(nested, "wpg:grpSp");
  const Result r = Import(Inline("wordprocessingGroup", GroupXml(nested)));
  EXPECT_EQ(r.kinds, std::vector<std::uint32_t>{kPicture});
  EXPECT_EQ(r.text.substr(0, 5), u"ab\u0001cd");
}

// One anchored w:drawing, placed relative to the paragraph.
std::string Anchored(const std::string& uriKind, const std::string& content, const std::string& docPrChildren = "") {
  return "<w:r><w:drawing><wp:anchor distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\" simplePos=\"0\" "
         "relativeHeight=\"3\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"" + kNs +
         "><wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"column\"><wp:posOffset>0</wp:posOffset>"
         "</wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"
         "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapNone/><wp:docPr id=\"1\" name=\"Drawing\">" +
         docPrChildren + "</wp:docPr>"
         "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/" + uriKind + "\">" +
         content + "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

TEST(ShapeReaders, AnchoredDrawingsLeaveNoCharacterAndCarryTheirText) {
  struct AnchoredCase {
    const char* name;
    std::string drawing;
    const char16_t* boxText;
  };
  const std::vector<AnchoredCase> cases = {
      {"text box", Anchored("wordprocessingShape", Shape("txBox=\"1\"", "anchored box")), u"anchored box"},
      {"text box in a canvas",
       Anchored("wordprocessingCanvas", Canvas(Shape("", "") + Shape("txBox=\"1\"", "canvas box"))), u"canvas box"},
      {"text box in a group",
       Anchored("wordprocessingGroup", GroupXml(Picture("a.png") + Shape("txBox=\"1\"", "group box"))), u"group box"},
      {"plain shape", Anchored("wordprocessingShape", Shape("", "")), nullptr},
      {"empty group", Anchored("wordprocessingGroup", GroupXml("")), nullptr},
  };
  for (const AnchoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Import(c.drawing);
    EXPECT_EQ(r.text.substr(0, 4), u"abcd");
    EXPECT_TRUE(r.kinds.empty());
    if (c.boxText) {
      EXPECT_TRUE(HoldsText(r.stream, c.boxText));
    }
  }
}

// --- A group's or canvas's link ------------------------------------------------------------

const std::string kContainerLink = "<a:hlinkClick r:id=\"rG\"/>";  // on the drawing's wp:docPr
const std::string kOwnLink = "<a:hlinkClick r:id=\"rM\"/>";        // on a member's cNvPr
constexpr char16_t kContainerTarget[] = u"http://example.invalid/container";
constexpr char16_t kOwnTarget[] = u"http://example.invalid/member";
constexpr char16_t kOuterTarget[] = u"http://example.invalid/outer";

struct LinkCase {
  const char* name;
  std::string drawing;
  // Each hyperlink field of the body in order: its target and the text its runs carry.
  std::vector<std::pair<std::u16string, std::u16string>> fields;
};

TEST(ShapeReaders, AContainersLinkStandsRoundEveryObjectItLeaves) {
  const std::u16string objects2 = u"\u0001\u0001", objects3 = u"\u0001\u0001\u0001";
  const std::vector<LinkCase> cases = {
      // Pictures, a nested group's text box and a stored shape, all inside the one field.
      {"inline group",
       Inline("wordprocessingGroup",
              GroupXml(Picture("one.png") +
                       GroupXml(Shape("txBox=\"1\"", "nested box") + Picture("two.png"), "wpg:grpSp") + Shape("", "")),
              kContainerLink),
       {{kContainerTarget, u"\u0001\u0001\u0001\u0001"}}},
      // Inside the group's field a member's own link is not written, as inside any open field.
      {"member's own link inside a linked group",
       Inline("wordprocessingGroup", GroupXml(Picture("own.png", 0, kOwnLink) + Picture("two.png")), kContainerLink),
       {{kContainerTarget, objects2}}},
      // Without a link of the group's, a member keeps its own round itself alone.
      {"member's own link in a group without one",
       Inline("wordprocessingGroup",
              GroupXml(Picture("one.png") + Picture("own.png", 0, kOwnLink) + Picture("three.png"))),
       {{kOwnTarget, u"\u0001"}}},
      // The canvas's own object, then its picture and its text box.
      {"inline canvas",
       Inline("wordprocessingCanvas",
              Canvas(Picture("p.png", 0, kOwnLink) + Shape("txBox=\"1\"", "canvas box", true, 635000)),
              kContainerLink),
       {{kContainerTarget, objects3}}},
      // A group already inside a hyperlink is covered by that one.
      {"group inside a hyperlink",
       "<w:hyperlink r:id=\"rO\">" +
           Inline("wordprocessingGroup", GroupXml(Picture("one.png") + Picture("two.png")), kContainerLink) +
           "</w:hyperlink>",
       {{kOuterTarget, objects2}}},
      // Nothing reaches the story: no field stands empty.
      {"group whose members leave nothing",
       Inline("wordprocessingGroup", GroupXml(Picture("none.png", 0, "", "")), kContainerLink), {}},
      // Anchored drawings stand in no text, so no field holds them.
      {"anchored group",
       Anchored("wordprocessingGroup", GroupXml(Picture("a.png", 0, kOwnLink) + Picture("b.png")), kContainerLink),
       {}},
      {"anchored canvas", Anchored("wordprocessingCanvas", Canvas(Picture("p.png")), kContainerLink), {}},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    PackageBuilder p;
    p.body = "<w:p><w:r><w:t>ab</w:t></w:r>" + c.drawing + "<w:r><w:t>cd</w:t></w:r></w:p>";
    p.parts.push_back({"media/image1.png", "image", "rImg", kPngBytes, "image/png"});
    p.Hyperlink("rG", "http://example.invalid/container")
        .Hyperlink("rM", "http://example.invalid/member")
        .Hyperlink("rO", "http://example.invalid/outer");
    test::ImportedFields imported(p);
    const test::FieldBlock b = imported.Body();
    EXPECT_EQ(b.text.substr(0, 2), u"ab");
    EXPECT_EQ(b.marks.size(), c.fields.size());
    for (std::size_t i = 0; i < std::min(b.marks.size(), c.fields.size()); ++i) {
      EXPECT_EQ(b.marks[i].kind, 1);
      EXPECT_EQ(b.marks[i].data, c.fields[i].first + u'\0');
      EXPECT_EQ(b.FieldText(b.marks[i].key), c.fields[i].second);
    }
    // The text around stays outside every field.
    for (const test::FieldRun& r : b.runs) {
      if (r.text.find_first_of(u"abcd") != std::u16string::npos) {
        EXPECT_EQ(r.fieldId, 0) << std::string(r.text.begin(), r.text.end());
      }
    }
  }
}

}  // namespace
}  // namespace ql

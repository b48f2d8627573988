// VmlShapesTest.cpp - the VML of w:pict into frames and payloads: the style attribute,
// coordinate pairs, insets and booleans as tables, then shapes, groups, shape types, text
// boxes, pictures, OLE descriptions and signature lines walked on a real importer.
#include "import/drawing/VmlShapes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/COleObject.h"
#include "import/drawing/SignatureLine.h"
#include "import/drawing/VmlValues.h"
#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace ql {
namespace {

// The smallest 32-bit value marks a field that holds nothing, which leaves 0 and negative numbers
// free as real values.
constexpr std::int32_t kUnset = static_cast<std::int32_t>(0x80000000u);

// --- Value forms -----------------------------------------------------------------------------

struct StyleCase {
  const char16_t* style;
  // Set for a shape inside a group, where plain numbers are accepted as coordinates of the group.
  bool child;
  // In twips, or in group units for a child. ParseVmlStyle leaves the width in rect.right and the
  // height in rect.bottom, without adding left and top, so that is where the test looks for them.
  std::int32_t left, top, width, height;
};

// A point is 20 twips, so 72pt and 1in are both 1440. The broken texts show where parsing stops: a
// declaration without a colon, name or value ends it, and what was read before remains. An unknown
// name is passed over and parsing goes on. Text after a closing quote is dropped up to the
// semicolon, while an unclosed quote swallows the rest.
TEST(VmlStyle, SizesAndOffsetsTakeTheirUnitsOrTheGroupsCoordinates) {
  const StyleCase cases[] = {
      {u"width:72pt;height:36pt", false, 0, 0, 1440, 720},
      {u"width:72;height:36", false, 0, 0, 0, 0},  // a plain number is no length at the top
      {u"left:500;top:500;width:500;height:500", true, 500, 500, 500, 500},
      {u"margin-left:1in;margin-top:0.5in;width:1in;height:auto", false, 1440, 720, 1440, 0},
      {u" position : absolute ; width : 10pt ; height: 20pt ", false, 0, 0, 200, 400},
      {u"width:\"72pt\" ignored;height:'36pt'", false, 0, 0, 1440, 720},
      {u"width:72pt;broken;height:36pt", false, 0, 0, 1440, 0},    // no colon ends the text
      {u"width:72pt;:1pt;height:36pt", false, 0, 0, 1440, 0},      // no name
      {u"width:72pt;height:;left:1pt", false, 0, 0, 1440, 0},      // no value
      {u"height:36pt;width:'72pt", false, 0, 0, 1440, 720},        // the quote never closes
      {u"height:'36pt;width:72pt", false, 0, 0, 0, 0},             // nor here: the rest is its value
      {u"height:36pt;width:\"", false, 0, 0, 0, 720},
      {u"unknown-name:3pt;width:1pt;height:1pt", false, 0, 0, 20, 20},
  };
  for (const StyleCase& c : cases) {
    // A new frame for each row, so that a value the style does not set shows the frame's initial
    // one.
    CFIShape f;
    if (c.child) f.flags |= CFIShape::kChild;
    ParseVmlStyle(f, c.style, 96, 96);
    // The styles are plain ASCII, so copying them unit by unit into a narrow string for the trace
    // loses nothing.
    const std::u16string style(c.style);
    SCOPED_TRACE(std::string(style.begin(), style.end()));
    EXPECT_EQ(f.rect.left, c.left);
    EXPECT_EQ(f.rect.top, c.top);
    EXPECT_EQ(f.rect.right, c.width);
    EXPECT_EQ(f.rect.bottom, c.height);
  }
}

struct PlacementCase {
  const char16_t* style;
  // -1 means that the style set nothing; 0 is a real code, the one for absolute.
  std::int32_t relH, relV, alignH, alignV;
};

// The same word can have different codes in the two directions: inner-margin-area is 7 across and
// 6 down, and outer-margin-area the reverse. A table shared between the directions would therefore
// be wrong. Unknown words, and words of the other direction, leave the field at -1.
TEST(VmlStyle, PositionBasesAndAlignmentsTakeTheDrawingCodes) {
  const PlacementCase cases[] = {
      {u"mso-position-horizontal-relative:inner-margin-area", 7, -1, -1, -1},
      {u"mso-position-horizontal-relative:outer-margin-area", 6, -1, -1, -1},
      {u"mso-position-horizontal-relative:char;mso-position-vertical-relative:line", 3, 3, -1, -1},
      {u"mso-position-vertical-relative:inner-margin-area", -1, 6, -1, -1},
      {u"mso-position-vertical-relative:outer-margin-area", -1, 7, -1, -1},
      {u"mso-position-vertical-relative:bottom-margin-area", -1, 5, -1, -1},
      {u"mso-position-horizontal-relative:nowhere", -1, -1, -1, -1},
      {u"mso-position-horizontal:from-left;mso-position-vertical:from-top", -1, -1, 1, 1},
      {u"mso-position-horizontal:outside;mso-position-vertical:bottom", -1, -1, 5, 3},
      {u"mso-position-horizontal:absolute;mso-position-vertical:inside", -1, -1, 0, 4},
      {u"mso-position-horizontal:top", -1, -1, -1, -1},  // a vertical word across
  };
  for (const PlacementCase& c : cases) {
    CFIShape f;
    ParseVmlStyle(f, c.style, 96, 96);
    const std::u16string style(c.style);
    SCOPED_TRACE(std::string(style.begin(), style.end()));
    EXPECT_EQ(f.posRelFromH, c.relH);
    EXPECT_EQ(f.posRelFromV, c.relV);
    EXPECT_EQ(f.posAlignH, c.alignH);
    EXPECT_EQ(f.posAlignV, c.alignV);
  }
}

// A negative z-index puts the shape behind the text and is moved up by 0x1E000000 to stay in
// order: -5 becomes 0x1DFFFFFB and -503316480 becomes 0. One step lower the sum would be negative,
// so the value keeps its own bits. Numbers too large for 32 bits are clamped first, and text that
// is no number gives 0.
TEST(VmlStyle, ZIndexBehindTheTextAndClamped) {
  struct Case {
    const char16_t* style;
    std::uint32_t zOrder;
    bool behind;
  };
  const Case cases[] = {
      {u"z-index:-5", 0x1E000000u - 5, true},
      {u"z-index:251659264", 251659264u, false},
      {u"z-index:-503316480", 0u, true},  // exactly -0x1E000000
      {u"z-index:-503316481", static_cast<std::uint32_t>(-503316481), true},
      {u"z-index:-99999999999", 0x80000000u, true},
      {u"z-index:99999999999", 0x7FFFFFFFu, false},
      {u"z-index:x", 0u, false},
  };
  for (const Case& c : cases) {
    CFIShape f;
    ParseVmlStyle(f, c.style, 96, 96);
    EXPECT_EQ(f.zOrder, c.zOrder);
    EXPECT_EQ((f.flags & CFIShape::kBehindText) != 0, c.behind);
  }
}

TEST(VmlStyle, PercentagesWrapDistancesAndAnchoring) {
  CFIShape f;
  // An alignment is set beforehand to show that a position in percent removes it.
  f.posAlignH = 2;
  ParseVmlStyle(f, u"mso-left-percent:250;mso-top-percent:-10001;mso-width-percent:20000;"
                   u"mso-height-percent:1000;mso-width-relative:inner-margin-area;mso-height-relative:bottom-margin-area;"
                   u"mso-wrap-distance-left:12700;mso-wrap-distance-top:2pt;mso-wrap-distance-right:-1pt",
                96, 96);
  // VML gives tenths of a percent and the frame keeps thousandths, hence the factor of 100: 250 is
  // 25 percent and becomes 25000.
  EXPECT_EQ(f.posPctH, 25000);
  EXPECT_EQ(f.posAlignH, -1);
  // -10001 is just outside the accepted range of 10000 either way, so the field stays unset rather
  // than being clamped.
  EXPECT_EQ(f.posPctV, kUnset);
  EXPECT_EQ(f.pctWidth, kUnset);  // beyond 10000: no effect
  EXPECT_EQ(f.pctHeight, 100000);
  EXPECT_EQ(f.sizeRelFromH, 4u);
  EXPECT_EQ(f.sizeRelFromV, 3u);
  // 12700 EMU make one point, or 20 twips. The plain number is accepted here, unlike in the width
  // and height of a top-level shape.
  EXPECT_EQ(f.wrapDistance.left, 20u);  // a plain number is EMU
  EXPECT_EQ(f.wrapDistance.top, 40u);
  // A distance cannot be negative, so -1pt becomes 0 instead of wrapping round in the unsigned
  // field.
  EXPECT_EQ(f.wrapDistance.right, 0u);

  CFIShape top;
  // These flags describe a shape standing in the text; position:absolute has to take back all
  // three when it anchors the shape.
  top.flags |= CFIShape::kInline | CFIShape::kStandsInText | CFIShape::kDirectGraphic;
  ParseVmlStyle(top, u"position:absolute;mso-position-vertical-relative:page", 96, 96);
  EXPECT_EQ(top.flags & (CFIShape::kInline | CFIShape::kStandsInText | CFIShape::kDirectGraphic), 0u);
  EXPECT_TRUE(top.flags & CFIShape::kAnchored);
  EXPECT_TRUE(top.flags & CFIShape::kFloating);
  // The second style goes onto the same frame, and a base of text takes the floating flag away
  // again.
  ParseVmlStyle(top, u"mso-position-vertical-relative:text", 96, 96);
  EXPECT_FALSE(top.flags & CFIShape::kFloating);
}

TEST(VmlValues, CoordinatePairsInsetsAndBooleans) {
  struct Pair {
    const char16_t* text;
    std::int32_t x, y;
  };
  // A comma or a space separates the numbers, a missing one counts as 0, and values beyond 32 bits
  // are clamped at either end.
  const Pair pairs[] = {{u"1000,1000", 1000, 1000}, {u"10 20", 10, 20},   {u",5", 0, 5}, {u"", 0, 0},
                        {u"-7", -7, 0},             {u"99999999999,-99999999999", 2147483647, -2147483647 - 1}};
  for (const Pair& p : pairs) {
    // The 9s show that both numbers are written, even for an empty text.
    std::int32_t v[2] = {9, 9};
    ParseVmlCoordPair(p.text, v);
    EXPECT_EQ(v[0], p.x);
    EXPECT_EQ(v[1], p.y);
  }
  struct Inset {
    const char16_t* text;
    FrameSides sides;
  };
  // A side left out gets its default, 0.1in (144) left and right and 0.05in (72) top and bottom. A
  // side that is given but negative or without a unit becomes 0 and not the default, as the "5" in
  // the last row does.
  const Inset insets[] = {{u"0.1in,,0.1in", {144, 72, 144, 72}},
                          {u"1pt,2pt,3pt,4pt", {20, 40, 60, 80}},
                          {u"-1pt", {0, 72, 144, 72}},
                          {u"", {144, 72, 144, 72}},
                          {u"5,1pt", {0, 20, 144, 72}}};  // a unit is required
  for (const Inset& i : insets) {
    CFIShape f;
    // Values that no row expects, so a side the parser did not write is noticed.
    f.insets = {1, 1, 1, 1};
    ParseTextboxInset(f, i.text, 96);
    EXPECT_EQ(f.insets.left, i.sides.left);
    EXPECT_EQ(f.insets.top, i.sides.top);
    EXPECT_EQ(f.insets.right, i.sides.right);
    EXPECT_EQ(f.insets.bottom, i.sides.bottom);
  }
  struct Boolean {
    const char16_t* text;
    std::uint8_t value;
  };
  // The second argument comes back for any text that is not one of the four words. The match is
  // exact, so a capital T falls back too.
  const Boolean booleans[] = {{u"t", 1}, {u"true", 1}, {u"f", 0}, {u"false", 0}, {u"T", 7}, {u"on", 7}, {u"", 7}};
  for (const Boolean& b : booleans) EXPECT_EQ(ParseVmlBoolean(b.text, 7), b.value);
}

// The text is six fields with five tabs between them, so an empty record still gives five tabs. A
// tab inside a field would shift those after it and is turned into a space, as in "Ann Lee". The
// additional XML comes third, before the e-mail address.
TEST(SignatureLine, TheSignatureTextKeepsItsFieldsApart) {
  SignatureLineData d;
  EXPECT_EQ(BuildSignatureText(d), u"\t\t\t\t\t");
  d.suggestedSigner = u"Ann\tLee";
  d.suggestedSigner2 = u"CEO";
  d.suggestedSignerEmail = u"a@b";
  d.additionalXml = u"<x/>";
  EXPECT_EQ(BuildSignatureText(d), u"Ann Lee\tCEO\t<x/>\ta@b\t\t");
}

// --- Walked on an importer -------------------------------------------------------------------

constexpr const char* kNamespaces =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\""
    " xmlns:w10=\"urn:schemas-microsoft-com:office:word\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A w:pict around the children, walked as the run reader installs it.
class PictWalk {
public:
  // The shapes read are collected in the story, so one has to exist before a walk. Kind 0 stands
  // for the body; the last test passes another.
  explicit PictWalk(CWpxImporter& importer, std::int32_t storyKind = 0) : m_importer(importer) {
    importer.m_story = std::make_unique<CStory>(&importer);
    importer.m_storyKind = storyKind;
  }
  // The parsers live as long as the walk object because a frame's textBoxContent points into the
  // parsed tree and the tests look at it after Walk has returned.
  ~PictWalk() {
    for (Parsers::Parser* p : m_parsers) Parsers::Parser::destroy(p);
  }
  PictWalk(const PictWalk&) = delete;
  PictWalk& operator=(const PictWalk&) = delete;

  // May be called more than once; each call parses a document of its own and adds its shapes to
  // the same story. The text is kept beside its parser. It is far longer than a string's internal
  // buffer, so the characters stay at their address when the vector grows.
  void Walk(const std::string& children) {
    m_texts.push_back(std::string("<w:pict") + kNamespaces + ">" + children + "</w:pict>");
    Parsers::Parser* parser = Parsers::Parser::create();
    m_parsers.push_back(parser);
    std::string& xml = m_texts.back();
    Parsers::Document* doc = parser->parse(xml.data(), static_cast<std::uint32_t>(xml.size()), 0, false);
    // A failed assertion here leaves Walk but not the calling test, which then goes on to check
    // the frames.
    ASSERT_NE(doc, nullptr);
    PartWalkState& walk = WalkState(m_importer);
    walk.partKind = kPartStorySecondPass;
    // The first element met, w:pict, goes to Root, which hands its children on.
    walk.childHandler = Root;
    WalkDocument(m_importer, doc, 0, false);
  }
  std::vector<std::shared_ptr<CFIShape>>& Frames() { return m_importer.m_story->m_frames; }

private:
  static void Root(CWpxImporter& importer) {
    // The opening step runs before any child is read and EndPictOrObject after the last, as a pair
    // around ReadVmlChild.
    BeginPictOrObject(importer);
    PushHandler(importer, ReadVmlChild, EndPictOrObject);
  }
  CWpxImporter& m_importer;
  std::vector<Parsers::Parser*> m_parsers;
  std::vector<std::string> m_texts;
};

// A top-level shape needs a width and height with units. Without them it has no size and gives no
// frame. Bullets, the reserved id, v:line and v:image give none either. Here rect holds real
// edges: left 1pt and width 72pt put the right edge at 20 + 1440 = 1460. The type comes from the
// element name or from o:spt; 203 is not taken over, but its shape is kept with type 0.
TEST(VmlShapes, TopLevelShapesAndTheSizeRule) {
  struct Case {
    const char* xml;
    std::size_t frames;
    std::uint32_t vmlType;
    FrameRect rect;
  };
  const Case cases[] = {
      {"<v:rect style=\"width:72pt;height:36pt\"/>", 1, 1, {0, 0, 1440, 720}},
      {"<v:rect style=\"width:72;height:36\"/>", 0, 0, {}},
      {"<v:roundrect style=\"left:1pt;top:2pt;width:72pt;height:36pt\"/>", 1, 2, {20, 40, 1460, 760}},
      {"<v:oval style=\"width:1pt;height:1pt\" o:bullet=\"t\"/>", 0, 0, {}},
      {"<v:oval style=\"width:1pt;height:1pt\" o:bullet=\"false\"/>", 1, 3, {0, 0, 20, 20}},
      {"<v:rect id=\"_qm_ignore_me\" style=\"width:1pt;height:1pt\"/>", 0, 0, {}},
      {"<v:line style=\"width:1pt;height:1pt\"/><v:image style=\"width:1pt;height:1pt\"/>", 0, 0, {}},
      {"<v:shape o:spt=\"75\" style=\"width:1pt;height:1pt\"/>", 1, 75, {0, 0, 20, 20}},
      {"<v:shape o:spt=\"203\" style=\"width:1pt;height:1pt\"/>", 1, 0, {0, 0, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    CWpxImporter importer;
    PictWalk walk(importer);
    walk.Walk(c.xml);
    ASSERT_EQ(walk.Frames().size(), c.frames);
    // With no frame expected there is nothing to look at, and Frames()[0] would read past the end.
    if (c.frames == 0) continue;
    const CFIShape& f = *walk.Frames()[0];
    EXPECT_EQ(f.vmlShapeType, c.vmlType);
    EXPECT_EQ(f.rect.left, c.rect.left);
    EXPECT_EQ(f.rect.top, c.rect.top);
    EXPECT_EQ(f.rect.right, c.rect.right);
    EXPECT_EQ(f.rect.bottom, c.rect.bottom);
  }
}

// The children are read after the attributes of the shape, so v:stroke and v:fill have the last
// word: the weight of 12700 EMU replaces 2pt, the unreadable colour replaces red, and v:fill
// switches on the fill that filled="f" had turned off.
TEST(VmlShapes, AttributesOntoTheFrame) {
  CWpxImporter importer;
  PictWalk walk(importer);
  walk.Walk(
      "<v:rect id=\"Box\" alt=\"A box\" fillcolor=\"red\" filled=\"f\" strokecolor=\"#0000FF\" stroked=\"t\" "
      "strokeweight=\"2pt\" opacity=\".5\" o:allowincell=\"t\" style=\"width:1pt;height:1pt;z-index:-5\">"
      "<v:stroke linestyle=\"thickBetweenThin\" weight=\"12700\"/><v:fill type=\"tile\" color=\"nonsense\"/>"
      "<w10:wrap type=\"topAndBottom\"/></v:rect>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  const CFIShape& f = *walk.Frames()[0];
  // Atoms count from 1, which leaves 0 for no name, so the string sits at atom - 1.
  EXPECT_EQ(importer.m_objectNames.Strings().at(f.nameAtom - 1), u"Box");
  EXPECT_EQ(importer.m_objectDescriptions.Strings().at(f.descriptionAtom - 1), u"A box");
  EXPECT_EQ(f.lineColor, 0xFF0000u);  // host colours are 0xBBGGRR
  EXPECT_EQ(f.lineStyle, 4u);
  EXPECT_EQ(f.lineWidth, 20u);
  // Opacity is a 16.16 fixed-point number, so .5 is 0x8000 and full opacity 0x10000.
  EXPECT_EQ(f.alpha, 0x8000u);
  EXPECT_EQ(f.fillType, 2u);
  // A colour that does not parse is stored as this mark and does not fall back to the fillcolor
  // read earlier.
  EXPECT_EQ(f.fillColor, 0x80000000u);  // v:fill's colour did not parse
  EXPECT_TRUE(f.flags & CFIShape::kHasFill);  // v:fill turns the fill on again
  EXPECT_TRUE(f.flags & CFIShape::kHasLine);
  EXPECT_TRUE(f.flags & CFIShape::kLayoutInCell);
  EXPECT_TRUE(f.flags & CFIShape::kWrapGiven);
  EXPECT_TRUE(f.flags & CFIShape::kBehindText);
  EXPECT_EQ(f.zOrder, 0x1E000000u - 5);
  EXPECT_EQ(f.wrapMode, 1u);
}

// The group is 100pt by 50pt, or 2000 by 1000 twips, over a space of 1000 by 1000. Each unit is
// thus 2 twips across and 1 down, so left 500 becomes 1000 while top 500 stays 500. The v:line and
// o:diagram children give no frames.
TEST(VmlShapes, AGroupMapsItsCoordinateSpaceOntoItsSize) {
  CWpxImporter importer;
  PictWalk walk(importer);
  walk.Walk(
      "<v:group coordsize=\"1000,1000\" style=\"width:100pt;height:50pt\">"
      "<v:rect style=\"left:500;top:500;width:500;height:500\"/><v:line/><o:diagram/></v:group>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  const CFIShape& g = *walk.Frames()[0];
  EXPECT_TRUE(g.flags & CFIShape::kGroup);
  ASSERT_EQ(g.children.size(), 1u);
  const CFIShape& c = *g.children[0];
  EXPECT_EQ(c.rect.left, 1000);
  EXPECT_EQ(c.rect.top, 500);
  EXPECT_EQ(c.rect.right - c.rect.left, 1000);
  EXPECT_EQ(c.rect.bottom - c.rect.top, 500);
  EXPECT_EQ(g.childRect.right, 2000);
  // The frames being built are tracked through these two pointers; both must be empty again once
  // the outer group has ended, or the next shape would be taken for a child.
  EXPECT_EQ(importer.m_drawingFrame, nullptr);
  EXPECT_EQ(importer.m_drawingTopFrame, nullptr);
}

// A group without the attribute is kept like a canvas one. Any other value drops it together with
// its children, and the comparison respects case, so "Canvas" does not pass.
TEST(VmlShapes, OnlyACanvasGroupIsKept) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"orgchart", 0}, {"canvas", 1}, {"Canvas", 0}, {"", 0}, {"venn", 0}, {nullptr, 1}};
  for (const auto& [editas, frames] : cases) {
    CWpxImporter importer;
    PictWalk walk(importer);
    const std::string attr = editas ? std::string(" editas=\"") + editas + "\"" : std::string();
    walk.Walk("<v:group" + attr + " style=\"width:10pt;height:10pt\"><v:rect style=\"width:5;height:5\"/></v:group>");
    EXPECT_EQ(walk.Frames().size(), frames) << (editas ? editas : "(none)");
  }
}

TEST(VmlShapes, DeeplyNestedGroupsEndWithoutRecursion) {
  std::string xml;
  // Deep enough that a handler calling itself for each level would risk running out of stack.
  constexpr int kDepth = 10000;
  for (int i = 0; i < kDepth; ++i) xml += "<v:group style=\"width:10;height:10\" coordsize=\"10,10\">";
  xml += "<v:rect style=\"width:1;height:1\"/>";
  for (int i = 0; i < kDepth; ++i) xml += "</v:group>";
  CWpxImporter importer;
  PictWalk walk(importer);
  // The outermost group has a plain-number size: it is dropped with everything in it.
  walk.Walk("<v:group style=\"width:10pt;height:10pt\" coordsize=\"10,10\">" + xml + "</v:group>");
  // The group added around the text has its size in points and is therefore kept as the one
  // top-level frame. Plain sizes are enough for the groups inside, since they are children.
  ASSERT_EQ(walk.Frames().size(), 1u);
  const CFIShape* f = walk.Frames()[0].get();
  int depth = 0;
  // A loop, for the same reason: the chain is followed through the first child of each level.
  while (!f->children.empty()) {
    f = f->children[0].get();
    ++depth;
  }
  // One step into each of the 10000 inner groups and one more to the rectangle.
  EXPECT_EQ(depth, kDepth + 1);
  EXPECT_EQ(importer.m_drawingFrame, nullptr);
}

// The type comes first in the XML and is stored; a shape refers to it by its id after a #. The
// shape then takes over the kind, the line weight and style and the wrap. A reference to an
// unknown type is not an error: the shape is kept with type 0.
TEST(VmlShapes, AShapeTakesItsShapeType) {
  CWpxImporter importer;
  PictWalk walk(importer);
  walk.Walk(
      "<v:shapetype id=\"_x0000_t202\" o:spt=\"202\" strokeweight=\"3pt\" path=\"m,l,21600r21600,l21600,xe\">"
      "<v:stroke linestyle=\"thinThin\"/><w10:wrap type=\"square\"/></v:shapetype>"
      "<v:shape type=\"#_x0000_t202\" style=\"width:10pt;height:10pt\"/>"
      "<v:shape type=\"#unknown\" style=\"width:10pt;height:10pt\"/>");
  ASSERT_EQ(walk.Frames().size(), 2u);
  EXPECT_EQ(walk.Frames()[0]->vmlShapeType, 202u);
  // 3pt at 20 twips to the point, inherited because the shape has no strokeweight of its own.
  EXPECT_EQ(walk.Frames()[0]->lineWidth, 60u);
  EXPECT_EQ(walk.Frames()[0]->lineStyle, 1u);
  EXPECT_TRUE(walk.Frames()[0]->flags & CFIShape::kWrapGiven);
  EXPECT_EQ(walk.Frames()[1]->vmlShapeType, 0u);
  EXPECT_EQ(importer.m_vmlShapeTypes.size(), 1u);
  // While a v:shapetype is being read its values go to the type and not to a frame, so this flag
  // has to be down again at the end.
  EXPECT_FALSE(importer.m_vmlShapeTypeOpen);
}

TEST(VmlShapes, TextBoxesKeepTheirContentAndInsets) {
  struct Case {
    const char* textbox;
    FrameSides insets;
  };
  const Case cases[] = {
      {"<v:textbox inset=\"0.1in,,0.1in\">", {144, 72, 144, 72}},
      {"<v:textbox inset=\"1pt,1pt,1pt,1pt\" insetmode=\"auto\">", {0, 0, 0, 0}},
      {"<v:textbox inset=\"1pt,1pt,1pt,1pt\" o:insetmode=\"custom\">", {20, 20, 20, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textbox);
    CWpxImporter importer;
    PictWalk walk(importer);
    walk.Walk(std::string("<v:shape o:spt=\"202\" style=\"width:10pt;height:10pt;position:absolute\">") + c.textbox +
              "<w:txbxContent><w:p/></w:txbxContent></v:textbox></v:shape>");
    ASSERT_EQ(walk.Frames().size(), 1u);
    const CFIShape& f = *walk.Frames()[0];
    EXPECT_EQ(f.kind, CFIShape::kKindTextFrame);
    // The content is not imported during this walk; the frame keeps a pointer to the element.
    EXPECT_NE(f.textBoxContent, nullptr);
    EXPECT_EQ(f.insets.left, c.insets.left);
    EXPECT_EQ(f.insets.top, c.insets.top);
    EXPECT_EQ(f.insets.right, c.insets.right);
    EXPECT_EQ(f.insets.bottom, c.insets.bottom);
  }
  // A standalone text box is a frame of its own; inside w:object it is passed over.
  CWpxImporter importer;
  PictWalk walk(importer);
  walk.Walk("<v:textbox style=\"width:10pt;height:10pt\"><w:txbxContent><w:p/></w:txbxContent></v:textbox>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  EXPECT_EQ(walk.Frames()[0]->vmlShapeType, 202u);
  EXPECT_TRUE(walk.Frames()[0]->flags & CFIShape::kAnchored);
  // The same importer is used again with the flag raised. The count stays at 1, so neither the
  // text box nor the group that follows it added a frame.
  importer.m_vmlInsideObject = true;
  walk.Walk("<v:textbox style=\"width:10pt;height:10pt\"/><v:group style=\"width:10pt;height:10pt\"/>");
  EXPECT_EQ(walk.Frames().size(), 1u);
}

// A text box in the line needs a place in the text: U+FDD0 is appended to the story and the frame
// remembers its position. The rectangle gets one too when it is placed by character and line,
// whereas the oval in the same position does not, and absolute positioning rules it out.
TEST(VmlShapes, AnInlineTextBoxTakesAnObjectAnchorForItsRecord) {
  struct Case {
    const char* name;
    const char* open;
    bool anchored;
  };
  const char* const box = "<v:textbox><w:txbxContent><w:p/></w:txbxContent></v:textbox>";
  const Case cases[] = {
      {"text-box shape", "<v:shape o:spt=\"202\" style=\"width:72pt;height:36pt\">", true},
      {"kind 24", "<v:shape o:spt=\"24\" style=\"width:72pt;height:36pt\">", true},
      {"rectangle by the character",
       "<v:rect style=\"width:72pt;height:36pt;mso-position-horizontal-relative:char;mso-position-vertical-relative:line\">",
       true},
      {"oval by the character",
       "<v:oval style=\"width:72pt;height:36pt;mso-position-horizontal-relative:char;mso-position-vertical-relative:line\">",
       false},
      {"positioned", "<v:shape o:spt=\"202\" style=\"position:absolute;width:72pt;height:36pt\">", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CWpxImporter importer;
    PictWalk walk(importer);
    // Some text comes first, so the position found can be told from a default.
    importer.m_story->m_text = u"ab";
    const std::string open(c.open);
    // The closing tag is worked out from the opening one, because the rows use three different
    // elements.
    const std::string close = open.rfind("<v:rect", 0) == 0 ? "</v:rect>" : open.rfind("<v:oval", 0) == 0 ? "</v:oval>" : "</v:shape>";
    walk.Walk(open + box + close);
    ASSERT_EQ(walk.Frames().size(), 1u);
    const CFIShape& f = *walk.Frames()[0];
    EXPECT_EQ((f.layoutFlags & 0x1) != 0, c.anchored);
    EXPECT_EQ(importer.m_story->m_text, c.anchored ? u"ab\uFDD0" : u"ab");
    EXPECT_EQ(importer.m_story->m_anchorCount, c.anchored ? 1u : 0u);
    if (c.anchored) {
      // Positions count from 1: after "ab" the anchor is the third character.
      EXPECT_EQ(f.anchorCharPos, 3u);
    }
  }
  // Without a story of its own the shape takes no anchor.
  CWpxImporter importer;
  PictWalk walk(importer);
  walk.Walk("<v:shape o:spt=\"202\" style=\"width:72pt;height:36pt\"><v:textbox/></v:shape>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  EXPECT_EQ(walk.Frames()[0]->layoutFlags & 0x1, 0u);
  EXPECT_TRUE(importer.m_story->m_text.empty());
}

// A picture that is part of the line leaves no frame behind. Its payload moves into the story's
// objects and U+0001 takes its place in the text. A w10:wrap element or a position keeps it as a
// frame, with the payload attached to it.
TEST(VmlShapes, APictureStandingInTheTextBecomesItsObjectCharacter) {
  CWpxImporter importer;
  PictWalk walk(importer);
  importer.m_story->m_text = u"ab";
  // The size w:object gives the next payload is the picture's natural size.
  importer.m_pendingObjectSize[0] = 720;
  importer.m_pendingObjectSize[1] = 720;
  walk.Walk("<v:shape id=\"_x0000_i1025\" style=\"width:72pt;height:36pt\">"
            "<v:imagedata o:href=\"Unknown Format\"/></v:shape>");
  EXPECT_EQ(importer.m_story->m_text, u"ab\u0001");
  EXPECT_TRUE(walk.Frames().empty());
  ASSERT_EQ(importer.m_story->m_objects.size(), 1u);
  const CObject& p = *importer.m_story->m_objects[0];
  EXPECT_EQ(p.kind, 32768u);
  EXPECT_EQ(p.charPos, 3u);
  EXPECT_EQ(p.linkedPath, u"Unknown Format");
  EXPECT_TRUE(p.flags & CObject::kUnknownFormat);
  EXPECT_EQ(p.width, 720u);
  // The shape is 72pt or 1440 twips wide and the natural width is 720, hence 200 percent. The
  // height of 36pt equals the natural 720 and gives 100.
  EXPECT_EQ(p.scaleX, 200u);
  EXPECT_EQ(p.scaleY, 100u);
  EXPECT_EQ(importer.m_drawingFrame, nullptr);

  // With a wrap element, or positioned, it stays a frame.
  walk.Walk("<v:shape style=\"width:72pt;height:36pt\"><v:imagedata o:href=\"x.png\"/><w10:wrap type=\"none\"/></v:shape>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  EXPECT_EQ(walk.Frames()[0]->vmlShapeType, 75u);
  EXPECT_EQ(walk.Frames()[0]->anchoredPayload->kind, 32768u);
  // The text is the same as before, so the framed picture added no character.
  EXPECT_EQ(importer.m_story->m_text, u"ab\u0001");
  // Without r:id or o:href there is no picture.
  walk.Walk("<v:rect style=\"width:72pt;height:36pt;position:absolute\"><v:imagedata/></v:rect>");
  ASSERT_EQ(walk.Frames().size(), 2u);
  EXPECT_EQ(walk.Frames()[1]->anchoredPayload, nullptr);
}

// The relationship id does not lead anywhere in an importer without a package, so there is no
// embedded data for which an object could wait.
TEST(VmlShapes, OleObjectsPairOnlyWhenEmbeddedAsContent) {
  // Without an embedding relationship nothing waits, whatever the aspect.
  for (const char* aspect : {"Content", "Icon"}) {
    CWpxImporter importer;
    PictWalk walk(importer);
    walk.Walk(std::string("<o:OLEObject Type=\"Embed\" ShapeID=\"s1\" DrawAspect=\"") + aspect + "\" r:id=\"none\"/>");
    EXPECT_TRUE(importer.m_pendingOleObjects.empty());
  }
}

TEST(VmlShapes, TheRecordedFrameCountCutsOnlyALongerList) {
  CWpxImporter importer;
  PictWalk walk(importer);
  walk.Walk("<v:rect style=\"width:1pt;height:1pt\"/>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  // A count recorded above the list's size (the list shrank meanwhile) leaves it alone.
  importer.m_pictFrameCount = 5;
  // Called directly, without its opening step, to give it a recorded count of 5 against a list of
  // 1. Resizing to 5 would add empty pointers that a later reader of the frames would dereference.
  EndPictOrObject(importer);
  EXPECT_EQ(walk.Frames().size(), 1u);
}

struct SignatureCase {
  const char* line;
  std::uint32_t kind;
  // Null when the row stays an ordinary picture, in which case no title is checked.
  const char16_t* title;
};

// What makes a signature line is the issignatureline attribute: without it, or with f, the
// suggested signer is ignored and the picture stays a picture. An empty value counts as yes. The
// signer's data is then joined into one title by the same rules as BuildSignatureText, so the tab
// in "Ann\tLee" becomes a space.
TEST(SignatureLine, VmlSignatureLines) {
  const SignatureCase cases[] = {
      {"<o:signatureline issignatureline=\"t\"/>", 32792, u"\t\t\t\t\t"},
      {"<o:signatureline o:suggestedsigner=\"Ann\"/>", 32768, nullptr},
      {"<o:signatureline issignatureline=\"f\" o:suggestedsigner=\"Ann\"/>", 32768, nullptr},
      {"<o:signatureline issignatureline=\"\" o:suggestedsigner=\"Ann\tLee\" o:suggestedsigner2=\"CEO\" "
       "o:suggestedsigneremail=\"a@b\" addlxml=\"x\"/>",
       32792, u"Ann Lee\tCEO\tx\ta@b\t\t"},
  };
  for (const SignatureCase& c : cases) {
    SCOPED_TRACE(c.line);
    CWpxImporter importer;
    PictWalk walk(importer);
    walk.Walk(std::string("<v:shape style=\"width:72pt;height:36pt;position:absolute\">"
                          "<v:imagedata o:href=\"Unknown Format\"/>") + c.line + "</v:shape>");
    ASSERT_EQ(walk.Frames().size(), 1u);
    const CFIShape& f = *walk.Frames()[0];
    ASSERT_NE(f.anchoredPayload, nullptr);
    EXPECT_EQ(f.anchoredPayload->kind, c.kind);
    if (c.title) {
      EXPECT_EQ(f.kind, 32792u);
      // Checked before it is used: with atom 0 the index below would wrap round.
      ASSERT_NE(f.titleAtom, 0u);
      EXPECT_EQ(importer.m_objectTitles.Strings().at(f.titleAtom - 1), c.title);
      // Frame and payload share one atom, so the title is stored once.
      EXPECT_EQ(f.anchoredPayload->titleAtom, f.titleAtom);
    }
  }
}

// Story kind 2 is not the body. There the signature line is not kept as such: the payload stays a
// picture, is marked to get a placeholder image, and the signer's name is not stored as a title.
TEST(SignatureLine, OutsideTheBodyItBecomesAPlaceholderPicture) {
  CWpxImporter importer;
  PictWalk walk(importer, 2);
  walk.Walk("<v:shape style=\"width:72pt;height:36pt;position:absolute\"><v:imagedata o:href=\"Unknown Format\"/>"
            "<o:signatureline issignatureline=\"t\" o:suggestedsigner=\"Ann\"/></v:shape>");
  ASSERT_EQ(walk.Frames().size(), 1u);
  const CFIShape& f = *walk.Frames()[0];
  EXPECT_EQ(f.anchoredPayload->kind, 32768u);
  EXPECT_TRUE(f.anchoredPayload->flags & CObject::kMakePlaceholder);
  EXPECT_EQ(f.titleAtom, 0u);
}

}  // namespace
}  // namespace ql

// ShapePropertyReadersTest.cpp - shape and group properties, locks, connections, text body
// properties, the text box hook and the shape style read from markup into the shape records,
// and what a shape's line and style references give on its frame.
#include "import/drawing/ShapePropertyReaders.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HandlerWalk.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/FrameFills.h"
#include "import/drawing/ShapeModel.h"
#include "import/drawing/ThemeStyles.h"
#include "ooxml/generated/OoxmlValues.h"
#include "parsers/Document.h"

namespace ql {
namespace {

using ooxml::CT_ShapeProperties;
using ooxml::CT_TextBodyProperties;

constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kAStrict = "http://purl.oclc.org/ooxml/drawingml/main";
constexpr const char* kWps = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";

// The fragment's element (with a and wps bound) is read by the entry.
template <typename Record>
struct Reader {
  // A handler receives the importer and nothing else, so the record and the function to run on it
  // are passed through statics. There is one pair for each Record type, and Read sets both before
  // it starts the walk.
  static inline Record* target = nullptr;
  static inline void (*entry)(CWpxImporter&, Record&) = nullptr;
  static void Child(CWpxImporter& importer) { entry(importer, *target); }
  static void Read(CWpxImporter& importer, const std::string& element, Record& record,
                   void (*read)(CWpxImporter&, Record&), const char* ns = kA) {
    target = &record;
    entry = read;
    // The element under test is wrapped in wps:x, which binds the prefixes. The lambda meets the
    // wrapper and pushes Child for its content, so entry starts on the wanted element just as it
    // would inside a real shape. ns decides what the prefix a stands for, which lets the same
    // markup be read as Strict.
    test::WalkFragment(importer,
                       "<wps:x xmlns:wps=\"" + std::string(kWps) + "\" xmlns:a=\"" + ns + "\" xmlns:o=\"urn:o\">" +
                           element + "</wps:x>",
                       [](CWpxImporter& i) { PushHandler(i, Child, RestoreHandler); });
  }
};

CT_ShapeProperties ReadSpPr(CWpxImporter& importer, const std::string& attributes, const std::string& children,
                            const char* ns = kA) {
  CT_ShapeProperties props;
  Reader<CT_ShapeProperties>::Read(importer, "<wps:spPr " + attributes + ">" + children + "</wps:spPr>", props,
                                   ReadShapeProperties, ns);
  // While reading, the importer points at the record being filled. Here that is a local, so a
  // pointer left behind would dangle as soon as the function returns.
  EXPECT_EQ(importer.m_drawingShapeProps, nullptr);
  return props;
}
// For tests that need nothing set on the importer beforehand; the other overload takes one that
// the caller has prepared or wants to use afterwards.
CT_ShapeProperties ReadSpPr(const std::string& attributes, const std::string& children, const char* ns = kA) {
  CWpxImporter importer;
  return ReadSpPr(importer, attributes, children, ns);
}

CT_TextBodyProperties ReadBody(const std::string& attributes, const std::string& children = "") {
  CWpxImporter importer;
  CT_TextBodyProperties body;
  Reader<CT_TextBodyProperties>::Read(importer, "<wps:bodyPr " + attributes + ">" + children + "</wps:bodyPr>", body,
                                      ReadBodyProperties);
  // The body record is a local as well, so the importer's pointer to it has to be gone by the end
  // of the walk.
  EXPECT_EQ(importer.m_drawingBodyProps, nullptr);
  return body;
}

// --- spPr ----------------------------------------------------------------------------------

TEST(ShapeProperties, TransformGeometryFillAndLine) {
  // The same markup is read under both DrawingML namespaces and must give the same record. The
  // elements no check looks at, such as scene3d and extLst, are there to show that they do not
  // disturb their neighbours.
  for (const char* ns : {kA, kAStrict}) {
    const CT_ShapeProperties p = ReadSpPr(
        "bwMode=\"blackWhite\"",
        "<a:xfrm rot=\"5400000\" flipV=\"1\"><a:off x=\"100\" y=\"-200\"/><a:ext cx=\"3000\" cy=\"4000\"/></a:xfrm>"
        "<a:prstGeom prst=\"ellipse\"><a:avLst/></a:prstGeom>"
        "<a:effectLst><a:outerShdw blurRad=\"1\"><a:srgbClr val=\"000000\"/></a:outerShdw></a:effectLst>"
        "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
        "<a:ln w=\"12700\"><a:noFill/></a:ln>"
        "<a:scene3d/><a:sp3d/><a:extLst/>",
        ns);
    EXPECT_EQ(p.bwMode, kBwMode_blackWhite);
    ASSERT_TRUE(p.xfrm);
    EXPECT_EQ(p.xfrm->rot, 5400000);
    EXPECT_EQ(p.xfrm->flipH, 0);
    EXPECT_EQ(p.xfrm->flipV, 1);
    EXPECT_EQ(p.xfrm->off.x, 100);
    EXPECT_EQ(p.xfrm->off.y, -200);
    EXPECT_EQ(p.xfrm->ext.cx, 3000);
    EXPECT_EQ(p.xfrm->ext.cy, 4000);
    EXPECT_EQ(p.geometry, kEl_prstGeom);
    EXPECT_EQ(p.prstGeom.prst, kPrstShape_ellipse);
    EXPECT_TRUE(p.prstGeom.avLst);
    // The effects are not read; the solid fill after them is.
    EXPECT_EQ(p.fill.kind, kEl_solidFill);
    ASSERT_TRUE(p.fill.solid);
    // Stored colours have red in the low byte, so FF0000 in the markup becomes 0x0000FF.
    EXPECT_EQ(p.fill.solid->color.color, 0x0000FFu);
    ASSERT_TRUE(p.ln);
    EXPECT_EQ(p.ln->w, 12700);
    EXPECT_EQ(p.ln->fill.kind, kEl_noFill);
  }
}

TEST(ShapeProperties, AbsentPartsStayUnset) {
  const CT_ShapeProperties p = ReadSpPr("bwMode=\"Auto\"", "<a:xfrm rot=\"x\"/><o:ln/><o:solidFill/>");
  // The names are matched with case: Auto is not a known value and bwMode keeps its unset -1.
  EXPECT_EQ(p.bwMode, -1);
  ASSERT_TRUE(p.xfrm);
  // An xfrm that is present but has an unreadable rotation still creates the record, with rot
  // marked unset. A group's transform gives 0 in the same situation.
  EXPECT_EQ(p.xfrm->rot, ooxml::kUnset32);
  EXPECT_EQ(p.xfrm->ext.cx, 0);
  EXPECT_EQ(p.geometry, -1);
  EXPECT_EQ(p.fill.kind, -1);
  EXPECT_FALSE(p.ln);
}

TEST(ShapeProperties, CustomGeometryIsReadIntoANewRecord) {
  const CT_ShapeProperties p = ReadSpPr(
      "", "<a:custGeom><a:rect l=\"0\" t=\"0\" r=\"r\" b=\"b\"/><a:pathLst><a:path w=\"10\" h=\"10\">"
          "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"10\" y=\"10\"/></a:lnTo><a:close/>"
          "</a:path></a:pathLst></a:custGeom>");
  EXPECT_EQ(p.geometry, kEl_custGeom);
  ASSERT_TRUE(p.custGeom);
  ASSERT_TRUE(p.custGeom->rect);
  // The edge is given as a name and not a number, so it is stored as a guide to be looked up
  // later.
  EXPECT_EQ(p.custGeom->rect->r.guide, u"r");
  ASSERT_EQ(p.custGeom->pathLst.size(), 1u);
  // moveTo, lnTo and close count as one command each; close is recorded although it carries no
  // point.
  EXPECT_EQ(p.custGeom->pathLst[0].commands.size(), 3u);
}

TEST(ShapeProperties, LaterGeometryChoiceWins) {
  const CT_ShapeProperties p =
      ReadSpPr("", "<a:prstGeom prst=\"star5\"><a:avLst><a:gd name=\"a\" fmla=\"val 1\"/></a:avLst></a:prstGeom>"
                   "<a:prstGeom prst=\"heart\"/>");
  // A second prstGeom replaces the first as a whole. The heart has no avLst of its own, and
  // keeping the star's would apply adjust values to a shape they were not made for.
  EXPECT_EQ(p.prstGeom.prst, kPrstShape_heart);
  EXPECT_FALSE(p.prstGeom.avLst) << "the earlier preset's adjust values went with it";
}

// flipH/flipV change only for the four xsd:boolean words; lock flags follow the boolean
// rule, where any present value other than 0 or false sets the flag.
TEST(ShapeProperties, FlipRuleAgainstBooleanRule) {
  struct Case {
    const char* value;
    std::uint8_t flip, lock;
  };
  // The words on, True and the empty string separate the two rules: none of them is an xsd:boolean
  // word, so the flip stays 0, yet each is present and not 0 or false, so the lock is set.
  const Case cases[] = {{"on", 0, 1}, {"1", 1, 1}, {"true", 1, 1}, {"0", 0, 0}, {"false", 0, 0}, {"True", 0, 1}, {"", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string v = c.value;
    const CT_ShapeProperties p = ReadSpPr("", "<a:xfrm flipH=\"" + v + "\"/>");
    ASSERT_TRUE(p.xfrm);
    EXPECT_EQ(p.xfrm->flipH, c.flip);

    CWpxImporter importer;
    ooxml::CT_NonVisualDrawingShapeProps nv;
    Reader<ooxml::CT_NonVisualDrawingShapeProps>::Read(
        importer, "<wps:cNvSpPr><a:spLocks noMove=\"" + v + "\"/></wps:cNvSpPr>", nv, ReadNonVisualShapeProps);
    ASSERT_TRUE(nv.spLocks);
    EXPECT_EQ(nv.spLocks->flags[ooxml::kLockNoMove], c.lock);
  }
}

TEST(ShapeProperties, LinesAndFillsKeepTheirOwnColours) {
  // A black line darkened by half stays black: the colour is given, not left to the default.
  CWpxImporter importer;
  // The default drawing colour and the frame's starting line colour are both unusual values. If
  // either turned up in the result, it would show that black, stored as 0, had been mistaken for
  // no colour.
  importer.m_defaultDrawingColor = 0x123456;
  CT_ShapeProperties p = ReadSpPr(
      importer, "",
      "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"><a:lumMod val=\"50000\"/></a:srgbClr></a:solidFill></a:ln>");
  ASSERT_TRUE(p.ln);
  CFIShape frame;
  frame.lineColor = 0xABCDEF;
  importer.m_drawingFrame = &frame;
  // The line is written to the importer's current frame, so the pointer must be set before this
  // call. It is cleared afterwards because the frame is a local that goes out of scope before the
  // importer does.
  ApplyLineToFrame(importer, *p.ln);
  EXPECT_TRUE(frame.flags & CFIShape::kHasLine);
  EXPECT_EQ(frame.lineColor, 0u);
  importer.m_drawingFrame = nullptr;
}

// --- Group properties ----------------------------------------------------------------------

TEST(GroupShapeProperties, TransformWithChildSpaceAndFill) {
  CWpxImporter importer;
  ooxml::CT_GroupShapeProperties g;
  Reader<ooxml::CT_GroupShapeProperties>::Read(
      importer,
      "<wps:grpSpPr bwMode=\"gray\"><a:xfrm rot=\"60000\" flipH=\"true\"><a:off x=\"1000\" y=\"1000\"/>"
      "<a:ext cx=\"1000\" cy=\"1000\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"2000\" cy=\"2000\"/></a:xfrm>"
      "<a:extLst><a:ext uri=\"{x}\"/></a:extLst><a:scene3d/><a:noFill/></wps:grpSpPr>",
      g, ReadGroupShapeProperties);
  EXPECT_EQ(importer.m_drawingGroupProps, nullptr);
  EXPECT_EQ(g.bwMode, kBwMode_gray);
  ASSERT_TRUE(g.xfrm);
  EXPECT_EQ(g.xfrm->rot, 60000);
  EXPECT_EQ(g.xfrm->flipH, 1);
  EXPECT_EQ(g.xfrm->off.x, 1000);
  EXPECT_EQ(g.xfrm->ext.cy, 1000);
  // The child space is read from chOff and chExt beside the group's own box. With these numbers a
  // member is drawn at half its size, since 2000 child units share an extent of 1000.
  EXPECT_EQ(g.xfrm->chOff.x, 0);
  EXPECT_EQ(g.xfrm->chExt.cx, 2000);
  EXPECT_EQ(g.xfrm->chExt.cy, 2000);
  // The fill comes after extLst and scene3d, so those two have to be passed over without ending
  // the read.
  EXPECT_EQ(g.fill.kind, kEl_noFill);
}

TEST(GroupShapeProperties, UnreadRotationIsZero) {
  CWpxImporter importer;
  ooxml::CT_GroupShapeProperties g;
  Reader<ooxml::CT_GroupShapeProperties>::Read(importer, "<wps:grpSpPr><a:xfrm rot=\"1.5\"/></wps:grpSpPr>", g,
                                               ReadGroupShapeProperties);
  ASSERT_TRUE(g.xfrm);
  // 1.5 is not an integer, and an unreadable group rotation becomes 0 where a shape's would stay
  // kUnset32.
  EXPECT_EQ(g.xfrm->rot, 0);
  EXPECT_EQ(g.bwMode, -1);
}

// --- Locks and connections ----------------------------------------------------------------

TEST(Locks, ShapeLocksReadEveryFlag) {
  CWpxImporter importer;
  ooxml::CT_NonVisualDrawingShapeProps nv;
  Reader<ooxml::CT_NonVisualDrawingShapeProps>::Read(
      importer,
      "<wps:cNvSpPr txBox=\"1\"><a:spLocks noGrp=\"1\" noSelect=\"1\" noRot=\"1\" noChangeAspect=\"1\" noMove=\"1\""
      " noResize=\"1\" noEditPoints=\"1\" noAdjustHandles=\"1\" noChangeArrowheads=\"1\" noChangeShapeType=\"1\""
      " noTextEdit=\"1\" noCrop=\"1\"/></wps:cNvSpPr>",
      nv, ReadNonVisualShapeProps);
  EXPECT_EQ(importer.m_drawingShapeNvProps, nullptr);
  EXPECT_EQ(nv.txBox, 1);
  ASSERT_TRUE(nv.spLocks);
  // All attributes are set to 1 and all flags are checked, so an attribute missing from the
  // reader's table, or two sharing one position, would leave a 0 here.
  for (std::uint8_t f : nv.spLocks->flags) EXPECT_EQ(f, 1);
}

TEST(Locks, ForeignAndUnknownAttributesAreIgnored) {
  CWpxImporter importer;
  ooxml::CT_NonVisualDrawingShapeProps nv;
  // The foreign noMove and txBox have the right local names but the wrong namespace and must not
  // count. The o:spLocks that follows must not replace the record either. noGrp shows that an
  // unusual word like yes switches a lock on.
  Reader<ooxml::CT_NonVisualDrawingShapeProps>::Read(
      importer, "<wps:cNvSpPr o:txBox=\"1\"><a:spLocks o:noMove=\"1\" noRot=\"0\" noGrp=\"yes\"/><o:spLocks/></wps:cNvSpPr>",
      nv, ReadNonVisualShapeProps);
  EXPECT_EQ(nv.txBox, 0);
  ASSERT_TRUE(nv.spLocks);
  EXPECT_EQ(nv.spLocks->flags[ooxml::kLockNoMove], 0);
  EXPECT_EQ(nv.spLocks->flags[ooxml::kLockNoRot], 0);
  EXPECT_EQ(nv.spLocks->flags[ooxml::kLockNoGrp], 1);
}

TEST(Locks, ConnectorLocksAndConnections) {
  CWpxImporter importer;
  ooxml::CT_NonVisualConnectorProperties cn;
  Reader<ooxml::CT_NonVisualConnectorProperties>::Read(
      importer,
      "<wps:cNvCnPr><a:cxnSpLocks noChangeShapeType=\"1\" noTextEdit=\"1\"/><a:stCxn id=\"4\" idx=\"2\"/>"
      "<a:endCxn id=\"-1\" idx=\"4294967295\"/><a:extLst/></wps:cNvCnPr>",
      cn, ReadNonVisualConnectorProps);
  EXPECT_EQ(importer.m_drawingConnectorProps, nullptr);
  ASSERT_TRUE(cn.cxnSpLocks);
  EXPECT_EQ(cn.cxnSpLocks->flags[ooxml::kLockNoChangeShapeType], 1);
  EXPECT_EQ(cn.cxnSpLocks->flags[ooxml::kLockNoGrp], 0);
  EXPECT_EQ(cn.stCxn.id, 4u);
  EXPECT_EQ(cn.stCxn.idx, 2u);
  // Connection ids are unsigned: -1 is refused and leaves 0, while 4294967295, the largest 32-bit
  // value, is accepted whole.
  EXPECT_EQ(cn.endCxn.id, 0u) << "a negative id is not read";
  EXPECT_EQ(cn.endCxn.idx, 4294967295u);
}

// The handler below is a lambda without captures, so it reaches the test's local through this
// static. It points to the shared_ptr itself because the reader creates the lock record and has to
// store it there.
std::shared_ptr<ooxml::CT_GroupLocking>* s_groupLocks = nullptr;

TEST(Locks, GroupLocksByTheirOwnPositions) {
  CWpxImporter importer;
  std::shared_ptr<ooxml::CT_GroupLocking> locks;
  s_groupLocks = &locks;
  test::WalkFragment(importer, "<wps:x xmlns:wps=\"" + std::string(kWps) + "\" xmlns:a=\"" + kA +
                                   "\"><wps:cNvGrpSpPr><a:grpSpLocks noUngrp=\"1\" noResize=\"true\" noMove=\"0\""
                                   " noEditPoints=\"1\"/></wps:cNvGrpSpPr></wps:x>",
                     [](CWpxImporter& i) {
                       PushHandler(i, [](CWpxImporter& j) { ReadNonVisualGroupProps(j, *s_groupLocks); }, RestoreHandler);
                     });
  EXPECT_EQ(importer.m_drawingGroupLocks, nullptr);
  ASSERT_TRUE(locks);
  // Group locks have index constants of their own, and the kLock values for shapes must not be
  // used on this array. noGrp stays 0 although noEditPoints was given as 1.
  EXPECT_EQ(locks->flags[ooxml::kGroupLockNoUngrp], 1);
  EXPECT_EQ(locks->flags[ooxml::kGroupLockNoResize], 1);
  EXPECT_EQ(locks->flags[ooxml::kGroupLockNoMove], 0);
  EXPECT_EQ(locks->flags[ooxml::kGroupLockNoGrp], 0);
}

// --- bodyPr --------------------------------------------------------------------------------

struct BodyCase {
  const char* name;
  const char* attributes;
  // A plain function pointer is enough, since the lambdas in the table capture nothing and get the
  // finished record as their argument.
  void (*check)(const CT_TextBodyProperties&);
};
// numCol takes 16 but gives 1 for 0, 20 or text. A negative inset becomes 0, while a negative
// column spacing is ignored and leaves the default, also 0. Measures are turned into EMU: 1cm is
// 360000. At 914400 EMU to the inch, 3000in would be 2743200000, above the signed 32-bit limit of
// 2147483647, so it is ignored too.
const BodyCase kBodies[] = {
    {"Defaults", "",
     [](const CT_TextBodyProperties& b) {
       // Without attributes or children the record already holds usable values. The insets are
       // EMU: 91440 is a tenth of an inch at the side and 45720 half of that at the top.
       EXPECT_EQ(b.autofit, kEl_noAutofit);
       EXPECT_EQ(b.vertOverflow, kTextVertOverflow_overflow);
       EXPECT_EQ(b.horzOverflow, kTextHorzOverflow_overflow);
       EXPECT_EQ(b.vert, kTextVert_horz);
       EXPECT_EQ(b.wrap, kTextWrap_square);
       EXPECT_EQ(b.anchor, kTextAnchor_t);
       EXPECT_EQ(b.lIns, 91440);
       EXPECT_EQ(b.tIns, 45720);
       EXPECT_EQ(b.numCol, 1);
     }},
    {"NumColZero", "numCol=\"0\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.numCol, 1); }},
    {"NumColTwenty", "numCol=\"20\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.numCol, 1); }},
    {"NumColSixteen", "numCol=\"16\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.numCol, 16); }},
    {"NumColNotANumber", "numCol=\"two\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.numCol, 1); }},
    {"NegativeInsetIsZero", "lIns=\"-5\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.lIns, 0); }},
    {"InsetInInches", "lIns=\"0.1in\" bIns=\"1pt\"",
     [](const CT_TextBodyProperties& b) {
       // 0.1 * 914400 gives 91440, and a point is 914400 / 72 = 12700.
       EXPECT_EQ(b.lIns, 91440);
       EXPECT_EQ(b.bIns, 12700);
     }},
    {"InsetZero", "tIns=\"0\" rIns=\"x\"",
     [](const CT_TextBodyProperties& b) {
       // A plain 0 is a real value and replaces the default, whereas unreadable text keeps it.
       EXPECT_EQ(b.tIns, 0);
       EXPECT_EQ(b.rIns, 91440);
     }},
    {"ColumnSpacing", "spcCol=\"12700\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.spcCol, 12700); }},
    {"ColumnSpacingMeasure", "spcCol=\"1cm\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.spcCol, 360000); }},
    {"ColumnSpacingNegativeIgnored", "spcCol=\"-5\"", [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.spcCol, 0); }},
    {"ColumnSpacingNegativeMeasureIgnored", "spcCol=\"-1pt\"",
     [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.spcCol, 0); }},
    {"ColumnSpacingBeyond32BitsIgnored", "spcCol=\"3000in\"",
     [](const CT_TextBodyProperties& b) { EXPECT_EQ(b.spcCol, 0); }},
    {"Tables", "vertOverflow=\"clip\" horzOverflow=\"clip\" vert=\"vert270\" wrap=\"none\" anchor=\"ctr\"",
     [](const CT_TextBodyProperties& b) {
       EXPECT_EQ(b.vertOverflow, kTextVertOverflow_clip);
       EXPECT_EQ(b.horzOverflow, kTextHorzOverflow_clip);
       EXPECT_EQ(b.vert, kTextVert_vert270);
       EXPECT_EQ(b.wrap, kTextWrap_none);
       EXPECT_EQ(b.anchor, kTextAnchor_ctr);
     }},
    {"UnknownTableValuesKeepTheField", "vert=\"sideways\" anchor=\"\" wrap=\"Square\"",
     [](const CT_TextBodyProperties& b) {
       // Lookup is exact, so Square with a capital is unknown. As an unknown word and an empty one
       // keep the field, what remains are the defaults.
       EXPECT_EQ(b.vert, kTextVert_horz);
       EXPECT_EQ(b.anchor, kTextAnchor_t);
       EXPECT_EQ(b.wrap, kTextWrap_square);
     }},
    {"Flags", "rot=\"-5400000\" spcFirstLastPara=\"on\" rtlCol=\"1\" fromWordArt=\"0\" anchorCtr=\"true\""
              " forceAA=\"1\" upright=\"x\" compatLnSpc=\"1\"",
     [](const CT_TextBodyProperties& b) {
       // Rotation may be negative. The flags follow the boolean rule, so on and even x switch one
       // on, and fromWordArt shows that 0 leaves its flag off.
       EXPECT_EQ(b.rot, -5400000);
       EXPECT_EQ(b.spcFirstLastPara, 1);
       EXPECT_EQ(b.rtlCol, 1);
       EXPECT_EQ(b.fromWordArt, 0);
       EXPECT_EQ(b.anchorCtr, 1);
       EXPECT_EQ(b.forceAA, 1);
       EXPECT_EQ(b.upright, 1);
       EXPECT_EQ(b.compatLnSpc, 1);
     }},
    {"ForeignAttributesIgnored", "o:numCol=\"3\" o:lIns=\"0\"",
     [](const CT_TextBodyProperties& b) {
       EXPECT_EQ(b.numCol, 1);
       EXPECT_EQ(b.lIns, 91440);
     }},
};
class BodyPropertiesTest : public ::testing::TestWithParam<BodyCase> {};
TEST_P(BodyPropertiesTest, Reads) {
  const BodyCase& c = GetParam();
  // The row brings its own expectations; a failure is reported under the row's name, so it can be
  // traced to its attributes.
  c.check(ReadBody(c.attributes));
}
INSTANTIATE_TEST_SUITE_P(Rows, BodyPropertiesTest, ::testing::ValuesIn(kBodies),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BodyProperties, AutofitChildren) {
  // The autofit element's name is stored. When two follow each other the later one counts, so
  // noAutofit ends the third check. In the last one nothing valid is given: the foreign spAutoFit
  // is ignored and the default stays.
  EXPECT_EQ(ReadBody("", "<a:spAutoFit/>").autofit, kEl_spAutoFit);
  EXPECT_EQ(ReadBody("", "<a:normAutofit fontScale=\"90000\"/>").autofit, kEl_normAutofit);
  EXPECT_EQ(ReadBody("", "<a:spAutoFit/><a:noAutofit/>").autofit, kEl_noAutofit);
  EXPECT_EQ(ReadBody("", "<a:prstTxWarp prst=\"textNoShape\"/><o:spAutoFit/><a:extLst/>").autofit, kEl_noAutofit);
}

// --- wps:txbx --------------------------------------------------------------------------------

TEST(TextBox, ContentInEachWordNamespaceBecomesTheFramesAndIsHidden) {
  const char* namespaces[] = {"http://schemas.openxmlformats.org/wordprocessingml/2006/main",
                              "http://purl.oclc.org/ooxml/wordprocessingml/main",
                              "http://schemas.microsoft.com/office/word/2006/wordml"};
  for (const char* ns : namespaces) {
    SCOPED_TRACE(ns);
    CWpxImporter importer;
    CFIShape frame;
    // The frame is a local, so the importer's pointer to it is cleared at the end of each pass,
    // before the frame is gone.
    importer.m_drawingFrame = &frame;
    // The walk keeps the document, which the frame points into.
    test::HandlerWalk walk(test::Fragment("<wps:txbx xmlns:wps=\"" + std::string(kWps) + "\" xmlns:t=\"" + ns +
                                          "\"><t:txbxContent><t:p/><t:p/></t:txbxContent></wps:txbx>"));
    walk.Walk(importer, [](CWpxImporter& i) { ReadTextBox(i); });
    ASSERT_NE(frame.textBoxContent, nullptr);
    // Both paragraphs must still be there, because the frame's text is read from this node later
    // on.
    EXPECT_EQ(frame.textBoxContent->childCount(), 2u) << "hidden for the frame's own story, not removed";
    importer.m_drawingFrame = nullptr;
  }
}

TEST(TextBox, OtherContentIsNotTaken) {
  CWpxImporter importer;
  CFIShape frame;
  importer.m_drawingFrame = &frame;
  // Two of the children are called txbxContent but sit in the wps and o namespaces, and w:p has
  // the right namespace but another name. Name and namespace both have to match for the frame to
  // take the content.
  test::WalkFragment(importer,
                     "<wps:txbx xmlns:wps=\"" + std::string(kWps) + "\"><w:p/><wps:txbxContent/><o:txbxContent/></wps:txbx>",
                     [](CWpxImporter& i) { ReadTextBox(i); });
  EXPECT_EQ(frame.textBoxContent, nullptr);
  importer.m_drawingFrame = nullptr;
}

// --- wps:style -------------------------------------------------------------------------------

// A theme format scheme: fill 1 solid placeholder, fill 2 a placeholder gradient, line 1 a
// 6350-EMU placeholder line with a dash, background fill 1 (1001) a solid placeholder.
const std::string kFormatScheme =
    "<a:fmtScheme name=\"f\">"
    "<a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:lumMod val=\"50000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"/></a:gs></a:gsLst></a:gradFill></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln w=\"6350\" cap=\"rnd\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:prstDash val=\"dash\"/></a:ln></a:lnStyleLst>"
    "<a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"><a:lumMod val=\"50000\"/></a:schemeClr></a:solidFill>"
    "</a:bgFillStyleLst>"
    "</a:fmtScheme>";

// The fixture reads a small theme once per test and makes a frame with an empty shape model
// current. ReadShape then runs a shape's own properties and its style through the importer, and
// the tests look at what the two together leave in spPr.
class ShapeStyle : public ::testing::Test {
protected:
  void SetUp() override {
    // Two handlers are pushed, one for a:x and one for a:fmtScheme, so that FormatSchemeHandler
    // starts on the style lists inside the scheme.
    test::WalkFragment(importer, "<a:x xmlns:a=\"" + std::string(kA) + "\">" + kFormatScheme + "</a:x>",
                       [](CWpxImporter& i) {
                         PushHandler(i, [](CWpxImporter& j) { PushHandler(j, FormatSchemeHandler, RestoreHandler); },
                                     RestoreHandler);
                       });
    // The tests use fixed indexes into these lists, and the cases beyond the end rely on the exact
    // lengths. If the theme was not read, the test stops here.
    ASSERT_EQ(importer.m_themeFillStyles.size(), 2u);
    ASSERT_EQ(importer.m_themeLineStyles.size(), 1u);
    ASSERT_EQ(importer.m_themeBackgroundFillStyles.size(), 1u);
    frame.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
    importer.m_drawingFrame = &frame;
  }
  // frame is declared after importer and so is destroyed first; the pointer is dropped while both
  // still exist.
  void TearDown() override { importer.m_drawingFrame = nullptr; }

  // The shape's spPr, then its wps:style, read as a shape reader would read them.
  void ReadShape(const std::string& spPrChildren, const std::string& styleChildren) {
    // Some tests replace the shape model between reads, so the raw pointer is taken afresh each
    // time. It stays valid because the frame owns the model throughout the walk.
    s_shape = frame.shapeModel.get();
    test::WalkFragment(importer,
                       "<wps:wsp xmlns:wps=\"" + std::string(kWps) + "\" xmlns:a=\"" + kA + "\"><wps:spPr>" + spPrChildren +
                           "</wps:spPr><wps:style>" + styleChildren + "</wps:style></wps:wsp>",
                       [](CWpxImporter& i) { PushHandler(i, ShapeChild, RestoreHandler); });
    EXPECT_EQ(importer.m_shapeStyle, nullptr) << "the importer forgets the style";
    EXPECT_EQ(importer.m_drawingStyle, nullptr);
  }
  // spPr stands before wps:style in the markup, so the shape's own values are already stored when
  // the references are dealt with. spPr is read directly into the shape, while the style goes
  // through the importer's state and the current frame.
  static void ShapeChild(CWpxImporter& importer) {
    const ElementRecord& top = WalkState(importer).Top();
    if (top.localIndex == kEl_spPr) ReadShapeProperties(importer, s_shape->spPr);
    else if (top.localIndex == kEl_style) BeginShapeStyle(importer);
  }
  static inline ooxml::CT_WordprocessingShape* s_shape = nullptr;

  const CT_ShapeProperties& SpPr() const { return frame.shapeModel->spPr; }

  CWpxImporter importer;
  CFIShape frame;
};

constexpr const char* kRedRef = "<a:srgbClr val=\"FF0000\"/>";

TEST_F(ShapeStyle, PlaceholderTakesTheReferenceColour) {
  // The theme's first fill and first line hold only the placeholder colour. The red of each
  // reference takes its place, while width, cap and dash come from the theme's line: 6350, rnd and
  // dash.
  ReadShape("", std::string("<a:lnRef idx=\"1\">") + kRedRef + "</a:lnRef><a:fillRef idx=\"1\">" + kRedRef +
                    "</a:fillRef><a:effectRef idx=\"0\"/><a:fontRef idx=\"minor\"/>");
  ASSERT_EQ(SpPr().fill.kind, kEl_solidFill);
  ASSERT_TRUE(SpPr().fill.solid);
  EXPECT_EQ(SpPr().fill.solid->color.color, 0x0000FFu);
  ASSERT_TRUE(SpPr().ln);
  EXPECT_EQ(SpPr().ln->w, 6350);
  EXPECT_EQ(SpPr().ln->cap, kLineCap_rnd);
  EXPECT_EQ(SpPr().ln->prstDash, kPrstDash_dash);
  ASSERT_EQ(SpPr().ln->fill.kind, kEl_solidFill);
  EXPECT_EQ(SpPr().ln->fill.solid->color.color, 0x0000FFu);
  // The theme's own entries keep their placeholders.
  EXPECT_EQ(importer.m_themeFillStyles[0]->solid->color.schemeIndex, kSchemeClr_phClr);
  EXPECT_EQ(importer.m_themeLineStyles[0]->fill.solid->color.schemeIndex, kSchemeClr_phClr);
}

TEST_F(ShapeStyle, GradientAndBackgroundEntriesApplyTheEntrysTransforms) {
  ReadShape("", std::string("<a:fillRef idx=\"2\">") + kRedRef + "</a:fillRef>");
  ASSERT_EQ(SpPr().fill.kind, kEl_gradFill);
  ASSERT_TRUE(SpPr().fill.grad && SpPr().fill.grad->gsLst);
  ASSERT_EQ(SpPr().fill.grad->gsLst->stops.size(), 2u);
  // The entry's own change is applied after red has replaced the placeholder. Half the luminance
  // takes red from 255 to 127, which is 0x7F in the low byte.
  EXPECT_EQ(SpPr().fill.grad->gsLst->stops[0]->color.color, 0x00007Fu);

  // A new model makes sure the gradient from the first read is not taken for the shape's own fill.
  frame.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
  // Indexes from 1001 on count through the background fills, so this is the first of them. It has
  // the same lumMod as the gradient stop and gives the same dark red.
  ReadShape("", std::string("<a:fillRef idx=\"1001\">") + kRedRef + "</a:fillRef>");
  ASSERT_EQ(SpPr().fill.kind, kEl_solidFill);
  EXPECT_EQ(SpPr().fill.solid->color.color, 0x00007Fu);
}

TEST_F(ShapeStyle, ReferencesWithoutAnEntryChangeNothing) {
  // 0 and 1000 name no entry; 3, 1002 and 2 (lines) are beyond the theme's lists.
  for (const char* idx : {"0", "1000", "3", "1002", "-1", "x"}) {
    SCOPED_TRACE(idx);
    frame.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
    ReadShape("<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>",
              std::string("<a:fillRef idx=\"") + idx + "\">" + kRedRef + "</a:fillRef>");
    ASSERT_EQ(SpPr().fill.kind, kEl_solidFill);
    // Green must survive every one of these references; red would mean that an index without an
    // entry had been given the reference's colour.
    EXPECT_EQ(SpPr().fill.solid->color.color, 0x00FF00u);
  }
  for (const char* idx : {"0", "2"}) {
    SCOPED_TRACE(idx);
    frame.shapeModel = std::make_shared<ooxml::CT_WordprocessingShape>();
    ReadShape("", std::string("<a:lnRef idx=\"") + idx + "\">" + kRedRef + "</a:lnRef>");
    // A line reference without an entry still differs from no reference at all: ln exists
    // afterwards, but its width and fill are unset. Code that tests ln alone cannot conclude that
    // there is a line to draw.
    ASSERT_TRUE(SpPr().ln) << "the shape gets a line record, empty";
    EXPECT_EQ(SpPr().ln->w, ooxml::kUnset32);
    EXPECT_EQ(SpPr().ln->fill.kind, -1);
    EXPECT_EQ(SpPr().fill.kind, -1);
  }
}

TEST_F(ShapeStyle, ShapesOwnLineWinsAndADarkenedBlackLineStaysBlack) {
  importer.m_defaultDrawingColor = 0x123456;
  ReadShape("<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"><a:lumMod val=\"50000\"/></a:srgbClr></a:solidFill></a:ln>",
            std::string("<a:lnRef idx=\"1\">") + kRedRef + "</a:lnRef>");
  ASSERT_TRUE(SpPr().ln);
  // The merge works field by field: the shape's 12700 stands against the theme's 6350, while cap
  // and dash, which the shape did not give, are filled in.
  EXPECT_EQ(SpPr().ln->w, 12700);
  EXPECT_EQ(SpPr().ln->cap, kLineCap_rnd) << "unset fields come from the style";
  EXPECT_EQ(SpPr().ln->prstDash, kPrstDash_dash);
  ASSERT_EQ(SpPr().ln->fill.kind, kEl_solidFill);
  // The darkened black is stored as 0, which must still count as a colour of the shape's own. Were
  // 0 treated as unset, the red of the reference would move in here.
  EXPECT_EQ(SpPr().ln->fill.solid->color.color, 0u);
  frame.lineColor = 0xABCDEF;
  ApplyLineToFrame(importer, *frame.shapeModel->spPr.ln);
  EXPECT_TRUE(frame.flags & CFIShape::kHasLine);
  EXPECT_EQ(frame.lineColor, 0u) << "black, neither the style's red nor the default colour";
}

TEST_F(ShapeStyle, WithoutAFrameTheStyleIsStillForgotten) {
  importer.m_drawingFrame = nullptr;
  ReadShape("", std::string("<a:fillRef idx=\"1\">") + kRedRef + "</a:fillRef>");
  // The fill is applied through the current frame, so without one the model stays unfilled.
  // ReadShape has already checked that the style pointers are cleared even so, which keeps this
  // style from leaking into the next shape.
  EXPECT_EQ(SpPr().fill.kind, -1);
}

}  // namespace
}  // namespace ql

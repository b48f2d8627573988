// FillReadersTest.cpp - a: fills and lines read from markup into their records, and what a
// read line or fill gives on a frame.
#include "import/drawing/FillReaders.h"

#include <gtest/gtest.h>

#include <string>

#include "HandlerWalk.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/FrameFills.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using ooxml::CT_LineProperties;
using ooxml::EG_FillProperties;

// Markup uses one of two namespaces for the same elements, and the readers have to accept either.
constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kAStrict = "http://purl.oclc.org/ooxml/drawingml/main";

// The handlers receive nothing but the importer, so the record to fill reaches them through these
// pointers. They refer to locals of ReadFill and ReadLine and are valid only while the walk runs.
EG_FillProperties* s_fill = nullptr;
CT_LineProperties* s_line = nullptr;
// Reset before each walk, so it stays false if the handler never runs.
bool s_wasFill = false;

void FillChild(CWpxImporter& importer) { s_wasFill = ReadFillProperties(importer, *s_fill); }
void LineChild(CWpxImporter& importer) { ReadLineProperties(importer, *s_line); }

// The element, with a bound to the transitional (or strict) namespace, read as a fill.
EG_FillProperties ReadFill(CWpxImporter& importer, const std::string& element, const char* ns = kA) {
  EG_FillProperties fill;
  // The target has to be in place before the walk starts. The wrapper element binds both prefixes,
  // and entering it pushes FillChild, which therefore sees the element under test and not the
  // wrapper.
  s_fill = &fill;
  s_wasFill = false;
  test::WalkFragment(importer, "<a:x xmlns:a=\"" + std::string(ns) + "\" xmlns:o=\"urn:o\">" + element + "</a:x>",
                     [](CWpxImporter& i) { PushHandler(i, FillChild, RestoreHandler); });
  return fill;
}

// For tests that need nothing from the importer afterwards. The fill's records are held by the
// fill itself, so they outlive this importer.
EG_FillProperties ReadFill(const std::string& element, const char* ns = kA) {
  CWpxImporter importer;
  return ReadFill(importer, element, ns);
}

// The attributes and children read as an a:ln.
CT_LineProperties ReadLine(const std::string& attributes, const std::string& children, const char* ns = kA) {
  // No wrapper is needed here, because the a:ln is the root and LineChild handles it directly.
  CWpxImporter importer;
  CT_LineProperties line;
  s_line = &line;
  test::WalkFragment(importer,
                     "<a:ln xmlns:a=\"" + std::string(ns) + "\" xmlns:o=\"urn:o\" " + attributes + ">" + children + "</a:ln>",
                     LineChild);
  return line;
}

TEST(ReadFillProperties, EachFillChoiceGivesItsKindAndRecord) {
  for (const char* ns : {kA, kAStrict}) {
    EXPECT_EQ(ReadFill("<a:noFill/>", ns).kind, kEl_noFill);
    EXPECT_EQ(ReadFill("<a:grpFill/>", ns).kind, kEl_grpFill);
    // Markup gives red as FF0000, but the record stores it with red in the low byte, as 0x0000FF.
    const EG_FillProperties solid = ReadFill("<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>", ns);
    EXPECT_EQ(solid.kind, kEl_solidFill);
    ASSERT_TRUE(solid.solid);
    EXPECT_EQ(solid.solid->color.color, 0x0000FFu);
    EXPECT_EQ(solid.solid->color.alpha, 50000);
    // An empty element still yields a record, so a fill of this kind can be told from no fill at
    // all.
    const EG_FillProperties grad = ReadFill("<a:gradFill/>", ns);
    EXPECT_EQ(grad.kind, kEl_gradFill);
    EXPECT_TRUE(grad.grad);
    const EG_FillProperties blip = ReadFill("<a:blipFill dpi=\"96\"/>", ns);
    EXPECT_EQ(blip.kind, kEl_blipFill);
    ASSERT_TRUE(blip.blip);
    EXPECT_EQ(blip.blip->dpi, 96u);
    const EG_FillProperties patt = ReadFill("<a:pattFill prst=\"pct5\"/>", ns);
    EXPECT_EQ(patt.kind, kEl_pattFill);
    ASSERT_TRUE(patt.patt);
    EXPECT_EQ(patt.patt->prst, kPrstPatt_pct5);
  }
}

TEST(ReadFillProperties, OtherElementsAreNotFills) {
  // The first and last are in the right namespace but are not fills; the middle one has a fill's
  // name in a foreign namespace. All three must return false and leave the record untouched.
  for (const char* element : {"<a:ln/>", "<o:solidFill/>", "<a:extLst/>"}) {
    const EG_FillProperties fill = ReadFill(element);
    EXPECT_FALSE(s_wasFill) << element;
    EXPECT_EQ(fill.kind, -1) << element;
    EXPECT_FALSE(fill.solid) << element;
  }
}

TEST(ReadGradientFill, StopPositionsOutsideTheRangeStayUnset) {
  struct Row {
    const char* pos;
    std::uint32_t expected;
  };
  // 100000 is the last valid position. A percentage is scaled by 1000, so 50% gives 50000.
  const Row rows[] = {{"0", 0},
                      {"100000", 100000},
                      {"100001", ooxml::kUnsetPosition},
                      {"-1", ooxml::kUnsetPosition},
                      {"50%", 50000},
                      {"x", ooxml::kUnsetPosition}};
  for (const Row& r : rows) {
    const EG_FillProperties fill = ReadFill(std::string("<a:gradFill><a:gsLst><a:gs pos=\"") + r.pos +
                                            "\"><a:srgbClr val=\"00FF00\"/></a:gs></a:gsLst></a:gradFill>");
    ASSERT_TRUE(fill.grad && fill.grad->gsLst) << r.pos;
    // A bad position does not cost the stop its place in the list; it stays, with its colour, and
    // just the position is unset.
    ASSERT_EQ(fill.grad->gsLst->stops.size(), 1u) << r.pos;
    EXPECT_EQ(fill.grad->gsLst->stops[0]->pos, r.expected) << r.pos;
    EXPECT_EQ(fill.grad->gsLst->stops[0]->color.color, 0x00FF00u) << r.pos;
  }
}

TEST(ReadGradientFill, AttributesStopsShadesAndTile) {
  const EG_FillProperties fill = ReadFill(
      "<a:gradFill flip=\"xy\" rotWithShape=\"0\">"
      "<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs><a:gs><a:schemeClr val=\"phClr\"/></a:gs><o:gs/>"
      "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"><a:lumMod val=\"50000\"/></a:srgbClr></a:gs></a:gsLst>"
      "<a:lin ang=\"5400000\" scaled=\"1\"/><a:tileRect l=\"-1000\" b=\"20%\"/></a:gradFill>");
  ASSERT_TRUE(fill.grad);
  const ooxml::CT_GradientFillProperties& g = *fill.grad;
  EXPECT_EQ(g.flip, kTileFlip_xy);
  EXPECT_EQ(g.rotWithShape, 0);
  ASSERT_TRUE(g.gsLst);
  ASSERT_EQ(g.gsLst->stops.size(), 3u) << "o:gs is not a stop";
  EXPECT_EQ(g.gsLst->stops[0]->color.color, 0x0000FFu);
  // The second stop has no pos attribute, which leaves the same unset value as an invalid one.
  EXPECT_EQ(g.gsLst->stops[1]->pos, ooxml::kUnsetPosition);
  EXPECT_EQ(g.gsLst->stops[1]->color.kind, kEl_schemeClr);
  EXPECT_EQ(g.gsLst->stops[1]->color.schemeIndex, kSchemeClr_phClr);
  // Half of blue's 255 is 127.5, cut to 0x7F, and blue sits in the high byte.
  EXPECT_EQ(g.gsLst->stops[2]->color.color, 0x7F0000u);
  // The transform stays listed although the colour already includes it.
  ASSERT_EQ(g.gsLst->stops[2]->color.transforms.size(), 1u);
  ASSERT_TRUE(g.shade);
  EXPECT_EQ(g.shade->shade, kEl_lin);
  EXPECT_EQ(g.shade->ang, 5400000u);
  EXPECT_EQ(g.shade->scaled, 1);
  EXPECT_EQ(g.tileRect.l, -1000);
  // Sides not given become 0 once the element is present. They are unset just when there is no
  // tileRect.
  EXPECT_EQ(g.tileRect.t, 0);
  EXPECT_EQ(g.tileRect.b, 20000);
}

TEST(ReadGradientFill, ShadeKindsAndTheirValues) {
  struct Row {
    const char* shade;
    std::int32_t kind;
    std::uint32_t ang;
    std::int32_t path;
  };
  // An angle of 21600000 is still accepted, and one more is not. In the last row the path replaces
  // the linear shade before it, and the angle of 60000 goes with it.
  const Row rows[] = {
      {"<a:lin ang=\"21600000\"/>", kEl_lin, 21600000, -1},
      {"<a:lin ang=\"21600001\" scaled=\"false\"/>", kEl_lin, ooxml::kUnsetU32, -1},
      {"<a:lin ang=\"-1\"/>", kEl_lin, ooxml::kUnsetU32, -1},
      {"<a:path path=\"circle\"/>", kEl_path, ooxml::kUnsetU32, kPathShade_circle},
      {"<a:path path=\"shape\"/>", kEl_path, ooxml::kUnsetU32, kPathShade_shape},
      {"<a:path path=\"star\"/>", kEl_path, ooxml::kUnsetU32, -1},
      {"<a:lin ang=\"60000\"/><a:path path=\"rect\"/>", kEl_path, ooxml::kUnsetU32, kPathShade_rect},
  };
  for (const Row& r : rows) {
    const EG_FillProperties fill = ReadFill(std::string("<a:gradFill>") + r.shade + "</a:gradFill>");
    ASSERT_TRUE(fill.grad && fill.grad->shade) << r.shade;
    EXPECT_EQ(fill.grad->shade->shade, r.kind) << r.shade;
    EXPECT_EQ(fill.grad->shade->ang, r.ang) << r.shade;
    EXPECT_EQ(fill.grad->shade->path, r.path) << r.shade;
  }
  const EG_FillProperties path = ReadFill(
      "<a:gradFill><a:path path=\"circle\"><a:fillToRect l=\"50000\" t=\"50000\" r=\"50000\" b=\"50000\"/></a:path></a:gradFill>");
  EXPECT_EQ(path.grad->shade->fillToRect.l, 50000);
  EXPECT_EQ(path.grad->shade->fillToRect.b, 50000);
  // An unknown flip name leaves -1, the same as a missing attribute.
  EXPECT_EQ(ReadFill("<a:gradFill flip=\"z\" rotWithShape=\"true\"/>").grad->flip, -1);
  EXPECT_EQ(ReadFill("<a:gradFill o:flip=\"x\"/>").grad->flip, -1) << "only the element's namespace";
}

TEST(ReadPatternFill, PresetsAndColours) {
  struct Row {
    const char* prst;
    std::int32_t row;
  };
  // The expected number is the name's row in the preset table, checked at its first and last
  // entry, 0 and 53 of 54. Matching is exact: another letter case, an empty value or a mere prefix
  // gives -1, yet the pattern record is still created.
  const Row rows[] = {{"cross", 0}, {"zigZag", 53}, {"pct5", kPrstPatt_pct5}, {"ltHorz", kPrstPatt_ltHorz},
                      {"Cross", -1}, {"", -1}, {"pct", -1}};
  EXPECT_EQ(kPresetPatternNamesCount, 54u);
  for (const Row& r : rows) {
    const EG_FillProperties fill = ReadFill(std::string("<a:pattFill prst=\"") + r.prst + "\"/>");
    EXPECT_EQ(fill.patt->prst, r.row) << r.prst;
  }
  const EG_FillProperties fill = ReadFill(
      "<a:pattFill prst=\"dkHorz\"><a:fgClr><a:srgbClr val=\"112233\"/></a:fgClr>"
      "<a:bgClr><a:srgbClr val=\"445566\"><a:alpha val=\"25000\"/></a:srgbClr></a:bgClr></a:pattFill>");
  EXPECT_EQ(fill.patt->prst, kPrstPatt_dkHorz);
  EXPECT_EQ(fill.patt->fgClr.color, 0x332211u);
  EXPECT_EQ(fill.patt->bgClr.color, 0x665544u);
  EXPECT_EQ(fill.patt->bgClr.alpha, 25000);
  // Alpha is set by an a:alpha child alone; without one it stays unset and does not become opaque
  // at this stage.
  EXPECT_EQ(fill.patt->fgClr.alpha, -1);
}

TEST(ReadLineProperties, Attributes) {
  struct Row {
    const char* attributes;
    std::int32_t w, cap, cmpd, algn;
  };
  // 20116800 is the widest line accepted, and 0 is a valid width, not an unset one. Unknown names
  // give -1, and attributes carrying a prefix are ignored.
  const Row rows[] = {
      {"w=\"12700\" cap=\"rnd\" cmpd=\"thickThin\" algn=\"in\"", 12700, kLineCap_rnd, kCmpd_thickThin, kPenAlign_in},
      {"w=\"0\" cap=\"sq\" cmpd=\"tri\" algn=\"ctr\"", 0, kLineCap_sq, kCmpd_tri, kPenAlign_ctr},
      {"w=\"20116800\"", 20116800, -1, -1, -1},
      {"w=\"20116801\" cap=\"round\" cmpd=\"double\" algn=\"out\"", ooxml::kUnset32, -1, -1, -1},
      {"w=\"-1\"", ooxml::kUnset32, -1, -1, -1},
      {"o:w=\"9525\" o:cap=\"flat\"", ooxml::kUnset32, -1, -1, -1},
  };
  for (const Row& r : rows) {
    const CT_LineProperties line = ReadLine(r.attributes, "");
    EXPECT_EQ(line.w, r.w) << r.attributes;
    EXPECT_EQ(line.cap, r.cap) << r.attributes;
    EXPECT_EQ(line.cmpd, r.cmpd) << r.attributes;
    EXPECT_EQ(line.algn, r.algn) << r.attributes;
  }
}

TEST(ReadLineProperties, FillChildren) {
  const CT_LineProperties solid = ReadLine("", "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>");
  EXPECT_EQ(solid.fill.kind, kEl_solidFill);
  ASSERT_TRUE(solid.fill.solid);
  EXPECT_EQ(solid.fill.solid->color.color, 0x00FF00u);
  EXPECT_EQ(ReadLine("", "<a:noFill/>").fill.kind, kEl_noFill);
  const CT_LineProperties grad = ReadLine(
      "", "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs></a:gsLst></a:gradFill>");
  EXPECT_EQ(grad.fill.kind, kEl_gradFill);
  ASSERT_TRUE(grad.fill.grad && grad.fill.grad->gsLst);
  // The reader leaves a single stop as it is. Completing the list is left to
  // NormalizeGradientFill.
  EXPECT_EQ(grad.fill.grad->gsLst->stops.size(), 1u);
  const CT_LineProperties patt = ReadLine("", "<a:pattFill prst=\"wave\"><a:fgClr><a:srgbClr val=\"FF0000\"/></a:fgClr></a:pattFill>");
  EXPECT_EQ(patt.fill.kind, kEl_pattFill);
  ASSERT_TRUE(patt.fill.patt);
  EXPECT_EQ(patt.fill.patt->prst, kPrstPatt_wave);
  EXPECT_EQ(patt.fill.patt->fgClr.color, 0x0000FFu);
  // A picture fill is not a line fill.
  EXPECT_EQ(ReadLine("", "<a:blipFill/>").fill.kind, -1);
}

TEST(ReadLineProperties, DashesJoinsAndEnds) {
  struct Row {
    const char* children;
    std::int32_t dash, prstDash;
  };
  // An unknown or empty val still makes the dash a preset one with the preset unset, whereas a
  // missing val leaves even the kind unset.
  const Row dashes[] = {
      {"<a:prstDash val=\"sysDot\"/>", kEl_prstDash, kPrstDash_sysDot},
      {"<a:prstDash w:val=\"dash\"/>", kEl_prstDash, kPrstDash_dash},  // val in any namespace
      {"<a:prstDash val=\"\"/>", kEl_prstDash, -1},
      {"<a:prstDash val=\"wavy\"/>", kEl_prstDash, -1},
      {"<a:prstDash/>", -1, -1},
      {"<a:custDash/>", kEl_custDash, -1},
  };
  for (const Row& r : dashes) {
    const CT_LineProperties line = ReadLine("", r.children);
    EXPECT_EQ(line.dash, r.dash) << r.children;
    EXPECT_EQ(line.prstDash, r.prstDash) << r.children;
  }
  const CT_LineProperties cust = ReadLine(
      "", "<a:custDash><a:ds d=\"400000\" sp=\"300000\"/><a:ds d=\"-5\" sp=\"50%\"/><o:ds d=\"1\"/><a:ds/></a:custDash>");
  ASSERT_TRUE(cust.custDash);
  // Four elements give three stops, since o:ds is skipped. The negative length becomes 0, 50%
  // becomes 50000, and missing attributes count as 0.
  const std::vector<ooxml::CT_DashStop> expected = {{400000, 300000}, {0, 50000}, {0, 0}};
  EXPECT_EQ(cust.custDash->stops, expected);

  EXPECT_EQ(ReadLine("", "<a:bevel/>").join, kEl_bevel);
  // With two joins given, the later one replaces the earlier.
  EXPECT_EQ(ReadLine("", "<a:miter/><a:round/>").join, kEl_round);
  const CT_LineProperties miter = ReadLine("", "<a:miter lim=\"600000\"/>");
  EXPECT_EQ(miter.join, kEl_miter);
  EXPECT_EQ(miter.miterLim, 600000u);
  // A negative limit is treated as not given, so the default can still be applied later.
  EXPECT_EQ(ReadLine("", "<a:miter lim=\"-1\"/>").miterLim, ooxml::kUnsetU32);

  const CT_LineProperties ends = ReadLine(
      "", "<a:headEnd type=\"triangle\" w=\"sm\" len=\"lg\"/><a:tailEnd type=\"arrowhead\" w=\"med\" o:len=\"sm\"/>");
  EXPECT_EQ(ends.headEnd.type, kLineEnd_triangle);
  EXPECT_EQ(ends.headEnd.w, kLineEndSize_sm);
  EXPECT_EQ(ends.headEnd.len, kLineEndSize_lg);
  // An unknown type does not discard the rest: the width next to it is still read, while the
  // prefixed len is ignored.
  EXPECT_EQ(ends.tailEnd.type, -1);
  EXPECT_EQ(ends.tailEnd.w, kLineEndSize_med);
  EXPECT_EQ(ends.tailEnd.len, -1);
}

// Covers attributes, a fill, a dash and a join together, as each goes through its own namespace
// check or name lookup.
TEST(ReadLineProperties, StrictNamespaceReadsTheSame) {
  const CT_LineProperties line = ReadLine("w=\"25400\"", "<a:noFill/><a:prstDash val=\"dot\"/><a:bevel/>", kAStrict);
  EXPECT_EQ(line.w, 25400);
  EXPECT_EQ(line.fill.kind, kEl_noFill);
  EXPECT_EQ(line.prstDash, kPrstDash_dot);
  EXPECT_EQ(line.join, kEl_bevel);
}

// Connects the importer to a frame of its own, as the apply functions need both. The importer
// holds a plain pointer to the frame, which lives in the same fixture.
struct ReadOntoFrame : testing::Test {
  ReadOntoFrame() {
    importer.m_drawingFrame = &frame;
    // No markup below uses this colour, so finding it in a result shows that the default was
    // taken.
    importer.m_defaultDrawingColor = 0x123456;
  }
  CWpxImporter importer;
  CFIShape frame;
};

TEST_F(ReadOntoFrame, BlackLineDarkenedStaysBlack) {
  CT_LineProperties line = ReadLine(
      "w=\"12700\"", "<a:solidFill><a:srgbClr val=\"000000\"><a:lumMod val=\"50000\"/></a:srgbClr></a:solidFill>");
  // A starting colour that must be overwritten; if it remained, the black had been mistaken for no
  // colour.
  frame.lineColor = 0xABCDEF;
  ApplyLineToFrame(importer, line);
  EXPECT_TRUE(frame.flags & CFIShape::kHasLine);
  EXPECT_EQ(frame.lineColor, 0u) << "black, not the default drawing colour";
  // Frame widths are in twips: 12700 EMU are one point, which is 20 twips.
  EXPECT_EQ(frame.lineWidth, 20u);
}

TEST_F(ReadOntoFrame, LineWithAWidthAndNoFillHasNoLine) {
  CT_LineProperties line = ReadLine("w=\"19050\"", "");
  // Set beforehand, so the test shows that the flag is cleared and not merely left unset.
  frame.flags |= CFIShape::kHasLine;
  ApplyLineToFrame(importer, line);
  EXPECT_FALSE(frame.flags & CFIShape::kHasLine);
}

TEST_F(ReadOntoFrame, MiterWithoutLimitGetsTheDefaultLimit) {
  CT_LineProperties line = ReadLine("", "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:miter/>");
  ApplyLineToFrame(importer, line);
  EXPECT_EQ(line.join, kEl_miter);
  // The default is written back into the line record itself, which the reader had left without a
  // limit.
  EXPECT_EQ(line.miterLim, 800000u);
  EXPECT_EQ(frame.lineColor, 0x0000FFu);
}

TEST_F(ReadOntoFrame, FillsReadAndReduced) {
  struct Row {
    const char* element;
    std::uint32_t color, alpha;
  };
  // An alpha of 50000 out of 100000 becomes 0x8000 out of 0x10000. The gradient is reduced to the
  // mean of red and blue, 127 in each of the two channels. The pattern ends up in the default
  // drawing colour, fully opaque.
  const Row rows[] = {
      {"<a:solidFill><a:srgbClr val=\"FF0000\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>", 0x0000FF, 0x8000},
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
       "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst></a:gradFill>",
       0x7F007F, 0x10000},
      {"<a:pattFill prst=\"pct50\"><a:fgClr><a:srgbClr val=\"FF0000\"/></a:fgClr></a:pattFill>", 0x123456, 0x10000},
  };
  for (const Row& r : rows) {
    // Reads with the fixture's importer, the one that knows the frame and the default colour.
    EG_FillProperties fill = ReadFill(importer, r.element);
    ApplyFillToFrame(importer, fill);
    EXPECT_TRUE(frame.flags & CFIShape::kHasFill) << r.element;
    EXPECT_EQ(frame.fillColor, r.color) << r.element;
    EXPECT_EQ(frame.alpha, r.alpha) << r.element;
    // The reduction changes the record as well as the frame: whatever kind was read, it is a solid
    // fill afterwards and no longer holds a gradient.
    EXPECT_EQ(fill.kind, kEl_solidFill) << r.element;
    EXPECT_FALSE(fill.grad) << r.element;
  }
}

TEST(CopyDashSettings, TakesKindPresetAndSharedStops) {
  CT_LineProperties source, destination;
  source.dash = kEl_custDash;
  source.prstDash = kPrstDash_dot;
  source.custDash = std::make_shared<ooxml::CT_DashStopList>();
  source.custDash->stops.push_back({1, 2});
  source.w = 100;
  // A preset already in the destination must be overwritten. This is a copy, unlike the merges,
  // which keep values that are set.
  destination.prstDash = kPrstDash_solid;
  CopyDashSettings(destination, source);
  EXPECT_EQ(destination.dash, kEl_custDash);
  EXPECT_EQ(destination.prstDash, kPrstDash_dot);
  // The stops are shared by pointer, so a later change to the list shows in both lines.
  EXPECT_EQ(destination.custDash, source.custDash);
  EXPECT_EQ(destination.w, ooxml::kUnset32) << "nothing else";
}

}  // namespace
}  // namespace ql

// GeometryReadersTest.cpp - a:prstGeom and a:custGeom read from markup into the geometry
// records, the preset table's rows included.
#include "import/drawing/GeometryReaders.h"

#include <gtest/gtest.h>

#include <string>

#include "HandlerWalk.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/GeometryModel.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using ooxml::AdjCoordinate;
using ooxml::CT_CustomGeometry2D;
using ooxml::CT_PresetGeometry2D;

// Both URIs name the same drawing vocabulary, so tests that loop over the two expect equal records
// whichever one the prefix a is bound to.
constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* kAStrict = "http://purl.oclc.org/ooxml/drawingml/main";

// The handler lambdas capture nothing, so they reach the record being filled through these
// pointers. ReadPreset and ReadCustom point them at a local record just before the walk, and they
// are meant to be followed only while that walk runs.
CT_PresetGeometry2D* s_preset = nullptr;
CT_CustomGeometry2D* s_custom = nullptr;

// WalkFragment places this text inside its own w:root, so the handler given to it meets a:x first
// and installs a second handler for the children of a:x. That second handler runs the reader on
// the geometry element. The prefix o is bound to an unrelated namespace for elements and
// attributes the readers must pass over.
std::string Wrap(const std::string& element, const char* ns) {
  return "<a:x xmlns:a=\"" + std::string(ns) + "\" xmlns:o=\"urn:o\">" + element + "</a:x>";
}

// The first child of the fragment, read as an a:prstGeom.
CT_PresetGeometry2D ReadPreset(const std::string& element, const char* ns = kA) {
  // A new importer for each read keeps one fragment's state from reaching the next.
  CWpxImporter importer;
  CT_PresetGeometry2D geometry;
  s_preset = &geometry;
  test::WalkFragment(importer, Wrap(element, ns), [](CWpxImporter& i) {
    PushHandler(i, [](CWpxImporter& j) { ReadPresetGeometry(j, *s_preset); }, RestoreHandler);
  });
  // The reader has to put the importer's pointer back to null by the end of the walk, since the
  // record it filled is a local of this function.
  EXPECT_EQ(importer.m_drawingPresetGeometry, nullptr);
  return geometry;
}

// The children read as those of an a:custGeom.
CT_CustomGeometry2D ReadCustom(const std::string& children, const char* ns = kA) {
  CWpxImporter importer;
  CT_CustomGeometry2D geometry;
  s_custom = &geometry;
  test::WalkFragment(importer, Wrap("<a:custGeom>" + children + "</a:custGeom>", ns), [](CWpxImporter& i) {
    PushHandler(i, [](CWpxImporter& j) { ReadCustomGeometry(j, *s_custom); }, RestoreHandler);
  });
  // All three working pointers must be null again after the walk, also when paths and points were
  // nested inside the geometry.
  EXPECT_EQ(importer.m_drawingCustomGeometry, nullptr);
  EXPECT_EQ(importer.m_drawingPath, nullptr);
  EXPECT_EQ(importer.m_drawingAdjPoint, nullptr);
  return geometry;
}

// Checks both halves of a coordinate: a number leaves the guide name empty, a guide name leaves
// the value at kUnset64, and an absent attribute leaves both unset. Looking at one half alone
// would miss a value left behind in the other.
void ExpectCoordinate(const AdjCoordinate& c, const char16_t* guide, std::int64_t value) {
  EXPECT_EQ(c.guide, std::u16string(guide));
  EXPECT_EQ(c.value, value);
}

// The kPrstShape_ constants are row numbers of the sorted name table, so a row added or moved
// shifts the constants after it. Rows 0, 141 and 185 pin the first, an inner and the last of the
// 186 rows. For noSmoking and nonIsoscelesTrapezoid the third character decides: S is 0x53 and n
// is 0x6E.
TEST(PresetShapeNames, RowsAreSortedByCodeUnit) {
  ASSERT_EQ(kPresetShapeNamesCount, 186u);
  EXPECT_EQ(kPrstShape_rect, 141);
  EXPECT_EQ(FindNameRow(u"rect", kPresetShapeNames, kPresetShapeNamesCount), 141);
  EXPECT_EQ(FindNameRow(u"accentBorderCallout1", kPresetShapeNames, kPresetShapeNamesCount), 0);
  EXPECT_EQ(FindNameRow(u"wedgeRoundRectCallout", kPresetShapeNames, kPresetShapeNamesCount), 185);
  // By code unit an upper-case letter sorts before a lower-case one.
  EXPECT_LT(kPrstShape_noSmoking, kPrstShape_nonIsoscelesTrapezoid);
}

struct PresetCase {
  const char* name;
  const char* element;
  std::int32_t prst;
  std::size_t adjustValues;  // guides kept; -1 for no list
};
// The largest size_t value, so that no list stays distinct from 0, which would mean a list that is
// present but holds no guide.
constexpr std::size_t kNoList = static_cast<std::size_t>(-1);
// A name that is missing, empty or not matched exactly becomes rect, and its adjust values are
// dropped with it: the misspelt row loses a valid guide, and the row without prst loses its empty
// list. In the star5 row with five guides only hf survives, because the others lack a formula,
// lack a name, have an empty name or belong to the foreign namespace. With two lists the count is
// 1, not 3, as the second replaces the first.
const PresetCase kPresets[] = {
    {"Known", "<a:prstGeom prst=\"ellipse\"/>", kPrstShape_ellipse, kNoList},
    {"KnownWithAdjustValues",
     "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 16667\"/></a:avLst></a:prstGeom>",
     kPrstShape_roundRect, 1},
    {"LastRow", "<a:prstGeom prst=\"wedgeRoundRectCallout\"/>", kPrstShape_wedgeRoundRectCallout, kNoList},
    {"MisspeltIsRectWithoutAdjustValues",
     "<a:prstGeom prst=\"elipse\"><a:avLst><a:gd name=\"adj\" fmla=\"val 1\"/></a:avLst></a:prstGeom>",
     kPrstShape_rect, kNoList},
    {"CaseMatters", "<a:prstGeom prst=\"Ellipse\"/>", kPrstShape_rect, kNoList},
    {"MissingIsRect", "<a:prstGeom><a:avLst/></a:prstGeom>", kPrstShape_rect, kNoList},
    {"EmptyIsRect", "<a:prstGeom prst=\"\"/>", kPrstShape_rect, kNoList},
    {"ForeignAttributeIsMissing", "<a:prstGeom o:prst=\"ellipse\"/>", kPrstShape_rect, kNoList},
    {"GuideWithoutFormulaOrNameDropped",
     "<a:prstGeom prst=\"star5\"><a:avLst><a:gd name=\"adj\"/><a:gd fmla=\"val 1\"/><a:gd name=\"\" fmla=\"val 1\"/>"
     "<a:gd name=\"hf\" fmla=\"val 105146\"/><o:gd name=\"x\" fmla=\"val 1\"/></a:avLst></a:prstGeom>",
     kPrstShape_star5, 1},
    {"LaterListReplaces",
     "<a:prstGeom prst=\"star5\"><a:avLst><a:gd name=\"a\" fmla=\"val 1\"/><a:gd name=\"b\" fmla=\"val 2\"/></a:avLst>"
     "<a:avLst><a:gd name=\"c\" fmla=\"val 3\"/></a:avLst></a:prstGeom>",
     kPrstShape_star5, 1},
};
class PresetGeometryTest : public ::testing::TestWithParam<PresetCase> {};
TEST_P(PresetGeometryTest, ReadsRowAndAdjustValues) {
  const PresetCase& c = GetParam();
  // Each row is read twice, with the prefix a bound to the transitional and then to the strict
  // namespace, and must give the same result.
  for (const char* ns : {kA, kAStrict}) {
    const CT_PresetGeometry2D g = ReadPreset(c.element, ns);
    EXPECT_EQ(g.prst, c.prst);
    if (c.adjustValues == kNoList) {
      EXPECT_FALSE(g.avLst);
    } else {
      // ASSERT leaves the test here when the list is absent, since the next line follows the
      // pointer.
      ASSERT_TRUE(g.avLst);
      EXPECT_EQ(g.avLst->guides.size(), c.adjustValues);
    }
  }
}
// The row's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique in the table.
INSTANTIATE_TEST_SUITE_P(Rows, PresetGeometryTest, ::testing::ValuesIn(kPresets),
                         [](const auto& i) { return std::string(i.param.name); });

// A guide formula is stored as written and not evaluated while reading: the operator, the operands
// and the spaces between them all come through unchanged.
TEST(PresetGeometry, KeptGuideHoldsNameAndFormulaAsText) {
  const CT_PresetGeometry2D g =
      ReadPreset("<a:prstGeom prst=\"star5\"><a:avLst><a:gd name=\"hf\" fmla=\"*/ 105146 w 100000\"/></a:avLst></a:prstGeom>");
  ASSERT_TRUE(g.avLst);
  ASSERT_EQ(g.avLst->guides.size(), 1u);
  EXPECT_EQ(g.avLst->guides[0].name, u"hf");
  EXPECT_EQ(g.avLst->guides[0].fmla, u"*/ 105146 w 100000");
}

TEST(CustomGeometry, ListsRectangleAndHandles) {
  // Numbers and guide names are mixed on purpose across the attributes. A length with a unit is
  // converted to EMU, so 1in gives 914400 and 1pt gives 12700, while a plain number such as 12700
  // is taken as it stands.
  const CT_CustomGeometry2D g = ReadCustom(
      "<a:avLst><a:gd name=\"adj\" fmla=\"val 50000\"/></a:avLst>"
      "<a:gdLst><a:gd name=\"x1\" fmla=\"*/ w adj 100000\"/><a:gd name=\"x2\" fmla=\"+- r 0 x1\"/></a:gdLst>"
      "<a:ahLst>"
      "<a:ahXY gdRefX=\"adj\" minX=\"0\" maxX=\"1in\" minY=\"g1\"><a:pos x=\"x1\" y=\"12700\"/></a:ahXY>"
      "<a:ahPolar gdRefR=\"r\" gdRefAng=\"ang\" minR=\"5\" maxR=\"rmax\" minAng=\"0\" maxAng=\"a2\"><a:pos x=\"1\" y=\"2\"/></a:ahPolar>"
      "<o:ahXY/>"
      "</a:ahLst>"
      "<a:cxnLst><a:cxn ang=\"16200000\"><a:pos x=\"hc\" y=\"t\"/></a:cxn><a:cxn><a:pos x=\"0\" y=\"0\"/></a:cxn>"
      "<a:cxn ang=\"cd4\"/></a:cxnLst>"
      "<a:rect l=\"l\" t=\"1pt\" r=\"r\"/>");
  ASSERT_TRUE(g.avLst && g.gdLst);
  EXPECT_EQ(g.avLst->guides.size(), 1u);
  ASSERT_EQ(g.gdLst->guides.size(), 2u);
  EXPECT_EQ(g.gdLst->guides[1].fmla, u"+- r 0 x1");

  ASSERT_TRUE(g.ahLst);
  // Three children were given, but the o:ahXY is foreign and leaves no handle, so two remain in
  // document order.
  ASSERT_EQ(g.ahLst->handles.size(), 2u);
  const ooxml::AdjustHandle& xy = g.ahLst->handles[0];
  // The field handle holds the element's token and tells which of the two pointers is filled: an
  // ahXY sets xy and leaves polar null.
  EXPECT_EQ(xy.handle, kEl_ahXY);
  ASSERT_TRUE(xy.xy);
  EXPECT_FALSE(xy.polar);
  EXPECT_EQ(xy.xy->gdRefX, u"adj");
  EXPECT_TRUE(xy.xy->gdRefY.empty());
  ExpectCoordinate(xy.xy->minX, u"", 0);
  ExpectCoordinate(xy.xy->maxX, u"", 914400);
  ExpectCoordinate(xy.xy->minY, u"g1", ooxml::kUnset64);
  ExpectCoordinate(xy.xy->maxY, u"", ooxml::kUnset64);  // never given
  ExpectCoordinate(xy.xy->pos.x, u"x1", ooxml::kUnset64);
  ExpectCoordinate(xy.xy->pos.y, u"", 12700);
  const ooxml::AdjustHandle& polar = g.ahLst->handles[1];
  EXPECT_EQ(polar.handle, kEl_ahPolar);
  ASSERT_TRUE(polar.polar);
  EXPECT_EQ(polar.polar->gdRefR, u"r");
  EXPECT_EQ(polar.polar->gdRefAng, u"ang");
  ExpectCoordinate(polar.polar->minR, u"", 5);
  ExpectCoordinate(polar.polar->maxR, u"rmax", ooxml::kUnset64);
  EXPECT_EQ(polar.polar->minAng.value, 0);
  EXPECT_EQ(polar.polar->maxAng.guide, u"a2");
  // An angle given by a guide gets the marker kAngleFromGuide instead of the unset value. This
  // differs from coordinates, where a guide name leaves the value at kUnset64.
  EXPECT_EQ(polar.polar->maxAng.value, ooxml::kAngleFromGuide);
  ExpectCoordinate(polar.polar->pos.y, u"", 2);

  ASSERT_TRUE(g.cxnLst);
  // The third site has no a:pos child and still counts, so a site is kept for its own element and
  // not for its position.
  ASSERT_EQ(g.cxnLst->sites.size(), 3u);
  // Angles stay in 60000ths of a degree: 16200000 is 270 degrees.
  EXPECT_EQ(g.cxnLst->sites[0].ang.value, 16200000);
  ExpectCoordinate(g.cxnLst->sites[0].pos.x, u"hc", ooxml::kUnset64);
  EXPECT_EQ(g.cxnLst->sites[1].ang.value, ooxml::kUnset32);  // absent
  EXPECT_EQ(g.cxnLst->sites[2].ang.guide, u"cd4");

  ASSERT_TRUE(g.rect);
  ExpectCoordinate(g.rect->l, u"l", ooxml::kUnset64);
  ExpectCoordinate(g.rect->t, u"", 12700);
  ExpectCoordinate(g.rect->b, u"", ooxml::kUnset64);  // never given
}

TEST(CustomGeometry, PathAttributes) {
  struct Case {
    const char* attributes;
    std::int64_t w, h;
    std::int32_t fill;
    std::uint8_t stroke, extrusionOk;
  };
  // The first row shows the defaults: size 0 by 0, fill norm, stroke and extrusionOk on. An
  // unknown fill such as Norm with a capital letter gives -1 rather than the default, so a wrong
  // value can be told from a missing one. The foreign o:fill in the last row does not disturb
  // darkenLess.
  const Case cases[] = {
      {"", 0, 0, kPathFill_norm, 1, 1},
      {"w=\"21600\" h=\"43200\" fill=\"none\" stroke=\"0\" extrusionOk=\"false\"", 21600, 43200, kPathFill_none, 0, 0},
      {"w=\"-1\" h=\"1in\" fill=\"Norm\" stroke=\"on\"", 0, 0, -1, 1, 1},  // a negative or unit size is no size
      {"fill=\"darkenLess\" stroke=\"true\" o:fill=\"none\"", 0, 0, kPathFill_darkenLess, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    const CT_CustomGeometry2D g = ReadCustom(std::string("<a:pathLst><a:path ") + c.attributes + "/></a:pathLst>");
    ASSERT_EQ(g.pathLst.size(), 1u);
    const ooxml::CT_Path2D& p = g.pathLst[0];
    EXPECT_EQ(p.w, c.w);
    EXPECT_EQ(p.h, c.h);
    EXPECT_EQ(p.fill, c.fill);
    EXPECT_EQ(p.stroke, c.stroke);
    EXPECT_EQ(p.extrusionOk, c.extrusionOk);
    EXPECT_TRUE(p.commands.empty());
  }
}

TEST(CustomGeometry, PathCommandsInDocumentOrder) {
  for (const char* ns : {kA, kAStrict}) {
    const CT_CustomGeometry2D g = ReadCustom(
        "<a:pathLst><a:path w=\"100\" h=\"100\">"
        "<a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
        "<a:lnTo><a:pt x=\"1\" y=\"1\"/><a:pt x=\"w\" y=\"1in\"/></a:lnTo>"
        "<a:arcTo wR=\"wd2\" hR=\"50\" stAng=\"cd2\" swAng=\"5400000\"/>"
        "<a:quadBezTo><a:pt x=\"1\" y=\"2\"/><a:pt x=\"3\" y=\"4\"/><a:pt x=\"5\" y=\"6\"/></a:quadBezTo>"
        "<a:cubicBezTo><a:pt x=\"1\" y=\"1\"/><a:pt x=\"2\" y=\"2\"/><a:pt x=\"3\" y=\"3\"/><a:pt x=\"4\" y=\"4\"/></a:cubicBezTo>"
        "<a:extLst/><o:lnTo/><a:path/>"
        "<a:close/>"
        "</a:path><a:path/></a:pathLst>",
        ns);
    // The a:path nested inside the first path is not counted as a path of its own, so the list
    // holds just the two direct children of a:pathLst.
    ASSERT_EQ(g.pathLst.size(), 2u);
    const auto& cmds = g.pathLst[0].commands;
    // Six commands are left of nine children: moveTo, lnTo, arcTo, quadBezTo, cubicBezTo and
    // close.
    ASSERT_EQ(cmds.size(), 6u);  // the unknown children leave no command
    EXPECT_EQ(cmds[0].command, kEl_moveTo);
    ExpectCoordinate(cmds[0].moveTo.x, u"", 0);
    EXPECT_EQ(cmds[1].command, kEl_lnTo);
    ExpectCoordinate(cmds[1].lnTo.x, u"w", ooxml::kUnset64);  // the later point overwrites
    ExpectCoordinate(cmds[1].lnTo.y, u"", 914400);
    EXPECT_EQ(cmds[2].command, kEl_arcTo);
    ExpectCoordinate(cmds[2].wR, u"wd2", ooxml::kUnset64);
    ExpectCoordinate(cmds[2].hR, u"", 50);
    EXPECT_EQ(cmds[2].stAng.guide, u"cd2");
    EXPECT_EQ(cmds[2].stAng.value, ooxml::kAngleFromGuide);
    EXPECT_EQ(cmds[2].swAng.value, 5400000);
    EXPECT_EQ(cmds[3].command, kEl_quadBezTo);
    // A curve keeps its first points and ignores the surplus, unlike lnTo. Of the three points
    // given the quadratic keeps two, so the last kept y is 4; of four points the cubic keeps
    // three, so its last x is 3.
    ASSERT_EQ(cmds[3].quadBezTo.size(), 2u);
    ExpectCoordinate(cmds[3].quadBezTo[1].y, u"", 4);
    EXPECT_EQ(cmds[4].command, kEl_cubicBezTo);
    ASSERT_EQ(cmds[4].cubicBezTo.size(), 3u);
    ExpectCoordinate(cmds[4].cubicBezTo[2].x, u"", 3);
    EXPECT_EQ(cmds[5].command, kEl_close);
    EXPECT_TRUE(g.pathLst[1].commands.empty());
  }
}

// The namespace decides before the local name does. A foreign avLst or path creates nothing, and a
// prefixed attribute such as o:l counts as absent, so the a:rect exists with its sides unset. In
// the moveTo the o:pt is passed over, and the a:pt sets y to 3 but leaves x unset.
TEST(CustomGeometry, ForeignChildrenAndAttributesAreNotRead) {
  const CT_CustomGeometry2D g = ReadCustom(
      "<o:avLst/><o:rect/><a:rect o:l=\"5\"/><a:pathLst><o:path/><a:path o:w=\"5\">"
      "<a:moveTo><o:pt x=\"1\" y=\"1\"/><a:pt o:x=\"2\" y=\"3\"/></a:moveTo></a:path></a:pathLst>");
  EXPECT_FALSE(g.avLst);
  ASSERT_TRUE(g.rect);
  ExpectCoordinate(g.rect->l, u"", ooxml::kUnset64);
  ASSERT_EQ(g.pathLst.size(), 1u);
  EXPECT_EQ(g.pathLst[0].w, 0);
  ASSERT_EQ(g.pathLst[0].commands.size(), 1u);
  ExpectCoordinate(g.pathLst[0].commands[0].moveTo.x, u"", ooxml::kUnset64);
  ExpectCoordinate(g.pathLst[0].commands[0].moveTo.y, u"", 3);
}

}  // namespace
}  // namespace ql

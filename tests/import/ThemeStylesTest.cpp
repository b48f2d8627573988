// ThemeStylesTest.cpp - the theme's format scheme read into its style lists, and shape style
// references resolved against them with the placeholder colour replaced.
#include "import/drawing/ThemeStyles.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "import/parts/ThemePart.h"
#include "import/core/CWpxImporter.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using test::PackageBuilder;

// Colours are 0xBBGGRR, so red sits in the low byte and 0xFF0000 further down is blue.
constexpr std::uint32_t kRed = 0x0000FF;

// The scheme defines accent1 and no other colour; formats follows it inside a:themeElements and
// may be empty.
PackageBuilder WithTheme(const std::string& formats) {
  PackageBuilder p;
  p.body = "<w:p/>";
  const std::string theme =
      "<a:theme xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" name=\"T\"><a:themeElements>"
      "<a:clrScheme name=\"c\"><a:accent1><a:srgbClr val=\"FF0000\"/></a:accent1></a:clrScheme>" +
      formats + "</a:themeElements></a:theme>";
  p.parts.push_back({"theme/theme1.xml", "theme", "rT", theme, "application/vnd.openxmlformats-officedocument.theme+xml"});
  return p;
}

// The references count entries from 1, so positions matter here. The a:extLst in the fill list
// comes last and takes place 3, while the one in the line list stands between the two a:ln
// elements, to show that it does not shift the second. Placeholder and fixed colours are mixed so
// that replacing too much is noticed.
const std::string kFormats =
    "<a:fmtScheme name=\"f\">"
    "<a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill><a:gsLst>"
    "<a:gs pos=\"0\"><a:schemeClr val=\"phClr\"><a:lumMod val=\"50000\"/></a:schemeClr></a:gs>"
    "<a:gs pos=\"100000\"><a:srgbClr val=\"00FF00\"><a:alpha val=\"40000\"/></a:srgbClr></a:gs>"
    "</a:gsLst><a:lin ang=\"5400000\" scaled=\"0\"/></a:gradFill>"
    "<a:extLst/>"
    "</a:fillStyleLst>"
    "<a:lnStyleLst>"
    "<a:ln w=\"6350\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill><a:prstDash val=\"dash\"/></a:ln>"
    "<a:extLst/>"
    "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:ln>"
    "</a:lnStyleLst>"
    "<a:effectStyleLst><a:effectStyle/></a:effectStyleLst>"
    "<a:bgFillStyleLst><a:noFill/><a:pattFill prst=\"wave\"/></a:bgFillStyleLst>"
    "</a:fmtScheme>";

// A reference colour as it looks once it has been read: already resolved to red, with h, s and l
// filled in because the theme entry's transforms are computed from them.
ColorRecord Accent1() {
  ColorRecord c;
  c.kind = kEl_schemeClr;
  c.color = kRed;
  c.UpdateHsl();
  return c;
}

// An index of 0 means no reference. With colour false both reference colours stay as constructed,
// which is how a reference without a colour child looks.
ooxml::CT_ShapeStyle Style(std::uint32_t fillIdx, std::uint32_t lineIdx, bool colour = true) {
  ooxml::CT_ShapeStyle s;
  s.fillRef.idx = fillIdx;
  s.lnRef.idx = lineIdx;
  if (colour) s.fillRef.color = s.lnRef.color = Accent1();
  return s;
}

TEST(ThemeStyles, FormatSchemeFillsTheThreeLists) {
  test::ImportRun run(WithTheme(kFormats));
  const CWpxImporter& importer = run.Importer();
  ASSERT_EQ(importer.m_themeFillStyles.size(), 3u) << "every child takes an entry";
  EXPECT_EQ(importer.m_themeFillStyles[0]->kind, kEl_solidFill);
  EXPECT_EQ(importer.m_themeFillStyles[1]->kind, kEl_gradFill);
  // The a:extLst takes an entry without a kind, so the index of anything after an unknown child
  // would still be right.
  EXPECT_EQ(importer.m_themeFillStyles[2]->kind, -1);
  ASSERT_EQ(importer.m_themeLineStyles.size(), 2u) << "only a:ln";
  EXPECT_EQ(importer.m_themeLineStyles[0]->w, 6350);
  EXPECT_EQ(importer.m_themeLineStyles[0]->prstDash, kPrstDash_dash);
  EXPECT_EQ(importer.m_themeLineStyles[1]->w, 12700);
  ASSERT_EQ(importer.m_themeBackgroundFillStyles.size(), 2u);
  EXPECT_EQ(importer.m_themeBackgroundFillStyles[1]->kind, kEl_pattFill);
  EXPECT_EQ(importer.m_themeBackgroundFillStyles[1]->patt->prst, kPrstPatt_wave);
}

TEST(ThemeStyles, NoFormatSchemeLeavesTheListsEmpty) {
  test::ImportRun run(WithTheme(""));
  EXPECT_TRUE(run.Importer().m_themeFillStyles.empty());
  EXPECT_TRUE(run.Importer().m_themeLineStyles.empty());
}

// Resolving copies the theme entry into the style and replaces colours in the copy. The test looks
// at both sides, since a shared record would let the first shape recolour the theme for the next
// one.
TEST(ThemeStyles, PlaceholderTakesTheReferenceColourWithTheEntrysTransforms) {
  test::ImportRun run(WithTheme(kFormats));
  CWpxImporter& importer = run.Importer();

  ooxml::CT_ShapeStyle solid = Style(1, 1);
  ResolveFillReference(importer, solid);
  ASSERT_EQ(solid.fill.kind, kEl_solidFill);
  EXPECT_EQ(solid.fill.solid->color.color, kRed);
  EXPECT_NE(solid.fill.solid.get(), importer.m_themeFillStyles[0]->solid.get()) << "a copy, not the theme's record";

  ooxml::CT_ShapeStyle grad = Style(2, 1);
  ResolveFillReference(importer, grad);
  ASSERT_EQ(grad.fill.kind, kEl_gradFill);
  const auto& stops = grad.fill.grad->gsLst->stops;
  ASSERT_EQ(stops.size(), 2u);
  // The lumMod of the theme stop works on the reference colour: a lightness of 0.5 times 0.5 is
  // 0.25, which leaves 0x7F of red.
  EXPECT_EQ(stops[0]->color.color, 0x00007Fu) << "red darkened by the theme stop's lumMod";
  // The transforms are already part of the colour, and emptying the list keeps them from being
  // applied again.
  EXPECT_TRUE(stops[0]->color.transforms.empty());
  EXPECT_EQ(stops[1]->color.color, 0x00FF00u) << "not a placeholder";
  // The alpha has its own field, so it survives the emptied list.
  EXPECT_EQ(stops[1]->color.alpha, 40000);
  EXPECT_TRUE(stops[1]->color.transforms.empty());
  // Angles are in 60000ths of a degree, so this is 90 degrees.
  EXPECT_EQ(grad.fill.grad->shade->ang, 5400000u);
  // The theme's own entry is unchanged.
  EXPECT_EQ(importer.m_themeFillStyles[1]->grad->gsLst->stops[0]->color.kind, kEl_schemeClr);
  // The lumMod is still on the theme's stop, ready for the next reference.
  EXPECT_EQ(importer.m_themeFillStyles[1]->grad->gsLst->stops[0]->color.transforms.size(), 1u);

  // The line is resolved on the same style after its fill; it goes by lnRef alone and takes the
  // first a:ln.
  ResolveLineReference(importer, grad);
  ASSERT_EQ(grad.line.fill.kind, kEl_solidFill);
  EXPECT_EQ(grad.line.fill.solid->color.color, kRed);
  EXPECT_EQ(grad.line.w, 6350);
  EXPECT_EQ(grad.line.prstDash, kPrstDash_dash);
}

TEST(ThemeStyles, ReferenceWithoutColourKeepsThePlaceholder) {
  test::ImportRun run(WithTheme(kFormats));
  ooxml::CT_ShapeStyle s = Style(2, 0, false);
  ResolveFillReference(run.Importer(), s);
  const auto& first = s.fill.grad->gsLst->stops[0]->color;
  // With no colour to put in, the placeholder keeps its kind and index and the fill still gets its
  // gradient.
  EXPECT_EQ(first.kind, kEl_schemeClr);
  EXPECT_EQ(first.schemeIndex, kSchemeClr_phClr);
  EXPECT_TRUE(first.transforms.empty()) << "emptied whether replaced or not";
}

// Indexes 1 to 999 count into the fill list and those from 1001 into the background list, so 1002
// is its second entry, the pattern. 0 and 1000 name nothing, and 4, 999 and 1003 lie beyond the
// entries of their list.
TEST(ThemeStyles, IndexesChooseTheListAndEntry) {
  test::ImportRun run(WithTheme(kFormats));
  CWpxImporter& importer = run.Importer();
  struct Row {
    std::uint32_t fillIdx;
    std::int32_t kind;  // -1: nothing resolved
  };
  const Row rows[] = {{0, -1},           {1, kEl_solidFill},     {2, kEl_gradFill}, {4, -1},
                      {999, -1},         {1000, -1},             {1001, kEl_noFill}, {1002, kEl_pattFill},
                      {1003, -1},        {ooxml::kUnsetU32, -1}};
  for (const Row& r : rows) {
    ooxml::CT_ShapeStyle s = Style(r.fillIdx, 0);
    ResolveFillReference(importer, s);
    EXPECT_EQ(s.fill.kind, r.kind) << r.fillIdx;
  }
  // Lines have no background list, so 1001 is simply past the end, as 3 is with two entries.
  for (const std::uint32_t idx : {0u, 3u, 1001u}) {
    ooxml::CT_ShapeStyle s = Style(0, idx);
    ResolveLineReference(importer, s);
    EXPECT_EQ(s.line.w, ooxml::kUnset32) << idx;
  }
  // Index 2 reaches the 12700 line although an a:extLst stands before it in the XML.
  ooxml::CT_ShapeStyle second = Style(0, 2);
  ResolveLineReference(importer, second);
  EXPECT_EQ(second.line.w, 12700);
  EXPECT_EQ(second.line.fill.solid->color.color, 0xFF0000u) << "not a placeholder: its own colour";
}

// A handler is a plain function that receives just the importer, so the style under test reaches
// StyleChild through this pointer. It must be set before the walk.
ooxml::CT_ShapeStyle* s_style = nullptr;

// As the shape style reader does: the reference's index, then its colour, then the end.
void StyleChild(CWpxImporter& importer) {
  const ElementRecord& top = WalkState(importer).Top();
  const bool fill = top.localIndex == kEl_fillRef;
  // Any other element is left without a handler and changes nothing in the style.
  if (!fill && top.localIndex != kEl_lnRef) return;
  ooxml::CT_StyleMatrixReference& ref = fill ? s_style->fillRef : s_style->lnRef;
  ref.idx = 1;
  // The colour reader fills whatever m_currentColor points at, so it is aimed at this reference
  // before its children are read. The end handler runs after them and finds the colour in place.
  importer.m_currentColor = &ref.color;
  PushHandler(importer, ReadColorChoice, fill ? FillRefEnd : LineRefEnd);
}

TEST(ThemeStyles, EndHandlersResolveTheCurrentStyle) {
  test::ImportRun run(WithTheme(kFormats));
  CWpxImporter& importer = run.Importer();
  ooxml::CT_ShapeStyle s;
  s_style = &s;
  // FillRefEnd and LineRefEnd resolve the style named here, so it has to be the same object that
  // StyleChild fills.
  importer.m_drawingStyle = &s;
  test::WalkFragment(importer,
                     "<a:fillRef xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                     "<a:schemeClr val=\"accent1\"/></a:fillRef>"
                     "<a:lnRef xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                     "<a:srgbClr val=\"00FF00\"/></a:lnRef>",
                     StyleChild);
  // The style is a local of this test and is destroyed before the importer, so the pointer must
  // not stay behind.
  importer.m_drawingStyle = nullptr;
  ASSERT_EQ(s.fill.kind, kEl_solidFill);
  // The accent1 of the reference was looked up in the theme's colour scheme and then replaced the
  // phClr of the first fill.
  EXPECT_EQ(s.fill.solid->color.color, kRed);
  ASSERT_EQ(s.line.fill.kind, kEl_solidFill);
  EXPECT_EQ(s.line.fill.solid->color.color, 0x00FF00u);
  EXPECT_EQ(s.line.w, 6350);
}

}  // namespace
}  // namespace ql

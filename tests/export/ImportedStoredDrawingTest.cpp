// ImportedStoredDrawingTest.cpp - stored drawing documents as the import writes them, from
// shape and canvas model records, exported again: what the rebuilt drawing keeps, what it
// loses, and the stored values that make the drawing fall back to its picture.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DrawingRecordFixture.h"
#include "ExportFixture.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/ShapeModel.h"
#include "import/drawing/StoredDrawing.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql::test {
namespace {

using namespace ooxml;

// The colour value holds blue in its high byte and red in its low one, so 0x996633 is red 33,
// green 66, blue 99 and is expected back as the hex text 336699.
ColorRecord Rgb(std::uint32_t colorref, std::int32_t alpha = -1) {
  ColorRecord c;
  c.kind = kEl_srgbClr;
  c.color = colorref;
  c.alpha = alpha;
  return c;
}

// Builds a new frame with its own model on each call, so a test can change one without touching
// another. The size is 1828800 by 914400 EMU, 2 by 1 inches. The offset is not zero, which lets
// the tests tell an offset that was kept from one that was reset to 0.
std::shared_ptr<CFIShape> ShapeFrame() {
  auto f = std::make_shared<CFIShape>();
  f->shapeType = kEl_wsp;
  f->shapeModel = std::make_shared<CT_WordprocessingShape>();
  f->shapeModel->cNvPr = std::make_shared<CT_NonVisualDrawingProps>();
  f->shapeModel->cNvPr->id = 5;
  f->shapeModel->cNvPr->name = u"Rect";
  auto& spPr = f->shapeModel->spPr;
  spPr.xfrm = std::make_shared<CT_Transform2D>();
  spPr.xfrm->off = {914400, 914400};
  spPr.xfrm->ext = {1828800, 914400};
  spPr.geometry = kEl_prstGeom;
  spPr.prstGeom.prst = kPrstShape_rect;
  return f;
}

// The body is filled only when the code is 0. The stored text is there whenever the frame could be
// serialized, even if the export then fails, so the assertions can print it.
struct Exported {
  std::uint32_t code = 0;
  std::string body;
  std::string stored;
};

// The frame stored as the import stores it, then exported as an inline drawing with a picture.
Exported StoreAndExport(CFIShape& frame) {
  CObject payload;
  Exported out;
  if (!SerializeDrawingForHost(frame, payload)) {
    // A nonzero code of the test's own: the export never ran, and the callers' check for code 0
    // stops the test here.
    out.code = 0xFFFF;
    return out;
  }
  out.stored = payload.controlText;
  const Bytes text(payload.controlText.begin(), payload.controlText.end());
  // The control is a 16-byte header with the text's byte count at offset 8, followed directly by
  // the text. The picture comes right behind it in the same inline record, so the count has to
  // match the text exactly.
  const Bytes control = Cat({Rec(16).U32(0, 100).U32(4, 16).U32(8, static_cast<std::uint32_t>(text.size())), text});
  const StreamSpec s =
      InlineStream(u"\x01", {InlineRecord(32785, Cat({control, PictureBody(kPng)}))}, {Extension(1, 1440, 720)}, {u"Shape"});
  const ExportResult r = ExportToMemory(s.Build());
  out.code = r.code;
  if (r.code == 0) out.body = r.Part("word/document.xml");
  return out;
}

// Tells the two outcomes apart: a rebuilt drawing is written inside mc:AlternateContent, while a
// drawing that fell back leaves just its pic:pic in the body.
bool Rebuilt(const std::string& body) { return body.find("<mc:AlternateContent") != std::string::npos; }

TEST(ImportedStoredDrawing, KeepsColoursGeometryTransformAndLine) {
  auto f = ShapeFrame();
  auto& spPr = f->shapeModel->spPr;
  // Angles count 60000ths of a degree, so 5400000 is 90 degrees.
  spPr.xfrm->rot = 5400000;
  spPr.xfrm->flipH = 1;
  spPr.fill.kind = kEl_solidFill;
  spPr.fill.solid = std::make_shared<CT_SolidColorFillProperties>();
  // Alpha counts thousandths of a percent: 50000 is half opaque.
  spPr.fill.solid->color = Rgb(0x996633, 50000);
  spPr.ln = std::make_shared<CT_LineProperties>();
  // Line widths are in EMU, 12700 to the point, so this line is 1 pt wide.
  spPr.ln->w = 12700;
  // The line's cap, compound, alignment, dash and end values are stored as numbers. The checks
  // below pin the names they come out with, so renumbering one of those value lists shows up here.
  spPr.ln->cap = 1;   // rnd
  spPr.ln->cmpd = 0;  // dbl
  spPr.ln->algn = 0;  // ctr
  spPr.ln->dash = kEl_prstDash;
  spPr.ln->prstDash = 6;  // solid
  spPr.ln->join = kEl_round;
  spPr.ln->tailEnd = {0, 2, 0};  // arrow, sm, lg
  const Exported e = StoreAndExport(*f);
  ASSERT_EQ(e.code, 0u);
  ASSERT_TRUE(Rebuilt(e.body)) << e.stored << "\n" << e.body;
  EXPECT_EQ(Attribute(e.body, "a:srgbClr", "val"), "336699");
  EXPECT_EQ(Attribute(e.body, "a:alpha", "val"), "50000");
  EXPECT_EQ(Attribute(e.body, "a:xfrm", "rot"), "5400000");
  EXPECT_EQ(Attribute(e.body, "a:xfrm", "flipH"), "1");
  // The frame was stored at 914400. A shape that stands alone is written at 0, unlike the shapes
  // of the canvas test.
  EXPECT_EQ(Attribute(e.body, "a:off", "x"), "0");
  EXPECT_EQ(Attribute(e.body, "a:ext ", "cx"), "1828800");
  EXPECT_EQ(Attribute(e.body, "wp:extent", "cx"), "1828800") << "the stored extent sizes the anchor";
  EXPECT_EQ(Attribute(e.body, "a:prstGeom", "prst"), "rect");
  EXPECT_EQ(Attribute(e.body, "a:ln", "w"), "12700");
  EXPECT_EQ(Attribute(e.body, "a:ln", "cap"), "rnd");
  EXPECT_EQ(Attribute(e.body, "a:ln", "cmpd"), "dbl");
  EXPECT_EQ(Attribute(e.body, "a:ln", "algn"), "ctr");
  EXPECT_EQ(Attribute(e.body, "a:prstDash", "val"), "solid");
  EXPECT_NE(e.body.find("<a:round"), std::string::npos);
  EXPECT_EQ(Attribute(e.body, "a:tailEnd", "type"), "arrow");
  EXPECT_EQ(Attribute(e.body, "a:tailEnd", "len"), "lg");
  // The stored id 5 and name Rect do not survive: the id has to agree with the one of wp:docPr,
  // and the name is the one StoreAndExport passes to InlineStream.
  EXPECT_EQ(Attribute(e.body, "wps:cNvPr", "id"), Attribute(e.body, "wp:docPr", "id"));
  EXPECT_EQ(Attribute(e.body, "wps:cNvPr", "name"), "Shape");
  // The frame sets no body properties; 91440 EMU, a tenth of an inch, is the standard's default
  // left inset.
  EXPECT_EQ(Attribute(e.body, "wps:bodyPr", "lIns"), "91440");
}

TEST(ImportedStoredDrawing, LosesGradientAndPatternFills) {
  auto f = ShapeFrame();
  f->shapeModel->spPr.fill.kind = kEl_gradFill;
  f->shapeModel->spPr.fill.grad = std::make_shared<CT_GradientFillProperties>();
  f->shapeModel->spPr.ln = std::make_shared<CT_LineProperties>();
  f->shapeModel->spPr.ln->fill.kind = kEl_pattFill;
  f->shapeModel->spPr.ln->fill.patt = std::make_shared<CT_PatternFillProperties>();
  const Exported e = StoreAndExport(*f);
  ASSERT_EQ(e.code, 0u);
  // Both fills must be in the stored text first. Otherwise their absence from the body would say
  // nothing about the export, since the import could have dropped them already.
  ASSERT_NE(e.stored.find("<a:gradFill"), std::string::npos) << e.stored;
  ASSERT_NE(e.stored.find("<a:pattFill"), std::string::npos) << e.stored;
  ASSERT_TRUE(Rebuilt(e.body)) << e.body;
  EXPECT_EQ(e.body.find("gradFill"), std::string::npos);
  EXPECT_EQ(e.body.find("pattFill"), std::string::npos);
  // Only the line's fill is lost; the line element itself stays.
  EXPECT_NE(e.body.find("<a:ln"), std::string::npos);
}

// The fallback is not an export error: the code stays 0 and the picture takes the drawing's place.
TEST(ImportedStoredDrawing, StoredValuesTheRebuildNeedsFailTheDrawingIntoItsPicture) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas of the table cannot capture anything; each works
    // only on the properties it is handed.
    void (*change)(CT_ShapeProperties&);
  };
  const Case cases[] = {
      {"a solid fill whose colour was unset",
       [](CT_ShapeProperties& p) {
         p.fill.kind = kEl_solidFill;
         p.fill.solid = std::make_shared<CT_SolidColorFillProperties>();
       }},
      {"a quadBezTo of one point, stored empty",
       [](CT_ShapeProperties& p) {
         p.geometry = kEl_custGeom;
         p.custGeom = std::make_shared<CT_CustomGeometry2D>();
         CT_Path2D path;
         CT_Path2DCommand c;
         c.command = kEl_quadBezTo;
         // A quadratic curve needs two points, its control point and its end.
         c.quadBezTo.resize(1);
         c.quadBezTo[0].x.value = 1;
         c.quadBezTo[0].y.value = 1;
         path.commands.push_back(c);
         p.custGeom->pathLst.push_back(path);
       }},
      {"a text rectangle with a side unset",
       [](CT_ShapeProperties& p) {
         p.geometry = kEl_custGeom;
         p.custGeom = std::make_shared<CT_CustomGeometry2D>();
         p.custGeom->rect = std::make_shared<CT_GeomRect>();
         p.custGeom->rect->l.value = 0;
         p.custGeom->rect->t.value = 0;
         // The bottom side is the one left out; the other three are set to 0.
         p.custGeom->rect->r.value = 0;
       }},
  };
  for (const Case& c : cases) {
    auto f = ShapeFrame();
    c.change(f->shapeModel->spPr);
    const Exported e = StoreAndExport(*f);
    // A failed ASSERT ends the whole test, so later cases do not run, whereas the EXPECTs below
    // let the loop go on.
    ASSERT_EQ(e.code, 0u) << c.what;
    EXPECT_FALSE(Rebuilt(e.body)) << c.what << ": " << e.stored;
    EXPECT_NE(e.body.find("<pic:pic"), std::string::npos) << c.what;
  }
}

TEST(ImportedStoredDrawing, CanvasKeepsItsShapesAndLosesAGradientBackground) {
  auto canvas = std::make_shared<CFIShape>();
  canvas->shapeType = kEl_wpc;
  canvas->canvasModel = std::make_shared<CT_WordprocessingCanvas>();
  canvas->canvasModel->bg = std::make_shared<CT_BackgroundFormatting>();
  canvas->canvasModel->bg->fill.kind = kEl_gradFill;
  canvas->canvasModel->bg->fill.grad = std::make_shared<CT_GradientFillProperties>();
  // Two separate frames with the same id and name; the export must still write both.
  canvas->children = {ShapeFrame(), ShapeFrame()};
  const Exported e = StoreAndExport(*canvas);
  ASSERT_EQ(e.code, 0u);
  ASSERT_TRUE(Rebuilt(e.body)) << e.stored << "\n" << e.body;
  EXPECT_EQ(Count(e.body, "<wps:wsp"), 2u);
  // The background element stays even though its gradient is gone.
  EXPECT_NE(e.body.find("<wpc:bg"), std::string::npos);
  EXPECT_EQ(e.body.find("gradFill"), std::string::npos);
  // Inside a canvas the shapes keep their own offsets.
  EXPECT_EQ(Attribute(e.body, "a:off", "x"), "914400");
}

}  // namespace
}  // namespace ql::test

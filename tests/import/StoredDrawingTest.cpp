// StoredDrawingTest.cpp - golden stored drawing documents for a rectangle, a custom geometry,
// a group with a picture, a nested group and a canvas; the empty result; the record bytes
// they become; and xmllint's view of each document.
#include "import/drawing/StoredDrawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hostdoc/ControlDataHeader.h"
#include "hostdoc/HostObjectRecord.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"
#include "import/drawing/HostObjectRecordWriter.h"
#include "import/drawing/ShapeModel.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using namespace ooxml;

// The expected text is compared byte for byte, so the declaration, the strict namespace URIs and
// the order of the three xmlns attributes are part of what is tested. Within an element the
// goldens list attributes in alphabetical order, whatever order a test sets the fields in.
constexpr const char* kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:a=\"http://purl.oclc.org/ooxml/drawingml/main\" "
    "xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\" "
    "xmlns:wp=\"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing\">";
constexpr const char* kTail = "</w:document>";
// wp:bodyPr of a shape whose text-body record was never filled from markup.
constexpr const char* kDefaultBody =
    "<wp:bodyPr anchor=\"t\" anchorCtr=\"0\" bIns=\"45720\" compatLnSpc=\"0\" forceAA=\"0\" fromWordArt=\"0\" "
    "horzOverflow=\"overflow\" lIns=\"91440\" numCol=\"1\" rIns=\"91440\" rot=\"0\" rtlCol=\"0\" spcCol=\"0\" "
    "spcFirstLastPara=\"0\" tIns=\"45720\" vert=\"horz\" vertOverflow=\"overflow\" wrap=\"square\"></wp:bodyPr>";

// The colour word keeps red in its lowest byte, so the digits come out reversed in pairs: 0x996633
// is stored as val="336699". An alpha of -1 means none was given, and then no a:alpha child is
// written.
ColorRecord Rgb(std::uint32_t colorref, std::int32_t alpha = -1) {
  ColorRecord c;
  c.kind = kEl_srgbClr;
  c.color = colorref;
  c.alpha = alpha;
  return c;
}

// The kind picks the element and the shared record holds its colour. A fill that needs no further
// data, such as kEl_noFill, is set by its kind alone in the tests below.
EG_FillProperties Solid(std::uint32_t colorref, std::int32_t alpha = -1) {
  EG_FillProperties f;
  f.kind = kEl_solidFill;
  f.solid = std::make_shared<CT_SolidColorFillProperties>();
  f.solid->color = Rgb(colorref, alpha);
  return f;
}

// Only the id and the name are filled, so descr and hidden stay out of the text until a test sets
// them. The id and name are written even when they are 0 and empty.
std::shared_ptr<CT_NonVisualDrawingProps> NonVisual(std::uint32_t id, std::u16string name) {
  auto p = std::make_shared<CT_NonVisualDrawingProps>();
  p->id = id;
  p->name = std::move(name);
  return p;
}

// Each call builds its own model, so a test may change one frame without touching another. The
// size is 914400 by 457200 EMU, one inch by half an inch, and PlainShape repeats these numbers as
// text; change both together.
std::shared_ptr<CFIShape> ShapeFrame(std::int64_t x, std::int64_t y) {
  auto f = std::make_shared<CFIShape>();
  f->shapeType = kEl_wsp;
  f->shapeModel = std::make_shared<CT_WordprocessingShape>();
  auto& spPr = f->shapeModel->spPr;
  spPr.xfrm = std::make_shared<CT_Transform2D>();
  spPr.xfrm->off = {x, y};
  spPr.xfrm->ext = {914400, 457200};
  // The geometry field decides which of the two geometries is written. The preset is held by
  // value, while a custom one sits behind a pointer that may be null.
  spPr.geometry = kEl_prstGeom;
  spPr.prstGeom.prst = kPrstShape_rect;
  return f;
}

// The child space has the same origin and size as the group's own 2000 by 2000 extent, with chOff
// at zero, so members are not scaled. GroupFrame leaves rot, flips, locks and names unset.
std::shared_ptr<CFIShape> GroupFrame(std::int64_t x, std::int64_t y) {
  auto f = std::make_shared<CFIShape>();
  f->shapeType = kEl_wgp;
  f->groupModel = std::make_shared<CT_WordprocessingGroup>();
  auto& xfrm = f->groupModel->grpSpPr.xfrm;
  xfrm = std::make_shared<CT_GroupTransform2D>();
  xfrm->off = {x, y};
  xfrm->ext = {2000, 2000};
  xfrm->chOff = {0, 0};
  xfrm->chExt = {2000, 2000};
  return f;
}

// Pictures have no stored form: as a member of a group or canvas this frame is left out of the
// text, and on its own it makes the serializer return false.
std::shared_ptr<CFIShape> PictureFrame() {
  auto f = std::make_shared<CFIShape>();
  f->shapeType = kEl_pic;
  f->pictureModel = std::make_shared<CT_Picture>();
  return f;
}

// The shape frame ShapeFrame makes, as stored inside a group or canvas at (x, y).
std::string PlainShape(const char* x, const char* y) {
  // The coordinates are text so that the golden shows exactly the characters expected. They are
  // the member's own offset, which is kept; only the outermost frame is moved to zero.
  return std::string("<wp:wsp><wp:spPr><a:xfrm><a:off x=\"") + x + "\" y=\"" + y +
         "\"></a:off><a:ext cx=\"914400\" cy=\"457200\"></a:ext></a:xfrm><a:prstGeom prst=\"rect\"></a:prstGeom>"
         "</wp:spPr>" + kDefaultBody + "</wp:wsp>";
}

// This is what GroupFrame gives for an outermost group, whatever offset it was made with. The
// empty wp:cNvGrpSpPr is expected even though no lock record exists.
constexpr const char* kGroupProperties =
    "<wp:cNvGrpSpPr></wp:cNvGrpSpPr><wp:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"></a:off><a:ext cx=\"2000\" "
    "cy=\"2000\"></a:ext><a:chOff x=\"0\" y=\"0\"></a:chOff><a:chExt cx=\"2000\" cy=\"2000\"></a:chExt></a:xfrm>"
    "</wp:grpSpPr>";

// Holds copies of the result, so a test can examine it after the payload that Store used has gone.
struct Stored {
  bool ok = false;
  std::string xml;
  std::uint32_t header[4] = {};
};

// Every call starts with an empty payload, so nothing is carried from one store to the next. The
// frame is not const because serializing sets the outermost offset to 0 in the frame itself.
// Success is only recorded here, and the caller has to check it.
Stored Store(CFIShape& frame) {
  CObject payload;
  Stored s;
  s.ok = SerializeDrawingForHost(frame, payload);
  s.xml = payload.controlText;
  for (int i = 0; i < 4; ++i) s.header[i] = payload.controlHeader[i];
  return s;
}

// Checks the document and its four header words together: version 100, a header of 16 bytes (four
// words of 32 bits), the document length and a zero. The ASSERT leaves only this helper on
// failure, and the calling test goes on with its next step.
void ExpectStored(CFIShape& frame, const std::string& body) {
  const Stored s = Store(frame);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.xml, kHead + body + kTail);
  EXPECT_EQ(s.header[0], 100u);
  EXPECT_EQ(s.header[1], 16u);
  // The length counts UTF-8 bytes of the whole document, declaration and closing root tag
  // included, with no terminator added.
  EXPECT_EQ(s.header[2], s.xml.size());
  EXPECT_EQ(s.header[3], 0u);
}

// Covers a shape with most optional parts present, and fixes their order: non-visual properties,
// locks, transform, geometry, fill, line and then the text body.
TEST(StoredDrawing, RectangleAtAnOffsetIsStoredAtZero) {
  auto f = ShapeFrame(635000, 1270000);
  auto& m = *f->shapeModel;
  m.cNvPr = NonVisual(5, u"Rectangle 4");
  m.cNvPr->descr = u"a box";
  // The hyperlink has no counterpart in the expected text, where wp:cNvPr carries descr, id and
  // name alone.
  m.cNvPr->hyperlink = u"http://example.invalid/";
  m.cNvSpPr = std::make_shared<CT_NonVisualDrawingShapeProps>();
  m.cNvSpPr->spLocks = std::make_shared<CT_ShapeLocking>();
  // Only flags that are set become attributes. The other locks do not appear as "0".
  m.cNvSpPr->spLocks->flags[kLockNoMove] = 1;
  m.cNvSpPr->spLocks->flags[kLockNoTextEdit] = 1;
  // A rotation that was given as 0 differs from one never given: for a shape it is written as
  // rot="0". A group drops it, as GroupTransformRotation shows.
  m.spPr.xfrm->rot = 0;
  // Traced through: blue 0x99, green 0x66 and red 0x33 become "336699", and the alpha of 50000
  // becomes a child element of the colour.
  m.spPr.fill = Solid(0x996633, 50000);
  m.spPr.ln = std::make_shared<CT_LineProperties>();
  m.spPr.ln->w = 12700;
  m.spPr.ln->fill.kind = kEl_solidFill;
  m.spPr.ln->fill.solid = std::make_shared<CT_SolidColorFillProperties>();
  m.spPr.ln->fill.solid->color = Rgb(0);
  m.normalEastAsianFlow = 1;
  ExpectStored(*f,
               "<wp:wsp normalEastAsianFlow=\"1\"><wp:cNvPr descr=\"a box\" id=\"5\" name=\"Rectangle 4\"></wp:cNvPr>"
               "<wp:cNvSpPr><a:spLocks noMove=\"1\" noTextEdit=\"1\"></a:spLocks></wp:cNvSpPr>"
               "<wp:spPr><a:xfrm rot=\"0\"><a:off x=\"0\" y=\"0\"></a:off><a:ext cx=\"914400\" cy=\"457200\"></a:ext>"
               "</a:xfrm><a:prstGeom prst=\"rect\"></a:prstGeom><a:solidFill><a:srgbClr val=\"336699\"><a:alpha "
               "val=\"50000\"></a:alpha></a:srgbClr></a:solidFill><a:ln w=\"12700\"><a:solidFill><a:srgbClr "
               "val=\"000000\"></a:srgbClr></a:solidFill></a:ln></wp:spPr>" +
                   std::string(kDefaultBody) + "</wp:wsp>");
  // The zero offset is also left behind in the caller's model, not just in the text, while the
  // extent stays as it was. Code that needs the old position has to take it before the call.
  EXPECT_EQ(m.spPr.xfrm->off.x, 0);
  EXPECT_EQ(m.spPr.xfrm->off.y, 0);
  EXPECT_EQ(m.spPr.xfrm->ext.cx, 914400);
}

TEST(StoredDrawing, ShapeWithoutNonVisualPropertiesAndAnEmptyName) {
  auto f = ShapeFrame(0, 0);
  // Without a transform and with a geometry of -1 nothing is left to write, yet the empty wp:spPr
  // element must still be there.
  f->shapeModel->spPr.xfrm.reset();
  f->shapeModel->spPr.geometry = -1;
  ExpectStored(*f, std::string("<wp:wsp><wp:spPr></wp:spPr>") + kDefaultBody + "</wp:wsp>");
  // Presence of the record decides whether wp:cNvPr is written, not its content, so id 0 and an
  // empty name still give both attributes.
  f->shapeModel->cNvPr = NonVisual(0, u"");
  f->shapeModel->cNvPr->hidden = 1;
  f->shapeModel->cNvCnPr = std::make_shared<CT_NonVisualConnectorProperties>();
  f->shapeModel->cNvCnPr->cxnSpLocks = std::make_shared<CT_ConnectorLocking>();
  // The flags are set in one order and expected in the other, noChangeShapeType first, which shows
  // that the output order does not depend on the assignments.
  f->shapeModel->cNvCnPr->cxnSpLocks->flags[kLockNoGrp] = 1;
  f->shapeModel->cNvCnPr->cxnSpLocks->flags[kLockNoChangeShapeType] = 1;
  // The start connection is set to show that it does not reach the text: the expected wp:cNvCnPr
  // contains only the locks.
  f->shapeModel->cNvCnPr->stCxn = {7, 1};
  ExpectStored(*f, std::string("<wp:wsp><wp:cNvPr hidden=\"1\" id=\"0\" name=\"\"></wp:cNvPr><wp:cNvCnPr>"
                               "<a:cxnSpLocks noChangeShapeType=\"1\" noGrp=\"1\"></a:cxnSpLocks></wp:cNvCnPr>"
                               "<wp:spPr></wp:spPr>") +
                       kDefaultBody + "</wp:wsp>");
}

// Gives nearly every body property a value other than its default. bIns and rIns are left alone
// and must still appear with their defaults of 45720 and 91440.
TEST(StoredDrawing, TextBodyPropertiesAsRead) {
  auto f = ShapeFrame(0, 0);
  // Clears the transform and the geometry that ShapeFrame set, so that the golden is about
  // wp:bodyPr only.
  f->shapeModel->spPr = {};
  auto& b = f->shapeModel->bodyPr;
  b.rot = -5400000;
  b.spcFirstLastPara = 1;
  // These fields hold positions in name tables. Here 0 stands for "clip" in both overflow fields,
  // 6 for "wordArtVertRtl", a wrap of 0 for "none" and an anchor of 1 for "ctr"; zero is thus a
  // real value and not a missing one.
  b.vertOverflow = 0;
  b.horzOverflow = 0;
  b.vert = 6;
  b.wrap = 0;
  b.lIns = 0;
  // Numbers pass through without clamping: the inset stays -5, and 20 columns are written although
  // the schema stops at 16.
  b.tIns = -5;
  b.numCol = 20;
  b.spcCol = 12700;
  // Of these flags upright is the only one without a default in the text: kDefaultBody has no such
  // attribute, and it appears here because it is set.
  b.rtlCol = b.fromWordArt = b.anchorCtr = b.forceAA = b.compatLnSpc = b.upright = 1;
  b.anchor = 1;
  // The autofit kind leaves no trace in the expected text, where wp:bodyPr has no child elements.
  b.autofit = kEl_spAutoFit;
  ExpectStored(*f, "<wp:wsp><wp:spPr></wp:spPr><wp:bodyPr anchor=\"ctr\" anchorCtr=\"1\" bIns=\"45720\" "
                   "compatLnSpc=\"1\" forceAA=\"1\" fromWordArt=\"1\" horzOverflow=\"clip\" lIns=\"0\" numCol=\"20\" "
                   "rIns=\"91440\" rot=\"-5400000\" rtlCol=\"1\" spcCol=\"12700\" spcFirstLastPara=\"1\" tIns=\"-5\" "
                   "upright=\"1\" vert=\"wordArtVertRtl\" vertOverflow=\"clip\" wrap=\"none\"></wp:bodyPr></wp:wsp>");
}

// A coordinate is either a number or the name of a guide. This form leaves the guide name empty,
// so the number is what gets written.
AdjCoordinate Literal(std::int64_t v) {
  AdjCoordinate c;
  c.value = v;
  return c;
}
// The counterpart of Literal: the guide name is written in place of a number, as in x="half".
AdjCoordinate Guide(std::u16string name) {
  AdjCoordinate c;
  c.guide = std::move(name);
  return c;
}
CT_AdjPoint2D Pt(std::int64_t x, std::int64_t y) { return {Literal(x), Literal(y)}; }

// Builds one custom geometry that uses each of its lists, with both numbers and guide names as
// coordinates, and pins the order in which the lists and attributes are written.
TEST(StoredDrawing, CustomGeometry) {
  auto f = ShapeFrame(10, 20);
  auto& spPr = f->shapeModel->spPr;
  spPr.xfrm->flipH = 1;
  spPr.xfrm->flipV = 1;
  spPr.geometry = kEl_custGeom;
  // Zero is the first black-and-white mode and is written as "auto". It does not mean that the
  // mode is absent.
  spPr.bwMode = 0;
  auto g = std::make_shared<CT_CustomGeometry2D>();
  // A list that exists but is empty gives an empty a:avLst element. With a null pointer the
  // element is left out, as the first row of GeometryEdgeRows shows.
  g->avLst = std::make_shared<CT_GeomGuideList>();
  g->gdLst = std::make_shared<CT_GeomGuideList>();
  g->gdLst->guides = {{u"half", u"*/ w 1 2"}};
  g->ahLst = std::make_shared<CT_AdjustHandleList>();
  AdjustHandle xy;
  xy.handle = kEl_ahXY;
  xy.xy = std::make_shared<CT_XYAdjustHandle>();
  xy.xy->gdRefX = u"adj";
  xy.xy->minX = Literal(0);
  xy.xy->maxX = Literal(100000);
  xy.xy->pos = {Guide(u"half"), Literal(0)};
  AdjustHandle polar;
  polar.handle = kEl_ahPolar;
  polar.polar = std::make_shared<CT_PolarAdjustHandle>();
  polar.polar->gdRefAng = u"ang";
  // Angles follow the same rule as coordinates: the lower limit is a number and the upper one a
  // guide name, giving minAng="0" and maxAng="max".
  polar.polar->minAng.value = 0;
  polar.polar->maxAng.guide = u"max";
  polar.polar->pos = Pt(1, 2);
  // This handle has neither a kind nor a record. It must be skipped, so the expected a:ahLst holds
  // two handles from a list of three.
  AdjustHandle unset;
  g->ahLst->handles = {xy, polar, unset};
  g->cxnLst = std::make_shared<CT_ConnectionSiteList>();
  CT_ConnectionSite site;
  site.ang.value = 5400000;
  site.pos = {Guide(u"half"), Literal(-1)};
  g->cxnLst->sites = {site};
  // The bottom edge is left unset on purpose, and a:rect then has l, r and t but no b attribute.
  g->rect = std::make_shared<CT_GeomRect>();
  g->rect->l = Guide(u"l");
  g->rect->t = Literal(0);
  g->rect->r = Guide(u"r");
  CT_Path2D path;
  path.w = 21600;
  path.h = 21600;
  // The fill is a position in a name table, 4 being "none". The second, default-made path shows
  // "norm" and stroke="1" as the defaults.
  path.fill = 4;
  path.stroke = 0;
  // One variable serves for all commands. It is reset to {} after each push, since otherwise the
  // points of one command would remain in the record of the next.
  CT_Path2DCommand c;
  c.command = kEl_moveTo;
  c.moveTo = Pt(0, 0);
  path.commands.push_back(c);
  c = {};
  c.command = kEl_lnTo;
  c.lnTo = Pt(21600, 0);
  path.commands.push_back(c);
  c = {};
  c.command = kEl_arcTo;
  c.wR = Literal(100);
  c.hR = Guide(u"half");
  c.stAng.value = 0;
  c.swAng.guide = u"sw";
  path.commands.push_back(c);
  c = {};
  c.command = kEl_quadBezTo;
  // A quadratic curve needs two points and gets only one here. The element is still written, but
  // empty, whereas the cubic curve below has its full three points and keeps them.
  c.quadBezTo = {Pt(1, 1)};
  path.commands.push_back(c);
  c = {};
  c.command = kEl_cubicBezTo;
  c.cubicBezTo = {Pt(1, 1), Pt(2, 2), Pt(3, 3)};
  path.commands.push_back(c);
  c = {};
  c.command = kEl_close;
  path.commands.push_back(c);
  // The second path has no commands and no size. It is not dropped: its element appears with
  // w="0", h="0" and the default attributes.
  g->pathLst = {path, CT_Path2D{}};
  spPr.custGeom = g;
  ExpectStored(
      *f,
      std::string(
          "<wp:wsp><wp:spPr bwMode=\"auto\"><a:xfrm flipH=\"1\" flipV=\"1\"><a:off x=\"0\" y=\"0\"></a:off><a:ext "
          "cx=\"914400\" cy=\"457200\"></a:ext></a:xfrm><a:custGeom><a:avLst></a:avLst><a:gdLst><a:gd "
          "fmla=\"*/ w 1 2\" name=\"half\"></a:gd></a:gdLst><a:ahLst><a:ahXY gdRefX=\"adj\" maxX=\"100000\" "
          "minX=\"0\"><a:pos x=\"half\" y=\"0\"></a:pos></a:ahXY><a:ahPolar gdRefAng=\"ang\" maxAng=\"max\" "
          "minAng=\"0\"><a:pos x=\"1\" y=\"2\"></a:pos></a:ahPolar></a:ahLst><a:cxnLst><a:cxn ang=\"5400000\">"
          "<a:pos x=\"half\" y=\"-1\"></a:pos></a:cxn></a:cxnLst><a:rect l=\"l\" r=\"r\" t=\"0\"></a:rect>"
          "<a:pathLst><a:path extrusionOk=\"1\" fill=\"none\" h=\"21600\" stroke=\"0\" w=\"21600\"><a:moveTo>"
          "<a:pt x=\"0\" y=\"0\"></a:pt></a:moveTo><a:lnTo><a:pt x=\"21600\" y=\"0\"></a:pt></a:lnTo><a:arcTo "
          "hR=\"half\" stAng=\"0\" swAng=\"sw\" wR=\"100\"></a:arcTo><a:quadBezTo></a:quadBezTo><a:cubicBezTo>"
          "<a:pt x=\"1\" y=\"1\"></a:pt><a:pt x=\"2\" y=\"2\"></a:pt><a:pt x=\"3\" y=\"3\"></a:pt></a:cubicBezTo>"
          "<a:close></a:close></a:path><a:path extrusionOk=\"1\" fill=\"norm\" h=\"0\" stroke=\"1\" w=\"0\">"
          "</a:path></a:pathLst></a:custGeom></wp:spPr>") +
          kDefaultBody + "</wp:wsp>");
}

// Each row changes one thing in a rectangle without a transform and gives the whole content
// expected inside wp:spPr. The set-up is a plain function pointer, so its lambdas cannot capture
// anything.
TEST(StoredDrawing, GeometryEdgeRows) {
  struct Row {
    const char* name;
    void (*setUp)(CT_ShapeProperties&);
    const char* spPr;
  };
  // Preset numbers index the table of preset names: 0 gives "accentBorderCallout1". Both -1 and
  // kPresetShapeNamesCount, one past the last entry, lie outside it; the a:prstGeom element is
  // then written without its prst attribute instead of being left out.
  const Row rows[] = {
      {"CustomGeometryWithoutPathsWritesAnEmptyPathList",
       [](CT_ShapeProperties& s) {
         // The path list is written even when there are no paths. The next row expects the same
         // text with a null custGeom, so the kind alone is enough to produce the element.
         s.geometry = kEl_custGeom;
         s.custGeom = std::make_shared<CT_CustomGeometry2D>();
       },
       "<a:custGeom><a:pathLst></a:pathLst></a:custGeom>"},
      {"CustomGeometryKindWithoutItsRecord", [](CT_ShapeProperties& s) { s.geometry = kEl_custGeom; },
       "<a:custGeom><a:pathLst></a:pathLst></a:custGeom>"},
      {"PresetWithAdjustValues",
       [](CT_ShapeProperties& s) {
         s.prstGeom.avLst = std::make_shared<CT_GeomGuideList>();
         s.prstGeom.avLst->guides = {{u"adj", u"val 16667"}};
       },
       "<a:prstGeom prst=\"rect\"><a:avLst><a:gd fmla=\"val 16667\" name=\"adj\"></a:gd></a:avLst></a:prstGeom>"},
      {"PresetWithoutName", [](CT_ShapeProperties& s) { s.prstGeom.prst = -1; }, "<a:prstGeom></a:prstGeom>"},
      {"PresetNamesAtBothEnds", [](CT_ShapeProperties& s) { s.prstGeom.prst = 0; },
       "<a:prstGeom prst=\"accentBorderCallout1\"></a:prstGeom>"},
      {"PresetPastTheTable",
       [](CT_ShapeProperties& s) { s.prstGeom.prst = static_cast<std::int32_t>(kPresetShapeNamesCount); },
       "<a:prstGeom></a:prstGeom>"},
      {"PictureFillIsNotStored",
       [](CT_ShapeProperties& s) {
         // A picture fill is left out although its record is present, and the geometry before it
         // is written as usual.
         s.fill.kind = kEl_blipFill;
         s.fill.blip = std::make_shared<CT_BlipFillProperties>();
       },
       "<a:prstGeom prst=\"rect\"></a:prstGeom>"},
  };
  for (const Row& r : rows) {
    // A new frame for each row keeps the changes of one row from reaching the next. The transform
    // is removed so that the expected strings need not repeat it.
    auto f = ShapeFrame(0, 0);
    f->shapeModel->spPr.xfrm.reset();
    r.setUp(f->shapeModel->spPr);
    const Stored s = Store(*f);
    EXPECT_EQ(s.xml, kHead + std::string("<wp:wsp><wp:spPr>") + r.spPr + "</wp:spPr>" + kDefaultBody + "</wp:wsp>" + kTail)
        << r.name;
  }
}

// A group keeps its shape and drops its picture without failing as a whole. The golden also fixes
// that group locks, transform and fill come before the members.
TEST(StoredDrawing, GroupWithAShapeAndAPictureStoresOnlyTheShape) {
  auto g = GroupFrame(5000, 6000);
  g->groupModel->cNvPr = NonVisual(9, u"Group 8");
  g->groupModel->grpSpLocks = std::make_shared<CT_GroupLocking>();
  g->groupModel->grpSpLocks->flags[kGroupLockNoUngrp] = 1;
  g->groupModel->grpSpLocks->flags[kGroupLockNoResize] = 1;
  // Set to 0 explicitly, as in the rectangle test, but a group writes no rot attribute for it.
  g->groupModel->grpSpPr.xfrm->rot = 0;
  g->groupModel->grpSpPr.fill.kind = kEl_noFill;
  g->children = {ShapeFrame(100, 200), PictureFrame()};
  ExpectStored(*g, "<wp:wgp><wp:cNvPr id=\"9\" name=\"Group 8\"></wp:cNvPr><wp:cNvGrpSpPr><a:grpSpLocks "
                   "noResize=\"1\" noUngrp=\"1\"></a:grpSpLocks></wp:cNvGrpSpPr><wp:grpSpPr><a:xfrm><a:off x=\"0\" "
                   "y=\"0\"></a:off><a:ext cx=\"2000\" cy=\"2000\"></a:ext><a:chOff x=\"0\" y=\"0\"></a:chOff>"
                   "<a:chExt cx=\"2000\" cy=\"2000\"></a:chExt></a:xfrm><a:noFill></a:noFill></wp:grpSpPr>" +
                       PlainShape("100", "200") + "</wp:wgp>");
  // Only the outermost offset goes from 5000 to 0. The member lies in the group's child space, so
  // moving it as well would shift it inside the group.
  EXPECT_EQ(g->groupModel->grpSpPr.xfrm->off.x, 0);
  EXPECT_EQ(g->children[0]->shapeModel->spPr.xfrm->off.x, 100) << "a member's offset stays as read";
}

// For a group, 0 and kUnset32 give the same text, and any other angle is written with its sign.
TEST(StoredDrawing, GroupTransformRotation) {
  struct Row {
    std::int32_t rot;
    const char* attribute;
  };
  const Row rows[] = {{0, ""}, {kUnset32, ""}, {60000, " rot=\"60000\""}, {-60000, " rot=\"-60000\""}};
  for (const Row& r : rows) {
    auto g = GroupFrame(0, 0);
    g->groupModel->grpSpPr.xfrm->rot = r.rot;
    g->groupModel->grpSpPr.xfrm->flipV = 1;
    g->groupModel->grpSpPr.bwMode = 10;
    const std::string xml = Store(*g).xml;
    // The search string runs from the start of wp:grpSpPr to the a:off element, so a stray rot="0"
    // would break the match. It also pins flipV before rot, and the mode 10 as "white".
    EXPECT_NE(xml.find(std::string("<wp:grpSpPr bwMode=\"white\"><a:xfrm flipV=\"1\"") + r.attribute + "><a:off"),
              std::string::npos)
        << r.rot << ": " << xml;
  }
}

// The inner group has members both before and after the point where it goes one level deeper, and
// the outer one goes on after it closes. This catches a writer that closes a group too early or
// puts a later member at the wrong level.
TEST(StoredDrawing, NestedGroupsEachHoldTheirOwnChildren) {
  auto outer = GroupFrame(7, 7);
  auto inner = GroupFrame(300, 400);
  auto deepest = GroupFrame(1, 2);
  deepest->children = {ShapeFrame(5, 6)};
  inner->children = {ShapeFrame(10, 20), PictureFrame(), deepest};
  // A null child is passed over, and the shape after it is still written.
  outer->children = {inner, nullptr, ShapeFrame(30, 40)};
  // These two strings differ from kGroupProperties only in the offset: nested groups keep 300, 400
  // and 1, 2, whereas the outer group's 7, 7 becomes 0, 0.
  const std::string innerProperties =
      "<wp:cNvGrpSpPr></wp:cNvGrpSpPr><wp:grpSpPr><a:xfrm><a:off x=\"300\" y=\"400\"></a:off><a:ext cx=\"2000\" "
      "cy=\"2000\"></a:ext><a:chOff x=\"0\" y=\"0\"></a:chOff><a:chExt cx=\"2000\" cy=\"2000\"></a:chExt></a:xfrm>"
      "</wp:grpSpPr>";
  const std::string deepestProperties =
      "<wp:cNvGrpSpPr></wp:cNvGrpSpPr><wp:grpSpPr><a:xfrm><a:off x=\"1\" y=\"2\"></a:off><a:ext cx=\"2000\" "
      "cy=\"2000\"></a:ext><a:chOff x=\"0\" y=\"0\"></a:chOff><a:chExt cx=\"2000\" cy=\"2000\"></a:chExt></a:xfrm>"
      "</wp:grpSpPr>";
  ExpectStored(*outer, std::string("<wp:wgp>") + kGroupProperties + "<wp:wgp>" + innerProperties +
                           PlainShape("10", "20") + "<wp:wgp>" + deepestProperties + PlainShape("5", "6") +
                           "</wp:wgp></wp:wgp>" + PlainShape("30", "40") + "</wp:wgp>");
}

// A writer that called itself once per level would need 20000 nested calls here and could exhaust
// the stack, so the walk has to keep its own list of open groups.
TEST(StoredDrawing, GroupsNestedVeryDeeplyAreWrittenWithoutRecursion) {
  constexpr int kDepth = 20000;
  auto top = GroupFrame(0, 0);
  CFIShape* at = top.get();
  for (int i = 0; i < kDepth; ++i) {
    auto child = GroupFrame(0, 0);
    // The raw pointer has to be taken before the move, because child is null afterwards. The
    // parent's children vector then owns the new group, which keeps the pointer valid.
    CFIShape* next = child.get();
    at->children.push_back(std::move(child));
    at = next;
  }
  at->children.push_back(ShapeFrame(1, 1));
  CObject payload;
  ASSERT_TRUE(SerializeDrawingForHost(*top, payload));
  std::size_t groups = 0;
  // The search text includes the opening bracket and the closing one, so neither end tags nor
  // wp:grpSpPr are counted. The result is one for each level plus the top group.
  for (std::size_t p = payload.controlText.find("<wp:wgp>"); p != std::string::npos;
       p = payload.controlText.find("<wp:wgp>", p + 1))
    ++groups;
  EXPECT_EQ(groups, static_cast<std::size_t>(kDepth) + 1);
  EXPECT_NE(payload.controlText.find(PlainShape("1", "1")), std::string::npos);
  // Frames this deep are torn down one by one, as the frame tree's owner would.
  std::vector<std::shared_ptr<CFIShape>> chain{top};
  // Dropping the top frame as it stands would run 20000 nested destructors. Each child is
  // therefore copied into chain before its parent lets go of it, and by the time the vector is
  // destroyed no frame has children. The loop ends at the innermost shape.
  while (!chain.back()->children.empty()) {
    auto next = chain.back()->children.front();
    chain.back()->children.clear();
    chain.push_back(next);
  }
}

// The background and the whole-canvas line must come before the members. As in a group, the
// picture is dropped, and both the shape and the nested group keep their offsets.
TEST(StoredDrawing, CanvasWithBackgroundAndWholeLine) {
  auto c = std::make_shared<CFIShape>();
  c->shapeType = kEl_wpc;
  c->canvasModel = std::make_shared<CT_WordprocessingCanvas>();
  c->canvasModel->bg = std::make_shared<CT_BackgroundFormatting>();
  c->canvasModel->bg->fill = Solid(0xFFFFFF);
  c->canvasModel->whole = std::make_shared<CT_WholeE2oFormatting>();
  c->canvasModel->whole->ln = std::make_shared<CT_LineProperties>();
  // Only the fill kind of the line is set. Its width was never given, so a:ln has no w attribute.
  c->canvasModel->whole->ln->fill.kind = kEl_noFill;
  auto g = GroupFrame(50, 60);
  g->children = {ShapeFrame(1, 2)};
  c->children = {ShapeFrame(100, 100), PictureFrame(), g};
  ExpectStored(*c, "<wp:wpc><wp:bg><a:solidFill><a:srgbClr val=\"FFFFFF\"></a:srgbClr></a:solidFill></wp:bg>"
                   "<wp:whole><a:ln><a:noFill></a:noFill></a:ln></wp:whole>" +
                       PlainShape("100", "100") +
                       "<wp:wgp><wp:cNvGrpSpPr></wp:cNvGrpSpPr><wp:grpSpPr><a:xfrm><a:off x=\"50\" y=\"60\"></a:off>"
                       "<a:ext cx=\"2000\" cy=\"2000\"></a:ext><a:chOff x=\"0\" y=\"0\"></a:chOff><a:chExt "
                       "cx=\"2000\" cy=\"2000\"></a:chExt></a:xfrm></wp:grpSpPr>" +
                       PlainShape("1", "2") + "</wp:wgp></wp:wpc>");
}

// Without a bg or whole record the canvas writes no element for them, not even an empty one.
TEST(StoredDrawing, CanvasWithoutFormattingHoldsOnlyItsChildren) {
  auto c = std::make_shared<CFIShape>();
  c->shapeType = kEl_wpc;
  c->canvasModel = std::make_shared<CT_WordprocessingCanvas>();
  c->children = {ShapeFrame(3, 4)};
  ExpectStored(*c, "<wp:wpc>" + PlainShape("3", "4") + "</wp:wpc>");
  // An existing record with no line in it gives an empty wp:whole. The same frame is stored a
  // second time, which shows that a canvas without members is still a valid result.
  c->canvasModel->whole = std::make_shared<CT_WholeE2oFormatting>();
  c->children.clear();
  ExpectStored(*c, "<wp:wpc><wp:whole></wp:whole></wp:wpc>");
}

// A null model must not be followed or turn the frame away: the text is the same as from a model
// with all its defaults.
TEST(StoredDrawing, FramesWithoutTheirModelAreWrittenWithTheRecordDefaults) {
  struct Row {
    std::int32_t type;
    const char* body;
  };
  const std::string shape = std::string("<wp:wsp><wp:spPr></wp:spPr>") + kDefaultBody + "</wp:wsp>";
  // SHAPE marks where the child's text goes. The first row has an empty body because the loop uses
  // the plain shape text for it directly.
  const Row rows[] = {
      {kEl_wsp, ""},
      {kEl_wgp, "<wp:wgp><wp:cNvGrpSpPr></wp:cNvGrpSpPr><wp:grpSpPr></wp:grpSpPr>SHAPE</wp:wgp>"},
      {kEl_wpc, "<wp:wpc>SHAPE</wp:wpc>"},
  };
  for (const Row& r : rows) {
    auto f = std::make_shared<CFIShape>();
    f->shapeType = r.type;
    auto child = std::make_shared<CFIShape>();
    child->shapeType = kEl_wsp;
    // Every frame gets the child, the wsp one too. Its expected text has only one wp:wsp, so the
    // children of a shape are not written.
    f->children = {child};
    std::string body = r.type == kEl_wsp ? shape : r.body;
    if (const auto at = body.find("SHAPE"); at != std::string::npos) body.replace(at, 5, shape);
    ExpectStored(*f, body);
  }
}

// The payload is filled with an earlier result first, since the point is that a refusal clears it
// and does not merely leave it alone.
TEST(StoredDrawing, OtherFramesGiveTheEmptyResult) {
  const std::int32_t kinds[] = {kEl_pic, -1, kEl_document};
  for (const std::int32_t kind : kinds) {
    auto f = PictureFrame();
    // Only the type changes, and the picture model stays in place. The decision to refuse
    // therefore rests on shapeType.
    f->shapeType = kind;
    CObject payload;
    payload.controlText = "<old/>";
    payload.controlHeader[0] = 7;
    payload.controlHeader[2] = 6;
    payload.controlHeader[3] = 1;
    static const std::uint8_t kView[] = {1, 2, 3};
    payload.controlView = {kView, 3};
    EXPECT_FALSE(SerializeDrawingForHost(*f, payload)) << kind;
    // The empty result still has a proper header with version 100 and size 16. Its length is 0 and
    // there is no text, not even the declaration or an empty root.
    EXPECT_EQ(payload.controlHeader[0], 100u);
    EXPECT_EQ(payload.controlHeader[1], 16u);
    EXPECT_EQ(payload.controlHeader[2], 0u);
    EXPECT_EQ(payload.controlHeader[3], 0u);
    EXPECT_TRUE(payload.controlText.empty());
    EXPECT_EQ(payload.controlView.data, nullptr);
    EXPECT_EQ(payload.controlView.length, 0u);
  }
}

// The old text is longer than the new document, so leftovers at the end would show up as well as
// an append in front of it.
TEST(StoredDrawing, ANewDocumentReplacesTheOneHeld) {
  auto f = ShapeFrame(1, 1);
  CObject payload;
  payload.controlText = std::string(5000, 'x');
  payload.controlHeader[2] = 5000;
  ASSERT_TRUE(SerializeDrawingForHost(*f, payload));
  // With a start position of 0, rfind can only match at the very beginning, which makes this a
  // prefix test.
  EXPECT_EQ(payload.controlText.rfind("<?xml", 0), 0u);
  EXPECT_EQ(payload.controlHeader[2], payload.controlText.size());
}

TEST(StoredDrawing, CharactersXmlCannotCarryAreEscapedInNames) {
  auto f = ShapeFrame(0, 0);
  // Puts four cases in one name: a control character, markup characters, a high surrogate with no
  // partner and an ordinary accented letter. The first and third become _x0001_ and _xd800_ with
  // four lower-case hex digits, the markup becomes entities, and U+00E9 becomes the two UTF-8
  // bytes C3 A9.
  f->shapeModel->cNvPr = NonVisual(1, std::u16string(u"a") + char16_t(0x01) + u"<&\"" + char16_t(0xD800) + u"\u00E9");
  const Stored s = Store(*f);
  ASSERT_TRUE(s.ok);
  EXPECT_NE(s.xml.find("name=\"a_x0001_&lt;&amp;&quot;_xd800_\xC3\xA9\""), std::string::npos) << s.xml;
}

// The record the host keeps: the header read back from the record body, then the document.
TEST(StoredDrawing, RecordBodyIsTheHeaderThenTheDeclaration) {
  auto f = ShapeFrame(1, 1);
  CObject payload;
  ASSERT_TRUE(SerializeDrawingForHost(*f, payload));
  // The test sets the kind itself before asking for the size, as both calls below take the payload
  // as a drawing record.
  payload.kind = objrec::kKindDrawing;
  CWpxImporter importer;
  // The size is asked for first and the buffer is made exactly that long, with the same importer,
  // payload and last argument as the write that follows.
  const std::uint32_t size = HostObjectRecordSize(importer, payload, 0);
  std::vector<std::uint8_t> record(size, 0);
  WriteHostObjectRecord(&importer, record, &payload, 0);
  // Skips the record's own header, so that the body starts with the four control words that
  // ExpectStored checks in memory.
  const std::span<const std::uint8_t> body = std::span<const std::uint8_t>(record).subspan(objrec::kV0HeaderSize);
  const ControlDataHeader h = ControlDataHeader::Read(body, kBadData);
  EXPECT_EQ(h.version, 100u);
  EXPECT_EQ(h.headerSize, 16u);
  EXPECT_EQ(h.length, payload.controlText.size());
  EXPECT_EQ(h.reserved, 0u);
  const auto data = h.Data(body);
  EXPECT_EQ(std::string(data.begin(), data.end()), payload.controlText);
  EXPECT_EQ(data[0], '<') << "no byte-order mark";
  EXPECT_EQ(data[data.size() - 1], '>') << "no terminating NUL";
}

// Every golden document, checked by an XML reader of its own.
class StoredDrawingXmllint : public ::testing::Test {
protected:
  // A missing program gives a non-zero status, and the test is then skipped instead of failing.
  // Skipping in SetUp also keeps the test body from running.
  void SetUp() override {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  }
};

// What the command printed on its standard output, "<failed>" added when it failed.
std::string RunCommand(const std::string& command, const std::filesystem::path& output) {
  // Diagnostics go to the same file as the normal output, so a failing command returns its
  // messages followed by "<failed>". Trailing newlines are removed below, which lets a printed "1"
  // be compared without its line end.
  const bool ran = std::system((command + " >'" + output.string() + "' 2>&1").c_str()) == 0;
  std::ifstream in(output, std::ios::binary);
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return ran ? out : out + "<failed>";
}

// Takes one frame of each storable kind, with a custom geometry beside the rectangle, so that
// correctness of the XML does not rest on the golden strings alone.
TEST_F(StoredDrawingXmllint, EachDocumentIsWellFormedWithOneBodyUnderAStrictRoot) {
  std::vector<std::shared_ptr<CFIShape>> frames;
  frames.push_back(ShapeFrame(10, 10));
  auto custom = ShapeFrame(0, 0);
  // No custGeom record is set, so this also covers the empty path list. The name brings in a
  // control character and all five XML markup characters.
  custom->shapeModel->spPr.geometry = kEl_custGeom;
  custom->shapeModel->cNvPr = NonVisual(1, std::u16string(u"x") + char16_t(0x02) + u"&<>\"'");
  frames.push_back(custom);
  auto group = GroupFrame(1, 1);
  auto inner = GroupFrame(2, 2);
  inner->children = {ShapeFrame(3, 3)};
  group->children = {ShapeFrame(1, 1), PictureFrame(), inner};
  frames.push_back(group);
  auto canvas = std::make_shared<CFIShape>();
  canvas->shapeType = kEl_wpc;
  canvas->canvasModel = std::make_shared<CT_WordprocessingCanvas>();
  canvas->canvasModel->bg = std::make_shared<CT_BackgroundFormatting>();
  canvas->canvasModel->bg->fill = Solid(0x00FF00, 20000);
  canvas->children = {ShapeFrame(5, 5)};
  frames.push_back(canvas);
  const auto dir = std::filesystem::temp_directory_path() /
                   ("stored-drawing-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "document.xml";
  const auto output = dir / "output.txt";
  // Elements are matched by local name and namespace URI because the expression has no prefixes
  // bound. It contains single quotes, which is why the command below puts it in double quotes.
  const std::string xpath =
      "count(/*[local-name()='document' and namespace-uri()='http://purl.oclc.org/ooxml/wordprocessingml/main']"
      "/*[namespace-uri()='http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing' and "
      "(local-name()='wsp' or local-name()='wgp' or local-name()='wpc')])";
  for (const auto& f : frames) {
    CObject payload;
    ASSERT_TRUE(SerializeDrawingForHost(*f, payload));
    {
      // The inner block closes the stream before xmllint starts. Without it, part of the document
      // could still be in the buffer when the file is read.
      std::ofstream out(path, std::ios::binary);
      out << payload.controlText;
    }
    // With --noout a well-formed document prints nothing, so the empty string stands for both
    // success and silence.
    EXPECT_EQ(RunCommand("xmllint --noout '" + path.string() + "'", output), "") << payload.controlText;
    EXPECT_EQ(RunCommand("xmllint --xpath \"" + xpath + "\" '" + path.string() + "'", output), "1")
        << payload.controlText;
    // The count before this one looks for a body with the right name and namespace. This one
    // counts all elements directly below the root, so together they prove that the body is there
    // and has no sibling.
    EXPECT_EQ(RunCommand("xmllint --xpath 'count(/*/*)' '" + path.string() + "'", output), "1") << payload.controlText;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ql

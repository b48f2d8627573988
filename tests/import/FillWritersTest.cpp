// FillWritersTest.cpp - colours, fills, gradients, patterns and lines as the stored drawing
// writes them, and a fill read from markup, reduced onto its frame and written back.
#include "import/drawing/FillWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "HandlerWalk.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/DrawingNodes.h"
#include "import/drawing/FillReaders.h"
#include "import/drawing/FrameFills.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "parsers/Serializer.h"

namespace ql {
namespace {

using namespace ooxml;

// What the writer appends inside a bare element, as ASCII text.
template <class Write>
std::string Written(Write&& write) {
  // The tree is built under a throwaway root "r" with no prefix and owned by the unique_ptr, so
  // the nodes a writer appends go away with it.
  std::unique_ptr<Parsers::Element> root(Parsers::Document::createPrefixedElement(u"r", u""));
  write(*root);
  std::u16string text;
  Parsers::serializeTree(*root, text);
  // Narrowing unit by unit keeps the text intact only while it is ASCII, which holds for the names
  // and values these tests write.
  std::string out(text.begin(), text.end());
  EXPECT_EQ(out.substr(0, 3), "<r>");
  // Strips "<r>" (3 characters) and "</r>" (4), so an untouched root, "<r></r>", gives an empty
  // string. The length test keeps the unsigned subtraction from wrapping on shorter output, which
  // is then returned whole.
  return out.size() >= 7 ? out.substr(3, out.size() - 7) : out;
}

// Builds an sRGB colour as if it had been read. Red sits in the low byte of the colorref, so
// 0x996633 is written as "336699" and 0x0000FF as "FF0000". The default alpha of -1 stands for no
// alpha and produces no alpha child.
ColorRecord Colour(std::uint32_t colorref, std::int32_t alpha = -1) {
  ColorRecord c;
  c.kind = kEl_srgbClr;
  c.color = colorref;
  c.alpha = alpha;
  return c;
}

struct ColourCase {
  const char* name;
  std::uint32_t color;
  std::int32_t alpha;
  const char* xml;
};
// Alpha counts in thousandths of a percent and is written only from 0 to 99999: 0 is kept as full
// transparency, while 100000, 100001 and -5 leave the child out. An unset colour suppresses the
// whole element, even with an alpha of 50000 beside it, whereas black (0x000000) is an ordinary
// colour.
constexpr ColourCase kColours[] = {
    {"BytesInRedGreenBlueOrderWithHalfAlpha", 0x996633, 50000,
     "<a:srgbClr val=\"336699\"><a:alpha val=\"50000\"></a:alpha></a:srgbClr>"},
    {"UpperCaseHex", 0xABCDEF, -1, "<a:srgbClr val=\"EFCDAB\"></a:srgbClr>"},
    {"BlackIsAColour", 0x000000, -1, "<a:srgbClr val=\"000000\"></a:srgbClr>"},
    {"OpaqueWritesNoAlpha", 0x0000FF, 100000, "<a:srgbClr val=\"FF0000\"></a:srgbClr>"},
    {"AlphaJustBelowOpaque", 0x0000FF, 99999, "<a:srgbClr val=\"FF0000\"><a:alpha val=\"99999\"></a:alpha></a:srgbClr>"},
    {"TransparentAlphaZero", 0x0000FF, 0, "<a:srgbClr val=\"FF0000\"><a:alpha val=\"0\"></a:alpha></a:srgbClr>"},
    {"AlphaAboveOpaqueWritesNone", 0x0000FF, 100001, "<a:srgbClr val=\"FF0000\"></a:srgbClr>"},
    {"NegativeAlphaWritesNone", 0x0000FF, -5, "<a:srgbClr val=\"FF0000\"></a:srgbClr>"},
    {"UnsetColourWritesNothing", kColorUnset, 50000, ""},
};
class WriteColorRows : public ::testing::TestWithParam<ColourCase> {};
TEST_P(WriteColorRows, Writes) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(Written([&](Parsers::Element& e) { WriteColor(Colour(c.color, c.alpha), e); }), c.xml);
}
// The row's name becomes the test's name, so names in the table must be unique and made of
// letters, digits or underscores for GoogleTest to accept them.
INSTANTIATE_TEST_SUITE_P(Rows, WriteColorRows, ::testing::ValuesIn(kColours),
                         [](const auto& i) { return std::string(i.param.name); });

// Sets only the kind and leaves the record pointers null, which lets a row check that a kind
// without its record is still handled.
EG_FillProperties Fill(std::int32_t kind) {
  EG_FillProperties f;
  f.kind = kind;
  return f;
}

TEST(WriteFill, EachKind) {
  struct Row {
    const char* name;
    EG_FillProperties fill;
    const char* xml;
  };
  EG_FillProperties solid = Fill(kEl_solidFill);
  solid.solid = std::make_shared<CT_SolidColorFillProperties>();
  solid.solid->color = Colour(0x996633, 50000);
  // Here the record exists but its colour keeps its default. The expected result equals that of
  // the row with no record at all: an empty a:solidFill element, since the kind alone decides that
  // the element is written.
  EG_FillProperties solidUnset = Fill(kEl_solidFill);
  solidUnset.solid = std::make_shared<CT_SolidColorFillProperties>();
  EG_FillProperties pattern = Fill(kEl_pattFill);
  pattern.patt = std::make_shared<CT_PatternFillProperties>();
  pattern.patt->prst = kPrstPatt_cross;
  // Only the foreground is given; bgClr stays at its defaults, so no a:bgClr element may appear
  // after a:fgClr.
  pattern.patt->fgClr = Colour(0x0000FF);
  EG_FillProperties picture = Fill(kEl_blipFill);
  picture.blip = std::make_shared<CT_BlipFillProperties>();
  // Kinds without stored markup append nothing at all: a picture fill, the unset kind -1, and
  // kEl_ln, which is an element id but not that of a fill.
  const Row rows[] = {
      {"Solid", solid, "<a:solidFill><a:srgbClr val=\"336699\"><a:alpha val=\"50000\"></a:alpha></a:srgbClr></a:solidFill>"},
      {"SolidWithUnsetColourIsEmpty", solidUnset, "<a:solidFill></a:solidFill>"},
      {"SolidWithoutRecordIsEmpty", Fill(kEl_solidFill), "<a:solidFill></a:solidFill>"},
      {"NoFill", Fill(kEl_noFill), "<a:noFill></a:noFill>"},
      {"GroupFill", Fill(kEl_grpFill), "<a:grpFill></a:grpFill>"},
      {"PatternForegroundOnly", pattern, "<a:pattFill prst=\"cross\"><a:fgClr><a:srgbClr val=\"FF0000\"></a:srgbClr></a:fgClr></a:pattFill>"},
      {"PictureIsNotStored", picture, ""},
      {"Unset", Fill(-1), ""},
      {"NotAFillKind", Fill(kEl_ln), ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(Written([&](Parsers::Element& e) { WriteFill(r.fill, e); }), r.xml) << r.name;
}

TEST(WritePatternFill, NamesAtBothEndsAndOutsideTheTable) {
  struct Row {
    std::int32_t prst;
    const char* xml;
  };
  // Rows 0 and count - 1 are the first and last names of the table; -1 and count lie just outside
  // it on either side. An index outside the table drops the prst attribute but keeps the element
  // and its children.
  const Row rows[] = {
      {0, "prst=\"cross\""},
      {static_cast<std::int32_t>(kPresetPatternNamesCount) - 1, "prst=\"zigZag\""},
      {-1, ""},
      {static_cast<std::int32_t>(kPresetPatternNamesCount), ""},
  };
  for (const Row& r : rows) {
    CT_PatternFillProperties p;
    p.prst = r.prst;
    // Colour() sets the kind, and the next line then removes only the colour value. The remaining
    // kind is what makes the writer emit a:bgClr, in contrast to a background left at its
    // defaults, which gives no element.
    p.bgClr = Colour(0xFFFFFF);
    p.bgClr.color = kColorUnset;  // read, but without a colour: the element stays empty
    const std::string attrs = *r.xml ? std::string(" ") + r.xml : "";
    // dnode::A appends the a:pattFill element and returns it; WritePatternFill then adds just the
    // attribute and children to that element. The gradient and line tests call their writers the
    // same way.
    EXPECT_EQ(Written([&](Parsers::Element& e) { WritePatternFill(p, *dnode::A(e, kEl_pattFill)); }),
              "<a:pattFill" + attrs + "><a:bgClr></a:bgClr></a:pattFill>")
        << r.prst;
  }
}

// Makes a stop whose two parts can be missing independently: kUnsetPosition leaves out the pos
// attribute, and kColorUnset leaves the a:gs element without a colour child.
std::shared_ptr<CT_GradientStop> Stop(std::uint32_t pos, std::uint32_t colorref) {
  auto s = std::make_shared<CT_GradientStop>();
  s->pos = pos;
  s->color = Colour(colorref);
  return s;
}

TEST(WriteGradientFill, AttributesStopsShadeAndTile) {
  struct Row {
    const char* name;
    // flip is an index into the flip names, where 2 is "xy" and 3 is "y", and -1 writes no
    // attribute. rotWithShape is written as a flag: 0 stays "0" and 7 becomes "1".
    std::int32_t flip, rotWithShape;
    // The element id of the shade, kEl_lin or kEl_path, or -1 for a gradient without a shade
    // record.
    std::int32_t shade;
    std::uint32_t ang;
    std::int32_t scaled, path;
    CT_RelativeRect rect;  // fillToRect of a path shade, else tileRect
    const char* xml;
  };
  constexpr std::int32_t U = kUnset32;
  // Rectangle values run left, top, right, bottom, so {50000, U, 0, U} writes only l and r.
  // Negative edges are treated differently by the two rectangles: {-1, U, -7, U} as fillToRect
  // leaves no element at all, while a tileRect edge of -1 is written as it stands.
  const Row rows[] = {
      {"LinearWithAllValues", 2, 1, kEl_lin, 5400000, 1, -1, {U, U, U, U},
       "<a:gradFill flip=\"xy\" rotWithShape=\"1\">STOPS<a:lin ang=\"5400000\" scaled=\"1\"></a:lin></a:gradFill>"},
      {"RotWithShapeZeroAndScaledZero", -1, 0, kEl_lin, kUnsetU32, 0, -1, {U, U, U, U},
       "<a:gradFill rotWithShape=\"0\">STOPS<a:lin scaled=\"0\"></a:lin></a:gradFill>"},
      {"RotWithShapeAboveOneIsOne", 3, 7, -1, kUnsetU32, U, -1, {U, U, U, U},
       "<a:gradFill flip=\"y\" rotWithShape=\"1\">STOPS</a:gradFill>"},
      {"PathWithPartOfItsRectangle", -1, U, kEl_path, kUnsetU32, U, 0, {50000, U, 0, U},
       "<a:gradFill>STOPS<a:path path=\"circle\"><a:fillToRect l=\"50000\" r=\"0\"></a:fillToRect></a:path></a:gradFill>"},
      {"PathWithAllNegativeRectangle", -1, U, kEl_path, kUnsetU32, U, 2, {-1, U, -7, U},
       "<a:gradFill>STOPS<a:path path=\"shape\"></a:path></a:gradFill>"},
      {"TileRectWithANegativeValueKept", -1, U, -1, kUnsetU32, U, -1, {-1, 0, U, U},
       "<a:gradFill>STOPS<a:tileRect l=\"-1\" t=\"0\"></a:tileRect></a:gradFill>"},
  };
  // Four stops go in and three come out: the null entry is skipped, the second stop has no pos,
  // and the last has a position but no colour. The same list serves all the rows through the STOPS
  // placeholder.
  const std::string stops =
      "<a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"></a:srgbClr></a:gs>"
      "<a:gs><a:srgbClr val=\"0000FF\"></a:srgbClr></a:gs><a:gs pos=\"100000\"></a:gs></a:gsLst>";
  for (const Row& r : rows) {
    CT_GradientFillProperties g;
    g.flip = r.flip;
    g.rotWithShape = r.rotWithShape;
    g.gsLst = std::make_shared<CT_GradientStopList>();
    g.gsLst->stops = {Stop(0, 0x0000FF), Stop(kUnsetPosition, 0xFF0000), nullptr, Stop(100000, kColorUnset)};
    // Element ids are not negative, so -1 alone selects the branch without a shade. The row's
    // single rectangle then goes to tileRect instead of fillToRect.
    if (r.shade >= 0) {
      g.shade = std::make_shared<EG_ShadeProperties>();
      g.shade->shade = r.shade;
      g.shade->ang = r.ang;
      g.shade->scaled = r.scaled;
      g.shade->path = r.path;
      g.shade->fillToRect = r.rect;
    } else {
      g.tileRect = r.rect;
    }
    std::string expected = r.xml;
    // The placeholder is 5 characters long and must occur in each row's text; if it were missing,
    // find would return npos and replace would throw out_of_range.
    expected.replace(expected.find("STOPS"), 5, stops);
    EXPECT_EQ(Written([&](Parsers::Element& e) { WriteGradientFill(g, *dnode::A(e, kEl_gradFill)); }), expected)
        << r.name;
  }
}

// A null stop list writes no a:gsLst, while a list that exists but holds no stops writes an empty
// one, so the writer keeps the two states apart.
TEST(WriteGradientFill, WithoutStopListOrShadeWritesNeither) {
  CT_GradientFillProperties g;
  EXPECT_EQ(Written([&](Parsers::Element& e) { WriteGradientFill(g, *dnode::A(e, kEl_gradFill)); }),
            "<a:gradFill></a:gradFill>");
  g.gsLst = std::make_shared<CT_GradientStopList>();
  EXPECT_EQ(Written([&](Parsers::Element& e) { WriteGradientFill(g, *dnode::A(e, kEl_gradFill)); }),
            "<a:gradFill><a:gsLst></a:gsLst></a:gradFill>");
}

TEST(WriteLine, AttributesFillDashJoinAndEnds) {
  struct Row {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each changes only
    // the properties its row is about, starting from a line with default values.
    void (*setUp)(CT_LineProperties&);
    const char* xml;
  };
  const Row rows[] = {
      {"DefaultsWriteNothing", [](CT_LineProperties&) {}, "<a:ln></a:ln>"},
      {"WidthZeroAndNames",
       [](CT_LineProperties& l) {
         // Zero is a real width and is written, unlike the -1 of the next row. The expected
         // attributes stand in the order algn, cap, cmpd, w, whatever the order of these
         // assignments.
         l.w = 0;
         l.cap = 1;
         l.cmpd = 4;
         l.algn = 1;
       },
       "<a:ln algn=\"in\" cap=\"rnd\" cmpd=\"tri\" w=\"0\"></a:ln>"},
      {"NegativeWidthAndRowsOutsideTheirTables",
       [](CT_LineProperties& l) {
         // A negative width and indexes past the end of the cap and compound tables each drop
         // their own attribute; the a:ln element itself remains.
         l.w = -1;
         l.cap = 3;
         l.cmpd = 99;
       },
       "<a:ln></a:ln>"},
      {"SolidFillPresetDashRoundJoin",
       [](CT_LineProperties& l) {
         l.w = 12700;
         l.fill.kind = kEl_solidFill;
         l.fill.solid = std::make_shared<CT_SolidColorFillProperties>();
         l.fill.solid->color = Colour(0x000000);
         l.dash = kEl_prstDash;
         l.prstDash = kPrstDash_sysDot;
         l.join = kEl_round;
       },
       "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"></a:srgbClr></a:solidFill>"
       "<a:prstDash val=\"sysDot\"></a:prstDash><a:round></a:round></a:ln>"},
      {"NoFillCustomDashMiterWithLimit",
       [](CT_LineProperties& l) {
         l.fill.kind = kEl_noFill;
         l.dash = kEl_custDash;
         l.custDash = std::make_shared<CT_DashStopList>();
         // Each pair is dash length then space length, written as d and sp. A space of 0 is still
         // written.
         l.custDash->stops = {{800000, 300000}, {100000, 0}};
         l.join = kEl_miter;
         l.miterLim = 800000;
       },
       "<a:ln><a:noFill></a:noFill><a:custDash><a:ds d=\"800000\" sp=\"300000\"></a:ds><a:ds d=\"100000\" sp=\"0\"></a:ds>"
       "</a:custDash><a:miter lim=\"800000\"></a:miter></a:ln>"},
      {"PresetDashWithoutValueMiterWithoutLimitBevelNotWritten",
       [](CT_LineProperties& l) {
         // The value of the dash and the limit of the miter stay unset, so both elements appear
         // without attributes: the kind decides on the element, the value only on the attribute.
         l.dash = kEl_prstDash;
         l.join = kEl_miter;
       },
       "<a:ln><a:prstDash></a:prstDash><a:miter></a:miter></a:ln>"},
      {"GradientAndPatternFillsOfALine",
       [](CT_LineProperties& l) {
         l.fill.kind = kEl_gradFill;
         l.fill.grad = std::make_shared<CT_GradientFillProperties>();
         // Index 0 names the flip "none" and is written, which differs from the -1 of the gradient
         // rows that writes no attribute.
         l.fill.grad->flip = 0;
         l.join = kEl_bevel;
       },
       "<a:ln><a:gradFill flip=\"none\"></a:gradFill><a:bevel></a:bevel></a:ln>"},
      {"HeadNoneIsNotWrittenTailIs",
       [](CT_LineProperties& l) {
         // An end of type none is left out together with its width, so the w set on the next line
         // does not bring the element back.
         l.headEnd.type = kLineEnd_none;
         l.headEnd.w = 0;
         // Indexes 5, 2 and 0 come out as "triangle", "sm" and "lg"; length and width are looked
         // up apart from the type.
         l.tailEnd.type = 5;
         l.tailEnd.w = 2;
         l.tailEnd.len = 0;
       },
       "<a:ln><a:tailEnd len=\"lg\" type=\"triangle\" w=\"sm\"></a:tailEnd></a:ln>"},
      {"EndsWithOnlyTheirType",
       [](CT_LineProperties& l) {
         // Type 0 is a real end, "arrow", so an unset type cannot be represented by zero.
         l.headEnd.type = 0;
         l.tailEnd.type = 3;
       },
       "<a:ln><a:headEnd type=\"arrow\"></a:headEnd><a:tailEnd type=\"oval\"></a:tailEnd></a:ln>"},
      {"UnsetEndTypeWritesNoEnd",
       [](CT_LineProperties& l) {
         // Width and length alone do not make an end: without a type, neither a:headEnd nor its
         // attributes are written.
         l.headEnd.w = 1;
         l.headEnd.len = 1;
       },
       "<a:ln></a:ln>"},
  };
  for (const Row& r : rows) {
    CT_LineProperties line;
    r.setUp(line);
    EXPECT_EQ(Written([&](Parsers::Element& e) { WriteLine(line, *dnode::A(e, kEl_ln)); }), r.xml) << r.name;
  }
}

// A fill read from markup and reduced onto its frame is stored as the solid colour the frame
// shows: the frame's 0x8000 is the stored alpha 50000; a gradient its average without stops.
struct ReadReduceWrite : testing::Test {
  ReadReduceWrite() {
    importer.m_drawingFrame = &frame;
    // The pattern row has no background colour and ends up with this default: 0x123456 is stored
    // as "563412", its bytes in red, green, blue order.
    importer.m_defaultDrawingColor = 0x123456;
  }
  CWpxImporter importer;
  CFIShape frame;
};

// The handler pushed during the walk captures nothing, so it reaches the test's local fill through
// this pointer. It must be set before WalkFragment runs, and it is stale once that row's fill goes
// out of scope.
EG_FillProperties* s_fill = nullptr;

TEST_F(ReadReduceWrite, StoredAsTheFrameShowsIt) {
  struct Row {
    const char* element;
    std::uint32_t frameAlpha;
    const char* stored;
  };
  // The gradient shows the averaging: red and blue give (255 + 0) / 2 = 127 in both channels, so
  // "7F007F". Its frame alpha stays 0x10000, fully opaque, and no alpha child is stored. A fill of
  // kind none passes through unchanged.
  const Row rows[] = {
      {"<a:solidFill><a:srgbClr val=\"336699\"><a:alpha val=\"50000\"/></a:srgbClr></a:solidFill>", 0x8000,
       "<a:solidFill><a:srgbClr val=\"336699\"><a:alpha val=\"50000\"></a:alpha></a:srgbClr></a:solidFill>"},
      {"<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
       "<a:gs pos=\"100000\"><a:srgbClr val=\"0000FF\"/></a:gs></a:gsLst></a:gradFill>",
       0x10000, "<a:solidFill><a:srgbClr val=\"7F007F\"></a:srgbClr></a:solidFill>"},
      {"<a:pattFill prst=\"pct50\"><a:fgClr><a:srgbClr val=\"FF0000\"/></a:fgClr></a:pattFill>", 0x10000,
       "<a:solidFill><a:srgbClr val=\"563412\"></a:srgbClr></a:solidFill>"},
      {"<a:noFill/>", 0x10000, "<a:noFill></a:noFill>"},
  };
  for (const Row& r : rows) {
    EG_FillProperties fill;
    s_fill = &fill;
    // The wrapper element declares the a prefix so that the fragment's names resolve to DrawingML.
    test::WalkFragment(importer,
                       std::string("<a:x xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">") + r.element +
                           "</a:x>",
                       [](CWpxImporter& i) {
                         PushHandler(i, [](CWpxImporter& j) { ReadFillProperties(j, *s_fill); }, RestoreHandler);
                       });
    // The frame is shared by all rows, so its alpha goes back to opaque first; otherwise the
    // 0x8000 of the solid row would carry over into the next one.
    frame.alpha = 0x10000;
    // Besides setting the frame, this reduces the fill record itself, and the WriteFill below
    // stores that reduced record. Writing before this call would store the gradient or pattern as
    // read.
    ApplyFillToFrame(importer, fill);
    EXPECT_EQ(frame.alpha, r.frameAlpha) << r.element;
    EXPECT_EQ(Written([&](Parsers::Element& e) { WriteFill(fill, e); }), r.stored) << r.element;
  }
}

}  // namespace
}  // namespace ql

// FrameFillsTest.cpp - fills and lines reduced onto a frame, and the records rewritten to
// what the frame got.
#include "import/drawing/FrameFills.h"

#include <gtest/gtest.h>

#include <vector>

#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "ooxml/NameTables.h"

namespace ql {
namespace {

using ooxml::CT_LineProperties;
using ooxml::EG_FillProperties;

// Checks that a fill or line record is reduced to one colour, an opacity and a width on the frame,
// and that the same record is rewritten in place to match. The fixture ties an importer to a frame
// through a pointer; the helpers build records, and the tests pass them to ApplyFillToFrame or
// ApplyLineToFrame and then look at both the frame and the record. Colours hold red in the lowest
// byte, so 0x0000FF is red and 0xFF0000 is blue. Without a frame both calls leave the record
// alone.
constexpr std::uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kDefault = 0x123456;

struct FrameFixture : testing::Test {
  // The importer keeps the address of the frame, so a test that wants a fresh frame assigns a new
  // value to the member and the pointer stays valid.
  FrameFixture() {
    importer.m_drawingFrame = &frame;
    importer.m_defaultDrawingColor = kDefault;
  }
  CWpxImporter importer;
  CFIShape frame;
};

// Alpha counts thousandths of a percent, so 100000 is opaque; -1 leaves it unset, which the fill
// rows expect to count as opaque too.
std::shared_ptr<ooxml::CT_SolidColorFillProperties> Solid(std::uint32_t rgb, std::int32_t alpha = -1) {
  auto solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
  solid->color.color = rgb;
  solid->color.alpha = alpha;
  return solid;
}

// Each pair is a position in thousandths of a percent, from 0 to 100000, and a colour.
std::shared_ptr<ooxml::CT_GradientFillProperties> Gradient(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& stops) {
  auto fill = std::make_shared<ooxml::CT_GradientFillProperties>();
  fill->gsLst = std::make_shared<ooxml::CT_GradientStopList>();
  for (const auto& [pos, rgb] : stops) {
    auto stop = std::make_shared<ooxml::CT_GradientStop>();
    stop->pos = pos;
    stop->color.color = rgb;
    fill->gsLst->stops.push_back(stop);
  }
  return fill;
}

// The alpha of the frame is a fraction of 0x10000, not of 100000: 50000 in the record becomes
// 0x8000 here.
struct FillRow {
  const char* name;
  EG_FillProperties fill;
  bool hasFill;
  std::uint32_t color;
  std::uint32_t alpha;
};

// Sets the kind only and attaches no record, which gives the rows that name a fill without
// describing it.
EG_FillProperties Fill(std::int32_t kind) {
  EG_FillProperties fill;
  fill.kind = kind;
  return fill;
}
EG_FillProperties SolidFill(std::uint32_t rgb, std::int32_t alpha = -1) {
  EG_FillProperties fill = Fill(kEl_solidFill);
  fill.solid = Solid(rgb, alpha);
  return fill;
}
EG_FillProperties GradientFill(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& stops) {
  EG_FillProperties fill = Fill(kEl_gradFill);
  fill.grad = Gradient(stops);
  return fill;
}

// The gradient record exists but its stop list is null. That differs from Fill(kEl_gradFill),
// which has no gradient record: this one averages to grey, the other takes the default colour.
EG_FillProperties GradientWithoutStops() {
  EG_FillProperties fill = Fill(kEl_gradFill);
  fill.grad = std::make_shared<ooxml::CT_GradientFillProperties>();
  return fill;
}

TEST_F(FrameFixture, FillsBecomeOneColourWithAnOpacity) {
  // Averages are cut down, not rounded: red to blue gives 127.5 per channel and so 0x7F. The
  // single red stop at 40 % fits red up to there and then a run to white: green is 0.6 * 127.5 =
  // 76.5, so 0x4C, while red stays 0xFF.
  const FillRow rows[] = {
      {"solid", SolidFill(kRed), true, kRed, 0x10000},
      {"half transparent", SolidFill(kRed, 50000), true, kRed, 0x8000},
      {"alpha beyond 100 %", SolidFill(kRed, 100001), true, kRed, 0x10000},
      {"unset colour", SolidFill(kColorUnset), true, kDefault, 0x10000},
      {"red to blue averages", GradientFill({{0, kRed}, {100000, kBlue}}), true, 0x7F007F, 0x10000},
      {"one red stop completed with white", GradientFill({{40000, kRed}}), true, 0x4C4CFF, 0x10000},
      {"gradient without stops runs black to white", GradientWithoutStops(), true, 0x7F7F7F, 0x10000},
      {"gradient kind without its record", Fill(kEl_gradFill), true, kDefault, 0x10000},
      {"pattern", Fill(kEl_pattFill), true, kDefault, 0x10000},
      {"picture", Fill(kEl_blipFill), true, kDefault, 0x10000},
      {"group", Fill(kEl_grpFill), true, kDefault, 0x10000},
  };
  for (const FillRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The flags and colours of the previous row would otherwise remain and could hide a value that
    // was not written.
    frame = CFIShape();
    // The call rewrites its argument, so it gets a copy and the table stays as declared.
    EG_FillProperties fill = row.fill;
    ApplyFillToFrame(importer, fill);
    EXPECT_EQ((frame.flags & CFIShape::kHasFill) != 0, row.hasFill);
    EXPECT_EQ(frame.fillColor, row.color);
    EXPECT_EQ(frame.alpha, row.alpha);
    // What the host is given is the solid fill the frame got.
    EXPECT_EQ(fill.kind, kEl_solidFill);
    // Must stop the test when the record is missing, because the next line dereferences it.
    ASSERT_TRUE(fill.solid);
    EXPECT_EQ(fill.solid->color.color, row.color);
    EXPECT_FALSE(fill.grad);
  }
}

// Colours lose their fraction when averaged, but the opacity must not: two opaque stops have to
// give 100000 and not 99999.
TEST_F(FrameFixture, TwoOpaqueStopsAverageToExactlyOpaque) {
  EG_FillProperties fill = GradientFill({{0, kRed}, {100000, kBlue}});
  ApplyFillToFrame(importer, fill);
  EXPECT_EQ(fill.solid->color.alpha, 100000);
}

TEST_F(FrameFixture, NoFillClearsTheFrameFlag) {
  // A kind of -1, where no fill is chosen, must end up the same as an explicit kEl_noFill. The
  // cast gives both list elements one type, which the deduction of the braced list needs.
  for (std::int32_t kind : {-1, static_cast<std::int32_t>(kEl_noFill)}) {
    frame = CFIShape();
    EG_FillProperties fill = Fill(kind);
    ApplyFillToFrame(importer, fill);
    EXPECT_EQ(frame.flags & CFIShape::kHasFill, 0u);
    EXPECT_EQ(fill.kind, kEl_noFill);
    EXPECT_EQ(frame.fillColor, 0x80000000u);
  }
}

// The width reaches the frame even though no line is drawn: 25400 EMU / 635 EMU per twip = 40.
TEST_F(FrameFixture, ALineWithAWidthAndNoFillIsNoLine) {
  CT_LineProperties line;
  line.w = 25400;
  ApplyLineToFrame(importer, line);
  EXPECT_EQ(frame.flags & CFIShape::kHasLine, 0u);
  EXPECT_EQ(line.fill.kind, kEl_noFill);
  EXPECT_EQ(frame.lineWidth, 40u);
}

TEST_F(FrameFixture, LinesGetTheirDefaults) {
  CT_LineProperties line;
  line.fill.kind = kEl_solidFill;
  // An alpha of 250000 lies beyond 100 % and is expected back as 100000, while the unset colour
  // takes the importer's default.
  line.fill.solid = Solid(kColorUnset, 250000);
  ApplyLineToFrame(importer, line);
  EXPECT_NE(frame.flags & CFIShape::kHasLine, 0u);
  EXPECT_EQ(frame.lineColor, kDefault);
  EXPECT_EQ(frame.lineWidth, 15u);
  EXPECT_EQ(frame.lineStyle, 0u);
  EXPECT_EQ(line.fill.solid->color.alpha, 100000);
  // The default width is written back to the record in EMU and to the frame in twips: 9525 / 635 =
  // 15.
  EXPECT_EQ(line.w, 9525);
  EXPECT_EQ(line.dash, kEl_prstDash);
  EXPECT_EQ(line.prstDash, 6);  // solid
  EXPECT_EQ(line.join, kEl_round);
  EXPECT_EQ(line.headEnd.type, 2);  // none
  EXPECT_EQ(line.tailEnd.w, 1);  // med
  EXPECT_EQ(line.tailEnd.len, 1);
  EXPECT_EQ(line.cap, 0);  // flat
  EXPECT_EQ(line.algn, 0);  // ctr
  EXPECT_EQ(line.cmpd, 1);  // sng
}

TEST_F(FrameFixture, LineDetailsThatAreSetStay) {
  // The first group of values goes into the record and the Out group is expected back. -1 and
  // kUnsetU32 mean unset, so a miter limit of 0 counts as given and stays, while an unset one
  // becomes 800000 for a miter join only.
  struct Row {
    const char* name;
    std::int32_t dash, prstDash, join;
    std::uint32_t lim;
    std::int32_t dashOut, prstDashOut, joinOut;
    std::uint32_t limOut;
  };
  const Row rows[] = {
      {"miter without limit", -1, -1, kEl_miter, ooxml::kUnsetU32, kEl_prstDash, 6, kEl_miter, 800000},
      {"miter with limit", -1, -1, kEl_miter, 0, kEl_prstDash, 6, kEl_miter, 0},
      {"bevel", kEl_prstDash, 2, kEl_bevel, ooxml::kUnsetU32, kEl_prstDash, 2, kEl_bevel, ooxml::kUnsetU32},
      {"preset dash without value", kEl_prstDash, -1, kEl_round, ooxml::kUnsetU32, kEl_prstDash, 6, kEl_round,
       ooxml::kUnsetU32},
      {"custom dash stays", kEl_custDash, -1, -1, ooxml::kUnsetU32, kEl_custDash, -1, kEl_round, ooxml::kUnsetU32},
  };
  // These lines have no fill, so the details are completed even for a line that is not drawn. The
  // frame is not reset between rows because only the record is checked.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CT_LineProperties line;
    line.dash = row.dash;
    line.prstDash = row.prstDash;
    line.join = row.join;
    line.miterLim = row.lim;
    ApplyLineToFrame(importer, line);
    EXPECT_EQ(line.dash, row.dashOut);
    EXPECT_EQ(line.prstDash, row.prstDashOut);
    EXPECT_EQ(line.join, row.joinOut);
    EXPECT_EQ(line.miterLim, row.limOut);
  }
}

TEST_F(FrameFixture, LineColourWidthAndStyle) {
  struct Row {
    const char* name;
    ooxml::LineFillProperties fill;
    std::int32_t w, cmpd;
    std::uint32_t color, width, style;
  };
  ooxml::LineFillProperties red;
  red.kind = kEl_solidFill;
  red.solid = Solid(kRed);
  ooxml::LineFillProperties gradient;
  gradient.kind = kEl_gradFill;
  gradient.grad = Gradient({{0, kRed}, {100000, kBlue}});
  ooxml::LineFillProperties pattern;
  pattern.kind = kEl_pattFill;
  // Widths round to the nearest twip of 635 EMU: 318 is just over half and gives 1, 317 is just
  // under and gives 0. The style is not simply a copy of cmpd: unset gives 0, 0 gives 1, and 2 to
  // 4 stay as they are.
  const Row rows[] = {
      {"solid", red, 12700, -1, kRed, 20, 0},
      {"rounded to the nearest twip", red, 318, 0, kRed, 1, 1},
      {"below half a twip", red, 317, 2, kRed, 0, 2},
      {"gradient averages", gradient, 9525, 3, 0x7F007F, 15, 3},
      {"pattern takes the default colour", pattern, 20116800, 4, kDefault, 31680, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    frame = CFIShape();
    CT_LineProperties line;
    line.fill = row.fill;
    line.w = row.w;
    line.cmpd = row.cmpd;
    ApplyLineToFrame(importer, line);
    EXPECT_EQ(frame.lineColor, row.color);
    EXPECT_EQ(frame.lineWidth, row.width);
    EXPECT_EQ(frame.lineStyle, row.style);
    EXPECT_EQ(line.fill.kind, kEl_solidFill);
    EXPECT_FALSE(line.fill.grad);
  }
}

// The gradient keeps its kind and the line its unset width. LineColor answers kColorUnset both for
// a null line and for a real one.
TEST_F(FrameFixture, WithoutAFrameNothingChanges) {
  importer.m_drawingFrame = nullptr;
  EG_FillProperties fill = GradientFill({{0, kRed}});
  ApplyFillToFrame(importer, fill);
  EXPECT_EQ(fill.kind, kEl_gradFill);
  CT_LineProperties line;
  ApplyLineToFrame(importer, line);
  EXPECT_EQ(line.w, ooxml::kUnset32);
  EXPECT_EQ(LineColor(importer, nullptr), kColorUnset);
  EXPECT_EQ(LineColor(importer, &line), kColorUnset);
}

}  // namespace
}  // namespace ql

// FillMergesTest.cpp - deep copies of fill and line records, their merges with a theme style,
// and the gradient normalisation (checked against the reference walk for the stop order).
#include "import/drawing/FillMerges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

#include "ooxml/NameTables.h"

namespace ql {
namespace {

using ooxml::CT_GradientFillProperties;
using ooxml::CT_GradientStop;
using ooxml::CT_GradientStopList;
using ooxml::CT_LineProperties;
using ooxml::CT_PatternFillProperties;
using ooxml::EG_FillProperties;
using ooxml::kUnsetPosition;

// Colours keep red in the low byte and blue in the high one, the reverse of the RRGGBB order in
// markup.
constexpr std::uint32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
// The value of an alpha that was never set. The merges and the normalisation below also treat
// 100001, one past full opacity, as unset.
constexpr std::int32_t kNoAlpha = -1;

// A flat copy of a gradient stop that compares by value. The real stops sit behind shared
// pointers, whose comparison would only tell whether they are the same object.
struct Stop {
  std::uint32_t pos;
  std::uint32_t color;
  std::int32_t alpha = kNoAlpha;
  bool operator==(const Stop&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The stream
// goes back to decimal after the colour, because std::hex would otherwise stick to the numbers
// that follow.
void PrintTo(const Stop& s, std::ostream* os) {
  *os << "{" << s.pos << ", 0x" << std::hex << s.color << std::dec << ", " << s.alpha << "}";
}

// UpdateHsl comes last because hue, saturation and lightness are derived from the colour just
// stored.
std::shared_ptr<CT_GradientStop> MakeStop(const Stop& s) {
  auto stop = std::make_shared<CT_GradientStop>();
  stop->pos = s.pos;
  stop->color.color = s.color;
  stop->color.alpha = s.alpha;
  stop->color.UpdateHsl();
  return stop;
}

// Keeps the stops in the given order, unsorted and unchecked, so that tests can hand over lists
// which are out of order or incomplete.
CT_GradientFillProperties Gradient(const std::vector<Stop>& stops) {
  CT_GradientFillProperties fill;
  fill.gsLst = std::make_shared<CT_GradientStopList>();
  for (const Stop& s : stops) fill.gsLst->stops.push_back(MakeStop(s));
  return fill;
}

// Needs a stop list without empty slots, since it dereferences the list and each stop.
std::vector<Stop> StopsOf(const CT_GradientFillProperties& fill) {
  std::vector<Stop> out;
  for (const auto& s : fill.gsLst->stops) out.push_back({s->pos, s->color.color, s->color.alpha});
  return out;
}

struct NormalizeRow {
  const char* name;
  std::optional<std::vector<Stop>> input;  // nullopt: no stop list at all
  std::vector<Stop> expected;
};

TEST(NormalizeGradientFill, StopsComeOutSortedCompleteAndCut) {
  // The cut after an incomplete stop is the least obvious rule. With red at 0, green at 100001 and
  // blue without a position, the sort keeps this order. Green, as the second stop, has its invalid
  // position set to 100000, and blue is dropped. Where two stops have no position, they count as
  // equal in the sort, so only the later one survives to receive 100000.
  const NormalizeRow rows[] = {
      {"no stop list", std::nullopt, {{0, 0x000000, 100000}, {100000, kWhite, 100000}}},
      {"empty stop list", std::vector<Stop>{}, {{0, 0x000000, 100000}, {100000, kWhite, 100000}}},
      {"one red stop", std::vector<Stop>{{40000, kRed}}, {{40000, kRed, 100000}, {100000, kWhite, 100000}}},
      {"one stop without position or colour",
       std::vector<Stop>{{kUnsetPosition, kColorUnset}},
       {{0, 0x000000, 100000}, {100000, kWhite, 100000}}},
      {"one stop beyond 100000 moves to 0",
       std::vector<Stop>{{200000, kRed, 50000}},
       {{0, kRed, 50000}, {100000, kWhite, 100000}}},
      {"out of order",
       std::vector<Stop>{{100000, kRed}, {0, kGreen}, {50000, kBlue}},
       {{0, kGreen, 100000}, {50000, kBlue, 100000}, {100000, kRed, 100000}}},
      {"of equal positions the later stays",
       std::vector<Stop>{{0, kRed}, {50000, kGreen}, {50000, kBlue}},
       {{0, kRed, 100000}, {50000, kBlue, 100000}}},
      {"third without colour is dropped",
       std::vector<Stop>{{0, kRed}, {50000, kGreen}, {80000, kColorUnset}},
       {{0, kRed, 100000}, {50000, kGreen, 100000}}},
      {"a colourless stop cuts everything after it",
       std::vector<Stop>{{0, kRed}, {20000, kGreen}, {40000, kColorUnset}, {60000, kBlue}},
       {{0, kRed, 100000}, {20000, kGreen, 100000}}},
      {"second without position gets 100000 and ends the list",
       std::vector<Stop>{{0, kRed}, {100001, kGreen}, {kUnsetPosition, kBlue}},
       {{0, kRed, 100000}, {100000, kGreen, 100000}}},
      {"stops without position collapse to the last of them",
       std::vector<Stop>{{0, kRed}, {kUnsetPosition, kGreen}, {kUnsetPosition, kBlue}},
       {{0, kRed, 100000}, {100000, kBlue, 100000}}},
      {"alphas set are kept, unset ones become opaque",
       std::vector<Stop>{{0, kRed, 20000}, {50000, kGreen, 100001}, {100000, kBlue, 0}},
       {{0, kRed, 20000}, {50000, kGreen, 100000}, {100000, kBlue, 0}}},
  };
  for (const NormalizeRow& row : rows) {
    SCOPED_TRACE(row.name);
    CT_GradientFillProperties fill;
    // Without input the fill keeps its null list, which is a different case from a list with no
    // stops in it.
    if (row.input) fill = Gradient(*row.input);
    NormalizeGradientFill(fill);
    // Has to be an assert, because StopsOf dereferences the list.
    ASSERT_TRUE(fill.gsLst);
    EXPECT_EQ(StopsOf(fill), row.expected);
  }
}

// The black and white stops that the normalisation adds must carry matching HSL values too, not
// just the RGB colour.
TEST(NormalizeGradientFill, DefaultColoursGetTheirLightness) {
  CT_GradientFillProperties fill;
  NormalizeGradientFill(fill);
  const ColorRecord& black = fill.gsLst->stops[0]->color;
  const ColorRecord& white = fill.gsLst->stops[1]->color;
  EXPECT_EQ(black.l, 0);
  EXPECT_EQ(white.l, 1);
  EXPECT_EQ(white.s, 0);
}

// A null slot has no position to sort by, so it has to go before stops are compared. What remains
// is one red stop, which is completed with white at 100000.
TEST(NormalizeGradientFill, EmptySlotsInTheListAreDropped) {
  CT_GradientFillProperties fill = Gradient({{30000, kRed}});
  fill.gsLst->stops.insert(fill.gsLst->stops.begin(), nullptr);
  NormalizeGradientFill(fill);
  EXPECT_EQ(StopsOf(fill), (std::vector<Stop>{{30000, kRed, 100000}, {100000, kWhite, 100000}}));
}

// An unset flip becomes 0 and other values stay. A rotWithShape of 0 turns into 1, whereas an
// unset one stays unset, so the two must not be treated alike.
TEST(NormalizeGradientFill, FlipAndRotWithShape) {
  struct Row {
    std::int32_t flip, rot, flipOut, rotOut;
  };
  const Row rows[] = {
      {-1, ooxml::kUnset32, 0, ooxml::kUnset32},
      {-1, 0, 0, 1},
      {2, 1, 2, 1},
      {3, ooxml::kUnset32, 3, ooxml::kUnset32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "flip " << row.flip << " rot " << row.rot);
    CT_GradientFillProperties fill = Gradient({{0, kRed}, {100000, kBlue}});
    fill.flip = row.flip;
    fill.rotWithShape = row.rot;
    NormalizeGradientFill(fill);
    EXPECT_EQ(fill.flip, row.flipOut);
    EXPECT_EQ(fill.rotWithShape, row.rotOut);
  }
}

// The stop order as a walk that restarts after every change: the definition the sort keeps.
void ReferenceSortWalk(std::vector<std::shared_ptr<CT_GradientStop>>& stops) {
  // The two indexes stay neighbours, with last directly before next, and the stops up to last are
  // in strictly rising order.
  std::size_t last = 0;
  std::size_t next = 1;
  while (next < stops.size()) {
    const std::uint32_t a = stops[last]->pos, b = stops[next]->pos;
    if (b > a) {
      last = next++;
      continue;
    }
    if (b < a) {
      // The copy keeps the stop alive across the erase. Putting it back at last swaps it with its
      // neighbour: positions 50000, 0 become 0, 50000.
      auto moved = stops[next];
      stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(next));
      stops.insert(stops.begin() + static_cast<std::ptrdiff_t>(last), moved);
    } else {
      // Of two equal positions the earlier stop goes, which is why the last one given wins.
      stops.erase(stops.begin() + static_cast<std::ptrdiff_t>(last));
    }
    // A swap or removal can upset the order further left, so the walk starts again. It still ends,
    // since each swap removes one inversion and each removal shortens the list.
    last = 0;
    next = 1;
  }
}

TEST(SortGradientStops, MatchesTheRestartingWalkOnRandomLists) {
  // The seed is fixed and the standard defines the generator's output, so the round number in a
  // failure message is enough to reproduce a list.
  std::mt19937 random(29);
  // 50000 is listed twice to make ties more frequent. The values around 100000 and the unset
  // position cover the edge of the valid range.
  const std::uint32_t positions[] = {0, 10000, 25000, 50000, 50000, 99999, 100000, 100001, kUnsetPosition};
  for (int round = 0; round < 2000; ++round) {
    const std::size_t length = random() % 14;
    CT_GradientStopList list;
    for (std::size_t i = 0; i < length; ++i) {
      // About one stop in four takes a position from the full 32-bit range, the others one from
      // the table.
      const bool wide = random() % 4 == 0;
      const std::uint32_t pos = wide ? static_cast<std::uint32_t>(random()) : positions[random() % std::size(positions)];
      // The colour is the index in the original list, so stops with equal positions can still be
      // told apart.
      list.stops.push_back(MakeStop({pos, static_cast<std::uint32_t>(i)}));
    }
    // Copies the pointers, not the stops, and must happen before either sort changes its list.
    auto expected = list.stops;
    ReferenceSortWalk(expected);
    SortGradientStops(list);
    ASSERT_EQ(list.stops, expected) << "round " << round;  // the same stop objects in the same order
  }
}

// Erasing these one by one from the front, as the reference walk does, would shift about five
// billion pointers. The size makes a quadratic sort noticeable.
TEST(SortGradientStops, LongListOfEqualPositionsKeepsTheLast) {
  CT_GradientStopList list;
  for (std::uint32_t i = 0; i < 100000; ++i) list.stops.push_back(MakeStop({50000, i}));
  // A second owner, so the stop remains valid for the comparison whatever the sort erases.
  const auto last = list.stops.back();
  SortGradientStops(list);
  ASSERT_EQ(list.stops.size(), 1u);
  EXPECT_EQ(list.stops[0], last);
}

std::shared_ptr<ooxml::CT_SolidColorFillProperties> Solid(std::uint32_t rgb, std::int32_t alpha = kNoAlpha) {
  auto solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
  solid->color.color = rgb;
  solid->color.alpha = alpha;
  solid->color.UpdateHsl();
  return solid;
}

// The shape's own width wins over the style's 25400. What the shape leaves unset comes from the
// style, including cmpd 0, because 0 is a real value and -1 the unset one.
TEST(MergeLineProperties, WidthFromTheShapeFillAndJoinFromTheStyle) {
  CT_LineProperties line;
  line.w = 12700;
  CT_LineProperties style;
  style.w = 25400;
  style.fill.kind = kEl_solidFill;
  style.fill.solid = Solid(kRed);
  style.join = kEl_round;
  style.cap = 1;
  style.cmpd = 0;
  style.algn = 1;
  MergeLineProperties(line, style);
  EXPECT_EQ(line.w, 12700);
  EXPECT_EQ(line.fill.kind, kEl_solidFill);
  // Because the record is shared, a later write through the line's fill would change the style's
  // fill as well.
  EXPECT_EQ(line.fill.solid, style.fill.solid);  // shared, not copied
  EXPECT_EQ(line.join, kEl_round);
  EXPECT_EQ(line.cap, 1);
  EXPECT_EQ(line.cmpd, 0);
  EXPECT_EQ(line.algn, 1);
}

TEST(MergeLineProperties, FillsOfOneKindMergeTheirDetails) {
  CT_LineProperties line;
  line.fill.kind = kEl_solidFill;
  // The colour is unset but the alpha is not, so the merge has to decide for each value and not
  // for the record as a whole.
  line.fill.solid = Solid(kColorUnset, 40000);
  CT_LineProperties style;
  style.fill.kind = kEl_solidFill;
  style.fill.solid = Solid(kBlue, 90000);
  MergeLineProperties(line, style);
  // With equal kinds the line keeps its own record and fills it in, which leaves the style's
  // record untouched.
  EXPECT_NE(line.fill.solid, style.fill.solid);
  EXPECT_EQ(line.fill.solid->color.color, kBlue);
  EXPECT_EQ(line.fill.solid->color.alpha, 40000);
  // Blue lies at 240 of 360 degrees, hence 2/3. A hue left over from the unset colour would not
  // match.
  EXPECT_DOUBLE_EQ(line.fill.solid->color.h, 2.0 / 3);  // recomputed for the colour taken

  CT_LineProperties gradientLine;
  gradientLine.fill.kind = kEl_gradFill;
  gradientLine.fill.grad = std::make_shared<CT_GradientFillProperties>();
  CT_LineProperties gradientStyle;
  gradientStyle.fill.kind = kEl_gradFill;
  gradientStyle.fill.grad = std::make_shared<CT_GradientFillProperties>(Gradient({{0, kRed}}));
  MergeLineProperties(gradientLine, gradientStyle);
  // The line's gradient had no stop list, so it takes the style's list by pointer.
  EXPECT_EQ(gradientLine.fill.grad->gsLst, gradientStyle.fill.grad->gsLst);

  // A line that says noFill has made a choice. The style's solid fill is of another kind, and
  // nothing of it is taken.
  CT_LineProperties other;
  other.fill.kind = kEl_noFill;
  MergeLineProperties(other, style);
  EXPECT_EQ(other.fill.kind, kEl_noFill);
  EXPECT_FALSE(other.fill.solid);
}

TEST(MergeLineProperties, DashJoinAndEnds) {
  auto dashes = std::make_shared<ooxml::CT_DashStopList>();
  dashes->stops.push_back({100000, 50000});
  CT_LineProperties style;
  style.dash = kEl_custDash;
  style.custDash = dashes;
  style.join = kEl_miter;
  style.miterLim = 800000;
  style.headEnd = {1, 0, 2};
  style.tailEnd = {5, 1, 1};

  CT_LineProperties line;
  // The type equals the style's and the width is set, which leaves just the length to be taken
  // over.
  line.tailEnd = {5, 2, -1};
  MergeLineProperties(line, style);
  EXPECT_EQ(line.dash, kEl_custDash);
  EXPECT_EQ(line.custDash, dashes);
  EXPECT_EQ(line.join, kEl_miter);
  EXPECT_EQ(line.miterLim, 800000u);
  EXPECT_EQ(line.headEnd.type, 1);
  EXPECT_EQ(line.headEnd.w, 0);
  EXPECT_EQ(line.headEnd.len, 2);
  EXPECT_EQ(line.tailEnd.w, 2);  // same type: only the unset length is taken
  EXPECT_EQ(line.tailEnd.len, 1);

  // Dash and join name the same kinds as the style but lack their details, so the preset and the
  // miter limit come from it. The head end is of type 3 against the style's 1 and is left alone.
  CT_LineProperties own;
  own.dash = kEl_prstDash;
  own.join = kEl_miter;
  own.headEnd = {3, -1, -1};
  CT_LineProperties presetStyle;
  presetStyle.dash = kEl_prstDash;
  presetStyle.prstDash = 4;
  presetStyle.join = kEl_miter;
  presetStyle.miterLim = 500000;
  presetStyle.headEnd = {1, 0, 0};
  MergeLineProperties(own, presetStyle);
  EXPECT_EQ(own.prstDash, 4);
  EXPECT_EQ(own.miterLim, 500000u);
  EXPECT_EQ(own.headEnd.type, 3);  // another type keeps its unset details
  EXPECT_EQ(own.headEnd.w, -1);

  // Here the kinds differ. A custom dash takes no preset from the style, and a round join takes no
  // miter limit, since those details would not fit the kind chosen.
  CT_LineProperties round;
  round.dash = kEl_custDash;
  round.join = kEl_round;
  MergeLineProperties(round, presetStyle);
  EXPECT_EQ(round.prstDash, -1);
  EXPECT_FALSE(round.custDash);
  EXPECT_EQ(round.join, kEl_round);
  EXPECT_EQ(round.miterLim, ooxml::kUnsetU32);
}

TEST(MergeGradientFill, RotWithShapeGivesWayOnlyWhenSet) {
  struct Row {
    std::int32_t own, style, result;
  };
  // This merge runs the other way round from the rest: a value the fill has set is replaced by the
  // style's, even when that is unset, while an unset value is kept.
  const Row rows[] = {
      {0, ooxml::kUnset32, ooxml::kUnset32},
      {0, 1, 1},
      {1, 0, 0},
      {ooxml::kUnset32, 1, ooxml::kUnset32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.own << " with " << row.style);
    CT_GradientFillProperties fill;
    fill.rotWithShape = row.own;
    CT_GradientFillProperties style;
    style.rotWithShape = row.style;
    MergeGradientFill(fill, style);
    EXPECT_EQ(fill.rotWithShape, row.result);
  }
}

TEST(MergeGradientFill, StopsShadeTileAndFlip) {
  CT_GradientFillProperties style = Gradient({{0, kRed}, {100000, kBlue}});
  style.shade = std::make_shared<ooxml::EG_ShadeProperties>();
  style.shade->shade = kEl_lin;
  style.shade->ang = 5400000;
  style.shade->scaled = 1;
  style.tileRect = {1, 2, 3, 4};
  style.flip = 1;

  // A gradient with nothing set takes over the style's stop list and shade by pointer, along with
  // the tile rectangle and the flip.
  CT_GradientFillProperties bare;
  MergeGradientFill(bare, style);
  EXPECT_EQ(bare.gsLst, style.gsLst);
  EXPECT_EQ(bare.shade, style.shade);
  EXPECT_EQ(bare.tileRect.b, 4);
  EXPECT_EQ(bare.flip, 1);

  // The own stop list stays whole; the style's blue stop is not added to it. Within a shade of the
  // same kind just the missing angle is filled in, and a scaled or flip of 0 counts as set.
  CT_GradientFillProperties own = Gradient({{0, kGreen}});
  own.shade = std::make_shared<ooxml::EG_ShadeProperties>();
  own.shade->shade = kEl_lin;
  own.shade->scaled = 0;
  own.tileRect.l = 0;
  own.flip = 0;
  MergeGradientFill(own, style);
  EXPECT_EQ(StopsOf(own), (std::vector<Stop>{{0, kGreen}}));
  EXPECT_EQ(own.shade->ang, 5400000u);
  EXPECT_EQ(own.shade->scaled, 0);
  EXPECT_EQ(own.tileRect.l, 0);  // one value set keeps the whole rectangle
  EXPECT_EQ(own.tileRect.t, ooxml::kUnset32);
  EXPECT_EQ(own.flip, 0);

  // For a path shade the details to merge are the rectangle and the path type instead of the
  // angle.
  CT_GradientFillProperties path;
  path.shade = std::make_shared<ooxml::EG_ShadeProperties>();
  path.shade->shade = kEl_path;
  CT_GradientFillProperties pathStyle;
  pathStyle.shade = std::make_shared<ooxml::EG_ShadeProperties>();
  pathStyle.shade->shade = kEl_path;
  pathStyle.shade->fillToRect = {50000, 50000, 50000, 50000};
  pathStyle.shade->path = 0;
  MergeGradientFill(path, pathStyle);
  EXPECT_EQ(path.shade->fillToRect.r, 50000);
  EXPECT_EQ(path.shade->path, 0);

  // A path shade against the style's linear one: the kinds differ, so the angle is not taken.
  CT_GradientFillProperties other;
  other.shade = std::make_shared<ooxml::EG_ShadeProperties>();
  other.shade->shade = kEl_path;
  MergeGradientFill(other, style);
  EXPECT_EQ(other.shade->ang, ooxml::kUnsetU32);
}

TEST(MergePatternFill, UnsetColoursAlphasAndPresetComeFromTheStyle) {
  CT_PatternFillProperties fill;
  fill.bgClr.color = kGreen;
  // Out of range, so it counts as unset and gives way to the style's 60000, while the foreground's
  // 30000 is kept.
  fill.bgClr.alpha = 100001;
  fill.fgClr.alpha = 30000;
  CT_PatternFillProperties style;
  style.fgClr.color = kRed;
  style.fgClr.alpha = 70000;
  style.bgClr.color = kBlue;
  style.bgClr.alpha = 60000;
  style.prst = 31;
  MergePatternFill(fill, style);
  EXPECT_EQ(fill.fgClr.color, kRed);
  EXPECT_EQ(fill.fgClr.alpha, 30000);
  // Red has full saturation, so a recomputed value would be 1. Solid fills do update their HSL on
  // a merge; pattern colours do not.
  EXPECT_EQ(fill.fgClr.s, 0);  // H, S and L stay as they were
  EXPECT_EQ(fill.bgClr.color, kGreen);
  EXPECT_EQ(fill.bgClr.alpha, 60000);
  EXPECT_EQ(fill.prst, 31);
}

// An unset kind takes the style's fill as it is. The gradient is then owned by both, and changing
// it through one would show in the other.
TEST(MergeStyleFill, AnUnsetFillSharesTheStylesObjects) {
  ooxml::CT_ShapeStyle style;
  style.fill.kind = kEl_gradFill;
  style.fill.grad = std::make_shared<CT_GradientFillProperties>(Gradient({{0, kRed}}));
  EG_FillProperties fill;
  MergeStyleFill(fill, style);
  EXPECT_EQ(fill.kind, kEl_gradFill);
  EXPECT_EQ(fill.grad, style.fill.grad);
}

TEST(MergeStyleFill, AFillOfTheStylesKindTakesItsUnsetDetails) {
  ooxml::CT_ShapeStyle style;
  style.fill.kind = kEl_solidFill;
  style.fill.solid = Solid(kBlue, 80000);

  EG_FillProperties unsetColour;
  unsetColour.kind = kEl_solidFill;
  unsetColour.solid = Solid(kColorUnset);
  MergeStyleFill(unsetColour, style);
  // The fill keeps its own record, so completing it must not write into the style.
  EXPECT_NE(unsetColour.solid, style.fill.solid);
  EXPECT_EQ(unsetColour.solid->color.color, kBlue);
  EXPECT_EQ(unsetColour.solid->color.alpha, 80000);
  EXPECT_DOUBLE_EQ(unsetColour.solid->color.h, 2.0 / 3);

  EG_FillProperties own;
  own.kind = kEl_solidFill;
  // A set colour with an out-of-range alpha: red stays, and the style's alpha of 80000 comes in.
  own.solid = Solid(kRed, 100001);
  MergeStyleFill(own, style);
  EXPECT_EQ(own.solid->color.color, kRed);
  EXPECT_EQ(own.solid->color.alpha, 80000);

  EG_FillProperties pattern;
  pattern.kind = kEl_pattFill;
  pattern.patt = std::make_shared<CT_PatternFillProperties>();
  ooxml::CT_ShapeStyle patternStyle;
  patternStyle.fill.kind = kEl_pattFill;
  patternStyle.fill.patt = std::make_shared<CT_PatternFillProperties>();
  patternStyle.fill.patt->prst = 12;
  patternStyle.fill.patt->fgClr.color = kGreen;
  MergeStyleFill(pattern, patternStyle);
  EXPECT_EQ(pattern.patt->prst, 12);
  EXPECT_EQ(pattern.patt->fgClr.color, kGreen);

  // As with lines, noFill is an explicit choice that the style does not override.
  EG_FillProperties none;
  none.kind = kEl_noFill;
  MergeStyleFill(none, style);
  EXPECT_EQ(none.kind, kEl_noFill);
  EXPECT_FALSE(none.solid);
}

TEST(FillCopies, EachKindGetsObjectsOfItsOwn) {
  EG_FillProperties solid;
  solid.kind = kEl_solidFill;
  solid.solid = Solid(kRed);
  // The copy takes along the record of the chosen kind alone, so this stray gradient must not
  // appear in it.
  solid.grad = std::make_shared<CT_GradientFillProperties>();  // not the chosen kind
  EG_FillProperties copy = solid;
  ASSERT_TRUE(copy.solid);
  EXPECT_NE(copy.solid, solid.solid);
  EXPECT_EQ(copy.solid->color.color, kRed);
  EXPECT_FALSE(copy.grad);
  // Writing through the copy shows that no colour record is shared with the source.
  copy.solid->color.color = kBlue;
  EXPECT_EQ(solid.solid->color.color, kRed);

  EG_FillProperties gradient;
  gradient.kind = kEl_gradFill;
  gradient.grad = std::make_shared<CT_GradientFillProperties>(Gradient({{0, kRed}, {100000, kBlue}}));
  gradient.grad->shade = std::make_shared<ooxml::EG_ShadeProperties>();
  gradient.grad->shade->ang = 90;
  gradient.grad->flip = 2;
  EG_FillProperties gradientCopy;
  // Gives the destination a record of another kind, which the assignment has to drop.
  gradientCopy.solid = Solid(kGreen);
  gradientCopy = gradient;
  EXPECT_FALSE(gradientCopy.solid);  // what the destination held is dropped
  ASSERT_TRUE(gradientCopy.grad);
  // The list, the stops in it and the shade are each held by pointer, so a copy that stopped at
  // one level would still share something with the source.
  EXPECT_NE(gradientCopy.grad->gsLst, gradient.grad->gsLst);
  EXPECT_NE(gradientCopy.grad->gsLst->stops[0], gradient.grad->gsLst->stops[0]);
  EXPECT_NE(gradientCopy.grad->shade, gradient.grad->shade);
  EXPECT_EQ(gradientCopy.grad->shade->ang, 90u);
  EXPECT_EQ(gradientCopy.grad->flip, 2);
  // Normalising and emptying the copy would damage the source if the two shared a list.
  NormalizeGradientFill(*gradientCopy.grad);
  gradientCopy.grad->gsLst->stops.clear();
  EXPECT_EQ(gradient.grad->gsLst->stops.size(), 2u);

  // A picture fill may have its kind set and no record yet. The copy has to keep the kind and must
  // not dereference the null pointer.
  EG_FillProperties picture;
  picture.kind = kEl_blipFill;
  EG_FillProperties pictureCopy = picture;
  EXPECT_EQ(pictureCopy.kind, kEl_blipFill);
  EXPECT_FALSE(pictureCopy.blip);
  picture.blip = std::make_shared<ooxml::CT_BlipFillProperties>();
  picture.blip->blip = std::make_shared<ooxml::CT_Blip>();
  picture.blip->blip->embed = u"rId7";
  picture.blip->dpi = 96;
  pictureCopy = picture;
  ASSERT_TRUE(pictureCopy.blip && pictureCopy.blip->blip);
  EXPECT_NE(pictureCopy.blip->blip, picture.blip->blip);
  EXPECT_EQ(pictureCopy.blip->blip->embed, u"rId7");
  EXPECT_EQ(pictureCopy.blip->dpi, 96u);

  EG_FillProperties& self = gradient;
  // Holding the old pointer also keeps its object alive, so a newly made gradient could not turn
  // up at the same address and pass the comparison.
  const auto before = gradient.grad;
  gradient = self;
  EXPECT_EQ(gradient.grad, before);
}

TEST(FillCopies, LineCopyOwnsItsFillAndDashes) {
  CT_LineProperties line;
  line.fill.kind = kEl_pattFill;
  line.fill.patt = std::make_shared<CT_PatternFillProperties>();
  line.fill.patt->prst = 3;
  line.custDash = std::make_shared<ooxml::CT_DashStopList>();
  line.custDash->stops.push_back({1, 2});
  line.dash = kEl_custDash;
  line.join = kEl_miter;
  line.miterLim = 100;
  line.headEnd = {1, 2, 0};
  line.w = 9525;
  CT_LineProperties copy = line;
  ASSERT_TRUE(copy.fill.patt && copy.custDash);
  EXPECT_NE(copy.fill.patt, line.fill.patt);
  EXPECT_EQ(copy.fill.patt->prst, 3);
  EXPECT_NE(copy.custDash, line.custDash);
  // Compares the dash stops by value, after the line above has shown that the two lists are
  // separate objects.
  EXPECT_EQ(copy.custDash->stops, line.custDash->stops);
  EXPECT_EQ(copy.miterLim, 100u);
  EXPECT_EQ(copy.headEnd.w, 2);
  EXPECT_EQ(copy.w, 9525);

  // Assigning a line with nothing set must clear what the copy held before, not leave old fill and
  // dash records behind.
  CT_LineProperties plain;
  copy = plain;
  EXPECT_EQ(copy.fill.kind, -1);
  EXPECT_FALSE(copy.fill.patt);
  EXPECT_FALSE(copy.custDash);
}

// A record copied from an object that the destination itself holds stays sound.
TEST(FillCopies, CopyFromWhatTheDestinationHolds) {
  CT_GradientFillProperties fill = Gradient({{0, kRed}, {100000, kBlue}});
  // Builds a full temporary from the fill before the assignment replaces the fill's own list, so
  // the source is still intact while it is read.
  fill = CT_GradientFillProperties(fill);
  ASSERT_TRUE(fill.gsLst);
  EXPECT_EQ(fill.gsLst->stops.size(), 2u);
  // This refers to the very list it is then assigned to, so clearing the destination before
  // reading the source would lose both stops.
  CT_GradientStopList& list = *fill.gsLst;
  *fill.gsLst = list;
  EXPECT_EQ(fill.gsLst->stops.size(), 2u);
}

}  // namespace
}  // namespace ql

// FillMerges.cpp - merges of fill and line records and the gradient normalisation.
#include "import/drawing/FillMerges.h"

#include <algorithm>

#include "ooxml/NameTables.h"

namespace ql {
namespace {

// Completes a shape's fill and line records from a fallback and brings gradients into a regular
// form. The merges go field by field: a marker for an absent value lets the fallback in, and
// details are merged where both sides name the same kind. Whole objects pass by shared pointer, so
// a later in-place change to one is seen by its other holders. NormalizeGradientFill works on a
// single gradient, sorting its stops before it supplies defaults.
constexpr std::uint32_t kFull = 100000;  // 100 % in thousandths of a percent
constexpr std::uint32_t kWhite = 0xFFFFFF;

// The cast turns negative values into large ones, so -1 becomes 4294967295 and counts as unset
// along with anything above 100000; 100000 itself is a set value.
bool AlphaUnset(std::int32_t alpha) { return static_cast<std::uint32_t>(alpha) > kFull; }
bool PositionUnset(std::uint32_t pos) { return pos > kFull; }
// One side at 0 or more is enough to make the rectangle count as set, and then none of its sides
// is taken from a fallback.
bool AllNegative(const ooxml::CT_RelativeRect& r) { return r.l < 0 && r.t < 0 && r.r < 0 && r.b < 0; }

void TakeIfNegative(std::int32_t& value, std::int32_t fallback) {
  if (value < 0) value = fallback;
}

void MergePatternColour(ColorRecord& colour, const ColorRecord& fallback) {
  if (colour.color == kColorUnset) colour.color = fallback.color;
  if (AlphaUnset(colour.alpha)) colour.alpha = fallback.alpha;
}

void MergeLineEnd(ooxml::CT_LineEndProperties& end, const ooxml::CT_LineEndProperties& fallback) {
  // An end without a type takes the whole fallback, its own width and length included. With equal
  // types just the missing sizes are filled; with different types the sizes stay unset, because
  // those of an arrow should not end up on an oval.
  if (end.type < 0) {
    end = fallback;
  } else if (end.type == fallback.type) {
    TakeIfNegative(end.w, fallback.w);
    TakeIfNegative(end.len, fallback.len);
  }
}

// Same kind on both sides: the details merge; a slot the line leaves empty shares the
// fallback's object.
template <typename T, typename Merge>
void MergeSlot(std::shared_ptr<T>& slot, const std::shared_ptr<T>& fallback, Merge merge) {
  // Two slots that already share one object are left alone, as there is nothing to gain from
  // merging it with itself. Otherwise the merge writes through the slot's pointer into the line's
  // or shape's own object.
  if (!fallback) return;
  if (!slot) slot = fallback;
  else if (slot != fallback) merge(*slot, *fallback);
}

void MergeLineFill(ooxml::LineFillProperties& fill, const ooxml::LineFillProperties& fallback) {
  if (fill.kind < 0) {
    fill.kind = fallback.kind;
    fill.solid = fallback.solid;
    fill.grad = fallback.grad;
    fill.patt = fallback.patt;
    return;
  }
  // Different kinds share no details, so a line that says noFill keeps it whatever the fallback
  // holds.
  if (fill.kind != fallback.kind) return;
  if (fill.kind == kEl_gradFill) MergeSlot(fill.grad, fallback.grad, MergeGradientFill);
  else if (fill.kind == kEl_pattFill) MergeSlot(fill.patt, fallback.patt, MergePatternFill);
  else if (fill.kind == kEl_solidFill)
    MergeSlot(fill.solid, fallback.solid, [](auto& own, const auto& other) { own.color.FillUnset(other.color); });
}

// A stop made to complete a gradient: every colour unset, no position.
std::shared_ptr<ooxml::CT_GradientStop> FreshStop() { return std::make_shared<ooxml::CT_GradientStop>(); }

void SetColourIfUnset(ColorRecord& colour, std::uint32_t rgb) {
  // A colour that was read is left with its own H, S and L; they are recomputed just when the
  // default RGB is put in, to agree with it.
  if (colour.color != kColorUnset) return;
  colour.color = rgb;
  colour.UpdateHsl();
}

}  // namespace

void MergeLineProperties(ooxml::CT_LineProperties& line, const ooxml::CT_LineProperties& fallback) {
  if (&line == &fallback) return;
  TakeIfNegative(line.w, fallback.w);
  TakeIfNegative(line.cap, fallback.cap);
  TakeIfNegative(line.cmpd, fallback.cmpd);
  TakeIfNegative(line.algn, fallback.algn);
  MergeLineFill(line.fill, fallback.fill);
  // The dash kind and its two detail fields move together, so the kind never points at details
  // from the other side. A custom dash list the line already has is kept whole.
  if (line.dash < 0) {
    line.dash = fallback.dash;
    line.prstDash = fallback.prstDash;
    line.custDash = fallback.custDash;
  } else if (line.dash == kEl_prstDash && fallback.dash == kEl_prstDash) {
    // A preset dash can have its kind set and its row still at -1, and then the fallback's row is
    // used.
    TakeIfNegative(line.prstDash, fallback.prstDash);
  }
  if (line.join < 0) {
    line.join = fallback.join;
    line.miterLim = fallback.miterLim;
  } else if (line.join == kEl_miter && fallback.join == kEl_miter && line.miterLim == ooxml::kUnsetU32) {
    line.miterLim = fallback.miterLim;
  }
  MergeLineEnd(line.headEnd, fallback.headEnd);
  MergeLineEnd(line.tailEnd, fallback.tailEnd);
}

void MergeStyleFill(ooxml::EG_FillProperties& fill, const ooxml::CT_ShapeStyle& style) {
  const ooxml::EG_FillProperties& resolved = style.fill;
  if (&fill == &resolved) return;
  if (fill.kind < 0) {
    // Shared, not copied: the copy assignment of the record would make new objects.
    fill.kind = resolved.kind;
    // The four slots are taken together with the kind, so nothing left from the shape's unset fill
    // stays beside the new kind.
    fill.solid = resolved.solid;
    fill.grad = resolved.grad;
    fill.blip = resolved.blip;
    fill.patt = resolved.patt;
    return;
  }
  // Two picture fills also pass this test, but none of the branches below handles them, so the
  // shape's own picture stays as it is.
  if (fill.kind != resolved.kind) return;
  if (fill.kind == kEl_gradFill) MergeSlot(fill.grad, resolved.grad, MergeGradientFill);
  else if (fill.kind == kEl_pattFill) MergeSlot(fill.patt, resolved.patt, MergePatternFill);
  else if (fill.kind == kEl_solidFill)
    MergeSlot(fill.solid, resolved.solid, [](auto& own, const auto& other) { own.color.FillUnset(other.color); });
}

void MergeGradientFill(ooxml::CT_GradientFillProperties& fill, const ooxml::CT_GradientFillProperties& fallback) {
  if (&fill == &fallback) return;
  // Stop lists are taken whole or not at all; the stops of two lists are never mixed.
  if (!fill.gsLst) fill.gsLst = fallback.gsLst;
  if (fallback.shade) {
    if (!fill.shade) {
      fill.shade = fallback.shade;
    } else if (fill.shade != fallback.shade && fill.shade->shade == fallback.shade->shade) {
      ooxml::EG_ShadeProperties& own = *fill.shade;
      const ooxml::EG_ShadeProperties& other = *fallback.shade;
      if (own.shade == kEl_lin) {
        if (own.ang == ooxml::kUnsetU32) own.ang = other.ang;
        TakeIfNegative(own.scaled, other.scaled);
      } else if (own.shade == kEl_path) {
        if (AllNegative(own.fillToRect)) own.fillToRect = other.fillToRect;
        TakeIfNegative(own.path, other.path);
      }
    }
  }
  if (AllNegative(fill.tileRect)) fill.tileRect = fallback.tileRect;
  TakeIfNegative(fill.flip, fallback.flip);
  // A value the shape sets gives way to the style's; one it leaves unset stays unset.
  if (fill.rotWithShape >= 0) fill.rotWithShape = fallback.rotWithShape;
}

void MergePatternFill(ooxml::CT_PatternFillProperties& fill, const ooxml::CT_PatternFillProperties& fallback) {
  if (&fill == &fallback) return;
  MergePatternColour(fill.fgClr, fallback.fgClr);
  MergePatternColour(fill.bgClr, fallback.bgClr);
  TakeIfNegative(fill.prst, fallback.prst);
}

void SortGradientStops(ooxml::CT_GradientStopList& list) {
  auto& stops = list.stops;
  std::erase(stops, nullptr);
  // Stability matters here: the step below keeps the last stop of a run, which is the last in
  // document order only if equal positions keep their order.
  std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a->pos < b->pos; });
  // Equal positions now stand together in their first order; the last of each run stays.
  std::size_t kept = 0;
  // Positions 0, 50000, 50000, 100000 keep indices 0, 2 and 3, so kept ends at 3. kept never
  // passes i, so a move never overwrites a stop that has yet to be compared.
  for (std::size_t i = 0; i < stops.size(); ++i)
    if (i + 1 == stops.size() || stops[i + 1]->pos != stops[i]->pos) stops[kept++] = std::move(stops[i]);
  stops.resize(kept);
}

void NormalizeGradientFill(ooxml::CT_GradientFillProperties& fill) {
  if (!fill.gsLst) fill.gsLst = std::make_shared<ooxml::CT_GradientStopList>();
  auto& stops = fill.gsLst->stops;
  std::erase(stops, nullptr);
  // Sorting can shorten the list, so the filling up to two stops has to follow it: two stops at 0
  // become one, and a fresh stop is then added.
  if (stops.size() > 1) SortGradientStops(*fill.gsLst);
  while (stops.size() < 2) stops.push_back(FreshStop());

  ooxml::CT_GradientStop& first = *stops[0];
  if (PositionUnset(first.pos)) first.pos = 0;
  SetColourIfUnset(first.color, 0x000000);
  if (AlphaUnset(first.color.alpha)) first.color.alpha = kFull;

  ooxml::CT_GradientStop& second = *stops[1];
  bool cut = false;
  // Unset positions sort last, so stops behind this one have no position either and are dropped. A
  // single red stop at 40000 thus ends as red at 40000 and white at 100000.
  if (PositionUnset(second.pos)) {
    second.pos = kFull;
    stops.resize(2);
    cut = true;
  }
  SetColourIfUnset(second.color, kWhite);
  if (AlphaUnset(second.color.alpha)) second.color.alpha = kFull;

  for (std::size_t i = 2; !cut && i < stops.size(); ++i) {
    ooxml::CT_GradientStop& stop = *stops[i];
    if (AlphaUnset(stop.color.alpha)) stop.color.alpha = kFull;
    // Later stops get no default colour or position. With five stops and no colour at index 3, the
    // list is cut to the first three, and the one at index 4 goes too even if it is complete.
    if (stop.color.color == kColorUnset || PositionUnset(stop.pos)) {
      stops.resize(i);
      cut = true;
    }
  }
  if (fill.flip < 0) fill.flip = 0;
  if (fill.rotWithShape >= 0) fill.rotWithShape = 1;
}

}  // namespace ql

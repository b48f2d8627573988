// FillMerges.h - combining a shape's own fill and line with the theme style it references:
// merges that fill a record's unset fields from a fallback, and the normalisation that leaves
// every gradient with sorted stops, at least two, and their colours and positions set.
// Records are changed in place, so what is stored for the host is the combined result.
#pragma once

#include "import/drawing/FillModel.h"

namespace ql {

// Every unset field of the line takes the fallback's; where both name the same fill, dash,
// join or line-end kind, the unset details of that kind are taken too. Objects taken whole
// are shared with the fallback, not copied.
void MergeLineProperties(ooxml::CT_LineProperties& line, const ooxml::CT_LineProperties& fallback);
// Unset stops, shade, tile rectangle and flip come from the fallback; a rotWithShape that the
// fill sets takes the fallback's value, whatever that is.
void MergeGradientFill(ooxml::CT_GradientFillProperties& fill, const ooxml::CT_GradientFillProperties& fallback);
// Unset colours, alphas and preset come from the fallback; H, S and L are left as they are.
void MergePatternFill(ooxml::CT_PatternFillProperties& fill, const ooxml::CT_PatternFillProperties& fallback);
// The style's resolved fill into a shape's own fill: an unset fill shares the style's
// objects; a gradient, pattern or solid fill of the style's kind takes its unset details.
void MergeStyleFill(ooxml::EG_FillProperties& fill, const ooxml::CT_ShapeStyle& style);
// Sorted stops, at least two, the first defaulting to opaque black at 0 and the second to
// opaque white at 100000; the list ends before the first later stop without colour or
// position. An unset flip becomes none, a set rotWithShape becomes 1.
void NormalizeGradientFill(ooxml::CT_GradientFillProperties& fill);
// Stops by ascending position (compared unsigned, so unset ones go last); of stops at the
// same position only the one that came last stays. Empty slots are dropped.
void SortGradientStops(ooxml::CT_GradientStopList& stops);

}  // namespace ql

// FrameFills.cpp - reduction of DrawingML fills and lines onto host frames.
#include "import/drawing/FrameFills.h"

#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/FillMerges.h"
#include "import/drawing/GradientAverage.h"
#include "ooxml/NameTables.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

// DrawingML percentages count thousandths of a percent, so this is 100 %. The miter limit below
// uses the same scale and is 800 %.
constexpr std::uint32_t kFull = 100000;
constexpr std::uint32_t kOpaque = 0x10000;  // the frame's alpha for 100 %
constexpr std::uint32_t kMiterLimit = 800000;
constexpr std::int32_t kDefaultLineWidth = 9525;  // EMU: 0.75 pt
// Rows of the line's name tables that stand for its defaults.
constexpr std::int32_t kDashSolid = 6;  // dash, dashDot, dot, lgDash, lgDashDot, lgDashDotDot, solid, ...
// CompleteLineEnd stores these row numbers straight into the record and the writer turns them back
// into names, so they must follow the row order of the generated tables, counted from 0.
constexpr std::int32_t kEndNone = 2;  // arrow, diamond, none, oval, stealth, triangle
constexpr std::int32_t kEndMedium = 1;  // lg, med, sm
constexpr std::int32_t kCapFlat = 0;  // flat, rnd, sq
constexpr std::int32_t kAlignCentre = 0;  // ctr, in
constexpr std::int32_t kCompoundSingle = 1;  // dbl, sng, thickThin, thinThick, tri
// The frame's line style of each compound row.
constexpr std::uint32_t kLineStyleOfCompound[] = {1, 0, 2, 3, 4};

// An unset colour becomes the default drawing colour and an alpha beyond 100 % (unset
// included) opaque.
void CompleteColour(ColorRecord& colour, std::uint32_t defaultColour) {
  // The HSL values are derived from the RGB colour, so they are refreshed when the default is put
  // in; otherwise they would still describe the unset colour.
  if (colour.color == kColorUnset) {
    colour.color = defaultColour;
    colour.UpdateHsl();
  }
  // Read as unsigned, -1 becomes 4294967295 and is caught by the same test as values above 100000.
  // Afterwards alpha lies between 0 and 100000.
  if (static_cast<std::uint32_t>(colour.alpha) > kFull) colour.alpha = static_cast<std::int32_t>(kFull);
}

void SetIfNegative(std::int32_t& value, std::int32_t fallback) {
  if (value < 0) value = fallback;
}

void CompleteLineEnd(ooxml::CT_LineEndProperties& end) {
  SetIfNegative(end.type, kEndNone);
  SetIfNegative(end.w, kEndMedium);
  SetIfNegative(end.len, kEndMedium);
}

void CompleteLine(ooxml::CT_LineProperties& line) {
  // A preset dash without a preset name counts as no dash at all. A custom dash is kept as it is.
  if (line.dash < 0 || (line.dash == kEl_prstDash && line.prstDash < 0)) {
    line.dash = kEl_prstDash;
    line.prstDash = kDashSolid;
  }
  // The join is settled first because the limit on the next line depends on it: a missing join
  // becomes round and gets no miter limit.
  if (line.join != kEl_bevel && line.join != kEl_round && line.join != kEl_miter) line.join = kEl_round;
  if (line.join == kEl_miter && line.miterLim == ooxml::kUnsetU32) line.miterLim = kMiterLimit;
  CompleteLineEnd(line.headEnd);
  CompleteLineEnd(line.tailEnd);
  SetIfNegative(line.cap, kCapFlat);
  SetIfNegative(line.algn, kAlignCentre);
  SetIfNegative(line.w, kDefaultLineWidth);
  SetIfNegative(line.cmpd, kCompoundSingle);
}

}  // namespace

void ApplySolidFill(CWpxImporter& importer, ooxml::EG_FillProperties& fill) {
  CFIShape* frame = importer.m_drawingFrame;
  // Without a frame or a solid record nothing changes, so the record's colour is not completed
  // either.
  if (!frame || !fill.solid) return;
  ColorRecord& colour = fill.solid->color;
  CompleteColour(colour, importer.m_defaultDrawingColor);
  frame->fillColor = colour.color;
  const auto alpha = static_cast<std::uint32_t>(colour.alpha);
  // Rescales 0..100000 to 0..0x10000: 50000 becomes 65536 * 50000 / 100000 = 32768. That product
  // does not fit a signed 32-bit integer, hence MulDiv. CompleteColour has already capped alpha,
  // so the opaque branch is taken only at exactly 100000.
  frame->alpha = alpha < kFull ? static_cast<std::uint32_t>(platform::MulDiv(static_cast<std::int32_t>(kOpaque),
                                                                             colour.alpha, static_cast<std::int32_t>(kFull)))
                               : kOpaque;
}

void ApplyFillToFrame(CWpxImporter& importer, ooxml::EG_FillProperties& fill) {
  CFIShape* frame = importer.m_drawingFrame;
  if (!frame) return;
  // The flag is set first and taken back for noFill, so a frame that already had a fill loses it
  // as well.
  frame->flags |= CFIShape::kHasFill;
  if (fill.kind < 0) fill.kind = kEl_noFill;
  if (fill.kind == kEl_noFill) {
    frame->flags &= ~CFIShape::kHasFill;
    return;
  }
  if (fill.kind == kEl_gradFill) {
    // The stops are normalised before they are averaged; the average goes to fill.solid, which
    // ApplySolidFill reads below.
    if (fill.grad) NormalizeGradientFill(*fill.grad);
    AverageGradient(fill.grad, fill.solid);
  } else if (fill.kind != kEl_solidFill) {
    // A new record has no colour yet, so ApplySolidFill fills in the default drawing colour and
    // full opacity.
    fill.solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
  }
  // The kind now matches the solid record. A gradient or pattern record may still hang on the
  // fill, but WriteFill goes by the kind and ignores it.
  fill.kind = kEl_solidFill;
  ApplySolidFill(importer, fill);
}

std::uint32_t LineColor(CWpxImporter& importer, ooxml::CT_LineProperties* line) {
  // Asking for the colour also completes the stored record, so the drawing written later carries
  // the same colour that is returned here.
  if (!line || line->fill.kind != kEl_solidFill || !line->fill.solid) return kColorUnset;
  ColorRecord& colour = line->fill.solid->color;
  CompleteColour(colour, importer.m_defaultDrawingColor);
  return colour.color;
}

void ApplyLineToFrame(CWpxImporter& importer, ooxml::CT_LineProperties& line) {
  CFIShape* frame = importer.m_drawingFrame;
  if (!frame) return;
  frame->flags |= CFIShape::kHasLine;
  ooxml::LineFillProperties& fill = line.fill;
  if (fill.kind < 0) fill.kind = kEl_noFill;
  if (fill.kind == kEl_noFill) {
    frame->flags &= ~CFIShape::kHasLine;
  } else {
    if (fill.kind == kEl_gradFill) {
      if (fill.grad) NormalizeGradientFill(*fill.grad);
      AverageGradient(fill.grad, fill.solid);
    } else if (fill.kind != kEl_solidFill) {
      fill.solid = std::make_shared<ooxml::CT_SolidColorFillProperties>();
    }
    fill.kind = kEl_solidFill;
    // Only the colour reaches the frame; the line's alpha stays in the record.
    const std::uint32_t colour = LineColor(importer, &line);
    if (colour != kColorUnset) frame->lineColor = colour;
  }
  // Runs for lines without a fill too, and must come before the width and compound are read below,
  // since both may still be negative until then.
  CompleteLine(line);
  // One twip is 635 EMU, and adding 317 rounds to the nearest: 9525 gives 9842 / 635 = 15 twips,
  // or 0.75 pt. The sum is taken in 64 bits so that a width near the 32-bit maximum cannot
  // overflow.
  frame->lineWidth = static_cast<std::uint32_t>(static_cast<std::int32_t>((static_cast<std::int64_t>(line.w) + 317) / 635));
  const auto compound = static_cast<std::size_t>(line.cmpd);
  // The table swaps the first two rows: dbl (row 0) becomes style 1 and sng (row 1) style 0. A row
  // past the table leaves the frame's style as it was.
  if (compound < std::size(kLineStyleOfCompound)) frame->lineStyle = kLineStyleOfCompound[compound];
}

}  // namespace ql

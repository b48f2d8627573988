// FillWriters.cpp - fill, colour, gradient, pattern and line elements of the stored drawing.
#include "import/drawing/FillWriters.h"

#include <cstdio>
#include <string>

#include "import/drawing/DrawingNodes.h"
#include "ooxml/generated/OoxmlNames.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

using namespace ooxml;

// l, t, r, b each when set; the element only when one of them is not negative (the reader's
// unset marker is negative too).
void WriteRelativeRect(const CT_RelativeRect& rect, Parsers::Element& parent, std::int32_t element) {
  // Negative offsets alone never produce the element, but one side at zero or above lets set
  // negative sides through as well: l=-5000, t=0 with r and b unset writes both l and t.
  if (rect.l < 0 && rect.t < 0 && rect.r < 0 && rect.b < 0) return;
  Parsers::Element* e = dnode::A(parent, element);
  if (rect.l != kUnset32) dnode::I32(*e, kAttr_l, rect.l);
  if (rect.t != kUnset32) dnode::I32(*e, kAttr_t, rect.t);
  if (rect.r != kUnset32) dnode::I32(*e, kAttr_r, rect.r);
  if (rect.b != kUnset32) dnode::I32(*e, kAttr_b, rect.b);
}

// Any shade other than lin or path writes nothing, so the gradient then keeps only its stops.
// Unset ang and scaled are left out instead of being written as zero, which would be a real
// direction.
void WriteShade(const EG_ShadeProperties& shade, Parsers::Element& gradFill) {
  if (shade.shade == kEl_lin) {
    Parsers::Element* lin = dnode::A(gradFill, kEl_lin);
    if (shade.ang != kUnsetU32) dnode::U32(*lin, kAttr_ang, shade.ang);
    if (shade.scaled != kUnset32) dnode::Bool(*lin, kAttr_scaled, shade.scaled != 0);
  } else if (shade.shade == kEl_path) {
    Parsers::Element* path = dnode::A(gradFill, kEl_path);
    dnode::Name(*path, kAttr_path, shade.path, kPathShadeNames);
    WriteRelativeRect(shade.fillToRect, *path, kEl_fillToRect);
  }
}

void WriteLineEnd(const CT_LineEndProperties& end, Parsers::Element& ln, std::int32_t element) {
  // Width and length mean nothing without an end shape, so they are dropped together with a type
  // that is unset or none. A line completed with type none, w med and len med therefore adds no
  // element here.
  if (end.type < 0 || end.type == kLineEnd_none) return;
  Parsers::Element* e = dnode::A(ln, element);
  dnode::Name(*e, kAttr_type, end.type, kLineEndTypeNames);
  dnode::Name(*e, kAttr_w, end.w, kLineEndSizeNames);
  dnode::Name(*e, kAttr_len, end.len, kLineEndSizeNames);
}

void WriteLineFill(const LineFillProperties& fill, Parsers::Element& ln) {
  // The kind is itself the element id passed to dnode::A, so it must lie inside the element name
  // table. Unlike WriteFill, there is no list of accepted kinds: one in range without a matching
  // record, such as noFill, becomes an empty element.
  if (fill.kind < 0 || fill.kind >= static_cast<std::int32_t>(kElementNameCount)) return;
  Parsers::Element* e = dnode::A(ln, fill.kind);
  if (fill.kind == kEl_solidFill && fill.solid)
    WriteColor(fill.solid->color, *e);
  else if (fill.kind == kEl_gradFill && fill.grad)
    WriteGradientFill(*fill.grad, *e);
  else if (fill.kind == kEl_pattFill && fill.patt)
    WritePatternFill(*fill.patt, *e);
}

}  // namespace

void WriteColor(const ColorRecord& colour, Parsers::Element& parent) {
  // Returning before the element is created leaves the caller's solidFill, gs or fgClr in place
  // but empty.
  if (colour.color == kColorUnset) return;
  Parsers::Element* srgb = dnode::A(parent, kEl_srgbClr);
  const std::uint32_t c = colour.color;
  char hex[8];
  // The record keeps red in the lowest byte while the attribute wants red first, so the bytes are
  // taken from low to high: 0x00336699 gives "996633". The top byte is ignored. Six digits and the
  // terminator fit the buffer, and the string below copies just the six digits.
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
  dnode::Text(*srgb, kAttr_val, std::u16string(hex, hex + 6));
  // Opaque (100000) and unset (-1, huge as unsigned) write no alpha.
  const auto alpha = static_cast<std::uint32_t>(colour.alpha);
  // The value is in thousandths of a percent, so 50000 is half opaque. Zero is written too, since
  // it means fully transparent and not unset.
  if (alpha < 100000) dnode::U32(*dnode::A(*srgb, kEl_alpha), kAttr_val, alpha);
}

void WriteFill(const EG_FillProperties& fill, Parsers::Element& parent) {
  // For solid, gradient and pattern fills the element is created before the record is checked, so
  // a kind without its record still stores the kind of fill as an empty element.
  switch (fill.kind) {
    case kEl_solidFill: {
      Parsers::Element* e = dnode::A(parent, kEl_solidFill);
      if (fill.solid) WriteColor(fill.solid->color, *e);
      return;
    }
    case kEl_gradFill: {
      Parsers::Element* e = dnode::A(parent, kEl_gradFill);
      if (fill.grad) WriteGradientFill(*fill.grad, *e);
      return;
    }
    case kEl_pattFill: {
      Parsers::Element* e = dnode::A(parent, kEl_pattFill);
      if (fill.patt) WritePatternFill(*fill.patt, *e);
      return;
    }
    // These two kinds carry no content, so the kind doubles as the element id.
    case kEl_noFill:
    case kEl_grpFill:
      dnode::A(parent, fill.kind);
      return;
    default:  // unset, or a picture fill: pictures are not stored
      return;
  }
}

void WriteGradientFill(const CT_GradientFillProperties& gradient, Parsers::Element& gradFill) {
  dnode::Name(gradFill, kAttr_flip, gradient.flip, kTileFlipNames);
  // Unset leaves the attribute out, while zero is written as an explicit false; the two must stay
  // distinct.
  if (gradient.rotWithShape != kUnset32) dnode::Bool(gradFill, kAttr_rotWithShape, gradient.rotWithShape > 0);
  if (gradient.gsLst) {
    Parsers::Element* list = dnode::A(gradFill, kEl_gsLst);
    for (const auto& stop : gradient.gsLst->stops) {
      // Stops are held by pointer and an empty slot is skipped. A stop without a position still
      // gets its gs element and colour.
      if (!stop) continue;
      Parsers::Element* gs = dnode::A(*list, kEl_gs);
      if (stop->pos != kUnsetPosition) dnode::U32(*gs, kAttr_pos, stop->pos);
      WriteColor(stop->color, *gs);
    }
  }
  // DrawingML fixes the child order of gradFill as gsLst, then lin or path, then tileRect, so
  // these calls cannot be swapped.
  if (gradient.shade) WriteShade(*gradient.shade, gradFill);
  WriteRelativeRect(gradient.tileRect, gradFill, kEl_tileRect);
}

void WritePatternFill(const CT_PatternFillProperties& pattern, Parsers::Element& pattFill) {
  dnode::Name(pattFill, kAttr_prst, pattern.prst, kPresetPatternNames);
  // A kind of zero or more marks a colour that was read. If such a record still has no RGB value,
  // the element is written empty, because WriteColor adds nothing.
  if (pattern.fgClr.kind >= 0) WriteColor(pattern.fgClr, *dnode::A(pattFill, kEl_fgClr));
  if (pattern.bgClr.kind >= 0) WriteColor(pattern.bgClr, *dnode::A(pattFill, kEl_bgClr));
}

void WriteLine(const CT_LineProperties& line, Parsers::Element& ln) {
  // Zero is a valid width and is written; a negative width counts as unset.
  if (line.w >= 0) dnode::I32(ln, kAttr_w, line.w);
  dnode::Name(ln, kAttr_cap, line.cap, kLineCapNames);
  dnode::Name(ln, kAttr_cmpd, line.cmpd, kCompoundLineNames);
  dnode::Name(ln, kAttr_algn, line.algn, kPenAlignmentNames);
  // The schema orders the children of a:ln as fill, dash, join, headEnd, tailEnd. The elements are
  // appended as they are called, so the order of the blocks below is the order in the output.
  WriteLineFill(line.fill, ln);
  if (line.dash == kEl_prstDash) {
    Parsers::Element* dash = dnode::A(ln, kEl_prstDash);
    dnode::Name(*dash, kAttr_val, line.prstDash, kPresetDashNames);
  } else if (line.dash == kEl_custDash) {
    Parsers::Element* dash = dnode::A(ln, kEl_custDash);
    // The custDash element exists even without a stop list, which keeps the dash kind. Each stop
    // writes both lengths unconditionally.
    if (line.custDash)
      for (const CT_DashStop& stop : line.custDash->stops) {
        Parsers::Element* ds = dnode::A(*dash, kEl_ds);
        dnode::U32(*ds, kAttr_d, stop.d);
        dnode::U32(*ds, kAttr_sp, stop.sp);
      }
  }
  // Round and bevel have no attributes, so the id is enough. Miter is apart because it may carry a
  // limit, left out when unset.
  if (line.join == kEl_round || line.join == kEl_bevel) {
    dnode::A(ln, line.join);
  } else if (line.join == kEl_miter) {
    Parsers::Element* miter = dnode::A(ln, kEl_miter);
    if (line.miterLim != kUnsetU32) dnode::U32(*miter, kAttr_lim, line.miterLim);
  }
  WriteLineEnd(line.headEnd, ln, kEl_headEnd);
  WriteLineEnd(line.tailEnd, ln, kEl_tailEnd);
}

}  // namespace ql

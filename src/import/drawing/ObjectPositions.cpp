// ObjectPositions.cpp - positions of a block's frames against page, margins, columns, the
// anchor paragraph and its table cell. Frame trees come from the document, so every walk
// over them keeps its own stack.
#include "import/drawing/ObjectPositions.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "hostdoc/LittleEndian.h"
#include "hostdoc/SectionRecord.h"
#include "hostdoc/TBlock.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "platform/MulDiv.h"

namespace ql {
namespace {

using S = BlockSection;

// kWrapNone lets a frame hang out of its table cell and lets the children of a group keep their
// own wrap distances; kWrapSquare takes its place on groups that stand in the text.
constexpr std::uint32_t kWrapNone = 3, kWrapSquare = 2;
constexpr std::int32_t kUnset = CFIShape::kUnsetPercent;

// Host position code: kind | base.
constexpr std::uint16_t kCodeOffset = 0x100, kCodePercent = 0x200, kCodeStart = 0x400, kCodeEnd = 0x800,
                        kCodeCentre = 0x1000;
// The offset kind 0x100 on value 0x02, which both base tables give for base 0. AnchorAxis writes
// it with value 0 when a base has no host value.
constexpr std::uint16_t kCodeInText = 0x102;

// Alignment words of a frame that moves with the text against its column.
constexpr std::uint32_t kWordLeft = 2, kWordRight = 4, kWordCentre = 8, kWordBits = 0xE;

// Sums run in 64 bits and are pinned to the 32-bit range when stored, so extreme coordinates from
// a document stop at the limit and do not wrap to the other sign.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}
// The operands are pinned before the call, so a measure beyond 32 bits is cut first and the result
// is that of the cut value.
std::int64_t MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) {
  return platform::MulDiv(Clamp32(a), Clamp32(b), Clamp32(c));
}

bool IsGroup(const CFIShape& f) { return f.flags & CFIShape::kGroup; }
// Decides which descendant counts as a group's first content and so receives the group's wrapping.
bool HasContent(const CFIShape& f) { return !f.textBlocks.empty() || f.anchoredPayload; }
std::int64_t Width(const FrameRect& r) { return std::int64_t(r.right) - r.left; }
std::int64_t Height(const FrameRect& r) { return std::int64_t(r.bottom) - r.top; }

// A text frame's line is drawn half outside its rect: the rect grows by it.
void GrowByLine(CFIShape& f) {
  // Frames without text or without a line keep their rect. A line of 15 adds 7 at left and top and
  // 8 at right and bottom, so the size grows by exactly 15. Nothing records the growth: a second
  // call on the same frame widens it again.
  if (f.textBlocks.empty() || !(f.flags & CFIShape::kHasLine)) return;
  const std::int64_t half = f.lineWidth / 2, rest = std::int64_t(f.lineWidth) - half;
  f.rect = {Clamp32(f.rect.left - half), Clamp32(f.rect.top - half), Clamp32(f.rect.right + rest),
            Clamp32(f.rect.bottom + rest)};
}

// Bounds can only grow. Callers start from the group's own rect, because a zero rect would pull
// the origin into the result.
void Enclose(FrameRect* bounds, std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b) {
  bounds->left = Clamp32(std::min<std::int64_t>(bounds->left, l));
  bounds->top = Clamp32(std::min<std::int64_t>(bounds->top, t));
  bounds->right = Clamp32(std::max<std::int64_t>(bounds->right, r));
  bounds->bottom = Clamp32(std::max<std::int64_t>(bounds->bottom, b));
}

// The group's wrapping handed to its first content child, widened by the gap between the
// child's edges and the group's.
void HandOnWrapping(const CFIShape& group, std::int64_t gx, std::int64_t gy, std::int64_t gw, std::int64_t gh, CFIShape& child,
                    std::int64_t cx, std::int64_t cy, std::int64_t cw, std::int64_t ch) {
  // The larger of the child's own distance and the computed one wins. With a group distance of
  // 100, the group's left at 0 and the child's at 300, the child gets 400. A child far outside its
  // group gives a negative sum, which is held at 0 because distances are unsigned.
  const auto side = [](std::uint32_t own, std::int64_t v) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::max<std::int64_t>(own, v), 0, 0xFFFFFFFFll));
  };
  const FrameSides& g = group.wrapDistance;
  FrameSides& c = child.wrapDistance;
  // Group and child must be given in the same coordinates: one caller passes page rects for both,
  // the other layoutPos for both.
  c.left = side(c.left, std::int64_t(g.left) - gx + cx);
  c.top = side(c.top, std::int64_t(g.top) - gy + cy);
  c.right = side(c.right, std::int64_t(g.right) + (gx + gw) - (cx + cw));
  c.bottom = side(c.bottom, std::int64_t(g.bottom) + (gy + gh) - (cy + ch));
  child.wrapMode = group.wrapMode;
}

// Walks a group's subtree depth first, children in order; visit(child, parent) places a child
// and answers whether its own children follow.
template <class Visit>
void WalkChildren(CFIShape* group, Visit&& visit) {
  struct Level {
    CFIShape* group;
    std::size_t next;
  };
  std::vector<Level> stack{{group, 0}};
  while (!stack.empty()) {
    // This reference points into the vector and push_back may move its storage. So next is
    // advanced and parent and child are copied out before the push, and level must not be used
    // after it.
    Level& level = stack.back();
    if (level.next >= level.group->children.size()) {
      stack.pop_back();
      continue;
    }
    CFIShape* parent = level.group;
    CFIShape* child = parent->children[level.next++].get();
    if (!child) continue;
    // The visit comes before the child's own children are reached, so they are placed from values
    // it has just stored in their parent.
    if (visit(*child, *parent) && !child->children.empty()) stack.push_back({child, 0});
  }
}

// AnchorAxis takes 0 as a base without a host value and writes kCodeInText for it; bases 2 and 3
// end there.
std::uint16_t HorizontalBaseValue(std::int32_t base) {
  switch (base) {
    case 1: return 0x01;
    case 0: return 0x02;
    case 4: return 0x04;
    case 5: return 0x08;
    case 7: return 0x10;
    case 6: return 0x20;
    default: return 0;
  }
}
std::uint16_t VerticalBaseValue(std::int32_t base) {
  switch (base) {
    case 1: return 0x01;
    case 0: return 0x02;
    case 4: return 0x04;
    case 5: return 0x08;
    case 6: return 0x10;
    case 7: return 0x20;
    default: return 0;
  }
}

// The measure of a base for a group resolved in twips (0: the base has none).
std::int64_t BaseSize(const LayoutSection& s, std::int32_t base, bool horizontal) {
  // Base 0 measures the area between the margins, base 1 the whole page, base 4 the left or top
  // margin and base 5 the right or bottom one. Bases that reach the default have already left
  // AnchorAxis through its test for 0.
  switch (base) {
    case 0: return horizontal ? s.textWidth : s.textHeight;
    case 1: return horizontal ? s.pageWidth : s.pageHeight;
    case 4: return horizontal ? s.left : s.top;
    case 5: return horizontal ? s.right : s.bottom;
    case 6: return horizontal ? s.left : s.top;
    case 7: return horizontal ? s.right : s.bottom;
    default: return 0;
  }
}

// One axis of ComputeAnchorPosition; *value holds the offset on entry.
void AnchorAxis(const LayoutSection& s, std::int32_t base, std::int32_t align, std::int32_t pct, bool horizontal,
                bool resolve, std::int64_t extent, std::uint16_t* code, std::int32_t* value) {
  const std::uint16_t b = horizontal ? HorizontalBaseValue(base) : VerticalBaseValue(base);
  if (b == 0) {
    *code = kCodeInText;
    *value = 0;
    return;
  }
  // Without resolve the alignment is left to the host. A percentage wins over an alignment and
  // goes from thousandths to tenths of a percent, 12500 becoming 125. The alignment codes leave
  // the entry offset in *value as it was.
  if (!resolve) {
    if (pct != kUnset) {
      *code = kCodePercent | b;
      *value = pct / 100;
    } else if (align == 1 || align == 4) {
      *code = kCodeStart | b;
    } else if (align == 2) {
      *code = kCodeCentre | b;
    } else if (align == 3 || align == 5) {
      *code = kCodeEnd | b;
    } else {
      *code = kCodeOffset | b;
    }
    return;
  }
  *code = kCodeOffset | b;
  // With resolve everything becomes an offset from the base. In a text width of 8640, centring an
  // extent of 2640 gives 3000 and end alignment 6000; a percentage of 50000 becomes 500 of 1000,
  // so 4320. With neither set, the entry offset stays.
  const std::int64_t size = BaseSize(s, base, horizontal);
  if (pct != kUnset) *value = Clamp32(MulDiv(size, pct / 100, 1000));
  else if (align == 1 || align == 4) *value = 0;
  else if (align == 2) *value = Clamp32((size - extent) / 2);
  else if (align == 3 || align == 5) *value = Clamp32(size - extent);
}

// What the anchor paragraph and its table cell give a frame moving with the text.
struct AnchorContext {
  // inCell and atCellStart are set only for frames that also carry kLayoutInCell; inCell selects
  // HorizontalInCell over HorizontalInText.
  bool atParaStart = false, inCell = false, atCellStart = false;
  std::int64_t indentL = 0, indentR = 0;
  // Filled for any frame whose anchor cell is found, laid out in the cell or not, since
  // HorizontalInText needs cellLeft and availRight too.
  std::int64_t cellLeft = 0, availRight = 0, cellWidth = 0;
  std::int64_t padL = 0, padR = 0, bL = 0, bT = 0, bR = 0;
};

// The record words are signed, and a negative padding or border counts as none.
std::int64_t NotBelowOne(std::int16_t v) { return v < 1 ? 0 : v; }

// The table cells holding the anchor, outer tables first: offsets add up over nested tables.
void FindCell(const TextBlockView& view, const CFIShape& f, std::uint32_t anchor, AnchorContext* c) {
  const auto tables = view.Records(S::kTables);
  const auto props = view.Records(S::kTableProps);
  const std::uint32_t tableCount = view.Section(S::kTables).count;
  // Each table holding the anchor adds its cell's offset here, while cell and prop are replaced.
  // After the loop those two describe the last match, the innermost cell.
  std::int64_t cellX = 0;
  bool found = false;
  std::span<const std::uint8_t> cell, prop;
  std::size_t at = 0;
  for (std::uint32_t t = 0; t < tableCount && at + blk::kTableHeadSize <= tables.size(); ++t) {
    const std::uint64_t cells = std::uint64_t(le::U16(tables, at)) * le::U16(tables, at + 2);
    const std::size_t cellsAt = at + blk::kTableHeadSize;
    // The count is the product of two words from the document, so it is checked against the bytes
    // left before at moves past the cells. A table that does not fit ends the walk, and cells
    // found earlier still count.
    if (cells * blk::kCellSize > tables.size() - cellsAt) break;
    at = cellsAt + static_cast<std::size_t>(cells) * blk::kCellSize;
    if (cells == 0) continue;
    const auto cellAt = [&](std::uint64_t i) { return tables.subspan(cellsAt + static_cast<std::size_t>(i) * blk::kCellSize, blk::kCellSize); };
    // A table that begins after the anchor ends the search, which relies on tables being sorted by
    // first character. One that ends before the anchor is only passed over.
    if (le::U16(cellAt(0), 0) > anchor) break;
    if (le::U16(cellAt(cells - 1), 2) < anchor) continue;
    for (std::uint64_t i = 0; i < cells; ++i) {
      const auto ci = cellAt(i);
      if (le::U16(ci, 2) < anchor) continue;
      const std::uint16_t propsIndex = le::U16(ci, 12);
      // The index counts from 1 and 0 means no properties. Such a cell, or one pointing past the
      // section, adds nothing, and an outer cell found before it stays in force.
      if (propsIndex == 0 || std::size_t(propsIndex) * blk::kTablePropsSize > props.size()) break;
      cellX += le::U32(ci, 4);
      cell = ci;
      prop = props.subspan((propsIndex - 1) * blk::kTablePropsSize, blk::kTablePropsSize);
      found = true;
      break;
    }
  }
  if (!found) return;
  const auto word = [&](std::size_t offset) { return static_cast<std::int16_t>(le::U16(prop, offset)); };
  c->cellWidth = le::U32(cell, 8);
  c->cellLeft = std::int64_t(word(0)) + word(8) + cellX;
  // With a width of 3000, words of 100 for each padding and 10 for each border, and cellX 2000,
  // cellLeft is 2110 and availRight 4890. The max keeps the available width from turning negative
  // in a cell narrower than its padding.
  c->availRight = std::max<std::int64_t>(c->cellLeft, c->cellWidth - word(12) - word(4) + cellX);
  if (f.flags & CFIShape::kLayoutInCell) {
    c->inCell = true;
    c->padL = NotBelowOne(word(0));
    c->padR = NotBelowOne(word(4));
    c->bL = NotBelowOne(word(8));
    c->bT = NotBelowOne(word(10));
    c->bR = NotBelowOne(word(12));
    c->atCellStart = le::U16(cell, 0) == anchor;
  }
}

AnchorContext ReadAnchorContext(const TextBlockView& view, CFIShape* f, const LayoutSection& s) {
  AnchorContext c;
  const auto runs = view.Records(S::kParaRuns);
  const auto formats = view.Records(S::kParaFormats);
  // The paragraph start test and FindCell both use this copy, so they work from the original
  // anchor even when SetAnchorPosition is called in between.
  const std::uint32_t anchor = f->anchorCharPos;
  for (std::size_t at = 0; at + blk::kParaRunSize <= runs.size(); at += blk::kParaRunSize) {
    const std::uint16_t format = le::U16(runs, at), first = le::U16(runs, at + 2), last = le::U16(runs, at + 4);
    // The first run whose last character reaches the anchor is taken as its paragraph, and the
    // loop ends with it.
    if (last < anchor) continue;
    c.atParaStart = anchor == first;
    // Format numbers count from 1. A number of 0 or past the section leaves both indents at 0.
    if (format >= 1 && std::size_t(format) * blk::kParaFormatSize <= formats.size()) {
      const auto rec = formats.subspan((format - 1) * blk::kParaFormatSize, blk::kParaFormatSize);
      c.indentL = static_cast<std::int16_t>(le::U16(rec, 2));
      c.indentR = static_cast<std::int16_t>(le::U16(rec, 4));
    }
    if (IsGroup(*f) || f->nestingLevel > 1 || !(f->flags & (CFIShape::kInline | CFIShape::kStandsInText)))
      CFIShape::SetAnchorPosition(f, first);
    break;
  }
  // Outside a table the frame has the whole text width, starting at 0. FindCell replaces this when
  // it finds a cell, so it has to run afterwards.
  c.availRight = s.textWidth;
  if (f->flags & CFIShape::kAnchorInCell) FindCell(view, *f, anchor, &c);
  return c;
}

// x of a frame laid out inside its table cell.
std::int64_t HorizontalInCell(CFIShape& f, const AnchorContext& c, const LayoutSection& s, std::int64_t w, std::int64_t dx,
                              bool group) {
  const std::int64_t left = f.rect.left, A = c.indentL + dx;
  const std::int64_t inner = c.cellWidth - c.bR - c.bL - c.padR - c.padL;
  const std::int32_t base = f.posRelFromH, align = f.posAlignH;
  // Only a single frame records its alignment word; a group's layoutWord1 stays as it is.
  const auto word = [&](std::uint32_t v) {
    if (!group) f.layoutWord1 = v;
  };
  std::int64_t x = A;
  if (align == 0) {
    if (base == 0) x = left + dx;
    else if (base == 1) x = left - c.bL + dx;
    else if (base == 2) x = left;
  } else if (align == 1 || align == 4) {
    if (base == 0) x = dx;
    else if (base == 1) x = dx - s.left - c.bL;
    else if (base == 2) word(kWordLeft);
  } else if (align == 2) {
    if (base == 0) x = (inner - w) / 2 + dx;
    else if (base == 1) x = (c.bR + (inner - w) + c.bL) / 2 - c.bL + dx;
    else if (base == 2) {
      // With availRight 4890, cellLeft 2110, no right indent and a width of 780, 2000 is left over
      // and x is 1000 plus dx.
      x = (c.availRight - 2 * c.indentR - w - c.cellLeft) / 2 + dx;
      word(kWordCentre);
    }
  } else if (align == 3 || align == 5) {
    if (base == 0 || base == 1) {
      x = (base == 0 ? inner - w + dx : c.bR + inner - w + dx);
      if (!group) x -= f.wrapDistance.right;
    } else if (base == 2) {
      x = dx - w - c.cellLeft - c.indentR + c.availRight;
      word(kWordRight);
    }
  }
  const std::int64_t limit = c.cellWidth - w - c.bL - c.padR - c.padL;
  const bool clampable = f.wrapMode != kWrapNone;
  // Frames that text wraps around are pushed back into the cell. The alignment bits are cleared
  // along with it, because x no longer follows from the alignment.
  if (x > limit && clampable) {
    x = limit;
    f.layoutWord1 &= ~kWordBits;
  } else if (x < -c.bL && clampable) {
    x = -c.bL;
    f.layoutWord1 &= ~kWordBits;
  }
  return x;
}

std::int64_t HorizontalInText(CFIShape& f, const AnchorContext& c, const LayoutSection& s, std::int64_t w, std::int64_t dx,
                              bool group) {
  const std::int64_t left = f.rect.left, A = c.indentL + dx;
  const std::int32_t align = f.posAlignH, pct = f.posPctH;
  const bool start = align == 1 || align == 4, centre = align == 2, end = align == 3 || align == 5;
  // Here a percentage counts only when no alignment is set, whereas in AnchorAxis it wins over
  // one.
  const bool percent = align < 0 && pct != kUnset;
  const auto word = [&](std::uint32_t v) {
    if (!group) f.layoutWord1 = v;
  };
  // Page-based positions have this taken off to become offsets from the text or cell edge. On a
  // page of 12240 with a left margin of 1800 and no table, a centred frame of 4000 gives 4120 -
  // 1800 = 2320.
  const std::int64_t pageLeft = c.cellLeft + s.left;
  switch (f.posRelFromH) {
    case 0:
      if (align == 0) return left + dx;
      if (start) return left - c.cellLeft;
      if (centre) return (s.textWidth - w) / 2 - c.cellLeft + dx;
      if (end) return s.textWidth - w - c.cellLeft + dx;
      return percent ? left + MulDiv(s.textWidth, pct, 100000) - c.cellLeft + dx : A;
    case 1:
      if (align == 0) return left - pageLeft + dx;
      if (start) return left - pageLeft;
      if (centre) return (s.pageWidth - w) / 2 - pageLeft + dx;
      if (end) return s.pageWidth - w - pageLeft + dx;
      return percent ? left + MulDiv(s.pageWidth, pct, 100000) - pageLeft + dx : A;
    case 3:
      // When the anchor is not the first character of its paragraph, both offset and alignment are
      // dropped and x is the indent plus dx.
      if (align == 0) return c.atParaStart ? left + A : A;
      if (centre) return c.atParaStart ? A - w / 2 : A;
      if (end) return c.atParaStart ? A - w : A;
      return A;
    case 4:
    case 7:
      if (align == 0) return left - pageLeft + dx;
      if (start) return left - pageLeft;
      if (centre) return left - (w + s.left) / 2;
      if (end) return left - w;
      return percent ? left + MulDiv(s.left, pct, 100000) - pageLeft + dx : A;
    case 5:
    case 6:
      if (align == 0) return left + s.textWidth + dx;
      if (start) return left + s.textWidth;
      if (centre) return (s.right - w) / 2 + s.textWidth + left;
      if (end) return s.right - w + s.textWidth + left;
      return percent ? left + MulDiv(s.right, pct, 100000) + s.textWidth + dx : A;
    default:  // column and unset
      if (align == 0) return left;
      if (start) {
        word(kWordLeft);
        return A;
      }
      if (centre) {
        word(kWordCentre);
        return (c.availRight - 2 * c.indentR - w - c.cellLeft) / 2 + dx;
      }
      if (end) {
        word(kWordRight);
        return c.availRight - w - c.cellLeft - c.indentR + dx;
      }
      // SectionValues gives a column width of 0 for unequal columns. A percentage then has nothing
      // to measure against, and x falls back to the indent.
      return percent && s.columnWidth != 0 ? left + MulDiv(s.columnWidth, pct, 100000) + dx : A;
  }
}

// Frames of one block that share an anchor keep their vertical distances: the page-relative
// top of each is compared with the last tracked one's.
struct Tracker {
  std::uint32_t anchor = 0;
  std::int64_t y = 0;
};

void Track(CFIShape& f, Tracker& t, std::int64_t Y, std::int64_t* y) {
  f.flags |= CFIShape::kMovesWithText;
  // t.y is the topmost position met so far at this anchor. Tops of 1000 and then 1600 add 600 to
  // the second frame's y; a third at 400 adds nothing and lowers t.y to 400 for those that follow.
  // Another anchor starts over.
  if (f.anchorCharPos == t.anchor) {
    if (Y > t.y) {
      const std::int64_t grow = Y - t.y;
      *y += grow;
      // The children got their layoutPos before the group's y was known, so they need the same
      // push.
      if (IsGroup(f)) ShiftGroupChildren(&f, Clamp32(grow));
    } else if (Y < t.y) {
      t.y = Y;
    }
    return;
  }
  t.anchor = f.anchorCharPos;
  t.y = Y;
}

std::int64_t Vertical(CFIShape& f, const AnchorContext& c, const LayoutSection& s, std::int64_t h, std::int64_t dy,
                      Tracker& t) {
  const std::int64_t top = f.rect.top, y0 = top + dy;
  const std::int32_t align = f.posAlignV;
  // The result of a tracked frame is dy plus what Track adds; its page position serves only for
  // the comparison.
  std::int64_t y = dy;
  const auto alignedZero = [&](std::int32_t base) {
    // The top margin is added so that frames based on margin and page compare on one scale: a top
    // of 500 below a margin of 1440 counts as 1940. At the start of a cell, y comes straight from
    // the offset and nothing is tracked.
    if (base == 0) {
      if (c.atCellStart) y = y0;
      else Track(f, t, y0 + s.top, &y);
    } else if (base == 1) {
      if (c.atCellStart) y = y0 - c.bT;
      else Track(f, t, y0, &y);
    } else if (base == 2) {
      y = top;
    }
  };
  if (align == 0) {
    alignedZero(f.posRelFromV);
    return y;
  }
  const bool start = align == 1 || align == 4, centre = align == 2, end = align == 3 || align == 5;
  if (f.posRelFromV == 0) {
    if (start) {
      if (c.atCellStart) y = y0;
      else Track(f, t, s.top + dy, &y);
    } else if (centre) {
      Track(f, t, dy + (s.pageHeight - h - s.bottom - s.top) / 2, &y);
    } else if (end) {
      Track(f, t, dy - h - s.bottom + s.pageHeight, &y);
    } else {
      // An unset alignment is handled like alignment 0, by the frame's own offset.
      alignedZero(0);
    }
  } else if (f.posRelFromV == 1) {
    if (c.atCellStart && !centre && !end) y = y0 - c.bT;
    else if (start) Track(f, t, dy, &y);
    else if (centre) Track(f, t, dy + (s.pageHeight - h) / 2, &y);
    else if (end) Track(f, t, dy - h + s.pageHeight, &y);
    else Track(f, t, y0, &y);
  }
  return y;
}

}  // namespace

LayoutSection SectionValues(const CWpxImporter* importer, std::uint32_t index, std::uint32_t storyKind) {
  LayoutSection v;
  const SectionRecord* s = nullptr;
  // An index past the end uses the first section; with no importer or no sections the defaults of
  // LayoutSection stand.
  if (importer && !importer->m_sections.empty())
    s = &importer->m_sections[index < importer->m_sections.size() ? index : 0];
  if (s) {
    v.pageWidth = s->pageWidth;
    v.pageHeight = s->pageHeight;
    v.left = s->leftMargin;
    v.top = s->topMargin;
    v.right = s->rightMargin;
    v.bottom = s->bottomMargin;
  }
  // Margins wider than the page give 0 and no negative width. The defaults give 8640 by 12960.
  v.textWidth = std::max<std::int64_t>(0, v.pageWidth - v.right - v.left);
  v.textHeight = std::max<std::int64_t>(0, v.pageHeight - v.bottom - v.top);
  const std::uint32_t columns = s ? std::clamp<std::uint32_t>(s->columnCount, 1, SectionRecord::kMaxColumns) : 1;
  // Without a section record columns is 1, so this branch also keeps the null s from being read
  // further down.
  if (storyKind != 0 || columns == 1) {
    v.columnWidth = v.textWidth;
  } else if (s->options & SectionRecord::kEqualColumns) {
    // Gaps wider than the text leave no column (the width is unsigned).
    const std::int64_t gaps = std::int64_t(columns - 1) * s->columnSpaces[0];
    // Two columns with a gap of 720 in a text width of 8640 give (8640 - 720) / 2 = 3960.
    v.columnWidth = gaps > v.textWidth ? 0 : (v.textWidth - gaps) / columns;
  } else {
    v.columnWidth = 0;
  }
  return v;
}

void ComputeAnchorPosition(const CWpxImporter* importer, CFIShape* f, const TBlock* block, bool resolve) {
  const LayoutSection s = SectionValues(importer, f->sectionIndex, f->storyKind);
  f->layoutWord4 = f->anchorCharPos + (block ? block->m_firstChar : 0);
  // AnchorAxis takes its entry offset from layoutPos, so both values must be in place before the
  // calls.
  f->layoutPos[0] = f->rect.left;
  f->layoutPos[1] = f->rect.top;
  AnchorAxis(s, f->posRelFromV, f->posAlignV, f->posPctV, false, resolve, Height(f->rect), &f->hostPosCodeV, &f->layoutPos[1]);
  AnchorAxis(s, f->posRelFromH, f->posAlignH, f->posPctH, true, resolve, Width(f->rect), &f->hostPosCodeH, &f->layoutPos[0]);
  // A frame positioned by the host keeps its rect. A resolved one moves with its size unchanged
  // and hands its codes to its descendants.
  if (!resolve) return;
  const std::int64_t w = Width(f->rect), h = Height(f->rect);
  f->rect = {f->layoutPos[0], f->layoutPos[1], Clamp32(f->layoutPos[0] + w), Clamp32(f->layoutPos[1] + h)};
  PropagateAnchorCodes(f);
}

void PrepareFloatingFrame(CFIShape* f) {
  if (!IsGroup(*f)) GrowByLine(*f);
  f->layoutPos[0] = f->rect.left;
  f->layoutPos[1] = f->rect.top;
  if (!IsGroup(*f)) return;
  CFIShape* first = nullptr;
  FrameRect bounds = f->rect;
  // The group's rect must be final here: the children are placed from it, and moving it later
  // would leave them behind.
  PlaceGroupChildrenAbsolute(f, &first, &bounds, f->wrapMode == kWrapNone);
  if (f->wrapMode != kWrapNone && first)
    HandOnWrapping(*f, f->rect.left, f->rect.top, Width(f->rect), Height(f->rect), *first, first->rect.left,
                   first->rect.top, Width(first->rect), Height(first->rect));
}

// *firstContent must be null on entry, or the content found here is not recorded.
void PlaceGroupChildrenAbsolute(CFIShape* group, CFIShape** firstContent, FrameRect* bounds, bool keep) {
  WalkChildren(group, [&](CFIShape& c, CFIShape& parent) {
    if (!keep) c.wrapDistance = {};
    GrowByLine(c);
    // A pure shift with no scaling: a parent at 1000 whose child space starts at 200 moves a child
    // from 500 to 1300.
    const std::int64_t dx = std::int64_t(parent.rect.left) - parent.childRect.left;
    const std::int64_t dy = std::int64_t(parent.rect.top) - parent.childRect.top;
    c.rect = {Clamp32(c.rect.left + dx), Clamp32(c.rect.top + dy), Clamp32(c.rect.right + dx), Clamp32(c.rect.bottom + dy)};
    c.layoutPos[0] = c.rect.left;
    c.layoutPos[1] = c.rect.top;
    if (IsGroup(c))
      c.childRect = {Clamp32(c.childRect.left + dx), Clamp32(c.childRect.top + dy), Clamp32(c.childRect.right + dx),
                     Clamp32(c.childRect.bottom + dy)};
    if (!*firstContent && HasContent(c)) *firstContent = &c;
    Enclose(bounds, c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    return IsGroup(c);
  });
}

void LayoutGroupChildren(CFIShape* group, CFIShape** firstContent, FrameRect* bounds, bool keep) {
  WalkChildren(group, [&](CFIShape& c, CFIShape& parent) {
    if (!keep) c.wrapDistance = {};
    // Works from the parent's layoutPos, so the caller sets the group's own first. The rects stay
    // in child space, unlike in PlaceGroupChildrenAbsolute.
    c.layoutPos[0] = Clamp32(std::int64_t(parent.layoutPos[0]) + c.rect.left - parent.childRect.left);
    c.layoutPos[1] = Clamp32(std::int64_t(parent.layoutPos[1]) + c.rect.top - parent.childRect.top);
    if (!*firstContent && HasContent(c)) *firstContent = &c;
    Enclose(bounds, c.layoutPos[0], c.layoutPos[1], c.layoutPos[0] + Width(c.rect), c.layoutPos[1] + Height(c.rect));
    return IsGroup(c);
  });
}

void ShiftGroupChildren(CFIShape* group, std::int32_t dy) {
  // The group's own layoutPos is not touched; Track adds the shift to the group's y itself.
  WalkChildren(group, [&](CFIShape& c, CFIShape&) {
    c.layoutPos[1] = Clamp32(std::int64_t(c.layoutPos[1]) + dy);
    return true;
  });
}

void PropagateAnchorCodes(CFIShape* group) {
  // Every level takes the values of the group passed in, not those of its direct parent.
  WalkChildren(group, [&](CFIShape& c, CFIShape&) {
    c.layoutWord4 = group->layoutWord4;
    c.hostPosCodeH = group->hostPosCodeH;
    c.hostPosCodeV = group->hostPosCodeV;
    return true;
  });
}

void PositionFramesInText(const CWpxImporter* importer, TBlock* block) {
  if (!block || block->m_objects.empty()) return;
  TextBlockView view;
  view.Parse(std::span<std::uint8_t>(block->m_bytes.Data(), static_cast<std::size_t>(block->m_bytes.Size())));
  // One tracker serves the whole block, so the results depend on the order of m_objects.
  Tracker tracker;
  std::uint32_t sectionIndex = 0;
  for (const auto& holder : block->m_objects) {
    CFIShape* f = holder.get();
    if (!f || (f->flags & (CFIShape::kFloating | CFIShape::kDropped))) continue;
    sectionIndex = f->sectionIndex;
    const LayoutSection s = SectionValues(importer, sectionIndex, f->storyKind);
    const AnchorContext c = ReadAnchorContext(view, f, s);
    const bool group = IsGroup(*f);
    std::int64_t dx = 0, dy = 0, w = 0, h = 0;
    if (!group) {
      GrowByLine(*f);
      w = Width(f->rect);
      h = Height(f->rect);
    } else {
      // This comes before the children are laid out, because the wrap mode decides whether they
      // keep their distances and whether the group's wrapping is handed on.
      if (f->wrapMode == kWrapNone && (f->flags & (CFIShape::kInline | CFIShape::kStandsInText))) f->wrapMode = kWrapSquare;
      f->layoutPos[0] = f->rect.left;
      f->layoutPos[1] = f->rect.top;
      CFIShape* first = nullptr;
      FrameRect bounds = f->rect;
      LayoutGroupChildren(f, &first, &bounds, f->wrapMode == kWrapNone);
      if (f->wrapMode != kWrapNone && first)
        HandOnWrapping(*f, f->layoutPos[0], f->layoutPos[1], Width(f->rect), Height(f->rect), *first, first->layoutPos[0],
                       first->layoutPos[1], Width(first->rect), Height(first->rect));
      // A group is measured by all that its children cover. If a child reaches 200 left of the
      // group's rect, w includes that part and dx is 200, which moves the group right to make
      // room.
      w = Width(bounds);
      h = Height(bounds);
      dx = std::int64_t(f->rect.left) - bounds.left;
      dy = std::int64_t(f->rect.top) - bounds.top;
    }
    const std::int64_t x = c.inCell ? HorizontalInCell(*f, c, s, w, dx, group) : HorizontalInText(*f, c, s, w, dx, group);
    const std::int64_t y = Vertical(*f, c, s, h, dy, tracker);
    f->layoutPos[0] = Clamp32(x);
    f->layoutPos[1] = Clamp32(y);
  }
}

}  // namespace ql

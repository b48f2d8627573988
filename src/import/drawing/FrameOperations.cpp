// FrameOperations.cpp - small operations on frame trees the readers and the layout share:
// floating, story placement, position normalisation, child numbering and scaling. Trees
// come from the document, so every walk keeps its own stack.
#include "import/drawing/CFIShape.h"

#include <algorithm>
#include <vector>

#include "platform/MulDiv.h"

namespace ql {
namespace {

// Calls f on the frame and each descendant, parents before children.
template <class F>
void ForSubtree(CFIShape* frame, F f) {
  std::vector<CFIShape*> stack{frame};
  while (!stack.empty()) {
    CFIShape* s = stack.back();
    stack.pop_back();
    if (!s) continue;
    f(*s);
    for (auto it = s->children.rbegin(); it != s->children.rend(); ++it) stack.push_back(it->get());
  }
}

bool FloatsOnVerticalBase(std::int32_t base) { return base == 0 || base == 1 || (base >= 4 && base <= 7); }

void NormalizeAxis(std::int32_t& align, std::int32_t& pct) {
  if (align >= 0)
    pct = CFIShape::kUnsetPercent;
  else if (pct == CFIShape::kUnsetPercent)
    align = 0;
}

}  // namespace

void CFIShape::SetFloating(CFIShape* frame, bool floating) {
  ForSubtree(frame, [floating](CFIShape& f) { f.flags = floating ? f.flags | kFloating : f.flags & ~kFloating; });
}

void CFIShape::SetStoryPlacement(CFIShape* frame, std::uint32_t storyKind, std::uint32_t slot,
                                 std::uint32_t sectionIndex, std::uint32_t anchor) {
  if (!frame) return;
  ForSubtree(frame, [&](CFIShape& f) {
    f.storyKind = storyKind;
    f.storySlot = slot;
    f.sectionIndex = sectionIndex;
    f.anchorCharPos = anchor;
  });
  if (frame->parent) return;
  const bool floats = FloatsOnVerticalBase(frame->posRelFromV);
  if (floats != ((frame->flags & kFloating) != 0)) SetFloating(frame, floats);
}

void CFIShape::NormalizePositionFields(CFIShape* frame) {
  if (frame->posRelFromH < 0) frame->posRelFromH = 2;
  if (frame->posRelFromV < 0) {
    frame->posRelFromV = 2;
    if (!frame->parent && (frame->flags & kFloating)) SetFloating(frame, false);
  }
  NormalizeAxis(frame->posAlignH, frame->posPctH);
  NormalizeAxis(frame->posAlignV, frame->posPctV);
}

void CFIShape::RenumberChildren(CFIShape* frame) {
  auto& c = frame->children;
  c.erase(std::remove(c.begin(), c.end(), nullptr), c.end());
  for (std::size_t i = 0; i < c.size(); ++i) {
    c[i]->parent = frame;
    c[i]->indexInParent = static_cast<std::uint32_t>(i + 1);
  }
}

void CFIShape::ScaleChildren(CFIShape* frame, std::int32_t mulX, std::int32_t divX, std::int32_t mulY,
                             std::int32_t divY) {
  const auto scale = [&](FrameRect& r) {
    r.left = platform::MulDiv(r.left, mulX, divX);
    r.right = platform::MulDiv(r.right, mulX, divX);
    r.top = platform::MulDiv(r.top, mulY, divY);
    r.bottom = platform::MulDiv(r.bottom, mulY, divY);
  };
  // Every group of the subtree scales its own space and its children's rects once.
  ForSubtree(frame, [&](CFIShape& f) {
    if (&f != frame && f.children.empty() && !(f.flags & (kGroup | kCanvas))) return;
    scale(f.childRect);
    for (const auto& child : f.children)
      if (child) scale(child->rect);
  });
}

}  // namespace ql

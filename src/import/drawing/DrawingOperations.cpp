// DrawingOperations.cpp - small operations on frames the host document model calls: a
// frame's anchor moved with its subtree, and its inner text area. The layout, z-order and
// record erasing it calls live in BlockObjectLayout.cpp and ZOrder.cpp.
#include "import/drawing/DrawingOperations.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/Errors.h"
#include "hostdoc/TBlock.h"
#include "import/drawing/CFIShape.h"

namespace ql {

// Children move with their frame; an explicit stack, since nesting comes from the document.
void CFIShape::SetAnchorPosition(CFIShape* frame, std::uint32_t position) {
  std::vector<CFIShape*> stack{frame};
  while (!stack.empty()) {
    CFIShape* f = stack.back();
    stack.pop_back();
    if (!f) continue;
    f->anchorCharPos = position;
    for (const auto& child : f->children) stack.push_back(child.get());
  }
}

void CFIShape::ComputeTextArea(CFIShape* frame, std::int32_t dpi) {
  // A resolution the window cannot give is the least one the import counts with.
  const std::int64_t pixels = 2880 / (dpi > 0 ? dpi : 96);
  const std::int64_t line = (frame->flags & kHasLine) ? 2 * std::int64_t(frame->lineWidth) : 0;
  const std::int64_t m = std::max(pixels, line);
  const std::int64_t w = std::int64_t(frame->rect.right) - frame->insets.right - frame->insets.left - frame->rect.left - m;
  const std::int64_t h = std::int64_t(frame->rect.bottom) - frame->insets.bottom - frame->insets.top - frame->rect.top - m;
  // Held as the signed value the layout reads back; beyond the i32 range it is clamped.
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
  frame->textArea[0] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp<std::int64_t>(w, kMin, kMax)));
  frame->textArea[1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(std::clamp<std::int64_t>(h, kMin, kMax)));
}

}  // namespace ql

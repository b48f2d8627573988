// DrawingOperations.cpp - the drawing import's operations on the host document model. This
// build reads no drawings, so no story holds frames or object payloads: the operations find
// nothing to move, lay out or write, and a payload reaching the writer is an inconsistency.
#include "import/drawing/DrawingOperations.h"

#include <vector>

#include "frame/Errors.h"
#include "hostdoc/TBlock.h"
#include "import/drawing/CFIShape.h"

namespace ql {

void RemoveObjectRecordsInRange(CWpxImporter*, std::uint32_t, std::uint32_t) {}

void LayoutBlockObjects(CWpxImporter*, TBlock*, std::uint32_t) {}

void AssignZOrder(CWpxImporter*, std::span<const std::shared_ptr<TBlock>>, std::uint32_t) {}

std::uint32_t TotalHostObjectRecordSize(CWpxImporter*, std::span<const std::shared_ptr<CObject>> payloads) {
  for (const auto& p : payloads)
    if (p) ThrowInternalError();
  return 0;
}

std::span<std::uint8_t> WriteHostObjectRecord(CWpxImporter*, std::span<std::uint8_t>, CObject*, std::uint32_t) {
  ThrowInternalError();
}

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

}  // namespace ql

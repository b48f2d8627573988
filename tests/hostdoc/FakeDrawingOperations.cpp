// FakeDrawingOperations.cpp - logging stand-ins for the drawing import's operations.
#include "hostdoc/FakeDrawingOperations.h"

#include <memory>

#include "hostdoc/HostObjectRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TBlock.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "import/drawing/DrawingOperations.h"

namespace test {

// The fake is built on the first call and is the same object after that, so the operations below
// find the hooks a test has set and the test finds the calls they logged.
FakeDrawing& Drawing() {
  static FakeDrawing fake;
  return fake;
}

// Assigns over the one object, so references taken from Drawing() stay valid while its log and
// hooks are emptied.
void ResetDrawing() { Drawing() = FakeDrawing(); }

}  // namespace test

namespace ql {

void RemoveObjectRecordsInRange(CWpxImporter* importer, std::uint32_t first, std::uint32_t last) {
  // The call is logged before the hook runs, so whatever the hook calls in turn stands behind it
  // in the log.
  test::Drawing().calls.push_back({"RemoveObjectRecordsInRange", first, last});
  if (test::Drawing().removeObjectRecords) test::Drawing().removeObjectRecords(importer, first, last);
}

void LayoutBlockObjects(CWpxImporter* importer, TBlock* block, std::uint32_t mode) {
  // A null block is logged with first character 0 and still goes on to the hook.
  test::Drawing().calls.push_back({"LayoutBlockObjects", block ? block->m_firstChar : 0, mode});
  if (test::Drawing().layoutBlockObjects) test::Drawing().layoutBlockObjects(importer, block, mode);
}

void AssignZOrder(CWpxImporter*, std::span<const std::shared_ptr<TBlock>> blocks, std::uint32_t mode) {
  test::Drawing().calls.push_back({"AssignZOrder", static_cast<std::uint32_t>(blocks.size()), mode});
}

std::uint32_t TotalHostObjectRecordSize(CWpxImporter*, std::span<const std::shared_ptr<CObject>> payloads) {
  std::uint32_t total = 0;
  // Null payloads add nothing to the total, yet the logged count includes them: two payloads and a
  // null without a size hook log 3 and twice the bare header size.
  for (const auto& p : payloads)
    if (p) total += test::Drawing().recordSize ? test::Drawing().recordSize(p.get()) : objrec::kV0HeaderSize;
  test::Drawing().calls.push_back({"TotalHostObjectRecordSize", static_cast<std::uint32_t>(payloads.size()), total});
  return total;
}

// A version-0 header whose body is what the size hook gave beyond the header, left zero.
std::span<std::uint8_t> WriteHostObjectRecord(CWpxImporter*, std::span<std::uint8_t> out, CObject* payload,
                                              std::uint32_t headerVersion) {
  // The size hook must give at least the header size, since the body length is found by
  // subtracting it, and no more than the room left in out.
  const std::uint32_t size = test::Drawing().recordSize ? test::Drawing().recordSize(payload) : objrec::kV0HeaderSize;
  test::Drawing().calls.push_back({"WriteHostObjectRecord", size, headerVersion});
  if (headerVersion == 0) {
    le::PutU32(out, objrec::kV0Kind, payload->kind);
    le::PutU32(out, objrec::kV0BodyLength, size - static_cast<std::uint32_t>(objrec::kV0HeaderSize));
  }
  // What is returned begins right behind this record, where the next one goes.
  return out.subspan(size);
}

// Frames move with their children, as the drawing import's own does; an explicit stack,
// since nesting comes from the document.
void CFIShape::SetAnchorPosition(CFIShape* frame, std::uint32_t position) {
  // Logged before the loop, while the frame still has its old position.
  test::Drawing().calls.push_back({"SetAnchorPosition", frame ? frame->anchorCharPos : 0, position});
  std::vector<CFIShape*> stack{frame};
  while (!stack.empty()) {
    CFIShape* f = stack.back();
    stack.pop_back();
    // Covers a null frame passed in as well as null children.
    if (!f) continue;
    f->anchorCharPos = position;
    for (const auto& child : f->children) stack.push_back(child.get());
  }
}

}  // namespace ql

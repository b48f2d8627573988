// ZOrder.cpp - ranks replacing the document's raw relativeHeight values, and the header and
// footer fit check.
#include "import/drawing/ZOrder.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "hostdoc/TBlock.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/DrawingOperations.h"

namespace ql {
namespace {

constexpr std::uint32_t kProducerIsThisFilter = 0x400;  // importer state word
constexpr std::uint32_t kHeaderFooterStory = 2;
constexpr std::uint32_t kWrapNone = 3, kWrapSquare = 2;

struct Ranked {
  CFIShape* frame;
  std::uint32_t raw;
  bool wrapping;
};

bool IsInlineLike(const CFIShape& f) { return f.flags & (CFIShape::kInline | CFIShape::kStandsInText); }
bool IsGroup(const CFIShape& f) { return f.flags & CFIShape::kGroup; }
// CollectFrames tests the dropped flag on top-level frames only, so a dropped member of a group is
// still in the list; this test is what keeps it out of the ranking.
bool IsLeaf(const CFIShape& f) { return !IsGroup(f) && !(f.flags & CFIShape::kDropped); }

// Ranks first, first + 1, ... in ascending raw order; equal raw values keep their order.
void Rank(std::vector<Ranked>& run) {
  // The members of one group all enter with the group's raw value, so an unstable sort could
  // shuffle them; stability leaves them in document order.
  std::stable_sort(run.begin(), run.end(), [](const Ranked& a, const Ranked& b) { return a.raw < b.raw; });
}

}  // namespace

void CollectFrames(const std::vector<std::shared_ptr<CFIShape>>& frames, std::vector<CFIShape*>* out) {
  std::vector<CFIShape*> stack;
  for (const auto& top : frames) {
    if (!top || (top->flags & CFIShape::kDropped)) continue;
    stack.push_back(top.get());
    while (!stack.empty()) {
      CFIShape* f = stack.back();
      stack.pop_back();
      out->push_back(f);
      // Pushing the children last to first makes the first child come off the stack first, with
      // its whole subtree finished before its next sibling. AssignZOrder needs this order, since
      // it finds the end of a group by nesting level alone.
      for (auto it = f->children.rbegin(); it != f->children.rend(); ++it)
        if (*it) stack.push_back(it->get());
    }
  }
}

void AssignZOrder(CWpxImporter*, std::span<const std::shared_ptr<TBlock>> blocks, std::uint32_t) {
  std::vector<CFIShape*> list;
  for (const auto& b : blocks)
    if (b) CollectFrames(b->m_objects, &list);
  if (list.empty()) return;

  std::vector<Ranked> front, back;
  std::uint32_t wrapping = 0;
  for (std::size_t i = 0; i < list.size();) {
    CFIShape& f = *list[i];
    const bool behind = f.flags & CFIShape::kBehindText;
    if (!IsGroup(f)) {
      // A single frame that stands in the text gets no rank and keeps its raw value.
      if (!IsInlineLike(f)) {
        if (!behind) {
          front.push_back({&f, f.zOrder, false});
        } else {
          const bool wraps = f.wrapMode != kWrapNone;
          back.push_back({&f, f.zOrder, wraps});
          wrapping += wraps;
        }
      }
      ++i;
      continue;
    }
    // A group without wrapping hands its mode on: standing in the text it wraps square, else
    // its members do not wrap either.
    bool descendantsSquare = false, descendantsNone = false;
    if (f.wrapMode == kWrapNone) {
      if (IsInlineLike(f)) {
        f.wrapMode = kWrapSquare;
        descendantsSquare = true;
      } else {
        descendantsNone = true;
      }
    }
    std::size_t j = i + 1;
    // The walk takes in the whole subtree, nested groups included. With levels 0, 1, 2, 1, 0 it
    // stops at the second 0. Each leaf is ranked by the outer group's raw value and its side of
    // the text, not by its own.
    for (; j < list.size() && list[j]->nestingLevel > f.nestingLevel; ++j) {
      CFIShape& d = *list[j];
      if (!behind) {
        if (descendantsSquare) d.wrapMode = kWrapSquare;
        if (descendantsNone) d.wrapMode = kWrapNone;
        if (IsLeaf(d)) front.push_back({&d, f.zOrder, false});
      } else if (IsLeaf(d)) {
        if (descendantsNone) {
          d.wrapMode = kWrapNone;
          back.push_back({&d, f.zOrder, false});
        } else {
          if (descendantsSquare) d.wrapMode = kWrapSquare;
          back.push_back({&d, f.zOrder, true});
          // This count has to match the entries of back marked as wrapping, because the first rank
          // of all three runs is worked out from it.
          ++wrapping;
        }
      }
    }
    i = j;
  }

  Rank(front);
  // With two wrapping and three other frames behind the text and four in front, the others get -3,
  // -2, -1, the wrapping ones 1 and 2, and the front ones 3 to 6. Rank 0 is not given out.
  std::uint32_t next = wrapping + 1;
  for (const Ranked& r : front) r.frame->zOrder = next++;
  // Behind the text: wrapping frames count up from 1, the others end at -1.
  Rank(back);
  std::uint32_t nextWrapping = 1;
  // The start is minus the number of non-wrapping frames, held as unsigned: -3 is stored as
  // 0xFFFFFFFD, and counting up from there ends at 0xFFFFFFFF, which is -1.
  auto nextOther = static_cast<std::uint32_t>(std::int64_t(wrapping) - std::int64_t(back.size()));
  for (const Ranked& r : back) r.frame->zOrder = r.wrapping ? nextWrapping++ : nextOther++;
}

bool CheckHeaderFooterObjectFits(CWpxImporter& importer, CFIShape* frame) {
  if (!frame) return true;
  if (frame->flags & CFIShape::kDropped) return false;
  if (frame->storyKind != kHeaderFooterStory) return true;
  // This comes before the floating test, so floating and nested frames lose their wrapping too.
  if (!(importer.m_stateFlags & kProducerIsThisFilter)) frame->wrapMode = kWrapNone;
  if ((frame->flags & CFIShape::kFloating) || frame->parent) return true;
  // The readers ask while the header's own section is the current one.
  std::uint32_t pageHeight = 15840;
  if (importer.m_currentImportSection < importer.m_importSections.size())
    pageHeight = importer.m_importSections[importer.m_currentImportSection].pageHeight;
  else if (frame->sectionIndex < importer.m_sections.size())
    pageHeight = importer.m_sections[frame->sectionIndex].pageHeight;
  const std::int64_t half = pageHeight / 2;
  const std::int64_t height = std::int64_t(frame->rect.bottom) - frame->rect.top;
  // Both tests are needed. At page height 15840 the half is 7920: a frame from 1000 to 8000 is
  // only 7000 high but ends too low, and one from -500 to 7600 ends in time but is 8100 high.
  if (frame->rect.bottom <= half && height <= half) return true;
  frame->flags |= CFIShape::kDropped;
  return false;
}

}  // namespace ql

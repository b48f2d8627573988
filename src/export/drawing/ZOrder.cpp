// ZOrder.cpp - host z-orders to relative heights: objects without a z-order first, those in
// front of the text in ascending order, then those behind it; headers and footers sorted
// story by story but numbered in one sequence interleaved with the main story's.
#include "export/drawing/ZOrder.h"

#include <algorithm>

#include "export/core/CWpxExporter.h"
#include "export/drawing/ObjectRecord.h"
#include "export/drawing/Objects.h"

namespace ql::exp {
namespace {

// Turns signed host z-orders into distinct relative heights. The exporter overload gathers record
// pointers into two groups and hands them to the vector overload, which orders copies of them and
// then numbers each. Ordering must come first, because Number gives out heights purely by
// position. The two bases differ by 1, so the sequences interleave without meeting: main gets
// 0x0F0003FF, 0x0F0007FF, and headers and footers get 0x0F000400, 0x0F000800.
constexpr std::uint32_t kHeaderFooterBase = 0x0F000400;
constexpr std::uint32_t kMainBase = 0x0F0003FF;
constexpr std::uint32_t kStep = 1024;

using Group = std::vector<ObjectRecord*>;

void SortByZ(Group::iterator first, Group::iterator last) {
  std::stable_sort(first, last, [](const ObjectRecord* a, const ObjectRecord* b) { return a->zOrder < b->zOrder; });
}

void OrderMain(Group& g) {
  // The returned iterator marks the end of the zeros, so both sorts below leave them alone.
  // Z-orders -2, 5, 0, 3 end up as 0, 3, 5, -2.
  auto zero = std::stable_partition(g.begin(), g.end(), [](const ObjectRecord* r) { return r->zOrder == 0; });
  auto positive = std::stable_partition(zero, g.end(), [](const ObjectRecord* r) { return r->zOrder > 0; });
  SortByZ(zero, positive);
  SortByZ(positive, g.end());
}

void OrderHeaderFooter(Group& g) {
  auto rest = std::stable_partition(g.begin(), g.end(), [](const ObjectRecord* r) { return r->zOrder == 0; });
  while (rest != g.end()) {
    // A story is a run of neighbours with equal section and slot, so records of one story must
    // arrive next to each other to be sorted together.
    auto end = std::find_if(rest, g.end(), [&](const ObjectRecord* r) {
      return r->section != (*rest)->section || r->slot != (*rest)->slot;
    });
    auto behind = std::stable_partition(rest, end, [](const ObjectRecord* r) { return r->zOrder >= 0; });
    SortByZ(rest, behind);
    SortByZ(behind, end);
    rest = end;
  }
}

void Number(const Group& g, std::uint32_t base) {
  std::uint32_t next = base;
  for (ObjectRecord* r : g)
    if (r->zOrder != 0) {
      r->relativeHeight = next;
      next += kStep;
    }
}

}  // namespace

void AssignRelativeHeights(const std::vector<ObjectRecord*>& headerFooter, const std::vector<ObjectRecord*>& main) {
  Group h = headerFooter, m = main;
  OrderMain(m);
  OrderHeaderFooter(h);
  Number(h, kHeaderFooterBase);
  Number(m, kMainBase);
}

void AssignRelativeHeights(CWpxExporter& exporter) {
  if (!exporter.m_objects || !(exporter.m_flags & kHasHostZOrder)) return;
  Group h, m;
  for (const auto& r : exporter.m_objects->headerFooterAnchored) h.push_back(r.get());
  for (const auto& r : exporter.m_objects->mainAnchored) m.push_back(r.get());
  // Added last, so the stable sort puts the page frame after main records of equal z-order.
  if (exporter.m_objects->pageFrame) m.push_back(exporter.m_objects->pageFrame.get());
  AssignRelativeHeights(h, m);
}

}  // namespace ql::exp

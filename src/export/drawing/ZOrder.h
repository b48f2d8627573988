// ZOrder.h - the relative heights of the exported floating objects, from the host's signed
// z-orders, keeping the main story and the headers and footers apart.
#pragma once

#include <cstdint>
#include <vector>

namespace ql {
class CWpxExporter;
namespace exp {

struct ObjectRecord;

// Numbers the anchored records of the headers and footers and of the main story; nothing
// unless some record had a non-zero host z-order. Records with z-order 0 keep 0.
void AssignRelativeHeights(CWpxExporter& exporter);
// The same over given groups (headers and footers first, then the main story), for tests.
void AssignRelativeHeights(const std::vector<ObjectRecord*>& headerFooter, const std::vector<ObjectRecord*>& main);

}  // namespace exp
}  // namespace ql

// FakeDrawingOperations.h - the drawing import's operations as the host document model's
// tests see them: each call is logged, and a test may give one its behaviour. The suite
// links these instead of the drawing import.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ql {
class CObject;
class CWpxImporter;
struct TBlock;
}  // namespace ql

namespace test {

struct DrawingCall {
  std::string op;
  std::uint32_t first = 0, second = 0;  // range, position or sizes, as the operation takes them
};

struct FakeDrawing {
  std::vector<DrawingCall> calls;
  std::function<void(ql::CWpxImporter*, std::uint32_t first, std::uint32_t last)> removeObjectRecords;
  std::function<void(ql::CWpxImporter*, ql::TBlock*, std::uint32_t mode)> layoutBlockObjects;
  // The version-0 record size of one payload; without it every payload counts a bare header.
  std::function<std::uint32_t(ql::CObject*)> recordSize;
};

// The fake every operation answers to; Reset() at the start of a test.
FakeDrawing& Drawing();
void ResetDrawing();

}  // namespace test

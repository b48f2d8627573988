// FakeTableReader.cpp - the table reader's adjustment to deleted story text, as the story
// tests see it: each call is logged.
#include "hostdoc/FakeTableReader.h"

#include "import/core/CTable.h"

namespace test {

std::vector<TableAdjustCall>& TableAdjustCalls() {
  static std::vector<TableAdjustCall> calls;
  return calls;
}

}  // namespace test

namespace ql {

void AdjustForDeletedRange(CTable& table, std::uint32_t first, std::uint32_t last, std::uint32_t fieldId) {
  test::TableAdjustCalls().push_back({&table, first, last, fieldId});
}

}  // namespace ql

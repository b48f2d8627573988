// FakeTableReader.h - logs the story's calls to the table reader's deletion adjustment.
#pragma once

#include <cstdint>
#include <vector>

namespace ql {
class CTable;
}

namespace test {

struct TableAdjustCall {
  ql::CTable* table;
  std::uint32_t first, last, fieldId;
};
std::vector<TableAdjustCall>& TableAdjustCalls();

}  // namespace test

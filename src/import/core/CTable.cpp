// CTable.cpp - a table's character range after story text was deleted.
#include "import/core/CTable.h"

namespace ql {

void AdjustForDeletedRange(CTable& table, std::uint32_t first, std::uint32_t last, std::uint32_t) {
  if (last < first) return;
  const std::uint32_t count = last - first + 1;
  const auto moved = [&](std::uint32_t position) {
    if (position > last) return position - count;
    if (position >= first) return first;  // inside the deleted range: where it was
    return position;
  };
  table.m_first = moved(table.m_first);
  if (table.m_last != 0) table.m_last = moved(table.m_last);
}

}  // namespace ql

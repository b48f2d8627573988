// CTable.h - the table being read, as the story sees it: its character range, its nesting,
// the permission ranges waiting for its columns and the table around it. The table reader
// owns the rest of the table and the adjustment of its rows and cells to a deletion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hostdoc/CRangePermission.h"

namespace ql {

class CTable {
public:
  std::uint32_t m_first = 0;    // first character
  std::uint32_t m_last = 0;     // last character, 0 while the table is open
  std::uint32_t m_nesting = 0;  // permission ranges join only while it is at most 1
  std::vector<std::shared_ptr<CRangePermission>> m_pendingPermissions;  // by first column
  std::uint32_t m_nextPermissionColumn = 0;
  CTable* m_parent = nullptr;   // null at the outermost table
};

// After story characters first..last (1-based) were deleted: drops the nested tables inside
// the range and moves the table's, its rows' and its cells' positions down (the table reader
// defines it).
void AdjustForDeletedRange(CTable& table, std::uint32_t first, std::uint32_t last, std::uint32_t fieldId);

}  // namespace ql

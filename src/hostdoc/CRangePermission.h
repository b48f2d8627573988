// CRangePermission.h - one permission range of a story while it is read: who may edit the
// characters start + 1 to end, or, for a range given by table columns, which columns.
#pragma once

#include <cstdint>
#include <memory>

namespace ql {

class CRangePermission {
public:
  static constexpr std::uint32_t kClosed = 1;
  static constexpr std::uint32_t kWaitingForCells = 2;

  std::uint32_t m_id = 0;
  std::int32_t m_editor = 0;        // importer's editor name id, a negative group code, 0 dead
  std::uint32_t m_mappedEditor = 0;
  std::uint32_t m_start = 0;
  std::uint32_t m_end = 0;
  std::int32_t m_firstColumn = 0;   // -1 when not given
  std::uint32_t m_lastColumn = 0;
  std::uint32_t m_state = 0;
};

// A range with every field 0.
inline std::shared_ptr<CRangePermission> NewRangePermission() { return std::make_shared<CRangePermission>(); }

}  // namespace ql

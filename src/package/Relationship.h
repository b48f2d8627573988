// Relationship.h - one relationship read from a package or part relationships part.
#pragma once

#include <cstdint>
#include <string>

namespace ql {

struct Relationship {
  std::u16string id;            // as written
  std::u16string target;        // '\' made '/', "NULL" and "null" made empty
  std::int32_t type = -1;       // index into the relationship-type table, -1 when not in it
  std::int32_t targetMode = 1;  // 1 internal, 0 external, -1 any other mode
};

}  // namespace ql

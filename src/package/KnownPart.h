// KnownPart.h - one slot of the table of document-level parts an import reads, found once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ql {

struct KnownPart {
  static constexpr std::size_t kSlots = 14;
  std::u16string partName;
  std::int32_t contentType = -2;  // -2: the slot's part was not found
};

}  // namespace ql

// BlockStrings.h - the strings of a block's string list, read from the block's bytes once
// per block (the export's views do not collect them).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "hostdoc/TextBlockView.h"

namespace ql {

class BlockStrings {
public:
  // String `id` (1-based) of the block; false and an empty *out for 0 or an id beyond the
  // list. A string that runs past the section ends the list.
  bool Get(const TextBlockView& view, std::uint32_t id, std::u16string* out);

private:
  std::span<const std::uint8_t> m_block;
  std::vector<std::u16string> m_strings;
};

}  // namespace ql

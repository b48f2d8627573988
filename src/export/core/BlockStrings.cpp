// BlockStrings.cpp - a block's list of NUL-terminated UTF-16 strings, read once per block.
#include "export/core/BlockStrings.h"

#include <algorithm>

#include "hostdoc/LittleEndian.h"

namespace ql {


// Looks a string up through the view first, and only when that fails parses the block's string
// section into m_strings. The parsed list is kept until a block with another address or size is
// asked for, so repeated lookups skip the parsing.
bool BlockStrings::Get(const TextBlockView& view, std::uint32_t id, std::u16string* out) {
  out->clear();
  if (id == 0) return false;
  if (view.GetString(id, out)) return true;
  const std::span<const std::uint8_t> block = view.Block();
  if (block.data() != m_block.data() || block.size() != m_block.size()) {
    m_block = block;
    m_strings.clear();
    const BlockSectionInfo& info = view.Section(BlockSection::kStrings);
    const auto bytes = view.Records(BlockSection::kStrings);
    // Each string takes at least its two-byte terminator, so a count of 1000 in a 10-byte section
    // reserves only 5 entries.
    if (info.present) m_strings.reserve(std::min<std::size_t>(info.count, bytes.size() / 2));
    std::size_t at = 0;
    for (std::uint32_t i = 0; info.present && i < info.count; ++i) {
      std::u16string s;
      bool ended = false;
      while (at + 2 <= bytes.size()) {
        const char16_t c = le::U16(bytes, at);
        at += 2;
        if (c == 0) {
          ended = true;
          break;
        }
        s.push_back(c);
      }
      if (!ended) break;
      m_strings.push_back(std::move(s));
    }
  }
  if (id > m_strings.size()) return false;
  *out = m_strings[id - 1];
  return true;
}

}  // namespace ql

// BlockParagraphs.h - the paragraph runs of a text block read as (first, last) positions,
// and the search for the paragraph holding a position, for the content-control code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql::exp {

struct BlockParagraph {
  std::uint32_t first = 0, last = 0;
};

inline std::size_t ParagraphCount(const TextBlockView& view) {
  return view.Records(BlockSection::kParaRuns).size() / blk::kParaRunSize;
}

inline BlockParagraph ParagraphAt(const TextBlockView& view, std::size_t i) {
  const auto paras = view.Records(BlockSection::kParaRuns);
  return {le::U16(paras, i * blk::kParaRunSize + 2), le::U16(paras, i * blk::kParaRunSize + 4)};
}

// The first paragraph from `from` on whose last position is at or after position; the
// paragraph count when there is none.
inline std::size_t FindParagraph(const TextBlockView& view, std::size_t from, std::uint32_t position) {
  const std::size_t count = ParagraphCount(view);
  for (std::size_t i = from; i < count; ++i)
    if (ParagraphAt(view, i).last >= position) return i;
  return count;
}

}  // namespace ql::exp

// CommentRangeIndex.h - the first comment range of each comment id, so that the range marks
// and reply links of a document with very many comments find theirs without a scan. Built at
// a lookup; whoever inserts, erases or reorders ranges or changes an id invalidates it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hostdoc/StoryRecords.h"

namespace ql {

class CommentRangeIndex {
public:
  // After ranges were inserted, erased, moved or given other ids.
  void Invalidate() noexcept;
  // The first range of the id in the list, or null.
  CommentRange* First(std::vector<CommentRange>& ranges, std::uint32_t commentId);

private:
  void Build(const std::vector<CommentRange>& ranges);

  std::unordered_map<std::uint32_t, std::uint32_t> m_first;  // position of each id's first range
  std::size_t m_indexed = 0;                                  // the list's length when built
  bool m_built = false;
};

}  // namespace ql

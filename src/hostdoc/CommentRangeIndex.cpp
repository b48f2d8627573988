// CommentRangeIndex.cpp - the id index over a story's comment ranges.
#include "hostdoc/CommentRangeIndex.h"

#include <limits>

#include "frame/Errors.h"

namespace ql {

void CommentRangeIndex::Invalidate() noexcept {
  if (!m_built) return;
  m_first.clear();
  m_indexed = 0;
  m_built = false;
}

void CommentRangeIndex::Build(const std::vector<CommentRange>& ranges) {
  if (ranges.size() > std::numeric_limits<std::uint32_t>::max()) ThrowInternalError();
  m_first.clear();
  m_first.reserve(ranges.size());
  for (std::size_t i = 0; i < ranges.size(); ++i) m_first.try_emplace(ranges[i].commentId, static_cast<std::uint32_t>(i));
  m_indexed = ranges.size();
  m_built = true;
}

CommentRange* CommentRangeIndex::First(std::vector<CommentRange>& ranges, std::uint32_t commentId) {
  // A list of another length changed without a word: read it again.
  if (!m_built || m_indexed != ranges.size()) Build(ranges);
  auto it = m_first.find(commentId);
  if (it != m_first.end() && ranges[it->second].commentId != commentId) {
    Build(ranges);
    it = m_first.find(commentId);
  }
  return it == m_first.end() ? nullptr : &ranges[it->second];
}

}  // namespace ql

// NamedRangeIndex.h - lookups into a story's named ranges by bookmark id and by name that
// stay cheap with very many bookmarks. The index follows the list as ranges are appended;
// whoever erases or reorders ranges invalidates it, and the next lookup builds it again.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "hostdoc/StoryRecords.h"

namespace ql {

class NamedRangeIndex {
public:
  // After ranges were erased, moved or reordered.
  void Invalidate() noexcept;
  // The first range of the id, or null.
  NamedRange* ById(std::vector<NamedRange>& ranges, std::uint32_t id);
  // The first range of the name (an importer name index) with all of the flags given, or null.
  NamedRange* ByName(std::vector<NamedRange>& ranges, std::uint32_t name, std::uint32_t flags = 0);
  // Sets the range's name, which was found through this index.
  void Rename(std::vector<NamedRange>& ranges, NamedRange& range, std::uint32_t name);

private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Chain {
    std::uint32_t first = kNone, last = kNone;  // positions of the first and last range of a name
  };
  void CatchUp(std::vector<NamedRange>& ranges);
  void Link(const std::vector<NamedRange>& ranges, std::uint32_t position);
  void Unlink(std::uint32_t name, std::uint32_t position);

  std::unordered_map<std::uint32_t, std::uint32_t> m_byId;  // first position of each id
  std::unordered_map<std::uint32_t, Chain> m_byName;         // built at the first name lookup
  std::vector<std::uint32_t> m_nextOfName;                   // per position, the next of its name
  std::size_t m_indexed = 0;                                 // positions taken in
  bool m_names = false;
};

}  // namespace ql

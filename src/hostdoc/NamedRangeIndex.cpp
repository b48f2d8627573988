// NamedRangeIndex.cpp - the id and name indexes over a story's named ranges.
#include "hostdoc/NamedRangeIndex.h"

#include <limits>

#include "frame/Errors.h"

namespace ql {

void NamedRangeIndex::Invalidate() noexcept {
  m_byId.clear();
  m_byName.clear();
  m_nextOfName.clear();
  m_indexed = 0;
  m_names = false;
}

void NamedRangeIndex::CatchUp(std::vector<NamedRange>& ranges) {
  // Fewer ranges than were indexed: some went without a word; start again.
  if (m_indexed > ranges.size()) {
    const bool names = m_names;
    Invalidate();
    m_names = names;
  }
  if (ranges.size() >= kNone) ThrowInternalError();
  for (; m_indexed < ranges.size(); ++m_indexed) {
    const auto position = static_cast<std::uint32_t>(m_indexed);
    m_byId.try_emplace(ranges[m_indexed].id, position);
    if (m_names) {
      m_nextOfName.push_back(kNone);
      Link(ranges, position);
    }
  }
}

void NamedRangeIndex::Link(const std::vector<NamedRange>& ranges, std::uint32_t position) {
  Chain& chain = m_byName[ranges[position].name];
  if (chain.first == kNone) {
    chain.first = chain.last = position;
    return;
  }
  if (chain.last < position) {
    m_nextOfName[chain.last] = position;
    chain.last = position;
    return;
  }
  // A rename into a name met later in the list: the chain stays in list order.
  std::uint32_t* at = &chain.first;
  while (*at != kNone && *at < position) at = &m_nextOfName[*at];
  m_nextOfName[position] = *at;
  *at = position;
}

void NamedRangeIndex::Unlink(std::uint32_t name, std::uint32_t position) {
  const auto it = m_byName.find(name);
  if (it == m_byName.end()) return;
  Chain& chain = it->second;
  std::uint32_t previous = kNone;
  for (std::uint32_t at = chain.first; at != kNone; previous = at, at = m_nextOfName[at]) {
    if (at != position) continue;
    const std::uint32_t next = m_nextOfName[at];
    if (previous == kNone) chain.first = next; else m_nextOfName[previous] = next;
    if (chain.last == position) chain.last = previous;
    m_nextOfName[at] = kNone;
    if (chain.first == kNone) m_byName.erase(it);
    return;
  }
}

NamedRange* NamedRangeIndex::ById(std::vector<NamedRange>& ranges, std::uint32_t id) {
  CatchUp(ranges);
  const auto it = m_byId.find(id);
  if (it == m_byId.end()) return nullptr;
  NamedRange& range = ranges[it->second];
  if (range.id == id) return &range;
  // The list changed under the index: look again over a fresh one.
  const bool names = m_names;
  Invalidate();
  m_names = names;
  CatchUp(ranges);
  const auto again = m_byId.find(id);
  return again == m_byId.end() ? nullptr : &ranges[again->second];
}

NamedRange* NamedRangeIndex::ByName(std::vector<NamedRange>& ranges, std::uint32_t name, std::uint32_t flags) {
  if (!m_names) {
    // The name chains are built only for the stories that look names up.
    Invalidate();
    m_names = true;
  }
  // A second pass only over a fresh index, when the list changed under this one.
  for (int pass = 0; pass < 2; ++pass) {
    CatchUp(ranges);
    const auto it = m_byName.find(name);
    if (it == m_byName.end()) return nullptr;
    bool stale = false;
    for (std::uint32_t at = it->second.first; at != kNone && !stale; at = m_nextOfName[at]) {
      NamedRange& range = ranges[at];
      stale = range.name != name;
      if (!stale && (range.flags & flags) == flags) return &range;
    }
    if (!stale) return nullptr;
    Invalidate();
    m_names = true;
  }
  return nullptr;
}

void NamedRangeIndex::Rename(std::vector<NamedRange>& ranges, NamedRange& range, std::uint32_t name) {
  const std::uint32_t old = range.name;
  range.name = name;
  if (!m_names || old == name || &range < ranges.data() || &range >= ranges.data() + m_indexed) return;
  const auto position = static_cast<std::uint32_t>(&range - ranges.data());
  Unlink(old, position);
  Link(ranges, position);
}

}  // namespace ql

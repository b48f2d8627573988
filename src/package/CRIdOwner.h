// CRIdOwner.h - relationship ids on export: the owners of id slots, the process-wide
// counter every exported id comes from, and the "rId" text of an id.
// The counter only grows, so ids stay unique across the exports of one process.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace ql {

class CRIdOwner {
public:
  // The id slot asked for does not exist.
  class ErrBadIDIndex : public std::exception {
  public:
    const char* what() const noexcept override { return "relationship id slot missing"; }
  };

  // The id of slot `index`; throws ErrBadIDIndex when there is no such slot.
  std::uint32_t Id(std::size_t index) const {
    if (index >= m_ids.size()) throw ErrBadIDIndex();
    return m_ids[index];
  }
  std::size_t IdCount() const noexcept { return m_ids.size(); }

protected:
  std::vector<std::uint32_t> m_ids;
};

// Increments the process-wide counter and returns it: the first id is 1. The package
// writer and the export of pictures and objects take their ids here.
std::uint32_t NextRelationshipId() noexcept;
// "rId" and the id in decimal, at least five digits: 1 gives "rId00001".
std::u16string FormatRelId(std::uint32_t id);

}  // namespace ql

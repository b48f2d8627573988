// CWpxPackageRelation.h - one relationship of the package being written: its id, type,
// target mode, source and target.
#pragma once

#include <cstdint>

#include "package/CRIdOwner.h"
#include "package/CWpxUri.h"

namespace ql {

class CWpxPackage;

class CWpxPackageRelation : public CRIdOwner {
public:
  // Target modes, as the relationships part writes them.
  static constexpr std::int32_t kExternal = 0;
  static constexpr std::int32_t kInternal = 1;

  // Exactly one id slot.
  CWpxPackageRelation(CWpxPackage* owner, std::int32_t type, std::int32_t targetMode, const CWpxUri& source,
                      const CWpxUri& target, std::uint32_t id)
      : m_owner(owner), m_type(type), m_targetMode(targetMode), m_source(source), m_target(target) {
    m_ids.push_back(id);
  }

  CWpxPackage* Owner() const noexcept { return m_owner; }
  // Index into the relationship-type table, -1 for none.
  std::int32_t Type() const noexcept { return m_type; }
  // kExternal, kInternal, or -1 for none.
  std::int32_t TargetMode() const noexcept { return m_targetMode; }
  // "/" for a package-level relationship, else the owning part's name.
  const CWpxUri& Source() const noexcept { return m_source; }
  const CWpxUri& Target() const noexcept { return m_target; }

private:
  CWpxPackage* m_owner;
  std::int32_t m_type;
  std::int32_t m_targetMode;
  CWpxUri m_source;
  CWpxUri m_target;
};

}  // namespace ql

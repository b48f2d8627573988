// CWpxPackage.cpp - the parts and package-level relationships of the package being written.
#include "package/CWpxPackage.h"

#include "package/generated/PackageTables.h"

namespace ql {

// Collects the parts and package-level relationships that Write later turns into ZIP entries. Both
// lists hold shared pointers, so the raw pointers handed back stay valid when a vector grows.
std::shared_ptr<CWpxPackage> CWpxPackage::Create() { return std::make_shared<CWpxPackage>(); }

CWpxPackagePart* CWpxPackage::AddPart(const CWpxUri& name, std::uint32_t contentType) {
  if (contentType >= kContentTypeCount) return nullptr;
  m_parts.push_back(std::make_shared<CWpxPackagePart>(this, name, contentType));
  return m_parts.back().get();
}

CWpxPackageRelation* CWpxPackage::AddRelationship(const CWpxUri& target, std::int32_t, std::int32_t type) {
  if (type < -1 || type >= static_cast<std::int32_t>(kRelationshipTypeCount)) return nullptr;
  // The source "/" makes RelationshipTargetText cut just the leading slash: "/word/document.xml"
  // is written as "word/document.xml".
  m_relationships.push_back(std::make_shared<CWpxPackageRelation>(
      this, type, CWpxPackageRelation::kInternal, CWpxUri(u"/", CWpxUri::kPartName), target, NextRelationshipId()));
  return m_relationships.back().get();
}

}  // namespace ql

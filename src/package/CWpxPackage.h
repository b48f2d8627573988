// CWpxPackage.h - the package being written: its package-level relationships, its parts,
// the extra picture extensions, and the ZIP container Write fills once.
// The export driver saves the container afterwards (ZipPackage::SaveToGlobal).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/CWpxPackagePart.h"
#include "package/CWpxPackageRelation.h"
#include "package/CWpxUri.h"
#include "package/ZipPackage.h"

namespace ql {

class CWpxPackage {
public:
  static std::shared_ptr<CWpxPackage> Create();
  CWpxPackage() : m_zip(std::make_unique<ZipPackage>()) {}
  CWpxPackage(const CWpxPackage&) = delete;
  CWpxPackage& operator=(const CWpxPackage&) = delete;

  // A new part, appended to the part list; null when contentType is above 83. The
  // pointer lives as long as the package.
  CWpxPackagePart* AddPart(const CWpxUri& name, std::uint32_t contentType);
  // A new internal package-level relationship with a new id; null when type is outside
  // -1 to 152. The second argument is not used.
  CWpxPackageRelation* AddRelationship(const CWpxUri& target, std::int32_t ignored, std::int32_t type);

  // Writes "[Content_Types].xml", "_rels/.rels", every part's relationships, the XML parts
  // and the parts of raw bytes into the container: 1 on success; 0 on any failure (the
  // entries added so far stay) and when called again.
  std::uint32_t Write();

  const std::vector<std::shared_ptr<CWpxPackageRelation>>& Relationships() const noexcept { return m_relationships; }
  const std::vector<std::shared_ptr<CWpxPackagePart>>& Parts() const noexcept { return m_parts; }
  // Picture extensions the image-extension table does not know, once each; written as
  // Defaults of "image/png".
  std::vector<std::u16string>& ExtraExtensions() noexcept { return m_extraExtensions; }
  const std::vector<std::u16string>& ExtraExtensions() const noexcept { return m_extraExtensions; }
  ZipPackage& Zip() noexcept { return *m_zip; }
  const ZipPackage& Zip() const noexcept { return *m_zip; }
  bool Written() const noexcept { return m_written; }

private:
  // Declared so that the container goes first, then the extensions, parts, relationships.
  std::vector<std::shared_ptr<CWpxPackageRelation>> m_relationships;
  std::vector<std::shared_ptr<CWpxPackagePart>> m_parts;
  std::vector<std::u16string> m_extraExtensions;
  std::unique_ptr<ZipPackage> m_zip;
  bool m_written = false;
};

}  // namespace ql

// CWpxPackagePart.h - one part of the package being written: its name, content type and
// relationships, and either the XML tree its writer builds or its raw bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/CSharedBuffer.h"
#include "ooxml/CWpxDomTree.h"
#include "package/CWpxPackageRelation.h"
#include "package/CWpxUri.h"

namespace ql {

class CWpxPackage;

class CWpxPackagePart {
public:
  // A part of an XML content type (8, 15, 19 to 41) gets a tree owned by the part.
  CWpxPackagePart(CWpxPackage* package, const CWpxUri& name, std::uint32_t contentType);
  CWpxPackagePart(const CWpxPackagePart&) = delete;
  CWpxPackagePart& operator=(const CWpxPackagePart&) = delete;

  // A new relationship of this part, with a new id from the counter when id is 0; null
  // when targetMode is outside -1 to 1 or type outside -1 to 152. The pointer lives as
  // long as the package.
  CWpxPackageRelation* AddRelationship(const CWpxUri& target, std::int32_t targetMode, std::int32_t type,
                                       std::uint32_t id);
  // Gives the part raw bytes, copied into its buffer or (without copy) the caller's, which
  // must stay valid until the package is written. False, changing nothing, when the part
  // has data already or no bytes are given.
  bool SetData(const std::uint8_t* data, std::uint32_t size, bool copy);
  // Takes the buffer's storage, leaving the buffer empty. False, changing nothing, when
  // the part has data already or the buffer holds 4 GiB or more.
  bool TakeData(CSharedBuffer& buffer);

  CWpxPackage* Package() const noexcept { return m_package; }
  const CWpxUri& Name() const noexcept { return m_name; }
  const std::vector<std::shared_ptr<CWpxPackageRelation>>& Relationships() const noexcept { return m_relationships; }
  // Null for a part of a content type that is not XML.
  const std::shared_ptr<CWpxDomTree>& Tree() const noexcept { return m_tree; }
  const std::uint8_t* Data() const noexcept { return m_data; }
  std::uint32_t Size() const noexcept { return m_size; }
  std::uint32_t ContentType() const noexcept { return m_contentType; }

private:
  CWpxPackage* m_package;
  CWpxUri m_name;
  std::vector<std::shared_ptr<CWpxPackageRelation>> m_relationships;
  std::shared_ptr<CWpxDomTree> m_tree;
  CSharedBuffer m_buffer;
  const std::uint8_t* m_data = nullptr;
  std::uint32_t m_size = 0;
  std::uint32_t m_contentType;
};

// Content types 8, 15 and 19 to 41: the parts built as XML trees.
bool IsXmlContentType(std::uint32_t contentType) noexcept;

}  // namespace ql

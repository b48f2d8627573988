// CWpxPackagePart.cpp - parts of the package being written.
#include "package/CWpxPackagePart.h"

#include <limits>

#include "package/generated/PackageTables.h"

namespace ql {

// Holds what the writer needs of one part: its relationships and its tree or raw bytes. The
// content type decides in the constructor whether there is a tree. Bytes can be given once,
// through SetData or TakeData, and m_data then points into the part's own buffer or at the
// caller's memory.
bool IsXmlContentType(std::uint32_t contentType) noexcept {
  return contentType == static_cast<std::uint32_t>(kCt_customPropertiesXml) ||
         contentType == static_cast<std::uint32_t>(kCt_extendedPropertiesXml) ||
         (contentType >= static_cast<std::uint32_t>(kCt_commentsXml) &&
          contentType <= static_cast<std::uint32_t>(kCt_relationshipsXml));
}

CWpxPackagePart::CWpxPackagePart(CWpxPackage* package, const CWpxUri& name, std::uint32_t contentType)
    : m_package(package), m_name(name), m_contentType(contentType) {
  if (IsXmlContentType(contentType)) m_tree = CWpxDomTree::Create(this);
}

CWpxPackageRelation* CWpxPackagePart::AddRelationship(const CWpxUri& target, std::int32_t targetMode,
                                                      std::int32_t type, std::uint32_t id) {
  if (targetMode < -1 || targetMode > 1) return nullptr;
  if (type < -1 || type >= static_cast<std::int32_t>(kRelationshipTypeCount)) return nullptr;
  // Comes after the range checks, so a rejected call uses up no id. A nonzero id is kept as given,
  // and the caller answers for its being unique within the part.
  if (id == 0) id = NextRelationshipId();
  m_relationships.push_back(std::make_shared<CWpxPackageRelation>(m_package, type, targetMode, m_name, target, id));
  return m_relationships.back().get();
}

bool CWpxPackagePart::SetData(const std::uint8_t* data, std::uint32_t size, bool copy) {
  if (m_data != nullptr || data == nullptr || size == 0) return false;
  if (copy) {
    m_data = m_buffer.Assign(data, size);
  } else {
    m_data = data;
  }
  m_size = size;
  return true;
}

bool CWpxPackagePart::TakeData(CSharedBuffer& buffer) {
  // An empty buffer passes, unlike in SetData. The size limit makes the cast to 32 bits below
  // lossless.
  if (m_data != nullptr || buffer.Size() > std::numeric_limits<std::uint32_t>::max()) return false;
  m_buffer.MoveAssign(buffer);
  m_data = m_buffer.Data();
  m_size = static_cast<std::uint32_t>(m_buffer.Size());
  return true;
}

}  // namespace ql

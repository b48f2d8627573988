// RelationshipTypeNames.cpp - the relationship-type table lookups, shared by the package
// reader and the package writer.
#include "package/Relationships.h"

#include "ooxml/NameTables.h"

namespace ql {

std::int32_t FindRelationshipType(std::u16string_view uri) noexcept {
  return FindNameRow(uri, kRelationshipTypes, kRelationshipTypeCount);
}

std::u16string_view RelationshipTypeText(std::int32_t index) noexcept {
  if (index < 0 || static_cast<std::uint32_t>(index) >= kRelationshipTypeCount) return {};
  return {kRelationshipTypes[index].text, kRelationshipTypes[index].length};
}

}  // namespace ql

// Relationships.h - the relationship types the filter knows, the readers of package and
// part relationships on import, the lookups the import handlers make on the current part's
// relationships, and the known-part table: the document-level parts an import reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "package/Relationship.h"
#include "package/generated/PackageTables.h"

namespace ql {

class CWpxImporter;

// The table row of a relationship-type URI (exact, case-sensitive); -1 absent, -2 empty.
std::int32_t FindRelationshipType(std::u16string_view uri) noexcept;
// The table URI of an index 0 to 152; empty for any other.
std::u16string_view RelationshipTypeText(std::int32_t index) noexcept;

// Slots of the known-part table.
enum KnownPartSlot : std::uint32_t {
  kKnownMainDocument = 0,
  kKnownCoreProperties,
  kKnownExtendedProperties,
  kKnownCustomProperties,
  kKnownStyles,
  kKnownTheme,
  kKnownSettings,
  kKnownFontTable,
  kKnownNumbering,
  kKnownComments,
  kKnownCommentsExtended,
  kKnownCommentsIds,
  kKnownCommentsExtensible,
  kKnownFootnotes,
};

// Reads the package relationships ("_rels/.rels", or "_rels/." and the extension the
// relationships content type has a Default for). A missing part is no error. Throws 9
// while a part is being parsed.
void ReadPackageRelationships(CWpxImporter& importer);
// Makes partName the current part (its folder and owner kind too) and reads its
// relationships into the current part's list, emptied first. A missing part is no error.
void ReadPartRelationships(CWpxImporter& importer, const std::u16string& partName, std::uint32_t ownerKind);
// The walk's handlers: the root element, and each child of Relationships.
void RelationshipsRootHandler(CWpxImporter& importer);
void ReadRelationship(CWpxImporter& importer);

// '\' becomes '/'; "NULL" and "null" become empty.
void NormalizeRelationshipTarget(Relationship& record, const std::u16string& value);
// The first relationship of the current part with exactly that Id: true with out set to
// it; false with out at the end of the list. Found through an index of the list, rebuilt
// whenever the list changed size since it was made.
bool FindRelationshipById(CWpxImporter& importer, std::u16string_view id, Relationship** out);
// A relative target gets the current part's folder in front and its dot segments
// removed; an empty target and one beginning with '/' stay as they are.
void ResolvePartTarget(const CWpxImporter& importer, std::u16string& target);
// Fills the known-part table and leaves the main document as the current part. Throws 1
// when the package has no main document.
void ResolveKnownParts(CWpxImporter& importer);

}  // namespace ql

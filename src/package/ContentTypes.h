// ContentTypes.h - the content types the filter knows, "[Content_Types].xml" on import and
// the lookups of a part's content type; picture types normalised to one index each.
// Content types travel through the filter as indexes into kContentTypes: 0 to 83, -1 not
// in the table, -2 nothing to look up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "package/ContentTypeEntry.h"
#include "package/generated/PackageTables.h"

namespace ql {

class CWpxImporter;

// The table row of a content-type text (exact, case-sensitive); -1 absent, -2 empty.
std::int32_t FindContentType(std::u16string_view text) noexcept;
// The table text of an index 0 to 83; empty for any other.
std::u16string_view ContentTypeText(std::int32_t index) noexcept;
// The canonical index of a picture alias; any other index comes back unchanged.
std::int32_t NormalizeImageContentType(std::int32_t index) noexcept;
// The content type of a picture file extension (any case) and the extension to write for
// it (lower case); -1 for an extension the table does not know (canonical then holds the
// lower-cased extension) and for an empty one (canonical empty).
std::int32_t ImageTypeFromExtension(const char16_t* extension, std::u16string* canonical);

// Reads "[Content_Types].xml" into the importer's Default and Override lists. Throws 9
// while a part is being parsed and 1 when the package has no such entry.
void ReadContentTypes(CWpxImporter& importer);
// The walk's handlers: the root element, and each child of Types.
void TypesRootHandler(CWpxImporter& importer);
void ReadContentTypeEntry(CWpxImporter& importer);

// The first entry of the range whose key equals key, or last.
const ContentTypeEntry* FindContentTypeEntry(const ContentTypeEntry* first, const ContentTypeEntry* last,
                                             std::u16string_view key) noexcept;
// The content type of the first Override of that exact part name; -2 when there is none.
std::int32_t FindOverrideContentType(const CWpxImporter& importer, std::u16string_view partName) noexcept;
// The Default for the part name's extension: true with out set to it; false with out at
// the end of the Default list when the extension has none; false with out untouched when
// the name has no extension.
bool FindDefaultByExtension(const CWpxImporter& importer, std::u16string_view partName,
                            const ContentTypeEntry** out);
// -2 for an empty name; else the Override of the name, the Override of "/" + name for a
// name without its leading '/', the Default of its extension, or -1.
std::int32_t ContentTypeOfPart(const CWpxImporter& importer, std::u16string_view partName);

}  // namespace ql

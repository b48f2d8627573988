// RunProperties.h - direct run properties: the children of w:rPr written into the
// importer's current run format.
#pragma once

#include <cstdint>
#include <string_view>

namespace ql {

class CWpxImporter;

// Child handler of w:rPr. Direct reading sets or clears on/off properties, never toggles.
void RunPropertiesHandler(CWpxImporter& importer);
// The 0-based index of the face among the importer's fonts, added when it is new.
std::uint32_t FindOrAddFont(CWpxImporter& importer, std::u16string_view face);

}  // namespace ql

// RunProperties.h - direct run properties: the children of w:rPr written into the
// importer's current run format.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// Child handler of w:rPr. Direct reading sets or clears on/off properties, never toggles.
void RunPropertiesHandler(CWpxImporter& importer);

}  // namespace ql

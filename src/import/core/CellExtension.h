// CellExtension.h - the cell extension of the filter's own namespace, which its export writes
// inside w:tcPr: a cell name, a formula, a number format and a value type for the host's
// spreadsheet-like cells.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// Child handler of the extension element: into the current cell's host record.
void CellExtensionHandler(CWpxImporter& importer);
// The text callback that appends an element's text to the importer's collected text.
void CollectElementText(CWpxImporter& importer, const char16_t* text, std::uint32_t count);

}  // namespace ql

// FormulaSeparators.h - the number separators a document's formulas use and their rewriting
// into the host's fixed "." and ",".
#pragma once

#include <cstdint>
#include <string>

namespace ql {

class CWpxImporter;

// Settles the importer's decimal symbol, thousands separator and list separator (0 = not
// given by the document) from the document's and the thread locale's, and whether formula
// text needs rewriting.
void ReadLocaleSeparators(CWpxImporter& importer);
// Rewrites the document's separators in place: decimal symbol to ".", thousands and list
// separators to ","; nothing when rewriting is off.
void NormalizeFormulaSeparators(const CWpxImporter& importer, std::u16string& text);

}  // namespace ql

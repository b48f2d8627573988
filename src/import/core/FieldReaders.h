// FieldReaders.h - complex fields (w:fldChar, w:instrText) and simple fields (w:fldSimple)
// into the field stack, and the analysis that decides what a field becomes for the host:
// a field carried by its instruction, a page number or count, a hyperlink, or its result.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

void ReadFieldChar(CWpxImporter& importer);
void ReadSimpleField(CWpxImporter& importer);
// w:instrText and w:delInstrText.
void ReadInstrText(CWpxImporter& importer);
// w:pgNum: a page number of the section's start format.
void ReadPageNumberElement(CWpxImporter& importer);
// Analyses the innermost field's instruction once; clears it and the entry's 0x8.
void AnalyseFieldInstruction(CWpxImporter& importer);
// A page-number record in a header or footer story, complete at once.
void BeginPageNumberField(CWpxImporter& importer, std::uint8_t numberFormat, bool align, bool fromElement);

}  // namespace ql

// PropertyListReaders.h - the child handlers that record the properties of style definitions,
// numbering levels and table styles as the importer's property token list instead of applying
// them: w:pPr, w:rPr, w:tblPr, w:trPr and w:tcPr. The caller empties the list when the
// property element starts and takes it when the element ends.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

void ParagraphPropertiesChildHandler(CWpxImporter& importer);
// While the styles are read with kRecordingStyleMasks set, also marks in the style being
// read which run properties it gives.
void RunPropertiesChildHandler(CWpxImporter& importer);
void TablePropertiesChildHandler(CWpxImporter& importer);
void RowPropertiesChildHandler(CWpxImporter& importer);
void CellPropertiesChildHandler(CWpxImporter& importer);
// The attributes of the element being dispatched as a shading group headed by token; false,
// with nothing appended, when no attribute gave a pair.
bool ReadShading(CWpxImporter& importer, std::uint32_t token);

}  // namespace ql

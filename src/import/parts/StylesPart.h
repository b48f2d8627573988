// StylesPart.h - word/styles.xml: the document defaults and one StyleRecord per accepted
// w:style. Nothing in the part may end the import: any failure drops the style data and the
// document is imported with the default formats.
#pragma once

namespace ql {

class CWpxImporter;

// Failures of the part itself are caught here.
void ReadStylesPart(CWpxImporter& importer);
// The root handler of the part (w:styles in either namespace; any other root is skipped).
void StylesRootHandler(CWpxImporter& importer);

}  // namespace ql

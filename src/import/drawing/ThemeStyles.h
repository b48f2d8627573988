// ThemeStyles.h - the theme's format scheme (its fill, background-fill and line style lists)
// and a shape style's references into it resolved into concrete fills and lines, the
// placeholder colour of the theme entry replaced by the colour the reference gives.
#pragma once

#include "import/drawing/FillModel.h"

namespace ql {

class CWpxImporter;

// Children of a:fmtScheme: a:fillStyleLst, a:bgFillStyleLst and a:lnStyleLst into the
// importer's theme style lists.
void FormatSchemeHandler(CWpxImporter& importer);
// The style's fill reference resolved into its fill: entry idx - 1 of the fill styles, or
// idx - 1001 of the background fill styles from 1000 up, copied; nothing changes when there
// is no such entry.
void ResolveFillReference(CWpxImporter& importer, ooxml::CT_ShapeStyle& style);
// The style's line reference resolved into its line: entry idx - 1 of the line styles.
void ResolveLineReference(CWpxImporter& importer, ooxml::CT_ShapeStyle& style);
// End handlers of a:fillRef and a:lnRef (their colour has been read): the reference of the
// importer's current style resolved, then the handler restored.
void FillRefEnd(CWpxImporter& importer);
void LineRefEnd(CWpxImporter& importer);

}  // namespace ql

// DocumentParts.h - the document-level parts an import reads through the importer: document
// properties, font table, theme, settings, styles, numbering, comments and footnotes. This
// build reads none of them: each reader leaves the defaults an absent part gives.
#pragma once

#include <cstdint>

#include "import/core/ImportFormats.h"

namespace ql {

class CWpxImporter;

// The importer's state bit for a document whose styles could not be read.
inline constexpr std::uint32_t kStylesUnavailable = 0x4;

void ReadDocumentProperties(CWpxImporter& importer);
// The font list starts with "Times New Roman", then "MS Gothic": font index 0 is the first.
void ImportFontTablePart(CWpxImporter& importer);
void ReadThemePart(CWpxImporter& importer);
void ReadSettingsPart(CWpxImporter& importer);
void ReadNumberingPart(CWpxImporter& importer);
// No styles read: the styles-unavailable state.
void ReadStylesPart(CWpxImporter& importer);
void ImportComments(CWpxImporter& importer);
// The footnotes part: no note is referenced, so no footnote story is made.
void PrescanFootnotes(CWpxImporter& importer);
void ImportPendingFootnotes(CWpxImporter& importer);
// The colour a theme reference names; 0xFF000000 (none) without a theme.
std::uint32_t ResolveThemeColor(CWpxImporter& importer, const ThemeColorRef& ref);

}  // namespace ql

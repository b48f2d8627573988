// DocumentParts.cpp - the document-level parts as an import without their readers sees them.
#include "import/parts/DocumentParts.h"

#include "import/core/CWpxImporter.h"

namespace ql {

void ReadDocumentProperties(CWpxImporter&) {}

void ImportFontTablePart(CWpxImporter& importer) {
  importer.m_fontFaces.clear();
  importer.m_fontFaces.push_back(u"Times New Roman");
  importer.m_fontFaces.push_back(u"MS Gothic");
}

void ReadThemePart(CWpxImporter&) {}
void ReadSettingsPart(CWpxImporter&) {}
void ReadNumberingPart(CWpxImporter&) {}
void ReadStylesPart(CWpxImporter& importer) { importer.m_stateFlags |= kStylesUnavailable; }
void ImportComments(CWpxImporter&) {}
void PrescanFootnotes(CWpxImporter&) {}
void ImportPendingFootnotes(CWpxImporter&) {}

std::uint32_t ResolveThemeColor(CWpxImporter&, const ThemeColorRef&) { return kColorAuto; }

}  // namespace ql

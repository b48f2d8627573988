// DocumentParts.cpp - the document-level parts as an import without their readers sees them.
#include "import/parts/DocumentParts.h"

#include "import/core/CWpxImporter.h"
#include "import/core/WalkHelpers.h"

namespace ql {

void ReadDocumentProperties(CWpxImporter&) {}

void ReadSettingsPart(CWpxImporter&) {}
void NumberingRootHandler(CWpxImporter&) {}
void ResetListCounters(CWpxImporter&) {}
void ReadStylesPart(CWpxImporter& importer) { importer.m_stateFlags |= kStylesUnavailable; }
void ImportComments(CWpxImporter&) {}
void FootnotesRootHandler(CWpxImporter&) {}
void ImportPendingFootnotes(CWpxImporter& importer) { importer.m_footnotesPart.Release(); }
void ReadFootnoteReference(CWpxImporter& importer) { MarkHandled(importer); }

std::uint32_t FindStyleByName(CWpxImporter& importer, std::u16string_view id) {
  if (id.empty()) return 0;
  for (std::size_t i = 0; i < importer.m_styles.size(); ++i)
    if (importer.m_styles[i].id == id) return static_cast<std::uint32_t>(i + 1);
  return 0;
}

bool ApplyStyleByIndex(CWpxImporter& importer, std::uint32_t index) {
  if (index == 0 || index > importer.m_styles.size()) return false;
  const StyleRecord& style = importer.m_styles[index - 1];
  importer.m_hostStyleNumber = style.hostNumber;
  if (style.type == StyleRecord::kParagraph || style.type == StyleRecord::kTable) {
    importer.m_paragraphFormat = style.paragraphFormat;
    importer.m_characterFormat = style.characterFormat;
  }
  return true;
}

void ApplyNumberingToParagraph(CWpxImporter&, bool) {}

}  // namespace ql

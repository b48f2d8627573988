// ParagraphProperties.h - direct paragraph properties: the children of w:pPr written into
// the importer's current paragraph format.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

// Paragraph state bits (CWpxImporter::m_paragraphState), cleared at every paragraph start.
namespace pstate {
inline constexpr std::uint32_t kApplied = 0x1, kNumPr = 0x2, kNumberingApplied = 0x4, kMarkFormat = 0x8,
                               kStyleApplied = 0x40, kMarkRevision = 0x200;
}  // namespace pstate

// Child handler of w:pPr.
void ParagraphPropertiesHandler(CWpxImporter& importer);
// Child handler of w:pStyle's element: the paragraph style named by its "val".
void ReadParagraphStyle(CWpxImporter& importer);

// The paragraph being read lies in a table: its formats start from the table's.
bool InTable(const CWpxImporter& importer);
// Each runs once per paragraph (paragraph state kApplied, kNumberingApplied, kStyleApplied),
// at whichever comes first of the end of w:pPr, the first content and the end of w:p: the
// paragraph's numbering and style, its base run format and its host paragraph record.
void ApplyParagraphPropertiesOnce(CWpxImporter& importer);
void ApplyNumberingOnce(CWpxImporter& importer);
void ApplyParagraphStyleOnce(CWpxImporter& importer);

}  // namespace ql

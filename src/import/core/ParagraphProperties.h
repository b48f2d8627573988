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

}  // namespace ql

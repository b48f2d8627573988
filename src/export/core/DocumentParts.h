// DocumentParts.h - writers of the document-level parts that the driver calls beside the
// exporter's own members: the document protection of the settings and the property parts.
#pragma once

#include <cstdint>

namespace ql {

class CWpxDomNode;
class CWpxExporter;

// w:documentProtection under settings: the exporter's record in full, or the short
// read-only form that marks a document with permission ranges but no protection.
void WriteDocumentProtection(CWpxExporter& exporter, CWpxDomNode* settings, bool full);

// The title (option 0x80), the six property strings (0x2000000) and the custom properties
// (0x8000000) of the parameter block; every host block is read within its size.
void ReadHostDocumentProperties(CWpxExporter& exporter);
// "/docProps/core.xml", "/docProps/app.xml" and "/docProps/custom.xml", each only when it
// has a value; the custom list is emptied once written.
void WriteCoreProperties(CWpxExporter& exporter);
void WriteExtendedProperties(CWpxExporter& exporter);
void WriteCustomProperties(CWpxExporter& exporter);

// A note's text in the note-number style, which is the reference's size: one step smaller,
// down to 8 points (heights are negative twips).
std::int16_t StepNoteNumberHeight(std::int16_t height);

}  // namespace ql

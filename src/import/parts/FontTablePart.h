// FontTablePart.h - the font table part read into the importer's font list, the lookups that
// find or add a font by face for runs, symbols and the theme, and the one probe per record
// that asks the system whether the font is installed and what it covers.
#pragma once

#include <cstdint>
#include <string_view>

#include "import/parts/FontRecord.h"

namespace ql {

class CWpxImporter;

// Reads w:fonts when the package has a font table, then adds "Times New Roman" (the default
// font) and "MS Gothic" (the check-box font when it has the ballot-box glyphs).
void ImportFontTablePart(CWpxImporter& importer);
// The 1-based index of a font of that face (first 31 units) whose charset suits a new record
// of it, else of the new record, probed and appended.
std::uint32_t AddFont(CWpxImporter& importer, std::u16string_view face);
// The 0-based index of the font of that face or alternate name, else of a new probed record.
// A face of 32 or more units is looked for by its first 31, which is what a record keeps.
std::uint32_t FindOrAddFont(CWpxImporter& importer, std::u16string_view face);
// The 0-based index of a font with the current record's face and charset, else of a copy
// of the current record appended.
std::uint32_t AddCurrentFont(CWpxImporter& importer);
// face := the first 31 units of the text; the alternate name is cleared.
void SetCurrentFontFace(FontRecord& current, std::u16string_view face);
// Normalises and probes the record and appends a copy without looking for an equal one;
// the new count.
std::uint32_t AddFontRecord(CWpxImporter& importer, FontRecord& record);
// Charset, weight, pitch and name by the special-font table; may set the alternate name.
void NormaliseFontRecord(FontRecord& record);
// Asks the system once whether the face is installed, for the ballot-box glyphs and for the
// font signature. Without a host device context nothing is asked.
void ProbeFontWithGdi(FontRecord& record);
// A fresh record carrying the importer's device context.
FontRecord FreshFontRecord(const CWpxImporter& importer);

}  // namespace ql

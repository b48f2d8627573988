// ContentPass.h - the second walk over a story: its paragraphs, runs and their direct
// formats go into the story under construction through the text flow (TextFlow.h), through
// tables, containers and content controls. Fields, bookmark starts, revisions and objects
// are not read (permission ranges, bookmark ends and comment starts are); the text inside
// hyperlinks, simple fields, content controls, smart tags and custom XML is kept.
#pragma once

#include <cstdint>

#include "import/core/TextFlow.h"

namespace ql {

class CWpxImporter;

// The children of w:body, and of a header, footer or text-box root.
void BodyContentChildHandler(CWpxImporter& importer);
// The children of a paragraph other than its properties, of a hyperlink and of a simple field.
void ParagraphContentHandler(CWpxImporter& importer);
void StoryBlockChildHandler(CWpxImporter& importer);
// The children of w:tbl other than its properties, and of w:tr other than its properties.
void RowLevelContentHandler(CWpxImporter& importer);
void CellLevelContentHandler(CWpxImporter& importer);
// The children of w:r.
void RunContentHandler(CWpxImporter& importer);
// Opens the permission range of w:permStart on the story.
void ReadPermissionStart(CWpxImporter& importer);
// Inserts the character of w:sym and of w:symEx in the symbol's font.
void ReadSymbol(CWpxImporter& importer);
void ReadExtendedSymbol(CWpxImporter& importer);
// Inserts ch in the font (1-based, 0 keeps the run's fonts) at the size (half-points, 0
// keeps it), then restores the run's format. probe, without a font, has the run's font
// checked for the glyph first.
void InsertSymbolChar(CWpxImporter& importer, char16_t ch, std::uint32_t fontIndex, std::uint32_t size, bool probe);

}  // namespace ql

// DocumentParts.h - the document-level parts an import reads through the importer. The
// properties, settings, font table, theme, styles and numbering have their readers in their
// own files, included here; comments and footnote bodies are not read yet, and their entry
// points leave the defaults an absent part gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/core/HostParameters.h"
#include "import/core/ImportFormats.h"
#include "import/core/PropertyTokens.h"
#include "import/parts/FontTablePart.h"
#include "import/parts/ListLevels.h"
#include "import/parts/NumberingPart.h"
#include "import/parts/StyleRecord.h"
#include "import/parts/StyleResolution.h"
#include "import/parts/StylesPart.h"
#include "import/parts/ThemePart.h"

namespace ql {

class CWpxImporter;

void ReadDocumentProperties(CWpxImporter& importer);
void ReadSettingsPart(CWpxImporter& importer);
void ImportComments(CWpxImporter& importer);
// The root of the footnotes pre-scan: no note record is made, so no note can be referenced
// and the driver drops the part again.
void FootnotesRootHandler(CWpxImporter& importer);
// Imports the referenced notes and releases the kept footnotes part.
void ImportPendingFootnotes(CWpxImporter& importer);
// w:footnoteReference in a run: without note records it refers to no note and adds nothing.
void ReadFootnoteReference(CWpxImporter& importer);

}  // namespace ql

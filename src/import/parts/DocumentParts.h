// DocumentParts.h - the document-level parts an import reads through the importer. Each has
// its reader in its own file, included here: properties, settings, font table, theme, styles,
// numbering, footnotes and comments.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/core/HostParameters.h"
#include "import/core/ImportFormats.h"
#include "import/core/PropertyTokens.h"
#include "import/parts/CommentsPart.h"
#include "import/parts/FontTablePart.h"
#include "import/parts/FootnotesPart.h"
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

}  // namespace ql

// DocumentParts.h - the document-level parts an import reads through the importer: document
// properties, settings, styles, numbering, comments and footnotes. This build reads none of
// them: each reader leaves the defaults an absent part gives. The font table and the theme
// have their own readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "import/core/HostParameters.h"
#include "import/core/ImportFormats.h"
#include "import/core/PropertyTokens.h"
#include "import/parts/FontTablePart.h"
#include "import/parts/ThemePart.h"

namespace ql {

class CWpxImporter;

// The importer's state bit for a document whose styles could not be read.
inline constexpr std::uint32_t kStylesUnavailable = 0x4;

// A style of the styles part, as far as the body import reads it.
struct StyleRecord {
  static constexpr std::uint32_t kCharacter = 0, kNumbering = 1, kParagraph = 2, kTable = 3;
  static constexpr std::uint32_t kTabTransfer = 0x200, kTabTransferIfRightMargin = 0x400, kTabTransferDone = 0x800;
  std::u16string id;
  std::uint32_t type = kParagraph;
  std::uint16_t hostNumber = 0;
  std::uint32_t flags = 0;
  ParagraphFormat paragraphFormat;  // with inheritance applied
  CharacterFormat characterFormat;
  PropertyTokenList paragraphTokens;
  PropertyTokenList runTokens;
  HostTabStops hostTabs{};  // the stops a tab transfer gives the style's host record
  std::array<std::uint8_t, 7> hostLeaders{};  // their leaders, two to a byte
};

// The 1-based index of the style with that identifier; 0 when none.
std::uint32_t FindStyleByName(CWpxImporter& importer, std::u16string_view id);
// Makes the style's host number the current one and, for paragraph and table styles, copies
// its formats into the current ones; false for an index that names no style.
bool ApplyStyleByIndex(CWpxImporter& importer, std::uint32_t index);
// The list format of the current paragraph's numId and ilvl; sets state bit 0x20 for a
// numbered paragraph. Without a numbering part every paragraph stays unnumbered.
void ApplyNumberingToParagraph(CWpxImporter& importer, bool numPrRead);
// Restarts every list counter; without a numbering part there is none.
void ResetListCounters(CWpxImporter& importer);

void ReadDocumentProperties(CWpxImporter& importer);
void ReadSettingsPart(CWpxImporter& importer);
// The root of the numbering part: no list is read, so the root is passed over.
void NumberingRootHandler(CWpxImporter& importer);
// No styles read: the styles-unavailable state.
void ReadStylesPart(CWpxImporter& importer);
void ImportComments(CWpxImporter& importer);
// The root of the footnotes pre-scan: no note record is made, so no note can be referenced
// and the driver drops the part again.
void FootnotesRootHandler(CWpxImporter& importer);
// Imports the referenced notes and releases the kept footnotes part.
void ImportPendingFootnotes(CWpxImporter& importer);
// w:footnoteReference in a run: without note records it refers to no note and adds nothing.
void ReadFootnoteReference(CWpxImporter& importer);

}  // namespace ql

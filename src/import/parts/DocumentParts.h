// DocumentParts.h - the document-level parts an import reads through the importer: document
// properties, font table, theme, settings, styles, numbering, comments and footnotes. This
// build reads none of them: each reader leaves the defaults an absent part gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/core/HostParameters.h"
#include "import/core/ImportFormats.h"
#include "import/core/PropertyTokens.h"
#include "import/parts/StyleRecord.h"
#include "import/parts/StyleResolution.h"
#include "import/parts/StylesPart.h"

namespace ql {

class CWpxImporter;

// A font of the importer's font list, as far as the body import reads it.
struct FontRecord {
  std::u16string face;
  std::uint8_t charset = 0;
  bool multiCodePage = false;   // the font covers several code pages
  std::uint32_t codePages = 0;  // the signature bits of the code pages it covers
  bool probed = false;
  bool ballotBox = false;       // it has glyphs for U+2610 and U+2612
};

// The font records by face, ASCII case folded, so that a lookup per font attribute costs the
// same however many faces a document names. It follows the list it was built for: records
// appended since the last lookup are taken in, and a list that shrank is indexed anew. It
// keeps only record indexes (an open-addressed table of the faces, a chain per face), so that
// a document of many faces costs no string copies.
class FontFaceIndex {
public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  // The 0-based index of the first record with that face; kNone when there is none.
  std::uint32_t Find(const std::vector<FontRecord>& fonts, std::u16string_view face);
  // The record after `record` with the same face, in list order; kNone after the last.
  std::uint32_t Next(std::uint32_t record) const noexcept { return m_next[record]; }
  void Clear() noexcept;

private:
  struct Slot {
    std::uint32_t first = kNone, last = kNone;
    std::uint32_t hash = 0;  // of the folded face, checked before the face itself
  };
  Slot* Probe(const std::vector<FontRecord>& fonts, std::u16string_view face, std::uint32_t hash) noexcept;
  void Grow();

  std::vector<Slot> m_slots;         // a power of two in size, at most half of it in use
  std::vector<std::uint32_t> m_next;  // per record indexed
  std::size_t m_faces = 0;
};

// The 0-based index of the font of that face (ASCII case aside), added when it is new.
std::uint32_t FindOrAddFont(CWpxImporter& importer, std::u16string_view face);
// The 1-based index of a font of that face (first 31 characters) whose charset suits a new
// record of it, else of the new record.
std::uint32_t AddFont(CWpxImporter& importer, std::u16string_view face);
// Checks a font's face, charset and glyphs once. Without the system's font machinery every
// font counts as having the glyphs asked for.
void ProbeFontWithGdi(FontRecord& font);

// The list format of the current paragraph's numId and ilvl; sets state bit 0x20 for a
// numbered paragraph. Without a numbering part every paragraph stays unnumbered.
void ApplyNumberingToParagraph(CWpxImporter& importer, bool numPrRead);
// Restarts every list counter; without a numbering part there is none.
void ResetListCounters(CWpxImporter& importer);

void ReadDocumentProperties(CWpxImporter& importer);
// The font list starts with "Times New Roman", then "MS Gothic": font index 0 is the first.
void ImportFontTablePart(CWpxImporter& importer);
void ReadThemePart(CWpxImporter& importer);
void ReadSettingsPart(CWpxImporter& importer);
// The root of the numbering part: no list is read, so the root is passed over.
void NumberingRootHandler(CWpxImporter& importer);
void ImportComments(CWpxImporter& importer);
// The root of the footnotes pre-scan: no note record is made, so no note can be referenced
// and the driver drops the part again.
void FootnotesRootHandler(CWpxImporter& importer);
// Imports the referenced notes and releases the kept footnotes part.
void ImportPendingFootnotes(CWpxImporter& importer);
// w:footnoteReference in a run: without note records it refers to no note and adds nothing.
void ReadFootnoteReference(CWpxImporter& importer);
// The colour a theme reference names; 0xFF000000 (none) without a theme.
std::uint32_t ResolveThemeColor(CWpxImporter& importer, const ThemeColorRef& ref);

}  // namespace ql

// FontSelection.h - which of a run's four fonts and three languages a character uses, and
// the charset and code page that go with it. A change of selection closes the run written
// so far, so that a change of script inside one run becomes a new host run.
#pragma once

#include <cstdint>

namespace ql {

class CWpxImporter;

struct FontSelection {
  std::uint32_t fontSlot = 0;      // 0 ascii, 1 eastAsia, 2 hAnsi, 3 cs
  std::uint32_t languageSlot = 0;  // 0 val, 1 eastAsia, 2 bidi
  std::uint32_t font = 0;          // 0-based index into the importer's fonts
  std::uint32_t codePage = 1252;
  std::uint32_t signature = 0x1;
  std::uint16_t language = 1024;
  std::uint8_t charset = 0xFF;     // 0xFF: no selection yet
  std::uint8_t fontCharset = 0;

  bool operator==(const FontSelection&) const = default;
};

// What CodePageForCharset found for one charset.
struct CodePageCacheEntry {
  std::uint32_t codePage = 0;
  std::uint32_t signature = 0;
  std::uint8_t charset = 0;
};

// The run flag that asks SelectFontForChar to probe the font's glyphs first.
inline constexpr std::uint32_t kProbeGlyphs = 0x100000;

// The signature bits of the code pages that can encode ch; 0 outside the covered ranges.
std::uint32_t CharSignature(char16_t ch);
// Moves the candidate selection to a code page that can encode ch, when its own cannot:
// the current selection's when it can and has the same font, else the first code page among
// the character's signatures & mask & systemMask (or & mask alone). Returns its charset, or
// -1 when nothing changed.
std::int32_t CharsetForChar(const FontSelection& current, FontSelection& candidate, char16_t ch, std::uint32_t mask,
                            std::uint32_t systemMask);
// The code page and signature of the selection's charset, from the system, cached per charset.
void CodePageForCharset(CWpxImporter& importer, FontSelection& selection);
// The signature bit of the system code page's row of the charset table.
std::uint32_t SystemCodePageMask();
// Updates the selection for ch, closing the pending run first when it changes; returns ch.
char16_t SelectFontForChar(CWpxImporter& importer, char16_t ch);

}  // namespace ql

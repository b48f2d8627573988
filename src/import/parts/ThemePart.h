// ThemePart.h - the theme part: its 17 colours and eight fonts, the DrawingML colour-choice
// reader every drawing reader installs, and theme colour references resolved with their
// shade and tint through a cache.
#pragma once

#include <cstdint>

#include "import/core/ImportFormats.h"
#include "import/drawing/ColorRecord.h"

namespace ql {

class CWpxImporter;

inline constexpr std::size_t kThemeColorCount = 17;
inline constexpr std::size_t kThemeFontSlots = 8;  // majorAscii .. minorHAnsi

// The colour last resolved for a theme colour, with the shade and tint it was resolved for;
// -2 never equals a reference, so the first lookup computes.
struct ColorMapEntry {
  std::uint32_t color = kColorUnset;
  std::int32_t shade = -2;
  std::int32_t tint = -2;
};

// The index is a theme colour other than "none".
bool IsThemeColorSet(const ThemeColorRef& ref);
// The colour a theme reference names with its tint or shade; 0xFF000000 when the theme did
// not set it.
std::uint32_t ResolveThemeColor(CWpxImporter& importer, const ThemeColorRef& ref);
// The child handler for a colour choice: fills the importer's current colour record.
void ReadColorChoice(CWpxImporter& importer);
// Reads the theme part once, after the font table.
void ReadThemePart(CWpxImporter& importer);

}  // namespace ql

// FontLoader.h - the fontconfig and FreeType functions the font service calls, opened when the
// service is first asked for a font rather than when the library is loaded, so that an import
// or export that probes no font maps neither library (nor expat, libpng and brotli with them).
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace ql::platform::fonts {

// Each member has the type of the function it is bound to; decltype names no symbol, so
// nothing here makes either library a link-time dependency.
struct Api {
  decltype(&::FcInitLoadConfigAndFonts) initLoadConfigAndFonts;
  decltype(&::FcConfigDestroy) configDestroy;
  decltype(&::FcConfigSubstitute) configSubstitute;
  decltype(&::FcDefaultSubstitute) defaultSubstitute;
  decltype(&::FcFontMatch) fontMatch;
  decltype(&::FcPatternCreate) patternCreate;
  decltype(&::FcPatternDestroy) patternDestroy;
  decltype(&::FcPatternAddString) patternAddString;
  decltype(&::FcPatternAddInteger) patternAddInteger;
  decltype(&::FcPatternGetString) patternGetString;
  decltype(&::FcPatternGetInteger) patternGetInteger;
  decltype(&::FcWeightFromOpenType) weightFromOpenType;
  decltype(&::FT_Init_FreeType) initFreeType;
  decltype(&::FT_Done_FreeType) doneFreeType;
  decltype(&::FT_New_Face) newFace;
  decltype(&::FT_Done_Face) doneFace;
  decltype(&::FT_Get_Char_Index) getCharIndex;
  decltype(&::FT_Get_Sfnt_Table) getSfntTable;
  decltype(&::FT_Load_Sfnt_Table) loadSfntTable;
  decltype(&::FT_Set_Pixel_Sizes) setPixelSizes;
};

// The functions, opened once (thread-safe) on the first call; null when either library
// cannot be opened or lacks one of them, and then no font opens.
const Api* Load() noexcept;

}  // namespace ql::platform::fonts

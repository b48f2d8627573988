// FontLoader.cpp - fontconfig and FreeType opened by name at the first font the filter asks
// for. FreeType is opened by its own name too: the service calls it directly, and that
// fontconfig links it as well is fontconfig's own affair.
#include "platform/posix/FontLoader.h"

#include "platform/posix/DynamicLibrary.h"

namespace ql::platform::fonts {
namespace {

using posix::Bind;

const Api* Open() noexcept {
  void* fc = posix::OpenFirstOf({"libfontconfig.so.1", "libfontconfig.so"});
  void* ft = posix::OpenFirstOf({"libfreetype.so.6", "libfreetype.so"});
  if (!fc || !ft) return nullptr;
  // Never closed: a configuration or face may outlive any one caller.
  static Api api;
  const bool ok = Bind(fc, "FcInitLoadConfigAndFonts", api.initLoadConfigAndFonts) &&
                  Bind(fc, "FcConfigDestroy", api.configDestroy) &&
                  Bind(fc, "FcConfigSubstitute", api.configSubstitute) &&
                  Bind(fc, "FcDefaultSubstitute", api.defaultSubstitute) && Bind(fc, "FcFontMatch", api.fontMatch) &&
                  Bind(fc, "FcPatternCreate", api.patternCreate) && Bind(fc, "FcPatternDestroy", api.patternDestroy) &&
                  Bind(fc, "FcPatternAddString", api.patternAddString) &&
                  Bind(fc, "FcPatternAddInteger", api.patternAddInteger) &&
                  Bind(fc, "FcPatternGetString", api.patternGetString) &&
                  Bind(fc, "FcPatternGetInteger", api.patternGetInteger) &&
                  Bind(fc, "FcWeightFromOpenType", api.weightFromOpenType) &&
                  Bind(ft, "FT_Init_FreeType", api.initFreeType) && Bind(ft, "FT_Done_FreeType", api.doneFreeType) &&
                  Bind(ft, "FT_New_Face", api.newFace) && Bind(ft, "FT_Done_Face", api.doneFace) &&
                  Bind(ft, "FT_Get_Char_Index", api.getCharIndex) && Bind(ft, "FT_Get_Sfnt_Table", api.getSfntTable) &&
                  Bind(ft, "FT_Load_Sfnt_Table", api.loadSfntTable) &&
                  Bind(ft, "FT_Set_Pixel_Sizes", api.setPixelSizes);
  return ok ? &api : nullptr;
}

}  // namespace

const Api* Load() noexcept {
  static const Api* const api = Open();
  return api;
}

}  // namespace ql::platform::fonts

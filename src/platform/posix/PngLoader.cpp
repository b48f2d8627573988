// PngLoader.cpp - libpng opened by name at the first PNG presentation to decode.
#include "platform/posix/PngLoader.h"

#include "platform/posix/DynamicLibrary.h"

namespace ql::platform::png {
namespace {

using posix::Bind;

// Binds the whole table or reports failure: the && chain stops at the first name that does not
// resolve, and the caller then gets null instead of a table with gaps. A caller holding a non-null
// pointer can therefore use each member without testing it. A function added to Api needs its own
// Bind here, or it stays null while Open still succeeds.
const Api* Open() noexcept {
  // The soname of the libpng these headers describe: another would refuse their version string.
  void* handle = posix::OpenFirstOf({"libpng16.so.16", "libpng16.so"});
  if (!handle) return nullptr;
  // Static because its address is handed out and must outlive this call. A partly bound table
  // stays here unreachable.
  static Api api;
  const bool ok = Bind(handle, "png_create_read_struct", api.createReadStruct) &&
                  Bind(handle, "png_create_info_struct", api.createInfoStruct) &&
                  Bind(handle, "png_destroy_read_struct", api.destroyReadStruct) &&
                  Bind(handle, "png_set_longjmp_fn", api.setLongjmpFn) && Bind(handle, "png_longjmp", api.longjmp) &&
                  Bind(handle, "png_error", api.error) && Bind(handle, "png_get_io_ptr", api.getIoPtr) &&
                  Bind(handle, "png_set_read_fn", api.setReadFn) &&
                  Bind(handle, "png_set_user_limits", api.setUserLimits) &&
                  Bind(handle, "png_set_chunk_malloc_max", api.setChunkMallocMax) &&
                  Bind(handle, "png_read_info", api.readInfo) &&
                  Bind(handle, "png_get_image_width", api.getImageWidth) &&
                  Bind(handle, "png_get_image_height", api.getImageHeight) &&
                  Bind(handle, "png_get_color_type", api.getColorType) && Bind(handle, "png_set_expand", api.setExpand) &&
                  Bind(handle, "png_set_strip_16", api.setStrip16) &&
                  Bind(handle, "png_set_gray_to_rgb", api.setGrayToRgb) &&
                  Bind(handle, "png_set_strip_alpha", api.setStripAlpha) && Bind(handle, "png_set_bgr", api.setBgr) &&
                  Bind(handle, "png_set_interlace_handling", api.setInterlaceHandling) &&
                  Bind(handle, "png_read_update_info", api.readUpdateInfo) &&
                  Bind(handle, "png_get_rowbytes", api.getRowbytes) && Bind(handle, "png_read_image", api.readImage);
  return ok ? &api : nullptr;
}

}  // namespace

const Api* Load() noexcept {
  // The initialiser of a local static runs once, and threads arriving meanwhile wait for it. A
  // null result is kept as well, so a failed open is not tried again while the process runs.
  static const Api* const api = Open();
  return api;
}

}  // namespace ql::platform::png

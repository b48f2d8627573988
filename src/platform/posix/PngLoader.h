// PngLoader.h - the libpng functions an embedded object's presentation decodes with, opened at
// the first PNG picture to decode rather than when the library is loaded.
#pragma once

#include <png.h>

namespace ql::platform::png {

// Each member has the type of the function it is bound to; decltype names no symbol, so
// nothing here makes libpng a link-time dependency.
struct Api {
  decltype(&::png_create_read_struct) createReadStruct;
  decltype(&::png_create_info_struct) createInfoStruct;
  decltype(&::png_destroy_read_struct) destroyReadStruct;
  decltype(&::png_set_longjmp_fn) setLongjmpFn;
  decltype(&::png_longjmp) longjmp;
  decltype(&::png_error) error;
  decltype(&::png_get_io_ptr) getIoPtr;
  decltype(&::png_set_read_fn) setReadFn;
  decltype(&::png_set_user_limits) setUserLimits;
  decltype(&::png_set_chunk_malloc_max) setChunkMallocMax;
  decltype(&::png_read_info) readInfo;
  decltype(&::png_get_image_width) getImageWidth;
  decltype(&::png_get_image_height) getImageHeight;
  decltype(&::png_get_color_type) getColorType;
  decltype(&::png_set_expand) setExpand;
  decltype(&::png_set_strip_16) setStrip16;
  decltype(&::png_set_gray_to_rgb) setGrayToRgb;
  decltype(&::png_set_strip_alpha) setStripAlpha;
  decltype(&::png_set_bgr) setBgr;
  decltype(&::png_set_interlace_handling) setInterlaceHandling;
  decltype(&::png_read_update_info) readUpdateInfo;
  decltype(&::png_get_rowbytes) getRowbytes;
  decltype(&::png_read_image) readImage;
};

// The functions, opened once (thread-safe) on the first call; null when libpng cannot be
// opened or lacks one of them, and then no PNG picture decodes.
const Api* Load() noexcept;

}  // namespace ql::platform::png

// Gdi.cpp - device contexts of the host window; nothing creates metafiles on this
// platform yet, so releasing one has nothing to do.
#include "platform/Gdi.h"

#include <new>

#include "platform/HostWindow.h"
#include "platform/Module.h"

namespace ql::platform {
namespace {

// A device context here only remembers its window, whose table tells the resolution.
struct DeviceContext {
  QM_HWND window;
};

}  // namespace

DcHandle GetDC(QM_HWND window) noexcept { return new (std::nothrow) DeviceContext{window}; }

bool ReleaseDC(QM_HWND, DcHandle dc) noexcept {
  delete static_cast<DeviceContext*>(dc);
  return true;
}

int GetDeviceCaps(DcHandle dc, int index) noexcept {
  if (!dc || (index != kLOGPIXELSX && index != kLOGPIXELSY)) return 0;
  std::uint32_t dpi = 0;
  if (auto fn = LookUpGetDpiForWindow(LoadUser32())) dpi = fn(static_cast<DeviceContext*>(dc)->window);
  return dpi ? int(dpi) : 96;  // the screen of a host that does not say
}

void DeleteMetaFile(MetaFileHandle) noexcept {}
void DeleteEnhMetaFile(EnhMetaFileHandle) noexcept {}
MetaFileHandle CloseMetaFile(DcHandle) noexcept { return nullptr; }

}  // namespace ql::platform

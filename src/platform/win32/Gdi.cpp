// Gdi.cpp - releasing device contexts and metafiles.
#include "platform/Gdi.h"

namespace ql::platform {

// Casts opaque handles to their GDI types and forwards the calls; a context from GetDC must go
// back through ReleaseDC with the same window.
DcHandle GetDC(QM_HWND window) noexcept { return ::GetDC(window); }
int GetDeviceCaps(DcHandle dc, int index) noexcept { return dc ? ::GetDeviceCaps(static_cast<HDC>(dc), index) : 0; }
bool ReleaseDC(QM_HWND window, DcHandle dc) noexcept { return ::ReleaseDC(window, static_cast<HDC>(dc)) != 0; }
void DeleteMetaFile(MetaFileHandle mf) noexcept { ::DeleteMetaFile(static_cast<HMETAFILE>(mf)); }
void DeleteEnhMetaFile(EnhMetaFileHandle emf) noexcept { ::DeleteEnhMetaFile(static_cast<HENHMETAFILE>(emf)); }
// Ends the recording and invalidates its context; the returned metafile is released with
// DeleteMetaFile.
MetaFileHandle CloseMetaFile(DcHandle recording) noexcept { return ::CloseMetaFile(static_cast<HDC>(recording)); }

}  // namespace ql::platform

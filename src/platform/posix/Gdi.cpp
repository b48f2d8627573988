// Gdi.cpp - nothing creates device contexts or metafiles on this platform yet, so
// releasing one has nothing to do.
#include "platform/Gdi.h"

namespace ql::platform {

bool ReleaseDC(QM_HWND, DcHandle) noexcept { return true; }
void DeleteMetaFile(MetaFileHandle) noexcept {}
void DeleteEnhMetaFile(EnhMetaFileHandle) noexcept {}
MetaFileHandle CloseMetaFile(DcHandle) noexcept { return nullptr; }

}  // namespace ql::platform

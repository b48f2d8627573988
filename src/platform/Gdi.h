// Gdi.h - releasing device contexts and metafiles held by the frame's holders.
// Off Windows these handles come from the filter's own drawing layer.
#pragma once

#include "platform/Types.h"

namespace ql::platform {

using DcHandle = void*;
using MetaFileHandle = void*;
using EnhMetaFileHandle = void*;

// The device context of a window (of the screen for a null window); null when none.
DcHandle GetDC(QM_HWND window) noexcept;
bool ReleaseDC(QM_HWND window, DcHandle dc) noexcept;
constexpr int kLOGPIXELSX = 88;
constexpr int kLOGPIXELSY = 90;
int GetDeviceCaps(DcHandle dc, int index) noexcept;
void DeleteMetaFile(MetaFileHandle mf) noexcept;
void DeleteEnhMetaFile(EnhMetaFileHandle emf) noexcept;
MetaFileHandle CloseMetaFile(DcHandle recording) noexcept;

}  // namespace ql::platform

// Gdi.h - releasing device contexts and metafiles held by the frame's holders.
// Off Windows these handles come from the filter's own drawing layer.
#pragma once

#include "platform/Types.h"

namespace ql::platform {

using DcHandle = void*;
using MetaFileHandle = void*;
using EnhMetaFileHandle = void*;

bool ReleaseDC(QM_HWND window, DcHandle dc) noexcept;
void DeleteMetaFile(MetaFileHandle mf) noexcept;
void DeleteEnhMetaFile(EnhMetaFileHandle emf) noexcept;
MetaFileHandle CloseMetaFile(DcHandle recording) noexcept;

}  // namespace ql::platform

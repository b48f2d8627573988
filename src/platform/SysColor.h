// SysColor.h - the colours of the system's user-interface elements, by Windows index
// (COLOR_SCROLLBAR 0 .. COLOR_MENUBAR 30), as COLORREF values (0x00BBGGRR).
// Off Windows there is no system palette: the answer is the fixed table of the
// default Windows 10 colours, so imported documents look the same on every platform.
#pragma once

#include <cstdint>

namespace ql::platform {

// 0 for an index outside 0..30, as the system gives for an unknown index.
std::uint32_t GetSysColor(std::int32_t index) noexcept;

}  // namespace ql::platform

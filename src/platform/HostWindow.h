// HostWindow.h - the host's window: the messages that have the host measure laid-out
// text, the window's size and position, and its resolution.
// Off Windows a window handle points to the host's QM_HostWindow table.
#pragma once

#include <cstdint>

#include "platform/Types.h"

namespace ql::platform {

struct Rect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// MINMAXINFO of WM_GETMINMAXINFO: five points, in pixels.
struct Point {
  std::int32_t x = 0, y = 0;
};
struct MinMaxInfo {
  Point reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
};
static_assert(sizeof(MinMaxInfo) == 40, "MINMAXINFO is five pairs of 32-bit values");

// SendMessageW; 0 without a window.
std::intptr_t SendMessage(QM_HWND window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) noexcept;
bool GetWindowRect(QM_HWND window, Rect& out) noexcept;
bool GetClientRect(QM_HWND window, Rect& out) noexcept;
// SetWindowPos with no insert-after window.
bool SetWindowPos(QM_HWND window, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                  std::uint32_t flags) noexcept;

constexpr std::uint32_t kSWP_NOSIZE = 0x0001;
constexpr std::uint32_t kSWP_NOMOVE = 0x0002;
constexpr std::uint32_t kSWP_NOZORDER = 0x0004;
constexpr std::uint32_t kSWP_NOACTIVATE = 0x0010;

// The signature of GetDpiForWindow, looked up at run time in the library LoadUser32 gives.
using GetDpiForWindowFn = std::uint32_t (*)(QM_HWND window);
GetDpiForWindowFn LookUpGetDpiForWindow(ModuleHandle user32) noexcept;

}  // namespace ql::platform

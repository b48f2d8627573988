// HostWindow.cpp - the host window through the Windows user-interface functions.
#include "platform/HostWindow.h"

namespace ql::platform {

// Sends messages to the host window and reads or changes its geometry through user32. The size
// checks back the use of the platform's own MinMaxInfo and Point in place of the Windows
// structures, for example behind a message's lParam.
static_assert(sizeof(MinMaxInfo) == sizeof(MINMAXINFO) && sizeof(Point) == sizeof(POINT));

std::intptr_t SendMessage(QM_HWND window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) noexcept {
  if (!window) return 0;
  return ::SendMessageW(window, msg, wParam, lParam);
}

bool GetWindowRect(QM_HWND window, Rect& out) noexcept {
  RECT r{};
  if (!::GetWindowRect(window, &r)) return false;
  // Written after the call succeeds, so a failure leaves the caller's rectangle as it was.
  out = {r.left, r.top, r.right, r.bottom};
  return true;
}

bool GetClientRect(QM_HWND window, Rect& out) noexcept {
  RECT r{};
  if (!::GetClientRect(window, &r)) return false;
  // Client coordinates start at 0, 0, so right and bottom are the width and height.
  out = {r.left, r.top, r.right, r.bottom};
  return true;
}

bool SetWindowPos(QM_HWND window, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                  std::uint32_t flags) noexcept {
  // SWP_NOZORDER is forced because the insert-after window is null, which would otherwise move the
  // window to the top.
  return ::SetWindowPos(window, nullptr, x, y, cx, cy, flags | SWP_NOZORDER) != 0;
}

GetDpiForWindowFn LookUpGetDpiForWindow(ModuleHandle user32) noexcept {
  if (!user32) return nullptr;
  // Looked up at run time since older Windows versions do not export it; callers must handle a
  // null result. The pointer is valid while user32 stays loaded.
  FARPROC proc = ::GetProcAddress(static_cast<HMODULE>(user32), "GetDpiForWindow");
  return reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(proc));
}

}  // namespace ql::platform

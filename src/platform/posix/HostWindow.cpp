// HostWindow.cpp - the host window as the host's table of callbacks. A member is called
// only when the table's size covers it, so older hosts with shorter tables keep working.
#include "platform/HostWindow.h"

#include <cstddef>
#include <cstring>

namespace ql::platform {
namespace {

// Treats the window handle as a pointer to the host's callback table and calls through it. Find
// copies one member out by its offset, or gives null for a null window or a table too short to
// hold it; the wrappers then answer 0 or false instead of calling. The handle itself goes back to
// the host as each callback's first argument.
template <class Member>
Member Find(QM_HWND window, std::size_t offset) {
  if (!window) return nullptr;
  auto* table = static_cast<QM_HostWindow*>(window);
  // The member must fit entirely: an 8-byte pointer at offset 16 needs a size of at least 24.
  if (table->size < offset + sizeof(Member)) return nullptr;
  Member m;
  std::memcpy(&m, reinterpret_cast<const unsigned char*>(table) + offset, sizeof m);
  return m;
}

#define QM_MEMBER(window, name) \
  Find<decltype(QM_HostWindow::name)>(window, offsetof(QM_HostWindow, name))

bool GetRect(int (*fn)(void*, QM_Rect*), QM_HWND window, Rect& out) {
  if (!fn) return false;
  QM_Rect r{};
  // `out` is written only after the callback succeeds, so a failure leaves the caller's rectangle
  // as it was.
  if (!fn(window, &r)) return false;
  out = {r.left, r.top, r.right, r.bottom};
  return true;
}

std::uint32_t DpiOf(QM_HWND window) {
  auto fn = QM_MEMBER(window, getDpi);
  return fn ? fn(window) : 0;
}

}  // namespace

std::intptr_t SendMessage(QM_HWND window, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) noexcept {
  auto fn = QM_MEMBER(window, send);
  return fn ? fn(window, msg, wParam, lParam) : 0;
}

bool GetWindowRect(QM_HWND window, Rect& out) noexcept { return GetRect(QM_MEMBER(window, getWindowRect), window, out); }
bool GetClientRect(QM_HWND window, Rect& out) noexcept { return GetRect(QM_MEMBER(window, getClientRect), window, out); }

bool SetWindowPos(QM_HWND window, std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                  std::uint32_t flags) noexcept {
  auto fn = QM_MEMBER(window, setWindowPos);
  return fn && fn(window, x, y, cx, cy, flags) != 0;
}

GetDpiForWindowFn LookUpGetDpiForWindow(ModuleHandle user32) noexcept {
  if (!user32) return nullptr;
  return [](QM_HWND window) { return DpiOf(window); };
}

}  // namespace ql::platform

// HostWindowTest.cpp - calls reach the host's window table, and only the members its
// size covers.
#include "platform/HostWindow.h"

#include <cstddef>

#include <gtest/gtest.h>

#include "platform/Gdi.h"
#include "platform/Module.h"

namespace {

namespace pf = ql::platform;

// Plays the host's part with a table of functions that record what they were given or return fixed
// values, and checks that the platform's window calls reach them. The handle is the address of the
// table, and the functions get it back as their first argument, from which they recover the
// object. The size passed to the constructor tells the platform how much of the table it may use;
// the entries beyond it are filled in regardless, so a wrong call would be noticed.
struct FakeWindow {
  QM_HostWindow table{};
  std::uint32_t lastMsg = 0;
  std::int32_t posCx = 0;
  std::uint32_t dpi = 120;

  explicit FakeWindow(std::uint32_t size) {
    table.size = size;
    table.send = [](void* self, std::uint32_t msg, std::uintptr_t, std::intptr_t lParam) -> std::intptr_t {
      static_cast<FakeWindow*>(self)->lastMsg = msg;
      // The message's last parameter is taken as a rectangle's address, so callers must pass a
      // real one.
      reinterpret_cast<QM_Rect*>(lParam)->bottom = 480;
      return 1;
    };
    table.getWindowRect = [](void*, QM_Rect* r) {
      *r = {10, 20, 110, 220};
      return 1;
    };
    table.getClientRect = [](void*, QM_Rect* r) {
      *r = {0, 0, 100, 200};
      return 1;
    };
    table.setWindowPos = [](void* self, std::int32_t, std::int32_t, std::int32_t cx, std::int32_t, std::uint32_t) {
      static_cast<FakeWindow*>(self)->posCx = cx;
      return 1;
    };
    table.getDpi = [](void* self) { return static_cast<FakeWindow*>(self)->dpi; };
  }
  QM_HWND Handle() { return &table; }
};

// The functions cast the table's address straight to the whole object, which is right only while
// the table comes first.
static_assert(offsetof(FakeWindow, table) == 0, "the table is the window");

TEST(HostWindowTest, FullTableAnswersEveryCall) {
  FakeWindow w(sizeof(QM_HostWindow));
  QM_Rect rect{0, 0, 5000, 0};
  EXPECT_EQ(pf::SendMessage(w.Handle(), 0x0514, 0, reinterpret_cast<std::intptr_t>(&rect)), 1);
  EXPECT_EQ(w.lastMsg, 0x0514u);
  EXPECT_EQ(rect.bottom, 480);
  pf::Rect r;
  ASSERT_TRUE(pf::GetWindowRect(w.Handle(), r));
  EXPECT_EQ(r.right, 110);
  ASSERT_TRUE(pf::GetClientRect(w.Handle(), r));
  EXPECT_EQ(r.bottom, 200);
  EXPECT_TRUE(pf::SetWindowPos(w.Handle(), 0, 0, 640, 480, pf::kSWP_NOMOVE));
  EXPECT_EQ(w.posCx, 640);
  auto dpi = pf::LookUpGetDpiForWindow(pf::LoadUser32());
  ASSERT_NE(dpi, nullptr);
  EXPECT_EQ(dpi(w.Handle()), 120u);
  void* dc = pf::GetDC(w.Handle());
  // The window's resolution comes from its table, hence 120 and not the screen's 96.
  EXPECT_EQ(pf::GetDeviceCaps(dc, pf::kLOGPIXELSY), 120);
  EXPECT_TRUE(pf::ReleaseDC(w.Handle(), dc));
}

TEST(HostWindowTest, MembersBeyondTheTableSizeAreNotCalled) {
  // The size stops just where getWindowRect begins, so that member and those after it are out of
  // reach.
  FakeWindow w(offsetof(QM_HostWindow, getWindowRect));  // an older host: size and send only
  pf::Rect r;
  EXPECT_FALSE(pf::GetWindowRect(w.Handle(), r));
  EXPECT_FALSE(pf::SetWindowPos(w.Handle(), 0, 0, 1, 1, 0));
  EXPECT_EQ(w.posCx, 0);
  // The lookup itself still succeeds; the function it returns gives 0 for a window whose table is
  // too short.
  EXPECT_EQ(pf::LookUpGetDpiForWindow(pf::LoadUser32())(w.Handle()), 0u);
  QM_Rect rect{};
  // The send entry lies within the size and must still be called.
  EXPECT_EQ(pf::SendMessage(w.Handle(), 0x0514, 0, reinterpret_cast<std::intptr_t>(&rect)), 1);
}

TEST(HostWindowTest, NoWindowMeansNoAnswer) {
  // With no window nothing is called, so here the last parameter may be 0.
  EXPECT_EQ(pf::SendMessage(nullptr, 0x0514, 0, 0), 0);
  pf::Rect r;
  EXPECT_FALSE(pf::GetClientRect(nullptr, r));
  void* screen = pf::GetDC(nullptr);
  EXPECT_EQ(pf::GetDeviceCaps(screen, pf::kLOGPIXELSX), 96) << "the screen's resolution";
  pf::ReleaseDC(nullptr, screen);
  EXPECT_EQ(pf::LookUpGetDpiForWindow(nullptr), nullptr);
}

}  // namespace

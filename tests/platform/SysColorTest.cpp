// SysColorTest.cpp - system colours by Windows index.
#include "platform/SysColor.h"

#include <gtest/gtest.h>

namespace {

namespace pf = ql::platform;

TEST(SysColorTest, IndexesOutsideTheSystemRangeGiveZero) {
  EXPECT_EQ(pf::GetSysColor(-1), 0u);
  EXPECT_EQ(pf::GetSysColor(31), 0u);
}

TEST(SysColorTest, ColoursAreColorrefValues) {
  for (std::int32_t i = 0; i <= 30; ++i) EXPECT_EQ(pf::GetSysColor(i) >> 24, 0u) << i;
}

#ifndef _WIN32
TEST(SysColorTest, FixedTableHoldsTheDefaultColours) {
  EXPECT_EQ(pf::GetSysColor(8), 0x000000u);   // window text
  EXPECT_EQ(pf::GetSysColor(5), 0xFFFFFFu);   // window
  EXPECT_EQ(pf::GetSysColor(15), 0xF0F0F0u);  // button face
  EXPECT_EQ(pf::GetSysColor(13), 0xD77800u);  // highlight, RGB(0, 120, 215)
}
#endif

}  // namespace

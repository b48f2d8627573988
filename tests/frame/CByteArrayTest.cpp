// CByteArrayTest.cpp - the owned zero-filled byte array.
#include "frame/CByteArray.h"

#include <gtest/gtest.h>

namespace {

TEST(CByteArrayTest, AllocateReplacesWithZeroedBytes) {
  ql::CByteArray a;
  std::uint8_t* p = a.Allocate(4);
  // Dirtying the first block gives the zero check below something to catch: content carried over
  // into the 16-byte block would show as a 7 at index 0.
  p[0] = 7;
  p = a.Allocate(16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(a.Size(), 16u);
  for (std::uint8_t b : a.Bytes()) EXPECT_EQ(b, 0);
}

TEST(CByteArrayTest, AllocateZeroFreesAndReturnsNull) {
  ql::CByteArray a;
  a.Allocate(8);
  EXPECT_EQ(a.Allocate(0), nullptr);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(a.Size(), 0u);
}

}  // namespace

// GlobalMemoryTest.cpp - our global memory keeps the Windows contract.
#include "platform/GlobalMemory.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pf = ql::platform;

// Exercises the allocate, lock, unlock, size and free calls on both kinds of block. A fixed
// block's handle is its address, while a movable one has to be locked to get a pointer and counts
// its locks. Handles are checked before use, so unknown or freed ones are refused instead of
// followed.
TEST(GlobalMemoryTest, FixedBlockIsItsOwnPointer) {
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_FIXED, 32);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(pf::GlobalLock(h), h);
  EXPECT_FALSE(pf::GlobalUnlock(h));
  EXPECT_EQ(pf::GlobalSize(h), 32u);
  std::memset(h, 0x5A, 32);
  EXPECT_EQ(pf::GlobalFree(h), nullptr);
}

TEST(GlobalMemoryTest, MovableBlockCountsItsLocks) {
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_MOVEABLE | pf::kGMEM_ZEROINIT, 100);
  ASSERT_NE(h, nullptr);
  auto* p = static_cast<std::uint8_t*>(pf::GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h) << "a movable handle is not its pointer";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << "zero-initialised";
  // The second lock returns the same address and raises the count to 2. The unlocks then give true
  // at 1, false at 0 and false again, so false does not by itself mean an error.
  EXPECT_EQ(pf::GlobalLock(h), p);
  EXPECT_TRUE(pf::GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(pf::GlobalUnlock(h));
  EXPECT_FALSE(pf::GlobalUnlock(h)) << "unlocking an unlocked block";
  EXPECT_EQ(pf::GlobalFree(h), nullptr);
}

TEST(GlobalMemoryTest, UnknownHandlesAreRefused) {
  int local = 0;
  // An address that the allocator never handed out.
  QM_HGLOBAL foreign = &local;
  EXPECT_EQ(pf::GlobalSize(foreign), 0u);
  EXPECT_EQ(pf::GlobalLock(foreign), nullptr);
  EXPECT_EQ(pf::GlobalFree(foreign), foreign) << "failure gives the handle back";
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, 4);
  EXPECT_EQ(pf::GlobalFree(h), nullptr);
  EXPECT_EQ(pf::GlobalFree(h), h) << "a double free is refused";
  EXPECT_EQ(pf::GlobalSize(nullptr), 0u);
}

TEST(GlobalMemoryTest, ZeroByteBlocksExist) {
  QM_HGLOBAL h = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  // A block of no bytes has the same size as an unknown handle, so a size of 0 does not show that
  // a handle is bad.
  EXPECT_EQ(pf::GlobalSize(h), 0u);
  EXPECT_EQ(pf::GlobalFree(h), nullptr);
}

TEST(GlobalMemoryTest, TheNthAllocationCanBeMadeToFail) {
  // The count covers the failing call: a and b succeed, c is the third and fails, and d succeeds
  // again because the failure happens once.
  pf::FailGlobalAllocAfter(3);
  QM_HGLOBAL a = pf::GlobalAlloc(0, 1), b = pf::GlobalAlloc(0, 1), c = pf::GlobalAlloc(0, 1);
  QM_HGLOBAL d = pf::GlobalAlloc(0, 1);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(c, nullptr);
  EXPECT_NE(d, nullptr);
  for (QM_HGLOBAL h : {a, b, d}) pf::GlobalFree(h);
  // Half the address range is more than any allocator can supply.
  EXPECT_EQ(pf::GlobalAlloc(0, ~std::size_t(0) / 2), nullptr) << "an impossible size fails cleanly";
}

TEST(GlobalMemoryTest, SafeFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        QM_HGLOBAL h = pf::GlobalAlloc(i % 2 ? pf::kGMEM_MOVEABLE : pf::kGMEM_FIXED, 16);
        // A failed assertion returns from this lambda and so ends just its own thread; the others
        // run on.
        ASSERT_NE(h, nullptr);
        ASSERT_NE(pf::GlobalLock(h), nullptr);
        pf::GlobalUnlock(h);
        ASSERT_EQ(pf::GlobalSize(h), 16u);
        ASSERT_EQ(pf::GlobalFree(h), nullptr);
      }
    });
  }
  // Destroying a thread that was not joined would end the program.
  for (auto& t : threads) t.join();
}

}  // namespace

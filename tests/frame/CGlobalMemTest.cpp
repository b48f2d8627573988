// CGlobalMemTest.cpp - ownership, locking and the exits of the global-memory holder.
#include "frame/CGlobalMem.h"

#include <new>

#include <gtest/gtest.h>

#include "platform/GlobalMemory.h"

namespace {

using ql::CGlobalMem;
namespace pf = ql::platform;

TEST(CGlobalMemTest, ZeroSizeLeavesTheHolderEmpty) {
  CGlobalMem mem;
  EXPECT_EQ(mem.AllocateLocked(0, pf::kGMEM_MOVEABLE), nullptr);
  EXPECT_EQ(mem.Handle(), nullptr);
  EXPECT_EQ(mem.Flags(), 0u);
}

TEST(CGlobalMemTest, FixedBlockIsItsOwnPointer) {
  CGlobalMem mem;
  void* p = mem.AllocateLocked(16, pf::kGMEM_FIXED | pf::kGMEM_ZEROINIT);
  // With GMEM_FIXED the handle is the memory address itself, so the holder can return a usable
  // pointer without taking a lock.
  EXPECT_EQ(p, mem.Handle());
  EXPECT_EQ(mem.Locked(), nullptr) << "a fixed block is not locked";
  EXPECT_EQ(mem.Flags(), CGlobalMem::kFixed);
  EXPECT_EQ(pf::GlobalSize(mem.Handle()), 16u);
}

TEST(CGlobalMemTest, MovableBlockIsLockedOnceAndUnlockedOnRelease) {
  CGlobalMem mem;
  void* p = mem.AllocateLocked(8, pf::kGMEM_MOVEABLE | pf::kGMEM_ZEROINIT);
  ASSERT_NE(p, nullptr);
  EXPECT_NE(p, mem.Handle());
  // The holder must remember its locked pointer. The system counts locks, so a second real lock
  // would need a second unlock before the handle could be passed on.
  EXPECT_EQ(mem.Lock(true), p) << "locking again gives the same pointer without a second lock";
  QM_HGLOBAL h = mem.ReleaseHandle();
  EXPECT_EQ(mem.Handle(), nullptr);
  // GlobalUnlock returns true while locks remain after the call, so false rules out a leftover
  // second lock.
  EXPECT_FALSE(pf::GlobalUnlock(h)) << "the handle was handed on unlocked";
  EXPECT_EQ(pf::GlobalSize(h), 8u) << "the handle was not freed";
  EXPECT_EQ(pf::GlobalFree(h), nullptr);
}

TEST(CGlobalMemTest, DetachHandsOwnershipOn) {
  QM_HGLOBAL out = nullptr;
  {
    // The inner scope destroys the holder before the size is read below. A destructor that still
    // freed the detached block would make that check fail.
    CGlobalMem mem;
    mem.Allocate(4, pf::kGMEM_MOVEABLE);
    mem.Lock(true);
    mem.Detach(&out);
    EXPECT_EQ(mem.Handle(), nullptr);
    EXPECT_EQ(mem.Flags(), 0u);
  }
  EXPECT_EQ(pf::GlobalSize(out), 4u);
  EXPECT_EQ(pf::GlobalFree(out), nullptr);
}

TEST(CGlobalMemTest, AttachFreesTheOldBlockOnlyWhenOwned) {
  QM_HGLOBAL borrowed = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, 10);
  QM_HGLOBAL second = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, 20);
  {
    CGlobalMem mem;
    // Attach takes its flags by reference and writes back the reduced value, so the upper bits set
    // here must be gone afterwards.
    std::uint32_t flags = 0xFFFFFFF0 | CGlobalMem::kNotOwned;
    mem.Attach(borrowed, flags);
    EXPECT_EQ(flags, CGlobalMem::kNotOwned) << "flags are reduced to the owner and fixed bits";
    EXPECT_EQ(mem.Flags(), CGlobalMem::kNotOwned);

    // Zero flags would normally mean ownership. Because the handle is the one already held, the
    // call must leave kNotOwned in place; otherwise attaching the second block would free the
    // borrowed one.
    std::uint32_t again = 0;
    mem.Attach(borrowed, again);
    EXPECT_EQ(mem.Flags(), CGlobalMem::kNotOwned) << "re-attaching the held handle changes nothing";

    std::uint32_t owned = 0;
    mem.Attach(second, owned);
    EXPECT_EQ(pf::GlobalSize(borrowed), 10u) << "a borrowed block is never freed";
    EXPECT_EQ(mem.Handle(), second);
  }
  // A size of 0 is how a freed handle shows itself here, in contrast to the 10 still reported for
  // the borrowed block.
  EXPECT_EQ(pf::GlobalSize(second), 0u) << "an owned block is freed with its holder";
  EXPECT_EQ(pf::GlobalFree(borrowed), nullptr);
}

TEST(CGlobalMemTest, AllocationFailureThrowsBadAlloc) {
  CGlobalMem mem;
  pf::FailGlobalAllocAfter(1);
  EXPECT_THROW(mem.Allocate(8, pf::kGMEM_MOVEABLE), std::bad_alloc);
  EXPECT_EQ(mem.Handle(), nullptr);
  EXPECT_NE(mem.AllocateLocked(8, pf::kGMEM_MOVEABLE), nullptr) << "only the one allocation fails";
}

TEST(CGlobalMemTest, LockWithoutMustSucceedGivesNull) {
  CGlobalMem mem;
  // Even a lock that must succeed returns null on an empty holder. The throw is kept for a handle
  // that exists but cannot be locked.
  EXPECT_EQ(mem.Lock(true), nullptr) << "no handle: nothing to lock, no throw";
  QM_HGLOBAL stale = pf::GlobalAlloc(pf::kGMEM_MOVEABLE, 4);
  pf::GlobalFree(stale);
  // The handle is already freed, so it is attached as not owned to keep the holder from freeing it
  // a second time when it is destroyed.
  std::uint32_t flags = CGlobalMem::kNotOwned;
  mem.Attach(stale, flags);
  EXPECT_EQ(mem.Lock(false), nullptr);
  EXPECT_THROW(mem.Lock(true), std::bad_alloc);
}

}  // namespace

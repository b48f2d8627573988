// HoldersTest.cpp - resource holders release once, and a stream commits before release.
#include "frame/Holders.h"

#include <gtest/gtest.h>

namespace {

// Counts calls instead of freeing anything, so a test can keep it on the stack and read the
// tallies after the holder is gone.
struct FakeStream {
  ql::platform::HResult commitResult = ql::platform::kS_OK;
  int commits = 0, releases = 0;
  ql::platform::HResult Commit(std::uint32_t) {
    ++commits;
    return commitResult;
  }
  void Release() { ++releases; }
};

// The holder commits while it is destroyed at the end of the try block, so a failed commit leaves
// the destructor as an exception and reaches this handler. 0 stands for no exception.
std::uint32_t CodeOfCommit(FakeStream& s) {
  try {
    ql::CStreamHolder<FakeStream> holder(&s);
  } catch (const ql::exception& e) {
    return e.Code();
  }
  return 0;
}

TEST(StreamHolderTest, CommitsThenReleases) {
  FakeStream s;
  EXPECT_EQ(CodeOfCommit(s), 0u);
  EXPECT_EQ(s.commits, 1);
  EXPECT_EQ(s.releases, 1);
}

TEST(StreamHolderTest, FailedCommitIsAWriteErrorAndTheStreamIsStillReleased) {
  FakeStream s;
  s.commitResult = ql::platform::kE_FAIL;
  EXPECT_EQ(CodeOfCommit(s), 5u);
  EXPECT_EQ(s.releases, 1);
  // This failure has a code of its own, 3, apart from the write error 5.
  s.commitResult = ql::platform::kSTG_E_INSUFFICIENTMEMORY;
  EXPECT_EQ(CodeOfCommit(s), 3u);
}

TEST(StreamHolderTest, FailedCommitIsIgnoredWhileAnotherExceptionPasses) {
  FakeStream s;
  s.commitResult = ql::platform::kE_FAIL;
  try {
    ql::CStreamHolder<FakeStream> holder(&s);
    // Unwinding destroys the holder while this exception is in flight. A second one leaving its
    // destructor would end in std::terminate, so the commit failure has to be swallowed.
    ql::ThrowReadError();
  } catch (const ql::exception& e) {
    EXPECT_EQ(e.Code(), 4u) << "the first failure is the one reported";
  }
  EXPECT_EQ(s.commits, 1);
  EXPECT_EQ(s.releases, 1);
}

struct CountingTraits {
  using Handle = int*;
  // The handle points at a counter, so a double close would show as 2.
  static void Close(Handle h) { ++*h; }
};

TEST(UniqueHandleTest, ClosesOnceAndReleaseHandsOn) {
  int closes = 0;
  {
    ql::UniqueHandle<CountingTraits> a(&closes);
    ql::UniqueHandle<CountingTraits> b(std::move(a));
    EXPECT_EQ(a.Get(), nullptr);
  }
  EXPECT_EQ(closes, 1);
  {
    ql::UniqueHandle<CountingTraits> c(&closes);
    EXPECT_EQ(c.Release(), &closes);
  }
  EXPECT_EQ(closes, 1);
  { ql::UniqueHandle<CountingTraits> empty; }
  // Close on an empty holder would dereference null here.
  EXPECT_EQ(closes, 1);
}

TEST(ComHolderTest, ReleasesUnlessDetached) {
  FakeStream s;
  { ql::CComHolder<FakeStream> held(&s); }
  EXPECT_EQ(s.releases, 1);
  {
    ql::CComHolder<FakeStream> held(&s);
    EXPECT_EQ(held.Detach(), &s);
  }
  EXPECT_EQ(s.releases, 1);
}

}  // namespace

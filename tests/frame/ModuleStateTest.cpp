// ModuleStateTest.cpp - the entry point records the module and resets the crypto error.
#include "frame/ModuleState.h"

#include <gtest/gtest.h>

namespace {

TEST(EntryPointTest, AttachRecordsAndDetachClears) {
  int a = 0, b = 0;
  // A reference to the shared state, so the effect of each later EntryPoint call is visible
  // through it.
  ql::ModuleState& s = ql::TheModuleState();
  EXPECT_TRUE(ql::EntryPoint(&a, ql::EntryReason::kProcessAttach));
  EXPECT_EQ(s.module, &a);
  // A non-zero value makes the reset by the second attach observable.
  s.lastCryptError = 77;
  EXPECT_TRUE(ql::EntryPoint(&b, ql::EntryReason::kThreadAttach));
  EXPECT_TRUE(ql::EntryPoint(&b, ql::EntryReason::kThreadDetach));
  EXPECT_EQ(s.module, &a) << "thread notifications change nothing";
  EXPECT_EQ(s.lastCryptError, 77u);
  EXPECT_TRUE(ql::EntryPoint(&b, ql::EntryReason::kProcessAttach));
  EXPECT_EQ(s.module, &b);
  EXPECT_EQ(s.lastCryptError, 0u) << "a second attach resets the last crypto error";
  EXPECT_TRUE(ql::EntryPoint(nullptr, ql::EntryReason::kProcessDetach));
  // Detaching last also keeps the shared state from pointing at a local after the test returns.
  EXPECT_EQ(s.module, nullptr);
}

}  // namespace

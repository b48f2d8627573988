// MemoryQueryTest.cpp - the region the memory map gives for an address: exactly the run of
// like pages around it, with its protection in Windows terms, or the gap when no mapping
// holds it; and the same in a forked child, whose map is no longer its parent's.
#include "platform/MemoryQuery.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/Pages.h"

namespace {

using ql::platform::MemoryRegion;
using test::Access;

const std::size_t kPage = test::Pages::Size();

// Four adjacent pages; pages 1 up to `last` share a protection their neighbours lack, so
// they form one region of their own that the query of page 1 must give exactly.
struct RegionCase {
  const char* name;
  Access outer, inner;
  std::size_t last;
  std::uint32_t protect;
};

const RegionCase kRegionCases[] = {
    {"ReadOnly", Access::kReadWrite, Access::kRead, 1, ql::platform::kPAGE_READONLY},
    {"ReadWrite", Access::kRead, Access::kReadWrite, 1, ql::platform::kPAGE_READWRITE},
    {"NoAccess", Access::kReadWrite, Access::kNone, 1, ql::platform::kPAGE_NOACCESS},
    {"ExecuteOnly", Access::kReadWrite, Access::kExec, 1, ql::platform::kPAGE_EXECUTE},
    {"TwoLikePagesAreOneRegion", Access::kReadWrite, Access::kRead, 2, ql::platform::kPAGE_READONLY},
};

class MemoryRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(MemoryRegionTest, GivesTheRunOfLikePagesAroundTheAddress) {
  const RegionCase& c = GetParam();
  test::Pages pages(4);
  for (std::size_t i = 0; i < 4; ++i) pages.Protect(i, i >= 1 && i <= c.last ? c.inner : c.outer);
  for (const std::uint8_t* at : {pages.Page(1), pages.Page(c.last) + kPage - 1}) {
    MemoryRegion region;
    ASSERT_TRUE(ql::platform::QueryMemoryRegion(at, region));
    EXPECT_EQ(region.base, reinterpret_cast<std::uintptr_t>(pages.Page(1)));
    EXPECT_EQ(region.size, c.last * kPage);
    EXPECT_EQ(region.state, ql::platform::kMEM_COMMIT);
    EXPECT_EQ(region.protect, c.protect);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, MemoryRegionTest, ::testing::ValuesIn(kRegionCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MemoryQueryTest, AnAddressInNoMappingGivesItsGap) {
  test::Pages pages(3);
  pages.Unmap(1);
  MemoryRegion region;
  ASSERT_TRUE(ql::platform::QueryMemoryRegion(pages.Page(1) + 10, region));
  EXPECT_EQ(region.state, ql::platform::kMEM_FREE);
  EXPECT_EQ(region.base, reinterpret_cast<std::uintptr_t>(pages.Page(1)));
  EXPECT_EQ(region.size, kPage);
  EXPECT_EQ(region.protect, 0u);
}

// A child that changes an inherited mapping sees the change: its answers come from its own
// map, not from the parent's, which still has the pages as they were.
TEST(MemoryQueryTest, AForkedChildIsAnsweredFromItsOwnMap) {
  test::Pages pages(3);
  MemoryRegion region;
  ASSERT_TRUE(ql::platform::QueryMemoryRegion(pages.Page(1), region));  // the parent has asked first
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pages.Protect(1, Access::kRead);
    MemoryRegion inChild;
    const bool found = ql::platform::QueryMemoryRegion(pages.Page(1), inChild) &&
                       inChild.base == reinterpret_cast<std::uintptr_t>(pages.Page(1)) && inChild.size == kPage &&
                       inChild.state == ql::platform::kMEM_COMMIT && inChild.protect == ql::platform::kPAGE_READONLY;
    ::_exit(found ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

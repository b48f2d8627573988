// PointerChecksTest.cpp - host-pointer checks over pages of every protection.
#include "frame/PointerChecks.h"

#include <string>

#include <gtest/gtest.h>

#include "support/Pages.h"

namespace {

using test::Access;

// Three adjacent pages; the range starts `offset` bytes into page 0 and covers `length`.
struct RangeCase {
  const char* name;
  Access first, second, third;
  std::ptrdiff_t offset;
  std::size_t length;
  // The checks return 0 for usable and 1 for refused, the reverse of what a bool would suggest.
  std::uint32_t readable, writable;
};

// Known only at run time, and read by the table below. Objects in one source file are initialised
// in order of definition, so this has to stay above kRangeCases.
const std::size_t kPage = test::Pages::Size();

// The boundary rows differ by one byte: kPage bytes from the start of page 0 end just before the
// unreadable page, and kPage + 1 touch its first byte. AcrossThreeRegions runs from byte 8 to 8
// bytes before the end of page 2; its middle page is writable, but the read-only pages around it
// make the write check refuse the whole range.
const RangeCase kRangeCases[] = {
    {"ReadWritePage", Access::kReadWrite, Access::kReadWrite, Access::kReadWrite, 0, 16, 0, 0},
    {"ReadOnlyPage", Access::kRead, Access::kRead, Access::kRead, 0, 16, 0, 1},
    {"NoAccessPage", Access::kNone, Access::kNone, Access::kNone, 0, 16, 1, 1},
    {"ExecuteOnlyPage", Access::kExec, Access::kExec, Access::kExec, 0, 16, 1, 1},
    {"ReadWriteIntoNoAccess", Access::kReadWrite, Access::kNone, Access::kReadWrite, 0, kPage + 1, 1, 1},
    {"EndsJustBeforeNoAccess", Access::kReadWrite, Access::kNone, Access::kReadWrite, 0, kPage, 0, 0},
    {"ReadWriteThenReadOnly", Access::kReadWrite, Access::kRead, Access::kReadWrite, 0, 2 * kPage, 0, 1},
    {"AcrossThreeRegions", Access::kRead, Access::kReadWrite, Access::kRead, 8, 3 * kPage - 16, 0, 1},
    {"LastByteOfAPage", Access::kReadWrite, Access::kNone, Access::kNone, std::ptrdiff_t(kPage) - 1, 1, 0, 0},
};

class PointerRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PointerRangeTest, ChecksEveryRegionOfTheRange) {
  const RangeCase& c = GetParam();
  test::Pages pages(3);
  pages.Protect(0, c.first);
  pages.Protect(1, c.second);
  pages.Protect(2, c.third);
  std::uint8_t* p = pages.Page(0) + c.offset;
  EXPECT_EQ(ql::IsReadable(p, c.length), c.readable);
  EXPECT_EQ(ql::IsWritable(p, c.length), c.writable);
}

INSTANTIATE_TEST_SUITE_P(Rows, PointerRangeTest, ::testing::ValuesIn(kRangeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PointerChecksTest, EmptyRangeIsAlwaysFineAndNullIsNot) {
  // With length zero the pointer is not judged, so even null passes.
  EXPECT_EQ(ql::IsReadable(nullptr, 0), 0u);
  EXPECT_EQ(ql::IsWritable(nullptr, 0), 0u);
  EXPECT_EQ(ql::IsReadable(nullptr, 1), 1u);
  EXPECT_EQ(ql::IsWritable(nullptr, 1), 1u);
}

TEST(PointerChecksTest, UnmappedHoleIsRefused) {
  test::Pages pages(3);
  // A hole has no mapping at all, unlike a page that is mapped without access. The two-page range
  // below starts in good memory and must still be refused for running into it.
  pages.Unmap(1);
  EXPECT_EQ(ql::IsReadable(pages.Page(1), 1), 1u);
  EXPECT_EQ(ql::IsReadable(pages.Page(0), 2 * kPage), 1u);
  EXPECT_EQ(ql::IsReadable(pages.Page(0), kPage), 0u);
}

TEST(PointerChecksTest, OrdinaryMemoryIsUsable) {
  int onStack = 0;
  static const char kConstant[] = "constant";
  EXPECT_EQ(ql::IsWritable(&onStack, sizeof onStack), 0u);
  EXPECT_EQ(ql::IsReadable(kConstant, sizeof kConstant), 0u);
  // The cast only forms the argument; nothing is written. The static constant sits in read-only
  // memory, so it is readable but not writable.
  EXPECT_EQ(ql::IsWritable(const_cast<char*>(kConstant), sizeof kConstant), 1u);
}

TEST(PointerChecksTest, RangeWrappingTheAddressSpaceIsRefused) {
  test::Pages pages(1);
  // Start plus this length overflows to one byte below the start, so a check that just compared
  // the end address would be misled.
  EXPECT_EQ(ql::IsReadable(pages.Page(0), ~std::size_t(0)), 1u);
}

}  // namespace

namespace {

TEST(ReadableExtentTest, StopsAtTheFirstUnreadableRegion) {
  test::Pages pages(4);
  pages.Protect(1, test::Access::kRead);
  pages.Protect(2, test::Access::kNone);
  // Pages 0 and 1 are readable although their protections differ, and page 2 is not. Starting 10
  // bytes in, that leaves 2 * kPage - 10 of the requested bytes. The result is a byte count, so 0
  // means nothing is readable here, while IsReadable returns 0 for success.
  EXPECT_EQ(ql::ReadableExtent(pages.Page(0) + 10, 10 * kPage), 2 * kPage - 10);
  EXPECT_EQ(ql::ReadableExtent(pages.Page(0), 100), 100u);
  EXPECT_EQ(ql::ReadableExtent(pages.Page(2), kPage), 0u);
  EXPECT_EQ(ql::ReadableExtent(nullptr, 8), 0u);
  EXPECT_EQ(ql::ReadableExtent(pages.Page(3), 0), 0u);
}

}  // namespace

// NamedRangeIndexTest.cpp - lookups of named ranges by id and by name: the first range wins,
// renames move a range between names, and a list changed behind the index is read again.
#include "hostdoc/NamedRangeIndex.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ql::NamedRange;

NamedRange Range(std::uint32_t id, std::uint32_t name, std::uint32_t flags = 0) {
  NamedRange r;
  r.id = id;
  r.name = name;
  r.flags = flags;
  return r;
}

TEST(NamedRangeIndexTest, TheFirstRangeOfAnIdOrNameAnswers) {
  std::vector<NamedRange> ranges = {Range(5, 1), Range(6, 2), Range(5, 2, NamedRange::kTocWaiting), Range(7, 2)};
  ql::NamedRangeIndex index;
  EXPECT_EQ(index.ById(ranges, 5), &ranges[0]);
  EXPECT_EQ(index.ById(ranges, 7), &ranges[3]);
  EXPECT_EQ(index.ById(ranges, 8), nullptr);
  EXPECT_EQ(index.ByName(ranges, 2), &ranges[1]);
  EXPECT_EQ(index.ByName(ranges, 2, NamedRange::kTocWaiting), &ranges[2]) << "the first with the flags";
  EXPECT_EQ(index.ByName(ranges, 3), nullptr);
  ranges.push_back(Range(8, 3));  // appended after the index was built
  EXPECT_EQ(index.ById(ranges, 8), &ranges[4]);
  EXPECT_EQ(index.ByName(ranges, 3), &ranges[4]);
}

TEST(NamedRangeIndexTest, RenamesMoveARangeBetweenNamesInListOrder) {
  std::vector<NamedRange> ranges = {Range(1, 1), Range(2, 2), Range(3, 1), Range(4, 3)};
  ql::NamedRangeIndex index;
  ASSERT_EQ(index.ByName(ranges, 1), &ranges[0]);
  index.Rename(ranges, ranges[0], 3);
  EXPECT_EQ(ranges[0].name, 3u);
  EXPECT_EQ(index.ByName(ranges, 1), &ranges[2]);
  EXPECT_EQ(index.ByName(ranges, 3), &ranges[0]) << "ahead of the range met later under that name";
  index.Rename(ranges, ranges[2], 9);
  EXPECT_EQ(index.ByName(ranges, 1), nullptr);
  EXPECT_EQ(index.ByName(ranges, 9), &ranges[2]);
  index.Rename(ranges, ranges[3], 9);
  EXPECT_EQ(index.ByName(ranges, 9), &ranges[2]);
  index.Rename(ranges, ranges[2], 4);
  EXPECT_EQ(index.ByName(ranges, 9), &ranges[3]);
}

TEST(NamedRangeIndexTest, ListsChangedBehindTheIndexAreReadAgain) {
  std::vector<NamedRange> ranges = {Range(1, 1), Range(2, 2), Range(3, 3)};
  ql::NamedRangeIndex index;
  ASSERT_EQ(index.ById(ranges, 3), &ranges[2]);
  ASSERT_EQ(index.ByName(ranges, 3), &ranges[2]);
  // Erased with notice.
  ranges.erase(ranges.begin());
  index.Invalidate();
  EXPECT_EQ(index.ById(ranges, 1), nullptr);
  EXPECT_EQ(index.ById(ranges, 3), &ranges[1]);
  EXPECT_EQ(index.ByName(ranges, 3), &ranges[1]);
  // Erased without: the stale positions are noticed.
  ranges.erase(ranges.begin());
  EXPECT_EQ(index.ById(ranges, 3), &ranges[0]);
  EXPECT_EQ(index.ByName(ranges, 3), &ranges[0]);
  ranges.front().name = 7;  // renamed behind the index
  EXPECT_EQ(index.ByName(ranges, 3), nullptr);
  EXPECT_EQ(index.ByName(ranges, 7), &ranges[0]);
}

}  // namespace

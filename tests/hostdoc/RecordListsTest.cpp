// RecordListsTest.cpp - the 80-byte record list and the high-word ordered list.
#include "hostdoc/RecordLists.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(FindOrAddRecord80Test, EqualRecordsShareAnIndex) {
  std::vector<ql::Record80> v;
  ql::Record80 a{}, b{};
  b[79] = 1;
  EXPECT_EQ(ql::FindOrAddRecord80(&v, a), 1u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, b), 2u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, a), 1u);
  EXPECT_EQ(v.size(), 2u);
}

TEST(FindOrAddRecord80Test, TheIndexGivesTheListsIndexesAlsoAfterTheListChanged) {
  std::vector<ql::Record80> v;
  ql::Record80Index index;
  ql::Record80 r[3]{};
  r[1][0] = 1;
  r[2][40] = 7;
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, r[0]), 1u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, r[1]), 2u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, r[0]), 1u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, r[1]), 2u) << "the plain search agrees";
  // Changed behind the index: emptied, then refilled in another order to the same length.
  v.clear();
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, r[1]), 1u);
  v = {r[2], r[0]};
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, r[0]), 2u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, r[1]), 3u);
  EXPECT_EQ(v.size(), 3u);
}

// Asked again and again for the record it gave last, the index answers as its positions do,
// also when that entry of the list was changed in place.
TEST(FindOrAddRecord80Test, RepeatedAsksAgreeWithThePositionsAfterAnInPlaceChange) {
  std::vector<ql::Record80> v;
  ql::Record80Index index;
  ql::Record80 a{}, b{};
  b[3] = 9;
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, a), 1u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, b), 2u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, a), 1u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, a), 1u);
  v[0] = b;  // the entry given last now holds another record: b is still found where it was
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, b), 2u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, b), 2u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, a), 3u) << "a is no longer in the list";
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, a), 3u);
  EXPECT_EQ(ql::FindOrAddRecord80(&v, &index, b), 1u) << "rebuilt, the first of the equal ones";
  EXPECT_EQ(v.size(), 3u);
}

TEST(InsertSortedByHighWordTest, KeepsHighWordOrder) {
  std::vector<std::uint32_t> v{100u << 16 | 1, 300u << 16 | 1};
  EXPECT_EQ(ql::InsertSortedByHighWord(&v, 200u << 16 | 5), 2u);
  EXPECT_EQ(v, (std::vector<std::uint32_t>{100u << 16 | 1, 200u << 16 | 5, 300u << 16 | 1}));
  EXPECT_EQ(ql::InsertSortedByHighWord(&v, 300u << 16 | 9), 3u);
  EXPECT_EQ(v.back(), 300u << 16 | 9) << "an equal high word is replaced";
  EXPECT_EQ(ql::InsertSortedByHighWord(&v, 200u << 16 | 5), 2u) << "an equal entry is found";
  EXPECT_EQ(ql::InsertSortedByHighWord(&v, 400u << 16), 4u);
  EXPECT_EQ(ql::InsertSortedByHighWord(&v, 50u << 16), 1u);
  EXPECT_EQ(v.size(), 5u);
  std::vector<std::uint32_t> empty;
  EXPECT_EQ(ql::InsertSortedByHighWord(&empty, 7), 1u);
}

}  // namespace

// DataItemTest.cpp - adding, finding (both search paths), removing and moving data items.
#include "hostdoc/DataItem.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/CodeOf.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The items have kind 1 and no data, so each counts 14 bytes and none counts as named. Keys may
// come in any order, but Add silently drops zero and repeated keys, so the list can be shorter
// than the input.
DataItemList ListOf(const std::vector<std::uint32_t>& keys) {
  DataItemList list;
  for (std::uint32_t k : keys) list.Add(k, 1, 0, 0, 0, 0, {});
  return list;
}

std::vector<std::uint32_t> Keys(const DataItemList& list) {
  std::vector<std::uint32_t> keys;
  for (const auto& i : list.Items()) keys.push_back(i->Key());
  return keys;
}

// The end is inclusive when the step lands on it: Range(2, 80, 2) gives 40 keys, the last being
// 80.
std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last, std::uint32_t step = 1) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t k = first; k <= last; k += step) v.push_back(k);
  return v;
}

TEST(DataItemListTest, AddWritesTheHeaderAndData) {
  DataItemList list;
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  list.Add(5, 8, 3, 0x11223344, 10, 4, data);
  ASSERT_EQ(list.Items().size(), 1u);
  // The key takes the first two bytes, low byte first, followed by 8 and 3 in one byte each. The
  // value 0x11223344 starts at offset 6 and the length 10 at offset 10. Of the ten data bytes four
  // are copied, as copyLength is 4, and the other six are zero, giving 14 + 10 = 24.
  EXPECT_EQ(Bytes(list.Items()[0]->Bytes().begin(), list.Items()[0]->Bytes().end()),
            (Bytes{5, 0, 8, 3, 0, 0, 0x44, 0x33, 0x22, 0x11, 10, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(list.Total(), 24u);
  // An item counts as named when the third argument of Add is not zero: it is 3 for key 5 and 0
  // for key 6, so the count stays at 1 after the second Add.
  EXPECT_EQ(list.NamedCount(), 1u);
  list.Add(6, 1, 0, 0, 0, 0, {});
  EXPECT_EQ(list.Total(), 38u) << "an item without data counts its 14-byte header";
  EXPECT_EQ(list.NamedCount(), 1u);
  list.Add(7, 1, 0, 0, 3, 0, data);
  EXPECT_EQ(Bytes(list.Items()[2]->Data().begin(), list.Items()[2]->Data().end()), (Bytes{1, 2, 3}))
      << "copyLength 0 copies all length bytes";
}

// Both adds are ignored without an error, even though they carry another kind and a length; the
// existing item is not overwritten and the totals do not move.
TEST(DataItemListTest, ExistingKeyOrKeyZeroChangesNothing) {
  DataItemList list = ListOf({3});
  list.Add(3, 9, 1, 1, 5, 0, {});
  list.Add(0, 9, 1, 1, 5, 0, {});
  EXPECT_EQ(Keys(list), std::vector<std::uint32_t>{3});
  EXPECT_EQ(list.Items()[0]->Kind(), 1);
  EXPECT_EQ(list.Total(), 14u);
  EXPECT_EQ(list.NamedCount(), 0u);
}

TEST(DataItemListTest, BadAddsAreCode9) {
  DataItemList list;
  const Bytes data(4);
  // 0xFFFFFFF2 plus the 14-byte header is exactly 2^32, which would wrap to a size of 0.
  EXPECT_EQ(test::CodeOf([&] { list.Add(1, 1, 0, 0, 0xFFFFFFF2u, 0, {}); }), 9u);
  // 0x10000 is the first key that does not fit the two-byte key field of the header.
  EXPECT_EQ(test::CodeOf([&] { list.Add(0x10000, 1, 0, 0, 0, 0, {}); }), 9u);
  EXPECT_EQ(test::CodeOf([&] { list.Add(1, 1, 0, 0, 2, 3, data); }), 9u) << "copy longer than length";
  // A copyLength of 0 stands for the whole length, so this asks for 8 bytes from data that has 4.
  EXPECT_EQ(test::CodeOf([&] { list.Add(1, 1, 0, 0, 8, 0, data); }), 9u) << "copy longer than the data";
  EXPECT_TRUE(list.Items().empty());
  EXPECT_EQ(list.Total(), 0u);
}

TEST(DataItemListTest, AnEarlierKeyLandsInItsPlace) {
  const DataItemList list = ListOf({4, 9, 2, 7});
  EXPECT_EQ(Keys(list), (std::vector<std::uint32_t>{2, 4, 7, 9}));
  // Find answers with a position counted from 1, which leaves 0 free for "not found"; key 7 sits
  // at index 2 here.
  EXPECT_EQ(list.Find(7, 0), 3u);
}

struct FindCase {
  const char* name;
  std::vector<std::uint32_t> keys;
  // start is the index, counted from 0, of the first item searched, while expected is counted from
  // 1, with 0 for a missing key.
  std::uint32_t key, start, expected;
};

// In InterpolatedWalkDown, key 1010 is at index 160, but a guess in proportion to the key range 1
// to 1050 lands near 192, so the search must step back. InterpolatedWalkUp is the reverse: key 50
// is at index 49 and the guess falls near 1. InterpolatedFromStart shows that the answer counts
// from the head of the list, not from start.
const FindCase kFindCases[] = {
    {"EmptyList", {}, 1, 0, 0},
    {"OneItemFromZero", {4}, 4, 0, 1},
    {"OneItemFromOne", {4}, 4, 1, 0},
    {"BeyondLast", Range(1, 200), 201, 0, 0},
    {"IsLast", Range(1, 200), 200, 0, 200},
    {"StartIsLast", {1, 2, 3}, 2, 2, 0},
    {"BelowStart", {1, 5, 9}, 4, 1, 0},
    {"AtStart", {1, 5, 9, 12}, 5, 1, 2},
    {"OnlyLastLeft", {1, 5, 9}, 7, 1, 0},
    {"OneBetweenFound", {1, 5, 9, 12}, 9, 1, 3},
    {"OneBetweenMissing", {1, 5, 9, 12}, 8, 1, 0},
    {"LinearFound", Range(1, 40), 30, 0, 30},
    {"LinearMissing", Range(2, 80, 2), 31, 0, 0},
    {"InterpolatedHit", Range(1, 200), 150, 0, 150},
    {"InterpolatedFromStart", Range(1, 200), 150, 120, 150},
    {"InterpolatedMissing", Range(2, 400, 2), 151, 0, 0},
    {"InterpolatedWalkDown", [] { auto v = Range(1, 150); auto w = Range(1000, 1050); v.insert(v.end(), w.begin(), w.end()); return v; }(), 1010, 0, 161},
    {"InterpolatedWalkUp", [] { auto v = Range(1, 100); auto w = Range(200, 10000, 100); v.insert(v.end(), w.begin(), w.end()); return v; }(), 50, 0, 50},
    {"InterpolatedWalkDownMissing", [] { auto v = Range(1, 150); auto w = Range(1000, 1050); v.insert(v.end(), w.begin(), w.end()); return v; }(), 500, 0, 0},
    {"JustBelowInterpolation", Range(1, 52), 40, 0, 40},
};

class DataItemFindTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(DataItemFindTest, Finds) {
  const FindCase& c = GetParam();
  EXPECT_EQ(ListOf(c.keys).Find(c.key, c.start), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DataItemFindTest, ::testing::ValuesIn(kFindCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DataItemFindTest, AgreesWithALinearSearchOnRandomLists) {
  // A fixed seed makes a failure repeatable with the same standard library.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::uint32_t> keys;
    std::uint32_t k = 0;
    const int n = std::uniform_int_distribution<int>(0, 160)(rng);
    // One round in three allows gaps of up to 400, which gives uneven lists where a proportional
    // guess is far off; the others stay dense.
    const int gap = std::uniform_int_distribution<int>(1, round % 3 == 0 ? 400 : 4)(rng);
    // Steps of at least 1 keep the keys ascending and distinct. At most 160 steps of at most 400
    // end at 64000, which fits the two-byte key.
    for (int i = 0; i < n && k < 0xFF00; ++i) keys.push_back(k += std::uniform_int_distribution<int>(1, gap)(rng));
    const DataItemList list = ListOf(keys);
    for (int probe = 0; probe < 20; ++probe) {
      // The ranges reach past both ends: key 0 is never stored, k + 2 lies above the last key, and
      // start may be beyond the end of the list.
      const std::uint32_t key = std::uniform_int_distribution<std::uint32_t>(0, k + 2)(rng);
      const std::uint32_t start = std::uniform_int_distribution<std::uint32_t>(0, n + 1)(rng);
      std::uint32_t expected = 0;
      for (std::size_t i = start; i < keys.size(); ++i)
        if (keys[i] == key) expected = static_cast<std::uint32_t>(i + 1);
      ASSERT_EQ(list.Find(key, start), expected) << "n " << n << " key " << key << " start " << start;
    }
  }
}

TEST(DataItemListTest, RemoveRangeKeepsTotals) {
  DataItemList list;
  for (std::uint32_t k = 1; k <= 5; ++k) list.Add(k, 1, k % 2 ? 1 : 0, 0, k, 0, {});
  ASSERT_EQ(list.NamedCount(), 3u);
  list.m_currentKey = 3;
  // The range is counted from 0 and leaves out its end, so indexes 1 and 2 go, which are keys 2
  // and 3. Only key 3 was named, hence the count falls from 3 to 2.
  list.RemoveRange(1, 3);
  EXPECT_EQ(Keys(list), (std::vector<std::uint32_t>{1, 4, 5}));
  EXPECT_EQ(list.Total(), 14u * 3 + 1 + 4 + 5);
  EXPECT_EQ(list.NamedCount(), 2u);
  list.RemoveRange(2, 2);
  list.RemoveRange(5, 9);
  EXPECT_EQ(list.Items().size(), 3u) << "empty ranges change nothing";
  // An end past the list is cut back to its size, so this removes indexes 1 and 2.
  list.RemoveRange(1, 100);
  EXPECT_EQ(Keys(list), std::vector<std::uint32_t>{1});
  list.RemoveRange(0, 100);
  EXPECT_TRUE(list.Items().empty());
  EXPECT_EQ(list.Total(), 0u);
  EXPECT_EQ(list.NamedCount(), 0u);
  EXPECT_EQ(list.m_currentKey, 3u) << "clearing keeps the current key";
}

struct MoveCase {
  const char* name;
  std::vector<std::uint32_t> keys;
  // a and b are keys, not positions, and both belong to the range; neither has to be present in
  // the list.
  std::uint32_t a, b;
  bool keepLast;
  std::vector<std::uint32_t> moved, left;
};

// keepLast leaves a copy in the source only when an item has exactly the key b. In LastKeyMissing
// the range ends at 6 and the last item moved is 5, so nothing stays behind.
const MoveCase kMoveCases[] = {
    {"Inside", {1, 3, 5, 7, 9}, 3, 7, false, {3, 5, 7}, {1, 9}},
    {"KeepLastStaysInBoth", {1, 3, 5, 7, 9}, 3, 7, true, {3, 5, 7}, {1, 7, 9}},
    {"LastKeyMissing", {1, 3, 5, 7, 9}, 2, 6, true, {3, 5}, {1, 7, 9}},
    {"ToTheEnd", {1, 3, 5}, 3, 100, false, {3, 5}, {1}},
    {"FirstEqualsLast", {1, 3, 5}, 3, 3, true, {3}, {1, 3, 5}},
    {"AllBelow", {1, 3}, 5, 9, false, {}, {1, 3}},
    {"AllAbove", {5, 9}, 1, 3, false, {}, {5, 9}},
    {"Straddling", {1, 9}, 3, 5, false, {}, {1, 9}},
};

class DataItemMoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(DataItemMoveTest, Moves) {
  const MoveCase& c = GetParam();
  DataItemList source;
  // The third argument 2 makes each item named and the length equals the key, so the expected
  // total is the sum of 14 + k and the named count is the number of items.
  for (std::uint32_t k : c.keys) source.Add(k, 1, 2, 0, k, 0, {});
  DataItemList destination = ListOf({99});
  source.MoveRange(destination, c.a, c.b, c.keepLast);
  EXPECT_EQ(Keys(source), c.left);
  if (c.moved.empty()) {
    EXPECT_EQ(Keys(destination), std::vector<std::uint32_t>{99}) << "nothing to move leaves the destination alone";
    return;
  }
  // The earlier item 99 is gone: a move that finds something replaces the content of the
  // destination instead of adding to it.
  EXPECT_EQ(Keys(destination), c.moved);
  std::uint64_t total = 0;
  for (std::uint32_t k : c.moved) total += 14 + k;
  EXPECT_EQ(destination.Total(), total);
  EXPECT_EQ(destination.NamedCount(), c.moved.size());
  total = 0;
  for (std::uint32_t k : c.left) total += 14 + k;
  EXPECT_EQ(source.Total(), total);
  EXPECT_EQ(source.NamedCount(), c.left.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, DataItemMoveTest, ::testing::ValuesIn(kMoveCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DataItemListTest, FieldKindsWithData) {
  std::vector<std::uint32_t> with;
  // Probing up to 39 also catches a kind wrongly accepted above 17, the highest expected one.
  for (std::uint32_t k = 0; k < 40; ++k)
    if (IsFieldKindWithData(k)) with.push_back(k);
  EXPECT_EQ(with, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15, 17}));
}

}  // namespace

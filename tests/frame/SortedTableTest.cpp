// SortedTableTest.cpp - the four bisection searches.
#include "frame/SortedTable.h"

#include <gtest/gtest.h>

namespace {

// Bisection needs ascending order by code unit, with a name before its own extensions, as in "a",
// "ab", "abc". A new name must go in its sorted place, and kRows must change with it.
const char16_t* const kNames[] = {u"a", u"ab", u"abc", u"b", u"symbol", u"val", u"value", u"zz"};
constexpr std::uint32_t kCount = std::size(kNames);

struct Row16 {
  const char16_t* name;
  std::uint32_t value;
  std::uint32_t zero;
};
// FindInSortedTable16 is not told a row size, so its rows have to be exactly 16 bytes: an 8-byte
// pointer and two 4-byte fields.
static_assert(sizeof(Row16) == 16);

// Same names in the same order as kNames, so one index is the right answer for the searches over
// both tables.
const Row16 kRows[] = {{u"a", 1, 0}, {u"ab", 2, 0}, {u"abc", 3, 0}, {u"b", 4, 0}, {u"symbol", 5, 0},
                       {u"val", 6, 0}, {u"value", 7, 0}, {u"zz", 8, 0}};

TEST(SortedTableTest, EveryNameIsFound) {
  for (std::uint32_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(ql::FindInSortedPtrTable(kNames[i], kNames, kCount), i);
    EXPECT_EQ(ql::FindInSortedPtrTableNoCase(kNames[i], kNames, kCount), static_cast<std::int32_t>(i));
    EXPECT_EQ(ql::FindInSortedTable(kNames[i], kRows, sizeof(Row16), kCount, 0), i);
    EXPECT_EQ(ql::FindInSortedTable16(kRows, kCount, kNames[i], 0x10000), static_cast<std::int32_t>(i));
  }
}

TEST(SortedTableTest, PrefixesAndExtensionsAreAbsent) {
  // Besides near misses, the keys fall off both ends: "" and "0" sort before "a", "zzz" and U+FFFF
  // after "zz".
  for (const char16_t* key : {u"sym", u"symbols", u"abcd", u"", u"0", u"zzz", u"\uFFFF"}) {
    EXPECT_EQ(ql::FindInSortedPtrTable(key, kNames, kCount), ql::kNotFound);
    EXPECT_EQ(ql::FindInSortedTable(key, kRows, sizeof(Row16), kCount, 0), ql::kNotFound);
  }
}

TEST(SortedTableTest, CountedKeyFindsThePrefixRow) {
  // The last argument limits the key to its first units, here "val" out of "valx", and 0 takes the
  // key up to its terminator. The row name must match in full: "va" finds neither "val" nor
  // "value".
  EXPECT_EQ(ql::FindInSortedTable(u"valx", kRows, sizeof(Row16), kCount, 3), 5u);
  EXPECT_EQ(ql::FindInSortedTable(u"valuex", kRows, sizeof(Row16), kCount, 5), 6u);
  EXPECT_EQ(ql::FindInSortedTable(u"va", kRows, sizeof(Row16), kCount, 2), ql::kNotFound);
}

TEST(SortedTableTest, FoldedSearch) {
  EXPECT_EQ(ql::FindInSortedPtrTableNoCase(u"Symbol", kNames, kCount), 4);
  EXPECT_EQ(ql::FindInSortedPtrTableNoCase(u"SYMBOL", kNames, kCount), 4);
  EXPECT_EQ(ql::FindInSortedPtrTable(u"Symbol", kNames, kCount), ql::kNotFound);
  // Absence is -1 in this search, whose result is signed.
  EXPECT_EQ(ql::FindInSortedPtrTableNoCase(u"Symbo", kNames, kCount), -1);
}

TEST(SortedTableTest, EmptyTablesAndBadArguments) {
  EXPECT_EQ(ql::FindInSortedPtrTable(u"a", nullptr, 0), ql::kNotFound);
  EXPECT_EQ(ql::FindInSortedTable(u"a", nullptr, 16, 0, 0), ql::kNotFound);
  EXPECT_EQ(ql::FindInSortedTable(nullptr, kRows, 16, kCount, 0), ql::kNotFound);
  EXPECT_EQ(ql::FindInSortedTable16(kRows, 0, u"a", 0), -1);
  EXPECT_EQ(ql::FindInSortedTable16(kRows, -1, u"a", 0), -1);
  // 2^31 is one more than a signed 32-bit count can hold, and it is refused like zero and negative
  // counts.
  EXPECT_EQ(ql::FindInSortedTable16(kRows, 0x80000000ll, u"a", 0), -1);
  EXPECT_EQ(ql::FindInSortedTable16(kRows, kCount, nullptr, 0), -1);
}

TEST(SortedTableTest, UnitsCompareUnsigned) {
  const char16_t* const table[] = {u"a", u"\u00E9", u"\xD800"};
  EXPECT_EQ(ql::FindInSortedPtrTable(u"\xD800", table, 3), 2u);
  EXPECT_EQ(ql::FindInSortedPtrTable(u"\u00E9", table, 3), 1u);
}

}  // namespace

// AtomsTest.cpp - interning order, ids, byte totals and the serialised list.
#include "hostdoc/Atoms.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ql::Atoms;

// Checks a string table that hands out ids from 1 in order of first addition and keeps a separate
// index of the strings in sorted order. Table rows compare ids, sorted order and byte total for
// short sequences, and a bulk test does the same for thousands of strings while reading the index
// between additions. The remaining tests cover lookup, text given by pointer and limit, reset, the
// serialised form and turning an id back into its string.
struct OrderCase {
  const char* name;
  std::vector<std::u16string> adds;
  std::vector<std::uint32_t> ids;        // what each Add gave
  std::vector<std::u16string> ordered;   // the strings in index order
  // Two bytes for each code unit plus a two-byte terminator for each distinct string: a, ab and b
  // make 4 + 6 + 4 = 14.
  std::uint32_t bytes;
};

// Sorting goes by raw unsigned code units, so even a lone surrogate has its place, between z and
// U+E000. An empty string gets 0 and uses up no id, so the x after it still gets 1.
const OrderCase kOrderCases[] = {
    {"RepeatGivesTheFirstId", {u"b", u"a", u"b"}, {1, 2, 1}, {u"a", u"b"}, 8},
    {"PrefixSortsFirst", {u"b", u"ab", u"a"}, {1, 2, 3}, {u"a", u"ab", u"b"}, 14},
    {"UpperBeforeLower", {u"a", u"A"}, {1, 2}, {u"A", u"a"}, 8},
    {"CodeUnitsCompareUnsigned", {u"\xFFFF", u"\xE000", u"\xD800", u"z"}, {1, 2, 3, 4},
     {u"z", u"\xD800", u"\xE000", u"\xFFFF"}, 16},
    {"EmptyIsNeverAdded", {u"", u"x", u""}, {0, 1, 0}, {u"x"}, 4},
    {"ManyInReverse", {u"e", u"d", u"c", u"b", u"a"}, {1, 2, 3, 4, 5}, {u"a", u"b", u"c", u"d", u"e"}, 20},
    {"Interleaved", {u"m", u"c", u"x", u"a", u"e", u"z", u"c"}, {1, 2, 3, 4, 5, 6, 2},
     {u"a", u"c", u"e", u"m", u"x", u"z"}, 24},
};

class AtomsOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(AtomsOrderTest, IdsAndIndexOrder) {
  const OrderCase& c = GetParam();
  Atoms atoms;
  std::vector<std::uint32_t> ids;
  for (const auto& s : c.adds) ids.push_back(atoms.Add(s));
  EXPECT_EQ(ids, c.ids);
  std::vector<std::u16string> ordered;
  // The index holds positions counted from 0, each one less than the string's id.
  for (std::uint32_t pos : atoms.Order()) ordered.push_back(atoms.Strings().at(pos));
  EXPECT_EQ(ordered, c.ordered);
  EXPECT_EQ(atoms.Bytes(), c.bytes);
  // The strings are all in the table by now, so Add returns the old ids and changes nothing.
  for (const auto& s : c.adds) EXPECT_EQ(atoms.Find(s), atoms.Add(s)) << "Find agrees with Add";
}

INSTANTIATE_TEST_SUITE_P(Rows, AtomsOrderTest, ::testing::ValuesIn(kOrderCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Thousands of strings, interleaved with lookups of the order: ids stay those of first
// addition, every string is found again, and the order index is sorted however often it was
// read in between.
TEST(AtomsTest, ManyStringsKeepTheirIdsAndOrder) {
  Atoms atoms;
  std::vector<std::u16string> added;
  for (std::uint32_t i = 0; i < 5000; ++i) {
    std::u16string s = u"n";
    // Gives the strings in scrambled order, digits lowest first: i = 1 gives 2916 and so n6192.
    // The values do not repeat, since i stays below 5003, which shares no factor with 7919.
    for (std::uint32_t v = (i * 7919u) % 5003u; v; v /= 10) s.push_back(static_cast<char16_t>(u'0' + v % 10));
    if (atoms.Find(s) != 0) continue;
    added.push_back(s);
    EXPECT_EQ(atoms.Add(s), added.size());
    // Reading the index at i = 0, 997, 1994 and so on means that later additions must still reach
    // an index already read.
    if (i % 997 == 0) { EXPECT_EQ(atoms.Order().size(), added.size()); }
  }
  EXPECT_EQ(atoms.Strings(), added);
  for (std::size_t i = 0; i < added.size(); ++i) ASSERT_EQ(atoms.Find(added[i]), i + 1);
  const std::vector<std::uint32_t>& order = atoms.Order();
  ASSERT_EQ(order.size(), added.size());
  // Strictly less, so a string listed twice would fail as well as a wrong order.
  for (std::size_t i = 1; i < order.size(); ++i) ASSERT_LT(added[order[i - 1]], added[order[i]]);
  const Atoms copy = atoms;
  EXPECT_EQ(copy.Find(added.back()), added.size());
  EXPECT_EQ(copy.Order(), order);
}

TEST(AtomsTest, FindNeverAdds) {
  Atoms atoms;
  atoms.Add(u"b");
  EXPECT_EQ(atoms.Find(u"a"), 0u);
  EXPECT_EQ(atoms.Find(u"c"), 0u);
  EXPECT_EQ(atoms.Find(u""), 0u);
  EXPECT_EQ(atoms.Count(), 1u);
  EXPECT_EQ(atoms.Bytes(), 4u);
}

TEST(AtomsTest, AddFromTextStopsAtTerminatorOrLimit) {
  Atoms atoms;
  const char16_t text[] = u"name\0rest";
  // A limit of 0 reads up to the terminator, while 2 cuts the text to na.
  EXPECT_EQ(atoms.Add(nullptr, 0), 0u);
  EXPECT_EQ(atoms.Add(text, 0), 1u);
  EXPECT_EQ(atoms.Add(text, 2), 2u);
  EXPECT_EQ(atoms.Add(text, 9), 1u) << "the terminator ends the text within the limit";
  EXPECT_EQ(atoms.Add(text + 4, 0), 0u) << "an empty text gives 0";
  EXPECT_EQ(atoms.Strings(), (std::vector<std::u16string>{u"name", u"na"}));
}

TEST(AtomsTest, ResetLeavesOnlyTheDot) {
  // Reset must give the same state from an empty table as from a filled one.
  for (int filled : {0, 1}) {
    Atoms atoms;
    if (filled) {
      atoms.Add(u"x");
      atoms.Add(u"yy");
    }
    EXPECT_EQ(atoms.Reset(), 1u);
    EXPECT_EQ(atoms.Strings(), std::vector<std::u16string>{u"."});
    EXPECT_EQ(atoms.Order(), std::vector<std::uint32_t>{0});
    EXPECT_EQ(atoms.Bytes(), 4u);
  }
}

TEST(AtomsTest, SerializesInIdOrderWithTerminators) {
  Atoms atoms;
  atoms.Add(u"b");
  atoms.Add(u"a\x20AC");
  // Two spare bytes show that writing stops after Bytes() bytes and that the unused tail is
  // returned.
  std::vector<std::uint8_t> out(atoms.Bytes() + 2, 0xEE);
  auto rest = atoms.Serialize(out);
  EXPECT_EQ(rest.size(), 2u);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{'b', 0, 0, 0, 'a', 0, 0xAC, 0x20, 0, 0, 0xEE, 0xEE}));
}

TEST(AtomsTest, AtomByIdIsOneBased) {
  const std::vector<std::u16string> strings{u"a", u"b"};
  std::u16string out = u"old";
  // Ids 0 and 3 fall on either side of the valid 1 to 2. Both must clear the old text in the
  // output.
  EXPECT_FALSE(ql::AtomById(strings, 0, &out));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(ql::AtomById(strings, 2, &out));
  EXPECT_EQ(out, u"b");
  out = u"old";
  EXPECT_FALSE(ql::AtomById(strings, 3, &out));
  EXPECT_TRUE(out.empty());
}

}  // namespace

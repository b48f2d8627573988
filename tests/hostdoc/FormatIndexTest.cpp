// FormatIndexTest.cpp - the format index answers as a search of the table from the front,
// whatever was done to the table directly.
#include "hostdoc/FormatIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "hostdoc/CStory.h"

namespace ql {
namespace {

using Index = FormatIndex<8>;
using Record = Index::Record;

Record R(std::uint8_t v) {
  Record r{};
  r[0] = v;
  r[7] = static_cast<std::uint8_t>(v * 3);
  return r;
}

std::size_t Search(const std::vector<Record>& table, const Record& r) {
  return static_cast<std::size_t>(std::find(table.begin(), table.end(), r) - table.begin());
}

// Adds through the index as the story does: a record is appended only when not found.
void Add(Index& index, std::vector<Record>& table, const Record& r) {
  if (index.Find(table, r) == table.size()) {
    table.push_back(r);
    index.Appended(table);
  }
}

void ExpectAsSearch(Index& index, const std::vector<Record>& table) {
  for (int v = 0; v < 64; ++v) {
    const Record r = R(static_cast<std::uint8_t>(v));
    ASSERT_EQ(index.Find(table, r), Search(table, r)) << v;
  }
}

TEST(FormatIndex, FindsTheFirstEqualRecord) {
  Index index;
  std::vector<Record> table;
  for (int i = 0; i < 60; ++i) Add(index, table, R(static_cast<std::uint8_t>(i * 7 % 40)));
  EXPECT_EQ(table.size(), 40u);
  ExpectAsSearch(index, table);
  // A duplicate put in directly, behind the first: still the first.
  table.push_back(R(4));
  ExpectAsSearch(index, table);
}

TEST(FormatIndex, ARecordChangedInPlaceAtAHitIsFoundNoLonger) {
  Index index;
  std::vector<Record> table;
  for (std::uint8_t v = 0; v < 30; ++v) Add(index, table, R(v));
  ASSERT_EQ(index.Find(table, R(20)), 20u);
  table[20] = R(47);  // same size and storage, no invalidation
  EXPECT_EQ(index.Find(table, R(20)), table.size());
  EXPECT_EQ(index.Find(table, R(47)), 20u);
}

TEST(FormatIndex, ATableClearedAndFilledAgainIsReadAfterInvalidation) {
  Index index;
  std::vector<Record> table;
  for (std::uint8_t v = 0; v < 30; ++v) Add(index, table, R(v));
  table.clear();
  for (std::uint8_t v = 0; v < 30; ++v) table.push_back(R(static_cast<std::uint8_t>(40 - v / 2)));
  index.Invalidate();
  ExpectAsSearch(index, table);
}

// Random edits of every kind the story's code makes, each followed by lookups.
TEST(FormatIndex, AgreesWithASearchThroughRandomEdits) {
  std::mt19937 random(12);
  Index index;
  std::vector<Record> table;
  for (int step = 0; step < 3000; ++step) {
    const auto v = static_cast<std::uint8_t>(random() % 64);
    switch (random() % 8) {
      case 0:
        if (!table.empty()) table.erase(table.begin() + random() % table.size());
        break;
      case 1:
        if (!table.empty()) {
          table[random() % table.size()] = R(v);
          index.Invalidate();
        }
        break;
      case 2:
        table.push_back(R(v));  // appended around the index
        break;
      case 3:
        if (random() % 16 == 0) table.clear();
        break;
      default:
        Add(index, table, R(v));
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAsSearch(index, table)) << "step " << step;
  }
}

// The same edits on a table that stays about as small as a story's usual format table, so
// that it keeps crossing from a few records to many and back.
TEST(FormatIndex, AgreesWithASearchThroughRandomEditsOfASmallTable) {
  std::mt19937 random(34);
  Index index;
  std::vector<Record> table;
  for (int step = 0; step < 6000; ++step) {
    const auto v = static_cast<std::uint8_t>(random() % 20);
    switch (random() % 10) {
      case 0:
      case 1:
        if (!table.empty()) table.erase(table.begin() + random() % table.size());
        break;
      case 2:
        if (!table.empty()) {
          table[random() % table.size()] = R(v);
          index.Invalidate();
        }
        break;
      case 3:
        table.push_back(R(v));  // appended around the index
        break;
      case 4:
        if (random() % 8 == 0) table.clear();
        break;
      default:
        Add(index, table, R(v));
        break;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectAsSearch(index, table)) << "step " << step;
  }
}

// Records of the story's size that differ in one byte anywhere, the bytes beyond the last
// whole word included, are told apart; an edit in place at a hit is seen.
TEST(FormatIndex, RecordsDifferingInOneByteAreToldApart) {
  using Wide = FormatIndex<130>;
  for (std::size_t from = 0; from < 130; from += 13) {
    Wide index;
    std::vector<Wide::Record> table;
    Wide::Record base{};
    base.fill(7);
    for (std::size_t at = from; at < std::min<std::size_t>(from + 13, 130); ++at) {
      Wide::Record r = base;
      r[at] = 8;
      ASSERT_EQ(index.Find(table, r), table.size());
      table.push_back(r);
      index.Appended(table);
    }
    EXPECT_EQ(index.Find(table, base), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(index.Find(table, table[i]), i) << from + i;
    table.back() = base;  // no invalidation
    Wide::Record gone = base;
    gone[std::min<std::size_t>(from + 12, 129)] = 8;
    EXPECT_EQ(index.Find(table, gone), table.size());
    EXPECT_EQ(index.Find(table, base), table.size() - 1);
  }
  Wide index;
  std::vector<Wide::Record> table(2);
  table[1][129] = 1;
  Wide::Record last{};
  last[129] = 1;
  EXPECT_EQ(index.Find(table, last), 1u);
}

TEST(FormatIndex, StoryCharacterFormatsAreNumberedFromOneAndAddedOnRequest) {
  CStory story(nullptr);
  StoryCharFormat a{}, b{};
  b[13] = 177;
  EXPECT_EQ(story.CharFormatNumber(a, false), 0u);
  EXPECT_TRUE(story.m_charFormats.empty());
  EXPECT_EQ(story.CharFormatNumber(a, true), 1u);
  EXPECT_EQ(story.CharFormatNumber(b, true), 2u);
  EXPECT_EQ(story.CharFormatNumber(a, true), 1u);
  story.m_charFormats.erase(story.m_charFormats.begin());
  EXPECT_EQ(story.CharFormatNumber(b, false), 1u);
  EXPECT_EQ(story.CharFormatNumber(a, false), 0u);
}

}  // namespace
}  // namespace ql

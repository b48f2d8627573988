// SpanNestingTest.cpp - the nesting test of spans against the plain search of every later
// span: hand-made lists (equal spans, shared edges, nesting before and after) and random ones.
#include "hostdoc/SpanNesting.h"

#include <random>

#include <gtest/gtest.h>

namespace {

using Spans = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The reference answer, in quadratic time. The inner loop starts at i + 1, so a span is never
// compared with itself, and a span nested in a later one does not mark either.
std::vector<bool> PlainSearch(const Spans& spans) {
  std::vector<bool> out(spans.size(), false);
  for (std::size_t i = 0; i < spans.size(); ++i)
    for (std::size_t j = i + 1; j < spans.size(); ++j)
      if (spans[j].first >= spans[i].first && spans[j].second <= spans[i].second) out[i] = true;
  return out;
}

struct Case {
  const char* name;
  Spans spans;
  std::vector<bool> expected;
};

// Of two equal spans just the earlier is marked, as the later has nothing after it. In
// DeepAndSiblings, {0, 50} holds {1, 10} and that holds {2, 5}, while {30, 60} sticks out past 50.
// The names become test names, so they must be unique and free of spaces.
const Case kCases[] = {
    {"Empty", {}, {}},
    {"One", {{5, 9}}, {false}},
    {"NestedAfter", {{0, 100}, {10, 20}}, {true, false}},
    {"NestedBeforeOnlyCountsLater", {{10, 20}, {0, 100}}, {false, false}},
    {"EqualSpansHoldEachOther", {{4, 8}, {4, 8}}, {true, false}},
    {"SharedFirstEdge", {{4, 8}, {4, 6}}, {true, false}},
    {"SharedEndEdge", {{4, 8}, {6, 8}}, {true, false}},
    {"Overlapping", {{0, 10}, {5, 15}}, {false, false}},
    {"Disjoint", {{0, 3}, {4, 7}, {8, 9}}, {false, false, false}},
    {"DeepAndSiblings", {{0, 50}, {1, 10}, {2, 5}, {11, 20}, {30, 60}}, {true, true, false, false, false}},
    {"ExtremeValues", {{0, UINT32_MAX}, {UINT32_MAX, UINT32_MAX}}, {true, false}},
};

class SpanNesting : public ::testing::TestWithParam<Case> {};

// The plain search is checked against the hand-made answers too, because the random test relies on
// it.
TEST_P(SpanNesting, FindsTheSpansHoldingALaterOne) {
  EXPECT_EQ(ql::EnclosesALaterSpan(GetParam().spans), GetParam().expected);
  EXPECT_EQ(PlainSearch(GetParam().spans), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Lists, SpanNesting, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpanNestingRandom, AgreesWithThePlainSearch) {
  std::mt19937 random(34);
  for (int round = 0; round < 500; ++round) {
    // Sizes run from 0 to 39, so empty lists occur. With a range of 1 every span is {0, 0} and all
    // but the last are marked. The seed is fixed, so a failing round comes back on the next run.
    Spans spans(random() % 40);
    const std::uint32_t range = 1 + random() % 60;  // small, so that edges and equal spans are common
    for (auto& s : spans) {
      const std::uint32_t a = random() % range, b = random() % range;
      s = {std::min(a, b), std::max(a, b)};
    }
    EXPECT_EQ(ql::EnclosesALaterSpan(spans), PlainSearch(spans)) << "round " << round;
  }
}

}  // namespace

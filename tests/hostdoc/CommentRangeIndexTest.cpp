// CommentRangeIndexTest.cpp - comment ranges found by id: the first range of an id answers,
// and a list changed with or without notice is read again.
#include "hostdoc/CommentRangeIndex.h"

#include <gtest/gtest.h>

#include <vector>

#include "hostdoc/CStory.h"

namespace {

using ql::CommentRange;

CommentRange Comment(std::uint32_t id, std::uint32_t start = 0) {
  CommentRange c;
  c.commentId = id;
  c.start = start;
  return c;
}

TEST(CommentRangeIndexTest, TheFirstRangeOfAnIdAnswers) {
  // 0 is the id of a comment that had none: it is looked up like any other.
  std::vector<CommentRange> ranges = {Comment(5), Comment(0), Comment(5, 9), Comment(7)};
  ql::CommentRangeIndex index;
  EXPECT_EQ(index.First(ranges, 5), &ranges[0]);
  EXPECT_EQ(index.First(ranges, 0), &ranges[1]);
  EXPECT_EQ(index.First(ranges, 7), &ranges[3]);
  EXPECT_EQ(index.First(ranges, 6), nullptr);
  std::vector<CommentRange> none;
  EXPECT_EQ(index.First(none, 5), nullptr);
}

TEST(CommentRangeIndexTest, ListsChangedBehindTheIndexAreReadAgain) {
  std::vector<CommentRange> ranges = {Comment(1), Comment(2), Comment(3)};
  ql::CommentRangeIndex index;
  ASSERT_EQ(index.First(ranges, 3), &ranges[2]);
  ranges.push_back(Comment(4));  // appended
  EXPECT_EQ(index.First(ranges, 4), &ranges[3]);
  ranges.erase(ranges.begin());  // erased
  EXPECT_EQ(index.First(ranges, 1), nullptr);
  EXPECT_EQ(index.First(ranges, 3), &ranges[1]);
  std::swap(ranges[0], ranges[2]);  // reordered, same length: the stale hit is noticed
  EXPECT_EQ(index.First(ranges, 4), &ranges[0]);
  EXPECT_EQ(index.First(ranges, 2), &ranges[2]);
  ranges[1].commentId = 9;  // an id changed, with notice
  index.Invalidate();
  EXPECT_EQ(index.First(ranges, 9), &ranges[1]);
  EXPECT_EQ(index.First(ranges, 3), nullptr);
}

// The story's lookups follow its own edits of the list: an insertion ahead of the first range
// of an id, and a removal, give the first range of the list as it is then.
TEST(CommentRangeIndexTest, TheStoryKeepsItsIndexWithTheList) {
  ql::CStory s(nullptr);
  s.InsertCommentRange(0, Comment(1, 10));
  s.InsertCommentRange(1, Comment(2, 20));
  ASSERT_EQ(s.FindCommentRange(2), &s.m_comments[1]);
  s.InsertCommentRange(0, Comment(2, 5));
  ASSERT_NE(s.FindCommentRange(2), nullptr);
  EXPECT_EQ(s.FindCommentRange(2)->start, 5u);
  s.RemoveCommentRange(0);
  EXPECT_EQ(s.FindCommentRange(2)->start, 20u);
  EXPECT_EQ(s.FindCommentRange(1), &s.m_comments[0]);
}

}  // namespace

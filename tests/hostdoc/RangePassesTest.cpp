// RangePassesTest.cpp - ordered insertion of bookmark range records and the end-of-story
// passes over bookmarks, permission ranges, revisions and comments, and the chunk moves of
// the range lists.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "hostdoc/CStory.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"

namespace {

// Drives a story's range lists through ordered insertion, conversion of bookmarks, closing and
// merging of revisions, nesting of comments and the cut into chunks. Most tests fill a list, run
// one pass and compare a one-line dump of the list, so a string checks order as well as content.
// Two tests use seeded random input instead: they send the same ranges down a quicker and a
// plainer route and require equal results. Stories that convert names or editors are given an
// importer, because the strings they start from are kept there.
std::string Records(const ql::CStory& s) {
  std::ostringstream o;
  for (const auto& r : s.m_rangeRecords) o << (o.tellp() ? " " : "") << r.start << ".." << r.end << "#" << r.nameId;
  return o.str();
}

struct InsertCase {
  const char* name;
  // Ids count up from 1 in this order and a refused range uses one up too, so the #n in the
  // expected order is the position in this list.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> inserts;
  // What each insertion returns, in the order of the inserts.
  std::vector<bool> taken;
  const char* order;
};
class InsertRangeRecordTest : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertRangeRecordTest, KeepsContainersBeforeWhatTheyHold) {
  const InsertCase& c = GetParam();
  ql::CStory s(nullptr);
  std::vector<bool> taken;
  std::uint16_t id = 0;
  for (auto [a, b] : c.inserts) taken.push_back(s.InsertRangeRecord(ql::RangeRecord::Bookmark(a, b, ++id)));
  EXPECT_EQ(taken, c.taken);
  EXPECT_EQ(Records(s), c.order);
}

const InsertCase kInsertCases[] = {
    {"Nested", {{0, 20}, {4, 10}}, {true, true}, "0..20#1 4..10#2"},
    {"SameFirstLongerGoesBefore", {{4, 10}, {4, 20}}, {true, true}, "4..20#2 4..10#1"},
    {"Crossing", {{0, 10}, {4, 20}}, {true, false}, "0..10#1"},
    {"Duplicate", {{4, 10}, {4, 10}}, {true, false}, "4..10#1"},
    {"BeforeAnExistingStart", {{10, 20}, {4, 8}}, {true, false}, "10..20#1"},
    {"AfterTheContainerAndItsContents", {{0, 30}, {2, 5}, {10, 12}}, {true, true, true}, "0..30#1 2..5#2 10..12#3"},
    {"Disjoint", {{0, 5}, {5, 9}}, {true, true}, "0..5#1 5..9#2"},
};
INSTANTIATE_TEST_SUITE_P(Rows, InsertRangeRecordTest, ::testing::ValuesIn(kInsertCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RangeRecordTest, RangeEndIsTheLargestEndTaken) {
  ql::CStory s(nullptr);
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(0, 20, 1));
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(2, 5, 2));
  s.InsertRangeRecord(ql::RangeRecord::Bookmark(3, 40, 3));  // crosses: refused
  // This would be 40 if the refused range had counted.
  EXPECT_EQ(s.m_rangeEnd, 20u);
}

class ConvertBookmarksTest : public ::testing::Test {
protected:
  ql::NamedRange& Add(const std::u16string& name, std::uint32_t start, std::uint32_t end, std::uint32_t flags = 0) {
    ql::NamedRange r;
    r.id = static_cast<std::uint32_t>(story.m_namedRanges.size());
    // The name is an index into the importer's list. Conversion enters the text in the story's own
    // m_bookmarkNames, so the two numberings differ.
    r.name = importer.m_bookmarkNames.Add(name);
    r.start = start;
    r.end = end;
    r.flags = flags;
    story.m_namedRanges.push_back(r);
    // Callers use the reference within the same statement, before another Add can grow the list.
    return story.m_namedRanges.back();
  }
  ql::CWpxImporter importer;
  ql::CStory story{&importer};
};

TEST_F(ConvertBookmarksTest, ClosedBookmarksBecomeRangeRecords) {
  Add(u"intro", 0, 10);
  Add(u"same", 0, 10);  // a duplicate of the first: refused, kept as a named position
  Add(u"open", 12, 0, ql::NamedRange::kOpen);
  Add(u"gone", 3, 4, ql::NamedRange::kReserved);
  Add(u"gone too", 3, 5, ql::NamedRange::kDropped);
  // The prefix "qmbm_3_" is 7 characters long, which leaves "Tail" as the name.
  Add(u"qmbm_3_Tail", 5, 6).prefixLength = 7;
  Add(u"short", 7, 8).prefixLength = 5;  // nothing left of the name: a record without one
  story.ConvertBookmarks();
  // The record of "Tail" has name 4 because "same" and "open" take names 2 and 3 although they
  // give no record.
  EXPECT_EQ(Records(story), "0..10#1 5..6#4 7..8#0");
  std::vector<std::u16string> names = story.m_bookmarkNames->Strings();
  EXPECT_EQ(names, (std::vector<std::u16string>{u"intro", u"same", u"open", u"Tail"}));
  // Of the seven added, the reserved one and the one already dropped are gone, so "open" is now at
  // 2, "Tail" at 3 and "short" at 4.
  ASSERT_EQ(story.m_namedRanges.size(), 5u);
  EXPECT_EQ(story.m_namedRanges[4].flags, ql::NamedRange::kUnusable | ql::NamedRange::kDropped);
  EXPECT_EQ(story.m_namedRanges[0].flags, ql::NamedRange::kDropped);  // converted, stays
  // A refused range is left as a position: its end is set to 0.
  EXPECT_EQ(story.m_namedRanges[1].end, 0u);
  EXPECT_EQ(story.m_namedRanges[2].start, 12u);  // the open one: a point, not converted
  EXPECT_EQ(story.m_namedRanges[2].end, 0u);
  EXPECT_EQ(story.m_namedRanges[2].flags, ql::NamedRange::kPoint);
  EXPECT_EQ(story.m_namedRanges[3].name, 4u);
}

TEST_F(ConvertBookmarksTest, TocBookmarksWaitForTheirNameReference) {
  Add(u"_Toc1", 0, 5, ql::NamedRange::kTocWaiting);
  Add(u"_Toc2", 6, 9, ql::NamedRange::kTocWaiting);
  story.m_nameRefs.push_back({story.m_texts->Add(u"_Toc1"), story.m_texts->Add(u"TOC_1")});
  story.m_nameRefs.push_back({story.m_texts->Add(u"missing"), story.m_texts->Add(u"TOC_9")});
  // Has to run before the conversion. It uses up the reference whose bookmark it finds and keeps
  // the one naming "missing".
  story.ResolveNameRefs();
  ASSERT_EQ(story.m_nameRefs.size(), 1u);
  EXPECT_EQ(story.m_namedRanges[0].flags2, ql::NamedRange::kNamedByReference);
  // _Toc2 is still waiting when the conversion comes, so it leaves no record, no name and no named
  // range.
  story.ConvertBookmarks();
  EXPECT_EQ(Records(story), "0..5#1");
  EXPECT_EQ(story.m_bookmarkNames->Strings(), std::vector<std::u16string>{u"TOC_1"});
  EXPECT_EQ(story.m_namedRanges.size(), 1u);
}

TEST(PermissionRangeTest, ColumnRangesWaitInTheTableOrDie) {
  ql::CWpxImporter importer;
  ql::CStory s(&importer);
  s.m_text = u"abc";
  s.BeginPermissionRange(1, 1, 2, 3);
  ASSERT_EQ(s.m_permissions.size(), 1u);
  // Editor 0 is what makes FinishPermissionRanges leave a range out, as the 0..1 row of the next
  // test shows.
  EXPECT_EQ(s.m_permissions[0]->m_editor, 0);  // no table being read
  EXPECT_EQ(s.m_permissions[0]->m_start, 0xFFFFFFFFu);

  ql::CTable outer, inner;
  inner.m_parent = &outer;
  inner.m_nesting = 1;
  s.m_tables.current = &inner;
  s.BeginPermissionRange(2, 1, 3, 3);
  s.BeginPermissionRange(3, 1, 1, 1);
  s.BeginPermissionRange(3, 1, 5, 5);  // id 3 is still open: nothing new
  ASSERT_EQ(s.m_permissions.size(), 3u);
  // Pending ranges are ordered by first column: id 3 with column 1 goes before id 2 with column 3.
  // The next column is one above that of the front entry, here 1 + 1 = 2.
  ASSERT_EQ(inner.m_pendingPermissions.size(), 2u);
  EXPECT_EQ(inner.m_pendingPermissions[0]->m_id, 3u);
  EXPECT_EQ(inner.m_nextPermissionColumn, 2u);
  // Ranges begun in a nested table are listed in the enclosing table as well.
  EXPECT_EQ(outer.m_pendingPermissions.size(), 2u);
  // Column 0 goes to the front and lowers the next column to 0 + 1 = 1. Unlike the others it gets
  // its start at once: 3, the length of "abc".
  s.BeginPermissionRange(4, 1, 0, 0);
  EXPECT_EQ(s.m_permissions[2]->m_start, 0xFFFFFFFFu);
  EXPECT_EQ(s.m_permissions[3]->m_start, 3u);  // first column 0: starts at the text
  EXPECT_EQ(inner.m_pendingPermissions.front()->m_id, 4u);
  EXPECT_EQ(inner.m_nextPermissionColumn, 1u);
}

TEST(PermissionRangeTest, FinishMapsEditorsSortsAndDropsDuplicates) {
  ql::CWpxImporter importer;
  const std::int32_t zed = static_cast<std::int32_t>(importer.m_permissionEditors.Add(u"zed"));
  const std::int32_t amy = static_cast<std::int32_t>(importer.m_permissionEditors.Add(u"amy"));
  ql::CStory s(&importer);
  // Six rows leave three: the second amy row repeats the first, the row with state 0 and the row
  // with editor 0 are dropped, and what is left is sorted by start. The negative editor -4 is no
  // index into the editor list and passes through unchanged.
  for (auto [start, end, editor, state] : {std::tuple{5u, 9u, zed, 1u}, {5u, 9u, amy, 1u}, {1u, 3u, -4, 1u},
                                           {5u, 9u, amy, 1u}, {2u, 3u, zed, 0u}, {0u, 1u, 0, 1u}}) {
    auto p = ql::NewRangePermission();
    p->m_start = start;
    p->m_end = end;
    p->m_editor = editor;
    p->m_state = state;
    s.m_permissions.push_back(p);
  }
  s.FinishPermissionRanges();
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> got;
  for (const auto& p : s.m_permissions) got.emplace_back(p->m_start, p->m_end, p->m_mappedEditor);
  EXPECT_EQ(got, (decltype(got){{1, 3, static_cast<std::uint32_t>(-4)}, {5, 9, 1}, {5, 9, 2}}));
}

ql::RevisionRange Rev(std::uint32_t start, std::uint32_t end, std::uint32_t kind, std::uint32_t author = 1,
                      std::uint64_t date = 100) {
  ql::RevisionRange r;
  r.start = start;
  r.end = end;
  r.kind = kind;
  r.author = author;
  r.date = date;
  // One key for all ranges, so the tests vary only place, kind, author and date.
  r.mergeKey = 1;
  return r;
}
constexpr std::uint32_t kIns = ql::RevisionRange::kInsertion, kDel = ql::RevisionRange::kDeletion;

std::string Revisions(const ql::CStory& s) {
  std::ostringstream o;
  // tellp is 0 until something is written, so the space comes between ranges and not before the
  // first. The "?" marks a range that is still open, that is, whose closeA is 0.
  for (const auto& r : s.m_revisions)
    o << (o.tellp() ? " " : "") << (r.kind == kIns ? "i" : "d") << r.start << ".." << r.end << (r.closeA ? "" : "?");
  return o.str();
}

TEST(RevisionRangeTest, AddingKeepsStartOrderAndDropsCoveredTwins) {
  ql::CStory s(nullptr);
  s.AddRevisionRange(Rev(0, 5, kIns));
  s.AddRevisionRange(Rev(10, 15, kIns));
  // This deletion also lies inside 8..20 but is of another kind, so it stays, behind the new range
  // because it starts later.
  s.AddRevisionRange(Rev(12, 14, kDel));
  s.AddRevisionRange(Rev(8, 20, kIns));  // covers the insertion at 10 of the same origin
  EXPECT_TRUE(s.m_hasRevisions);
  EXPECT_EQ(Revisions(s), "i0..5? i8..20? d12..14?");
}

TEST(RevisionRangeTest, ClosingPairsAndMergesNeighbours) {
  ql::CStory s(nullptr);
  // An insertion and a deletion over the same span form a replacement pair. The pairs at 10..12
  // and 12..14 merge kind by kind into one pair at 10..14. The range at 30 lies past the end of 20
  // given to the pass and stays open.
  for (auto r : {Rev(0, 3, kIns), Rev(3, 6, kIns), Rev(6, 8, kDel), Rev(8, 9, kDel), Rev(10, 12, kIns),
                 Rev(10, 12, kDel), Rev(12, 14, kIns), Rev(12, 14, kDel), Rev(30, 31, kIns)})
    s.m_revisions.push_back(r);
  EXPECT_EQ(s.FinishRevisionRanges(0, 20, 7, 1, 0), 4u);  // the index of i30..31 after the merges
  // i0..3 takes i3..6; d6..8 takes d8..9; the second replacement pair merges into the first.
  EXPECT_EQ(Revisions(s), "i0..6 d6..9 i10..14 d10..14 i30..31?");
  // The third and fourth arguments of the pass are stamped into the ranges it closes.
  EXPECT_EQ(s.m_revisions[0].closeA, 7u);
  EXPECT_EQ(s.m_revisions[0].closeB, 1u);
}

TEST(RevisionRangeTest, AnInsertionBetweenKeepsDeletionsApart) {
  ql::CStory s(nullptr);
  // The deletions touch at 2 and share author and date, as d6..8 and d8..9 do in the test above,
  // but here an insertion by author 2 stands between them in the list.
  for (auto r : {Rev(0, 2, kDel), Rev(2, 3, kIns, 2), Rev(2, 4, kDel)}) s.m_revisions.push_back(r);
  s.FinishRevisionRanges(0, 10, 1, 1, 0);
  EXPECT_EQ(Revisions(s), "d0..2 i2..3 d2..4");
}

TEST(RevisionRangeTest, MergeJoinsClosedNeighboursOfOneOrigin) {
  ql::CStory s(nullptr);
  // The range of author 2 at 4..5 breaks the run, so 5..6 is not joined to 0..4.
  for (auto r : {Rev(0, 2, kIns), Rev(2, 4, kIns), Rev(4, 5, kIns, 2), Rev(5, 6, kIns)}) {
    r.closeA = 1;
    s.m_revisions.push_back(r);
  }
  // It touches 5..6 and has the same origin, so only its being open keeps the two apart.
  s.m_revisions.push_back(Rev(6, 7, kIns));  // open: the scan stops at it
  s.MergeRevisionRanges();
  EXPECT_EQ(Revisions(s), "i0..4 i4..5 i5..6 i6..7?");
}

// Shows closeA and closeB as well, so two stories agree only if each range was closed by the same
// cell.
std::string ClosedRevisions(const ql::CStory& s) {
  std::ostringstream o;
  for (const auto& r : s.m_revisions)
    o << " " << (r.kind == kIns ? "i" : "d") << r.start << ".." << r.end << "/" << r.closeA << "." << r.closeB;
  return o.str();
}

// Rows of tables met as the import meets them, told to two stories alike: one closes each row's
// ranges from the start of the list, the other from where the scan hint lets it begin. Cells
// hold ranges of their own, ranges spanning cells and rows, replacement pairs, ranges of
// text between tables, row ranges added closed behind the cells' ones, ranges added late at
// an early start, rows of tables nested in a cell while the outer row is open, and passes
// from the start between rows.
TEST(RevisionRangeTest, RowsBeginningBehindSettledRangesCloseWhatRowsFromTheStartClose) {
  std::uint32_t furthestStart = 0;  // the hint must have let rows begin behind ranges
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::mt19937 rng(seed);
    // Gives 0 to n - 1; for n = 0 it gives 0 and avoids a modulus by zero.
    const auto pick = [&](std::uint32_t n) { return n ? static_cast<std::uint32_t>(rng() % n) : 0u; };
    ql::CStory whole(nullptr), hinted(nullptr);
    std::uint32_t pos = 0;
    const auto add = [&](std::uint32_t start, std::uint32_t end, std::uint32_t kind, std::uint32_t closeA = 0) {
      // The range is drawn once and added to both stories, so they cannot differ in input. Two
      // authors and two dates make neighbours of one origin frequent enough for merges to happen.
      ql::RevisionRange r = Rev(start, end, kind, 1 + pick(2), 100 + pick(2));
      r.closeA = closeA;
      whole.AddRevisionRange(r);
      hinted.AddRevisionRange(r);
    };
    // A row of n cells at level; returns the cells' [first, last] as the table keeps them.
    const auto readRow = [&](std::uint32_t level, std::uint32_t n, bool nestInto) {
      std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
      const std::uint32_t rowStart = pos;
      for (std::uint32_t c = 0; c < n; ++c) {
        // Cells are kept by first and last position, so the boundary before a cell is first - 1.
        // With pos at 10 and a draw of 4 the cell is 11..14 and its ranges lie within 10..14. A
        // draw of 0 gives an empty cell whose last is below its first; the checks of pos below
        // skip it.
        const std::uint32_t first = pos + 1;
        pos += pick(6);
        if (pos > first - 1 && pick(3) == 0) add(first - 1 + pick(pos - first + 1), pos, pick(2) ? kIns : kDel);
        if (pos > first - 1 && pick(8) == 0) {
          add(first - 1, pos, kIns);
          add(first - 1, pos, kDel);
        }
        // This start may fall in an earlier cell of the row, and that of the next deletion
        // anywhere before pos, even among ranges that are already settled.
        if (pick(10) == 0 && pos > rowStart) add(rowStart + pick(pos - rowStart), pos, kIns);
        if (pick(15) == 0 && pos > 0) add(pick(pos), pos, kDel);
        // With n = 3 the nested rows go into the cell with index 1. They move pos on, and the
        // outer cell is recorded only after them, so its span takes them in. Their ranges are
        // closed while the outer row's are still open.
        if (nestInto && c == n / 2) {
          for (std::uint32_t r = 1 + pick(3); r > 0; --r) {
            std::vector<std::pair<std::uint32_t, std::uint32_t>> inner;
            for (std::uint32_t k = 1 + pick(3); k > 0; --k) {
              const std::uint32_t f = pos + 1;
              pos += pick(4);
              if (pos > f - 1 && pick(2) == 0) add(f - 1, pos, kIns);
              inner.emplace_back(f, pos);
            }
            // The index returned for one cell is where the pass for the next begins, so cells are
            // closed from left to right. Columns count from 1 and nested rows close one level
            // deeper.
            for (ql::CStory* s : {&whole, &hinted}) {
              std::uint32_t index = s == &hinted ? s->RevisionScanStart(inner.front().first - 1) : 0;
              for (std::uint32_t k = 0; k < inner.size(); ++k)
                index = s->FinishRevisionRanges(inner[k].first - 1, inner[k].second, level + 1, k + 1, index);
            }
          }
        }
        cells.emplace_back(first, pos);
      }
      return cells;
    };
    for (std::uint32_t table = 0; table < 3; ++table) {
      // Text between tables, with ranges one after the other that a pass may merge.
      for (std::uint32_t k = pick(4); k > 0; --k) {
        const std::uint32_t from = pos;
        pos += 1 + pick(5);
        add(from, pos, pick(3) ? kIns : kDel);
      }
      for (std::uint32_t row = 4 + pick(12); row > 0; --row) {
        const auto cells = readRow(1, 1 + pick(4), pick(5) == 0);
        for (ql::CStory* s : {&whole, &hinted}) {
          std::uint32_t index = s == &hinted ? s->RevisionScanStart(cells.front().first - 1) : 0;
          // The whole story adds only zeros here, so the maximum is that of the hints.
          furthestStart = std::max(furthestStart, index);
          for (std::uint32_t c = 0; c < cells.size(); ++c)
            index = s->FinishRevisionRanges(cells[c].first - 1, cells[c].second, 1, c + 1, index);
        }
        // A row range arrives already closed, with closeA 1, after the passes over the cells. Rows
        // whose last position is below their first are skipped.
        if (pick(4) == 0 && cells.back().second >= cells.front().first) add(cells.front().first - 1, cells.back().second, kIns, 1);
        // Only the hinted story is told how far the rows have got, once the row's own range is in.
        // The other starts at 0 for each row and needs no hint.
        hinted.SettleRevisionRanges(cells.back().second);
        // A pass from the start, as at the story's end, merges neighbours the rows left open.
        if (pick(12) == 0)
          for (ql::CStory* s : {&whole, &hinted}) s->FinishRevisionRanges(0, pos, 0, 0, 0);
        // Comparing after each row stops the test at the first one that differs, and the seed is
        // enough to run it again.
        ASSERT_EQ(ClosedRevisions(hinted), ClosedRevisions(whole)) << "seed " << seed;
      }
    }
  }
  // If the hint were 0 throughout, both stories would take the same route and their agreement
  // would prove nothing.
  EXPECT_GT(furthestStart, 10u);
}

ql::CommentRange Comment(std::uint32_t id, std::uint32_t start, std::uint64_t key, std::uint32_t parent = 0) {
  ql::CommentRange c;
  c.commentId = id;
  c.start = start;
  c.end = start + 2;
  c.orderKey = key;
  c.parentId = parent;
  // Both ends are met, which makes the comment complete; ResolveCommentNesting leaves out one that
  // lacks its end.
  c.flags = ql::CommentRange::kStartMet | ql::CommentRange::kEndMet;
  return c;
}

std::string Comments(const ql::CStory& s) {
  std::ostringstream o;
  for (const auto& c : s.m_comments)
    o << (o.tellp() ? " " : "") << c.commentId << "@" << c.start << "k" << c.orderKey << "d" << c.depth << "#" << c.ordinal;
  return o.str();
}

TEST(CommentRangeTest, EqualKeysAtOnePlaceAreCountedOn) {
  ql::CStory s(nullptr);
  s.InsertCommentRange(0, Comment(1, 5, 50));
  s.InsertCommentRange(1, Comment(2, 5, 50));
  s.InsertCommentRange(2, Comment(3, 2, 70));
  // An index past the end of the three entries is accepted, and the comment is still added.
  s.InsertCommentRange(9, Comment(4, 1, 60));
  s.ResolveCommentNesting();
  // The second key of 50 at start 5 is raised to 51. The list then runs by key and not by start,
  // 50, 51, 60, 70, and the ordinals number it from 1.
  EXPECT_EQ(Comments(s), "1@5k50d0#1 2@5k51d0#2 4@1k60d0#3 3@2k70d0#4");
}

TEST(CommentRangeTest, AnswersFollowTheirRoots) {
  ql::CStory s(nullptr);
  s.InsertCommentRange(0, Comment(10, 4, 5));
  s.InsertCommentRange(1, Comment(11, 4, 6, 10));
  // Comment 11 answers 10 and comment 12 answers 11, so their depths are 1 and 2.
  s.InsertCommentRange(2, Comment(12, 4, 7, 11));
  s.InsertCommentRange(3, Comment(20, 1, 8));
  s.InsertCommentRange(4, Comment(21, 1, 9, 99));  // its parent is nowhere
  ql::CommentRange unfinished = Comment(30, 0, 1);
  unfinished.flags = ql::CommentRange::kStartMet;
  s.InsertCommentRange(5, unfinished);
  s.ResolveCommentNesting();
  // Six go in and four remain: the comment with an unknown parent and the unfinished one are
  // removed before the ordinals are given.
  EXPECT_EQ(Comments(s), "10@4k5d0#1 11@4k6d1#2 12@4k7d2#3 20@1k8d0#4");
  // The root is the top of the chain, 10, and not the direct parent, 11.
  EXPECT_EQ(s.m_comments[2].rootId, 10u);
}

TEST(CommentRangeTest, ACycleOfParentsIsAnUnknownParent) {
  ql::CStory s(nullptr);
  // Comments 1 and 2 name each other as parent and comment 3 names itself, so following parents
  // never reaches a root.
  s.InsertCommentRange(0, Comment(1, 0, 1, 2));
  s.InsertCommentRange(1, Comment(2, 0, 2, 1));
  s.InsertCommentRange(2, Comment(3, 0, 3, 3));
  s.InsertCommentRange(3, Comment(4, 0, 4));
  EXPECT_FALSE(s.ResolveCommentParent(s.m_comments[0]));
  EXPECT_TRUE(s.m_comments[0].flags & ql::CommentRange::kInvalid);
  s.ResolveCommentNesting();
  EXPECT_EQ(Comments(s), "4@0k4d0#1");
}

TEST(CommentRangeTest, RemovingBeyondTheListDoesNothing) {
  ql::CStory s(nullptr);
  s.InsertCommentRange(0, Comment(1, 0, 1));
  // Index 1 equals the size of the list and is the first one out of range.
  s.RemoveCommentRange(1);
  EXPECT_EQ(s.m_comments.size(), 1u);
  s.RemoveCommentRange(0);
  EXPECT_TRUE(s.m_comments.empty());
}

TEST(RangeChunkTest, StraddlingRangesAreSplitAtTheCut) {
  ql::CStory s(nullptr), chunk(nullptr, &s);
  for (auto [start, end] : {std::pair{1u, 5u}, {8u, 14u}, {9u, 10u}, {12u, 20u}}) {
    auto p = ql::NewRangePermission();
    p->m_start = start;
    p->m_end = end;
    s.m_permissions.push_back(p);
    s.m_revisions.push_back(Rev(start, end, kIns));
    ql::CommentRange c = Comment(start, start, 1);
    c.end = end;
    s.m_comments.push_back(c);
    ql::NoteReference n;
    n.SetFirst(start);
    n.SetLast(end);
    s.m_noteRefs.push_back(n);
  }
  // Positions in the story count from the cut afterwards. With the cut at 10, 8..14 becomes 8..10
  // in the chunk and 0..4 in the story, and 12..20 becomes 2..10. A range that ends on the cut,
  // 9..10, goes to the chunk whole.
  s.MovePermissionRangesToChunk(chunk, 10);
  s.MoveRevisionRangesToChunk(chunk, 10);
  s.MoveCommentRangesToChunk(chunk, 10);
  s.MoveNoteReferencesToChunk(chunk, 10);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> inChunk, inStory;
  for (const auto& p : chunk.m_permissions) inChunk.emplace_back(p->m_start, p->m_end);
  for (const auto& p : s.m_permissions) inStory.emplace_back(p->m_start, p->m_end);
  EXPECT_EQ(inChunk, (decltype(inChunk){{1, 5}, {8, 10}, {9, 10}}));
  EXPECT_EQ(inStory, (decltype(inStory){{0, 4}, {2, 10}}));
  EXPECT_EQ(Revisions(chunk), "i1..5? i8..10? i9..10?");
  EXPECT_EQ(Revisions(s), "i0..4? i2..10?");
  // The first half of the split comment counts as ended in the chunk.
  EXPECT_TRUE(chunk.m_comments[1].flags & ql::CommentRange::kEndMet);
  EXPECT_EQ(s.m_comments[0].start, 0u);
  EXPECT_EQ(chunk.m_noteRefs.size(), 1u);
  // Notes are not split, and 9..10 stays too although it ends on the cut, because it comes after
  // the first one that does not fit.
  EXPECT_EQ(s.m_noteRefs.size(), 3u);  // from 8..14 on, which ends behind the cut, all stay
  // The start 8 lies before the cut, where 8 - 10 would wrap around in an unsigned number, so it
  // becomes 0.
  EXPECT_EQ(s.m_noteRefs[0].First(), 0u);
  EXPECT_EQ(s.m_noteRefs[0].Last(), 4u);
}

// The end pass inserts its records by a chain of the ranges open at each start; whatever the
// bookmarks (nested, crossing, repeated, sharing starts or ends, out of start order), the
// records are those of the walk over the whole list in the same order.
TEST(ConvertBookmarksOrderTest, RecordsAreThoseOfTheWalkOverTheList) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 300; ++trial) {
    ql::CWpxImporter importer;
    ql::CStory story(&importer);
    // Takes the same ranges one at a time through InsertRangeRecord and holds the expected result.
    ql::CStory walked(nullptr);
    const int count = 1 + static_cast<int>(random() % 40);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans;
    std::uint32_t start = 0;
    for (int i = 0; i < count; ++i) {
      // Now and then a start before the last one, which the walk refuses.
      if (random() % 3 != 0) start += random() % 4;
      // In every fifth trial about one start in six is halved, which puts it out of order.
      const std::uint32_t from = trial % 5 == 4 && random() % 6 == 0 ? start / 2 : start;
      // Lengths run from 1 to 12, so no range is empty.
      spans.emplace_back(from, from + 1 + random() % 12);
    }
    for (std::size_t i = 0; i < spans.size(); ++i) {
      ql::NamedRange r;
      r.id = static_cast<std::uint32_t>(i);
      // Two letters made from i keep the names distinct: 0 gives "baa" and 27 gives "bbb". Each
      // bookmark therefore gets a name of its own, and its number matches the i + 1 passed to the
      // walked story.
      r.name = importer.m_bookmarkNames.Add(u"b" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                            std::u16string(1, static_cast<char16_t>(u'a' + i / 26)));
      r.start = spans[i].first;
      r.end = spans[i].second;
      story.m_namedRanges.push_back(r);
    }
    story.ConvertBookmarks();
    for (std::size_t i = 0; i < spans.size(); ++i)
      walked.InsertRangeRecord(ql::RangeRecord::Bookmark(spans[i].first, spans[i].second, static_cast<std::uint16_t>(i + 1)));
    ASSERT_EQ(Records(story), Records(walked)) << "trial " << trial;
    // Equal records are not enough, since later insertions also depend on the furthest end taken.
    ASSERT_EQ(story.m_rangeEnd, walked.m_rangeEnd) << "trial " << trial;
  }
}

}  // namespace

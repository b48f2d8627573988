// StoryEditingTest.cpp - deleting story text with every list following, field-run
// operations, renumbering and the cap of a story to one block.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "frame/Errors.h"
#include "hostdoc/CStory.h"
#include "hostdoc/FakeDrawingOperations.h"
#include "hostdoc/FakeTableReader.h"
#include "hostdoc/RandomStory.h"
#include "hostdoc/StoryBuilder.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/drawing/CFIShape.h"
#include "import/drawing/CObject.h"
#include "support/CodeOf.h"

namespace {

using test::CharRuns;
using test::ParaRuns;

// "abc\n" | "de" in field 5 (format 2) "fg\n" | "hij\n" (format 3):
// characters 1-4, 5-9 and 10-13.
class DeleteRangeTest : public ::testing::Test {
protected:
  // The drawing fake and the list of table adjustments are shared by all tests, so both are
  // emptied first. EveryRangeListFollows relies on it: it expects exactly one recorded adjustment.
  void SetUp() override {
    test::ResetDrawing();
    test::TableAdjustCalls().clear();
    story.m_kind = 0;  // the main body: comments and note references follow deletions
    test::StoryBuilder(story).Run(u"abc", 1).Para().Run(u"de", 2, 5, 1).Run(u"fg", 1).Para().Run(u"hij", 3).Para();
    // The key 5 is the field id of the run "de", so a test can see whether the data item goes
    // together with the field's last run.
    story.m_fieldData.Add(5, 1, 0, 0, 0, 0, {});
  }
  // Declared before the story, which keeps its address: members are built in this order and
  // destroyed in reverse, so the importer outlives the story.
  ql::CWpxImporter importer;
  ql::CStory story{&importer};
};

// Pins the starting point of the rows below and shows the notation: "5+2:2[5]" is a run from
// character 5 with length 2, format 2 and field 5, and "5-9/1" is a paragraph from 5 to 9 with
// format 1. A paragraph mark belongs to the run before it, so "abc" and its mark make 1+4.
TEST_F(DeleteRangeTest, TheBuiltStory) {
  EXPECT_EQ(story.m_text, u"abc\ndefg\nhij\n");
  EXPECT_EQ(ParaRuns(story), "1-4/1 5-9/1 10-13/1");
  EXPECT_EQ(CharRuns(story), "1+4:1 5+2:2[5] 7+3:1 10+4:3");
}

// Positions count from 1 and last is included. The count charFormats is what remains after the
// deletion, since a format that no run names any more is removed.
struct DeleteCase {
  const char* name;
  std::uint32_t first, last;
  const char16_t* text;
  const char* paraRuns;
  const char* charRuns;
  bool fieldItemLeft;
  std::size_t charFormats;
};
class DeleteRangeRows : public DeleteRangeTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteRangeRows, RunsAndFormatsFollowTheText) {
  const DeleteCase& c = GetParam();
  story.DeleteRange(c.first, c.last, 0, 0);
  EXPECT_EQ(story.m_text, c.text);
  EXPECT_EQ(ParaRuns(story), c.paraRuns);
  EXPECT_EQ(CharRuns(story), c.charRuns);
  EXPECT_EQ(story.m_fieldData.Items().size(), c.fieldItemLeft ? 1u : 0u);
  EXPECT_EQ(story.m_charFormats.size(), c.charFormats);
  // The story holds this end apart from the paragraph list, so a deletion must update both, also
  // when the last paragraph itself goes: in WholeLastParagraph it becomes 9.
  EXPECT_EQ(story.m_paragraphEnd, story.m_paraRuns.back().last);
}

// Runs name formats by number, so removing one renumbers those above it: in WholeFieldRun format 2
// loses its only run, and "hij" goes from format 3 to 2. PastTheEnd stops at character 13; with
// its mark gone the last paragraph leaves the paragraph list, while "hi" keeps the character run
// 10+2.
const DeleteCase kDeleteCases[] = {
    // The field's own run goes with its data item and its format; the runs around it merge.
    {"WholeFieldRun", 5, 6, u"abc\nfg\nhij\n", "1-4/1 5-7/1 8-11/1", "1+7:1 8+4:2", false, 2},
    // The mark goes, the text stays: it joins the next paragraph.
    {"ParagraphMark", 4, 4, u"abcdefg\nhij\n", "1-8/1 9-12/1", "1+3:1 4+2:2[5] 6+3:1 9+4:3", true, 3},
    {"AcrossParagraphs", 3, 8, u"ab\nhij\n", "1-3/1 4-7/1", "1+3:1 4+4:2", false, 2},
    {"InsideOneRun", 11, 12, u"abc\ndefg\nh\n", "1-4/1 5-9/1 10-11/1", "1+4:1 5+2:2[5] 7+3:1 10+2:3", true, 3},
    {"WholeLastParagraph", 10, 13, u"abc\ndefg\n", "1-4/1 5-9/1", "1+4:1 5+2:2[5] 7+3:1", true, 2},
    {"PastTheEnd", 12, 20, u"abc\ndefg\nhi", "1-4/1 5-9/1", "1+4:1 5+2:2[5] 7+3:1 10+2:3", true, 3},
};
INSTANTIATE_TEST_SUITE_P(Rows, DeleteRangeRows, ::testing::ValuesIn(kDeleteCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Paragraph 4-4 is nothing but its mark, so its run goes as a whole instead of joining the next
// one. The paragraph 5-7 moves to 4-6 and keeps its own format, whose number drops from 3 to 2
// because the removed paragraph was the only user of format 2.
TEST_F(DeleteRangeTest, OneCharacterParagraphGoesAndTheNextTakesItsPlace) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"ab", 1).Para(1).Para(2).Run(u"cd", 1).Para(3);
  ASSERT_EQ(ParaRuns(s), "1-3/1 4-4/2 5-7/3");
  s.DeleteRange(4, 4, 0, 0);
  EXPECT_EQ(ParaRuns(s), "1-3/1 4-6/2");
  EXPECT_EQ(s.m_paraFormats.size(), 2u);
}

// The fourth argument names a field. An empty run standing where the deletion starts survives when
// it belongs to another field (8 against 9) and goes when the ids match; then "ab" and the rest of
// "cd" touch and merge into 1+4.
TEST_F(DeleteRangeTest, EmptyFieldRunAtTheStartStaysForAnotherField) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"ab", 1).Run(u"", 1, 8, 3).Run(u"cd", 1).Para();
  ASSERT_EQ(CharRuns(s), "1+2:1 3+0:1[8] 3+3:1");
  ql::CStory t(nullptr);
  test::StoryBuilder(t).Run(u"ab", 1).Run(u"", 1, 8, 3).Run(u"cd", 1).Para();
  s.DeleteRange(3, 3, 0, 9);
  EXPECT_EQ(CharRuns(s), "1+2:1 3+0:1[8] 3+2:1");
  t.DeleteRange(3, 3, 0, 8);
  EXPECT_EQ(CharRuns(t), "1+4:1");
}

// One deletion of 5-6 runs against every list at once. Positions behind it move down by 2 and
// those before it stay, but each list has its own rule for what lies inside the deleted
// characters.
TEST_F(DeleteRangeTest, EveryRangeListFollows) {
  // Named ranges: contains the deletion, starts inside it, open inside it, behind, before.
  for (auto [start, end, flags] : {std::tuple{2u, 8u, 0u}, {5u, 9u, 0u}, {5u, 0u, 1u}, {8u, 10u, 0u}, {0u, 3u, 0u},
                                   {1u, 2u, ql::NamedRange::kDropped}}) {
    ql::NamedRange r;
    r.start = start;
    r.end = end;
    r.flags = flags;
    story.m_namedRanges.push_back(r);
  }
  // The same pairs go into permissions and revisions because the two lists treat 4-6 differently:
  // the permission stays as a dead entry, the revision is removed.
  for (auto [start, end] : {std::pair{7u, 10u}, {3u, 5u}, {4u, 6u}, {2u, 0u}}) {
    auto p = ql::NewRangePermission();
    p->m_editor = 1;
    p->m_start = start;
    p->m_end = end;
    story.m_permissions.push_back(p);
    ql::RevisionRange r;
    r.start = start;
    r.end = end;
    story.m_revisions.push_back(r);
  }
  ql::CommentRange c;
  c.flags = ql::CommentRange::kStartMet | ql::CommentRange::kEndMet;
  c.start = 5;
  c.end = 6;
  story.m_comments.push_back(c);
  c.start = 3;
  c.end = 11;
  story.m_comments.push_back(c);
  for (auto [first, last, id] : {std::tuple{5u, 6u, 9u}, {8u, 9u, 10u}}) {
    ql::NoteReference n;
    n.SetFirst(first);
    n.SetLast(last);
    ql::le::PutU32(n.bytes, ql::NoteReference::kNoteId, id);
    story.m_noteRefs.push_back(n);
  }
  // Note 9 is the one referenced from 5-6, so deleting that reference must also change the note in
  // the importer and the importer's count of referenced notes.
  ql::NoteRecord note;
  note.m_id = 9;
  note.m_flags = ql::NoteRecord::kReferenced;
  importer.m_notes.push_back(note);
  importer.m_referencedNotes = 1;
  for (std::uint32_t at : {5u, 9u}) {
    story.m_objects.push_back(std::make_shared<ql::CObject>());
    story.m_objects.back()->charPos = at;
  }
  for (std::uint32_t at : {5u, 6u, 10u}) {
    story.m_frames.push_back(std::make_shared<ql::CFIShape>());
    story.m_frames.back()->anchorCharPos = at;
    story.m_frames.back()->flags |= ql::CFIShape::kAnchored;
  }
  story.m_frames.back()->children.push_back(std::make_shared<ql::CFIShape>());
  importer.m_fieldState = 0x2;
  importer.m_fieldStart = 6;
  importer.m_fieldSeparator = 9;
  importer.m_fieldPositions = {5, 6, 11};
  // The second section is open (end 0) and starts exactly at the deletion, so no section boundary
  // is crossed.
  story.m_sectionRanges = {{1, 1, 4}, {2, 5, 0}};
  story.m_tables.root = std::make_shared<ql::CTable>();
  story.m_tables.root->m_first = 10;
  story.m_tables.root->m_last = 13;
  story.m_tables.cells.resize(1);
  story.m_tables.cells[0].SetFirst(10);
  story.m_tables.cells[0].SetLast(13);

  story.DeleteRange(5, 6, 1, 0);

  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> named;
  for (const auto& r : story.m_namedRanges) named.emplace_back(r.start, r.end, r.flags);
  // 2-8 shrinks to 2-6 and 8-10 moves to 6-8. The closed range 5-9, which starts inside the
  // deletion, is removed, whereas the open one at 5 stays in the list marked as dropped. The
  // closed range that was already marked as dropped is gone as well.
  EXPECT_EQ(named, (decltype(named){{2, 6, 0}, {5, 0, 1 | ql::NamedRange::kDropped}, {6, 8, 0}, {0, 3, 0}}));
  std::vector<std::tuple<std::uint32_t, std::uint32_t, std::int32_t>> perms;
  for (const auto& p : story.m_permissions) perms.emplace_back(p->m_start, p->m_end, p->m_editor);
  // An end inside the deletion falls back to the character before it, 4. That leaves 3-5 as 3-4,
  // but 4-6 shrinks to 4-4 and loses its editor, which marks it dead.
  EXPECT_EQ(perms, (decltype(perms){{5, 8, 1}, {3, 4, 1}, {4, 4, 0}, {2, 0, 1}}));
  std::vector<std::pair<std::uint32_t, std::uint32_t>> revisions;
  for (const auto& r : story.m_revisions) revisions.emplace_back(r.start, r.end);
  EXPECT_EQ(revisions, (decltype(revisions){{5, 8}, {3, 4}, {2, 0}}));
  ASSERT_EQ(story.m_comments.size(), 2u);
  // The comment 5-6 lost all its text. It is only flagged and keeps its place in the list, so the
  // indexes of later comments do not change.
  EXPECT_TRUE(story.m_comments[0].flags & ql::CommentRange::kInvalid);
  EXPECT_EQ(story.m_comments[1].start, 3u);
  EXPECT_EQ(story.m_comments[1].end, 9u);
  EXPECT_FALSE(story.m_comments[1].flags & ql::CommentRange::kInvalid);
  ASSERT_EQ(story.m_noteRefs.size(), 1u);
  EXPECT_EQ(story.m_noteRefs[0].First(), 6u);
  EXPECT_EQ(story.m_noteRefs[0].Last(), 7u);
  // With its reference gone, the note trades the referenced flag for the done flag, and the
  // importer's count falls from 1 to 0.
  EXPECT_EQ(importer.m_notes[0].m_flags, ql::NoteRecord::kDone);
  EXPECT_EQ(importer.m_referencedNotes, 0u);
  ASSERT_EQ(story.m_objects.size(), 1u);
  EXPECT_EQ(story.m_objects[0]->charPos, 7u);
  // Of the anchors 5, 6 and 10, the frame at 6 goes, the one at the first deleted position stays,
  // and 10 becomes 8.
  ASSERT_EQ(story.m_frames.size(), 2u);
  EXPECT_EQ(story.m_frames[0]->anchorCharPos, 5u);  // kept at the first deleted position
  EXPECT_EQ(story.m_frames[1]->anchorCharPos, 8u);
  // The child was given no anchor of its own in this test; it receives the moved anchor of its
  // parent.
  EXPECT_EQ(story.m_frames[1]->children[0]->anchorCharPos, 8u);
  // The start stood on the last deleted character, 6, and falls back to 4, just before the
  // deletion; the separator behind it moves from 9 to 7. Of the stored positions, 5 and 6 are
  // removed and 11 becomes 9.
  EXPECT_EQ(importer.m_fieldStart, 4u);
  EXPECT_EQ(importer.m_fieldSeparator, 7u);
  EXPECT_EQ(importer.m_fieldPositions, std::vector<std::uint32_t>{9});
  EXPECT_EQ(story.m_sectionRanges[0].last, 4u);
  EXPECT_EQ(story.m_sectionRanges[1].first, 5u);
  ASSERT_EQ(test::TableAdjustCalls().size(), 1u);
  EXPECT_EQ(test::TableAdjustCalls()[0].first, 5u);
  EXPECT_EQ(story.m_tables.cells[0].First(), 8u);
  EXPECT_EQ(story.m_tables.cells[0].Last(), 11u);
  ASSERT_FALSE(test::Drawing().calls.empty());
  const auto& call = test::Drawing().calls.back();
  EXPECT_EQ(call.op, "RemoveObjectRecordsInRange");
  EXPECT_EQ(call.first, 5u);
  EXPECT_EQ(call.second, 6u);
}

// The range 5-9 is exactly the extent of the closed root table, so the root and all table lists
// are emptied, and no adjustment of a remaining table may be asked for.
TEST_F(DeleteRangeTest, DeletingAWholeClosedTableDropsTheTableLists) {
  story.m_tables.root = std::make_shared<ql::CTable>();
  story.m_tables.root->m_first = 5;
  story.m_tables.root->m_last = 9;
  story.m_tables.tables.resize(1);
  story.m_tables.cells.resize(1);
  story.m_tables.tableProps.resize(1);
  story.DeleteRange(5, 9, 0, 0);
  EXPECT_FALSE(story.m_tables.root);
  EXPECT_TRUE(story.m_tables.tables.empty());
  EXPECT_TRUE(story.m_tables.cells.empty());
  EXPECT_TRUE(story.m_tables.tableProps.empty());
  EXPECT_TRUE(test::TableAdjustCalls().empty());
}

// A deletion may lie inside one section but not reach over the boundary between two; 3-6 covers
// the boundary between 4 and 5 and fails with code 9.
TEST_F(DeleteRangeTest, CrossingASectionBoundaryFailsWithNine) {
  story.m_sectionRanges = {{1, 1, 4}, {2, 5, 13}};
  EXPECT_EQ(test::CodeOf([&] { story.DeleteRange(3, 6, 0, 0); }), 9u);
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"abcdef").Para();
  s.m_sectionRanges = {{1, 1, 4}, {2, 5, 7}};
  s.DeleteRange(5, 5, 0, 0);
  EXPECT_EQ(s.m_sectionRanges[1].last, 6u);
  EXPECT_EQ(s.m_sectionEnd, 6u);
  // The sections are now 1-4 and 5-6. Removing 2-3 shortens the first to 1-2 and moves the second
  // as a whole to 3-4, so they still touch.
  s.DeleteRange(2, 3, 0, 0);
  EXPECT_EQ(s.m_sectionRanges[0].last, 2u);
  EXPECT_EQ(s.m_sectionRanges[1].first, 3u);
  EXPECT_EQ(s.m_sectionRanges[1].last, 4u);

  // An open last range moves with its text; a deletion into it from before is a crossing.
  ql::CStory t(nullptr);
  test::StoryBuilder(t).Run(u"abcdef").Para();
  t.m_sectionRanges = {{1, 1, 4}, {2, 5, 0}};
  t.DeleteRange(2, 2, 0, 0);
  EXPECT_EQ(t.m_sectionRanges[0].last, 3u);
  EXPECT_EQ(t.m_sectionRanges[1].first, 4u);
  EXPECT_EQ(t.m_sectionRanges[1].last, 0u);
  t.DeleteRange(5, 5, 0, 0);  // inside the open range: nothing to do
  EXPECT_EQ(t.m_sectionRanges[1].first, 4u);
  EXPECT_EQ(test::CodeOf([&] { t.DeleteRange(3, 4, 0, 0); }), 9u);
}

// The start is checked through first - 1 against the 13 characters: 15 gives 14 and throws, 14
// gives 13 and is still accepted.
TEST_F(DeleteRangeTest, AStartBeyondTheTextIsOutOfRange) {
  EXPECT_THROW(story.DeleteRange(15, 16, 0, 0), std::out_of_range);
  EXPECT_NO_THROW(story.DeleteRange(14, 14, 0, 0));  // first - 1 equal to the length erases nothing
}

// Generated stories and deletions: the runs and paragraphs stay contiguous over the text
// and every format they name exists.
TEST(DeleteRangeGeneratedTest, ListsStayConsistentWithTheText) {
  // A fixed seed makes every run produce the same stories, so the round number in a failure
  // message is enough to find the case again.
  std::mt19937 random(99);
  for (int round = 0; round < 300; ++round) {
    ql::CStory s(nullptr);
    test::StoryBuilder b(s);
    test::RandomPieces(random, 1, 12, s, b);
    for (int d = 0; d < 3 && s.TextLength() > 1; ++d) {
      const std::uint32_t length = s.TextLength();
      const std::uint32_t first = 1 + random() % length;
      // Clamped to the text so that the expected new length below is exact; a range past the end
      // would remove fewer characters than last - first + 1.
      const std::uint32_t last = std::min<std::uint32_t>(length, first + random() % 5);
      s.DeleteRange(first, last, 0, 0);
      ASSERT_EQ(s.TextLength(), length - (last - first + 1));
      // Each run must begin where the one before it ended. A gap, an overlap or a wrong order
      // shows at the first run whose start differs from this counter.
      std::uint32_t next = 1;
      for (const auto& r : s.m_charRuns) {
        ASSERT_EQ(r.start, next) << "round " << round << ": " << CharRuns(s);
        ASSERT_GE(r.Format(), 1);
        ASSERT_LE(r.Format(), s.m_charFormats.size());
        next += r.length;
      }
      ASSERT_EQ(next, s.TextLength() + 1) << "round " << round;
      std::uint32_t paraNext = 1;
      for (const auto& r : s.m_paraRuns) {
        ASSERT_EQ(r.first, paraNext) << "round " << round << ": " << ParaRuns(s);
        ASSERT_GE(r.format, 1);
        ASSERT_LE(r.format, s.m_paraFormats.size());
        paraNext = r.last + 1;
      }
      // Not an equality: deleting the last paragraph mark removes that paragraph's run and can
      // leave text at the end that no paragraph covers.
      ASSERT_LE(paraNext, s.TextLength() + 1);
      for (const auto& item : s.m_fieldData.Items()) {
        const bool used = std::any_of(s.m_charRuns.begin(), s.m_charRuns.end(),
                                      [&](const ql::CharacterRun& r) { return r.FieldId() == item->Key(); });
        ASSERT_TRUE(used) << "round " << round << ": an item outlived its field " << item->Key();
      }
    }
  }
}

// Neighbouring runs of one field form a group even when their formats differ. Run numbers count
// from 1: field 4 has runs 2 and 3, which cover the characters 3 to 6.
TEST(StoryFieldsTest, FindFieldRunRangeGivesTheGroup) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"ab").Run(u"cd", 2, 4, 1).Run(u"ef", 3, 4, 1).Run(u"g");
  std::uint32_t lastRun = 0, start = 0, end = 0;
  EXPECT_EQ(s.FindFieldRunRange(4, &lastRun, &start, &end), 2u);
  EXPECT_EQ(lastRun, 3u);
  EXPECT_EQ(start, 3u);
  EXPECT_EQ(end, 6u);
  EXPECT_EQ(s.FindFieldRunRange(9, &lastRun, &start, &end), 0u);
  // The outputs still hold 3, 3 and 6 from the call before, so a sum of 0 shows that a field that
  // is not found resets all three.
  EXPECT_EQ(lastRun + start + end, 0u);
}

// The result tells whether an empty run was dropped, not whether the field was found: clearing
// field 4 from "cd" merges three runs into 1+6 and still gives false.
TEST(StoryFieldsTest, RemoveFieldFromRunsClearsMergesAndDropsAnEmptyRun) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"ab").Run(u"cd", 1, 4, 1).Run(u"ef");
  s.m_fieldData.Add(4, 1, 0, 0, 0, 0, {});
  EXPECT_FALSE(s.RemoveFieldFromRuns(4, false));
  EXPECT_EQ(CharRuns(s), "1+6:1");
  EXPECT_TRUE(s.m_fieldData.Items().empty());

  ql::CStory t(nullptr);
  test::StoryBuilder(t).Run(u"ab").Run(u"", 2, 6, 4).Run(u"cd");
  t.m_fieldData.Add(6, 4, 0, 0, 0, 0, {});
  t.m_fieldData.m_currentKey = 6;
  EXPECT_TRUE(t.RemoveFieldFromRuns(6, false));  // kind 4 goes even without dropEmpty
  EXPECT_EQ(CharRuns(t), "1+4:1");
  // The dropped run was the only user of format 2, so that format goes too, and the current key
  // that named field 6 is reset to 0.
  EXPECT_EQ(t.m_charFormats.size(), 1u);
  EXPECT_EQ(t.m_fieldData.m_currentKey, 0u);
  EXPECT_FALSE(t.RemoveFieldFromRuns(0, true));
}

// Ids are given in the order of the text: field 7 becomes 1 and field 3 becomes 2. The plain run
// "d" ends the group of field 3, so "e" counts as a new field and gets 3. The result is the next
// free id, 4.
TEST(StoryFieldsTest, RenumberingFollowsTheTextAndSplitsRepeatedIds) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"a", 1, 7, 1).Run(u"b", 2, 7, 1).Run(u"c", 1, 3, 1).Run(u"d", 1).Run(u"e", 1, 3, 1);
  const std::uint8_t data7[] = {7, 7}, data3[] = {3};
  s.m_fieldData.Add(3, 1, 0, 0, 1, 0, data3);
  s.m_fieldData.Add(7, 1, 0, 0, 2, 0, data7);
  EXPECT_EQ(s.RenumberFields(), 4u);
  EXPECT_EQ(CharRuns(s), "1+1:1[1] 2+1:2[1] 3+1:1[2] 4+1:1 5+1:1[3]");
  // Two items for three fields: the second stretch of old field 3 gets a new id but no copy of the
  // data. The items are ordered by their new keys, so old field 7 now comes first.
  ASSERT_EQ(s.m_fieldData.Items().size(), 2u);
  EXPECT_EQ(s.m_fieldData.Items()[0]->Key(), 1);
  EXPECT_EQ(s.m_fieldData.Items()[0]->DataLength(), 2u);  // field 7's data goes with it
  EXPECT_EQ(s.m_fieldData.Items()[1]->Key(), 2);
  EXPECT_EQ(s.m_fieldData.Find(2, 0), 2u);
}

// The ids alternate between 1 and 2, so each of the 65,536 runs is a group of its own and needs a
// new id, one more than the 65,535 nonzero values of a u16.
TEST(StoryFieldsTest, MoreFieldsThanAU16HoldsFailWithNine) {
  ql::CStory s(nullptr);
  for (std::uint32_t i = 0; i < 65536; ++i) {
    ql::CharacterRun r = test::RunTail(1, static_cast<std::uint16_t>(i % 2 + 1), 0);
    r.start = i + 1;
    r.length = 1;
    s.m_charRuns.push_back(r);
  }
  EXPECT_EQ(test::CodeOf([&] { s.RenumberFields(); }), 9u);
}

// Both operations change only the characters asked for: a run that the range cuts is split at the
// edge, and equal neighbours are merged again afterwards. The run notation does not show the
// colour, so it is checked separately.
TEST(StoryRunRangeTest, ColourAndFieldClearingSplitRunsAtTheEdges) {
  ql::CStory s(nullptr);
  test::StoryBuilder(s).Run(u"abcdef").Run(u"gh", 2, 3, 1);
  s.SetRunColourInRange(3, 4);
  ASSERT_EQ(CharRuns(s), "1+2:1 3+2:1 5+2:1 7+2:2[3]");
  EXPECT_EQ(s.m_charRuns[1].Colour(), 0x00FFFFFFu);
  EXPECT_EQ(s.m_charRuns[2].Colour(), ql::CharacterRun::kAutoColour);
  s.SetRunColourInRange(5, 6);  // the new white part merges with its white neighbour
  EXPECT_EQ(CharRuns(s), "1+2:1 3+4:1 7+2:2[3]");
  // Only the second character of "gh" leaves field 3; it keeps format 2.
  s.ClearRunFieldsInRange(8, 8);
  EXPECT_EQ(CharRuns(s), "1+2:1 3+4:1 7+1:2[3] 8+1:2");
}

// Each paragraph takes length characters including its mark. The formats alternate between 1 and 2
// so that the runs of neighbouring paragraphs do not merge.
void BuildParagraphs(ql::CStory& s, std::size_t count, std::size_t length) {
  test::StoryBuilder b(s);
  for (std::size_t i = 0; i < count; ++i) b.Run(std::u16string(length - 1, u'x'), 1 + i % 2).Para();
}

// Of the 70 paragraphs of 1000 characters, 65 fit under the cap. The text becomes 65,000
// characters plus a terminator, which has a paragraph of its own, the 66th.
TEST(StoryTruncateTest, EndsWithTheLastParagraphThatFits) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 70, 1000);
  ql::NamedRange late;
  late.start = 66000;
  s.m_namedRanges.push_back(late);
  auto p = ql::NewRangePermission();
  p->m_start = 64000;
  p->m_end = 67000;
  s.m_permissions.push_back(p);
  s.Truncate();
  EXPECT_EQ(s.TextLength(), 65001u);
  EXPECT_EQ(s.m_text.back(), u'\0');
  EXPECT_EQ(s.m_paraRuns.size(), 66u);
  EXPECT_EQ(s.m_paraRuns.back().first, 65001u);
  EXPECT_EQ(s.m_paraRuns.back().last, 65001u);
  // Unlike the paragraph list, the character runs end before the terminator.
  EXPECT_EQ(s.m_charRuns.back().start + s.m_charRuns.back().length - 1, 65000u);
  EXPECT_TRUE(s.m_namedRanges.empty());
  // The permission starts before the cut, so its end is pulled back to the last character kept;
  // the named range starting at 66000 lies wholly behind and is removed.
  EXPECT_EQ(p->m_end, 65000u);
}

// No paragraph end lies under the cap, so all text goes. The lists must not become empty: one
// paragraph for the terminator and one run of length 0 remain.
TEST(StoryTruncateTest, AFirstParagraphBeyondTheCapLeavesOnlyTheTerminator) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 1, 70000);
  s.m_fieldData.Add(1, 1, 0, 0, 0, 0, {});
  s.Truncate();
  EXPECT_EQ(s.m_text, std::u16string(1, u'\0'));
  EXPECT_EQ(ParaRuns(s), "1-1/1");
  EXPECT_EQ(CharRuns(s), "1+0:1");
  EXPECT_TRUE(s.m_fieldData.Items().empty());
}

// A block's positions are u16 and its terminator takes one: 65,534 characters fit, 65,535
// do not.
TEST(StoryTruncateTest, TheCapLiesAt65534Characters) {
  ql::CStory fits(nullptr);
  test::StoryBuilder(fits).Run(u"ab").Para().Run(std::u16string(65530, u'y')).Para();
  ASSERT_EQ(fits.TextLength(), 65534u);
  fits.Truncate();
  EXPECT_EQ(fits.TextLength(), 65534u);

  // One character more than above: 2 + 1 + 65,531 + 1 = 65,535. The cut falls back to the previous
  // paragraph end, so almost all of the text goes.
  ql::CStory over(nullptr);
  test::StoryBuilder(over).Run(u"ab").Para().Run(std::u16string(65531, u'y')).Para();
  ASSERT_EQ(over.TextLength(), 65535u);
  over.Truncate();
  EXPECT_EQ(over.m_text, std::u16string(u"ab\n") + u'\0');
  EXPECT_EQ(ParaRuns(over), "1-3/1 4-4/2");
}

// Cutting at 65,000 would split the second table (60001-66000), so the cut moves up to the
// character before it: 60,000 characters and the terminator remain. The third table lies behind
// the cut and goes too.
TEST(StoryTruncateTest, ATableReachingBeyondTheCapGoesWithTheTablesAfterIt) {
  ql::CStory s(nullptr);
  BuildParagraphs(s, 70, 1000);
  s.m_tables.tables = {{1, 1, 0, 0, 1, 0}, {1, 1, 0, 1, 2, 0}, {1, 1, 0, 2, 3, 0}};
  s.m_tables.tableProps.resize(2);
  // Marks the second set of properties. The first table uses it under number 2; once the tables
  // using number 1 are gone, this set must be the one left, and the cell must name it as 1.
  s.m_tables.tableProps[1][0] = 1;
  for (auto [first, last, props] : {std::tuple{1001u, 2000u, 2}, {60001u, 66000u, 1}, {67001u, 68000u, 1}}) {
    ql::CellRecord c;
    c.SetFirst(first);
    c.SetLast(last);
    c.SetProps(static_cast<std::uint16_t>(props));
    s.m_tables.cells.push_back(c);
  }
  s.Truncate();
  EXPECT_EQ(s.TextLength(), 60001u);
  EXPECT_EQ(s.m_tables.tables.size(), 1u);
  EXPECT_EQ(s.m_tables.cells.size(), 1u);
  ASSERT_EQ(s.m_tables.tableProps.size(), 1u);
  EXPECT_EQ(s.m_tables.tableProps[0][0], 1);
  EXPECT_EQ(s.m_tables.cells[0].Props(), 1);
}

}  // namespace

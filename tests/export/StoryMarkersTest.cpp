// StoryMarkersTest.cpp - the marker list's order and due tests, the range elements at their
// places in the body (bookmarks, named positions, permission ranges, heading bookmarks), and
// where a comment range's reference run goes.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "ExportFixture.h"
#include "export/core/StoryMarkers.h"
#include "ooxml/CWpxDomTree.h"
#include "ooxml/generated/OoxmlNames.h"

namespace ql::test {
namespace {

using ::test::Cat;
using ::test::U16Text;

// Checks how markers are ordered and when they fall due, and which elements they become in the
// exported parts. The order and due tests fill a StoryMarkerSet directly; the export tests put
// byte records into blocks, export the stream to memory and search the XML as text, and the last
// fixture calls WriteCommentRangeEnd on a small DOM tree. Positions in the range records count
// from 0 and stop before the end, while section and paragraph runs count characters from 1 and
// include the block's terminator. String indexes in the records start at 1, with 0 for no string.
StoryMarker Marker(std::uint32_t kind, std::uint32_t position, std::uint32_t key) {
  StoryMarker m;
  m.kind = kind;
  m.position = position;
  m.key = key;
  return m;
}

// The list as "kind@position" items.
std::vector<std::string> Order(const StoryMarkerSet& set) {
  std::vector<std::string> out;
  for (const StoryMarker& m : set.List()) out.push_back(std::to_string(m.kind) + "@" + std::to_string(m.position));
  return out;
}

struct OrderCase {
  const char* name;
  std::vector<StoryMarker> inserted;
  std::vector<std::string> expected;
};

// The order the rows pin down: position first; at one position ends, then points, then starts;
// among ends or among starts the larger key; with equal keys the smaller kind number. With starts
// before ends, two ranges that only touch would come out overlapping.
std::vector<OrderCase> OrderCases() {
  using M = StoryMarker;
  // For a start the key is where its range ends, for an end where it began. In the first row the
  // comment start has key 9 and the bookmark start key 5, so 7@0 opens before 6@0 and the bookmark
  // closes at 5, inside the comment. Kinds 5, 6 and 7 are permission, bookmark and comment starts,
  // 12, 13 and 14 comment, bookmark and permission ends, and 2 is a point bookmark.
  return {
      {"SameStartTheLongerOpensFirstAndClosesLast",
       {Marker(M::kBookmarkStart, 0, 5), Marker(M::kBookmarkEnd, 5, 0), Marker(M::kCommentStart, 0, 9),
        Marker(M::kCommentEnd, 9, 0)},
       {"7@0", "6@0", "13@5", "12@9"}},
      {"EndBeforeAStartAtItsPosition",
       {Marker(M::kBookmarkStart, 3, 6), Marker(M::kBookmarkEnd, 3, 0)}, {"13@3", "6@3"}},
      {"OfTwoEndsTheLaterStartedClosesFirst",
       {Marker(M::kBookmarkEnd, 5, 1), Marker(M::kBookmarkEnd, 5, 2)}, {"13@5", "13@5"}},
      {"EqualKeysSmallerKindFirst",
       {Marker(M::kPermissionEnd, 5, 1), Marker(M::kBookmarkEnd, 5, 1), Marker(M::kPermissionStart, 5, 8),
        Marker(M::kBookmarkStart, 5, 8)},
       {"13@5", "14@5", "5@5", "6@5"}},
      {"PointsBetweenEndsAndStarts",
       {Marker(M::kBookmarkStart, 4, 9), Marker(M::kPointBookmark, 4, 4), Marker(M::kBookmarkEnd, 4, 1)},
       {"13@4", "2@4", "6@4"}},
      {"PositionDecidesFirst",
       {Marker(M::kBookmarkEnd, 9, 0), Marker(M::kBookmarkStart, 2, 9), Marker(M::kPointBookmark, 5, 5)},
       {"6@2", "2@5", "13@9"}},
  };
}

class MarkerOrderTest : public ::testing::TestWithParam<OrderCase> {};
TEST_P(MarkerOrderTest, KeepsRangesNested) {
  CWpxExporter exporter;
  StoryMarkerSet set(exporter);
  for (const StoryMarker& m : GetParam().inserted) set.Insert(m);
  EXPECT_EQ(Order(set), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, MarkerOrderTest, ::testing::ValuesIn(OrderCases()),
                         [](const auto& i) { return std::string(i.param.name); });

// Order() prints no keys, so two bookmark ends at one position look alike there; here the key
// itself is read. Key 2 goes in first, the reverse of the table's row, and must stand first either
// way: its range began later, so it is the inner one.
TEST(MarkerOrder, TheLaterStartedEndIsFirstWhicheverIsInsertedFirst) {
  CWpxExporter exporter;
  StoryMarkerSet set(exporter);
  set.Insert(Marker(StoryMarker::kBookmarkEnd, 5, 2));
  set.Insert(Marker(StoryMarker::kBookmarkEnd, 5, 1));
  ASSERT_EQ(set.List().size(), 2u);
  EXPECT_EQ(set.List()[0].key, 2u);
}

// One set takes 40 random markers singly, the other takes 10 singly and 30 through InsertAll.
// Seven kinds, 6 positions and 4 keys make just 168 different markers, so equal ones are likely in
// a round, and comparing ids shows that they too keep the order of single inserts.
TEST(MarkerOrder, InsertingAllAtOnceGivesTheOrderOfSingleInserts) {
  std::mt19937 rng(19);
  static constexpr std::uint32_t kKinds[] = {2, 5, 6, 7, 12, 13, 14};
  for (int round = 0; round < 50; ++round) {
    CWpxExporter exporter;
    StoryMarkerSet one(exporter), all(exporter);
    std::vector<StoryMarker> batch;
    for (std::uint32_t i = 0; i < 40; ++i) {
      StoryMarker m = Marker(kKinds[rng() % 7], rng() % 6, rng() % 4);
      m.id = i;  // tells equal markers apart
      one.Insert(m);
      if (i < 10) all.Insert(m);
      else batch.push_back(m);
    }
    all.InsertAll(batch);
    ASSERT_EQ(one.List().size(), all.List().size());
    for (std::size_t i = 0; i < one.List().size(); ++i) ASSERT_EQ(one.List()[i].id, all.List()[i].id) << i;
  }
}

// An empty list has no first marker to look at, so each query has to answer false however far the
// position has moved, here to 100.
TEST(MarkerDue, EmptyListIsNeverDue) {
  CWpxExporter exporter;
  StoryMarkerSet set(exporter);
  set.m_position = 100;
  EXPECT_FALSE(set.IsDueEnd());
  EXPECT_FALSE(set.IsDueStart());
  EXPECT_FALSE(set.IsDueBefore());
}

// Moves the position around one bookmark end at 4. IsDueStart is true at 4 and false at 3.
// IsDueBefore wants the marker passed, so it is false at 4 and true at 5. Placement 0 keeps
// IsDueEnd false even at the marker's own position.
TEST(MarkerDue, PlacementAndPositionDecide) {
  CWpxExporter exporter;
  StoryMarkerSet set(exporter);
  StoryMarker m = Marker(StoryMarker::kBookmarkEnd, 4, 0);
  m.placement = 0;  // inside a paragraph only
  set.Insert(m);
  set.m_position = 4;
  EXPECT_TRUE(set.IsDueStart());
  EXPECT_FALSE(set.IsDueBefore()) << "reached, not passed";
  EXPECT_FALSE(set.IsDueEnd()) << "not between paragraphs";
  set.m_position = 3;
  EXPECT_FALSE(set.IsDueStart());
  set.m_position = 5;
  EXPECT_TRUE(set.IsDueBefore());
}

// A 37-byte bookmark or permission range over the characters after start up to end.
Bytes Range(std::uint32_t start, std::uint32_t end, std::uint16_t name) {
  // The name at offset 19 is a string index. On abcd, Range(1, 3, 1) covers bc and takes the
  // block's first string; index 0 leaves a bookmark nameless and opens a permission range to
  // everyone.
  Bytes r(37, 0);
  ::test::Put32(r, 0, start);
  ::test::Put32(r, 4, end);
  ::test::Put16(r, 19, name);
  return r;
}

// A place without an end, in a 32-byte record. Its name index stands at offset 14, not at 19 as in
// the ranges.
Bytes NamedPosition(std::uint32_t start, std::uint16_t name) {
  Bytes r(32, 0);
  ::test::Put32(r, 0, start);
  ::test::Put16(r, 14, name);
  return r;
}

Bytes Strings(std::initializer_list<std::u16string> strings) {
  Bytes out;
  for (const auto& s : strings) out = Cat({out, U16Text(s)});
  return out;
}

// A block with one section over its whole text. The section's last character is the size plus one,
// because the terminator counts too: ab gives 1 to 3. Callers add their range records to the
// returned builder before Build().
BlockBuilder Block(const std::u16string& text, std::initializer_list<std::u16string> strings) {
  BlockBuilder b(text);
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}));
  if (strings.size() != 0) b.Counted(S::kStrings, static_cast<std::uint32_t>(strings.size()), Strings(strings));
  return b;
}

// Exports the blocks with one default section. Line breaks and tabs are removed so that a regex
// can require two elements to be neighbours; those inside the text would go as well, so texts
// passed here hold none. EXPECT is used because ASSERT needs a function returning void.
std::string BodyOf(std::vector<Bytes> blocks) {
  StreamSpec s;
  s.blocks = std::move(blocks);
  s.sections.emplace_back();
  const ExportResult r = ExportToMemory(s.Build());
  EXPECT_EQ(r.code, 0);
  std::string body = r.Part("word/document.xml");
  // Without the layout: elements back to back.
  body.erase(std::remove_if(body.begin(), body.end(), [](char c) { return c == '\n' || c == '\t'; }), body.end());
  return body;
}

std::string BodyOf(const BlockBuilder& b) { return BodyOf(std::vector<Bytes>{b.Build()}); }

// Positions 1 to 3 cut abcd into the runs a, bc and d. The back reference requires the end to
// carry the id its start was given.
TEST(RangeElements, BookmarkStandsAroundItsText) {
  BlockBuilder b = Block(u"abcd", {u"here"});
  b.Counted(S::kBookmarks, 1, Range(1, 3, 1));
  const std::string body = BodyOf(b);
  const std::regex expected(
      ">a</w:t></w:r><w:bookmarkStart w:id=\"(\\d+)\" w:name=\"here\"></w:bookmarkStart><w:r>.*>bc</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"\\1\"></w:bookmarkEnd><w:r>.*>d</w:t>");
  EXPECT_TRUE(std::regex_search(body, expected)) << body;
}

// The ranges 0 to 1 and 1 to 2 touch at position 1, and their records stand in reverse order, so
// the expected sequence can't come from the order of the records.
TEST(RangeElements, BookmarkEndingWhereAnotherStartsClosesFirst) {
  BlockBuilder b = Block(u"abcd", {u"one", u"two"});
  b.Counted(S::kBookmarks, 2, Cat({Range(1, 2, 2), Range(0, 1, 1)}));
  const std::string body = BodyOf(b);
  const std::size_t end = body.find("<w:bookmarkEnd"), second = body.find("w:name=\"two\"");
  ASSERT_NE(second, std::string::npos) << body;
  EXPECT_LT(end, second) << body;
  EXPECT_LT(body.find("w:name=\"one\""), end);
}

// Two characters and the terminator put the story's end at 3. A range from 0 to 3 holds the whole
// paragraph, so both its elements stand beside the paragraph and not in it, the end still before
// the section properties.
TEST(RangeElements, RangeToTheStoryEndFollowsTheLastParagraph) {
  BlockBuilder b = Block(u"ab", {u"all"});
  b.Counted(S::kBookmarks, 1, Range(0, 3, 1));
  const std::string body = BodyOf(b);
  const std::size_t end = body.find("<w:bookmarkEnd");
  ASSERT_NE(end, std::string::npos) << body;
  EXPECT_LT(body.rfind("</w:p>"), end);
  EXPECT_LT(end, body.find("<w:sectPr"));
  EXPECT_LT(body.find("<w:bookmarkStart"), body.find("<w:p>")) << "a range over the paragraph opens before it";
}

// The second paragraph run of the first block holds just the terminator, so that paragraph goes on
// in the next block. Each block has its own record and its own copy of the name. The first range
// reaches 3, the block's end, and the second starts at 0 under the same name, so they make one
// bookmark, closed after c.
TEST(RangeElements, BookmarkOverABlockIntoTheNextIsOnePair) {
  BlockBuilder first(u"ab");
  first.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 3}}));
  first.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 2), ::test::ParaRun(1, 3, 3)}));
  first.Counted(S::kStrings, 1, Strings({u"long"}));
  first.Counted(S::kBookmarks, 1, Range(0, 3, 1));
  BlockBuilder second = Block(u"cd", {u"long"});
  second.Counted(S::kBookmarks, 1, Range(0, 1, 1));
  const std::string body = BodyOf({first.Build(), second.Build()});
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 1u) << body;
  EXPECT_EQ(Count(body, "<w:bookmarkEnd"), 1u) << body;
  const std::size_t end = body.find("<w:bookmarkEnd");
  EXPECT_LT(body.find(">c</w:t>"), end) << body;
  EXPECT_LT(end, body.find(">d</w:t>")) << body;
}

// Name index 0 refers to no string. The start is left out but the end is still written, so the two
// counts differ.
TEST(RangeElements, BookmarkWithoutANameWritesOnlyItsEnd) {
  BlockBuilder b = Block(u"abcd", {u"x"});
  b.Counted(S::kBookmarks, 1, Range(1, 2, 0));
  const std::string body = BodyOf(b);
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 0u) << body;
  EXPECT_EQ(Count(body, "<w:bookmarkEnd"), 1u) << body;
}

// Both records use string 1, at positions 2 and 3. The first becomes a start directly followed by
// its end, after ab; the second is dropped, not renamed as a repeated bookmark is.
TEST(RangeElements, NamedPositionIsAnEmptyBookmarkWrittenOnce) {
  BlockBuilder b = Block(u"abcd", {u"spot"});
  b.Counted(S::kNamedPositions, 2, Cat({NamedPosition(2, 1), NamedPosition(3, 1)}));
  const std::string body = BodyOf(b);
  EXPECT_TRUE(std::regex_search(body, std::regex(">ab</w:t></w:r><w:bookmarkStart w:id=\"(\\d+)\" w:name=\"spot\">"
                                                 "</w:bookmarkStart><w:bookmarkEnd w:id=\"\\1\"></w:bookmarkEnd>")))
      << body;
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 1u);
}

// String 1 is used twice and the reserved name once. All three ranges keep their start, but one of
// the equal names and the reserved one must come out changed.
TEST(RangeElements, DuplicateAndReservedNamesAreMadeUnique) {
  BlockBuilder b = Block(u"abcd", {u"same", u"_GoBack"});
  b.Counted(S::kBookmarks, 3, Cat({Range(0, 1, 1), Range(1, 2, 1), Range(2, 3, 2)}));
  const std::string body = BodyOf(b);
  EXPECT_EQ(Count(body, "w:name=\"same\""), 1u) << body;
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 3u) << body;
  EXPECT_EQ(Count(body, "w:name=\"_GoBack\""), 0u) << body;
}

// Without a string the range gets the edGrp attribute for everyone; with one, the string becomes
// the ed attribute. The ranges touch at 2, and each end must carry its own start's id.
TEST(RangeElements, PermissionRanges) {
  BlockBuilder b = Block(u"abcd", {u"ann@example.org"});
  b.Counted(S::kPermissions, 2, Cat({Range(0, 2, 0), Range(2, 4, 1)}));
  const std::string body = BodyOf(b);
  EXPECT_TRUE(std::regex_search(body, std::regex("<w:permStart w:edGrp=\"everyone\" w:id=\"(\\d+)\"></w:permStart>.*"
                                                 ">ab</w:t></w:r><w:permEnd w:id=\"\\1\">")))
      << body;
  EXPECT_TRUE(std::regex_search(body, std::regex("<w:permStart w:ed=\"ann@example.org\" w:id=\"(\\d+)\"></w:permStart>"
                                                 "<w:r>.*>cd</w:t></w:r><w:permEnd w:id=\"\\1\">")))
      << body;
}

// A 47-byte comment range: kind 1032 a comment, 1544 a reply; strings are the block's.
Bytes Comment(std::uint32_t start, std::uint32_t end, bool reply, std::uint16_t author, std::uint16_t text,
              std::uint64_t date = 0) {
  // The 64-bit date is split, the low half at 19 and the high half at 23; the default 0 stands for
  // a comment without a date. Author and text are string indexes.
  Bytes r(47, 0);
  ::test::Put32(r, 0, start);
  ::test::Put32(r, 4, end);
  ::test::Put16(r, 10, reply ? 1544 : 1032);
  ::test::Put16(r, 17, author);
  ::test::Put32(r, 19, static_cast<std::uint32_t>(date));
  ::test::Put32(r, 23, static_cast<std::uint32_t>(date >> 32));
  ::test::Put16(r, 27, text);
  return r;
}

// Returns the whole result, unlike BodyOf, because a comment is spread over several parts: its
// range in the story, its record in comments.xml, the link to its parent in commentsExtended.xml.
ExportResult ExportBlocks(std::vector<Bytes> blocks) {
  StreamSpec s;
  s.blocks = std::move(blocks);
  s.sections.emplace_back();
  ExportResult r = ExportToMemory(s.Build());
  EXPECT_EQ(r.code, 0);
  return r;
}

std::string Flat(std::string xml) {
  xml.erase(std::remove_if(xml.begin(), xml.end(), [](char c) { return c == '\n' || c == '\t'; }), xml.end());
  return xml;
}

// Comment and reply both cover bc, so their starts stand together before that run. After it, each
// end is followed at once by the run with its own reference. The ids captured here then tie the
// two records in comments.xml to their ranges.
TEST(CommentRanges, RangeReferenceAndRecordsWithTheReplyUnderItsComment) {
  BlockBuilder b = Block(u"abcd", {u"ann", u"look here", u"agreed", u"bob"});
  // 2024-01-01T00:00:00Z as a FILETIME.
  b.Counted(S::kCommentRanges, 2, Cat({Comment(1, 3, false, 1, 2, 133485408000000000ull), Comment(1, 3, true, 4, 3)}));
  const ExportResult r = ExportBlocks({b.Build()});
  const std::string body = Flat(r.Part("word/document.xml"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      body, m,
      std::regex(">a</w:t></w:r><w:commentRangeStart w:id=\"(\\d+)\"></w:commentRangeStart><w:commentRangeStart "
                 "w:id=\"(\\d+)\"></w:commentRangeStart><w:r>.*>bc</w:t></w:r><w:commentRangeEnd w:id=\"\\1\">"
                 "</w:commentRangeEnd><w:r><w:commentReference w:id=\"\\1\"></w:commentReference></w:r>"
                 "<w:commentRangeEnd w:id=\"\\2\"></w:commentRangeEnd><w:r><w:commentReference w:id=\"\\2\">")))
      << body;
  // Two ranges over the same text close in the order they opened: comment ranges need not nest.
  const std::string first = m[1], second = m[2];
  const std::string comments = Flat(r.Part("word/comments.xml"));
  EXPECT_TRUE(std::regex_search(comments, std::regex("w:author=\"ann\" w:date=\"[^\"]+\" w:id=\"" + first + "\"")))
      << comments;
  EXPECT_NE(r.Part("word/commentsExtensible.xml").find("w16cex:dateUtc=\"2024-01-01T00:00:00Z\""), std::string::npos);
  // The reply's date is 0, so no date attribute may stand between author and id.
  EXPECT_NE(comments.find("w:author=\"bob\" w:id=\"" + second + "\""), std::string::npos) << comments;
  EXPECT_NE(comments.find(">look here<"), std::string::npos);
  EXPECT_NE(comments.find(">agreed<"), std::string::npos);
  const std::string ex = Flat(r.Part("word/commentsExtended.xml"));
  EXPECT_NE(ex.find("w15:paraId=\"00000002\" w15:paraIdParent=\"00000001\""), std::string::npos) << ex;
  EXPECT_NE(r.Part("word/_rels/document.xml.rels").find("comments.xml"), std::string::npos);
}

// The orphan has a comment before it in the story, but in the previous block, so it must come out
// without a parent. The answer follows second within its own block and gets paragraph 3. Parent 1
// would appear if the search reached back over the block's start.
TEST(CommentRanges, ReplyTakesOnlyAnEarlierCommentOfItsOwnBlock) {
  BlockBuilder one = Block(u"ab", {u"ann", u"first"});
  one.Counted(S::kCommentRanges, 1, Comment(0, 1, false, 1, 2));
  // The reply comes before the block's comment: it has no parent here.
  BlockBuilder two = Block(u"cd", {u"ann", u"orphan", u"second", u"answer"});
  two.Counted(S::kCommentRanges, 3, Cat({Comment(0, 1, true, 1, 2), Comment(0, 2, false, 1, 3), Comment(0, 2, true, 1, 4)}));
  const ExportResult r = ExportBlocks({one.Build(), two.Build()});
  const std::string ex = Flat(r.Part("word/commentsExtended.xml"));
  // Paragraph ids follow the records: first 1, orphan 2, second 3, answer 4.
  EXPECT_NE(ex.find("w15:done=\"0\" w15:paraId=\"00000002\"></"), std::string::npos) << ex;
  EXPECT_NE(ex.find("w15:paraId=\"00000004\" w15:paraIdParent=\"00000003\""), std::string::npos) << ex;
  EXPECT_EQ(ex.find("w15:paraIdParent=\"00000001\""), std::string::npos) << ex;
}

// At one position the marker order puts ends before starts, so a comment from 2 to 2 is the case
// where its end could come out first. The regex demands start, end and reference in that order,
// after ab.
TEST(CommentRanges, PointCommentStartsBeforeItEnds) {
  BlockBuilder b = Block(u"abcd", {u"", u"here"});
  // No author; the positions beyond the text are held to it.
  b.Counted(S::kCommentRanges, 2, Cat({Comment(2, 2, false, 1, 2), Comment(9, 12, false, 0, 2)}));
  const ExportResult r = ExportBlocks({b.Build()});
  const std::string body = Flat(r.Part("word/document.xml"));
  EXPECT_TRUE(std::regex_search(body, std::regex(">ab</w:t></w:r><w:commentRangeStart w:id=\"(\\d+)\"></w:commentRangeStart>"
                                                 "<w:commentRangeEnd w:id=\"\\1\"></w:commentRangeEnd><w:r>"
                                                 "<w:commentReference w:id=\"\\1\">")))
      << body;
  const std::string comments = Flat(r.Part("word/comments.xml"));
  EXPECT_NE(comments.find("w:author=\"Unknown\""), std::string::npos) << comments;
  // Both comments have their range and reference.
  std::size_t refs = 0;
  for (std::size_t at = body.find("<w:commentReference"); at != std::string::npos; at = body.find("<w:commentReference", at + 1))
    ++refs;
  EXPECT_EQ(refs, 2u) << body;
}

// Range and reference belong to the header's story and must not show in the body, while the
// comment's text goes into comments.xml like that of any body comment.
TEST(CommentRanges, CommentInAHeaderIsWrittenThereAndListed) {
  BlockBuilder header = Block(u"top", {u"ann", u"in the header"});
  header.Counted(S::kCommentRanges, 1, Comment(0, 3, false, 1, 2));
  StreamSpec s;
  s.blocks = {Block(u"body", {}).Build()};
  s.sections.emplace_back();
  s.sections[0].blocks[1] = header.Build();  // the default header
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  std::string headerXml;
  for (const auto& [name, content] : r.parts)
    if (name.rfind("word/header", 0) == 0) headerXml += content;
  EXPECT_NE(headerXml.find("<w:commentReference"), std::string::npos) << headerXml;
  EXPECT_EQ(r.Part("word/document.xml").find("<w:commentRangeStart"), std::string::npos);
  EXPECT_NE(r.Part("word/comments.xml").find(">in the header<"), std::string::npos);
}

// Without comments the parts must be absent from the package, not just empty.
TEST(CommentRanges, NoCommentsNoParts) {
  const ExportResult r = ExportBlocks({Block(u"ab", {}).Build()});
  EXPECT_EQ(r.parts.count("word/comments.xml"), 0u);
  EXPECT_EQ(r.parts.count("word/commentsExtended.xml"), 0u);
}

// A heading's bookmark keeps its number only where the story has a table of contents.
// The same for a heading's named position (a bookmark without extent).
TEST(RangeElements, HeadingBookmarkOnlyWithATableOfContents) {
  // With a table, TOC_131075 comes out as _Toc131075, for a range and for a point alike; the raw
  // name may not reach the body in any of the four cases.
  for (const bool point : {false, true})
    for (const bool toc : {false, true}) {
      BlockBuilder b = Block(u"abcd", {u"TOC_131075"});
      if (point) b.Counted(S::kNamedPositions, 1, NamedPosition(2, 1));
      else b.Counted(S::kBookmarks, 1, Range(0, 2, 1));
      // The record is all zeros, so its presence alone lets the bookmark through, whatever range
      // or levels it holds.
      if (toc) b.Counted(S::kTocRanges, 1, Bytes(49, 0));
      const std::string body = BodyOf(b);
      EXPECT_EQ(Count(body, "w:name=\"_Toc131075\""), toc ? 1u : 0u) << point << body;
      EXPECT_EQ(Count(body, "TOC_131075"), 0u) << point << body;
    }
}

// A table-of-contents record: range, table id, levels 1 to 3, options.
Bytes TocRecord(std::uint32_t first, std::uint32_t last, std::uint16_t id, std::uint8_t from = 1, std::uint8_t to = 3) {
  Bytes r(49, 0);
  ::test::Put32(r, 0, first);
  ::test::Put32(r, 4, last);
  ::test::Put16(r, 21, id);
  r[23] = from;
  r[24] = to;
  ::test::Put16(r, 25, 1 | 2 | 4);
  return r;
}

// A table over two blocks is one control and one field, ended in the second block; records
// without levels or with a range running backwards or past the block write none.
TEST(TableOfContents, ControlAndFieldPerTable) {
  // The first block always has table 7, and its terminator's paragraph goes on in the second
  // block. Only the second block's record varies, so the table id is the one difference between
  // the two calls below.
  auto twoBlocks = [](Bytes secondRecord) {
    BlockBuilder first(u"ab");
    first.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 3}}));
    first.Fixed(S::kParaRuns, 2, Cat({::test::ParaRun(1, 1, 2), ::test::ParaRun(1, 3, 3)}));
    first.Counted(S::kTocRanges, 1, TocRecord(0, 2, 7));
    BlockBuilder second = Block(u"cd", {});
    second.Counted(S::kTocRanges, 1, secondRecord);
    return BodyOf({first.Build(), second.Build()});
  };
  const std::string spread = twoBlocks(TocRecord(0, 1, 7));
  EXPECT_EQ(Count(spread, "<w:sdt>"), 1u) << spread;
  EXPECT_EQ(Count(spread, "<w:docPartGallery w:val=\"Table of Contents\">"), 1u) << spread;
  EXPECT_EQ(Count(spread, " TOC \\o \"1-3\" \\h \\z \\u </w:instrText>"), 1u) << spread;
  EXPECT_EQ(Count(spread, "w:fldCharType=\"end\""), 1u) << spread;
  // The second record ends at 1, which puts the field's end between c and d. The control holds
  // whole paragraphs, so d, in the same paragraph as c, is still inside it.
  EXPECT_LT(spread.find(">c</w:t>"), spread.find("w:fldCharType=\"end\"")) << "the field ends in the second block";
  EXPECT_LT(spread.find("w:fldCharType=\"end\""), spread.find(">d</w:t>")) << spread;
  EXPECT_LT(spread.find(">d</w:t>"), spread.find("</w:sdtContent>")) << spread;
  // Another table id in the second block is a table of its own.
  EXPECT_EQ(Count(twoBlocks(TocRecord(0, 1, 8)), "<w:sdt>"), 2u);
  // Each row departs in one respect from a valid record such as TocRecord(0, 1, 1), with levels 1
  // to 3 and a forward range inside the block, so a failure points to the rule its text names.
  const std::pair<const char*, Bytes> dropped[] = {
      {"levels 5 to 3", TocRecord(0, 1, 1, 5, 3)},
      {"level 0", TocRecord(0, 1, 1, 0, 3)},
      {"first after last", TocRecord(2, 1, 1)},
      {"last past the block", TocRecord(0, 9, 1)},
  };
  for (const auto& [what, record] : dropped) {
    BlockBuilder b = Block(u"abcd", {});
    b.Counted(S::kTocRanges, 1, record);
    const std::string body = BodyOf(b);
    EXPECT_EQ(Count(body, "<w:sdt"), 0u) << what << body;
    EXPECT_EQ(Count(body, "<w:fldChar"), 0u) << what << body;
    // Dropping the record costs no text: the characters are still written, and in one run.
    EXPECT_NE(body.find(">abcd</w:t>"), std::string::npos) << what << body;
  }
}

// A header's table-of-contents records write no markup there, nor in the body.
TEST(TableOfContents, NoneInAHeader) {
  // A TOC name together with a table record would give a _Toc bookmark in the body. The block has
  // both, so finding no _Toc name shows that the header is treated differently.
  BlockBuilder header = Block(u"top", {u"TOC_65537"});
  header.Counted(S::kTocRanges, 1, TocRecord(0, 3, 1));
  header.Counted(S::kBookmarks, 1, Range(0, 2, 1));
  StreamSpec s;
  s.blocks = {Block(u"body", {}).Build()};
  s.sections.emplace_back();
  s.sections[0].blocks[1] = header.Build();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  for (const auto& [name, content] : r.parts) {
    if (name.rfind("word/header", 0) != 0 && name != "word/document.xml") continue;
    EXPECT_EQ(Count(content, "<w:sdt"), 0u) << name << content;
    EXPECT_EQ(Count(content, "<w:fldChar"), 0u) << name << content;
    EXPECT_EQ(Count(content, "_Toc"), 0u) << name << content;
  }
}

// Ids must differ over the whole package. A bookmark, a permission range and an insertion in the
// body plus a bookmark in the header would collide if ids were counted anew for each story or each
// kind of element.
TEST(RangeElements, IdsAreUniqueAcrossStoriesAndMarks) {
  StreamSpec s;
  BlockBuilder body = Block(u"abcd", {u"one", u"Ann"});
  body.Counted(S::kBookmarks, 1, Range(0, 2, 1));
  body.Counted(S::kPermissions, 1, Range(1, 3, 2));
  Bytes revision(45, 0);
  ::test::Put32(revision, 4, 2);
  ::test::Put16(revision, 27, 0x1000);
  body.Counted(S::kRevisions, 1, revision);
  s.blocks.push_back(body.Build());
  s.sections.emplace_back();
  BlockBuilder header = Block(u"head", {u"one"});
  header.Counted(S::kBookmarks, 1, Range(0, 2, 1));
  s.sections[0].blocks[1] = header.Build();
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  std::vector<std::string> ids;
  // End elements are left out because they repeat their start's id and would look like duplicates.
  // Excluding the closing bracket keeps the match within one tag.
  static const std::regex kId("<w:(bookmarkStart|permStart|ins) [^>]*w:id=\"(\\d+)\"");
  for (const auto& [name, xml] : r.parts)
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kId); it != std::sregex_iterator(); ++it)
      ids.push_back((*it)[2]);
  // Sorting brings equal ids together, which adjacent_find needs as it compares neighbours only.
  std::sort(ids.begin(), ids.end());
  // Two bookmarks, a permission range and the insertion (one mark per run it holds).
  EXPECT_GE(ids.size(), 4u);
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids repeat";
  // The headers are written first: the body's bookmark of the same name is made unique.
  std::string headers;
  for (const auto& [name, xml] : r.parts)
    if (name.rfind("word/header", 0) == 0) headers += xml;
  EXPECT_EQ(Count(headers, "w:name=\"one\""), 1u);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "w:name=\"one\""), 0u);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:bookmarkStart"), 1u);
}

// Where the reference run of a comment range goes.
class CommentEndTest : public ::testing::Test {
protected:
  // The tree itself serves as the body node: SetElement gives it the body element, and the tests
  // pass m_tree.get() as the parent of paragraphs. Each test gets a fresh one with its fixture.
  std::shared_ptr<CWpxDomTree> m_tree = [] {
    auto tree = CWpxDomTree::Create(nullptr);
    tree->SetElement(CreateRootElement(kEl_body, nullptr, 0, nullptr, 0, {}, nullptr, 0));
    return tree;
  }();
  CWpxDomNode* Add(CWpxDomNode* parent, std::int32_t element) {
    return parent->AddChild(static_cast<std::uint32_t>(element), static_cast<std::uint32_t>(kNs_w), false);
  }
  // The node holds, last, a run with the comment reference.
  static bool HoldsReference(const CWpxDomNode* n) {
    // Null and a node without children give false. The run counts only as the last child, and the
    // reference only as the first child of that run.
    const CWpxDomNode* r = n ? n->LastChild() : nullptr;
    return r && r->ElementIndex() == static_cast<std::uint32_t>(kEl_r) && r->FirstChild() &&
           r->FirstChild()->ElementIndex() == static_cast<std::uint32_t>(kEl_commentReference);
  }
};

TEST_F(CommentEndTest, InsideAHyperlinkTheRunStaysInIt) {
  CWpxDomNode* p = Add(m_tree.get(), kEl_p);
  CWpxDomNode* link = Add(p, kEl_hyperlink);
  EXPECT_TRUE(WriteCommentRangeEnd(3, link));
  EXPECT_EQ(link->FirstChild()->ElementIndex(), static_cast<std::uint32_t>(kEl_commentRangeEnd));
  EXPECT_TRUE(HoldsReference(link));
  EXPECT_FALSE(HoldsReference(p));
}

// A body can't hold a run directly, so the two elements part: the range end is appended to the
// body, and the run goes into the paragraph before it, the second of the two.
TEST_F(CommentEndTest, BetweenParagraphsTheLastParagraphTakesIt) {
  Add(m_tree.get(), kEl_p);
  CWpxDomNode* last = Add(m_tree.get(), kEl_p);
  EXPECT_TRUE(WriteCommentRangeEnd(1, m_tree.get()));
  EXPECT_TRUE(HoldsReference(last));
  EXPECT_EQ(m_tree->LastChild()->ElementIndex(), static_cast<std::uint32_t>(kEl_commentRangeEnd));
}

// The control is a child of the body, so its content is block level and may not take the run,
// which goes to the paragraph before the control.
TEST_F(CommentEndTest, BlockLevelContentControlIsPassedThrough) {
  CWpxDomNode* before = Add(m_tree.get(), kEl_p);
  CWpxDomNode* content = Add(Add(m_tree.get(), kEl_sdt), kEl_sdtContent);
  EXPECT_TRUE(WriteCommentRangeEnd(1, content));
  EXPECT_FALSE(HoldsReference(content)) << "no run straight into a block-level control";
  EXPECT_TRUE(HoldsReference(before));
}

// The same two elements as in the test before, but inside a paragraph: where the control stands
// decides, not what it is.
TEST_F(CommentEndTest, RunLevelContentControlHoldsTheRun) {
  CWpxDomNode* p = Add(m_tree.get(), kEl_p);
  CWpxDomNode* content = Add(Add(p, kEl_sdt), kEl_sdtContent);
  EXPECT_TRUE(WriteCommentRangeEnd(1, content));
  EXPECT_TRUE(HoldsReference(content));
}

// With no parent, or a body that has no paragraph, the reference has no place to go, and the call
// reports it by returning false.
TEST_F(CommentEndTest, NowhereForTheRun) {
  EXPECT_FALSE(WriteCommentRangeEnd(1, nullptr));
  EXPECT_FALSE(WriteCommentRangeEnd(1, m_tree.get()));
}

}  // namespace
}  // namespace ql::test

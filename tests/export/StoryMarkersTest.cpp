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

std::vector<OrderCase> OrderCases() {
  using M = StoryMarker;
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

TEST(MarkerOrder, TheLaterStartedEndIsFirstWhicheverIsInsertedFirst) {
  CWpxExporter exporter;
  StoryMarkerSet set(exporter);
  set.Insert(Marker(StoryMarker::kBookmarkEnd, 5, 2));
  set.Insert(Marker(StoryMarker::kBookmarkEnd, 5, 1));
  ASSERT_EQ(set.List().size(), 2u);
  EXPECT_EQ(set.List()[0].key, 2u);
}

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

TEST(MarkerDue, EmptyListIsNeverDue) {
  CWpxExporter exporter;
  StoryMarkerSet set(exporter);
  set.m_position = 100;
  EXPECT_FALSE(set.IsDueEnd());
  EXPECT_FALSE(set.IsDueStart());
  EXPECT_FALSE(set.IsDueBefore());
}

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
  Bytes r(37, 0);
  ::test::Put32(r, 0, start);
  ::test::Put32(r, 4, end);
  ::test::Put16(r, 19, name);
  return r;
}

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

BlockBuilder Block(const std::u16string& text, std::initializer_list<std::u16string> strings) {
  BlockBuilder b(text);
  b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}));
  if (strings.size() != 0) b.Counted(S::kStrings, static_cast<std::uint32_t>(strings.size()), Strings(strings));
  return b;
}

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

TEST(RangeElements, BookmarkStandsAroundItsText) {
  BlockBuilder b = Block(u"abcd", {u"here"});
  b.Counted(S::kBookmarks, 1, Range(1, 3, 1));
  const std::string body = BodyOf(b);
  const std::regex expected(
      ">a</w:t></w:r><w:bookmarkStart w:id=\"(\\d+)\" w:name=\"here\"></w:bookmarkStart><w:r>.*>bc</w:t></w:r>"
      "<w:bookmarkEnd w:id=\"\\1\"></w:bookmarkEnd><w:r>.*>d</w:t>");
  EXPECT_TRUE(std::regex_search(body, expected)) << body;
}

TEST(RangeElements, BookmarkEndingWhereAnotherStartsClosesFirst) {
  BlockBuilder b = Block(u"abcd", {u"one", u"two"});
  b.Counted(S::kBookmarks, 2, Cat({Range(1, 2, 2), Range(0, 1, 1)}));
  const std::string body = BodyOf(b);
  const std::size_t end = body.find("<w:bookmarkEnd"), second = body.find("w:name=\"two\"");
  ASSERT_NE(second, std::string::npos) << body;
  EXPECT_LT(end, second) << body;
  EXPECT_LT(body.find("w:name=\"one\""), end);
}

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

TEST(RangeElements, BookmarkWithoutANameWritesOnlyItsEnd) {
  BlockBuilder b = Block(u"abcd", {u"x"});
  b.Counted(S::kBookmarks, 1, Range(1, 2, 0));
  const std::string body = BodyOf(b);
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 0u) << body;
  EXPECT_EQ(Count(body, "<w:bookmarkEnd"), 1u) << body;
}

TEST(RangeElements, NamedPositionIsAnEmptyBookmarkWrittenOnce) {
  BlockBuilder b = Block(u"abcd", {u"spot"});
  b.Counted(S::kNamedPositions, 2, Cat({NamedPosition(2, 1), NamedPosition(3, 1)}));
  const std::string body = BodyOf(b);
  EXPECT_TRUE(std::regex_search(body, std::regex(">ab</w:t></w:r><w:bookmarkStart w:id=\"(\\d+)\" w:name=\"spot\">"
                                                 "</w:bookmarkStart><w:bookmarkEnd w:id=\"\\1\"></w:bookmarkEnd>")))
      << body;
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 1u);
}

TEST(RangeElements, DuplicateAndReservedNamesAreMadeUnique) {
  BlockBuilder b = Block(u"abcd", {u"same", u"_GoBack"});
  b.Counted(S::kBookmarks, 3, Cat({Range(0, 1, 1), Range(1, 2, 1), Range(2, 3, 2)}));
  const std::string body = BodyOf(b);
  EXPECT_EQ(Count(body, "w:name=\"same\""), 1u) << body;
  EXPECT_EQ(Count(body, "<w:bookmarkStart"), 3u) << body;
  EXPECT_EQ(Count(body, "w:name=\"_GoBack\""), 0u) << body;
}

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

// A heading's bookmark keeps its number only where the story has a table of contents.
TEST(RangeElements, HeadingBookmarkOnlyWithATableOfContents) {
  for (const bool toc : {false, true}) {
    BlockBuilder b = Block(u"abcd", {u"TOC_131075"});
    b.Counted(S::kBookmarks, 1, Range(0, 2, 1));
    if (toc) b.Counted(S::kTocRanges, 1, Bytes(49, 0));
    const std::string body = BodyOf(b);
    EXPECT_EQ(Count(body, "w:name=\"_Toc131075\""), toc ? 1u : 0u) << body;
    EXPECT_EQ(Count(body, "TOC_131075"), 0u) << body;
  }
}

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
  static const std::regex kId("<w:(bookmarkStart|permStart|ins) [^>]*w:id=\"(\\d+)\"");
  for (const auto& [name, xml] : r.parts)
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), kId); it != std::sregex_iterator(); ++it)
      ids.push_back((*it)[2]);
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

TEST_F(CommentEndTest, BetweenParagraphsTheLastParagraphTakesIt) {
  Add(m_tree.get(), kEl_p);
  CWpxDomNode* last = Add(m_tree.get(), kEl_p);
  EXPECT_TRUE(WriteCommentRangeEnd(1, m_tree.get()));
  EXPECT_TRUE(HoldsReference(last));
  EXPECT_EQ(m_tree->LastChild()->ElementIndex(), static_cast<std::uint32_t>(kEl_commentRangeEnd));
}

TEST_F(CommentEndTest, BlockLevelContentControlIsPassedThrough) {
  CWpxDomNode* before = Add(m_tree.get(), kEl_p);
  CWpxDomNode* content = Add(Add(m_tree.get(), kEl_sdt), kEl_sdtContent);
  EXPECT_TRUE(WriteCommentRangeEnd(1, content));
  EXPECT_FALSE(HoldsReference(content)) << "no run straight into a block-level control";
  EXPECT_TRUE(HoldsReference(before));
}

TEST_F(CommentEndTest, RunLevelContentControlHoldsTheRun) {
  CWpxDomNode* p = Add(m_tree.get(), kEl_p);
  CWpxDomNode* content = Add(Add(p, kEl_sdt), kEl_sdtContent);
  EXPECT_TRUE(WriteCommentRangeEnd(1, content));
  EXPECT_TRUE(HoldsReference(content));
}

TEST_F(CommentEndTest, NowhereForTheRun) {
  EXPECT_FALSE(WriteCommentRangeEnd(1, nullptr));
  EXPECT_FALSE(WriteCommentRangeEnd(1, m_tree.get()));
}

}  // namespace
}  // namespace ql::test

// BookmarkMarksTest.cpp - bookmark starts into named ranges: names kept, cut or dropped, ids
// taken once, the cell they stand in, and what the end-of-story pass makes of them by default
// and when the host asks for ranges; and the table-of-contents renames of entry bookmarks.
#include "import/core/BookmarkMarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "frame/HostParameterBlock.h"
#include "hostdoc/CStory.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentPass.h"
#include "import/core/ImportEntry.h"
#include "import/core/Stories.h"

namespace ql {
namespace {

// Small markup builders make WordprocessingML fragments, and Walked sends each through
// StoryBlockChildHandler into an importer whose story then holds the recorded ranges. Most tests
// read m_namedRanges straight after the walk; those about the final form call ConvertBookmarks
// first and then read m_namedRanges or m_rangeRecords. Ranges and records carry name ids, not
// text, so names are looked up with AtomById in the bookmark name table. The last part builds
// whole packages, runs ImportPackage and reads the named positions back from the host stream.
std::string Start(const std::string& id, const std::string& name, const std::string& more = "") {
  return "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + name + "\"" + more + "/>";
}
std::string End(const std::string& id) { return "<w:bookmarkEnd w:id=\"" + id + "\"/>"; }
std::string Text(const std::string& text) { return "<w:r><w:t>" + text + "</w:t></w:r>"; }

// The fragment walked into a fresh story of the kind, with the options.
struct Walked {
  // The story must exist before the walk because the handler fills importer.m_story. The options
  // are set before it too, so the walk and a later ConvertBookmarks see the same value.
  Walked(const std::string& paragraphContent, std::int32_t kind = 0, std::uint32_t options = 0) {
    NewStory(importer);
    importer.m_options = options;
    test::HandlerWalk walk(test::Fragment("<w:p>" + paragraphContent + "</w:p>"));
    walk.Walk(importer, StoryBlockChildHandler, kind);
  }
  // Refers to the live list in the story, so a call to ConvertBookmarks changes what is seen
  // through it.
  std::vector<NamedRange>& Ranges() { return importer.m_story->m_namedRanges; }
  // A range holds its name as an id, which has meaning only in this importer's own name table.
  std::u16string Name(const NamedRange& r) {
    std::u16string s;
    AtomById(importer.m_bookmarkNames.Strings(), r.name, &s);
    return s;
  }
  CWpxImporter importer;
};

// No row of the table below has an end element, so a recorded range is still open and still a
// point.
constexpr std::uint32_t kOpenPoint = NamedRange::kOpen | NamedRange::kPoint;

// One bookmark start and the single range it should leave; the markup is walked after two
// characters of text.
struct StartCase {
  const char* label;
  std::string markup;
  std::int32_t storyKind;
  std::uint32_t flags;  // of the one range recorded; 0: none recorded
  std::uint32_t prefixLength;
};

// The generated prefix counts only with digits between its underscores: "qmbm_12_" is 5 + 2 + 1 =
// 8 characters, while "qmbm__" gives 0. A dropped name is still recorded, flagged kReserved, so
// that its id stays taken. A _Toc name waits for a rename in story kind 0 but is reserved in kind
// 2. A start with no id, an unreadable id or an empty name records nothing.
const StartCase kStarts[] = {
    {"Plain", Start("1", "Intro"), 0, kOpenPoint, 0},
    {"GeneratedPrefixIsCut", Start("3", "qmbm_12_Intro"), 0, kOpenPoint, 8},
    {"PrefixWithoutDigitsStays", Start("3", "qmbm__Intro"), 0, kOpenPoint, 0},
    {"GoBackIsDropped", Start("1", "_GoBack"), 0, kOpenPoint | NamedRange::kReserved, 0},
    {"OleLinkIsDropped", Start("1", "OLE_LINK4"), 0, kOpenPoint | NamedRange::kReserved, 0},
    {"TocWaitsInTheBody", Start("1", "_Toc123"), 0, kOpenPoint | NamedRange::kTocWaiting, 0},
    {"TocIsDroppedInAHeader", Start("1", "_Toc123"), 2, kOpenPoint | NamedRange::kReserved, 0},
    {"ColumnsAreNoted", Start("1", "c", " w:colFirst=\"0\" w:colLast=\"2\""), 0,
     kOpenPoint | NamedRange::kFirstColumn | NamedRange::kLastColumn, 0},
    {"UnreadableColumnIsNotNoted", Start("1", "c", " w:colFirst=\"x\""), 0, kOpenPoint, 0},
    {"NoId", "<w:bookmarkStart w:name=\"a\"/>", 0, 0, 0},
    {"UnreadableId", Start("one", "a"), 0, 0, 0},
    {"EmptyName", Start("1", ""), 0, 0, 0},
};

class BookmarkStartTest : public ::testing::TestWithParam<StartCase> {};
TEST_P(BookmarkStartTest, RecordsTheRange) {
  const StartCase& c = GetParam();
  Walked w(Text("ab") + c.markup, c.storyKind);
  // Zero can stand for "no range" because every row that records one expects at least kOpenPoint.
  if (c.flags == 0) {
    EXPECT_TRUE(w.Ranges().empty());
    return;
  }
  // Stops the test here when nothing was recorded, before the list is indexed.
  ASSERT_EQ(w.Ranges().size(), 1u);
  const NamedRange& r = w.Ranges()[0];
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.prefixLength, c.prefixLength);
  // The text "ab" fills positions 0 and 1, so the bookmark starts at 2; its end stays 0 because no
  // end element was walked.
  EXPECT_EQ(r.start, 2u);
  EXPECT_EQ(r.end, 0u);
}
INSTANTIATE_TEST_SUITE_P(Rows, BookmarkStartTest, ::testing::ValuesIn(kStarts),
                         [](const auto& i) { return std::string(i.param.label); });

// Five starts give four ranges: "other" reuses id 1 and is skipped, although the first holder of
// that id is a reserved name. The ranges left are therefore those of ids 1, 2, 3 and 4.
TEST(BookmarkStart, AnIdIsTakenOnceAndEveryOccurrenceOfANameIsJudged) {
  Walked w(Start("1", "_GoBack") + Start("1", "other") + Start("2", "_GoBack") + Start("3", "qmbm_5_x") +
           Start("4", "qmbm_5_x"));
  auto& r = w.Ranges();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].id, 1u);
  EXPECT_EQ(w.Name(r[0]), u"_GoBack");
  // A name seen before is as reserved, and its prefix as generated, as the first time.
  EXPECT_TRUE(r[1].flags & NamedRange::kReserved);
  // "qmbm_5_" is seven characters: five, one digit and the closing underscore.
  EXPECT_EQ(r[2].prefixLength, 7u);
  EXPECT_EQ(r[3].prefixLength, 7u);
  // Equal names share one id in the name table, so the ids can be compared without looking up the
  // text.
  EXPECT_EQ(r[2].name, r[3].name);
}

// The table state is set up by hand rather than walked from table markup: one table at depth 1,
// whose last row has three cells. The two starts share a name but not an id, so both are recorded,
// and each must carry the cell.
TEST(BookmarkStart, InsideACellTheRangeKeepsTheCellEvenForARepeatedName) {
  CWpxImporter importer;
  NewStory(importer);
  auto table = std::make_shared<CTable>();
  table->m_flags = 0x40;
  table->m_rows.resize(2);
  table->m_rows[1].cells.resize(3);
  // The left value 4 differs from the cell's index 2, so the checks below can tell kColumn from
  // kCell.
  table->m_rows[1].cells[2].SetLeft(4);
  TableContext& tables = importer.m_story->m_tables;
  // root shares ownership of the table, while current is a plain pointer to the same object and
  // relies on root to keep it alive.
  tables.root = table;
  tables.current = table.get();
  tables.depth = 1;
  test::HandlerWalk walk(test::Fragment("<w:p>" + Start("1", "a") + Start("2", "a") + "</w:p>"));
  walk.Walk(importer, StoryBlockChildHandler, 0);
  // Leaves the table again before the checks. The ranges still give the right cell afterwards
  // because each holds its own copy of the values.
  tables.current = nullptr;
  tables.depth = 0;
  const auto& r = importer.m_story->m_namedRanges;
  ASSERT_EQ(r.size(), 2u);
  for (const NamedRange& range : r) {
    EXPECT_EQ(le::U32(range.cellContext, bookmarkcell::kDepth), 1u);
    EXPECT_EQ(le::U32(range.cellContext, bookmarkcell::kRow), 1u);
    EXPECT_EQ(le::U32(range.cellContext, bookmarkcell::kCell), 2u);
    EXPECT_EQ(le::U32(range.cellContext, bookmarkcell::kColumn), 4u);
    EXPECT_EQ(le::U32(range.cellContext, bookmarkcell::kFlags), 0x40u);
  }
  // Outside a table the cell data stays all zero.
  Walked outside(Start("1", "a"));
  EXPECT_EQ(outside.Ranges().at(0).cellContext, decltype(NamedRange::cellContext){});
}

// By default a bookmark reaches the host as a named position at its start; with the host
// option it becomes a range record over its characters.
TEST(BookmarkStart, NamedPositionByDefaultRangeRecordOnRequest) {
  for (const std::uint32_t options : {0u, params::kOptNoBookmarkFlag}) {
    // "x" is position 0, "abc" covers 1 to 4 and "d" covers 4 to 5, with ends exclusive.
    Walked w(Text("x") + Start("1", "abc") + Text("abc") + End("1") + Start("2", "qmbm_12_Intro") + Text("d") + End("2"),
             0, options);
    CStory& story = *w.importer.m_story;
    story.ConvertBookmarks();
    std::u16string first, second;
    if (options == 0) {
      EXPECT_TRUE(story.m_rangeRecords.empty());
      ASSERT_EQ(story.m_namedRanges.size(), 2u);
      EXPECT_EQ(story.m_namedRanges[0].start, 1u);
      // The end stays 0 although the bookmark closes at 4: a named position keeps only its start.
      EXPECT_EQ(story.m_namedRanges[0].end, 0u);
      AtomById(story.m_bookmarkNames->Strings(), story.m_namedRanges[0].name, &first);
      AtomById(story.m_bookmarkNames->Strings(), story.m_namedRanges[1].name, &second);
    } else {
      ASSERT_EQ(story.m_rangeRecords.size(), 2u);
      EXPECT_EQ(story.m_rangeRecords[0].start, 1u);
      EXPECT_EQ(story.m_rangeRecords[0].end, 4u);
      EXPECT_EQ(story.m_rangeRecords[1].start, 4u);
      EXPECT_EQ(story.m_rangeRecords[1].end, 5u);
      AtomById(story.m_bookmarkNames->Strings(), story.m_rangeRecords[0].nameId, &first);
      AtomById(story.m_bookmarkNames->Strings(), story.m_rangeRecords[1].nameId, &second);
    }
    // Both forms must give the same names, with the "qmbm_12_" prefix gone from the second. The
    // option value in the message tells which pass of the loop failed.
    EXPECT_EQ(first, u"abc") << options;
    EXPECT_EQ(second, u"Intro") << options;
  }
}

// The first two bookmarks have both a start and an end, so only their names keep them from
// becoming range records: one is reserved, and no table-of-contents entry renamed the other. "k"
// has an allowed name but no end.
TEST(BookmarkStart, ReservedAndUnrenamedTocBookmarksLeaveNothing) {
  Walked w(Start("1", "_GoBack") + Text("a") + End("1") + Start("2", "_Toc9") + Text("b") + End("2") + Start("3", "k"),
           0, params::kOptNoBookmarkFlag);
  CStory& story = *w.importer.m_story;
  story.ConvertBookmarks();
  EXPECT_TRUE(story.m_rangeRecords.empty());
  ASSERT_EQ(story.m_namedRanges.size(), 1u);  // the unended one stays a position
  std::u16string name;
  AtomById(story.m_bookmarkNames->Strings(), story.m_namedRanges[0].name, &name);
  EXPECT_EQ(name, u"k");
}

// --- Whole imports ----------------------------------------------------------------------------

// The named positions of the body's blocks, by name.
std::vector<std::u16string> BodyPositionNames(const std::string& body) {
  test::PackageBuilder p;
  p.body = body;
  test::HostBlock block(p.Build());
  std::uint64_t slot = 1800;
  // A plain EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0), 0);
  std::vector<std::uint8_t> stream = test::TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view, TextBlockView::kCollectStrings);
  std::vector<std::u16string> names;
  for (const auto& b : view.blocks.Views()) {
    const auto positions = b->Records(BlockSection::kNamedPositions);
    // Each record is 32 bytes with the 16-bit id of its name at byte 14; the bound keeps a short
    // tail from being read.
    for (std::size_t at = 0; at + 32 <= positions.size(); at += 32) {
      std::u16string name;
      b->GetString(le::U16(positions, at + 14), &name);
      names.push_back(name);
    }
  }
  // Sorted so that expected lists don't depend on the order of blocks or positions.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Para(const std::string& content) { return "<w:p>" + content + "</w:p>"; }
std::string Link(const std::string& anchor, const std::string& text) {
  return "<w:hyperlink w:anchor=\"" + anchor + "\">" + Text(text) + "</w:hyperlink>";
}
// A table of contents with one entry a paragraph.
std::string Toc(const std::vector<std::string>& entries) {
  // The field opens before the first entry and closes after the last, so it spans all the
  // paragraphs; a single entry holds both ends in one paragraph.
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string p;
    if (i == 0)
      p = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">TOC \\h"
          "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    p += entries[i];
    if (i + 1 == entries.size()) p += "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    out += Para(p);
  }
  return out;
}

// _Toc7 is met before the link that names it and must wait for its new name, while _Toc1 and _Toc2
// are met after theirs.
TEST(BookmarkImport, TocEntryBookmarksTakeTheHostNameWhicheverComesFirst) {
  // The headings after the table (the usual order), and one before it.
  const std::string before = Para(Start("7", "_Toc7") + Text("Zero") + End("7"));
  const std::string after = Para(Start("1", "_Toc1") + Text("One") + End("1")) +
                            Para(Start("2", "_Toc2") + Text("Two") + End("2")) +
                            Para(Start("3", "_Toc3") + Text("Unlisted") + End("3")) +
                            Para(Start("4", "_GoBack") + Start("5", "Plain") + Text("x") + End("5") + End("4"));
  const auto names = BodyPositionNames(before + Toc({Link("_Toc7", "Zero"), Link("_Toc1", "One"), Link("_Toc2", "Two")}) + after);
  // Three links give three host names, numbered from 65537. _Toc3 has no link and disappears, as
  // does _GoBack, while "Plain" passes unchanged.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Plain", u"TOC_65537", u"TOC_65538", u"TOC_65539"}));
}

}  // namespace
}  // namespace ql

// NumberingTest.cpp - the numbering part's tables, level texts and the list parts that
// numbered paragraphs and styles end with: counters, restarts and continued runs.
#include "import/parts/ListLevels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPackage.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"

namespace ql {
namespace {

namespace lp = listpart;

// Builds small numbering parts from XML string helpers, imports them, and checks the tables kept
// in the importer and the list part each body paragraph ends up with. Numbered does the work in
// its constructor: it assembles a package, runs the import, reads the host stream back and fills
// paras. If the stream is empty or holds no block, paras stays empty, so tests that index it
// assert its size first. The level text tests need no package and call AnalyseLevelText directly.
std::string Lvl(int ilvl, const std::string& fmt, const std::string& text, const std::string& extra = "") {
  // The fixed w:start of 1 comes before extra, so a second w:start passed in extra is read later
  // and replaces it.
  return "<w:lvl w:ilvl=\"" + std::to_string(ilvl) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\"" + fmt +
         "\"/><w:lvlText w:val=\"" + text + "\"/>" + extra + "</w:lvl>";
}
std::string Abstract(int id, const std::string& levels, const std::string& head = "") {
  return "<w:abstractNum w:abstractNumId=\"" + std::to_string(id) + "\">" + head + levels + "</w:abstractNum>";
}
std::string Num(int id, int abstractId, const std::string& overrides = "") {
  return "<w:num w:numId=\"" + std::to_string(id) + "\"><w:abstractNumId w:val=\"" + std::to_string(abstractId) +
         "\"/>" + overrides + "</w:num>";
}
std::string Item(int numId, int ilvl, const std::string& text = "x") {
  // The text is pasted in unescaped, so callers must pass text that is already valid XML. The
  // space attribute keeps blanks at its ends.
  return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(ilvl) + "\"/><w:numId w:val=\"" +
         std::to_string(numId) + "\"/></w:numPr></w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// One paragraph of the body as the host reads it back: its text and its list part, with
// the texts its string ids name.
struct Para {
  std::u16string text;
  ListPart part{};
  std::u16string prefix, suffix, bulletFont;
  std::uint16_t Kind() const { return le::U16(part, lp::kKind); }
  std::uint16_t Level() const { return le::U16(part, lp::kLevel); }
  std::uint16_t Number() const { return le::U16(part, lp::kNumber); }
  std::uint8_t Flags() const { return part[lp::kFlags]; }
  char16_t Before() const { return le::U16(part, lp::kBefore); }
  char16_t After() const { return le::U16(part, lp::kAfter); }
  char16_t Bullet() const { return le::U16(part, lp::kBullet); }
};

class Numbered {
public:
  Numbered(const std::string& numbering, const std::string& body, const std::string& fonts = "",
           const std::string& styles = "")
      : m_run(Build(numbering, body, fonts, styles)) {
    HostStreamView view;
    if (m_run.Stream().empty()) return;
    ReadHostStream(m_run.Stream(), &view);
    if (view.blocks.Views().empty()) return;
    // Only the first text block is read, so paragraphs that fell into a later block would be
    // absent from paras.
    const TextBlockView& b = *view.blocks.Views().at(0);
    // The same block is parsed once more with kCollectStrings, because the GetString calls below
    // look up the atoms of the list part in this second view.
    TextBlockView strings;
    strings.Parse(b.Block(), TextBlockView::kCollectStrings);
    const std::u16string text(b.Text());
    const auto runs = b.Records(BlockSection::kParaRuns);
    const auto formats = b.Records(BlockSection::kParaFormatExt);
    // The condition tests for a complete record, so a partial one at the end of the section is not
    // read.
    for (std::size_t i = 0; i + blk::kParaRunSize <= runs.size(); i += blk::kParaRunSize) {
      Para p;
      // A paragraph run names its format by a number that starts at 1, and format records are 32
      // bytes apart: number 1 gives offset 0, number 3 gives offset 64.
      const std::size_t f = (le::U16(runs, i) - 1u) * 32;
      const std::size_t first = le::U16(runs, i + 2), last = le::U16(runs, i + 4);
      // Positions in the run also start at 1, and the character at last is left out. A paragraph
      // "x" with first 1 and last 2 gives one character from offset 0.
      p.text = text.substr(first - 1, last - first);
      // The list part is the first 24 bytes of the 32-byte format record; the other 8 are not
      // needed here.
      std::copy_n(formats.begin() + f, 24, p.part.begin());
      strings.GetString(le::U16(p.part, lp::kPrefixAtom), &p.prefix);
      strings.GetString(le::U16(p.part, lp::kSuffixAtom), &p.suffix);
      strings.GetString(le::U16(p.part, lp::kBulletFont), &p.bulletFont);
      paras.push_back(p);
    }
    // The story's end paragraph is not one of the test's.
    if (paras.size() > 1 && paras.back().text.empty()) paras.pop_back();
  }
  CWpxImporter& Importer() { return m_run.Importer(); }
  const NumberingState& State() { return m_run.Importer().m_numbering; }
  const AbstractList& List(std::size_t i) { return State().abstractLists.at(i); }
  std::vector<std::uint8_t>& Stream() { return m_run.Stream(); }
  // In body order. A lone empty paragraph is kept, so a body of one "<w:p/>" still has an entry.
  std::vector<Para> paras;

private:
  // The numbering part is added in every case, while an empty fonts or styles string means that
  // the package has no such part at all, not an empty one.
  static test::PackageBuilder Build(const std::string& numbering, const std::string& body, const std::string& fonts,
                                    const std::string& styles) {
    test::PackageBuilder p;
    p.body = body;
    p.DocumentPart("numbering", "numbering.xml", "numbering", numbering, "numbering");
    if (!fonts.empty()) p.DocumentPart("fontTable", "fontTable.xml", "fonts", fonts, "fontTable");
    if (!styles.empty()) p.DocumentPart("styles", "styles.xml", "styles", styles, "styles");
    return p;
  }
  // Importer, State, List and Stream hand out references into this run, so they must not be used
  // after the Numbered object is gone.
  test::ImportRun m_run;
};

// Level 1 shows its parent's number through "%1", level 2 shows only its own. Tests rely on this:
// one level with a parent's number is enough to change the flags of level 0 as well.
const std::string kDecimal = Abstract(1, Lvl(0, "decimal", "%1.") + Lvl(1, "decimal", "%1.%2.") +
                                             Lvl(2, "lowerLetter", "%3)"));

// ---------------------------------------------------------------- the numbering part's tables

TEST(NumberingPart, TablesKeepTheFirstOfEachIdAndSortThem) {
  Numbered n(Abstract(3, Lvl(0, "upperRoman", "%1.")) + Abstract(3, Lvl(0, "bullet", "o")) +
                 Abstract(1, Lvl(0, "decimal", "%1")) + Num(2, 3) + Num(2, 1) + Num(0, 1) + "<w:num/>" + Num(1, 1),
             "<w:p/>");
  const NumberingState& s = n.State();
  ASSERT_EQ(s.abstractLists.size(), 2u);
  EXPECT_EQ(s.abstractLists[0].id, 1);
  EXPECT_EQ(s.abstractLists[1].id, 3);
  EXPECT_EQ(s.abstractLists[1].levels[0].numberFormat, ListLevel::kUpperRoman) << "the first abstractNum 3 wins";
  ASSERT_EQ(s.instances.size(), 2u) << "numId 0, a missing numId and a second numId 2 are ignored";
  EXPECT_EQ(s.instances[0].id, 1);
  EXPECT_EQ(s.instances[1].abstractId, 3);
  // The index is a position in the sorted table: list 3 was written first but stands behind list
  // 1.
  EXPECT_EQ(s.instances[1].abstractIndex, 1);
}

TEST(NumberingPart, ListsWithoutLevelsShareTheLevelsOfTheirTemplate) {
  Numbered n(Abstract(1, "", "<w:tmpl w:val=\"0A1B2C3D\"/>") + Abstract(2, Lvl(0, "upperLetter", "%1)"), "<w:tmpl w:val=\"0a1b2c3d\"/>") +
                 Abstract(3, "", "<w:tmpl w:val=\"0A1B2C3D\"/>") + Abstract(4, "") + Abstract(5, Lvl(0, "lowerRoman", "%1")) +
                 Abstract(6, ""),
             "<w:p/>");
  ASSERT_EQ(n.State().abstractLists.size(), 6u);
  // The code is read as hexadecimal in either case, so "0a1b2c3d" here matches the upper-case
  // spelling of the other two lists.
  EXPECT_EQ(n.List(1).templateCode, 0x0A1B2C3Du);
  // Position 0 comes before the list that has the levels and position 2 after it, so the sharing
  // has to work in both directions and cannot be done in a single forward pass.
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(n.List(i).levels[0].numberFormat, ListLevel::kUpperLetter) << i;
    // The separator arrives too, so a list that borrows levels has the results of the text
    // analysis and not just the number format.
    EXPECT_EQ(n.List(i).levels[0].after, u')') << i;
    EXPECT_TRUE(n.List(i).flags & AbstractList::kCompleted) << i;
  }
  // Without w:tmpl the template code is 0: list 4 and 6 take list 5's levels.
  EXPECT_EQ(n.List(3).levels[0].numberFormat, ListLevel::kLowerRoman);
  EXPECT_EQ(n.List(5).levels[0].numberFormat, ListLevel::kLowerRoman);
}

struct LevelCase {
  const char* name;
  std::string inside;  // children of w:lvl w:ilvl="0" besides w:lvlText "%1."
  // What is kept for w:suff: 9 for a tab, 32 for a space, and 1 both for "nothing" and for a name
  // that is not known.
  std::uint8_t suffix;
  bool legal;
  // A missing w:lvlRestart, an explicit 0 and a rejected -2 all end as 0.
  std::int32_t restart;
};

TEST(NumberingPart, LevelChildren) {
  const LevelCase cases[] = {
      {"no w:suff keeps TAB", "", 9, false, 0},
      {"space", "<w:suff w:val=\"space\"/>", 32, false, 0},
      {"nothing", "<w:suff w:val=\"nothing\"/>", 1, false, 0},
      {"an unknown suffix", "<w:suff w:val=\"dash\"/>", 1, false, 0},
      {"isLgl without val", "<w:isLgl/>", 9, true, 0},
      {"isLgl off", "<w:isLgl w:val=\"0\"/>", 9, false, 0},
      {"isLgl with another text", "<w:isLgl w:val=\"maybe\"/>", 9, true, 0},
      {"lvlRestart 0", "<w:lvlRestart w:val=\"0\"/>", 9, false, 0},
      {"a negative lvlRestart is not kept", "<w:lvlRestart w:val=\"-2\"/>", 9, false, 0},
  };
  for (const LevelCase& c : cases) {
    // The level is spelled out without w:start and w:numFmt instead of going through Lvl, so that
    // the child under test is the only thing that varies.
    Numbered n(Abstract(1, "<w:lvl w:ilvl=\"0\"><w:lvlText w:val=\"%1.\"/>" + c.inside + "</w:lvl>"), "<w:p/>");
    const ListLevel& l = n.List(0).levels[0];
    EXPECT_EQ(l.suffix, c.suffix) << c.name;
    // A w:isLgl element switches the flag on unless its value says off, which is why "maybe"
    // counts as on.
    EXPECT_EQ((l.flags & ListLevel::kLegal) != 0, c.legal) << c.name;
    EXPECT_EQ(l.restartLevel, c.restart) << c.name;
  }
}

TEST(NumberingPart, LevelsAndOverridesOutOfRangeAreIgnored) {
  Numbered n(Abstract(1, "<w:lvl><w:numFmt w:val=\"upperRoman\"/></w:lvl>" + Lvl(0, "bullet", "o") +
                             Lvl(9, "lowerRoman", "%1") + Lvl(-1, "lowerRoman", "%1") + Lvl(1, "madeUp", "%2")) +
                 Num(1, 1,
                     "<w:lvlOverride w:ilvl=\"9\"><w:startOverride w:val=\"4\"/></w:lvlOverride>"
                     "<w:lvlOverride w:ilvl=\"2\"><w:startOverride w:val=\"0\"/></w:lvlOverride>"
                     "<w:lvlOverride w:ilvl=\"2\"><w:startOverride w:val=\"7\"/></w:lvlOverride>"
                     "<w:lvlOverride w:ilvl=\"1\"><w:startOverride w:val=\"-3\"/>" + Lvl(5, "upperLetter", "%2:") +
                     "</w:lvlOverride>"),
             "<w:p/>");
  const AbstractList& list = n.List(0);
  EXPECT_EQ(list.levels[0].numberFormat, ListLevel::kUpperRoman) << "a w:lvl without w:ilvl defines level 0, first wins";
  EXPECT_EQ(list.levels[1].numberFormat, -1) << "a name outside the table";
  // Level 9 is dropped and not clamped: slot 8 would otherwise hold its lowerRoman format.
  EXPECT_TRUE(list.levels[8].flags & ListLevel::kUndefined);
  const ListInstance& in = n.State().instances.at(0);
  ASSERT_EQ(in.overrides.size(), 2u) << "level 9 is ignored, the second override of level 2 too";
  // Overrides are sorted by level: the ones for level 2 were written first, yet level 1 is at the
  // front.
  EXPECT_EQ(in.overrides[0].level, 1);
  EXPECT_EQ(in.overrides[0].startOverride, 1) << "-3 is raised to 1";
  EXPECT_EQ(in.overrides[1].startOverride, 1) << "0 is raised to 1, the later 7 is skipped";
  EXPECT_TRUE(in.overrides[1].flags & LevelOverride::kStartGiven);
  ASSERT_EQ(in.overrideLevels.size(), 1u);
  // There is one override level in the instance, so this 1 cannot be a zero-based index into
  // overrideLevels.
  EXPECT_EQ(in.overrides[0].overrideLevel, 1u);
  // The nested w:lvl says 5, but the w:lvlOverride around it says 1, and that is the value that
  // counts.
  EXPECT_EQ(in.overrideLevels[0].levelIndex, 1) << "the override's level, not the w:lvl's ilvl";
  EXPECT_TRUE(in.overrideLevels[0].flags & ListLevel::kOverrideLevel);
}

TEST(NumberingPart, InstancesLinkOnlyToListsThatExist) {
  // Ids that would index the list vector out of range either way fall back to the search.
  Numbered n(Abstract(0, Lvl(0, "decimal", "%1.")) + Abstract(5, Lvl(0, "decimal", "%1.")) + Num(1, -1) + Num(2, 99999) +
                 Num(3, 5) + Num(4, 1) + Num(5, 0),
             Item(1, 0) + Item(2, 0) + Item(3, 0));
  const auto& in = n.State().instances;
  ASSERT_EQ(in.size(), 5u);
  EXPECT_EQ(in[0].abstractIndex, -1);
  EXPECT_EQ(in[1].abstractIndex, -1);
  // Id 5 is beyond the end of a table of two lists, so it cannot serve as a position; the search
  // by id finds the list at position 1.
  EXPECT_EQ(in[2].abstractIndex, 1);
  EXPECT_EQ(in[3].abstractIndex, -1) << "list 1 is not at position 1 and no list has id 1";
  // Id 0 does stand at position 0, so here the id and the position agree.
  EXPECT_EQ(in[4].abstractIndex, 0);
  ASSERT_GE(n.paras.size(), 3u);
  // A paragraph whose instance links to no list is imported without a label; the import does not
  // stop because of it.
  EXPECT_EQ(n.paras[0].Kind(), lp::kNoLabel);
  EXPECT_EQ(n.paras[1].Kind(), lp::kNoLabel);
  EXPECT_EQ(n.paras[2].Kind(), lp::kDecimalKind);
}

// ---------------------------------------------------------------- level texts

struct TextCase {
  const char* text;
  // Counted from 0, while placeholders count from 1: a level with index 1 owns "%2".
  std::int32_t index;
  // Placeholders of deeper levels are taken out of the text. For index 1, "%2.%3." loses its "%3"
  // and keeps both dots, which gives "%2..".
  std::u16string kept;
  // Where the level's own placeholder stands, with 1 for one that opens the text. In "Chapter %1:"
  // eight characters come before it, so the value is 9; in "%1.%2." it is 4 for the second level.
  std::uint32_t ownPosition;
  // The characters next to the own placeholder, or 0. The one before is 0 when the placeholder
  // opens the text, and also when a higher level's number comes earlier, as in "%1.%2.": that
  // separator is settled only when a paragraph's list part is made.
  char16_t before, after;
  // Filled when more than one character stands on that side, as with "Chapter " or "]]"; a single
  // "(" or ":" is held by the character fields alone. In "%1-%2 of %1", where another placeholder
  // follows, the suffix stays empty.
  std::u16string prefix, suffix;
  // In these cases 0x200 appears when "%1" stands before the own "%2", and both bits when it also
  // follows it. A removed deeper placeholder sets neither.
  std::uint32_t flags;  // of 0x600
};

TEST(LevelText, PlaceholdersGiveTheSeparators) {
  const TextCase cases[] = {
      {"%1.", 0, u"%1.", 1, 0, u'.', u"", u"", 0},
      {"Chapter %1:", 0, u"Chapter %1:", 9, u' ', u':', u"Chapter ", u"", 0},
      {"(%1)", 0, u"(%1)", 2, u'(', u')', u"", u"", 0},
      {"%1.%2.", 1, u"%1.%2.", 4, 0, u'.', u"", u"", 0x200},
      {"%2.%3.", 1, u"%2..", 1, 0, u'.', u"", u"..", 0},
      {"%1-%2 of %1", 1, u"%1-%2 of %1", 4, 0, u' ', u"", u"", 0x600},
      {"%1]]", 0, u"%1]]", 1, 0, u']', u"", u"]]", 0},
  };
  for (const TextCase& c : cases) {
    ListLevel l;
    l.levelIndex = c.index;
    // The iterator constructor widens each char to one char16_t, which is correct here because the
    // texts are ASCII.
    l.text = std::u16string(c.text, c.text + std::char_traits<char>::length(c.text));
    AnalyseLevelText(l);
    EXPECT_EQ(l.text, c.kept) << c.text;
    EXPECT_EQ(l.ownPosition, c.ownPosition) << c.text;
    EXPECT_EQ(l.before, c.before) << c.text;
    EXPECT_EQ(l.after, c.after) << c.text;
    EXPECT_EQ(l.prefix, c.prefix) << c.text;
    EXPECT_EQ(l.suffixText, c.suffix) << c.text;
    // The mask limits the comparison to the two placeholder bits, so other flags of the level
    // cannot disturb it.
    EXPECT_EQ(l.flags & 0x600, c.flags) << c.text;
    EXPECT_EQ(l.numberFormat, ListLevel::kDecimal) << c.text;
  }
}

TEST(LevelText, WithoutPlaceholdersALevelIsABulletAndStartsAreRaised) {
  ListLevel l;
  l.text = u"-";
  l.flags = ListLevel::kLegal;
  l.start = -4;
  AnalyseLevelText(l);
  // No format was set, so it is the missing placeholder that makes this a bullet. A bullet has no
  // number to show in legal style, hence the cleared flag below.
  EXPECT_EQ(l.numberFormat, ListLevel::kBullet);
  EXPECT_FALSE(l.flags & ListLevel::kLegal);
  // The start of -4 was raised to 1 before the counter took it.
  EXPECT_EQ(l.counter, 1);
  ListLevel none;
  none.numberFormat = ListLevel::kNone;
  none.text = u"Note:";
  AnalyseLevelText(none);
  EXPECT_EQ(none.numberFormat, ListLevel::kNone) << "a level that shows no number stays one";
  ListLevel bullet;
  bullet.numberFormat = ListLevel::kBullet;
  bullet.start = 0;
  bullet.text = u"%1";
  AnalyseLevelText(bullet);
  EXPECT_EQ(bullet.text, u"%1") << "a bullet keeps its text";
  // A level declared as a bullet is left alone, start included: 0 is not raised to 1 as it was for
  // the level above, which only its text turned into a bullet.
  EXPECT_EQ(bullet.counter, 0);
}

// ---------------------------------------------------------------- list parts of the body

TEST(ListPart, OneRestartThenTheRunContinues) {
  Numbered n(kDecimal + Num(1, 1), Item(1, 0) + Item(1, 0) + Item(1, 0) + "<w:p><w:r><w:t>plain</w:t></w:r></w:p>");
  ASSERT_EQ(n.paras.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(n.paras[i].Kind(), lp::kDecimalKind) << i;
    // Levels in the list part count from 1, so w:ilvl 0 is stored as 1.
    EXPECT_EQ(n.paras[i].Level(), 1) << i;
    // The part does not hold the running count: all three items carry 1, and the host gets 1, 2, 3
    // from one restart followed by continues.
    EXPECT_EQ(n.paras[i].Number(), 1) << i;
    EXPECT_EQ(n.paras[i].After(), u'.') << i;
    EXPECT_EQ(n.paras[i].part[lp::kSuffix], 9) << i;
    // Level 1 of the list shows level 0's number: level 0's label says so too.
    EXPECT_EQ(n.paras[i].Flags(), (i == 0 ? lp::kRestart : lp::kContinue) | lp::kHigherNumbers) << i;
  }
  EXPECT_EQ(n.paras[3].Kind(), lp::kNoLabel);
  EXPECT_EQ(n.paras[0].text, u"x") << "a numbered paragraph's text is its own";
}

// The number the host shows: restart gives the part's number, continue one more than the
// last shown at that level.
std::vector<int> Shown(const std::vector<Para>& paras) {
  std::vector<int> out;
  // Indexed by the part's level, which starts at 1: the nine levels use 1 to 9 and slot 0 stays
  // unused.
  int last[10] = {};
  for (const Para& p : paras) {
    // Kinds below kDecimalKind have no number. They give 0 in the result and leave the counts
    // alone, so a run can go on after them.
    if (p.Kind() < lp::kDecimalKind) {
      out.push_back(0);
      continue;
    }
    const int level = p.Level();
    // Restart wins if both flags are set, and a part with neither also shows its own number. A
    // restart with 5 followed by two continues gives 5, 6, 7.
    const int v = (p.Flags() & lp::kRestart) || !(p.Flags() & lp::kContinue) ? p.Number() : last[level] + 1;
    // Deeper levels are not reset here. When a sublevel must begin again after its parent, the
    // importer has to say so with a restart flag on the paragraph, or the first counting case
    // would end in 3 and not in 1.
    last[level] = v;
    out.push_back(v);
  }
  return out;
}

struct CountCase {
  const char* name;
  std::string numbering;
  std::string body;
  std::vector<int> shown;
};

TEST(ListPart, Counting) {
  const std::string restartZero =
      Abstract(1, Lvl(0, "decimal", "%1.") + Lvl(1, "decimal", "%2)", "<w:lvlRestart w:val=\"0\"/>"));
  const std::string twoLevels = Abstract(1, Lvl(0, "decimal", "%1.") + Lvl(1, "lowerLetter", "%2)") + Lvl(2, "lowerRoman", "%3."));
  // Some results depend on the number in a restart. In the list that starts deeper, nothing has
  // been shown at level 0 before its first item, so a continue would give 1; the expected 2 needs
  // a restart with 2. When list 1 returns after list 2 has shown 1 at the same level, a continue
  // would give 2, so the part has to restart with 3.
  const CountCase cases[] = {
      {"a deeper level starts again after its parent", twoLevels + Num(1, 1),
       Item(1, 0) + Item(1, 1) + Item(1, 1) + Item(1, 0) + Item(1, 1), {1, 1, 2, 2, 1}},
      {"w:lvlRestart 0 keeps counting across the parent", restartZero + Num(1, 1),
       Item(1, 0) + Item(1, 1) + Item(1, 0) + Item(1, 1), {1, 1, 2, 2}},
      {"a list that starts deeper counts the skipped levels once", twoLevels + Num(1, 1),
       Item(1, 2) + Item(1, 0) + Item(1, 0), {1, 2, 3}},
      {"a start override of 5", twoLevels + Num(1, 1, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/></w:lvlOverride>"),
       Item(1, 0) + Item(1, 0) + Item(1, 0), {5, 6, 7}},
      {"two instances of one list share its runs", twoLevels + Num(1, 1) + Num(2, 1),
       Item(1, 0) + Item(1, 0) + Item(2, 0), {1, 2, 3}},
      {"a second instance with a start override restarts",
       twoLevels + Num(1, 1) + Num(2, 1, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride>"),
       Item(1, 0) + Item(1, 0) + Item(2, 0) + Item(2, 0), {1, 2, 1, 2}},
      {"another list at the same level restarts", twoLevels + Abstract(2, Lvl(0, "decimal", "%1.")) + Num(1, 1) + Num(2, 2),
       Item(1, 0) + Item(1, 0) + Item(2, 0) + Item(1, 0), {1, 2, 1, 3}},
      {"an override level brings its own start",
       twoLevels + Num(1, 1, "<w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"2\"/>" +
                                 Lvl(0, "upperLetter", "%1.", "<w:start w:val=\"3\"/>") + "</w:lvlOverride>"),
       Item(1, 0) + Item(1, 0), {3, 4}},
  };
  for (const CountCase& c : cases) {
    Numbered n(c.numbering, c.body);
    // In the last case the nested level's own start of 3 beats the startOverride of 2 next to it,
    // so counting runs 3, 4.
    EXPECT_EQ(Shown(n.paras), c.shown) << c.name;
  }
}

TEST(ListPart, LevelsThatShowTheirParentsNumbers) {
  Numbered n(kDecimal + Abstract(2, Lvl(0, "decimal", "%1.") + Lvl(1, "decimal", "%1.-%2)")) + Num(1, 1) + Num(2, 2),
             Item(1, 0) + Item(1, 1) + Item(2, 0) + Item(2, 1));
  ASSERT_EQ(n.paras.size(), 4u);
  // Masking with both bits also proves that kOwnNumberOnly is not set.
  EXPECT_EQ(n.paras[0].Flags() & (lp::kHigherNumbers | lp::kOwnNumberOnly), lp::kHigherNumbers)
      << "level 0 of a list in which some level shows its parent's number";
  const Para& dotted = n.paras[1];
  EXPECT_TRUE(dotted.Flags() & lp::kHigherNumbers);
  // The parent's text "%1." already ends in the dot that separates the two numbers, so nothing is
  // left to put before the second.
  EXPECT_EQ(dotted.Before(), 0);
  EXPECT_EQ(dotted.After(), u'.');
  const Para& dashed = n.paras[3];
  EXPECT_TRUE(dashed.Flags() & lp::kHigherNumbers);
  // Between the numbers stands ".-"; the parent's own label accounts for the dot, and the dash
  // remains.
  EXPECT_EQ(dashed.Before(), u'-');
  EXPECT_EQ(dashed.After(), u')');
}

TEST(ListPart, AParentFromAnotherListGivesThePrefix) {
  // List 2's level 1 shows a parent number followed by "."; list 1's level 0 ends its own
  // number with ".", so under it nothing is left before the number.
  Numbered n(Abstract(1, Lvl(0, "decimal", "%1.")) + Abstract(2, Lvl(0, "decimal", "%1:") + Lvl(1, "decimal", "%1.%2")) +
                 Num(1, 1) + Num(2, 2),
             Item(2, 0) + Item(2, 1) + Item(1, 0) + Item(2, 1));
  ASSERT_EQ(n.paras.size(), 4u);
  // The parent's label ends in ":", which does not match the ".", so the dot has to come from this
  // level.
  EXPECT_EQ(n.paras[1].Before(), u'.') << "under its own list's level 0";
  // The parent is the last paragraph shown at the higher level, whichever list it belongs to. Here
  // that is the list 1 item just before, so the same level of the same list gets a different part
  // than in the second paragraph.
  EXPECT_EQ(n.paras[3].Before(), 0) << "under list 1's \"%1.\"";
  EXPECT_TRUE(n.paras[3].Flags() & lp::kHigherNumbers);
}

TEST(ListPart, TextsAroundTheNumber) {
  Numbered n(Abstract(1, Lvl(0, "decimal", "Chapter %1:")) + Abstract(2, Lvl(0, "upperRoman", "%1]]")) + Num(1, 1) + Num(2, 2),
             Item(1, 0) + Item(2, 0));
  ASSERT_EQ(n.paras.size(), 2u);
  EXPECT_EQ(n.paras[0].prefix, u"Chapter ");
  // The prefix already ends in the blank that the level analysis also reports as the character
  // before; keeping both would show it twice.
  EXPECT_EQ(n.paras[0].Before(), 0) << "a prefix text replaces the character before";
  // One character fits the field, so no suffix text is needed for it.
  EXPECT_EQ(n.paras[0].After(), u':');
  EXPECT_EQ(n.paras[0].suffix, u"");
  EXPECT_EQ(n.paras[1].Kind(), lp::kUpperRomanKind);
  EXPECT_EQ(n.paras[1].suffix, u"]]");
  EXPECT_EQ(n.paras[1].After(), 0) << "a suffix text replaces the character after";
}

TEST(ListPart, KindsAndTheirNumbers) {
  Numbered n(Abstract(1, Lvl(0, "lowerRoman", "%1.", "<w:start w:val=\"4001\"/>")) +
                 Abstract(2, Lvl(0, "lowerLetter", "%1.", "<w:start w:val=\"2147483647\"/>")) +
                 Abstract(3, Lvl(0, "upperLetter", "%1.", "<w:isLgl/><w:start w:val=\"70000\"/>")) +
                 Abstract(4, Lvl(0, "none", "Note:")) + Num(1, 1) + Num(2, 2) + Num(3, 3) + Num(4, 4),
             Item(1, 0) + Item(2, 0) + Item(2, 0) + Item(3, 0) + Item(4, 0, "body"));
  ASSERT_EQ(n.paras.size(), 5u);
  EXPECT_EQ(n.paras[0].Kind(), lp::kLowerRomanKind);
  // 4001 modulo 4000 leaves 1.
  EXPECT_EQ(n.paras[0].Number(), 1) << "Roman numbers are shown modulo 4000";
  EXPECT_EQ(n.paras[1].Kind(), lp::kLowerLetterKind);
  // The number field has 16 bits, so a start of 2147483647 cannot be stored and 1 takes its place.
  EXPECT_EQ(n.paras[1].Number(), 1) << "beyond 65535";
  // This is the second item of list 2, whose counter stood at the largest 32-bit signed value.
  EXPECT_EQ(n.paras[2].Number(), 1) << "the counter wraps instead of overflowing";
  EXPECT_EQ(n.paras[3].Kind(), lp::kDecimalKind) << "a legal level counts as decimal";
  EXPECT_EQ(n.paras[4].Kind(), lp::kNoLabel);
  // The level's default tab suffix is not written into the text, in contrast to the space suffix
  // of the empty bullet in the next test.
  EXPECT_EQ(n.paras[4].text, u"Note:body") << "a level that shows no number writes its text";
}

TEST(ListPart, Bullets) {
  const std::string fonts =
      "<w:font w:name=\"Wingdings\"><w:charset w:val=\"02\"/></w:font><w:font w:name=\"Symbol\"><w:charset w:val=\"02\"/></w:font>"
      "<w:font w:name=\"Arial\"/>";
  const auto font = [](const char* face) {
    return std::string("<w:rPr><w:rFonts w:ascii=\"") + face + "\" w:hAnsi=\"" + face + "\"/></w:rPr>";
  };
  Numbered n(Abstract(1, Lvl(0, "bullet", "\xEF\x82\xA7", font("Wingdings"))) +
                 Abstract(2, Lvl(0, "bullet", "\xEF\xB7\x90", font("Arial"))) +
                 Abstract(3, Lvl(0, "bullet", "\xEF\x82\xB7", "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\"/><w:sz w:val=\"30\"/></w:rPr>")) +
                 Abstract(4, Lvl(0, "bullet", "", "<w:suff w:val=\"space\"/>")) + Num(1, 1) + Num(2, 2) + Num(3, 3) +
                 Num(4, 4),
             Item(1, 0) + Item(2, 0) + Item(3, 0) + Item(4, 0), fonts);
  ASSERT_EQ(n.paras.size(), 4u);
  EXPECT_EQ(n.paras[0].Kind(), lp::kBulletKind);
  EXPECT_EQ(n.paras[0].Bullet(), 0xA7);
  EXPECT_EQ(n.paras[0].bulletFont, u"Wingdings");
  // For a bullet in a font other than Symbol the byte field holds 183, while the character itself
  // is in the bullet field.
  EXPECT_EQ(n.paras[0].part[lp::kBulletByte], 183);
  // The field is read unsigned and cast back to a signed type to show the -1 that stands when the
  // level gives no w:sz.
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(n.paras[0].part, lp::kBulletSize)), -1);
  EXPECT_EQ(n.paras[0].Flags(), 0) << "a bullet neither restarts nor continues";
  // The level asked for Arial, but the character is replaced together with its font, since 0xB7 is
  // meant for Symbol.
  EXPECT_EQ(n.paras[1].Bullet(), 0xB7) << "an object placeholder cannot be shown";
  EXPECT_EQ(n.paras[1].bulletFont, u"Symbol");
  EXPECT_EQ(n.paras[2].Bullet(), 0xB7);
  EXPECT_EQ(n.paras[2].part[lp::kBulletByte], 0xB7) << "a Symbol bullet also goes into the bullet byte";
  // w:sz counts half points: 30 is 15 pt, and 15 times 20 gives 300.
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(n.paras[2].part, lp::kBulletSize)), 300) << "15 pt in twips";
  EXPECT_EQ(n.paras[3].Kind(), lp::kNoLabel);
  EXPECT_EQ(n.paras[3].text, u" x") << "a bullet without text writes its suffix";
}

TEST(ListPart, StylesLeaveNoTraceInTheCounters) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"N\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"L\"><w:name w:val=\"List Number\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/>"
      "</w:numPr></w:pPr></w:style>";
  const std::string styled = "<w:p><w:pPr><w:pStyle w:val=\"L\"/></w:pPr><w:r><w:t>s</w:t></w:r></w:p>";
  Numbered n(kDecimal + Num(1, 1), styled + styled + Item(1, 0), "", styles);
  ASSERT_EQ(n.paras.size(), 3u);
  // The style gives no w:ilvl, so its paragraphs count at level 0, and the directly numbered third
  // item continues the same run.
  EXPECT_EQ(Shown(n.paras), (std::vector<int>{1, 2, 3}));
  // Making the style's own list part must not use up the restart; otherwise the first paragraph
  // would carry only a continue.
  EXPECT_EQ(n.paras[0].Flags() & lp::kRestart, lp::kRestart);
  // The style's own record carries a continuing list part.
  bool found = false;
  std::span<const std::uint8_t> rest = n.Importer().m_docData->StyleRecords().Bytes();
  while (rest.size() >= hoststyle::kHeadSize) {
    // The size at the front covers the whole record, head included, so cutting it off leads
    // straight to the next record.
    const std::uint32_t size = le::U32(rest, 0);
    const auto r = rest.first(size);
    // The style's list part starts at kParagraphMiddle with its kind; the default style has no
    // numbering and is passed over.
    if (le::U16(r, hoststyle::kParagraphMiddle) == lp::kDecimalKind) {
      found = true;
      EXPECT_EQ(r[hoststyle::kParagraphMiddle + lp::kFlags] & lp::kContinue, lp::kContinue);
    }
    rest = rest.subspan(size);
  }
  // Without this check the loop would pass even if no style record carried a decimal list part.
  EXPECT_TRUE(found);
}

TEST(ListPart, NoNumberingPartLeavesParagraphsUnnumbered) {
  // Numbered would add a numbering part in any case, so the package is built by hand. The
  // paragraph refers to numId 1, which nothing defines, and the import must still write a stream.
  test::PackageBuilder p;
  p.body = Item(1, 0);
  test::ImportRun run(p);
  EXPECT_TRUE(run.Importer().m_numbering.abstractLists.empty());
  EXPECT_FALSE(run.Stream().empty());
}

}  // namespace
}  // namespace ql

// ParagraphPropertiesTest.cpp - direct paragraph properties read into the current format, and
// paragraph and character styles through the paragraph readers and the text flow, with style
// records set up as the styles import leaves them.
#include "import/core/ParagraphProperties.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"
#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CTable.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentPass.h"
#include "import/core/RunProperties.h"
#include "import/core/Stories.h"
#include "ooxml/NameTables.h"

namespace ql {
namespace {

// Feeds small pieces of WordprocessingML to the property handlers and checks the formats they
// leave in the importer. Read covers direct properties: it seeds a fresh importer with a start
// format, walks the fragment and returns the result, so a test can tell a value that was kept from
// one that was set. The Styled tests instead keep one importer with hand-made style records and
// look at its formats, its state bits or the runs written to the story. Handlers change that
// importer in place, so a second walk in one test starts from what the first one left.
ParagraphFormat Read(const std::string& children, const ParagraphFormat& start = ParagraphFormat{}, bool strict = false) {
  CWpxImporter importer;
  importer.m_paragraphFormat = start;
  test::WalkFragment(importer, children, ParagraphPropertiesHandler, strict);
  return importer.m_paragraphFormat;
}

// When hanging is present the first-line value is dropped to 0, whichever attribute is read first,
// so the result cannot depend on attribute order.
TEST(ParagraphProperties, HangingWinsOverFirstLineInEitherOrder) {
  for (const char* ind : {"<w:ind w:firstLine=\"720\" w:hanging=\"360\"/>", "<w:ind w:hanging=\"360\" w:firstLine=\"720\"/>"}) {
    const ParagraphFormat pf = Read(ind);
    EXPECT_EQ(pf.firstLine, 0u) << ind;
    EXPECT_EQ(pf.hanging, 360u) << ind;
  }
  // Plain numbers are twips and may be negative here, while units are converted: 1 cm is 1440 /
  // 2.54 = 566.9, rounded to 567.
  ParagraphFormat pf = Read("<w:ind w:left=\"-100\" w:end=\"1cm\" w:hanging=\"-5\" w:leftChars=\"3\"/>");
  EXPECT_EQ(pf.startIndent, -100);
  EXPECT_EQ(pf.endIndent, 567);
  EXPECT_EQ(pf.hanging, 0u);  // a signed hanging does not parse
  EXPECT_EQ(pf.startChars, 3);
  // The strict namespace has no "left".
  pf = Read("<w:ind w:left=\"100\" w:start=\"50\"/>", ParagraphFormat{}, true);
  EXPECT_EQ(pf.startIndent, 50);
  pf = Read("<w:ind w:left=\"100\"/>", ParagraphFormat{}, true);
  EXPECT_EQ(pf.startIndent, 0);
}

// Separates three outcomes. An unknown word gives 5 for jc and 1 for textAlignment; an attribute
// in another namespace leaves the old value; an outline level of 10 is refused and keeps 2, while
// 0 is a real level and replaces it.
TEST(ParagraphProperties, JustificationAndLevels) {
  EXPECT_EQ(Read("<w:jc w:val=\"center\"/>").jc, 1u);
  EXPECT_EQ(Read("<w:jc w:val=\"middle\"/>").jc, 5u);
  ParagraphFormat start;
  start.jc = 1;
  EXPECT_EQ(Read("<w:jc o:val=\"right\"/>", start).jc, 1u);  // val in another namespace
  start.outlineLevel = 2;
  EXPECT_EQ(Read("<w:outlineLvl w:val=\"10\"/>", start).outlineLevel, 2u);
  EXPECT_EQ(Read("<w:outlineLvl w:val=\"0\"/>", start).outlineLevel, 0u);
  EXPECT_EQ(Read("<w:textAlignment w:val=\"top\"/>").textAlignment, 4u);
  EXPECT_EQ(Read("<w:textAlignment w:val=\"up\"/>").textAlignment, 1u);
}

// An unreadable number gives 0 and an unknown line rule gives 1, while a negative line value is
// kept. A switch without a value counts as on. The flags are compared as a whole word, which also
// proves that widowControl with 0 sets no bit.
TEST(ParagraphProperties, SpacingAndSwitches) {
  ParagraphFormat pf = Read("<w:spacing w:before=\"120\" w:after=\"x\" w:line=\"-300\" w:lineRule=\"odd\""
                            " w:beforeAutospacing=\"on\"/><w:keepNext/><w:widowControl w:val=\"0\"/><w:bidi w:val=\"true\"/>");
  EXPECT_EQ(pf.before, 120u);
  EXPECT_EQ(pf.after, 0u);
  EXPECT_EQ(pf.line, -300);
  EXPECT_EQ(pf.lineRule, 1u);
  EXPECT_EQ(pf.flags, para::kBeforeAutospacing | para::kKeepNext | para::kBidi);
}

// The element clears the sides it does not name: the top border set beforehand goes back to none
// although only the bottom is given.
TEST(ParagraphProperties, BordersReplaceTheWholeSet) {
  ParagraphFormat start;
  start.borders[BorderSet::kTop].style = 143;
  const ParagraphFormat pf = Read("<w:pBdr><w:bottom w:val=\"single\" w:sz=\"8\"/></w:pBdr>", start);
  EXPECT_EQ(pf.borders[BorderSet::kTop].style, kBorderStyleNone);
  EXPECT_EQ(pf.borders[BorderSet::kBottom].style, 143u);
  EXPECT_EQ(pf.borders[BorderSet::kBottom].size, 8u);
}

TEST(ParagraphProperties, TabsNumberingFrameAndMarkProperties) {
  CWpxImporter importer;
  NewStory(importer);  // the end of w:numPr applies the numbering, which chooses a font
  // A marker value: if the paragraph mark's w:sz of 40 leaked into the run format, the check at
  // the end would find 40 instead of 30.
  importer.m_characterFormat.size = 30;
  test::WalkFragment(importer,
                     "<w:numPr><w:ilvl w:val=\"2\"/><w:numId w:val=\"7\"/></w:numPr>"
                     "<w:tabs><w:tab w:val=\"left\" w:pos=\"1440\"/></w:tabs><w:framePr w:w=\"2000\"/>"
                     "<w:rPr><w:b/><w:sz w:val=\"40\"/></w:rPr><w:shd w:val=\"solid\"/>",
                     ParagraphPropertiesHandler);
  const ParagraphFormat& pf = importer.m_paragraphFormat;
  EXPECT_EQ(pf.ilvl, 2u);
  EXPECT_EQ(pf.numId, 7u);
  ASSERT_EQ(pf.tabs.size(), 1u);
  EXPECT_EQ(pf.tabs[0].position, 1440);
  EXPECT_TRUE(pf.extraFlags & para::kHasFrame);
  EXPECT_EQ(pf.frame.w, 2000u);
  EXPECT_EQ(pf.shading.pattern, 30u);
  EXPECT_TRUE(importer.m_paragraphState & pstate::kNumPr);
  EXPECT_TRUE(importer.m_paragraphState & pstate::kMarkFormat);
  EXPECT_EQ(importer.m_paragraphMarkFormat.size, 40u);
  EXPECT_EQ(importer.m_paragraphMarkFormat.flags, chr::kBold);
  // The runs keep the paragraph's base format.
  EXPECT_EQ(importer.m_characterFormat.size, 30u);
  EXPECT_EQ(importer.m_characterFormat.flags, 0u);
}


// Builds the element token that the style token lists hold, each one followed there by its value,
// as in jc, 1.
std::uint32_t E(std::int32_t local) { return MakeToken(kNs_w, local); }

// Styles 1 "Body" (paragraph, host 11, built-in index 62, centred, 14 points, resolved), 2 "Strong" (character,
// host 12, bold), 3 "Late" (paragraph, host 13, behind the counted styles).
class Styled : public ::testing::Test {
protected:
  // Style numbers are one-based: number 1 is m_styles[0]. The handlers look a style up through its
  // id atom and m_firstStyleOfId, so the atoms, that table and the records must be filled in the
  // same order.
  Styled() {
    NewStory(importer);
    importer.m_importSections.resize(1);
    StyleRecord body;
    body.hostNumber = 11;
    body.builtin = 62;
    // Body holds its properties twice, as finished formats and as token lists. Outside a table the
    // formats are copied; inside one the lists are replayed, so both must say the same.
    body.paragraphFormat.jc = 1;
    body.characterFormat.size = 28;
    body.paragraphTokens = {E(kEl_jc), 1};
    body.runTokens = {E(kEl_sz), 28};
    StyleRecord strong;
    strong.type = StyleRecord::kCharacter;
    strong.hostNumber = 12;
    strong.runTokens = {E(kEl_b), 1};
    StyleRecord late;
    late.hostNumber = 13;
    // A value that would show up at once if this record were copied by mistake.
    late.paragraphFormat.jc = 9;
    importer.m_styles = {body, strong, late};
    // Leaves out the third record, so its id can be found but its number lies past the counted
    // styles.
    importer.m_styleCount = 2;
    importer.m_firstStyleOfId.push_back(0);
    std::uint32_t index = 0;
    // The index is raised before it is stored, so record 0 gets entry value 1; the 0 pushed
    // earlier fills entry 0.
    for (const char16_t* id : {u"Body", u"Strong", u"Late"}) {
      importer.m_styles[index].styleId = importer.m_styleIdAtoms.Add(id);
      importer.m_firstStyleOfId.push_back(++index);
    }
  }
  void Properties(const std::string& children) { test::WalkFragment(importer, children, ParagraphPropertiesHandler); }
  void Blocks(const std::string& children) { test::WalkFragment(importer, children, StoryBlockChildHandler); }
  const CStory& Story() { return *importer.m_story; }
  CWpxImporter importer;
};

// The style number is stamped into both the paragraph and the character format, and the built-in
// index is kept apart from them in the importer.
TEST_F(Styled, PStyleCopiesAResolvedParagraphStyle) {
  Properties("<w:pStyle w:val=\"Body\"/>");
  EXPECT_EQ(importer.m_paragraphFormat.jc, 1u);
  EXPECT_EQ(importer.m_paragraphFormat.style, 1u);
  EXPECT_EQ(importer.m_characterFormat.size, 28u);
  EXPECT_EQ(importer.m_characterFormat.style, 1u);
  EXPECT_EQ(importer.m_paragraphBuiltinIndex, 62);
  EXPECT_TRUE(importer.m_paragraphState & pstate::kStyleApplied);
}

struct NoCopyCase {
  const char* name;
  const char* children;
  std::uint32_t stateFlags;
};
// Each row stops the copy for a different reason: wrong style type, unknown id, number past the
// count, styles switched off, and no id at all.
const NoCopyCase kNoCopyCases[] = {
    {"CharacterStyle", "<w:pStyle w:val=\"Strong\"/>", 0},
    {"UndefinedStyle", "<w:pStyle w:val=\"Missing\"/>", 0},
    {"NotCounted", "<w:pStyle w:val=\"Late\"/>", 0},
    {"StylesUnavailable", "<w:pStyle w:val=\"Body\"/>", kStylesUnavailable},
    {"NoVal", "<w:pStyle/>", 0},
};
class PStyleNoCopyTest : public Styled, public ::testing::WithParamInterface<NoCopyCase> {};
// The flag records that w:pStyle was met, not that a style was found. Whole formats are compared,
// so even a stamped style number would fail the test.
TEST_P(PStyleNoCopyTest, SetsTheStyleAppliedFlagOnly) {
  importer.m_stateFlags |= GetParam().stateFlags;
  Properties(GetParam().children);
  EXPECT_EQ(importer.m_paragraphFormat, ParagraphFormat{});
  EXPECT_EQ(importer.m_characterFormat, CharacterFormat{});
  EXPECT_TRUE(importer.m_paragraphState & pstate::kStyleApplied);
}
INSTANTIATE_TEST_SUITE_P(Rows, PStyleNoCopyTest, ::testing::ValuesIn(kNoCopyCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Styled, InATableTheStyleIsReplayedBeforeTheFirstOtherProperty) {
  // A table being read in the story.
  importer.m_story = std::make_unique<CStory>(&importer);
  CTable table;
  // A non-null current table is what makes the paragraph count as inside a table.
  importer.m_story->m_tables.current = &table;
  importer.m_paragraphFormat.style = 1;  // the default style, set when the paragraph began
  // The replay puts jc at 1 and the property then sets 9. In the opposite order the style would
  // overwrite the paragraph's own value.
  Properties("<w:jc w:val=\"right\"/>");
  EXPECT_EQ(importer.m_paragraphFormat.jc, 9u);  // the paragraph's own jc wins
  EXPECT_EQ(importer.m_characterFormat.size, 28u);
  EXPECT_EQ(importer.m_paragraphBuiltinIndex, 62);
  // w:pStyle in a table replays its lists too, the run list toggling.
  importer.m_paragraphState = 0;
  importer.m_characterFormat = CharacterFormat{};
  importer.m_styles[0].runTokens = {E(kEl_b), 1};
  // Bold is on beforehand because toggling shows only then: on combined with the style's on gives
  // off, whereas plain setting would leave it on.
  importer.m_characterFormat.flags = chr::kBold;
  Properties("<w:pStyle w:val=\"Body\"/>");
  EXPECT_EQ(importer.m_characterFormat.flags & chr::kBold, 0u);
  EXPECT_EQ(importer.m_paragraphFormat.style, 1u);
  // The table is a local of this test while the importer lives on in the fixture, so the pointer
  // must be cleared before the table goes away.
  importer.m_story->m_tables.current = nullptr;
}

// Bold that is already on is turned off by the style's own bold. An unknown id or a missing w:val
// changes nothing, not even the style number, and neither does a valid id once styles are
// unavailable; a replay there would turn bold back on.
TEST_F(Styled, RStyleReplaysTheCharacterStyleInToggleMode) {
  importer.m_characterFormat.flags = chr::kBold;
  test::WalkFragment(importer, "<w:rStyle w:val=\"Strong\"/>", RunPropertiesHandler);
  EXPECT_EQ(importer.m_characterFormat.flags & chr::kBold, 0u);
  EXPECT_EQ(importer.m_characterFormat.style, 2u);
  const CharacterFormat before = importer.m_characterFormat;
  test::WalkFragment(importer, "<w:rStyle w:val=\"Nothing\"/><w:rStyle w:other=\"Strong\"/>", RunPropertiesHandler);
  EXPECT_EQ(importer.m_characterFormat, before);
  importer.m_stateFlags |= kStylesUnavailable;
  test::WalkFragment(importer, "<w:rStyle w:val=\"Strong\"/>", RunPropertiesHandler);
  EXPECT_EQ(importer.m_characterFormat, before);
}

TEST_F(Styled, TheDefaultParagraphStyleStartsEveryParagraphAndNamesTheRuns) {
  importer.m_defaultParagraphStyle = 1;
  Blocks("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:rPr><w:rStyle w:val=\"Strong\"/></w:rPr><w:t>b</w:t></w:r></w:p>");
  ASSERT_EQ(Story().m_paraRuns.size(), 1u);
  // The story stores the host's number for the style, 11, and not its place in the importer's
  // list, 1.
  EXPECT_EQ(le::U16(Story().m_paraRuns[0].ext, 0), 11);
  EXPECT_EQ(le::U16(Story().m_paraFormats[0], 0) & 0xC000, 0x8000);  // centred
  ASSERT_GE(Story().m_charRuns.size(), 2u);
  EXPECT_EQ(le::U16(Story().m_charRuns[0].tail, CharacterRun::kExt), 11);
  // Format numbers in runs are one-based, hence the minus one. The size is stored negated in
  // tenths of the half-point value: 28 becomes -280.
  EXPECT_EQ(le::U16(Story().m_charFormats[Story().m_charRuns[0].Format() - 1u], 0), static_cast<std::uint16_t>(-280));
  EXPECT_EQ(le::U16(Story().m_charRuns[1].tail, CharacterRun::kExt), 12);
}

// A default style is set, yet both runs carry 0: the unavailable flag outranks it.
TEST_F(Styled, WithoutStylesRunsAndParagraphsNameNoStyle) {
  importer.m_defaultParagraphStyle = 1;
  importer.m_stateFlags |= kStylesUnavailable;
  Blocks("<w:p><w:r><w:t>a</w:t></w:r></w:p>");
  ASSERT_EQ(Story().m_paraRuns.size(), 1u);
  EXPECT_EQ(le::U16(Story().m_paraRuns[0].ext, 0), 0);
  EXPECT_EQ(le::U16(Story().m_charRuns[0].tail, CharacterRun::kExt), 0);
}

// With no text run to bring it in, the style's size of 28 must still reach the last character
// format written.
TEST_F(Styled, AParagraphWithoutPropertiesOrRunsStillGetsItsStyle) {
  importer.m_defaultParagraphStyle = 1;
  Blocks("<w:p/>");
  ASSERT_EQ(Story().m_paraRuns.size(), 1u);
  EXPECT_EQ(le::U16(Story().m_paraRuns[0].ext, 0), 11);
  EXPECT_EQ(le::U16(Story().m_charFormats.back(), 0), static_cast<std::uint16_t>(-280));
}

// Numbering is applied when w:numPr ends, so the w:ind after it has the last word and 400 stays.
TEST_F(Styled, NumberingIsAppliedOnceBeforeExplicitIndents) {
  Properties("<w:numPr><w:numId w:val=\"3\"/></w:numPr><w:ind w:left=\"400\"/>");
  EXPECT_TRUE(importer.m_paragraphState & pstate::kNumberingApplied);
  EXPECT_EQ(importer.m_paragraphFormat.numId, 3u);
  EXPECT_EQ(importer.m_paragraphFormat.startIndent, 400);
  // Without a numbering part the paragraph stays unnumbered.
  EXPECT_EQ(importer.m_stateFlags & 0x20u, 0u);
}

}  // namespace
}  // namespace ql

// PropertyListReadersTest.cpp - property elements of styles recorded as token lists.
#include "import/core/PropertyListReaders.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"
#include "import/core/PropertyTokens.h"

namespace ql {
namespace {

// Elements and attributes share one token form, so E and A return the same thing; the two names
// only show, in an expected list, which role a token plays.
std::uint32_t E(std::int32_t local) { return MakeToken(kNs_w, local); }
std::uint32_t A(std::int32_t local) { return MakeToken(kNs_w, local); }
// A group is a head token, attribute and value pairs, then this end token. A plain property such
// as bold is just a head and one value, with no end.
constexpr std::uint32_t kEnd = kGroupEnd;

// The handler reads the children as if they stood in its own properties element, and expected is
// the whole list it must leave, in order. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct ListCase {
  const char* name;
  ChildHandler handler;
  const char* children;
  PropertyTokenList expected;
};

// An empty expected list means that the handler appended nothing, not even a head. Values are
// converted before they are recorded: 50% becomes 50 * 50 = 2500, 1cm becomes 567 twips, a hanging
// indent or border size loses its minus sign, and a text scale of 900 is held to 600 while 0 or no
// value gives 100. The pairs of a group need not follow the source: the percent width has type
// before w in the XML but w before type in the list. The numbering case records no head and no end
// for numPr, only its two children.
const ListCase kCases[] = {
    {"BoldWithoutValAndSizeZero", RunPropertiesChildHandler, "<w:b/><w:sz w:val=\"0\"/>", {E(kEl_b), 1}},
    {"OffValues", RunPropertiesChildHandler, "<w:i w:val=\"off\"/><w:caps w:val=\"yes\"/>", {E(kEl_i), 0, E(kEl_caps), 1}},
    {"HangingWithAMinusSign", ParagraphPropertiesChildHandler, "<w:ind w:hanging=\"-360\"/>",
     {E(kEl_ind), A(kAttr_hanging), 360, kEnd}},
    {"JcValInAnotherNamespace", ParagraphPropertiesChildHandler, "<w:jc o:val=\"center\"/>", {}},
    {"ParagraphJcCenter", ParagraphPropertiesChildHandler, "<w:jc w:val=\"center\"/>", {E(kEl_jc), 1}},
    {"UnknownJcAddsNothing", ParagraphPropertiesChildHandler, "<w:jc w:val=\"middle\"/>", {}},
    {"ShadingWithOnlyBadColours", ParagraphPropertiesChildHandler, "<w:shd w:color=\"zz\" w:fill=\"\"/>", {}},
    {"ShadingAutoColour", ParagraphPropertiesChildHandler, "<w:shd w:color=\"auto\" w:val=\"clear\"/>",
     {E(kEl_shd), A(kAttr_color), kColorAuto, A(kAttr_val), 0, kEnd}},
    {"VMergeWithoutVal", CellPropertiesChildHandler, "<w:vMerge/>", {}},
    {"VMergeRestart", CellPropertiesChildHandler, "<w:vMerge w:val=\"restart\"/>", {E(kEl_vMerge), 1}},
    {"AutoTableWidthOfZero", TablePropertiesChildHandler, "<w:tblW w:type=\"auto\" w:w=\"0\"/>",
     {E(kEl_tblW), A(kAttr_type), 0, kEnd}},
    {"PercentWidthInFiftieths", TablePropertiesChildHandler, "<w:tblW w:type=\"pct\" w:w=\"50%\"/>",
     {E(kEl_tblW), A(kAttr_w), 2500, A(kAttr_type), 3, kEnd}},
    // The table list puts "center" first; the paragraph list's 1 would mean "end" there.
    {"TableJcInTheTableList", TablePropertiesChildHandler, "<w:jc w:val=\"center\"/>", {E(kEl_jc), 0}},
    {"RowJcInTheTableList", RowPropertiesChildHandler, "<w:jc w:val=\"right\"/><w:jc w:val=\"both\"/>", {E(kEl_jc), 3}},
    {"RowHeight", RowPropertiesChildHandler, "<w:trHeight w:hRule=\"exact\" w:val=\"1cm\"/>",
     {E(kEl_trHeight), A(kAttr_hRule), 2, A(kAttr_val), 567, kEnd}},
    {"BorderStartSide", ParagraphPropertiesChildHandler, "<w:pBdr><w:start w:sz=\"-4\" w:val=\"single\"/></w:pBdr>",
     {E(kEl_pBdr), E(kEl_start), A(kAttr_sz), 4, A(kAttr_val), 143, kEnd, kEnd}},
    {"NumberingWithoutHead", ParagraphPropertiesChildHandler, "<w:numPr><w:ilvl w:val=\"x\"/><w:numId w:val=\"3\"/></w:numPr>",
     {E(kEl_ilvl), 0, E(kEl_numId), 3}},
    {"Tabs", ParagraphPropertiesChildHandler, "<w:tabs><w:tab w:val=\"right\" w:pos=\"9000\"/><w:x/></w:tabs>",
     {E(kEl_tabs), E(kEl_tab), A(kAttr_pos), 9000, A(kAttr_val), 7, kEnd, kEnd}},
    {"SpacingOutOfRangeIsClamped", RunPropertiesChildHandler, "<w:spacing w:val=\"40000\"/><w:spacing w:val=\"x\"/>",
     {E(kEl_spacing), 31680}},
    {"ScaleLimits", RunPropertiesChildHandler, "<w:w w:val=\"0\"/><w:w w:val=\"900\"/><w:w/>",
     {E(kEl_w), 100, E(kEl_w), 600, E(kEl_w), 100}},
    {"UnknownHighlight", RunPropertiesChildHandler, "<w:highlight w:val=\"plaid\"/>", {E(kEl_highlight), kColorAuto}},
};
class PropertyListTest : public ::testing::TestWithParam<ListCase> {};
TEST_P(PropertyListTest, AppendsItsTokens) {
  CWpxImporter importer;
  // The importer is fresh for each row, so its token list starts empty and holds only what this
  // walk appended.
  test::WalkFragment(importer, GetParam().children, GetParam().handler);
  // The whole vectors are compared, so a surplus token or a missing group end fails as well as a
  // wrong value.
  EXPECT_EQ(importer.m_propertyTokens, GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, PropertyListTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// In the strict namespace only start and end name the sides, so left and right add no pair, and
// the group holds start alone.
TEST(PropertyListReaders, StrictIndentsKeepNoLeftOrRight) {
  CWpxImporter importer;
  // The last argument puts the fragment in the strict namespace. The tokens then carry that
  // namespace too, which is why the expected list cannot be built with E and A.
  test::WalkFragment(importer, "<w:ind w:left=\"100\" w:start=\"200\" w:right=\"5\"/>", ParagraphPropertiesChildHandler, true);
  EXPECT_EQ(importer.m_propertyTokens,
            (PropertyTokenList{MakeToken(kNs_wStrict, kEl_ind), MakeToken(kNs_wStrict, kAttr_start), 200, kEnd}));
}

// Recording and replaying must agree on the tokens. This test feeds the readers' real output to
// the function that applies it, where the other tests write one of the two sides by hand.
TEST(PropertyListReaders, RecordedListsReplayOntoFormats) {
  CWpxImporter importer;
  test::WalkFragment(importer, "<w:pBdr><w:start w:val=\"single\"/></w:pBdr><w:jc w:val=\"right\"/>",
                     ParagraphPropertiesChildHandler);
  ParagraphFormat pf;
  ApplyParagraphProperties(pf, importer.m_propertyTokens);
  EXPECT_NE(pf.borders[BorderSet::kLeft].style, kBorderStyleNone);  // "start" is the left side
  // The value recorded for "right" reaches the format as 9.
  EXPECT_EQ(pf.jc, 9u);
}

TEST(PropertyListReaders, RunMasksAreRecordedOnlyWhileAsked) {
  CWpxImporter importer;
  // The masks belong to a style, so one must exist before the walk can record into it.
  importer.m_styles.emplace_back();
  const char* kRun = "<w:b/><w:bCs/><w:sz w:val=\"0\"/><w:szCs w:val=\"20\"/><w:rFonts w:cs=\"Arial\"/>"
                     "<w:color w:val=\"zz\"/><w:lang w:val=\"en-US\"/><w:shd w:val=\"bogus\"/><w:u/>";
  // The same markup is walked twice. This first walk, without the flag, shows that reading run
  // properties alone leaves the style's mask at zero.
  test::WalkFragment(importer, kRun, RunPropertiesChildHandler);
  EXPECT_EQ(importer.m_styles[0].runMask, 0u);
  importer.m_stateFlags |= kRecordingStyleMasks;
  test::WalkFragment(importer, kRun, RunPropertiesChildHandler);
  // Bold, language and the shading group (its val always gives a pair); no size (0), no
  // colour (nothing parsed), no underline (no val).
  EXPECT_EQ(importer.m_styles[0].runMask, runmask::kBold | runmask::kLanguage | runmask::kShading);
  // The first mask is matched exactly above and has no bit for bCs, szCs or the cs font, though
  // all three have usable values here; this second mask has three bits set.
  EXPECT_EQ(importer.m_styles[0].runMask2, 0x1u | 0x2u | 0x4u);
}

}  // namespace
}  // namespace ql

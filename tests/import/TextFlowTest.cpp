// TextFlowTest.cpp - text cleaning, the runs it closes, shading colours and the available
// text width, on a story of a real importer.
#include "import/core/TextFlow.h"

#include <gtest/gtest.h>

#include "hostdoc/CStory.h"
#include "import/core/CWpxImporter.h"
#include "import/core/FontSelection.h"
#include "import/core/Stories.h"
#include "import/core/generated/CharsetSignatures.h"

namespace ql {
namespace {

struct CleanCase {
  const char* name;
  std::u16string in, out;
};
// Surrogates and noncharacters become spaces, while controls vanish. DC00 DC01 is two low
// surrogates yet gives one space, so a stray low unit takes its neighbour with it. DBFF DFFF is a
// well-formed pair, but it encodes U+10FFFF, a noncharacter, and so also gives one space. FDD0 and
// FDEF are the two ends of a noncharacter range, and FDCF, just below it, must survive.
const CleanCase kCleanCases[] = {
    {"ControlsDroppedTabKept", u"a\u0001\tb", u"a\tb"},
    {"LoneLowPairIsOneSpace", std::u16string{0xDC00, 0xDC01}, u" "},
    {"PairKept", std::u16string{0xD83D, 0xDE00}, std::u16string{0xD83D, 0xDE00}},
    {"PlaneEndIsSpace", std::u16string{0xDBFF, 0xDFFF}, u" "},
    {"LoneHighIsSpace", std::u16string{u'x', 0xD800, u'y'}, u"x y"},
    {"AnchorsAndNoncharacters", std::u16string{0xFDD0, 0xFDEF, 0xFFFE, 0xFFFF, 0xFDCF}, std::u16string{u' ', u' ', u' ', u' ', 0xFDCF}},
};
class CleanTest : public ::testing::TestWithParam<CleanCase> {};
TEST_P(CleanTest, AppendsTheCleanedText) {
  CWpxImporter importer;
  // The text lands in m_story, so a story has to be opened before anything is appended.
  NewStory(importer);
  // The length counts UTF-16 units, not characters: the kept pair D83D DE00 is passed as 2.
  AppendText(importer, GetParam().in.data(), static_cast<std::uint32_t>(GetParam().in.size()));
  EXPECT_EQ(importer.m_story->m_text, GetParam().out);
}
// The generator names each instance after its row. GoogleTest needs such names to be unique and
// made of letters and digits, so a new row must not use spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Rows, CleanTest, ::testing::ValuesIn(kCleanCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextFlow, HiddenTextAddsNothingAndClosesNoRun) {
  CWpxImporter importer;
  NewStory(importer);
  // The format is set directly on the importer, as no run properties are parsed here. Text and
  // single characters enter through different functions, so both are tried.
  importer.m_characterFormat.flags = chr::kVanish;
  AppendText(importer, u"gone", 4);
  InsertCharacter(importer, u'\t');
  EXPECT_TRUE(importer.m_story->m_text.empty());
  EXPECT_TRUE(importer.m_story->m_charRuns.empty());
}

TEST(TextFlow, FieldInstructionsAndSuppressedResultsAddNothing) {
  struct Case {
    std::uint8_t state;
    std::uint32_t flags;
    bool accepted;
  };
  // A fresh importer per case keeps the text of one state out of the next. Only a result without
  // the suppressed flag lets text through.
  for (const Case c : {Case{FieldEntry::kInstruction, 0, false}, Case{FieldEntry::kResult, 0, true},
                       Case{FieldEntry::kResult, kFieldResultSuppressed, false}}) {
    CWpxImporter importer;
    NewStory(importer);
    importer.m_fields.entries.resize(2);
    importer.m_fields.depth = 1;
    // The entries are resized before this address is taken, since growing the vector later would
    // leave top dangling. Depth and top have to agree: depth 1 goes with entries[1].
    importer.m_fields.top = &importer.m_fields.entries[1];
    importer.m_fields.top->state = c.state;
    importer.m_fields.top->flags = c.flags;
    AppendText(importer, u"x", 1);
    InsertCharacter(importer, u'\t');
    // The state is a std::uint8_t, which a stream would print as a character, hence the int().
    EXPECT_EQ(importer.m_story->m_text, c.accepted ? u"x\t" : u"") << int(c.state) << " " << c.flags;
  }
}

TEST(TextFlow, AFormatChangeMakesANewRun) {
  CWpxImporter importer;
  NewStory(importer);
  AppendText(importer, u"ab", 2);
  importer.m_characterFormat.flags = chr::kBold;
  AppendText(importer, u"cd", 2);
  importer.m_characterFormat.flags = 0;
  AppendText(importer, u"e", 1);
  const CStory& s = *importer.m_story;
  // "ab" plain, "cd" bold and "e" plain make three runs. The last one is already there without a
  // further call to close it. This is an ASSERT because the lines below index up to run 2.
  ASSERT_EQ(s.m_charRuns.size(), 3u);
  EXPECT_EQ(s.m_charFormats.size(), 2u);  // equal formats are shared
  EXPECT_EQ(s.m_charRuns[0].Format(), s.m_charRuns[2].Format());
  EXPECT_NE(s.m_charRuns[0].Format(), s.m_charRuns[1].Format());
}

struct ShadingCase {
  const char* name;
  std::uint32_t pattern, color, fill;
  std::uint32_t expected;
};
// A percentage pattern mixes colour into fill channel by channel and drops the fraction. Black at
// 25% on white leaves 255 * 0.75 = 191.25, so BF; white at 5% on black gives 12.75, so 0C. With an
// automatic fill the mix is made on white: 50% black gives 127.5, so 7F. Solid ignores the fill,
// and an automatic colour counts as black.
const ShadingCase kShadingCases[] = {
    {"NotSet", 0xFFFFFFFF, 0, 0x123456, 0x50000000},
    {"ClearShowsFill", 0, 0, 0x123456, 0x123456},
    {"ClearWithoutFill", 0, 0, kColorAuto, 0x50000000},
    {"NilShowsFill", 5, 0, 0x00FF00, 0x00FF00},
    {"SolidShowsColour", 30, 0x0000FF, 0x00FF00, 0x0000FF},
    {"SolidAutoIsBlack", 30, kColorAuto, 0x00FF00, 0},
    {"Pct25OnWhite", 10, 0, 0xFFFFFF, 0xBFBFBF},
    {"Pct50WithoutFill", 17, 0, kColorAuto, 0x7F7F7F},
    {"Pct5", 16, 0xFFFFFF, 0, 0x0C0C0C},
    {"StripeShowsFill", 37, 0, 0x00FFFF, 0x00FFFF},
    {"StripeWithoutFill", 37, 0, kColorAuto, 0x50000000},
};
class ShadingColorTest : public ::testing::TestWithParam<ShadingCase> {};
TEST_P(ShadingColorTest, Mixes) {
  CWpxImporter importer;
  ShadingRecord s;
  s.pattern = GetParam().pattern;
  s.color = GetParam().color;
  s.fill = GetParam().fill;
  // The last argument is the value handed back when the shading shows nothing, chosen outside the
  // 24-bit colours so that it can't be mistaken for one.
  EXPECT_EQ(ShadingColor(importer, s, 0x50000000), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, ShadingColorTest, ::testing::ValuesIn(kShadingCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextFlow, AvailableWidthOfEqualAndUnequalColumns) {
  CWpxImporter importer;
  importer.m_storyKind = 0;
  importer.m_importSections.resize(1);
  // The reference stays valid because the vector is not resized again. The steps below build on
  // each other, each changing only some fields of this one section.
  ImportSection& s = importer.m_importSections[0];
  s.pageWidth = 12600;
  s.left = s.right = 1800;
  UpdateAvailableTextWidth(importer);
  // 12600 less two margins of 1800 leaves 9000.
  EXPECT_EQ(importer.m_availableWidth, 9000);
  s.columnCount = 2;
  s.columnSpacings[0] = 720;
  UpdateAvailableTextWidth(importer);
  // Two equal columns share what the gap leaves: (9000 - 720) / 2 = 4140.
  EXPECT_EQ(importer.m_availableWidth, 4140);
  // Without the flag the column's own width counts, and neither the page nor the spacing enters
  // into it.
  s.flags &= ~ImportSection::kEqualColumns;
  s.columnWidths[0] = 3000;
  UpdateAvailableTextWidth(importer);
  EXPECT_EQ(importer.m_availableWidth, 3000);
  EXPECT_TRUE(importer.m_stateFlags & 0x2000000);
  s.left = 20000;  // margins beyond the page leave no width
  // The equal-columns flag is still clear and columnWidths[0] still holds 3000, so the 0 expected
  // below shows that a single column goes by the page. 12600 - 20000 - 1800 is negative and is
  // raised to 0.
  s.columnCount = 1;
  UpdateAvailableTextWidth(importer);
  EXPECT_EQ(importer.m_availableWidth, 0);
}

// One of n equal columns is the page's text width less the gaps between them, shared out.
struct ColumnCase {
  const char* name;
  std::int32_t storyKind;
  // A footnoteColumns of 0 means that footnotes take the body's column count.
  std::uint32_t columns, footnoteColumns, spacing;
  std::int32_t width;
};
// With 8640 to share, three columns have two gaps: (8640 - 2 * 720) / 3 = 2400. A spacing of 1
// leaves 8638, and a third of that is cut down to 2879. A gap of 9000 exceeds the page and gives
// 0, not a negative width. Story kind 1 uses the footnote count when there is one, so 2 columns
// give 3960 although the body has 3.
const ColumnCase kColumnCases[] = {
    {"TwoWithSpacing", 0, 2, 0, 720, 3960},      {"TwoWithoutSpacing", 0, 2, 0, 0, 4320},
    {"ThreeWithSpacing", 0, 3, 0, 720, 2400},    {"ThreeWithoutSpacing", 0, 3, 0, 0, 2880},
    {"ThreeUnevenShare", 0, 3, 0, 1, 2879},      {"GapsWiderThanThePage", 0, 2, 0, 9000, 0},
    {"FootnotesInTwo", 1, 3, 2, 720, 3960},      {"FootnotesFollowTheBody", 1, 3, 0, 720, 2400},
};
class ColumnWidthTest : public ::testing::TestWithParam<ColumnCase> {};
TEST_P(ColumnWidthTest, IsOneColumnsOwnWidth) {
  const ColumnCase& c = GetParam();
  CWpxImporter importer;
  importer.m_storyKind = c.storyKind;
  importer.m_importSections.resize(1);  // a Letter page: 8640 twips between the margins
  ImportSection& s = importer.m_importSections[0];
  s.columnCount = c.columns;
  s.footnoteColumns = c.footnoteColumns;
  // Only the first spacing is set, yet with three equal columns it is taken off for both gaps.
  s.columnSpacings[0] = c.spacing;
  UpdateAvailableTextWidth(importer);
  EXPECT_EQ(importer.m_availableWidth, c.width);
}
INSTANTIATE_TEST_SUITE_P(Rows, ColumnWidthTest, ::testing::ValuesIn(kColumnCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct SignatureCase {
  char16_t ch;
  // One bit for each code page that has the character, in the layout of a font signature: 0x20004
  // is bit 2 for 1251 and bit 17 for 932.
  std::uint32_t bits;
};
class SignatureTest : public ::testing::TestWithParam<SignatureCase> {};
TEST_P(SignatureTest, MatchesTheCodePages) { EXPECT_EQ(CharSignature(GetParam().ch), GetParam().bits); }
INSTANTIATE_TEST_SUITE_P(Samples, SignatureTest,
                         ::testing::Values(SignatureCase{0x00E9, 0x1D3}, SignatureCase{0x0410, 0x20004},
                                           SignatureCase{0x05D0, 0x20}, SignatureCase{0x0627, 0x40},
                                           SignatureCase{0x0E01, 0x10000}, SignatureCase{0x20AC, 0x101FF},
                                           SignatureCase{0x20AB, 0x100}, SignatureCase{0x2116, 0x20004},
                                           SignatureCase{0x2122, 0x1FF}, SignatureCase{0x0041, 0},
                                           SignatureCase{0x4E00, 0}, SignatureCase{0x2115, 0}));

TEST(CharsetSignatures, RangesAreAscendingAndDisjoint) {
  for (std::uint32_t i = 0; i < kSignatureRangeCount; ++i) {
    EXPECT_LE(kSignatureRanges[i].first, kSignatureRanges[i].last);
    // Guards the look back at i - 1, which would wrap for the unsigned 0. The strict comparison
    // forbids two ranges to share a character, while a range of one character may have first equal
    // to last.
    if (i > 0) {
      EXPECT_LT(kSignatureRanges[i - 1].last, kSignatureRanges[i].first);
    }
  }
}

TEST(TextFlow, CharsetForCharMovesToACodePageThatEncodesTheCharacter) {
  FontSelection current, candidate;
  candidate.font = current.font = 1;
  // Bit 0 alone is code page 1252, which has no Cyrillic letters, so U+0410 forces a move.
  current.signature = 0x1;
  // U+0410 is not in 1252: the first of 1251 and 932 the masks allow.
  EXPECT_EQ(CharsetForChar(current, candidate, 0x0410, 0xFFFFFFFF, 0xFFFFFFFF), 204);
  EXPECT_EQ(candidate.codePage, 1251u);
  // The mask leaves only bit 17 of the character's 0x20004, so 1251 is ruled out and 932 is taken,
  // whose charset is 128.
  EXPECT_EQ(CharsetForChar(current, candidate, 0x0410, 0x20000, 0xFFFFFFFF), 128);
  FontSelection keep;
  keep.signature = 0x20;
  EXPECT_EQ(CharsetForChar(current, keep, 0x05D0, 0xFFFFFFFF, 0xFFFFFFFF), -1);  // already fits
  // 'A' has the signature 0, so no code page is asked for and the charset stays as it is.
  EXPECT_EQ(CharsetForChar(current, candidate, u'A', 0xFFFFFFFF, 0xFFFFFFFF), -1);
}

}  // namespace
}  // namespace ql

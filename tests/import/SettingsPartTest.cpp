// SettingsPartTest.cpp - the children of w:settings on small fragments in both
// WordprocessingML namespaces, and the settings part of a package (or its absence).
#include "import/parts/SettingsPart.h"

#include <gtest/gtest.h>

#include <string>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "import/parts/ThemePart.h"

namespace ql {
namespace {

// The parameter picks the namespace: false for Transitional, true for Strict, so each test body
// runs twice. The importer is new for every test but shared by the Walk calls inside one, which is
// why a second Walk is checked against the state the first one left.
class SettingsHandlerTest : public ::testing::TestWithParam<bool> {
protected:
  void Walk(const std::string& children) { test::WalkFragment(importer, children, SettingsHandler, GetParam()); }
  CWpxImporter importer;
};

TEST_P(SettingsHandlerTest, RevisionSwitches) {
  Walk("<w:trackRevisions/><w:doNotTrackMoves w:val=\"1\"/><w:doNotTrackFormatting w:val=\"off\"/>");
  // trackRevisions is 0x1 and doNotTrackMoves 0x4, together 0x5. The second walk clears 0x1 and
  // adds 0x2 for doNotTrackFormatting; the moves bit is not named there and stays, giving 0x6.
  EXPECT_EQ(importer.m_revisionFlags, 0x5u) << "no val is on";
  Walk("<w:trackRevisions w:val=\"false\"/><w:doNotTrackFormatting w:val=\"maybe\"/>");
  EXPECT_EQ(importer.m_revisionFlags, 0x6u) << "an unknown value is on";
}

TEST_P(SettingsHandlerTest, BordersAroundHeaderAndFooter) {
  Walk("<w:bordersDoNotSurroundHeader/>");
  // The bits mean that borders do surround, and both are set at first: 0x6. Switching the header
  // element on clears 0x2 and leaves 0x4. The next walk sets 0x2 again through the 0 and clears
  // the footer's 0x4.
  EXPECT_EQ(importer.m_pageBorderOptions, 0x4u);
  Walk("<w:bordersDoNotSurroundHeader w:val=\"0\"/><w:bordersDoNotSurroundFooter w:val=\"true\"/>");
  EXPECT_EQ(importer.m_pageBorderOptions, 0x2u);
}

TEST_P(SettingsHandlerTest, EvenAndOddHeaders) {
  Walk("<w:evenAndOddHeaders/>");
  EXPECT_TRUE(importer.m_stateFlags & 0x80000);
  Walk("<w:evenAndOddHeaders w:val=\"off\"/>");
  EXPECT_FALSE(importer.m_stateFlags & 0x80000);
}

TEST_P(SettingsHandlerTest, SeparatorsTakeTheFirstCharacterOfAGivenValue) {
  Walk("<w:decimalSymbol w:val=\",.\"/><w:listSeparator w:val=\";\"/>");
  EXPECT_EQ(importer.m_decimalSymbol, u',');
  EXPECT_EQ(importer.m_listSeparator, u';');
  Walk("<w:decimalSymbol w:val=\"\"/><w:listSeparator o:val=\"|\"/>");
  EXPECT_EQ(importer.m_decimalSymbol, u',') << "an empty value changes nothing";
  EXPECT_EQ(importer.m_listSeparator, u';') << "nor one in another namespace";
}

TEST_P(SettingsHandlerTest, DefaultTabStop) {
  Walk("<w:defaultTabStop w:val=\"567\"/>");
  EXPECT_EQ(importer.m_defaultTabInterval, 567u);
  // A new interval also refills the tab stops at its multiples, so the second stop stands at 2 *
  // 567 = 1134. The list has to follow again when the interval falls back to 720.
  EXPECT_EQ(importer.m_leftTabStops[1].position, 1134);
  Walk("<w:defaultTabStop w:val=\"wide\"/>");
  EXPECT_EQ(importer.m_defaultTabInterval, 720u) << "what does not parse gives 720";
  EXPECT_EQ(importer.m_leftTabStops[0].position, 720);
  Walk("<w:defaultTabStop o:val=\"100\"/>");
  EXPECT_EQ(importer.m_defaultTabInterval, 720u);
}

TEST_P(SettingsHandlerTest, CompatibilitySwitchesAreTransitionalOnly) {
  // Both bits are set by hand, as they are in an import without settings. In Transitional,
  // doNotUseHTMLParagraphAutoSpacing clears 0x20000 and noTabHangInd takes 0x1 out of the options,
  // 0x5 to 0x4. In Strict the same children leave both alone.
  importer.m_stateFlags = 0x60000;
  Walk("<w:compat><w:doNotUseHTMLParagraphAutoSpacing/><w:noTabHangInd/><w:compatSetting w:name=\"x\"/></w:compat>");
  const bool strict = GetParam();
  EXPECT_EQ(importer.m_stateFlags & 0x20000, strict ? 0x20000u : 0u);
  EXPECT_EQ(importer.m_compatibilityOptions, strict ? 0x5u : 0x4u);
  // The switch now stands directly under the settings. It is the Strict run that still has the bit
  // to lose here; in Transitional the first walk has already cleared it.
  Walk("<w:doNotUseHTMLParagraphAutoSpacing/>");
  EXPECT_EQ(importer.m_stateFlags & 0x20000, strict ? 0x20000u : 0u) << "only inside w:compat";
}

TEST_P(SettingsHandlerTest, CompatibilitySwitchesThatAreOffChangeNothing) {
  importer.m_stateFlags = 0x60000;
  Walk("<w:compat><w:doNotUseHTMLParagraphAutoSpacing w:val=\"0\"/><w:noTabHangInd w:val=\"false\"/></w:compat>");
  EXPECT_EQ(importer.m_stateFlags & 0x20000, 0x20000u);
  EXPECT_EQ(importer.m_compatibilityOptions, 0x5u);
}

class ColorMappingTest : public SettingsHandlerTest {
protected:
  void SetUp() override {
    // Slot i holds 0x100 + i, so after a mapping the colour in a slot tells which slot it was
    // copied from.
    for (std::size_t i = 0; i < kThemeColorCount; ++i) importer.m_themeColors[i].color = 0x100 + std::uint32_t(i);
  }
  std::uint32_t Color(std::size_t i) { return importer.m_themeColors[i].color; }
};

TEST_P(ColorMappingTest, BackgroundAndTextSwap) {
  Walk("<w:clrSchemeMapping w:bg1=\"dark1\" w:t1=\"light1\" w:bg2=\"dark2\" w:t2=\"light2\" w:accent1=\"accent1\" "
       "w:hyperlink=\"followedHyperlink\" w:followedHyperlink=\"nonsense\" w:other=\"accent3\"/>");
  // bg1 is slot 6 and now holds the colour of dark1, slot 8. In the same way t1 is 15 from 12, bg2
  // is 7 from 9, t2 is 16 from 13 and hyperlink is 11 from 10. Mapping accent1 to itself changes
  // nothing.
  EXPECT_EQ(Color(6), 0x108u);
  EXPECT_EQ(Color(15), 0x10Cu);
  EXPECT_EQ(Color(7), 0x109u);
  EXPECT_EQ(Color(16), 0x10Du);
  EXPECT_EQ(Color(0), 0x100u);
  EXPECT_EQ(Color(11), 0x10Au);
  EXPECT_EQ(Color(10), 0x10Au) << "an unknown value is ignored";
}

TEST_P(ColorMappingTest, CopiesFollowAttributeOrder) {
  Walk("<w:clrSchemeMapping w:accent1=\"accent2\" w:accent2=\"accent1\"/>");
  // The copies are made one after another, not from a snapshot. accent1 first takes 0x101 from
  // accent2; accent2 then reads accent1, which already holds 0x101, so the two do not swap.
  EXPECT_EQ(Color(0), 0x101u);
  EXPECT_EQ(Color(1), 0x101u) << "a copy of the new accent1";
}

TEST_P(ColorMappingTest, AReplacedColourIsResolvedAfresh) {
  const ThemeColorRef background{6, -1, -1};
  // This first resolve matters: it gives the importer a chance to remember 0x106, and without it
  // the second resolve could not show a stale result.
  EXPECT_EQ(ResolveThemeColor(importer, background), 0x106u);
  Walk("<w:clrSchemeMapping w:bg1=\"light2\"/>");
  EXPECT_EQ(ResolveThemeColor(importer, background), 0x10Du) << "not the cached colour of the replaced record";
}

INSTANTIATE_TEST_SUITE_P(Namespaces, SettingsHandlerTest, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "Strict" : "Transitional"); });
// A TEST_P fixture is instantiated by its own name, so the derived one needs this line although
// its base already has one.
INSTANTIATE_TEST_SUITE_P(Namespaces, ColorMappingTest, ::testing::Values(false, true),
                         [](const auto& i) { return std::string(i.param ? "Strict" : "Transitional"); });

TEST(SettingsFootnotesTest, NumberingReachesTheDocumentRecord) {
  test::PackageBuilder p;
  p.body = "<w:p/>";
  p.DocumentPart("settings", "settings.xml", "settings",
                 "<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/><w:numStart w:val=\"0\"/></w:footnotePr>", "settings");
  test::ImportRun run(p);
  // lowerRoman is stored as 7. The start of 0 is not taken and the default of 1 remains.
  EXPECT_EQ(run.Importer().m_docData->m_tail.footnoteFormat, 7);
  EXPECT_EQ(run.Importer().m_docData->m_tail.footnoteStart, 1) << "start 0 is out of range";
}

TEST(SettingsFootnotesTest, AStartInRangeAndAnUpperLetterFormat) {
  test::PackageBuilder p;
  p.body = "<w:p/>";
  p.DocumentPart("settings", "settings.xml", "settings",
                 "<w:footnotePr><w:numFmt w:val=\"upperLetter\"/><w:numStart w:val=\"65534\"/></w:footnotePr>", "settings");
  test::ImportRun run(p);
  EXPECT_EQ(run.Importer().m_docData->m_tail.footnoteFormat, 5);
  EXPECT_EQ(run.Importer().m_docData->m_tail.footnoteStart, 65534);
}

TEST(SettingsFootnotesTest, WithoutSettingsTheDefaultsHold) {
  test::PackageBuilder p;
  p.body = "<w:p/>";
  test::ImportRun run(p);
  const CWpxImporter& im = run.Importer();
  EXPECT_EQ(im.m_docData->m_tail.footnoteFormat, 3);
  EXPECT_EQ(im.m_docData->m_tail.footnoteStart, 1);
  // These are also the values the handler tests count from: border options 6 before a switch
  // clears a bit, and compatibility options 0x5 before noTabHangInd does.
  EXPECT_EQ(im.m_revisionFlags, 0u);
  EXPECT_EQ(im.m_pageBorderOptions, 6u);
  EXPECT_EQ(im.m_defaultTabInterval, 720u);
  EXPECT_EQ(im.m_compatibilityOptions, 0x5u);
  EXPECT_EQ(im.m_stateFlags & 0x60000, 0x60000u);
}

TEST(SettingsPartTest, SwitchesReachTheImporter) {
  test::PackageBuilder p;
  p.body = "<w:p/>";
  p.DocumentPart("settings", "settings.xml", "settings", "<w:trackRevisions/><w:evenAndOddHeaders/>", "settings");
  test::ImportRun run(p);
  EXPECT_EQ(run.Importer().m_revisionFlags, 0x1u);
  EXPECT_TRUE(run.Importer().m_stateFlags & 0x80000);
}

}  // namespace
}  // namespace ql

// PropertyTokensTest.cpp - replaying token lists onto paragraph and character formats.
#include "import/core/PropertyTokens.h"

#include <gtest/gtest.h>

#include "ooxml/NameTables.h"

namespace ql {
namespace {

// The S variants build tokens of the strict namespace, so one test can mix both namespaces in a
// single list. As before, element and attribute helpers give equal tokens for equal names.
std::uint32_t E(std::int32_t local) { return MakeToken(kNs_w, local); }
std::uint32_t ES(std::int32_t local) { return MakeToken(kNs_wStrict, local); }
std::uint32_t A(std::int32_t local) { return MakeToken(kNs_w, local); }
std::uint32_t AS(std::int32_t local) { return MakeToken(kNs_wStrict, local); }

// In toggle mode a value of 1 inverts what the format already has, so bold over bold comes out
// plain. Without it, 1 simply sets the flag.
TEST(PropertyTokens, ToggleModeFlipsInheritedValues) {
  CharacterFormat cf;
  cf.flags = chr::kBold;
  ApplyRunProperties(cf, {E(kEl_b), 1}, true);
  EXPECT_EQ(cf.flags & chr::kBold, 0u);
  cf.flags = chr::kBold;
  ApplyRunProperties(cf, {E(kEl_b), 1}, false);
  EXPECT_EQ(cf.flags & chr::kBold, chr::kBold);
  // Zero is not a flip: it clears the flag in both modes.
  for (bool toggle : {false, true}) {
    cf.flags = chr::kBold;
    ApplyRunProperties(cf, {E(kEl_b), 0}, toggle);
    EXPECT_EQ(cf.flags & chr::kBold, 0u);
  }
  // Not a toggle property: set, never flipped.
  cf.flags = chr::kDoubleStrike;
  ApplyRunProperties(cf, {ES(kEl_dstrike), 1, E(kEl_vanish), 1}, true);
  // Double strike tells the two behaviours apart, because it was set and stays set. Hidden text
  // started clear, so flipping and setting would give the same result for it.
  EXPECT_EQ(cf.flags, chr::kDoubleStrike | chr::kVanish);
}

TEST(PropertyTokens, ColourGroupReconcilesThemeAndValue) {
  CharacterFormat cf;
  // With both a value and a theme colour in the group the theme wins: the plain colour falls back
  // to automatic although 0x0000FF was given. Theme index 0 is a real entry, not a sign for none.
  ApplyRunProperties(cf, {E(kEl_color), A(kAttr_val), 0x0000FF, A(kAttr_themeColor), 0, kGroupEnd}, false);
  EXPECT_EQ(cf.color, kColorAuto);
  EXPECT_EQ(cf.themeColor.color, 0u);
  // A theme reference left from before must not outlive a group that has only a plain value, or
  // the old theme colour would go on hiding the new one.
  cf.themeColor = {3, 10, 20};
  ApplyRunProperties(cf, {E(kEl_color), A(kAttr_val), 0x00FF00, kGroupEnd}, false);
  EXPECT_EQ(cf.color, 0x00FF00u);
  EXPECT_EQ(cf.themeColor, ThemeColorRef{});
  // Cut short by an unknown pair: reconciled, then application stops.
  cf = CharacterFormat{};
  cf.themeColor = {3, 10, 20};
  // sz is not a colour attribute, so the group is broken off there. The value read before it still
  // counts and still clears the theme reference, but the bold entry behind the group is never
  // reached.
  ApplyRunProperties(cf, {E(kEl_color), A(kAttr_val), 0x123456, A(kAttr_sz), 1, kGroupEnd, E(kEl_b), 1}, false);
  EXPECT_EQ(cf.color, 0x123456u);
  EXPECT_EQ(cf.themeColor, ThemeColorRef{});
  EXPECT_EQ(cf.flags, 0u);
  // A theme index of 17 or more is stored as none.
  ApplyRunProperties(cf, {E(kEl_color), A(kAttr_themeColor), 40, kGroupEnd}, false);
  EXPECT_EQ(cf.themeColor.color, kNoThemeColor);
  // The 0x123456 from the step before is gone too: a colour group without a val gives automatic,
  // even when its theme index is refused.
  EXPECT_EQ(cf.color, kColorAuto);
}

TEST(PropertyTokens, UnknownTokenStopsApplication) {
  CharacterFormat cf;
  // The list carries no entry lengths, so nothing can be skipped past an unknown token. Italic and
  // size come before kern and are kept; bold comes after it and is lost.
  ApplyRunProperties(cf, {E(kEl_i), 1, E(kEl_sz), 28, E(kEl_kern), 5, E(kEl_b), 1}, false);
  EXPECT_EQ(cf.flags, chr::kItalic);
  EXPECT_EQ(cf.size, 28u);
  // A token of another namespace is not known either.
  cf = CharacterFormat{};
  ApplyRunProperties(cf, {MakeToken(kNs_wStrict + 1, kEl_b), 1, E(kEl_i), 1}, false);
  EXPECT_EQ(cf.flags, 0u);
  // An empty list changes nothing; a list that ends inside an entry keeps what came before.
  const CharacterFormat before = cf;
  ApplyRunProperties(cf, {}, true);
  EXPECT_EQ(cf, before);
  // The size token has no value behind it, so the reader must stop before reading past the end of
  // the list.
  ApplyRunProperties(cf, {E(kEl_i), 1, E(kEl_sz)}, false);
  EXPECT_EQ(cf.flags, chr::kItalic);
  EXPECT_EQ(cf.size, before.size);
}

TEST(PropertyTokens, RunValuesAndGroups) {
  CharacterFormat cf;
  cf.themeFonts = {2, 3, 4, 5};
  // One list runs through plain values and groups in turn, so a group that consumed one token too
  // many or too few would spoil the entries behind it. The position goes in as an unsigned bit
  // pattern and must come out as -6.
  ApplyRunProperties(cf,
                     {E(kEl_vertAlign), 7, E(kEl_u), A(kAttr_val), 30, kGroupEnd, E(kEl_position), static_cast<std::uint32_t>(-6),
                      E(kEl_lang), A(kAttr_val), 0x409, A(kAttr_bidi), 0x401, kGroupEnd,
                      E(kEl_rFonts), A(kAttr_ascii), 7, A(kAttr_hAnsi), 8, A(kAttr_hAnsiTheme), 1, A(kAttr_hint), 9, kGroupEnd,
                      E(kEl_highlight), 0x00FFFF, E(kEl_w), 150},
                     false);
  // Values outside a property's range are replaced, not stored: vertAlign 7 becomes 0, underline
  // 30 becomes 12 and the font hint 9 becomes 1.
  EXPECT_EQ(cf.vertAlign, 0u);
  EXPECT_EQ(cf.underline, 12u);
  EXPECT_EQ(cf.position, -6);
  // val fills slot 0 and bidi slot 2; slot 1, which no pair names, reads as not set.
  EXPECT_EQ(cf.languages, (std::array<std::uint32_t, 3>{0x409, kLanguageNotSet, 0x401}));
  EXPECT_EQ(cf.fonts[0], 7u);
  EXPECT_EQ(cf.fonts[2], 8u);
  // The theme fonts began as 2, 3, 4, 5. The ascii font clears slot 0, while hAnsiTheme comes
  // after hAnsi and puts 1 in slot 2, so that slot ends with a theme font again.
  EXPECT_EQ(cf.themeFonts, (std::array<std::int32_t, 4>{-1, 3, 1, 5}));  // only ascii loses its theme font
  EXPECT_EQ(cf.fontHint, 1u);
  EXPECT_EQ(cf.highlight, 0x00FFFFu);
  EXPECT_EQ(cf.scale, 150u);
  // "u" with any other pair stops.
  ApplyRunProperties(cf, {E(kEl_u), A(kAttr_color), 3, kGroupEnd, E(kEl_b), 1}, false);
  EXPECT_EQ(cf.flags, 0u);
}

TEST(PropertyTokens, ShadingTokens) {
  ShadingRecord sh;
  sh.fill = 5;
  // The trailing 99 lies outside the group. It is there to show that reading ends at the group end
  // and does not run on to the end of the vector.
  const std::vector<std::uint32_t> list{A(kAttr_val), 0xFFFFFFFF, A(kAttr_themeFill), 3, A(kAttr_themeFillTint), 0x40, kGroupEnd, 99};
  const std::uint32_t* c = list.data();
  EXPECT_TRUE(ApplyShadingTokens(sh, c, list.data() + list.size()));
  // The cursor is passed by reference and left just behind the group end: three pairs and the end
  // token make seven entries, so it points at the 99.
  EXPECT_EQ(c, list.data() + 7);
  EXPECT_EQ(sh.pattern, 0xFFFFFFFFu);
  EXPECT_EQ(sh.fill, kColorAuto);  // reset first
  EXPECT_EQ(sh.themeFill.color, 3u);
  EXPECT_EQ(sh.themeFill.tint, 0x40);
  const std::vector<std::uint32_t> bad{A(kAttr_val), 30, A(kAttr_sz), 1, kGroupEnd};
  c = bad.data();
  // An attribute that shading does not know makes the result false, which tells the caller to
  // stop. The pairs before it have already been applied, so the pattern is 30 all the same.
  EXPECT_FALSE(ApplyShadingTokens(sh, c, bad.data() + bad.size()));
  EXPECT_EQ(c, bad.data() + 3);  // after the unknown token
  EXPECT_EQ(sh.pattern, 30u);
  const std::vector<std::uint32_t> cut{A(kAttr_val), 1};
  c = cut.data();
  // A list that ends without a group end is no failure: the end of the data closes the group.
  EXPECT_TRUE(ApplyShadingTokens(sh, c, cut.data() + cut.size()));
}

TEST(PropertyTokens, BorderTokens) {
  Border b;
  // Each pair shows one rule. Style 250 is out of range and becomes none, the space of 3 is stored
  // as 3 * 20 = 60, shadow 0 leaves its bit clear while frame 1 sets its own, and theme index 20
  // is past the last valid index, 16.
  const std::vector<std::uint32_t> list{A(kAttr_val), 250, A(kAttr_sz), 12, A(kAttr_space), 3, A(kAttr_shadow), 0,
                                        A(kAttr_frame), 1, A(kAttr_themeColor), 20, kGroupEnd};
  const std::uint32_t* c = list.data();
  EXPECT_TRUE(ApplyBorderTokens(b, c, list.data() + list.size()));
  EXPECT_EQ(b.style, kBorderStyleNone);
  EXPECT_EQ(b.size, 12u);
  EXPECT_EQ(b.space, 60u);
  EXPECT_EQ(b.flags, Border::kFrame);
  EXPECT_EQ(b.themeColor.color, kNoThemeColor);
}

TEST(PropertyTokens, ParagraphValuesAndRanges) {
  ParagraphFormat pf;
  pf.outlineLevel = 3;
  // Bad values are not all treated alike. Outline level 12 is ignored and the earlier 3 stays,
  // whereas the bad jc is replaced by 5 and the bad text alignment by 1. All are known tokens, so
  // none of them stops the list.
  ApplyParagraphProperties(pf, {E(kEl_outlineLvl), 12, E(kEl_jc), 0xFFFFFFFF, E(kEl_keepNext), 1, E(kEl_widowControl), 0,
                                E(kEl_textAlignment), 9, E(kEl_textDirection), 2, E(kEl_numId), 4, E(kEl_ilvl), 1});
  EXPECT_EQ(pf.outlineLevel, 3u);
  EXPECT_EQ(pf.jc, 5u);
  EXPECT_EQ(pf.flags, para::kKeepNext);
  EXPECT_EQ(pf.textAlignment, 1u);
  EXPECT_EQ(pf.textDirection, 2);
  EXPECT_EQ(pf.numId, 4u);
  EXPECT_EQ(pf.ilvl, 1u);
}

TEST(PropertyTokens, IndentAndSpacingGroups) {
  ParagraphFormat pf;
  // Within one indent group hanging wins over a firstLine that follows it. A line rule of 7 is out
  // of range and becomes 1, and the line pair after it is still read.
  ApplyParagraphProperties(pf, {E(kEl_ind), A(kAttr_left), 720, A(kAttr_hanging), 360, A(kAttr_firstLine), 100, kGroupEnd,
                                E(kEl_spacing), A(kAttr_before), 120, A(kAttr_lineRule), 7, A(kAttr_line), 360,
                                A(kAttr_afterAutospacing), 1, kGroupEnd});
  // left in the transitional namespace and start in the strict one land in the same field, as the
  // last step of this test shows with 10.
  EXPECT_EQ(pf.startIndent, 720);
  EXPECT_EQ(pf.hanging, 360u);
  EXPECT_EQ(pf.firstLine, 0u);  // ignored after hanging in the same group
  EXPECT_EQ(pf.before, 120u);
  EXPECT_EQ(pf.lineRule, 1u);
  EXPECT_EQ(pf.line, 360);
  EXPECT_TRUE(pf.flags & para::kAfterAutospacing);
  // A later group's firstLine clears the hanging indent.
  ApplyParagraphProperties(pf, {E(kEl_ind), A(kAttr_firstLine), 200, kGroupEnd});
  EXPECT_EQ(pf.firstLine, 200u);
  EXPECT_EQ(pf.hanging, 0u);
  // The strict namespace has no "left": application stops there.
  ApplyParagraphProperties(pf, {ES(kEl_ind), AS(kAttr_start), 10, AS(kAttr_left), 20, kGroupEnd, E(kEl_keepLines), 1});
  // The pair before the unknown one has taken effect, so stopping is not a rollback.
  EXPECT_EQ(pf.startIndent, 10);
  EXPECT_FALSE(pf.flags & para::kKeepLines);
}

TEST(PropertyTokens, BorderGroupReplacesOnlyItsSides) {
  ParagraphFormat pf;
  // This bottom border is set beforehand to show that a border group does not clear the sides it
  // leaves out.
  pf.borders[BorderSet::kBottom].style = 143;
  // The first group end closes the top side and the second closes pBdr. keepNext is read correctly
  // only if both are consumed.
  ApplyParagraphProperties(pf, {E(kEl_pBdr), E(kEl_top), A(kAttr_val), 61, A(kAttr_sz), 4, kGroupEnd, kGroupEnd,
                                E(kEl_keepNext), 1});
  EXPECT_EQ(pf.borders[BorderSet::kTop].style, 61u);
  EXPECT_EQ(pf.borders[BorderSet::kTop].size, 4u);
  EXPECT_EQ(pf.borders[BorderSet::kBottom].style, 143u);
  EXPECT_EQ(pf.borders[BorderSet::kLeft].style, kBorderStyleNone);
  EXPECT_TRUE(pf.flags & para::kKeepNext);
  // A head that names no side stops application.
  ApplyParagraphProperties(pf, {E(kEl_pBdr), E(kEl_tab), kGroupEnd, kGroupEnd, E(kEl_keepLines), 1});
  EXPECT_FALSE(pf.flags & para::kKeepLines);
}

TEST(PropertyTokens, TabGroupsMergeIntoTheList) {
  ParagraphFormat pf;
  // The fields are position, then the val, then the leader. The list is kept in order of position.
  pf.tabs = {{720, 5, 4}, {1440, 5, 4}};
  // A tab with val 2 removes the stop at its position, so 720 disappears. The stop at 9000 is
  // added after 1440, and its leader 9 is out of range and becomes 4. The shading group behind the
  // tabs shows that both nested ends were consumed; its pattern 99 is out of range and becomes all
  // ones.
  ApplyParagraphProperties(pf, {E(kEl_tabs), E(kEl_tab), A(kAttr_val), 2, A(kAttr_pos), 720, kGroupEnd, E(kEl_tab),
                                A(kAttr_val), 7, A(kAttr_pos), 9000, A(kAttr_leader), 9, kGroupEnd, kGroupEnd,
                                E(kEl_shd), A(kAttr_val), 99, kGroupEnd});
  ASSERT_EQ(pf.tabs.size(), 2u);
  EXPECT_EQ(pf.tabs[0], (TabStop{1440, 5, 4}));
  EXPECT_EQ(pf.tabs[1], (TabStop{9000, 7, 4}));
  EXPECT_EQ(pf.shading.pattern, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace ql

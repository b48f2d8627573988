// ColorTransformsTest.cpp - RGB and HSL conversions and each colour transform on a record.
#include "import/drawing/ColorRecord.h"

#include <gtest/gtest.h>

#include "ooxml/NameTables.h"

namespace ql {
namespace {

// Pins the colour arithmetic with exact results: the two conversions first, then single transforms
// applied to a ColorRecord through ApplyColorTransforms, then filling and copying of records. A
// record holds a packed colour, with red in the lowest byte and blue in the third, next to the
// same colour as hue, saturation and lightness in 0 to 1. The two must agree before a transform
// runs, which is why most tests build their records with Colour. Amounts count 100000 as full,
// except hue, which is in 60000ths of a degree.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b << 16 | g << 8 | r; }

// UpdateHsl derives h, s and l from the packed colour; without it, transforms that work on
// lightness, saturation or hue would start from stale values.
ColorRecord Colour(std::uint32_t rgb) {
  ColorRecord c;
  c.color = rgb;
  c.UpdateHsl();
  return c;
}

TEST(RgbToHsl, BlackWhiteAndRed) {
  // 9 lies outside the 0 to 1 range, so an output that is never written fails the checks.
  double h = 9, s = 9, l = 9;
  RgbToHsl(0x000000, &h, &s, &l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, 0);
  RgbToHsl(0xFFFFFF, &h, &s, &l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(l, 1);
  RgbToHsl(Rgb(255, 0, 0), &h, &s, &l);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(l, 0.5);
  RgbToHsl(Rgb(0, 0, 255), &h, &s, &l);
  // Blue is 240 of 360 degrees; 2/3 has no exact double, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(h, 2.0 / 3);
}

// Half of 255 is 127.5 and becomes 127, not 128. In the third case lightness 0.25 at full
// saturation puts the strongest component at 0.5, which is 127 again.
TEST(HslToRgb, TruncatesEachComponent) {
  EXPECT_EQ(HslToRgb(0, 0, 0.5), Rgb(127, 127, 127));
  EXPECT_EQ(HslToRgb(0, 1, 0.5), Rgb(255, 0, 0));
  EXPECT_EQ(HslToRgb(1.0 / 3, 1, 0.25), Rgb(0, 127, 0));
  EXPECT_EQ(HslToRgb(0, 0, 1), Rgb(255, 255, 255));
}

struct TransformCase {
  const char* name;
  std::uint32_t start;  // kColorUnset for none
  std::int32_t element, value;
  std::uint32_t want;
};

// Results that pass through HSL are truncated: halving the lightness of red gives 127, and even a
// neutral tint turns 150 into 149. Setting a component directly rounds, so half red is 128. Hue
// 14400000 is 240 degrees, which is blue; an offset of 30000000 is more than a turn and stops at
// 1, which is red again. The complement is the largest component less each one: 200, 100, 50 gives
// 0, 100, 150, with grey left as it is. An unset colour stays unset under lumMod and inv, but
// lumOff and red make a colour of it.
constexpr TransformCase kTransformCases[] = {
    {"LumModHalvesRed", Rgb(255, 0, 0), kEl_lumMod, 50000, Rgb(127, 0, 0)},
    {"ShadeIsLumMod", Rgb(255, 0, 0), kEl_shade, 50000, Rgb(127, 0, 0)},
    {"LumModZeroOnRedIsBlack", Rgb(255, 0, 0), kEl_lumMod, 0, 0x000000},
    {"LumModZeroOnGreyIsBlackToo", Rgb(100, 100, 100), kEl_lumMod, 0, 0x000000},
    {"LumModOnUnsetStaysUnset", kColorUnset, kEl_lumMod, 75000, kColorUnset},
    {"LumOffOnUnsetGivesAGrey", kColorUnset, kEl_lumOff, 50000, Rgb(127, 127, 127)},
    {"LumSetsTheLightness", Rgb(255, 0, 0), kEl_lum, 25000, Rgb(127, 0, 0)},
    {"TintZeroIsWhite", Rgb(10, 20, 30), kEl_tint, 0, Rgb(255, 255, 255)},
    {"NeutralTintStillTruncates", Rgb(100, 150, 200), kEl_tint, 100000, Rgb(100, 149, 200)},
    {"SatZeroIsGrey", Rgb(255, 0, 0), kEl_sat, 0, Rgb(127, 127, 127)},
    {"SatOffClampsToOne", Rgb(191, 64, 64), kEl_satOff, 100000, Rgb(255, 0, 0)},
    {"HueTurnsToBlue", Rgb(255, 0, 0), kEl_hue, 14400000, Rgb(0, 0, 255)},
    {"HueOffIsClampedNotWrapped", Rgb(255, 0, 0), kEl_hueOff, 30000000, Rgb(255, 0, 0)},
    {"RedSetsTheComponent", Rgb(0, 10, 20), kEl_red, 100000, Rgb(255, 10, 20)},
    {"RedNegativeIsFull", Rgb(0, 10, 20), kEl_red, -50000, Rgb(255, 10, 20)},
    {"RedOnUnsetMakesAColour", kColorUnset, kEl_red, 50000, Rgb(128, 0, 0)},
    {"GreenMod", Rgb(0, 200, 0), kEl_greenMod, 50000, Rgb(0, 100, 0)},
    {"BlueModAboveFullIsCut", Rgb(0, 0, 200), kEl_blueMod, 200000, Rgb(0, 0, 255)},
    {"RedOffBelowZeroIsZero", Rgb(100, 0, 0), kEl_redOff, -100000, Rgb(0, 0, 0)},
    {"BlueOffAboveFullIsCut", Rgb(0, 0, 100), kEl_blueOff, 100000, Rgb(0, 0, 255)},
    {"Complement", Rgb(200, 100, 50), kEl_comp, 0, Rgb(0, 100, 150)},
    {"ComplementOfGreyChangesNothing", Rgb(7, 7, 7), kEl_comp, 0, Rgb(7, 7, 7)},
    {"Inverse", Rgb(200, 100, 50), kEl_inv, 0, Rgb(55, 155, 205)},
    {"InverseOfUnsetStaysUnset", kColorUnset, kEl_inv, 0, kColorUnset},
    {"Gray", Rgb(10, 20, 31), kEl_gray, 0, Rgb(20, 20, 20)},
    {"GammaChangesNothing", Rgb(10, 20, 30), kEl_gamma, 0, Rgb(10, 20, 30)},
    {"InvGammaChangesNothing", Rgb(10, 20, 30), kEl_invGamma, 0, Rgb(10, 20, 30)},
};

class TransformTest : public ::testing::TestWithParam<TransformCase> {};

TEST_P(TransformTest, GivesItsColour) {
  const TransformCase& c = GetParam();
  ColorRecord r = Colour(c.start);
  // The table keeps the element signed, and brace initialisation refuses to narrow a value that is
  // not a constant, hence the cast.
  ApplyColorTransforms(r, {static_cast<std::uint32_t>(c.element), c.value});
  EXPECT_EQ(r.color, c.want) << std::hex << r.color;
  // -1 means no alpha was set, and a colour transform must not set one.
  EXPECT_EQ(r.alpha, -1);
}
INSTANTIATE_TEST_SUITE_P(Rows, TransformTest, ::testing::ValuesIn(kTransformCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ApplyColorTransforms, LumModKeepsHueAndSaturation) {
  ColorRecord r = Colour(Rgb(255, 0, 0));
  ApplyColorTransforms(r, {kEl_lumMod, 50000});
  EXPECT_EQ(r.l, 0.25);
  EXPECT_EQ(r.s, 1);
  ColorRecord grey = Colour(Rgb(100, 100, 100));
  ApplyColorTransforms(grey, {kEl_lumMod, 0});
  EXPECT_EQ(grey.h + grey.s + grey.l, 0);
}

// 0.75 plus half a turn is 1.25, which stops at 1; wrapping would give 0.25. The HSL values are
// set by hand because UpdateHsl would derive them from black and lose the hue.
TEST(ApplyColorTransforms, HueOffIsClamped) {
  ColorRecord r;
  r.color = 0;
  r.h = 0.75;
  r.s = 1;
  r.l = 0.5;
  ApplyColorTransforms(r, {kEl_hueOff, 10800000});
  EXPECT_EQ(r.h, 1);
}

struct AlphaCase {
  const char* name;
  std::int32_t start, element, value, want;
};

// Unset alpha counts as full for alphaMod, so half of it is 50000. 80000 doubled is 160000 and is
// cut to 100000, and a negative factor gives full alpha rather than zero.
constexpr AlphaCase kAlphaCases[] = {
    {"AlphaIsCutAtFull", -1, kEl_alpha, 150000, 100000},
    {"Alpha", -1, kEl_alpha, 40000, 40000},
    {"AlphaOffBelowZeroOnUnset", -1, kEl_alphaOff, -200000, 0},
    {"AlphaOffAboveFull", 50000, kEl_alphaOff, 80000, 100000},
    {"AlphaModOnUnsetStartsFull", -1, kEl_alphaMod, 50000, 50000},
    {"AlphaModAboveFullIsFull", 80000, kEl_alphaMod, 200000, 100000},
    {"AlphaModNegativeIsFull", 80000, kEl_alphaMod, -1, 100000},
};

class AlphaTest : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaTest, TouchesOnlyAlpha) {
  ColorRecord r = Colour(Rgb(1, 2, 3));
  r.alpha = GetParam().start;
  ApplyColorTransforms(r, {static_cast<std::uint32_t>(GetParam().element), GetParam().value});
  EXPECT_EQ(r.alpha, GetParam().want);
  EXPECT_EQ(r.color, Rgb(1, 2, 3));
}
INSTANTIATE_TEST_SUITE_P(Rows, AlphaTest, ::testing::ValuesIn(kAlphaCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Colour and alpha are filled separately: a record with its own red still takes the fallback's
// alpha of 30000.
TEST(ColorRecord, FillUnsetTakesOnlyWhatIsUnset) {
  ColorRecord fallback = Colour(Rgb(0, 0, 255));
  fallback.alpha = 30000;
  ColorRecord set = Colour(Rgb(255, 0, 0));
  EXPECT_EQ(set.FillUnset(fallback), Rgb(255, 0, 0));
  EXPECT_EQ(set.alpha, 30000);
  ColorRecord unset;
  unset.alpha = 200000;  // above full counts as unset
  EXPECT_EQ(unset.FillUnset(fallback), Rgb(0, 0, 255));
  // The HSL values come along with the colour, so the hue is the fallback's blue.
  EXPECT_DOUBLE_EQ(unset.h, 2.0 / 3);
  EXPECT_EQ(unset.alpha, 30000);
  ColorRecord none;
  // With nothing set on either side the result is still unset, not black.
  EXPECT_EQ(none.FillUnset(ColorRecord{}), kColorUnset);
  EXPECT_EQ(none.l, 0);
}

TEST(ColorRecord, ACopyCopiesTheTransforms) {
  ColorRecord a = Colour(Rgb(1, 2, 3));
  a.transforms.push_back({kEl_tint, 5});
  ColorRecord b;
  b = a;
  // Emptying the source after the assignment shows that the copy has a list of its own.
  a.transforms.clear();
  ASSERT_EQ(b.transforms.size(), 1u);
  EXPECT_EQ(b.transforms[0], (ColorTransform{kEl_tint, 5}));
}

}  // namespace
}  // namespace ql

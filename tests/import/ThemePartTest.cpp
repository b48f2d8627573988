// ThemePartTest.cpp - the theme's colours and fonts, colour choices with their transforms, and
// theme colour references resolved through the cache, in parts and in imported runs.
#include "import/parts/ThemePart.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "import/core/CWpxImporter.h"
#include "import/parts/FontTablePart.h"
#include "ooxml/NameTables.h"
#include "platform/SysColor.h"

namespace ql {
namespace {

using test::PackageBuilder;

constexpr const char* kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
// The strict form of the drawing namespace; ColourSchemeIntoTheThemeRecords reads one scheme under
// both and expects the same records.
constexpr const char* kAStrict = "http://purl.oclc.org/ooxml/drawingml/main";
// Indexes into m_themeColors. Their order is not that of the elements in a:clrScheme: dk1 lands at
// 8, dk2 at 9, hlink at 11, lt1 at 12 and lt2 at 13, while background1, text1 and text2 at 6, 15
// and 16 are filled from the others through the colour map.
constexpr std::uint32_t kAccent1 = 0, kAccent5 = 4, kBackground1 = 6, kDark1 = 8, kLight1 = 12, kText1 = 15;

// Red goes into the low byte, so the XML value 44546A is Rgb(0x44, 0x54, 0x6A), or 0x6A5444 as a
// number.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b << 16 | g << 8 | r; }

// The mc prefix is declared on the root because the font scheme test puts mc:AlternateContent
// inside the elements; without it that prefix would be unbound.
std::string Theme(const std::string& elements, const char* ns = kA) {
  return std::string("<a:theme xmlns:a=\"") + ns +
         "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" name=\"T\"><a:themeElements>" +
         elements + "</a:themeElements></a:theme>";
}

// The part is pushed directly since DocumentPart would give it a root in the w namespace and a
// wordprocessingml content type. The short type "theme" is completed with kRelBase when the
// package is built.
PackageBuilder WithTheme(const std::string& theme, const std::string& body = "<w:p/>") {
  PackageBuilder p;
  p.body = body;
  p.parts.push_back({"theme/theme1.xml", "theme", "rT", theme, "application/vnd.openxmlformats-officedocument.theme+xml"});
  return p;
}

// Each slot tries another way of writing a colour. The lastClr of dk1 differs from the system
// colour so that a reader using it would show up, and the dk1 inside a:extLst is there to prove
// that it does not overwrite the real one.
const std::string kColours =
    "<a:clrScheme name=\"c\">"
    "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"123456\"/></a:dk1>"
    "<a:lt1><a:sysClr val=\"window\" lastClr=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2>"
    "<a:lt2><a:srgbClr val=\"0\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"FF0000\"/></a:accent1>"
    "<a:accent2><a:hslClr hue=\"0\" sat=\"0\" lum=\"0\"/></a:accent2>"
    "<a:accent3><a:scrgbClr r=\"100000\"/></a:accent3>"
    "<a:accent4><a:prstClr val=\"dkSeaGreen\"/></a:accent4>"
    "<a:accent5><a:srgbClr val=\"4472C4\"><a:lumMod val=\"75000\"/><a:gamma/><a:alpha val=\"50%\"/></a:srgbClr></a:accent5>"
    "<a:accent6><a:srgbClr val=\"zz\"/></a:accent6>"
    "<a:hlink><a:prstClr val=\"noSuchColour\"/></a:hlink>"
    "<a:extLst><a:ext uri=\"x\"><a:dk1><a:srgbClr val=\"00FF00\"/></a:dk1></a:ext></a:extLst>"
    "</a:clrScheme>";

TEST(ReadThemePart, ColourSchemeIntoTheThemeRecords) {
  for (const char* ns : {kA, kAStrict}) {
    test::ImportRun run(WithTheme(Theme(kColours, ns)));
    const auto& c = run.Importer().m_themeColors;
    // In the Win32 numbering index 8 is the window text colour and 5 the window background,
    // matching the windowText and window values in the scheme.
    EXPECT_EQ(c[kDark1].color, platform::GetSysColor(8)) << "not lastClr";
    EXPECT_EQ(c[kDark1].kind, kEl_sysClr);
    EXPECT_EQ(c[kLight1].color, platform::GetSysColor(5));
    EXPECT_EQ(c[9].color, Rgb(0x44, 0x54, 0x6A));
    EXPECT_EQ(c[13].color, 0u);  // "0" is black
    EXPECT_EQ(c[kAccent1].color, Rgb(255, 0, 0));
    // UpdateHsl style values are fractions: for pure red the saturation is 1 and the lightness
    // (255 + 0) / 2 / 255 = 0.5, both exact in a double, so plain equality works.
    EXPECT_EQ(c[kAccent1].s, 1);
    EXPECT_EQ(c[kAccent1].l, 0.5);
    // The kind is recorded even when no colour results, so an unset colour does not mean that the
    // element was missing. The same holds for the bad hex value at 5 and the unknown preset at 11.
    EXPECT_EQ(c[1].color, kColorUnset);  // hsl 0/0/0
    EXPECT_EQ(c[1].kind, kEl_hslClr);
    // The green and blue attributes are absent and count as 0; 100000 is the full share of red,
    // and the raw share stays in scRed beside the colour.
    EXPECT_EQ(c[2].color, Rgb(255, 0, 0));
    EXPECT_EQ(c[2].scRed, 100000u);
    EXPECT_EQ(c[3].color, Rgb(0x8F, 0xBC, 0x8B));
    ASSERT_EQ(c[kAccent5].transforms.size(), 2u);  // gamma is not read
    EXPECT_EQ(c[kAccent5].transforms[0], (ColorTransform{kEl_lumMod, 75000}));
    // "50%" and 50000 are two spellings of the same share, in thousandths of a percent.
    EXPECT_EQ(c[kAccent5].alpha, 50000);
    double h, s, l;
    RgbToHsl(Rgb(0x44, 0x72, 0xC4), &h, &s, &l);
    // The stored colour already has its transforms applied: lumMod 75000 multiplies the lightness
    // by 0.75. The list is kept as well, so a reader of the record must not apply it a second
    // time.
    EXPECT_EQ(c[kAccent5].color, HslToRgb(h, s, l * 0.75));
    EXPECT_EQ(c[5].color, kColorUnset);
    EXPECT_EQ(c[5].kind, kEl_srgbClr);
    EXPECT_EQ(c[11].kind, kEl_prstClr);
    EXPECT_EQ(c[11].color, kColorUnset);
    // The default colour map, and the drawing colour from background1.
    EXPECT_EQ(c[kText1].color, c[kDark1].color);
    EXPECT_EQ(c[kBackground1].color, c[kLight1].color);
    EXPECT_EQ(c[16].color, c[9].color);
    // With a theme the drawing colour follows background1, here the window background; without one
    // it is system colour 8, as the next test shows.
    EXPECT_EQ(run.Importer().m_defaultDrawingColor, platform::GetSysColor(5));
  }
}

// The package has no theme relationship at all, so the values here are the ones an import starts
// from. The font slots still point at a listed face, which lets run formatting use them without a
// check for a theme.
TEST(ReadThemePart, WithoutAThemeColoursAreUnsetAndFontsTheDefault) {
  PackageBuilder p;
  p.body = "<w:p/>";
  test::ImportRun run(p);
  const CWpxImporter& im = run.Importer();
  for (const ColorRecord& c : im.m_themeColors) EXPECT_EQ(c.color, kColorUnset);
  for (std::uint32_t slot : im.m_themeFonts) EXPECT_EQ(slot, im.m_defaultFont);
  EXPECT_EQ(im.m_defaultDrawingColor, platform::GetSysColor(8));
}

// Slots 0 to 3 belong to the major font and 4 to 7 to the minor one, each group in the order
// latin, cs, ea and latin again. An element that is missing, or has an empty typeface, gives the
// default font.
TEST(ReadThemePart, FontSchemeIntoTheSlots) {
  const std::string fonts =
      "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Calibri Light\" pitchFamily=\"34\" charset=\"0\"/>"
      "<a:ea typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Yu Gothic\"/></a:majorFont>"
      "<a:minorFont><mc:AlternateContent><mc:Fallback><a:latin typeface=\"Cambria\"/></mc:Fallback></mc:AlternateContent>"
      "<a:cs typeface=\"Arial\" charset=\"-78\"/></a:minorFont></a:fontScheme>";
  test::ImportRun run(WithTheme(Theme(fonts)));
  const CWpxImporter& im = run.Importer();
  const auto& slots = im.m_themeFonts;
  // A slot holds an index into m_fontFaces, not a face, so two slots can share one record.
  const auto face = [&](std::size_t slot) { return im.m_fontFaces[slots[slot]].face; };
  EXPECT_EQ(face(0), u"Calibri Light");
  EXPECT_EQ(im.m_fontFaces[slots[0]].PitchFamily(), 34);
  EXPECT_EQ(slots[1], im.m_defaultFont);  // no cs in the major font
  EXPECT_EQ(slots[2], im.m_defaultFont);  // an empty typeface is Times New Roman, already listed
  EXPECT_EQ(slots[3], slots[0]);
  EXPECT_EQ(face(4), u"Cambria");  // found past the compatibility wrappers
  EXPECT_EQ(face(5), u"Arial");
  // The attribute is a signed byte and the record holds it unsigned: -78 + 256 = 178.
  EXPECT_EQ(im.m_fontFaces[slots[5]].Charset(), 178);
  EXPECT_EQ(slots[6], im.m_defaultFont);
  EXPECT_EQ(slots[7], slots[4]);
  for (const FontRecord& f : im.m_fontFaces) EXPECT_NE(f.face, u"Yu Gothic");
  // The marker is the slot whose element named the face. Slot 3 shares the record of slot 0 and
  // leaves its marker at 0, and slots 1 and 6, which fall back to the default font without an
  // element, do not mark it.
  EXPECT_EQ(im.m_fontFaces[slots[0]].themeMarker, 0);
  EXPECT_EQ(im.m_fontFaces[slots[4]].themeMarker, 4);
  EXPECT_EQ(im.m_fontFaces[im.m_defaultFont].themeMarker, 2);  // the empty ea typeface
  EXPECT_EQ(im.m_fontFaces[1].themeMarker, -1);                // MS Gothic is no theme font
}

TEST(ThemeFonts, RunsNamingAThemeFontTakeItsFace) {
  const std::string fonts =
      "<a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
      "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>";
  const std::string body =
      "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"majorHAnsi\"/></w:rPr><w:t>a</w:t></w:r>"
      "<w:r><w:rPr><w:rFonts w:asciiTheme=\"minorAscii\"/></w:rPr><w:t>b</w:t></w:r>"
      "<w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t>c</w:t></w:r>"
      "<w:r><w:rPr><w:rFonts w:asciiTheme=\"minorAscii\" w:hAnsi=\"Arial\"/></w:rPr><w:t>d\u00E9</w:t></w:r></w:p>";
  // Majors and minors get different faces, and neither is Arial or the default, so each expected
  // face can have come from one source alone.
  test::ImportRun run(WithTheme(Theme(fonts), body));
  auto runs = test::BodyRuns(run.Stream());
  // Four w:r elements give five text runs, because the last one is split where its characters
  // change from the ascii to the hAnsi font, and the paragraph end adds a sixth.
  ASSERT_EQ(runs.size(), 6u);  // the last one ends the paragraph
  // The theme reference wins over the plain w:ascii in the same element.
  EXPECT_EQ(runs[0].face, u"Cambria");
  EXPECT_EQ(runs[1].face, u"Calibri");
  EXPECT_EQ(runs[2].face, u"Arial");
  EXPECT_EQ(runs[3].text, u"d");
  EXPECT_EQ(runs[3].face, u"Calibri");
  EXPECT_EQ(runs[4].text, u"\u00E9");
  EXPECT_EQ(runs[4].face, u"Arial");  // its own font for the hAnsi slot
}

TEST(ThemeFonts, WithoutAThemeARunKeepsItsOwnFont) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" w:asciiTheme=\"majorHAnsi\"/></w:rPr><w:t>a</w:t></w:r></w:p>";
  test::ImportRun run(p);
  auto runs = test::BodyRuns(run.Stream());
  ASSERT_FALSE(runs.empty());
  // asciiTheme is preferred to w:ascii even when there is no theme, so Arial is not used here.
  EXPECT_EQ(runs[0].face, u"Times New Roman");  // the theme slot holds the default font
}

TEST(ThemeColors, RunColoursResolveWithTintAndShade) {
  const std::string scheme = "<a:clrScheme name=\"c\"><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme>";
  const std::string body =
      "<w:p><w:r><w:rPr><w:color w:val=\"auto\" w:themeColor=\"accent1\"/></w:rPr><w:t>a</w:t></w:r>"
      "<w:r><w:rPr><w:color w:val=\"auto\" w:themeColor=\"accent1\" w:themeShade=\"BF\"/></w:rPr><w:t>b</w:t></w:r>"
      "<w:r><w:rPr><w:color w:val=\"auto\" w:themeColor=\"accent1\" w:themeTint=\"66\"/></w:rPr><w:t>c</w:t></w:r>"
      "<w:r><w:rPr><w:color w:val=\"00FF00\" w:themeColor=\"accent1\"/></w:rPr><w:t>d</w:t></w:r></w:p>";
  test::ImportRun run(WithTheme(Theme(scheme), body));
  auto runs = test::BodyRuns(run.Stream());
  // Four text runs and the one that ends the paragraph.
  ASSERT_EQ(runs.size(), 5u);
  double h, s, l;
  RgbToHsl(Rgb(0x44, 0x72, 0xC4), &h, &s, &l);
  EXPECT_EQ(runs[0].colour, Rgb(0x44, 0x72, 0xC4));
  // A shade scales the lightness: 0xBF / 255 is about 0.75, so 0.518 becomes about 0.388. Hue and
  // saturation stay.
  EXPECT_EQ(runs[1].colour, HslToRgb(h, s, l * 0xBF / 255));
  // A tint scales the lightness and then adds what is missing to white: with 0x66 / 255 = 0.4,
  // 0.518 becomes 0.207 + 0.6 = 0.807. The divisor 255.0 matters, since 0x66 / 255 in integers is
  // 0.
  EXPECT_EQ(runs[2].colour, HslToRgb(h, s, l * 0x66 / 255 + (1 - 0x66 / 255.0)));
  EXPECT_EQ(runs[3].colour, Rgb(0x44, 0x72, 0xC4));  // the theme colour wins over val
}

TEST(ResolveThemeColor, TheCacheAnswersTheSameReference) {
  CWpxImporter importer;
  ColorRecord& accent = importer.m_themeColors[kAccent1];
  accent.color = Rgb(0x44, 0x72, 0xC4);
  // The resolver works on h, s and l for shades and tints, so they must be brought in line after
  // the colour is assigned directly.
  accent.UpdateHsl();
  // The fields are the index, the shade and the tint, with -1 for an absent one.
  const ThemeColorRef shaded{kAccent1, 0x80, -1};
  const std::uint32_t first = ResolveThemeColor(importer, shaded);
  EXPECT_EQ(first, HslToRgb(accent.h, accent.s, accent.l * 0x80 / 255));
  accent.color = 0;  // a change of the record after it was resolved
  // The answer comes from the cache although the record is black by now. Code that changes a theme
  // colour after references were resolved therefore goes on getting the old result.
  EXPECT_EQ(ResolveThemeColor(importer, shaded), first);
  // Without the shade it is a different reference, so the record is read afresh and gives black.
  EXPECT_EQ(ResolveThemeColor(importer, ThemeColorRef{kAccent1, -1, -1}), 0u);
  // A tint wins over a shade.
  accent.color = Rgb(0x44, 0x72, 0xC4);
  // A tint of 0 gives the lightness l * 0 + 1, which is white for any colour; the shade 0x10 would
  // have given a very dark blue.
  EXPECT_EQ(ResolveThemeColor(importer, ThemeColorRef{kAccent1, 0x10, 0}), Rgb(255, 255, 255));
}

TEST(ResolveThemeColor, NoneAndOutOfRangeLeaveTheCacheAlone) {
  CWpxImporter importer;
  // Every record gets a colour, so a lookup that slipped through for a bad index would not look
  // unset by accident.
  for (ColorRecord& c : importer.m_themeColors) c.color = 0x123456;
  // 14 is the index of the placeholder phClr, 17 lies one past text2, and the last is an all-ones
  // index.
  for (std::uint32_t index : {14u, 17u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(IsThemeColorSet(ThemeColorRef{index, -1, -1}));
    EXPECT_EQ(ResolveThemeColor(importer, ThemeColorRef{index, -1, -1}), kColorUnset);
  }
  // -2 marks an entry that was never used. It differs from -1, which is a real key meaning no
  // shade.
  for (const ColorMapEntry& e : importer.m_colorMap) EXPECT_EQ(e.shade, -2);
  // An unset theme colour records the reference but no colour.
  importer.m_themeColors[3].color = kColorUnset;
  EXPECT_EQ(ResolveThemeColor(importer, ThemeColorRef{3, 5, -1}), kColorUnset);
  EXPECT_EQ(importer.m_colorMap[3].shade, 5);
  EXPECT_EQ(importer.m_colorMap[3].color, kColorUnset);
}

struct ChoiceCase {
  const char* name;
  const char* element;
  std::int32_t kind;
  // Rgb(1, 2, 3) here means that the element left the colour alone, since the test puts that value
  // in the record beforehand.
  std::uint32_t color;
  std::int32_t schemeIndex;
  std::size_t transforms;
};

// A scheme colour copies the whole theme record, so its kind becomes srgbClr and the count of 2 is
// the gamma already on accent1 plus the new lumMod; red at half its lightness is 127, 0, 0. In the
// last row inv turns red into cyan, comp turns it back, and satMod halves the saturation: 0.75 *
// 255 and 0.25 * 255 cut to 191 and 63.
const ChoiceCase kChoiceCases[] = {
    {"PlaceholderIsLeftToItsUser", "<a:schemeClr val=\"phClr\"><a:tint val=\"50000\"/></a:schemeClr>", kEl_schemeClr,
     Rgb(127, 127, 127), 14, 1},
    {"SchemeColourCopiesTheThemeRecord", "<a:schemeClr val=\"accent1\"><a:lumMod val=\"50000\"/></a:schemeClr>",
     kEl_srgbClr, Rgb(127, 0, 0), -1, 2},
    {"UnsetSchemeColourKeepsItsIndex", "<a:schemeClr val=\"tx2\"/>", kEl_schemeClr, kColorUnset, 16, 0},
    {"UnknownSchemeColourChangesNothing", "<a:schemeClr val=\"tx3\"/>", kEl_schemeClr, Rgb(1, 2, 3), -1, 0},
    {"PresetColour", "<a:prstClr val=\"ltGoldenrodYellow\"/>", kEl_prstClr, Rgb(0xFA, 0xFA, 0x78), -1, 0},
    {"SystemColourIsThePlatforms", "<a:sysClr val=\"window\" lastClr=\"000000\"/>", kEl_sysClr, 0xFFFFFFu, -1, 0},
    {"OtherElementHasNoKind", "<a:blip/>", -1, Rgb(1, 2, 3), -1, 0},
    {"OutOfRangeTransformIsSkipped", "<a:srgbClr val=\"00FF00\"><a:tint val=\"100001\"/><a:hue val=\"x\"/></a:srgbClr>",
     kEl_srgbClr, Rgb(0, 255, 0), -1, 0},
    {"TransformsInOrder", "<a:srgbClr val=\"FF0000\"><a:inv/><a:comp/><a:satMod val=\"50%\"/></a:srgbClr>",
     kEl_srgbClr, Rgb(191, 63, 63), -1, 3},
};

class ColorChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

ChildHandler g_choice = ReadColorChoice;

TEST_P(ColorChoiceTest, FillsTheCurrentRecord) {
  const ChoiceCase& c = GetParam();
  CWpxImporter importer;
  ColorRecord& accent = importer.m_themeColors[kAccent1];
  accent.kind = kEl_srgbClr;
  accent.color = Rgb(255, 0, 0);
  accent.UpdateHsl();
  // A transform already on the theme record, there to show that a copy takes the list along.
  accent.transforms.push_back({kEl_gamma, 0});
  ColorRecord target;
  target.color = Rgb(1, 2, 3);
  // ReadColorChoice writes through this pointer, so it has to be set before the walk.
  importer.m_currentColor = &target;
  test::HandlerWalk walk(std::string("<w:root xmlns:w=\"") + std::string(test::kWordMainNs) + "\" xmlns:a=\"" + kA + "\">" +
                         c.element + "</w:root>");
  walk.Walk(importer, g_choice);
  EXPECT_EQ(target.kind, c.kind);
  EXPECT_EQ(target.color, c.color) << std::hex << target.color;
  EXPECT_EQ(target.schemeIndex, c.schemeIndex);
  EXPECT_EQ(target.transforms.size(), c.transforms);
}
// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ColorChoiceTest, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

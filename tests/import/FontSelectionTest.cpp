// FontSelectionTest.cpp - the font, charset and code page each character takes, the runs a
// change of script closes, and symbols in their fonts, on a story of a real importer.
#include "import/core/FontSelection.h"

#include <gtest/gtest.h>

#include "hostdoc/CStory.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "import/core/ContentPass.h"
#include "import/core/Stories.h"
#include "support/FakeFonts.h"

namespace ql {
namespace {

// An importer with a story and the given font records, all four run fonts at font 0.
struct Fixture {
  // Font numbers used by the tests are positions in this list, counted from 0. The story is
  // created first, so that text can be appended as soon as the constructor returns.
  explicit Fixture(std::initializer_list<FontRecord> fonts) {
    NewStory(importer);
    importer.m_fontFaces = fonts;
  }
  void Append(std::u16string_view text) { AppendText(importer, text.data(), static_cast<std::uint32_t>(text.size())); }
  CharacterFormat& Format() { return importer.m_characterFormat; }
  const FontSelection& Selection() { return importer.m_fontSelection; }
  const CStory& Story() { return *importer.m_story; }
  // Text, face and charset byte of each run.
  struct Run {
    std::u16string text, face;
    std::uint8_t charset;
  };
  // Decodes the stored runs back into readable values. Only runs already closed and recorded in
  // the story appear here; text whose run is still open is not included.
  std::vector<Run> Runs() {
    std::vector<Run> out;
    for (const CharacterRun& r : Story().m_charRuns) {
      // A run refers to its format by a number counted from 1, hence the subtraction. With a
      // number of 0 the index wraps, and at() throws instead of reading outside the table.
      const StoryCharFormat& f = Story().m_charFormats.at(r.Format() - 1u);
      std::u16string face;
      // The face name lies at byte 66 of the format as up to 32 little-endian UTF-16 units and
      // ends at the first zero unit, or after 32 when there is none.
      for (std::size_t k = 0; k < 32 && le::U16(f, 66 + 2 * k); ++k) face.push_back(le::U16(f, 66 + 2 * k));
      // Run starts also count from 1, so a run starting at 1 begins at index 0 of the text. Byte
      // 13 of the format is the charset.
      out.push_back({Story().m_text.substr(r.start - 1, r.length), face, f[13]});
    }
    return out;
  }
  CWpxImporter importer;
};

FontRecord Font(const char16_t* face, std::uint8_t charset = 0) { return FontRecord(face, charset); }

TEST(FontSelection, AHebrewLetterInALatinRunIsARunOfItsOwn) {
  Fixture f{Font(u"Arial")};
  f.Append(u"A\u05D0");
  // Checked before the B is appended, because that letter moves the selection back to the Western
  // page. The signature is the code page's single bit: 0x20 is bit 5, Hebrew.
  EXPECT_EQ(f.Selection().charset, 177);
  EXPECT_EQ(f.Selection().codePage, 1255u);
  EXPECT_EQ(f.Selection().signature, 0x20u);
  f.Append(u"B");
  const auto runs = f.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].text, u"A");
  EXPECT_EQ(runs[1].text, u"\u05D0");
  EXPECT_EQ(runs[2].text, u"B");
  // The face is the same in all three runs, so the charset byte alone tells the Hebrew run from
  // its neighbours.
  for (const auto& r : runs) EXPECT_EQ(r.face, u"Arial");
  EXPECT_EQ(runs[0].charset, 0);
  EXPECT_EQ(runs[1].charset, 177);
  EXPECT_EQ(runs[2].charset, 0);
  EXPECT_EQ(f.Selection().codePage, 1252u);
}

// AppendText settles the font choice once for a stretch of plain ASCII and appends the rest
// at once: the host runs must be those of choosing for every character on its own.
struct PerCharacterCase {
  const char* name;
  std::u16string_view text;
  std::uint32_t flags;
  std::uint32_t hint;
  std::uint32_t bidiLanguage;
  std::uint32_t font;  // the run font of all four slots
  bool pages = false;  // the first font covers the Western, Cyrillic and Greek code pages
};
// Rows place tabs, accents, dropped controls and other scripts between ASCII stretches, where the
// shortcut has to stop and resume. The literal with \x01 is split in two because the letters c and
// d are hex digits and would otherwise be taken into the escape.
constexpr PerCharacterCase kPerCharacterCases[] = {
    {"AsciiOnly", u"plain text\twith a tab", 0, 1, 1024, 0},
    {"HebrewBetweenAscii", u"ab\u05D0\u05D1cd ef", 0, 1, 1024, 0},
    {"ArabicInARightToLeftRun", u"ab \u0627\u0644 cd", chr::kRtl, 1, 0x0401, 0},
    {"AsciiInAHebrewRightToLeftRun", u"abc def", chr::kRtl, 1, 0x040D, 0},
    {"ComplexScriptRun", u"abc \u0E01 def", chr::kCs, 1, 0x041E, 0},
    {"EastAsiaHintAroundLatin1", u"a\u00B7b\u00E9c", 0, 2, 1024, 1},
    {"IdeographBetweenAscii", u"ab\u4E2Dcd", 0, 1, 1024, 0},
    {"DroppedControlBetweenAscii", u"ab\x01" u"cd\u00E9ef", 0, 1, 1024, 0},
    {"ProbedSymbolFont", u"abc", kProbeGlyphs, 1, 1024, 2},
    {"AccentedLatinBetweenAscii", u"caf\u00E9 r\u00E9sum\u00E9s \u00FC\u00F1", 0, 1, 1024, 0},
    {"AccentedLatinInACharsetFont", u"caf\u00E9 na\u00EFve", 0, 1, 1024, 1},
    {"ScriptsOfAFontOfSeveralCodePages", u"\u00E9ab\u0416cd\u00FCe\u03BBf\u00E9\u0416g", 0, 1, 1024, 0, true},
    {"AccentedLatinInARightToLeftRun", u"ab\u00E9cd \u05D0e\u00E9f", chr::kRtl, 1, 0x040D, 0},
    {"EastAsiaHintWithAccents", u"a\u00E9b\u00B7c\u00E8d", 0, 2, 2052, 1},
};
class PerCharacterTest : public ::testing::TestWithParam<PerCharacterCase> {};
TEST_P(PerCharacterTest, AppendTextMakesTheRunsOfAChoicePerCharacter) {
  const PerCharacterCase& c = GetParam();
  // Gives both fixtures the same format after their opening text, so any difference in the result
  // comes from the way the characters are appended and not from the setup.
  const auto prepare = [&](Fixture& f) {
    f.importer.m_checkBoxFont = 1;
    f.Format().flags = c.flags;
    f.Format().fontHint = c.hint;
    f.Format().languages[2] = c.bidiLanguage;
    for (auto& font : f.Format().fonts) font = c.font;
  };
  FontRecord first = Font(u"Arial");
  // Sets bits 0, 2 and 3, so the mask is 0xD. With several pages to choose from, a character may
  // change the charset within one font, as é, Ж and λ do in the row that asks for this.
  if (c.pages) {
    first.hasSignature = true;
    first.signature.csb[0] = 0x1 | 0x4 | 0x8;
  }
  Fixture fast{first, Font(u"SimSun", 134), Font(u"")};
  fast.Append(u"x\u05D0");  // runs before, in another format
  prepare(fast);
  fast.Append(c.text);
  Fixture each{first, Font(u"SimSun", 134), Font(u"")};
  each.Append(u"x\u05D0");
  prepare(each);
  // The reference path: one font choice for each character that is kept. Control characters other
  // than the tab are skipped here because AppendText drops them, and the texts are compared below.
  for (char16_t ch : c.text) {
    if (ch < 0x20 && ch != u'\t') continue;
    // The choice comes before the character is added, since a change of script closes the run at
    // the text present so far. Adding first would put the character into the previous run.
    SelectFontForChar(each.importer, ch);
    each.importer.m_story->m_text.push_back(ch);
  }
  // The loop leaves its last run open, while AppendText has already recorded its own, so it must
  // be closed before the runs can be compared.
  FlushRunFormat(each.importer, 0);
  EXPECT_EQ(fast.Story().m_text, each.Story().m_text);
  EXPECT_EQ(fast.Story().m_charFormats, each.Story().m_charFormats);
  // Fatal on a mismatch, because the loop below indexes both run lists with the same counter.
  ASSERT_EQ(fast.Story().m_charRuns.size(), each.Story().m_charRuns.size());
  for (std::size_t i = 0; i < each.Story().m_charRuns.size(); ++i) {
    const CharacterRun &a = fast.Story().m_charRuns[i], &b = each.Story().m_charRuns[i];
    EXPECT_EQ(a.start, b.start) << i;
    EXPECT_EQ(a.length, b.length) << i;
    EXPECT_EQ(a.tail, b.tail) << i;
  }
  // Equal runs are not enough: the selection left behind also decides how the next text continues.
  EXPECT_TRUE(fast.Selection() == each.Selection());
}
INSTANTIATE_TEST_SUITE_P(Rows, PerCharacterTest, ::testing::ValuesIn(kPerCharacterCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct SlotCase {
  const char* name;
  char16_t ch;
  std::uint32_t hint;      // 1 default, 2 eastAsia
  std::uint32_t eastAsiaLanguage;
  std::uint32_t font;      // the font chosen: 0 ascii and hAnsi, 1 eastAsia, 2 cs
};
// Shows when the hint and the language matter. An ideograph or Hangul syllable takes the East
// Asian font without a hint; an em dash, middle dot or Cyrillic letter needs hint 2; é and ā need
// both the hint and a Chinese language, so é goes to font 1 with 2052 but stays in font 0 with
// 1041.
constexpr SlotCase kSlotCases[] = {
    {"IdeographWithoutHint", 0x4E2D, 1, 1024, 1},
    {"EmDashWithoutHint", 0x2014, 1, 1024, 0},
    {"EmDashWithHint", 0x2014, 2, 1024, 1},
    {"MiddleDotWithHint", 0x00B7, 2, 1024, 1},
    {"EAcuteWithHintOutsideChinese", 0x00E9, 2, 1041, 0},
    {"EAcuteWithHintInChinese", 0x00E9, 2, 2052, 1},
    {"LatinExtendedWithHintInChinese", 0x0101, 2, 1028, 1},
    {"LatinExtendedWithHint", 0x0101, 2, 1041, 0},
    {"CyrillicWithHint", 0x0416, 2, 1024, 1},
    {"HangulWithoutHint", 0xAC00, 1, 1024, 1},
};
class SlotTest : public ::testing::TestWithParam<SlotCase> {};
TEST_P(SlotTest, ChoosesTheRunFontOfTheCharacter) {
  const SlotCase& c = GetParam();
  Fixture f{Font(u"Times New Roman"), Font(u"SimSun"), Font(u"Arial")};
  // The slots are ordered ascii, eastAsia, hAnsi, cs. ascii and hAnsi share font 0, so a result of
  // 0 does not tell which of those two was used.
  f.Format().fonts = {0, 1, 0, 2};
  f.Format().fontHint = c.hint;
  f.Format().languages[1] = c.eastAsiaLanguage;
  // Only the choice is made and no text is added, so the selection is what can be checked here,
  // not the runs.
  SelectFontForChar(f.importer, c.ch);
  EXPECT_EQ(f.Selection().font, c.font);
}
INSTANTIATE_TEST_SUITE_P(Rows, SlotTest, ::testing::ValuesIn(kSlotCases),
                         [](const auto& i) { return std::string(i.param.name); });

// No Chinese language is set here; charset 134 of the East Asian font is enough to move ā to it.
// The charset then also gives code page 936.
TEST(FontSelection, LatinExtendedTakesTheEastAsiaFontOfAChineseCharset) {
  Fixture f{Font(u"Times New Roman"), Font(u"SimSun", 134)};
  f.Format().fonts = {0, 1, 0, 0};
  f.Format().fontHint = 2;
  SelectFontForChar(f.importer, 0x0101);
  EXPECT_EQ(f.Selection().font, 1u);
  EXPECT_EQ(f.Selection().charset, 134);
  EXPECT_EQ(f.Selection().codePage, 936u);
}

struct RtlCase {
  const char* name;
  std::uint32_t bidiLanguage;
  std::uint8_t charset;
  std::uint32_t codePage;
};
// Hebrew alone gives 177 and 1255 here; the other languages, including English and the unset
// value, end at Arabic with 178 and 1256. These rows start with an empty story, so no earlier run
// influences the result.
constexpr RtlCase kRtlCases[] = {
    {"Hebrew", 1037, 177, 1255},
    {"Arabic", 0x0401, 178, 1256},
    {"Farsi", 0x0429, 178, 1256},
    {"UrduFromTheSystem", 0x0420, 178, 1256},
    {"NotSetIsArabic", 1024, 178, 1256},
    {"EnglishIsArabic", 0x0409, 178, 1256},
};
class RtlTest : public ::testing::TestWithParam<RtlCase> {};
TEST_P(RtlTest, TheBidiLanguageGivesTheCharset) {
  Fixture f{Font(u"Arial")};
  f.Format().flags = chr::kRtl;
  f.Format().languages[2] = GetParam().bidiLanguage;
  f.Append(u"a");
  // Slot 3 is the complex script font: the right-to-left flag selects it even though the character
  // is a Latin a.
  EXPECT_EQ(f.Selection().fontSlot, 3u);
  EXPECT_EQ(f.Selection().charset, GetParam().charset);
  EXPECT_EQ(f.Selection().codePage, GetParam().codePage);
}
INSTANTIATE_TEST_SUITE_P(Rows, RtlTest, ::testing::ValuesIn(kRtlCases),
                         [](const auto& i) { return std::string(i.param.name); });

// English as bidi language gives the Arabic charset 178 in an empty story. Here the preceding
// Hebrew run decides instead, so the result is 177; the Hebrew letter must therefore be appended
// before the flag is set.
TEST(FontSelection, ARightToLeftRunWithoutALanguageFollowsTheLastRun) {
  Fixture f{Font(u"Arial")};
  f.Append(u"\u05D0");  // a Hebrew run
  f.Format().flags = chr::kRtl;
  f.Format().languages[2] = 0x0409;
  f.Append(u"a");
  EXPECT_EQ(f.Selection().charset, 177);
}

// The Hebrew language would give charset 177 for this run, but while kReadingStyles is set the
// right-to-left rule does not apply and the font's own charset 0 stays.
TEST(FontSelection, WhileStylesAreReadARightToLeftRunKeepsItsCharset) {
  Fixture f{Font(u"Arial")};
  f.importer.m_stateFlags |= kReadingStyles;
  f.Format().flags = chr::kRtl;
  f.Format().languages[2] = 1037;
  SelectFontForChar(f.importer, u'a');
  EXPECT_EQ(f.Selection().charset, 0);
}

TEST(FontSelection, AHebrewFontOutsideHebrewTextIsWritten) {
  // A font whose own charset is Hebrew keeps it in the host run; Latin text in it uses the
  // Western code page, the selection storing no charset of its own.
  Fixture f{Font(u"David", 177)};
  f.Append(u"ab");
  EXPECT_EQ(f.Selection().charset, 0);
  EXPECT_EQ(f.Selection().codePage, 1252u);
  ASSERT_EQ(f.Runs().size(), 1u);
  EXPECT_EQ(f.Runs()[0].charset, 177);
}

struct CharsetCase {
  const char* name;
  std::uint8_t charset;
  std::uint32_t codePage, signature;
  std::uint8_t hostCharset;
};
// The signature is one bit per code page, such as 0x2 for 1250 and 0x20000 (bit 17) for 932.
// Charset 77 leads to page 10000, which has no such bit, so the signature is all ones and the host
// run gets charset 0, although the selection keeps 77.
constexpr CharsetCase kCharsetCases[] = {
    {"CentralEuropean", 238, 1250, 0x2, 238},
    {"Symbol", 2, 1252, 0x1, 2},
    {"ShiftJis", 128, 932, 0x20000, 128},
    {"MacIsNoHostCharset", 77, 10000, 0xFFFFFFFFu, 0},
    {"DefaultCharsetIsTheSystemPage", 1, 1252, 0x1, 1},
};
class CharsetTest : public ::testing::TestWithParam<CharsetCase> {};
TEST_P(CharsetTest, TheFontCharsetGivesCodePageAndSignature) {
  const CharsetCase& c = GetParam();
  Fixture f{Font(u"Face", c.charset)};
  f.Append(u"x");
  EXPECT_EQ(f.Selection().charset, c.charset);
  EXPECT_EQ(f.Selection().codePage, c.codePage);
  EXPECT_EQ(f.Selection().signature, c.signature);
  ASSERT_EQ(f.Runs().size(), 1u);
  EXPECT_EQ(f.Runs()[0].charset, c.hostCharset);
}
INSTANTIATE_TEST_SUITE_P(Rows, CharsetTest, ::testing::ValuesIn(kCharsetCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Three lookups leave three entries, but not one for each call: the symbol charset 2 stands first
// without having been asked for, and the second lookup of 77 finds the existing entry and adds
// nothing.
TEST(FontSelection, CodePagesAreCachedPerCharsetSymbolFirst) {
  CWpxImporter importer;
  FontSelection s;
  s.charset = 77;
  CodePageForCharset(importer, s);
  CodePageForCharset(importer, s);
  s.charset = 238;
  CodePageForCharset(importer, s);
  ASSERT_EQ(importer.m_codePageCache.size(), 3u);
  EXPECT_EQ(importer.m_codePageCache[0].charset, 2);
  EXPECT_EQ(importer.m_codePageCache[1].charset, 77);
  EXPECT_EQ(importer.m_codePageCache[1].codePage, 10000u);
  // Looking up charset 77 also records its page on the importer itself, apart from the cache.
  EXPECT_EQ(importer.m_macCodePage, 10000);
  EXPECT_EQ(importer.m_codePageCache[2].codePage, 1250u);
}

TEST(FontSelection, AFontOfSeveralCodePagesChoosesOneThatHasTheCharacter) {
  FontRecord multi = Font(u"Arial Unicode");
  multi.hasSignature = true;
  // The mask is 0x5. Ж exists in the Cyrillic page but not in the Western one, and é the other way
  // round, so the two letters force different choices within one font.
  multi.signature.csb[0] = 0x1 | 0x4;  // Western and Cyrillic
  Fixture f{multi};
  f.Append(u"\u0416");
  EXPECT_EQ(f.Selection().charset, 204);
  EXPECT_EQ(f.Selection().codePage, 1251u);
  f.Append(u"\u00E9");  // Western has it: a new run in the Western page
  EXPECT_EQ(f.Selection().charset, 0);
  EXPECT_EQ(f.Runs().size(), 2u);
}

TEST(FontSelection, AProbedFontWithoutTheGlyphsGivesWayToTheCheckBoxFont) {
  FontRecord bare = Font(u"Plain");
  // Marking the record as probed with ballotBox left false fixes the answer in advance, so this
  // test needs no fake fonts.
  bare.probed = true;  // probed before: no ballot-box glyphs
  FontRecord gothic = Font(u"MS Gothic", 128);
  gothic.probed = gothic.ballotBox = true;
  Fixture f{bare, gothic};
  // The check box font counts from 1: the value 2 names the second record, MS Gothic, at index 1.
  f.importer.m_checkBoxFont = 2;
  InsertSymbolChar(f.importer, 0x2612, 0, 0, true);
  const auto runs = f.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].face, u"MS Gothic");
  EXPECT_EQ(runs[0].charset, 128);
  // The probe request is confined to the inserted symbol; had the flag stayed in the run format,
  // later text would be subject to the same font check.
  EXPECT_EQ(f.Format().flags & kProbeGlyphs, 0u);
}

TEST(FontSelection, AFontThatWasNotProbedIsProbedOnceAndKept) {
  test::FakeFonts fonts({{u"Segoe UI Symbol", u"\u2610\u2612"}});
  FontRecord symbol = Font(u"Segoe UI Symbol");
  // Gives the record a device context through which its glyphs can be looked up. The next test
  // leaves this out and gets no lookup.
  symbol.hostDc = 1;
  Fixture f{symbol, Font(u"MS Gothic")};
  f.importer.m_checkBoxFont = 2;
  InsertSymbolChar(f.importer, 0x2610, 0, 0, true);
  // The second symbol reuses the answer stored in the font record, so one request serves both.
  // Both characters also end up in a single run, as the font does not change between them.
  InsertSymbolChar(f.importer, 0x2612, 0, 0, true);
  EXPECT_TRUE(f.importer.m_fontFaces[0].probed);
  EXPECT_EQ(fonts.Requests().size(), 1u);
  ASSERT_EQ(f.Runs().size(), 1u);
  EXPECT_EQ(f.Runs()[0].face, u"Segoe UI Symbol");
}

// The fake font does hold both glyphs, yet without a device context it is not asked. The record is
// still marked as probed, with a negative result, and the symbol falls back to the check box font.
TEST(FontSelection, WithoutADeviceContextNoFontHasTheGlyphs) {
  test::FakeFonts fonts({{u"Segoe UI Symbol", u"\u2610\u2612"}});
  Fixture f{Font(u"Segoe UI Symbol"), Font(u"MS Gothic")};
  f.importer.m_checkBoxFont = 2;
  InsertSymbolChar(f.importer, 0x2610, 0, 0, true);
  EXPECT_TRUE(f.importer.m_fontFaces[0].probed);
  EXPECT_TRUE(fonts.Requests().empty());
  ASSERT_EQ(f.Runs().size(), 1u);
  EXPECT_EQ(f.Runs()[0].face, u"MS Gothic");
}

struct SymbolCase {
  const char* name;
  char16_t ch;
  std::uint8_t fontCharset;
  char16_t inserted;
};
// Private use characters drop their 0xF000 offset, so 0xF0B7 becomes 0x00B7 with either font
// charset. A real bullet, 0x2022, becomes a space only in a font of the symbol charset, while
// 0x00B7 is inserted unchanged.
constexpr SymbolCase kSymbolCases[] = {
    {"PrivateUseMapsDown", 0xF0B7, 0, 0x00B7},
    {"PrivateUseInSymbolCharset", 0xF0B7, 2, 0x00B7},
    {"BulletInSymbolCharsetIsSpace", 0x2022, 2, u' '},
    {"BulletInOrdinaryFontStays", 0x2022, 0, 0x2022},
    {"ByteInSymbolCharsetStays", 0x00B7, 2, 0x00B7},
};
class SymbolTest : public ::testing::TestWithParam<SymbolCase> {};
TEST_P(SymbolTest, InsertsTheCharacterInTheFont) {
  const SymbolCase& c = GetParam();
  Fixture f{Font(u"Times New Roman"), Font(u"Symbol", c.fontCharset)};
  // Caps is set beforehand so that the last check can tell whether the run's own format was
  // restored after the symbol.
  f.Format().flags = chr::kCaps;
  InsertSymbolChar(f.importer, c.ch, 2, 28, false);
  EXPECT_EQ(f.Story().m_text, std::u16string(1, c.inserted));
  const auto runs = f.Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].face, u"Symbol");
  // The size argument 28 is stored as a negative height ten times as large, -280. The cast matches
  // the unsigned 16-bit value that U16 reads back.
  EXPECT_EQ(le::U16(f.Story().m_charFormats[0], 0), static_cast<std::uint16_t>(-280));
  EXPECT_EQ(f.Format().flags, chr::kCaps);  // the run's format comes back
}
INSTANTIATE_TEST_SUITE_P(Rows, SymbolTest, ::testing::ValuesIn(kSymbolCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FontSelection, AThemeFontOfTheDocumentDefaultsNamesTheThemesFont) {
  Fixture f{Font(u"Times New Roman"), Font(u"Calibri"), Font(u"Cambria")};
  // Theme slots hold font positions counted from 0. The defaults below send ascii and hAnsi to
  // slot 7, which holds 1, so both take Calibri and "aé" stays one run; -1 means no theme font,
  // and the ideograph falls back to the run's own font 0.
  f.importer.m_themeFonts = {2, 0, 0, 2, 1, 0, 0, 1};
  // As w:rPrDefault gives them: ascii and hAnsi from the minor font, eastAsia none.
  f.importer.m_defaultCharacterFormat.themeFonts = {7, -1, 7, 5};
  f.Format() = f.importer.m_defaultCharacterFormat;
  f.Append(u"a\u00E9\u4E00");
  const auto runs = f.Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, u"a\u00E9");
  EXPECT_EQ(runs[0].face, u"Calibri");
  EXPECT_EQ(runs[1].face, u"Times New Roman");  // eastAsia has no theme font: its own
  // The value 99 lies beyond the three fonts, so the slot counts as unfilled and the b takes font
  // 2 from the run format, although the theme reference to slot 7 is still set.
  f.importer.m_themeFonts[7] = 99;  // a slot the theme did not fill leaves the run's own
  f.Format().fonts = {2, 2, 2, 2};
  SelectFontForChar(f.importer, u'b');
  EXPECT_EQ(f.Selection().font, 2u);
}

}  // namespace
}  // namespace ql

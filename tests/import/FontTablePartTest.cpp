// FontTablePartTest.cpp - the font table read into font records, the special fonts, the
// lookups by face and the probe, with a fake font service standing in for the system's.
#include "import/parts/FontTablePart.h"

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "hostdoc/LittleEndian.h"
#include "import/core/CWpxImporter.h"
#include "package/ContentTypes.h"
#include "package/PackageInput.h"
#include "package/Relationships.h"
#include "support/FakeFonts.h"

namespace ql {
namespace {

using test::PackageBuilder;

// An importer over a package with the given w:fonts content, opened up to its document-level
// parts, with the device context a host would pass.
class Opened {
public:
  // With withTable false the package has no font table part at all, which is a different input
  // from a table whose content is empty. A dc of 0 stands for a host that gave no device context.
  explicit Opened(const std::string& fonts, std::uint64_t dc = 0, bool withTable = true) : m_block(Build(fonts, withTable)) {
    m_importer = std::make_unique<CWpxImporter>(reinterpret_cast<std::uintptr_t>(m_block.Get()), ~std::uint64_t{0}, 0,
                                                reinterpret_cast<std::uintptr_t>(&m_slot), 0, 0);
    // These steps run in the order in which each can use what the one before has read. They stop
    // short of the font table, so a test calls ImportFontTablePart itself and sees its effect
    // alone.
    OpenInput(*m_importer);
    ReadContentTypes(*m_importer);
    ReadPackageRelationships(*m_importer);
    ResolveKnownParts(*m_importer);
    // Set after the parts are resolved but before a test imports the table, which is when the
    // probe needs it.
    m_importer->m_hostDc = dc;
  }
  CWpxImporter& Importer() { return *m_importer; }
  const FontList& Fonts() { return m_importer->m_fontFaces; }

private:
  // Static because it runs while m_block is being initialised, when m_importer does not exist yet.
  static test::HostBlock Build(const std::string& fonts, bool withTable) {
    PackageBuilder p;
    p.body = "<w:p/>";
    if (withTable) p.DocumentPart("fontTable", "fontTable.xml", "fonts", fonts, "fontTable");
    return test::HostBlock(p.Build());
  }
  // The importer is given the addresses of m_slot and of the block's data, so both are declared
  // before it: they are built first and, as members are destroyed in reverse order, they outlive
  // it.
  std::uint64_t m_slot = 1800;
  test::HostBlock m_block;
  std::unique_ptr<CWpxImporter> m_importer;
};

// One row: the face, charset and pitch-and-family byte a record starts with, then what normalising
// must leave in it, with the alternate name empty where the face gets none.
struct NormaliseCase {
  const char* name;
  const char16_t* face;
  std::uint8_t charset, pitchFamily;
  const char16_t* wantFace;
  std::uint8_t wantCharset, wantPitchFamily;
  const char16_t* wantAlternate;
};

// In the pitch-and-family byte the pitch is in the low bits and the family in the high four. MS
// LineDraw starts at 0x30 and ends at 0x31: the family stays and only the fixed pitch is added.
// Courier instead has its whole byte replaced, 0x12 becoming 0x30.
constexpr NormaliseCase kNormaliseCases[] = {
    {"PlainFaceKeepsAnAcceptedCharset", u"Arial", 238, 0x22, u"Arial", 238, 0x22, u""},
    {"OldJapaneseCharsetIsShiftJis", u"Arial", 78, 0, u"Arial", 128, 0, u""},
    {"UnknownCharsetIsNone", u"Arial", 255, 0, u"Arial", 0, 0, u""},
    {"WesternRtlCharsetIsNone", u"Arial", 254, 0, u"Arial", 0, 0, u""},
    {"SymbolWithoutCharsetIsASymbolFont", u"Symbol", 0, 0, u"Symbol", 2, 2, u""},
    {"SymbolWithDefaultCharset", u"symbol", 1, 0, u"symbol", 2, 2, u""},
    {"SymbolKeepsACyrillicCharset", u"Symbol", 204, 0, u"Symbol", 204, 2, u""},
    {"SymbolKeepsAPitchItHas", u"Symbol", 0, 0x11, u"Symbol", 2, 0x11, u""},
    {"LineDrawIsFixedPitch", u"MS LineDraw", 0, 0x30, u"MS LineDraw", 2, 0x31, u""},
    {"WingdingsWithADigit", u"wingdings 3", 0, 0, u"Wingdings 3", 2, 2, u""},
    {"WingdingsWithADigitAtOnce", u"Wingdings2", 0, 0, u"Wingdings2", 2, 2, u""},
    {"WingdingsRegularIsWingdings", u"Wingdings-Regular", 0, 0, u"Wingdings", 2, 2, u""},
    {"WingdingsWithALetterIsPlain", u"Wingdings X", 0, 0, u"Wingdings X", 0, 0, u""},
    {"ZapfDingbatsLosesItsBlank", u"Zapf Dingbats", 0, 0, u"ZapfDingbats", 2, 2, u""},
    {"BookshelfNeedsItsBlank", u"Bookshelf Symbol", 0, 0, u"Bookshelf Symbol", 0, 0, u""},
    {"BookshelfWithANumber", u"Bookshelf Symbol 7", 0, 0, u"Bookshelf Symbol 7", 2, 2, u""},
    {"PrefixFont", u"QmFntBold", 0, 0, u"QmFntBold", 2, 2, u""},
    {"CourierNewIsNotJapanese", u"Courier New", 128, 0, u"Courier New", 0, 0, u""},
    {"CourierIsModern", u"Courier", 0, 0x12, u"Courier", 0, 0x30, u""},
    {"TimesIsRomanVariable", u"Times New Roman", 0, 0, u"Times New Roman", 0, 0x12, u""},
    {"CyrillicFontWithoutCharset", u"ER Kurier 1251", 0, 0, u"ER Kurier 1251", 204, 0, u""},
    {"CyrillicFontKeepsACharset", u"Russian Baltica", 238, 0, u"Russian Baltica", 238, 0, u""},
    {"GothicGetsItsJapaneseName", u"MS Gothic", 0, 0, u"MS Gothic", 128, 0, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"},
    {"JapaneseMinchoGetsItsLatinName", u"\uFF2D\uFF33 \u660E\u671D", 0, 0, u"\uFF2D\uFF33 \u660E\u671D", 128, 0,
     u"MS Mincho"},
};

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseTest, GivesTheHostsCharsetPitchAndNames) {
  const NormaliseCase& c = GetParam();
  FontRecord r(c.face, c.charset);
  // The constructor takes only the face and the charset, so the pitch must be set before
  // normalising, which keeps or replaces it depending on the face.
  r.SetPitchFamily(c.pitchFamily);
  NormaliseFontRecord(r);
  EXPECT_EQ(r.face, c.wantFace);
  EXPECT_EQ(r.Charset(), c.wantCharset);
  EXPECT_EQ(r.PitchFamily(), c.wantPitchFamily);
  EXPECT_EQ(r.altFace, c.wantAlternate);
  // The face is held twice, as a string and inside the head's bytes, and a rename must reach both.
  // The row "wingdings 3" shows it: the first unit has to change from 0x77 to 0x57.
  EXPECT_EQ(le::U16(r.head, FontRecord::kFace), c.wantFace[0]);  // the head holds the new face
}
// The row names become part of the test names, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, NormaliseTest, ::testing::ValuesIn(kNormaliseCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Charset 255 becomes 0 for Arial in the table above, but without a face it is left alone. The
// weight is checked even then: 1000 is not cut to a limit but set to 0.
TEST(NormaliseFontRecord, AnEmptyFaceKeepsItsCharsetAndAHeavyWeightIsDropped) {
  FontRecord r(u"", 255);
  r.SetWeight(1000);
  NormaliseFontRecord(r);
  EXPECT_EQ(r.Charset(), 255);
  EXPECT_EQ(r.Weight(), 0);
}

TEST(FontRecord, AFreshRecordIsTheHostsDefaultEntry) {
  FontRecord r(u"Caf\u00E9");
  EXPECT_EQ(r.Height(), -200);
  EXPECT_EQ(r.Weight(), 400);
  EXPECT_EQ(r.head[FontRecord::kQuality], 2);
  EXPECT_EQ(r.themeMarker, -1);
  EXPECT_EQ(std::string(r.script.data(), 4), "Zzzz");
  EXPECT_EQ(r.head[FontRecord::kNarrowFace + 3], '?');  // the narrow name has no é
  // The é is unit 3 of the face. Wide units take two bytes, so it is at offset 6 and the
  // terminating zero at 8, while the narrow name has it at offset 3.
  EXPECT_EQ(le::U16(r.head, FontRecord::kFace + 6), 0xE9);
  EXPECT_EQ(le::U16(r.head, FontRecord::kFace + 8), 0);
}

// The name and the inner XML are pasted in unescaped, so a name with an ampersand, a quote or an
// angle bracket would break the part.
std::string Font(const std::string& name, const std::string& inner = "") {
  return "<w:font w:name=\"" + name + "\">" + inner + "</w:font>";
}

TEST(ImportFontTablePart, TableFontsComeFirstThenTheDefaults) {
  // Five fonts go in. The second has no name attribute and the third an empty name, and its
  // charset must not end up on a neighbour.
  Opened o(Font("Arial") + "<w:font/>" + "<w:font w:name=\"\"><w:charset w:val=\"CC\"/></w:font>" + Font("Arial") +
           Font("MS Gothic"));
  ImportFontTablePart(o.Importer());
  const FontList& f = o.Fonts();
  ASSERT_EQ(f.size(), 4u);  // no record for the fonts without a name
  EXPECT_EQ(f[0].face, u"Arial");
  EXPECT_EQ(f[1].face, u"Arial");  // listed twice as the table lists it
  EXPECT_EQ(f[2].face, u"MS Gothic");
  // Of the two defaults only Times New Roman is missing from this table, so it alone is appended.
  // MS Gothic is found at index 2 and not added again.
  EXPECT_EQ(f[3].face, u"Times New Roman");
  EXPECT_EQ(f[3].PitchFamily(), 0x12);
  EXPECT_EQ(o.Importer().m_defaultFont, 3u);
  EXPECT_EQ(o.Importer().m_defaultCharacterFormat.fonts, (std::array<std::uint32_t, 4>{3, 3, 3, 3}));
  // FindOrAddFont returns an index counted from 0, ignores case and picks the first of two equal
  // faces.
  EXPECT_EQ(FindOrAddFont(o.Importer(), u"ARIAL"), 0u);
  EXPECT_EQ(o.Importer().m_checkBoxFont, 0u);  // no device context: nothing has the glyphs
}

TEST(ImportFontTablePart, WithoutAFontTableTheDefaultsAreTheFirstFonts) {
  Opened o("", 0, false);
  ImportFontTablePart(o.Importer());
  ASSERT_EQ(o.Fonts().size(), 2u);
  EXPECT_EQ(o.Fonts()[0].face, u"Times New Roman");
  EXPECT_EQ(o.Fonts()[1].face, u"MS Gothic");
  EXPECT_EQ(o.Fonts()[1].Charset(), 128);
  // Set even though there was no device context to ask with: the flag says the record needs no
  // further probe, not that the system knows the font.
  EXPECT_TRUE(o.Fonts()[1].probed);
  EXPECT_EQ(FindOrAddFont(o.Importer(), u"Calibri"), 2u);
}

struct PropertyCase {
  const char* name;
  const char* properties;
  std::uint8_t charset, pitchFamily;
};

// The properties apply in document order to one byte: modern gives 0x30, and variable then adds
// 0x02 to make 0x32. Two digits are hex, so 80 is 128 and EE is 238, while a value with a leading
// blank is read as decimal, so 204 stays 204.
constexpr PropertyCase kPropertyCases[] = {
    {"HexCharset", "<w:charset w:val=\"80\"/>", 128, 0},
    {"OneDigitIsDecimal", "<w:charset w:val=\"1\"/>", 1, 0},
    {"ThreeDigitsAreReadAsHex", "<w:charset w:val=\"128\"/>", 0, 0},  // 0x12 is no charset
    {"ZeroIsHex", "<w:charset w:val=\"0\"/>", 0, 0},
    {"DecimalAfterBlanks", "<w:charset w:val=\" 204\"/>", 204, 0},
    {"HexStopsTheCharsetsAttributes", "<w:charset w:val=\"EE\" w:characterSet=\"windows-1251\"/>", 238, 0},
    {"CharacterSetName", "<w:charset w:characterSet=\"windows-1251\"/>", 204, 0},
    {"Family", "<w:family w:val=\"swiss\"/>", 0, 0x20},
    {"FamilyAutoChangesNothing", "<w:pitch w:val=\"fixed\"/><w:family w:val=\"auto\"/>", 0, 0x01},
    {"PitchKeepsTheFamily", "<w:family w:val=\"modern\"/><w:pitch w:val=\"variable\"/>", 0, 0x32},
    {"PitchDefaultClearsThePitch", "<w:pitch w:val=\"fixed\"/><w:pitch w:val=\"default\"/>", 0, 0},
    {"UnknownPitchChangesNothing", "<w:pitch w:val=\"fixed\"/><w:pitch w:val=\"wide\"/>", 0, 0x01},
};

class FontPropertiesTest : public ::testing::TestWithParam<PropertyCase> {};

TEST_P(FontPropertiesTest, SetTheRecord) {
  Opened o(Font("Face", GetParam().properties));
  ImportFontTablePart(o.Importer());
  // Record 0 is the table's own font, since the defaults are appended after it.
  EXPECT_EQ(o.Fonts()[0].Charset(), GetParam().charset);
  EXPECT_EQ(o.Fonts()[0].PitchFamily(), GetParam().pitchFamily);
}
INSTANTIATE_TEST_SUITE_P(Rows, FontPropertiesTest, ::testing::ValuesIn(kPropertyCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The usb3 value is not a hex number on purpose: it must be read as 0 without spoiling the other
// words.
const std::string kSig = "<w:sig w:usb0=\"E0002AFF\" w:usb1=\"C000247B\" w:usb2=\"00000009\" w:usb3=\"zz\" "
                         "w:csb0=\"000001FF\" w:csb1=\"00000000\"/>";

TEST(ImportFontTablePart, TheSignatureIsKeptWithoutAProbe) {
  Opened o(Font("Face", kSig));
  ImportFontTablePart(o.Importer());
  const FontRecord& f = o.Fonts()[0];
  EXPECT_EQ(f.signature.usb, (std::array<std::uint32_t, 4>{0xE0002AFF, 0xC000247B, 9, 0}));
  EXPECT_EQ(f.signature.csb[0], 0x1FFu);
  EXPECT_TRUE(f.probed);
  // hasSignature tells where the signature came from. It stays false for one read from the table
  // and turns true only when the system's has been taken.
  EXPECT_FALSE(f.hasSignature);
}

// The words not named here keep the struct's defaults, so comparing with a whole Signature also
// proves that nothing of the table's signature was left in them.
platform::FontSignature Signature(std::uint32_t usb0, std::uint32_t csb0) {
  platform::FontSignature s;
  s.usb[0] = usb0;
  s.csb[0] = csb0;
  return s;
}

TEST(ProbeFontWithGdi, AnAbsentFaceKeepsItsSignatureAndAPresentOneTakesTheSystems) {
  // The fake has to exist before the import and live through it, as nothing hands it to the
  // importer. Substitute has a signature of its own, so taking it for Absent would show as a usb0
  // of 1.
  test::FakeFonts fonts({{u"Substitute", u"", 0, Signature(1, 1)}, {u"Present", u"", 0, Signature(3, 0x4)}});
  Opened o(Font("Absent", kSig) + Font("Present", kSig), 1);
  ImportFontTablePart(o.Importer());
  const FontRecord& absent = o.Fonts()[0];
  EXPECT_EQ(absent.signature.usb[0], 0xE0002AFFu);
  EXPECT_FALSE(absent.hasSignature);
  const FontRecord& present = o.Fonts()[1];
  EXPECT_EQ(present.signature, Signature(3, 0x4));
  EXPECT_TRUE(present.hasSignature);
}

TEST(ProbeFontWithGdi, TheCheckBoxFontIsGothicWhenItHasTheBallotBoxes) {
  {
    test::FakeFonts fonts({{u"MS Gothic", u"\u2610\u2612", 128}});
    Opened o("", 1, false);
    ImportFontTablePart(o.Importer());
    // The check box font is counted from 1, which leaves 0 free for none: 2 is record 1, MS Gothic
    // behind Times New Roman.
    EXPECT_EQ(o.Importer().m_checkBoxFont, 2u);
    EXPECT_EQ(o.Importer().m_checkBoxCharset, 128);
    // Each default font is asked for once, in the order of the records.
    EXPECT_EQ(fonts.Requests(), (std::vector<std::u16string>{u"Times New Roman", u"MS Gothic"}));
  }
  {
    test::FakeFonts fonts({{u"MS Gothic", u"\u2610", 128}});  // one of the two glyphs only
    Opened o("", 1, false);
    ImportFontTablePart(o.Importer());
    EXPECT_EQ(o.Importer().m_checkBoxFont, 0u);
    EXPECT_EQ(o.Importer().m_checkBoxCharset, 0);
  }
  {
    test::FakeFonts fonts({{u"MS Gothic", u"\u2610\u2612", 128}});
    Opened o("", 0, false);  // the host gave no device context
    ImportFontTablePart(o.Importer());
    EXPECT_EQ(o.Importer().m_checkBoxFont, 0u);
    EXPECT_TRUE(fonts.Requests().empty());
  }
}

// The record is named MS Gothic and the system knows only the Japanese name. It still counts as
// present, because normalising gave the record that name as its alternate.
TEST(ProbeFontWithGdi, TheJapaneseNameOfGothicIsItsOwn) {
  test::FakeFonts fonts({{u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"\u2610\u2612", 128}});
  Opened o("", 1, false);
  ImportFontTablePart(o.Importer());
  EXPECT_EQ(o.Importer().m_checkBoxFont, 2u);
}

// AddFont returns a position counted from 1, unlike FindOrAddFont and AddCurrentFont. The name
// asked for is normalised first, and the charset this gives decides between records of the same
// face.
TEST(AddFont, PrefersASymbolOrEqualCharsetThenTheLastWesternOne) {
  CWpxImporter importer;
  importer.m_fontFaces = {FontRecord(u"Wide", 128), FontRecord(u"Wide", 0), FontRecord(u"Sym", 2),
                          FontRecord(u"Other", 238), FontRecord(u"Two", 204), FontRecord(u"Two", 0),
                          FontRecord(u"Two", 0),     FontRecord(u"Two", 161)};
  EXPECT_EQ(AddFont(importer, u"wide"), 2u);  // case aside, the record with the new record's charset
  // The name alone normalises to charset 0, yet the record with the symbol charset 2 is taken
  // rather than a new one added.
  EXPECT_EQ(AddFont(importer, u"SYM"), 3u);
  EXPECT_EQ(AddFont(importer, u"Other"), 4u);  // no equal charset: the only match
  EXPECT_EQ(AddFont(importer, u"Symbol"), 9u);  // a symbol font, new
  EXPECT_EQ(importer.m_fontFaces.back().Charset(), 2);
  EXPECT_EQ(AddFont(importer, u"Two"), 6u);  // charset 0 equals the new record's
  EXPECT_EQ(importer.m_fontFaces.size(), 9u);
  // The list had nine records, so this is the tenth. Its face is cut to 31 units, the most a
  // record keeps.
  EXPECT_EQ(AddFont(importer, u"A face much longer than thirty-one characters"), 10u);
  EXPECT_EQ(importer.m_fontFaces.back().face.size(), 31u);
  EXPECT_TRUE(importer.m_fontFaces.back().probed);
}

TEST(AddFont, WithoutAnEqualCharsetTheLastWesternRecordIsTaken) {
  CWpxImporter importer;
  importer.m_fontFaces = {FontRecord(u"Mono", 204), FontRecord(u"Mono", 0), FontRecord(u"Mono", 0)};
  EXPECT_EQ(AddFont(importer, u"Wingdings-Regular"), 4u);  // a new symbol record named Wingdings
  EXPECT_EQ(importer.m_fontFaces[3].face, u"Wingdings");
  // The record added above was stored under its normalised name, so asking for that name finds it
  // instead of adding a second.
  EXPECT_EQ(AddFont(importer, u"Wingdings"), 4u);
  // Assigning replaces the whole list, so the answers that follow must come from the new records
  // and not from faces looked up before.
  importer.m_fontFaces = {FontRecord(u"Symbolic", 204), FontRecord(u"Symbolic", 0), FontRecord(u"Symbolic", 0),
                          FontRecord(u"Symbolic", 238)};
  EXPECT_EQ(AddFont(importer, u"Symbolic"), 2u);  // charset 0: the first equal one
  importer.m_fontFaces = {FontRecord(u"Pi", 204), FontRecord(u"Pi", 238)};
  // "Pi" normalises to charset 0 and finds no record of it: the first match.
  EXPECT_EQ(AddFont(importer, u"Pi"), 1u);
}

TEST(FontLookups, TheAlternateNameFindsGothic) {
  CWpxImporter importer;
  ImportFontTablePart(importer);
  const std::u16string japanese = u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF";
  // Both calls find the same record through its alternate name: 2 counted from 1 is index 1
  // counted from 0.
  EXPECT_EQ(AddFont(importer, japanese), 2u);
  EXPECT_EQ(FindOrAddFont(importer, japanese), 1u);
  EXPECT_EQ(FindOrAddFont(importer, u"ms gothic"), 1u);
  EXPECT_EQ(importer.m_fontFaces.size(), 2u);
}

TEST(FontLookups, ALongFaceIsFoundByTheUnitsARecordKeeps) {
  CWpxImporter importer;
  const std::u16string longFace = u"A Forty Character Face Name For Records";  // 39 units
  // The request is 40 units long and the record keeps 31. The lookup has to cut the name before
  // comparing, or it would never match and every call would add another record.
  const std::uint32_t first = FindOrAddFont(importer, longFace + u"!");
  EXPECT_EQ(importer.m_fontFaces[first].face, longFace.substr(0, 31));
  EXPECT_EQ(FindOrAddFont(importer, longFace + u"!"), first);
  EXPECT_EQ(FindOrAddFont(importer, longFace.substr(0, 31)), first);
  EXPECT_EQ(importer.m_fontFaces.size(), 1u);
}

// Comparing each new face with all earlier ones would take about 20 billion comparisons for 200000
// faces, so this only finishes in reasonable time if a lookup does not walk the list.
TEST(FontLookups, ManyDistinctFacesAreEachFoundAtOnce) {
  CWpxImporter importer;
  constexpr std::uint32_t kFaces = 200000;
  // Misses are counted and checked once, so a failure gives one message and not thousands.
  std::uint32_t misplaced = 0;
  for (std::uint32_t i = 0; i < kFaces; ++i) {
    const std::string name = "Face " + std::to_string(i);
    misplaced += FindOrAddFont(importer, std::u16string(name.begin(), name.end())) != i;
  }
  EXPECT_EQ(misplaced, 0u);
  for (std::uint32_t i = 0; i < kFaces; i += 997) {
    // The upper-case spelling must lead back to the record added in mixed case.
    const std::string name = "FACE " + std::to_string(i);
    ASSERT_EQ(FindOrAddFont(importer, std::u16string(name.begin(), name.end())), i);
  }
  EXPECT_EQ(importer.m_fontFaces.size(), kFaces);
}

TEST(FontLookups, ManyRecordsOfOneFaceAreNotWalked) {
  CWpxImporter importer;
  for (int i = 0; i < 100000; ++i) importer.m_fontFaces.Append(FontRecord(u"Same", 204));
  std::uint32_t other = 0;
  // The name normalises to charset 0 and all the records have 204, so no charset is equal and the
  // first record is the answer, position 1, however many share the face.
  for (int i = 0; i < 100000; ++i) other += AddFont(importer, u"Same") != 1u;
  EXPECT_EQ(other, 0u);
  importer.m_currentFont = FontRecord(u"same", 204);
  EXPECT_EQ(AddCurrentFont(importer), 0u);
  // AddCurrentFont insists on an equal charset where AddFont settles for the face: 238 matches
  // none of the 100000 records, so a new one goes in at index 100000.
  importer.m_currentFont = FontRecord(u"same", 238);
  EXPECT_EQ(AddCurrentFont(importer), 100000u);
}

TEST(AddCurrentFont, AnEqualRecordWithoutPitchTakesTheCurrentOnes) {
  CWpxImporter importer;
  importer.m_fontFaces = {FontRecord(u"Cambria", 0)};
  importer.m_currentFont = FontRecord(u"Cambria", 0);
  importer.m_currentFont.SetPitchFamily(0x12);
  EXPECT_EQ(AddCurrentFont(importer), 0u);
  // The match is made on face and charset, and the missing pitch is then filled in on the existing
  // record, so a lookup here can change the list.
  EXPECT_EQ(importer.m_fontFaces[0].PitchFamily(), 0x12);
  importer.m_currentFont.SetCharset(204);
  EXPECT_EQ(AddCurrentFont(importer), 1u);
}

TEST(FontLookups, TenThousandRunsNamingALongFaceShareOneRecord) {
  test::FakeFonts fonts({{u"Installed"}});
  std::string body = "<w:p>";
  for (int i = 0; i < 10000; ++i)
    body += "<w:r><w:rPr><w:rFonts w:ascii=\"A Face Name Of Forty Characters Length!!\"/></w:rPr><w:t>x</w:t></w:r>";
  body += "</w:p>";
  PackageBuilder p;
  p.body = body;
  test::ImportRun run(p);
  // The two default fonts and one record for the face all the runs name. Its first 31 units end
  // exactly after "Characters".
  EXPECT_EQ(run.Importer().m_fontFaces.size(), 3u);
  EXPECT_EQ(run.Importer().m_fontFaces[2].face, u"A Face Name Of Forty Characters");
  EXPECT_FALSE(run.Stream().empty());
}

TEST(ImportFontTablePart, TextWithoutAFontOfItsOwnIsInTheDefaultFont) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>a</w:t></w:r><w:r><w:rPr><w:rFonts w:ascii=\"Arial\"/></w:rPr><w:t>b</w:t></w:r></w:p>";
  p.DocumentPart("fontTable", "fontTable.xml", "fonts", Font("Arial") + Font("Symbol"), "fontTable");
  test::ImportRun run(p);
  const auto runs = test::BodyRuns(run.Stream());
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0].face, u"Times New Roman");  // not the table's first font
  EXPECT_EQ(runs[1].face, u"Arial");
  // Arial and Symbol from the table and the two defaults: the run naming Arial reuses the table's
  // record.
  EXPECT_EQ(run.Importer().m_fontFaces.size(), 4u);
}

}  // namespace
}  // namespace ql

// FontTableTest.cpp - the export's fonts: the family names of built 'name' tables, fonts added
// through a fake font system (matches, substitutes, aliases, East Asian charsets), the
// default fonts without a device context, and the font table part.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "ExportFixture.h"
#include "ExportSteps.h"
#include "export/core/FontTable.h"

namespace ql::test {
namespace {

using platform::FontMetrics;
using platform::FontRequest;
using platform::FontSignature;

// Appends the high byte first, as OpenType tables are big-endian: 0x0407 becomes the bytes 04 07.
void Be16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

// One record to be put into a 'name' table. The member order serves the short brace lists of the
// tests: language and text come first, and the defaults describe a family name (name ID 1) on the
// Windows platform (3) in Unicode (encoding 1). A list such as {0x409, u"Mac", 1, 1, 0} overrides
// all three.
struct NameRecord {
  std::uint16_t language;
  std::u16string text;
  std::uint16_t nameId = 1, platform = 3, encoding = 1;
};

// An OpenType 'name' table of the records (and, in format 1, the language tags).
Bytes NameTable(std::uint16_t format, const std::vector<NameRecord>& records, const std::vector<std::u16string>& tags = {}) {
  Bytes strings, head, tagRecords;
  for (const NameRecord& r : records) {
    // A record is six 16-bit values, twelve bytes. The length counts bytes, so u"Two" gives 6, and
    // the offset is the present size of the string storage. The record therefore has to be written
    // before its text is appended.
    for (std::uint16_t v : {r.platform, r.encoding, r.language, r.nameId, std::uint16_t(2 * r.text.size()),
                            std::uint16_t(strings.size())})
      Be16(head, v);
    for (char16_t c : r.text) Be16(strings, c);
  }
  // Format 1 puts a tag count and a length and offset pair per tag after the name records. The tag
  // texts go into the same storage as the names, so their offsets continue where the last name
  // ended.
  if (format == 1) {
    Be16(tagRecords, static_cast<std::uint16_t>(tags.size()));
    for (const std::u16string& t : tags) {
      Be16(tagRecords, static_cast<std::uint16_t>(2 * t.size()));
      Be16(tagRecords, static_cast<std::uint16_t>(strings.size()));
      for (char16_t c : t) Be16(strings, c);
    }
  }
  Bytes out;
  Be16(out, format);
  Be16(out, static_cast<std::uint16_t>(records.size()));
  // The string offset counts from the start of the table: 6 header bytes, then the records and the
  // tag part. With one record in format 0 it is 6 + 12 = 18.
  Be16(out, static_cast<std::uint16_t>(6 + head.size() + tagRecords.size()));
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), tagRecords.begin(), tagRecords.end());
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// Reads a table into a list that already holds one entry, "Reported", so the tests can see that
// the reader adds behind the caller's entry and leaves it in place on failure. The result of the
// read goes to ok; preferred is the language that is to rank first.
std::vector<FontFamilyName> Names(const Bytes& table, bool* ok, std::uint32_t preferred = 0x407) {
  std::vector<FontFamilyName> names{{u"Reported", {}, 0, 0}};
  *ok = ReadFontFamilyNames(table, &names, preferred);
  return names;
}

std::vector<std::u16string> Plain(const std::vector<FontFamilyName>& names) {
  std::vector<std::u16string> out;
  for (const auto& n : names) out.push_back(n.name);
  return out;
}

TEST(FontFamilyNames, TablesThatDoNotHoldTogether) {
  bool ok = true;
  // A refused table adds nothing: the list comes back with just the entry it was given.
  EXPECT_EQ(Plain(Names(NameTable(2, {{0x409, u"Two"}}), &ok)), std::vector<std::u16string>{u"Reported"});
  EXPECT_FALSE(ok) << "format 2";
  // The records claim to run past the strings.
  Bytes table = NameTable(0, {{0x409, u"Count"}});
  // Byte 3 is the low byte of the record count. Three records would need 6 + 36 = 42 bytes, but
  // the strings start at 18, so the header contradicts itself.
  table[3] = 3;
  Names(table, &ok);
  EXPECT_FALSE(ok) << "count past the string offset";
  // Three bytes cannot hold the format, count and string offset, which take six.
  Names(Bytes{0, 1, 0}, &ok);
  EXPECT_FALSE(ok) << "shorter than a header";
  // A string past the end stops the walk and keeps what was read.
  table = NameTable(0, {{0x409, u"First"}, {0x407, u"Second"}});
  // Cutting two bytes removes the last character of "Second", whose text lies at the end of the
  // storage. "First" is still whole, so the read succeeds with the names found up to the damage.
  table.resize(table.size() - 2);
  const auto names = Names(table, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Plain(names), (std::vector<std::u16string>{u"Reported", u"First"}));
}

TEST(FontFamilyNames, LanguageTagsOnlyFromFormatOneWithinTheTags) {
  bool ok = false;
  // A language of 0x8000 or more is an index into the tags: 0x8001 is index 1, "ja-JP", the second
  // tag. 0x8005 points past both tags, and that name is kept with an empty tag.
  auto names = Names(NameTable(1, {{0x8001, u"Tagged"}, {0x8005, u"Beyond"}}, {u"en", u"ja-JP"}), &ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(names.size(), 3u);
  // The tags are looked up by name so that the check does not depend on the order in which the
  // names are ranked.
  std::map<std::u16string, std::u16string> tags;
  for (const auto& n : names) tags[n.name] = n.tag;
  EXPECT_EQ(tags[u"Tagged"], u"ja-JP");
  EXPECT_EQ(tags[u"Beyond"], u"") << "index 5 of two tags";
  // The same 0x8001 in a format 0 table has no tag list to point into, so the name is read without
  // a tag.
  names = Names(NameTable(0, {{0x8001, u"Format0"}}), &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(names.back().tag, u"");
}

TEST(FontFamilyNames, EnglishRanksAboveJapaneseAndOtherRecordsArePassedOver) {
  bool ok = false;
  // Five records give three names. "Regular" has name ID 2 and "Mac" has platform 1, so neither
  // counts as a family name here. The Japanese record stands first in the table, yet the English
  // one must come out ahead of it. None has the preferred language 0x407, so that rule plays no
  // part.
  const auto names = Names(NameTable(0, {{0x411, u"\u660E\u671D"},
                                         {0x409, u"Sample Mincho"},
                                         {0x409, u"Regular", 2},
                                         {0x409, u"Mac", 1, 1, 0},
                                         {0x40C, u"Autre"}}),
                           &ok, 0x407);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Plain(names), (std::vector<std::u16string>{u"Reported", u"Sample Mincho", u"\u660E\u671D", u"Autre"}));
  EXPECT_EQ(names[1].rank, 3);
  EXPECT_EQ(names[2].rank, 2);
  EXPECT_EQ(names[2].language, 0x411u);
  // The preferred language ranks first.
  const auto german = Names(NameTable(0, {{0x409, u"English"}, {0x407, u"Deutsch"}}), &ok, 0x407);
  EXPECT_EQ(Plain(german), (std::vector<std::u16string>{u"Reported", u"Deutsch", u"English"}));
}

// A font system of fixed answers: the face each request resolves to, and that face's data.
struct FakeFace {
  // Left empty, the face has no name table at all: Table() then returns false.
  Bytes names;
  std::uint8_t charset = 0;
  FontSignature signature;
  FontMetrics metrics;
  std::array<std::uint8_t, 10> panose{};
};

// Stands in for the platform's font service. Open() logs the request, lets resolve choose a face
// name and looks that name up in faces, so a test controls separately what the system answers and
// what the answered face contains.
class FakeFonts final : public platform::FontService {
public:
  std::function<std::u16string(const FontRequest&)> resolve;
  std::map<std::u16string, FakeFace> faces;
  std::vector<FontRequest> requests;

  std::unique_ptr<platform::OpenFont> Open(std::uint64_t dc, const FontRequest& request) override {
    // The request is logged before any check, even for a null device context. An empty log thus
    // proves that the exporter never called Open().
    requests.push_back(request);
    if (dc == 0) return nullptr;
    // A test that lets the exporter reach this point must have set resolve, since calling an empty
    // std::function throws.
    const std::u16string face = resolve(request);
    const auto it = faces.find(face);
    if (it == faces.end()) return nullptr;
    // The opened font gets its own copy of the face data, so it does not depend on the map
    // afterwards.
    return std::make_unique<Font>(face, it->second);
  }

private:
  struct Font final : platform::OpenFont {
    Font(std::u16string f, FakeFace d) : face(std::move(f)), data(std::move(d)) {}
    bool Face(std::u16string& out) override {
      out = face;
      return true;
    }
    bool HasGlyphs(std::span<const char16_t>) override { return true; }
    bool CharsetInfo(std::uint8_t& charset, FontSignature& signature) override {
      charset = data.charset;
      signature = data.signature;
      return true;
    }
    bool Metrics(FontMetrics& m) override {
      m = data.metrics;
      return true;
    }
    bool Panose(std::array<std::uint8_t, 10>& p) override {
      p = data.panose;
      return true;
    }
    bool Table(std::uint32_t tag, std::vector<std::uint8_t>& bytes) override {
      // Any other tag is reported as missing, and so is the name table of a face without name
      // data.
      if (tag != 0x6E616D65 || data.names.empty()) return false;
      bytes = data.names;
      return true;
    }
    std::u16string face;
    FakeFace data;
  };
};

// Ties an exporter to the fake service. The member order matters: fonts has to exist before scoped
// is built from it, and since members are destroyed in reverse, the exporter goes first, then
// scoped, then fonts.
struct FontFixture {
  FontFixture() : scoped(fonts) {
    // Any value but 0 will do. It makes the exporter ask the font service, and the fake gives no
    // font for 0.
    exporter.m_deviceContext = 1;
    exporter.m_userLanguage = 0x407;
  }
  // Font indexes start at 1, with 0 for a font that was not found, hence the subtraction. An index
  // of 0 wraps around and makes at() throw.
  const ExportFontRecord& Font(std::uint32_t index) const { return exporter.m_fonts.at(index - 1); }
  FakeFonts fonts;
  platform::ScopedFontService scoped;
  CWpxExporter exporter;
};

FakeFace SansFace() {
  FakeFace f;
  f.names = NameTable(0, {{0x409, u"Fake Sans"}, {0x407, u"Fake Alias"}, {0x40C, u"Fake Other"}});
  f.signature.usb = {0x80000003, 0, 0, 0};
  f.signature.csb = {1, 0};
  f.metrics.weight = 400;
  f.metrics.pitchAndFamily = 0x20 | 0x1 | 0x6;
  f.panose = {2, 11, 6, 3, 5, 4, 2, 2, 2, 4};
  return f;
}

TEST(FontsWithMetrics, AMatchTakesTheSystemsValuesAndItsAliases) {
  FontFixture t;
  t.fonts.faces[u"Fake Sans"] = SansFace();
  t.fonts.faces[u"Elsewhere"] = FakeFace{};
  // The face's own names are asked for again. "Fake Alias" leads back to "Fake Sans" and may stand
  // for it; "Fake Other" leads to a different face and must not.
  t.fonts.resolve = [](const FontRequest& r) { return r.face == u"Fake Other" ? std::u16string(u"Elsewhere") : std::u16string(u"Fake Sans"); };
  const std::uint32_t index = t.exporter.RegisterFont(u"fake sans", 0, 0);
  ASSERT_EQ(index, 1u);
  const ExportFontRecord& f = t.Font(index);
  EXPECT_EQ(f.name, u"Fake Sans") << "the system's family name";
  // The metrics hold 0x20 | 0x1 | 0x6 = 0x27. The family in the high nibble is kept, while the low
  // bits are turned into the font request's pitch value, where 2 is variable: 0x22.
  EXPECT_EQ(f.pitchAndFamily, 0x22);
  EXPECT_EQ(f.charset, 0);
  EXPECT_EQ(f.signature.csb[0], 1u);
  EXPECT_EQ(f.panose[1], 11);
  EXPECT_EQ(f.codePage, 1252u);
  // The face carries three family names, but with charset 0 none of the others becomes an
  // alternate name. They serve as aliases at most.
  EXPECT_TRUE(f.altNames.empty());
  EXPECT_EQ(t.exporter.FindFontIndex(u"Fake Alias", nullptr), index) << "resolves to this font: kept";
  EXPECT_EQ(t.exporter.FindFontIndex(u"Fake Other", nullptr), 0u) << "resolves elsewhere: dropped";
  // The request is the host record's, with the default charset.
  ASSERT_FALSE(t.fonts.requests.empty());
  EXPECT_EQ(t.fonts.requests[0].face, u"fake sans");
  EXPECT_EQ(t.fonts.requests[0].charset, 1);
  // Asked again under the system's name, it is the same font.
  EXPECT_EQ(t.exporter.RegisterFont(u"Fake Sans", 0, 0), index);
  EXPECT_EQ(t.exporter.m_fonts.size(), 1u);
}

TEST(FontsWithMetrics, ASubstituteKeepsTheHostsValues) {
  FontFixture t;
  t.fonts.faces[u"Fake Sans"] = SansFace();
  // Every request ends at "Fake Sans", so "Arial" gets an answer whose name differs from the one
  // asked for. That difference marks it as a substitute.
  t.fonts.resolve = [](const FontRequest&) { return std::u16string(u"Fake Sans"); };
  const std::uint32_t index = t.exporter.RegisterFont(u"Arial", 34, 0);
  const ExportFontRecord& f = t.Font(index);
  EXPECT_EQ(f.name, u"Arial");
  EXPECT_EQ(f.pitchAndFamily, 34);
  // An empty signature and panose show that nothing of the substitute's data, which has both, was
  // copied into the record.
  EXPECT_EQ(f.signature, FontSignature{});
  EXPECT_EQ(f.panose, (std::array<std::uint8_t, 10>{}));
  EXPECT_EQ(t.exporter.FindFontIndex(u"Arial", nullptr), index);
  // The optional second argument reports that the name was found only by ignoring case, as for
  // "ARIAL" against the stored "Arial".
  bool ignoringCase = false;
  EXPECT_EQ(t.exporter.FindFontIndex(u"ARIAL", &ignoringCase), index);
  EXPECT_TRUE(ignoringCase);
}

TEST(FontsWithMetrics, EastAsianCharsetsFromSignatureAndNames) {
  struct Case {
    std::uint32_t csb0;
    std::uint16_t language;  // of the second family name; 0 none
    std::uint8_t charset;
  } cases[] = {
      {0x20001, 0x411, 128}, {0x40001, 0x804, 134}, {0x100001, 0x404, 136},
      {0x80001, 0x412, 129}, {0x200001, 0, 130},
      // Two East Asian pages: the names' language narrows them.
      {0x60001, 0x804, 134}, {0x60001, 0x411, 128},
  };
  for (const Case& c : cases) {
    FontFixture t;
    FakeFace face;
    std::vector<NameRecord> names{{0x409, u"Sample Ming"}};
    // The row with language 0 has a single family name, which is why the alternate name is checked
    // just for the others.
    if (c.language) names.push_back({c.language, u"\u660E\u671D"});
    face.names = NameTable(0, names);
    face.signature.csb = {c.csb0, 0};
    face.metrics.pitchAndFamily = 0x11;
    t.fonts.faces[u"Sample Ming"] = face;
    t.fonts.resolve = [](const FontRequest&) { return std::u16string(u"Sample Ming"); };
    const std::uint32_t index = t.exporter.RegisterFont(u"Sample Ming", 0, 0);
    EXPECT_EQ(t.Font(index).charset, c.charset) << std::hex << c.csb0;
    if (c.language) {
      EXPECT_EQ(t.Font(index).altNames, std::vector<std::u16string>{u"\u660E\u671D"}) << std::hex << c.csb0;
    }
  }
}

TEST(FontsWithMetrics, ACharsetTheSystemWillNotGiveFallsBackToTheMetrics) {
  FontFixture t;
  FakeFace face;
  face.names = NameTable(0, {{0x409, u"Sample Ming"}});
  face.signature.csb = {0x20001, 0};
  face.metrics.charset = 0;
  t.fonts.faces[u"Sample Ming"] = face;
  t.fonts.faces[u"Other"] = face;
  // The signature points to charset 128, but a request with that charset ends at "Other". The font
  // cannot be had in it, so the record takes the metrics' charset, 0.
  t.fonts.resolve = [](const FontRequest& r) { return r.charset == 128 ? std::u16string(u"Other") : std::u16string(u"Sample Ming"); };
  EXPECT_EQ(t.Font(t.exporter.RegisterFont(u"Sample Ming", 0, 0)).charset, 0);
}

TEST(FontsWithMetrics, WithoutADeviceContextTheHostRecordStands) {
  FontFixture t;
  t.exporter.m_deviceContext = 0;
  // This answer is never used: with a device context of 0 the exporter does not open a font, as
  // the empty request log confirms.
  t.fonts.resolve = [](const FontRequest&) { return std::u16string(u"Fake Sans"); };
  const std::uint32_t index = t.exporter.RegisterFont(u"Courier New", 0x31, 0);
  EXPECT_EQ(t.Font(index).name, u"Courier New");
  EXPECT_EQ(t.Font(index).pitchAndFamily, 0x31);
  EXPECT_TRUE(t.fonts.requests.empty());
  // arial after Arial: one font, the lower-case form an alias.
  const std::uint32_t arial = t.exporter.RegisterFont(u"Arial", 34, 0);
  EXPECT_EQ(t.exporter.RegisterFont(u"arial", 34, 0), arial);
  EXPECT_EQ(t.exporter.m_fontAliases.count(u"arial"), 1u);
  EXPECT_EQ(t.exporter.m_fonts.size(), 2u);
}

// The attributes of every w:font, by name, with its children's values.
std::string FontElement(const std::string& table, const std::string& name) {
  // The closing quote is part of the search text, so "Arial" does not match a longer name that
  // starts with it. The result stops before the end tag, and an unknown name gives an empty
  // string.
  const std::size_t at = table.find("<w:font w:name=\"" + name + "\"");
  if (at == std::string::npos) return {};
  std::string out = table.substr(at, table.find("</w:font>", at) - at);
  std::erase_if(out, [](char ch) { return ch == '\n' || ch == '\t'; });
  return out;
}

TEST(FontTablePart, DefaultFontsWithoutADeviceContext) {
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build());
  ASSERT_EQ(e.code, 0);
  const std::string& table = e.Part("word/fontTable.xml");
  EXPECT_EQ(FontElement(table, "Arial"),
            "<w:font w:name=\"Arial\"><w:charset w:val=\"00\"></w:charset><w:family w:val=\"swiss\"></w:family>"
            "<w:pitch w:val=\"variable\"></w:pitch>");
  EXPECT_EQ(FontElement(table, "Times New Roman"),
            "<w:font w:name=\"Times New Roman\"><w:charset w:val=\"00\"></w:charset><w:family w:val=\"roman\"></w:family>"
            "<w:pitch w:val=\"variable\"></w:pitch>");
  EXPECT_NE(FontElement(table, "Symbol").find("<w:charset w:val=\"02\">"), std::string::npos);
  // The records have no signature or panose here, so both elements are left out of the whole part
  // and are not written as zeros.
  EXPECT_EQ(table.find("w:panose1"), std::string::npos);
  EXPECT_EQ(table.find("w:sig"), std::string::npos);
  EXPECT_NE(e.Part("word/_rels/document.xml.rels").find("Target=\"fontTable.xml\""), std::string::npos);
  EXPECT_NE(table.find("<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"),
            std::string::npos);
}

TEST(FontTablePart, SignaturePanoseAndAlternateName) {
  // The callback changes the first font record, Arial, before the part is written. The ten panose
  // bytes come out as twenty hex digits, 11 as 0B, and 0x31 gives modern and fixed.
  const ExportResult e = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [](CWpxExporter& ex) {
    ExportFontRecord& arial = ex.m_fonts.at(0);
    arial.signature.csb[0] = 1;
    arial.panose = {2, 11, 6, 4, 2, 2, 2, 2, 2, 4};
    arial.altNames = {u"Alt"};
    arial.pitchAndFamily = 0x31;
  });
  EXPECT_EQ(FontElement(e.Part("word/fontTable.xml"), "Arial"),
            "<w:font w:name=\"Arial\"><w:altName w:val=\"Alt\"></w:altName><w:panose1 w:val=\"020B0604020202020204\">"
            "</w:panose1><w:charset w:val=\"00\"></w:charset><w:family w:val=\"modern\"></w:family>"
            "<w:pitch w:val=\"fixed\"></w:pitch><w:sig w:csb0=\"00000001\" w:csb1=\"00000000\" w:usb0=\"00000000\" "
            "w:usb1=\"00000000\" w:usb2=\"00000000\" w:usb3=\"00000000\"></w:sig>");
}

TEST(FontTablePart, FamilyAndPitchNames) {
  // The high nibble selects the family and the low two bits the pitch: 1 is fixed, 2 is variable,
  // and both 0 and 3 give "default", as 0x40 and 0x53 show.
  const std::pair<std::uint8_t, std::pair<std::u16string, std::u16string>> cases[] = {
      {0x12, {u"roman", u"variable"}}, {0x22, {u"swiss", u"variable"}}, {0x31, {u"modern", u"fixed"}},
      {0x40, {u"script", u"default"}}, {0x53, {u"decorative", u"default"}}, {0x60, {u"auto", u"default"}},
  };
  for (const auto& [pf, names] : cases) {
    EXPECT_EQ(FontFamilyValue(pf), names.first) << int(pf);
    EXPECT_EQ(FontPitchValue(pf), names.second) << int(pf);
  }
}


// The system's service over a configuration of its own that holds two DejaVu fonts and
// nothing else; it must be in place before the process first asks the system for a font.
TEST(FontsWithMetrics, TheSystemServiceOnTwoKnownFonts) {
  namespace fs = std::filesystem;
  const fs::path dejavu = "/usr/share/fonts/truetype/dejavu";
  if (!fs::exists(dejavu / "DejaVuSans.ttf") || !fs::exists(dejavu / "DejaVuSansMono.ttf"))
    GTEST_SKIP() << "fonts-dejavu-core is not installed";
  // The process id keeps test processes that run at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("qm_fonts_" + std::to_string(::getpid()));
  fs::create_directories(dir / "fonts");
  fs::copy_file(dejavu / "DejaVuSans.ttf", dir / "fonts" / "DejaVuSans.ttf", fs::copy_options::overwrite_existing);
  fs::copy_file(dejavu / "DejaVuSansMono.ttf", dir / "fonts" / "DejaVuSansMono.ttf", fs::copy_options::overwrite_existing);
  // The stream is a temporary that is closed at the end of the statement, so the configuration is
  // complete on disk before the first font is asked for.
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?><fontconfig><dir>" << (dir / "fonts").string()
                                    << "</dir><cachedir>" << (dir / "cache").string() << "</cachedir></fontconfig>";
  ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
  CWpxExporter exporter;
  exporter.m_deviceContext = 1;
  exporter.m_userLanguage = 0x409;
  std::u16string face;
  platform::FontRequest request;
  // This font is not in the private directory. If the configuration is in force, the answer can
  // only be one of the DejaVu fonts; another name means the system's own configuration was loaded
  // earlier, and the checks below would not hold.
  request.face = u"Liberation Serif";
  auto opened = platform::Fonts().Open(1, request);
  if (!opened || !opened->Face(face) || face.rfind(u"DejaVu", 0) != 0) {
    // The skip leaves the function at once, so the directory has to be removed first.
    fs::remove_all(dir);
    GTEST_SKIP() << "this process loaded the system's font configuration already";
  }
  const std::uint32_t sans = exporter.RegisterFont(u"DejaVu Sans", 0, 0);
  const std::uint32_t mono = exporter.RegisterFont(u"DejaVu Sans Mono", 0, 0);
  const std::uint32_t arial = exporter.RegisterFont(u"Arial", 34, 0);
  const ExportFontRecord& s = exporter.m_fonts.at(sans - 1);
  EXPECT_EQ(s.name, u"DejaVu Sans");
  EXPECT_EQ(s.panose[0], 2);
  EXPECT_EQ(s.panose[1], 11);
  EXPECT_TRUE(s.signature.csb[0] & 1);
  EXPECT_EQ(std::u16string(FontFamilyValue(s.pitchAndFamily)), u"swiss");
  EXPECT_EQ(std::u16string(FontPitchValue(s.pitchAndFamily)), u"variable");
  const ExportFontRecord& m = exporter.m_fonts.at(mono - 1);
  EXPECT_EQ(m.name, u"DejaVu Sans Mono");
  EXPECT_EQ(std::u16string(FontFamilyValue(m.pitchAndFamily)), u"modern");
  EXPECT_EQ(std::u16string(FontPitchValue(m.pitchAndFamily)), u"fixed");
  const ExportFontRecord& a = exporter.m_fonts.at(arial - 1);
  EXPECT_EQ(a.name, u"Arial");
  EXPECT_EQ(a.pitchAndFamily, 34);
  // Arial is not among the two fonts, so the service answers with a substitute and the record
  // keeps the host's values, as with the fake service.
  EXPECT_EQ(a.signature, platform::FontSignature{});
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ql::test

// StyleNamesTest.cpp - host style records read, named and made unique; the styles part
// they give; and the value writers of paragraph and run properties.
#include <gtest/gtest.h>

#include <algorithm>

#include "export/core/CWpxExporter.h"
#include "export/core/PropertyWriters.h"
#include "export/core/StyleNames.h"
#include "hostdoc/BuiltinStyles.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/BlockBuilder.h"
#include "ooxml/CWpxDomTree.h"
#include "package/CWpxPackage.h"
#include "package/Part.h"
#include "hostdoc/LittleEndian.h"
#include "ooxml/NameTables.h"
#include "ooxml/generated/OoxmlNames.h"
#include "support/CodeOf.h"

namespace ql::test {
namespace {

namespace hs = hoststyle;
using ::test::Bytes;

// One host style record as the import lays it out: the 274-byte head and the name.
struct Style {
  // Stored as UTF-16 units, so each unit takes two bytes of the record.
  std::u16string name;
  std::uint16_t kind = hs::kParagraphKind;
  std::uint16_t basedOn = 0, next = 0;
  // A negative value leaves the built-in marker and number at zero in the record.
  std::int32_t builtin = -1;
  std::uint16_t listKind = 0;  // 0: no list
  // Both defaults carry a marker in the high byte rather than a colour; FormatHexColor turns
  // either into "auto".
  std::uint32_t color = 0x40000000, background = 0x50000000;
};

// Lays the records end to end with no padding. The size field covers the head, the name and its
// closing zero unit, and the name length counts that zero too: "Normal" has 6 units, so its name
// takes 2 * 7 = 14 bytes.
Bytes Records(const std::vector<Style>& styles) {
  Bytes out;
  for (const Style& s : styles) {
    // Zero filling supplies the name's terminator and a zero for the fields that are not set
    // below.
    Bytes r(hs::kHeadSize + 2 * (s.name.size() + 1), 0);
    ::test::Put32(r, hs::kSize, static_cast<std::uint32_t>(r.size()));
    ::test::Put16(r, hs::kKind, s.kind);
    ::test::Put16(r, hs::kBasedOn, s.basedOn);
    ::test::Put16(r, hs::kNext, s.next);
    ::test::Put16(r, hs::kNameBytes, static_cast<std::uint16_t>(2 * (s.name.size() + 1)));
    // Built-in number 0 is a real one (Normal), so the marker is what tells it apart from a record
    // without a built-in.
    if (s.builtin >= 0) {
      ::test::Put16(r, hs::kBuiltinMarker, hs::kHasBuiltin);
      ::test::Put16(r, hs::kBuiltin, static_cast<std::uint16_t>(s.builtin));
    }
    ::test::Put16(r, hs::kScale, 100);
    ::test::Put32(r, hs::kColor, s.color);
    ::test::Put32(r, hs::kBackground, s.background);
    if (s.listKind != 0) ::test::Put16(r, hs::kParagraphMiddle, s.listKind);
    // Writes the name without its terminator; the last two bytes stay zero from the fill above.
    for (std::size_t i = 0; i < s.name.size(); ++i) ::test::Put16(r, hs::kHeadSize + 2 * i, s.name[i]);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Reads the given styles into an exporter and keeps the record bytes beside it, so they stay alive
// as long as a test inspects what was read from them.
struct Read {
  CWpxExporter exporter;
  Bytes bytes;
  explicit Read(const std::vector<Style>& styles) : bytes(Records(styles)) {
    ReadHostStyles(exporter, bytes, static_cast<std::uint32_t>(styles.size()));
  }
  // The index is 0-based into m_styles, while style numbers such as m_defaultStyle, m_fnTextStyle
  // and mergedInto are 1-based: Name(1) is the text of host style 2.
  std::u16string Name(std::size_t i) const { return StyleNameText(exporter, exporter.m_styles[i].nameId); }
  std::u16string Id(std::size_t i) const { return StyleIdText(exporter, exporter.m_styles[i].styleIdId); }
};

TEST(StyleNames, LookupsAreExactAndCaseSensitive) {
  // A miss is -1 here because 0 is a valid answer, the number of Normal.
  EXPECT_EQ(BuiltinStyleId(u"heading 1"), 1);
  EXPECT_EQ(BuiltinStyleId(u"Heading 1"), -1);
  EXPECT_EQ(BuiltinStyleId(u"Normal"), 0);
  EXPECT_EQ(HostStyleId(u"TOC_Level10"), 10u);
  // HostStyleId is compared as unsigned, so its miss is all bits set. The case of the letters
  // alone makes this name unknown.
  EXPECT_EQ(HostStyleId(u"toc_level1"), 0xFFFFFFFFu);
}

// The bracketed name is recognised as Normal and becomes the default style, host number 1.
// TOC_Level1 gets built-in 19 and the flag that marks it as a table-of-contents level.
TEST(StyleNames, ReservedHostNamesGiveTheirBuiltins) {
  Read r({{u"[Normal]"}, {u"TOC_Level1"}});
  EXPECT_EQ(r.exporter.m_defaultStyle, 1u);
  EXPECT_EQ(r.exporter.m_styles[0].sti, 0);
  EXPECT_EQ(r.exporter.m_styles[1].sti, 19);
  EXPECT_TRUE(r.exporter.m_styles[1].flags & ExportStyleRecord::kTocLevel);
}

// Only nine levels have a built-in, 19 to 27. A lone TOC_Level10 is renamed to the ninth level and
// takes 19 + 8 = 27; when TOC_Level9 is present as well, the tenth is merged into it and its
// number maps to that style.
TEST(StyleNames, TenthTocLevelJoinsOrBecomesTheNinth) {
  Read alone({{u"Normal"}, {u"TOC_Level10"}});
  EXPECT_EQ(alone.Name(1), u"TOC_Level9");
  EXPECT_EQ(alone.exporter.m_styles[1].sti, 27);
  Read both({{u"Normal"}, {u"TOC_Level9"}, {u"TOC_Level10"}});
  EXPECT_EQ(both.exporter.m_styles[2].mergedInto, 2u);
  // References to host style 3 have to follow the merge, so they resolve to 2.
  EXPECT_EQ(both.exporter.MapStyleIndex(3), 2u);
}

// For a reserved host name the later record wins: the first loses its built-in (-1), and
// m_fnTextStyle points to host number 3. Ordinary built-in names go the other way, as the two
// Quote styles in BuiltinAndCustomNames show.
TEST(StyleNames, SecondReservedNameTakesTheBuiltin) {
  Read r({{u"Normal"}, {u"FN_Text"}, {u"FN_Text"}});
  EXPECT_EQ(r.exporter.m_styles[1].sti, -1);
  EXPECT_EQ(r.exporter.m_styles[2].sti, 29);
  EXPECT_EQ(r.exporter.m_fnTextStyle, 3u);
}

TEST(StyleNames, RecordShorterThanItsNameFailsWithCode9) {
  // The bytes themselves stay complete; only the size field is cut, leaving room for two name
  // units after the head.
  Bytes bytes = Records({{u"Normal"}});
  ::test::Put32(bytes, hs::kSize, hs::kHeadSize + 4);  // the name needs 14 bytes
  CWpxExporter exporter;
  EXPECT_EQ(::test::CodeOf([&] { ReadHostStyles(exporter, bytes, 1); }), 9u);
  // A count beyond the bytes fails the same way instead of reading past them.
  Bytes one = Records({{u"Normal"}});
  // The second record would start exactly at the end of the buffer, so not even its size field can
  // be read.
  EXPECT_EQ(::test::CodeOf([&] { ReadHostStyles(exporter, one, 2); }), 9u);
}

// Quote1 is held by another record, so numbering moves on to Quote2. The renamed style also gives
// up its built-in number, since the numbered name is no longer the built-in one.
TEST(StyleNames, UniqueNamesSkipTakenAndBuiltinCandidates) {
  Read r({{u"Normal"}, {u"Quote"}, {u"Quote1"}});
  // The ids start as a copy of the names, which gives the rename a text to replace in both tables.
  r.exporter.m_styleIds = r.exporter.m_styleNames;
  MakeStyleNameUnique(r.exporter, 1);
  EXPECT_EQ(r.Name(1), u"Quote2");
  EXPECT_EQ(r.Id(1), u"Quote2");
  EXPECT_EQ(r.exporter.m_styles[1].sti, -1);
}

// Runs down the strengths: a reserved host name gives 5, the exact built-in name 3, the form
// without a space ("Heading2") 2, a spelling that differs in case ("Heading 3") 1, and an unknown
// name 0 with -1 as its number.
TEST(StyleNames, ClassifyPrefersReservedThenOwnThenNames) {
  Read r({{u"Normal"}, {u"FN_Number"}, {u"heading 2"}, {u"Heading2"}, {u"Heading 3"}, {u"Mine"}});
  r.exporter.m_styleIds = r.exporter.m_styleNames;
  std::vector<std::uint32_t> map(kBuiltinStyleCount, 0);
  const struct {
    std::uint32_t record, strength;
    std::int32_t sti;
  } cases[] = {{1, 5, 38}, {2, 3, 2}, {3, 2, 2}, {4, 1, 3}, {5, 0, -1}};
  for (const auto& c : cases) {
    // No case expects 99, so a call that leaves the output untouched fails.
    std::int32_t sti = 99;
    EXPECT_EQ(ClassifyStyleName(r.exporter, c.record, map, &sti), c.strength) << c.record;
    EXPECT_EQ(sti, c.sti) << c.record;
  }
}

// The styles part written for the records; empty when none was made.
std::string StylesPart(const std::vector<Style>& styles) {
  CWpxExporter exporter;
  exporter.CreatePackage();
  const Bytes bytes = Records(styles);
  ReadHostStyles(exporter, bytes, static_cast<std::uint32_t>(styles.size()));
  // CreatePackage has already made parts, the document part among them, so only growth from this
  // count shows that a styles part was added.
  const std::size_t before = exporter.m_package->Parts().size();
  exporter.WriteStylesPart();
  if (exporter.m_package->Parts().size() == before) return {};
  std::string xml;
  // Relies on the styles part being the last one appended by WriteStylesPart.
  SerializeToUtf8(*exporter.m_package->Parts().back()->Tree(), xml);
  return xml;
}

// The w:style element of a styleId, empty when there is none.
std::string StyleOf(const std::string& xml, const std::string& styleId) {
  // The closing quote belongs to the search text, so "Quote" does not match the id "Quote1". From
  // the id the search goes back to the start of its element.
  const std::size_t at = xml.find("w:styleId=\"" + styleId + "\"");
  if (at == std::string::npos) return {};
  const std::size_t begin = xml.rfind("<w:style ", at);
  return xml.substr(begin, xml.find("</w:style>", at) - begin);
}

bool Has(const std::string& style, const std::string& text) { return style.find(text) != std::string::npos; }

TEST(StylesPart, NoStylesNoPart) { EXPECT_EQ(StylesPart({}), ""); }

// A built-in name gets a compact id ("heading 1" becomes Heading1) and no customStyle mark, while
// a custom name serves as its own id, space included.
TEST(StylesPart, BuiltinAndCustomNames) {
  const std::string xml = StylesPart({{u"Normal"}, {u"heading 1"}, {u"My Style"}, {u"Quote"}, {u"Quote"}, {u"My Style"}});
  const std::string heading = StyleOf(xml, "Heading1");
  EXPECT_TRUE(Has(heading, "<w:name w:val=\"heading 1\"")) << xml;
  EXPECT_FALSE(Has(heading, "customStyle")) << heading;
  EXPECT_TRUE(Has(StyleOf(xml, "My Style"), "w:customStyle=\"1\"")) << xml;
  // Two of one built-in name: the first keeps it. Two of one custom name: the later is numbered.
  EXPECT_TRUE(Has(StyleOf(xml, "Quote"), "<w:name w:val=\"Quote\"")) << xml;
  EXPECT_TRUE(Has(StyleOf(xml, "Quote1"), "<w:name w:val=\"Quote1\"")) << xml;
  EXPECT_TRUE(Has(StyleOf(xml, "My Style1"), "<w:name w:val=\"My Style1\"")) << xml;
  EXPECT_TRUE(Has(xml, "<w:docDefaults>")) << xml;
  // The records name no font, so this Arial does not come from them.
  EXPECT_TRUE(Has(xml, "<w:rFonts w:ascii=\"Arial\"")) << xml;
}

TEST(StylesPart, BasesAndNextStyles) {
  // Host numbers are 1-based: 1 Normal, 2 Self (on itself), 3 Char (character, on Normal),
  // 4 A on 5, 5 B on 6, 6 C on 4 (a ring), 7 Child on 2 with next 1.
  const std::string xml = StylesPart({{u"Normal"},
                                      {u"Self", hs::kParagraphKind, 2},
                                      {u"Char", hs::kCharacterKind, 1},
                                      {u"A", hs::kParagraphKind, 5},
                                      {u"B", hs::kParagraphKind, 6},
                                      {u"C", hs::kParagraphKind, 4},
                                      {u"Child", hs::kParagraphKind, 2, 1}});
  // Normal has base number 0, which stands for no base.
  EXPECT_FALSE(Has(StyleOf(xml, "Normal"), "basedOn")) << xml;
  EXPECT_FALSE(Has(StyleOf(xml, "Self"), "basedOn")) << xml;
  // A character style may not rest on a paragraph style, so this base is dropped although the
  // number is valid.
  EXPECT_FALSE(Has(StyleOf(xml, "Char"), "basedOn")) << xml;
  // The ring is cut at its first record in file order: A loses its base, while B on C and C on A
  // remain and form a chain that ends.
  EXPECT_FALSE(Has(StyleOf(xml, "A"), "basedOn")) << xml;
  EXPECT_TRUE(Has(StyleOf(xml, "B"), "<w:basedOn w:val=\"C\"")) << xml;
  EXPECT_TRUE(Has(StyleOf(xml, "C"), "<w:basedOn w:val=\"A\"")) << xml;
  EXPECT_TRUE(Has(StyleOf(xml, "Child"), "<w:basedOn w:val=\"Self\"")) << xml;
  // A next number of 0 makes the style follow itself.
  EXPECT_TRUE(Has(StyleOf(xml, "Self"), "<w:next w:val=\"Self\"")) << xml;
  EXPECT_TRUE(Has(StyleOf(xml, "Child"), "<w:next w:val=\"Normal\"")) << xml;
}

TEST(StylesPart, AListStyleColoursItsListText) {
  // A style's list level takes the style's own text and background colours; inherited or
  // automatic colours leave the level without a colour of its own.
  const struct {
    // Colours hold red in the low byte, so 0x0000FF is written as FF0000 and 0x00FFFF as FFFF00.
    // The last background has 0x01 in its high byte: FormatHexColor alone would give digits for
    // such a value, but the list level must show "auto".
    std::uint32_t color, background;
    const char* text;
    const char* fill;
  } cases[] = {{0x0000FF, 0x00FFFF, "FF0000", "FFFF00"},
               {0x40000000, 0x50000000, "auto", "auto"},
               {0xFF000000, 0x01123456, "auto", "auto"}};
  for (const auto& c : cases) {
    CWpxExporter exporter;
    exporter.CreatePackage();
    // Designated initializers leave the other fields at their defaults, so only the list and the
    // two colours differ from a plain style.
    const Bytes bytes = Records({{u"Normal"}, {.name = u"Listed", .listKind = 3, .color = c.color, .background = c.background}});
    ReadHostStyles(exporter, bytes, 2);
    exporter.WriteStylesPart();
    exporter.WriteNumberingPart();
    std::string numbering;
    // Several parts exist by now, so the numbering part is found by its file name; the test on
    // Tree() passes over parts without a tree.
    for (const auto& part : exporter.m_package->Parts())
      if (part->Tree() != nullptr && part->Name().FileName() == u"numbering.xml") SerializeToUtf8(*part->Tree(), numbering);
    ASSERT_FALSE(numbering.empty()) << c.text;
    const std::size_t level = numbering.find("<w:lvl w:ilvl=\"0\"");
    ASSERT_NE(level, std::string::npos) << numbering;
    // Cuts out level 0 alone, so that a colour on another level cannot satisfy the checks.
    const std::string lvl = numbering.substr(level, numbering.find("</w:lvl>", level) - level);
    EXPECT_TRUE(Has(lvl, std::string("<w:color w:val=\"") + c.text + "\"")) << lvl;
    EXPECT_TRUE(Has(lvl, std::string("w:fill=\"") + c.fill + "\"")) << lvl;
  }
}

// Kind 3 is neither of the two kinds used above. Reading accepts the record, and the failure comes
// when the styles part is written, which is why only that call is wrapped.
TEST(StylesPart, OtherHostTypeFailsWithCode9) {
  CWpxExporter exporter;
  exporter.CreatePackage();
  const Bytes bytes = Records({{u"Normal"}, {u"Table", 3}});
  ReadHostStyles(exporter, bytes, 2);
  EXPECT_EQ(::test::CodeOf([&] { exporter.WriteStylesPart(); }), 9u);
}

// The properties one writer puts under a fresh node, serialized.
struct Writer {
  // The exporter's current paragraph format and the style start out equal, with matching border
  // and shading colours. A fresh Writer therefore has no differences, and whatever a test changes
  // on one side is what gets written.
  CWpxExporter exporter;
  CWpxDomTree* tree = nullptr;
  ExportStyleRecord style;
  Bytes styleBytes = Records({{u"Base"}});
  Writer() {
    exporter.CreatePackage();
    tree = exporter.m_documentPart->Tree().get();
    const NamespaceRow& w = kNamespaces[kNs_w];
    // The property nodes need a root to hang from, and Serialized looks for this element by its
    // name.
    tree->SetElement(CreateRootElement(static_cast<std::uint32_t>(kEl_document), u"w", 1, w.uri, w.length, {}, nullptr, 0));
    exporter.m_paragraphFormat = DefaultParagraphFormat();
    style.host = styleBytes;
    style.paragraph = DefaultParagraphFormat();
    style.borderColor = style.shadingColor = 0xFF000000;
    exporter.m_borderColor = exporter.m_shadingColor = 0xFF000000;
  }
  // Adds another w:pPr to the tree on each call. Line breaks and tabs are removed so that expected
  // strings can run across neighbouring elements.
  std::string Paragraph(bool withStyle) {
    CWpxDomNode* pPr = tree->AddChild(static_cast<std::uint32_t>(kEl_pPr), static_cast<std::uint32_t>(kNs_w), false);
    WriteParagraphProperties(exporter, pPr, withStyle ? &style : nullptr);
    std::string xml = Serialized();
    xml.erase(std::remove_if(xml.begin(), xml.end(), [](char ch) { return ch == '\n' || ch == '\t'; }), xml.end());
    return xml;
  }
  std::string Run(std::array<std::uint8_t, 130> format, bool withStyle) {
    CWpxDomNode* rPr = tree->AddChild(static_cast<std::uint32_t>(kEl_rPr), static_cast<std::uint32_t>(kNs_w), false);
    WriteRunProperties(exporter, rPr, format, nullptr, withStyle ? &style : nullptr);
    return Serialized();
  }
  // Drops what precedes the root element. Without a root, substr would throw std::out_of_range.
  std::string Serialized() {
    tree->Attach(true);
    std::string xml;
    SerializeToUtf8(*tree, xml);
    return xml.substr(xml.find("<w:document"));
  }
};

// Writes a 16-bit field of a 109-byte paragraph format. The cases below use offset 0 for flags, 6
// for the first-line indent, 12 for line spacing, 14 to 18 for a border, 20 for the list, and 53
// and 54 for the tab count and first position.
void Put16(std::array<std::uint8_t, 109>& f, std::size_t at, std::uint16_t v) { le::PutU16(f, at, v); }

// With no style to compare against, defaults are spelled out as well; the plain line spacing of
// 240 stands for 100 percent.
TEST(PropertyWriters, ParagraphWithoutStyleWritesTheDefaultsToo) {
  Writer w;
  const std::string xml = w.Paragraph(false);
  for (const char* e : {"<w:widowControl w:val=\"off\"", "<w:shd w:color=\"auto\" w:fill=\"auto\" w:val=\"clear\"",
                        "<w:spacing w:after=\"0\" w:before=\"0\" w:line=\"240\" w:lineRule=\"auto\"",
                        "<w:ind w:firstLine=\"0\" w:left=\"0\" w:right=\"0\"", "<w:jc w:val=\"left\"",
                        "<w:outlineLvl w:val=\"9\""})
    EXPECT_TRUE(Has(xml, e)) << e << "\n" << xml;
}

TEST(PropertyWriters, ParagraphEqualToItsStyleWritesNothing) {
  Writer w;
  EXPECT_TRUE(Has(w.Paragraph(true), "<w:pPr></w:pPr>")) << w.Serialized();
}

// Line spacing without the top bit is a percentage: 150 * 240 / 100 = 360. With 0x8000 it is a
// distance, exact when flag 0x2 is set and otherwise a minimum, capped at 31680. A property found
// only in the style has to be switched off explicitly: keepNext "off", numId 0, a "clear" tab.
TEST(PropertyWriters, ParagraphDifferencesFromItsStyle) {
  const struct {
    const char* what;
    void (*setup)(Writer&);
    const char* expected;
  } cases[] = {
      {"keep with next only in the style", [](Writer& w) { Put16(w.style.paragraph, 0, 0x8); }, "<w:keepNext w:val=\"off\""},
      {"a list only in the style", [](Writer& w) { Put16(w.style.paragraph, 20, 3); },
       "<w:numPr><w:ilvl w:val=\"0\"></w:ilvl><w:numId w:val=\"0\"></w:numId></w:numPr>"},
      {"150 percent", [](Writer& w) { Put16(w.exporter.m_paragraphFormat, 12, 150); }, "w:line=\"360\" w:lineRule=\"auto\""},
      {"exact 400", [](Writer& w) { Put16(w.exporter.m_paragraphFormat, 12, 0x8000 | 400); Put16(w.exporter.m_paragraphFormat, 0, 0x2); },
       "w:line=\"400\" w:lineRule=\"exact\""},
      {"at least, capped", [](Writer& w) { Put16(w.exporter.m_paragraphFormat, 12, 0x8000 | 32000); },
       "w:line=\"31680\" w:lineRule=\"atLeast\""},
      {"right-aligned right-to-left", [](Writer& w) { Put16(w.exporter.m_paragraphFormat, 0, 0x4100); }, "<w:jc w:val=\"left\""},
      {"hanging indent", [](Writer& w) { Put16(w.exporter.m_paragraphFormat, 6, static_cast<std::uint16_t>(-360)); },
       "<w:ind w:hanging=\"360\""},
      {"style tab the paragraph lacks", [](Writer& w) { w.style.paragraph[53] = 1; Put16(w.style.paragraph, 54, 720); },
       "<w:tab w:pos=\"720\" w:val=\"clear\""},
      {"border width 2", [](Writer& w) { Put16(w.exporter.m_paragraphFormat, 14, 0x4); Put16(w.exporter.m_paragraphFormat, 16, 2); },
       "<w:top w:color=\"auto\" w:space=\"0\" w:sz=\"1\" w:val=\"single\""},
      {"border width 60, distance 90", [](Writer& w) {
         // Twips become eighths of a point for the width, 60 * 8 / 20 = 24, and whole points for
         // the distance, 90 / 20 = 4.5, rounded up to 5.
         Put16(w.exporter.m_paragraphFormat, 14, 0x4); Put16(w.exporter.m_paragraphFormat, 16, 60); Put16(w.exporter.m_paragraphFormat, 18, 90); },
       "w:space=\"5\" w:sz=\"24\""},
      {"border width 800, distance 1000", [](Writer& w) {
         // The plain conversion would give 320 and 50; the results are held to the limits 255 and
         // 31.
         Put16(w.exporter.m_paragraphFormat, 14, 0x4); Put16(w.exporter.m_paragraphFormat, 16, 800); Put16(w.exporter.m_paragraphFormat, 18, 1000); },
       "w:space=\"31\" w:sz=\"255\""},
  };
  for (const auto& c : cases) {
    // A new Writer for each case keeps one setup, and the w:pPr it produced, out of the next.
    Writer w;
    c.setup(w);
    const std::string xml = w.Paragraph(true);
    EXPECT_TRUE(Has(xml, c.expected)) << c.what << "\n" << xml;
  }
}

// Sizes are written in half points: a height of -241 twips is 24.1, written as 24, and -3 would be
// 0.3, which is raised to 1. A null expected text means that no bold element may appear.
TEST(PropertyWriters, RunDifferencesFromItsStyle) {
  const struct {
    const char* what;
    std::int16_t height;
    std::uint16_t weight;
    std::uint8_t underline;
    bool withStyle;
    const char* expected;
  } cases[] = {
      {"weight equal to the style's", 0, 0, 0, true, nullptr},
      {"bold", 0, 700, 0, true, "<w:b></w:b><w:bCs></w:bCs>"},
      {"height -241", -241, 0, 0, true, "<w:sz w:val=\"24\"></w:sz><w:szCs w:val=\"24\"></w:szCs>"},
      {"height -3 without a base", -3, 0, 0, false, "<w:sz w:val=\"1\">"},
      {"single and words", 0, 0, 5, true, "<w:u w:val=\"words\">"},
  };
  for (const auto& c : cases) {
    Writer w;
    std::array<std::uint8_t, 130> format{};
    // In a run format the height is at offset 0, the weight at 8 and the underline code in byte
    // 11.
    le::PutU16(format, 0, static_cast<std::uint16_t>(c.height));
    le::PutU16(format, 8, c.weight);
    format[11] = c.underline;
    std::string xml = w.Run(format, c.withStyle);
    xml.erase(std::remove_if(xml.begin(), xml.end(), [](char ch) { return ch == '\n' || ch == '\t'; }), xml.end());
    if (c.expected) EXPECT_TRUE(Has(xml, c.expected)) << c.what << "\n" << xml;
    else EXPECT_FALSE(Has(xml, "<w:b")) << c.what << "\n" << xml;
  }
  // Under a bold base, 600 is not bold.
  Writer w;
  std::array<std::uint8_t, 130> boldStyle{};
  le::PutU16(boldStyle, 8, 700);
  // The record holds only the first 50 bytes of a run format as its font, and the weight at offset
  // 8 lies within them.
  std::copy(boldStyle.begin(), boldStyle.begin() + 50, w.styleBytes.begin() + hs::kFont);
  // Set again after the bytes changed, so that the writer compares with the bold weight.
  w.style.host = w.styleBytes;
  std::array<std::uint8_t, 130> format{};
  le::PutU16(format, 8, 600);
  // The element must be written with "off"; leaving it out would let the run inherit bold from the
  // style.
  EXPECT_TRUE(Has(w.Run(format, true), "<w:b w:val=\"off\"")) << w.Serialized();
}

// Four is a minimum and not a limit: five fields stay five, and an empty text gives four empty
// ones. The vector is reused, so each call has to replace what the previous one left.
TEST(StyleNames, SplitTabFieldsPadsToFour) {
  std::vector<std::u16string> f;
  SplitTabFields(u"a\tb", &f);
  EXPECT_EQ(f, (std::vector<std::u16string>{u"a", u"b", u"", u""}));
  SplitTabFields(u"1\t2\t3\t4\t5", &f);
  EXPECT_EQ(f.size(), 5u);
  SplitTabFields(u"", &f);
  EXPECT_EQ(f, std::vector<std::u16string>(4));
  SplitTabFields(u"x\t", &f);
  EXPECT_EQ(f, (std::vector<std::u16string>{u"x", u"", u"", u""}));
}

// The bytes are written from the lowest up, so 0x00332211 reads 112233. A high byte of 0x01 still
// gives digits, while 0x40, 0x50 and 0xFF give "auto", which takes no hash sign even when one is
// asked for.
TEST(PropertyValues, HexColorsShadingAndUnderline) {
  const struct {
    std::uint32_t color;
    bool hash;
    const char16_t* text;
  } colors[] = {{0x00332211, false, u"112233"}, {0x00332211, true, u"#112233"}, {0x50000000, false, u"auto"},
                {0x01332211, false, u"112233"}, {0xFF000000, true, u"auto"}, {0x40000000, false, u"auto"}};
  for (const auto& c : colors) {
    std::u16string out;
    FormatHexColor(c.color, &out, c.hash);
    EXPECT_EQ(out, c.text) << std::hex << c.color;
  }
  std::u16string words;
  EXPECT_EQ(std::u16string(UnderlineValue(1, &words)), u"single");
  EXPECT_EQ(words, u"");
  // The second argument may be null when the caller does not need the words text.
  EXPECT_EQ(std::u16string(UnderlineValue(8, nullptr)), u"wave");
  // Code 5 returns "none" and reports "words" through the second argument;
  // RunDifferencesFromItsStyle expects that text as the underline value.
  EXPECT_EQ(std::u16string(UnderlineValue(5, &words)), u"none");
  EXPECT_EQ(words, u"words");
}

TEST(PropertyValues, LanguageTagsAreCachedIncludingFailures) {
  CWpxExporter exporter;
  std::u16string tag;
  // Language 0 is not a failure; it has the fixed tag x-none.
  EXPECT_TRUE(LanguageTag(exporter, 0, &tag));
  EXPECT_EQ(tag, u"x-none");
  EXPECT_TRUE(LanguageTag(exporter, 0x0409, &tag));
  EXPECT_EQ(tag, u"en-US");
  EXPECT_FALSE(LanguageTag(exporter, 0x7FFF, &tag));
  // Taken after the first failed lookup. Repeating both the failing and a known language must
  // leave the size as it is, so neither is entered a second time.
  const std::size_t cached = exporter.m_languageTags.size();
  EXPECT_FALSE(LanguageTag(exporter, 0x7FFF, &tag));
  EXPECT_TRUE(LanguageTag(exporter, 0x0409, &tag));
  EXPECT_EQ(exporter.m_languageTags.size(), cached);
}

}  // namespace
}  // namespace ql::test

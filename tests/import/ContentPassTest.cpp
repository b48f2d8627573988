// ContentPassTest.cpp - small documents imported whole, their body block read back through
// the stream readers: text, character runs with their formats, paragraph formats.
#include "import/core/ContentPass.h"

#include <gtest/gtest.h>

#include "HandlerWalk.h"
#include "TestPackage.h"
#include "hostdoc/CRangePermission.h"
#include "hostdoc/CStory.h"
#include "import/core/Stories.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

using test::HostBlock;
using test::PackageBuilder;
using test::TakeStream;

// One character run, gathered from four record tables of the block: position and colours from the
// run record, language, scale, spacing and flags from the record parallel to it, and the rest from
// the two format tables that the run's format number selects.
struct HostRun {
  std::u16string text;
  // Height is in twentieths of a point and negative: w:sz counts half points, so 28 is 14 points
  // and reads back as -280.
  std::int16_t height;
  std::uint16_t weight;
  std::uint8_t italic, underline, strike, charset;
  std::u16string face;
  std::int16_t position;
  // Red sits in the low byte, so FF0000 in the document reads back as 0x000000FF. A run that names
  // no colour holds 0x40000000 for its text and 0x50000000 for its background.
  std::uint32_t colour, background;
  std::uint16_t language, scale;
  std::int16_t spacing;
  std::uint8_t flags;
};

// One paragraph with its 62-byte format record kept raw; tests address the fields by byte offset
// through U16, so 2 is the left indent and 12 the line spacing.
struct Para {
  std::u16string text;
  std::array<std::uint8_t, 62> format;
  std::uint32_t shading;
  std::uint16_t U16(std::size_t at) const { return le::U16(format, at); }
};

// The body's first block, as runs and paragraphs.
class Imported {
public:
  // Imports a package whose body is the given XML and copies all results into text, runs and
  // paras, so the tests never touch the record tables. The body must be well-formed, since it goes
  // into the package as it stands.
  explicit Imported(const std::string& body) {
    PackageBuilder p;
    p.body = body;
    HostBlock block(p.Build());
    std::uint64_t slot = 1800;
    // The importer gets the package block and the slot as plain integers holding addresses, so
    // both locals have to stay alive until Run returns, and the stream can be taken from the slot
    // only after it.
    CWpxImporter importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                          reinterpret_cast<std::uintptr_t>(&slot), 0, 0);
    importer.Run();
    m_stream = TakeStream(slot);
    HostStreamView view;
    ReadHostStream(m_stream, &view);
    // at(0) throws when the stream holds no block, so an import without a body ends the test here
    // instead of reading out of range.
    const TextBlockView& b = *view.blocks.Views().at(0);
    text = std::u16string(b.Text());
    const auto runs = b.Records(BlockSection::kCharRuns);
    const auto formats = b.Records(BlockSection::kCharFormats);
    const auto fext = b.Records(BlockSection::kCharFormatExt);
    const auto rext = b.Records(BlockSection::kCharRunExt);
    // Run records are 20 bytes: format number, first character, count, position and two colours.
    // The bound leaves out an incomplete record at the end.
    for (std::size_t i = 0; i + 20 <= runs.size(); i += 20) {
      HostRun r{};
      // Format numbers and character positions count from 1, so both are lowered by one before
      // use. After "plain", the run "bold" has first 6 and count 4 and is read as substr(5, 4). A
      // stored 0 would wrap round to a huge index.
      const std::size_t fi = le::U16(runs, i) - 1u, first = le::U16(runs, i + 2), count = le::U16(runs, i + 4);
      r.text = text.substr(first - 1, count);
      r.position = static_cast<std::int16_t>(le::U16(runs, i + 6));
      r.colour = le::U32(runs, i + 8);
      r.background = le::U32(runs, i + 16);
      const std::size_t f = fi * 50;
      r.height = static_cast<std::int16_t>(le::U16(formats, f));
      r.weight = le::U16(formats, f + 8);
      r.italic = formats[f + 10];
      r.underline = formats[f + 11];
      r.strike = formats[f + 12];
      r.charset = formats[f + 13];
      // The face name starts at byte 16 of an 80-byte record and may fill the remaining 64 bytes.
      // A name of 32 units then has no closing zero, and only the k < 32 bound ends the loop.
      for (std::size_t k = 0; k < 32 && le::U16(fext, fi * 80 + 16 + 2 * k); ++k)
        r.face.push_back(le::U16(fext, fi * 80 + 16 + 2 * k));
      // These 18-byte records go by run and not by format number: the run at byte 40 is the third,
      // so its extension starts at 40 / 20 * 18 = 36.
      const std::size_t e = i / 20 * 18;
      r.language = le::U16(rext, e + 4);
      r.scale = le::U16(rext, e + 13);
      r.spacing = static_cast<std::int16_t>(le::U16(rext, e + 15));
      r.flags = rext[e + 17];
      // Runs without characters are left out, so the indices in the tests count only runs with
      // text. The member needs this-> because the local record span has the same name.
      if (count) this->runs.push_back(r);
    }
    const auto paras = b.Records(BlockSection::kParaRuns);
    const auto pformats = b.Records(BlockSection::kParaFormats);
    const auto pext = b.Records(BlockSection::kParaFormatExt);
    // Paragraph records are 6 bytes: format number, first and last character, all counted from 1.
    // The last character is included, hence the + 1: "a" with its mark has first 1 and last 2,
    // which gives two characters.
    for (std::size_t i = 0; i + 6 <= paras.size(); i += 6) {
      Para p{};
      const std::size_t fi = le::U16(paras, i) - 1u, first = le::U16(paras, i + 2), last = le::U16(paras, i + 4);
      p.text = text.substr(first - 1, last - first + 1);
      std::copy_n(pformats.begin() + fi * 62, 62, p.format.begin());
      // The extension records are 32 bytes and share the format number with the 62-byte ones; the
      // shading is their last four bytes.
      p.shading = le::U32(pext, fi * 32 + 28);
      this->paras.push_back(p);
    }
  }
  std::u16string text;
  std::vector<HostRun> runs;
  std::vector<Para> paras;

private:
  std::vector<std::uint8_t> m_stream;
};

// The properties come second as an argument but are written first, where w:pPr belongs in a
// paragraph. Nothing is escaped, so the content may hold whole elements.
std::string P(const std::string& content, const std::string& pPr = "") {
  return "<w:p>" + (pPr.empty() ? "" : "<w:pPr>" + pPr + "</w:pPr>") + content + "</w:p>";
}
// xml:space="preserve" keeps blanks at the ends of the text, which "a " and " link" in the content
// control test depend on.
std::string R(const std::string& text, const std::string& rPr = "") {
  return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Three formatted runs in one paragraph give four host runs: bold and caps belong to their runs
// alone, so the mark returns to weight 400. In the last check 0x10 stands for the capitals and 0x1
// for the superscript.
TEST(ContentPass, DirectRunFormatsReachTheHostRuns) {
  Imported d(P(R("plain") + R("bold", "<w:b/><w:i/><w:sz w:val=\"28\"/><w:u w:val=\"double\"/><w:strike/>") +
               R("red", "<w:color w:val=\"FF0000\"/><w:rFonts w:ascii=\"Arial\"/><w:lang w:val=\"de-DE\"/>"
                        "<w:w w:val=\"80\"/><w:spacing w:val=\"20\"/><w:vertAlign w:val=\"superscript\"/><w:caps/>")));
  ASSERT_EQ(d.runs.size(), 4u);  // the paragraph mark keeps the paragraph's own format
  EXPECT_EQ(d.runs[3].text, u"\n");
  EXPECT_EQ(d.runs[3].weight, 400);
  EXPECT_EQ(d.runs[0].text, u"plain");
  EXPECT_EQ(d.runs[0].height, -200);
  EXPECT_EQ(d.runs[0].weight, 400);
  EXPECT_EQ(d.runs[0].colour, 0x40000000u);
  EXPECT_EQ(d.runs[0].background, 0x50000000u);
  EXPECT_EQ(d.runs[0].face, u"Times New Roman");
  EXPECT_EQ(d.runs[1].text, u"bold");
  EXPECT_EQ(d.runs[1].height, -280);
  EXPECT_EQ(d.runs[1].weight, 700);
  EXPECT_EQ(d.runs[1].italic, 1);
  EXPECT_EQ(d.runs[1].underline, 2);
  EXPECT_EQ(d.runs[1].strike, 1);
  const HostRun& red = d.runs[2];
  EXPECT_EQ(red.text, u"red");
  EXPECT_EQ(red.colour, 0x000000FFu);
  EXPECT_EQ(red.face, u"Arial");
  EXPECT_EQ(red.language, 0x407);
  EXPECT_EQ(red.scale, 80);
  EXPECT_EQ(red.spacing, 20);
  EXPECT_EQ(red.flags, 0x1 | 0x10);
}

// A w:position of 200 half points would be 2000 twentieths of a point and is held to 960, the same
// downwards. Only text of automatic colour turns white on a black fill; the run that names black
// stays black. pct25 lays a quarter of black over white: 255 * 0.75 is 191, or BF in each channel.
TEST(ContentPass, PositionIsLimitedAndDarkShadingTurnsAutomaticTextWhite) {
  Imported d(P(R("up", "<w:position w:val=\"200\"/>") + R("down", "<w:position w:val=\"-200\"/>") +
               R("dark", "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"000000\"/>") +
               R("black", "<w:color w:val=\"000000\"/><w:shd w:val=\"clear\" w:fill=\"000000\"/>") +
               R("grey", "<w:shd w:val=\"pct25\" w:color=\"000000\" w:fill=\"FFFFFF\"/>") +
               R("marked", "<w:highlight w:val=\"yellow\"/>")));
  ASSERT_EQ(d.runs.size(), 7u);
  EXPECT_EQ(d.runs[0].position, 960);
  EXPECT_EQ(d.runs[1].position, -960);
  EXPECT_EQ(d.runs[2].background, 0u);
  EXPECT_EQ(d.runs[2].colour, 0x00FFFFFFu);
  EXPECT_EQ(d.runs[3].colour, 0u);
  EXPECT_EQ(d.runs[4].background, 0x00BFBFBFu);
  EXPECT_EQ(d.runs[5].background, 0x0000FFFFu);
}

TEST(ContentPass, HebrewLettersGetTheirOwnRunAndCharset) {
  // The literal is split before "B" because a hex escape takes every hex digit that follows it,
  // and B is one. The bytes D7 90 are U+05D0 in UTF-8.
  Imported d(P(R("A\xD7\x90" "B")));
  ASSERT_EQ(d.runs.size(), 3u);
  EXPECT_EQ(d.runs[0].text, u"A");
  EXPECT_EQ(d.runs[0].charset, 0);
  EXPECT_EQ(d.runs[1].text, u"\u05D0");
  EXPECT_EQ(d.runs[1].charset, 177);
  EXPECT_EQ(d.runs[1].face, d.runs[0].face);
  // The paragraph mark has the same format as the "B" before it and joins its run, so there is no
  // fourth run.
  EXPECT_EQ(d.runs[2].text, u"B\n");
  EXPECT_EQ(d.runs[2].charset, 0);
}

// Each inline element becomes its character or vanishes. Hidden text leaves nothing while "shown"
// and its mark stay, and smart tags, custom XML, hyperlinks and simple fields pass their runs
// through in document order.
TEST(ContentPass, RunContentCharacters) {
  Imported d(P("<w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/><w:br w:type=\"foo\"/><w:cr/>"
               "<w:noBreakHyphen/><w:softHyphen/><w:tab/><w:delText>d</w:delText></w:r>") +
             P(R("hidden", "<w:vanish/>") + R("shown")) +
             P("<w:dir w:val=\"rtl\">" + R("x") + "</w:dir><w:smartTag><w:smartTagPr/>" + R("s") +
               "</w:smartTag><w:customXml>" + R("c") + "</w:customXml><w:hyperlink>" + R("h") +
               "</w:hyperlink><w:fldSimple>" + R("f") + "</w:fldSimple>"));
  // The break of unknown type and the w:cr after it together leave a single U+000B. The literal is
  // split after the first \x000B since the "b" that follows would be read as a hex digit.
  EXPECT_EQ(d.text, std::u16string(u"a\x000B" u"b\x000C\x000B-\x001F\td\nshown\n\x202Bx\x202C" u"schf\n"));
}

// w:bdo overrides, w:dir embeds, each in its direction, and the content ends with PDF; a
// w:val that is neither direction gives no marks but keeps the content.
struct DirectionCase {
  // Becomes the suffix of the generated test name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  const char* element;
  const char* val;  // null: no w:val
  std::u16string text;
};
// The values are compared with case: "RTL" counts as unknown although "rtl" is a direction.
const DirectionCase kDirectionCases[] = {
    {"OverrideRightToLeft", "bdo", "rtl", u"a\u202Ex\u202Cb\n"},
    {"OverrideLeftToRight", "bdo", "ltr", u"a\u202Dx\u202Cb\n"},
    {"EmbeddingRightToLeft", "dir", "rtl", u"a\u202Bx\u202Cb\n"},
    {"EmbeddingLeftToRight", "dir", "ltr", u"a\u202Ax\u202Cb\n"},
    {"OverrideWithoutValueIsLeftToRight", "bdo", nullptr, u"a\u202Dx\u202Cb\n"},
    {"UnknownOverrideValueGivesNoMarks", "bdo", "up", u"axb\n"},
    {"UnknownEmbeddingValueGivesNoMarks", "dir", "RTL", u"axb\n"},
};
class DirectionTest : public ::testing::TestWithParam<DirectionCase> {};
TEST_P(DirectionTest, MarksTheContent) {
  const DirectionCase& c = GetParam();
  // A null val leaves the attribute out altogether, which is a different case from an unknown
  // value: w:bdo alone still overrides left to right, while "up" gives no marks.
  const std::string open = std::string("<w:") + c.element + (c.val ? std::string(" w:val=\"") + c.val + "\"" : "") + ">";
  Imported d(P(R("a") + open + R("x") + "</w:" + c.element + ">" + R("b")));
  EXPECT_EQ(d.text, c.text);
}
INSTANTIATE_TEST_SUITE_P(Rows, DirectionTest, ::testing::ValuesIn(kDirectionCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Content the body import leaves out: a chunk of another format and a subdocument, and the
// properties of a block-level custom XML element (whose content is kept).
TEST(ContentPass, ChunksSubdocumentsAndCustomXmlProperties) {
  // The chunk leaves no paragraph of its own between "a" and "bc", and the subdocument splits
  // nothing: "b" and "c" stay in one paragraph. The w:attr inside the custom XML properties adds
  // no text.
  Imported d(P(R("a")) + "<w:altChunk r:id=\"rId9\"><w:altChunkPr/></w:altChunk>" +
             P(R("b") + "<w:subDoc r:id=\"rId8\"/>" + R("c")) +
             "<w:customXml w:element=\"e\"><w:customXmlPr><w:attr w:name=\"n\" w:val=\"v\"/></w:customXmlPr>" +
             P(R("d")) + "</w:customXml>" + P(R("e")));
  EXPECT_EQ(d.text, std::u16string(u"a\nbc\nd\ne\n"));
}

// A symbol is never written in capitals and is not proofed; the run's own format comes back
// for the text after it.
TEST(ContentPass, ASymbolDropsCapsAndProofingForItselfOnly) {
  Imported d(P("<w:r><w:rPr><w:caps/></w:rPr><w:t>a</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:t>b</w:t></w:r>"));
  ASSERT_GE(d.runs.size(), 3u);
  EXPECT_EQ(d.runs[0].text, u"a");
  EXPECT_EQ(d.runs[0].flags & 0x10, 0x10);
  EXPECT_EQ(d.runs[1].text, u"\u00B7");
  EXPECT_EQ(d.runs[1].flags & 0x10, 0);
  EXPECT_EQ(d.runs[2].text, u"b");
  EXPECT_EQ(d.runs[2].flags & 0x10, 0x10);
}

// Calls the insertion directly, so the story that receives the character has to be created first.
// Comparing the whole flags value shows that nothing set for the symbol remains in the current
// format afterwards.
TEST(ContentPass, InsertSymbolCharRestoresTheRunFormat) {
  CWpxImporter importer;
  NewStory(importer);
  ImportFontTablePart(importer);
  importer.m_characterFormat.flags = chr::kCaps;
  static_assert(chr::kNoProof == 0x1000);
  InsertSymbolChar(importer, 0xF0B7, AddFont(importer, u"Symbol"), 0, false);
  EXPECT_EQ(importer.m_story->m_text, u"\u00B7");
  EXPECT_EQ(importer.m_characterFormat.flags, chr::kCaps);
  ASSERT_EQ(importer.m_story->m_charRuns.size(), 1u);
}

// F0B7 is written as U+00B7, its low byte. The w:sym without a font inserts nothing, 0001F600
// becomes a surrogate pair, and the w:symEx with "41" gives U+FFFD. The last two share a font and
// so form one run.
TEST(ContentPass, SymbolsInsertTheirCharacterInTheirFont) {
  Imported d(P("<w:r><w:t>a</w:t><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:sym w:char=\"0041\"/>"
               "<w:symEx w:font=\"Segoe\" w:char=\"0001F600\"/><w:symEx w:font=\"Segoe\" w:char=\"41\"/></w:r>"));
  EXPECT_EQ(d.text, std::u16string(u"a\u00B7\U0001F600\uFFFD\n"));
  ASSERT_GE(d.runs.size(), 3u);
  EXPECT_EQ(d.runs[1].text, u"\u00B7");
  EXPECT_EQ(d.runs[1].face, u"Symbol");
  EXPECT_EQ(d.runs[2].text, u"\U0001F600\uFFFD");
  EXPECT_EQ(d.runs[2].face, u"Segoe");
}

// The hanging indent of 1440 is cut to the left indent of 720, so the first line starts at the
// margin and not left of it. An automatic line of 360 is measured against 240 for a single line
// and stored as 150 percent.
TEST(ContentPass, ParagraphFormatsReachTheHostParagraphs) {
  Imported d(P(R("a"), "<w:jc w:val=\"center\"/><w:keepNext/><w:spacing w:before=\"120\" w:after=\"240\" w:line=\"360\" w:lineRule=\"auto\"/>"
                       "<w:ind w:left=\"720\" w:hanging=\"1440\"/><w:outlineLvl w:val=\"2\"/><w:shd w:val=\"clear\" w:fill=\"00FF00\"/>") +
             P(R("b"), "<w:spacing w:line=\"10\" w:lineRule=\"exact\"/><w:pBdr><w:bottom w:val=\"double\" w:sz=\"4\" w:space=\"1\" w:color=\"0000FF\"/></w:pBdr>"
                       "<w:ind w:left=\"70000\" w:right=\"-5\"/>"));
  ASSERT_GE(d.paras.size(), 2u);
  const Para& a = d.paras[0];
  EXPECT_EQ(a.text, u"a\n");
  EXPECT_EQ(a.U16(0), 0x8000 | 0x8 | 0x20);
  EXPECT_EQ(a.U16(2), 720);
  EXPECT_EQ(static_cast<std::int16_t>(a.U16(6)), -720);
  EXPECT_EQ(a.U16(8), 120);
  EXPECT_EQ(a.U16(10), 240);
  EXPECT_EQ(a.U16(12), 150);
  EXPECT_EQ(a.shading, 0x0000FF00u);
  const Para& b = d.paras[1];
  // An exact line of 10 is raised to 20, hex 14, and stored with the 0x8000 bit set.
  EXPECT_EQ(b.U16(12), 0x8014);
  EXPECT_EQ(b.U16(0) & 0x2, 0x2);
  EXPECT_EQ(b.U16(14), 0x240 | 0x8 | 0x80);
  EXPECT_EQ(b.U16(16), 10);
  // Wrapping to 16 bits would have turned 70000 into 4464; the negative right indent below is
  // likewise held at 0.
  EXPECT_EQ(b.U16(2), 32767);  // clamped, not wrapped
  EXPECT_EQ(b.U16(4), 0);
}

// Tab stops in the block: the alignment byte and position of each of the 14 stops.
std::vector<std::pair<int, int>> Tabs(const Para& p) {
  std::vector<std::pair<int, int>> t;
  // Each stop takes three bytes from byte 20 on, the alignment and then the position, so 14 stops
  // end exactly at byte 62, the end of the record.
  for (std::size_t k = 0; k < 14; ++k) {
    const int pos = le::U16(p.format, 20 + 3 * k + 1);
    // Only an entry with both parts zero ends the list. A right margin tab has position 0 but
    // alignment 5, and testing the position alone would lose it.
    if (pos == 0 && p.format[20 + 3 * k] == 0) break;
    t.push_back({p.format[20 + 3 * k], pos});
  }
  return t;
}

// Default stops stand at every multiple of 720 and fill the list up to 14, so the last one in the
// first paragraph is at 10080.
TEST(ContentPass, TabStopsDefaultsAndTheRightMarginTab) {
  Imported d(P(R("a"), "<w:ind w:left=\"720\" w:hanging=\"360\"/>") +
             P(R("b"), "<w:tabs><w:tab w:val=\"right\" w:pos=\"8630\"/></w:tabs>") +
             P(R("c"), "<w:tabs><w:tab w:val=\"center\" w:pos=\"1000\"/><w:tab w:val=\"bar\" w:pos=\"2000\"/></w:tabs>"));
  ASSERT_GE(d.paras.size(), 3u);
  const auto a = Tabs(d.paras[0]);
  ASSERT_EQ(a.size(), 14u);
  EXPECT_EQ(a[0], (std::pair<int, int>{1, 720}));
  EXPECT_EQ(a[1], (std::pair<int, int>{1, 1440}));
  EXPECT_EQ(a[13].second, 720 * 14);
  // The default page leaves 8640 twips between the margins.
  const auto b = Tabs(d.paras[1]);
  ASSERT_GE(b.size(), 1u);
  // The right tab at 8630 lies 10 twips short of the margin and is taken as the margin tab:
  // alignment 5 with no position.
  EXPECT_EQ(b[0], (std::pair<int, int>{5, 0}));
  const auto c = Tabs(d.paras[2]);
  ASSERT_GE(c.size(), 2u);
  // The stop at 1000 removes the default at 720 before it, and the defaults go on from 1440. The
  // bar tab leaves no stop, or the second entry would not be the default.
  EXPECT_EQ(c[0], (std::pair<int, int>{3, 1000}));
  EXPECT_EQ(c[1], (std::pair<int, int>{1, 1440}));
}

// A hidden mark drops only a paragraph without text, so "kept" stays. In the cell the second
// paragraph goes, but the fourth closes the cell and leaves the empty line after "more".
TEST(ContentPass, AnEmptyParagraphWithAHiddenMarkIsDropped) {
  const std::string hiddenMark = "<w:rPr><w:vanish/></w:rPr>";
  // In a cell only the closing paragraph keeps its mark.
  Imported d(P(R("one")) + P("", hiddenMark) + P(R("two")) + P(R("kept"), hiddenMark) + "<w:tbl><w:tr><w:tc>" +
             P(R("cell")) + P("", hiddenMark) + P(R("more")) + P("", hiddenMark) + "</w:tc></w:tr></w:tbl>" + P(R("end")));
  EXPECT_EQ(d.text, u"one\ntwo\nkept\ncell\nmore\n\nend\n");
}

// Range 1 opens at 0 and closes after "ab" and its mark, at 3. Range 3 opens and closes at 3 and
// so covers nothing. The start and end without an id add no range, which is why the list holds
// three.
TEST(ContentPass, PermissionRangesOpenAndClose) {
  CWpxImporter importer;
  NewStory(importer);
  test::WalkFragment(importer,
                     "<w:permStart w:id=\"1\" w:ed=\"bob\"/><w:p><w:r><w:t>ab</w:t></w:r>"
                     "<w:permStart w:id=\"2\" w:ed=\"amy\" w:colFirst=\"0\" w:colLast=\"2\"/></w:p>"
                     "<w:permEnd w:id=\"1\"/><w:permStart w:id=\"3\" w:ed=\"amy\"/><w:permEnd w:id=\"3\"/>"
                     "<w:permStart w:ed=\"x\"/><w:permEnd/>",
                     StoryBlockChildHandler);
  const auto& ranges = importer.m_story->m_permissions;
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0]->m_start, 0u);
  EXPECT_EQ(ranges[0]->m_end, 3u);
  EXPECT_NE(ranges[0]->m_editor, 0);
  EXPECT_TRUE(ranges[0]->m_state & CRangePermission::kClosed);
  EXPECT_EQ(ranges[1]->m_editor, 0);  // columns that differ: no editor, no columns
  EXPECT_EQ(ranges[1]->m_firstColumn, -1);
  EXPECT_EQ(ranges[2]->m_editor, 0);  // empty: not in use
  EXPECT_TRUE(ranges[2]->m_state & CRangePermission::kClosed);
}

// The range is put into the story by hand in its waiting state. An ordinary range would end at 3,
// after "ab" and the mark; this one loses its editor and keeps its end at 0, yet counts as closed.
TEST(ContentPass, APermissionRangeWaitingForItsCellsIsGivenUpAtItsEnd) {
  CWpxImporter importer;
  NewStory(importer);
  auto waiting = NewRangePermission();
  waiting->m_id = 9;
  waiting->m_editor = 1;
  waiting->m_state = CRangePermission::kWaitingForCells;
  importer.m_story->m_permissions.push_back(waiting);
  test::WalkFragment(importer, "<w:p><w:r><w:t>ab</w:t></w:r></w:p><w:permEnd w:id=\"9\"/>", StoryBlockChildHandler);
  EXPECT_EQ(waiting->m_editor, 0);
  EXPECT_EQ(waiting->m_end, 0u);
  EXPECT_TRUE(waiting->m_state & CRangePermission::kClosed);
}

// The page colour an import of the document with this w:background leaves.
std::uint32_t PageColor(const std::string& background) {
  PackageBuilder p;
  p.document = std::string("<w:document xmlns:w=\"") + test::kW + "\">" + background + "<w:body><w:p/></w:body></w:document>";
  HostBlock block(p.Build());
  std::uint64_t slot = 1800;
  CWpxImporter importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                        reinterpret_cast<std::uintptr_t>(&slot), 0, 0);
  importer.Run();
  TakeStream(slot);
  return importer.m_docData->m_pageColor;
}

// 000080 turns into 0x800000 because blue is the high byte. 0x80000000 means no page colour, and a
// drawing inside the background gives that even when a colour is named.
TEST(ContentPass, BackgroundGivesThePageColour) {
  EXPECT_EQ(PageColor("<w:background w:color=\"000080\"/>"), 0x800000u);
  EXPECT_EQ(PageColor("<w:background w:color=\"000080\"><w:drawing/></w:background>"), 0x80000000u);
  EXPECT_EQ(PageColor("<w:background/>"), 0x80000000u);
  EXPECT_EQ(PageColor("<w:background w:color=\"auto\"/>"), 0x80000000u);  // automatic: no page colour
  EXPECT_EQ(PageColor(""), 0x80000000u);
}

// Covers which paragraph marks survive a section break and the end of the story. A closing
// paragraph with text keeps both its text and its mark, as "end" shows.
TEST(ContentPass, SectionBreaksAndTheLastParagraph) {
  const std::string sectionBreak = "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr></w:p>";
  // An empty paragraph that only closes a section with text leaves no mark; one that closes
  // an empty story does.
  EXPECT_EQ(Imported(P(R("one")) + sectionBreak + P(R("two")) + "<w:sectPr/>").text, u"one\ntwo\n");
  EXPECT_EQ(Imported(sectionBreak + P(R("x")) + "<w:sectPr/>").text, u"\nx\n");
  const std::string closingWithText =
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr><w:r><w:t>end</w:t></w:r></w:p>";
  EXPECT_EQ(Imported(P(R("one")) + closingWithText + P(R("two")) + "<w:sectPr/>").text, u"one\nend\ntwo\n");
  // The main story's last paragraph is its end only when it is empty.
  EXPECT_EQ(Imported(P(R("a")) + P("")).text, u"a\n");
  EXPECT_EQ(Imported(P(R("a")) + P(R("b"))).text, u"a\nb\n");
}

// The text has to come through two layers, the content control and then the field or hyperlink
// inside it, and stay in the paragraph of the run before it.
TEST(ContentPass, RunLevelContentControlsKeepFieldAndHyperlinkText) {
  Imported d(P(R("a ") + "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/></w:sdtPr><w:sdtContent><w:fldSimple w:instr=\"CITATION\">" +
               R("cite") + "</w:fldSimple><w:hyperlink w:anchor=\"b\">" + R(" link") + "</w:hyperlink></w:sdtContent></w:sdt>"));
  EXPECT_EQ(d.text, u"a cite link\n");
}

TEST(ContentPass, BookmarkEndsCloseOpenBookmarks) {
  CWpxImporter importer;
  NewStory(importer);
  NamedRange open;
  open.id = 5;
  open.start = 1;
  open.flags = NamedRange::kOpen;
  // Three copies of one open range, changed below so that each takes a different path: id 5 closes
  // normally, id 6 starts at 3 where its end is met, and id 7 is already closed.
  importer.m_story->m_namedRanges = {open, open, open};
  importer.m_story->m_namedRanges[1].id = 6;
  importer.m_story->m_namedRanges[1].start = 3;
  importer.m_story->m_namedRanges[2].id = 7;
  importer.m_story->m_namedRanges[2].flags = 0;  // already closed
  // The first end stands after "ab", at 2; the others follow the paragraph mark, at 3. The end
  // with id 8 and the one without an id match no range here.
  test::WalkFragment(importer,
                     "<w:p><w:r><w:t>ab</w:t></w:r><w:bookmarkEnd w:id=\"5\"/></w:p><w:bookmarkEnd w:id=\"6\"/>"
                     "<w:bookmarkEnd w:id=\"7\"/><w:bookmarkEnd w:id=\"8\"/><w:bookmarkEnd/>",
                     StoryBlockChildHandler);
  const auto& r = importer.m_story->m_namedRanges;
  EXPECT_EQ(r[0].end, 2u);
  EXPECT_EQ(r[0].flags, 0u);
  EXPECT_EQ(r[1].end, 3u);  // ends where it starts
  EXPECT_EQ(r[1].flags, NamedRange::kPoint);
  EXPECT_EQ(r[2].end, 0u);
}

// Kind 0 is the main story. There the first end sets 2 and the second, after "c" at 3, must not
// move it. In a story of kind 1 neither end changes the range.
TEST(ContentPass, CommentRangesEndInTheMainStoryOnlyAndOnce) {
  for (const std::int32_t kind : {0, 1}) {
    CWpxImporter importer;
    NewStory(importer);
    CommentRange c;
    c.commentId = CommentKey(0);
    c.flags = CommentRange::kStartMet;
    importer.m_story->m_comments = {c};
    test::HandlerWalk walk(test::Fragment("<w:p><w:r><w:t>ab</w:t></w:r><w:commentRangeEnd w:id=\"0\"/>"
                                          "<w:r><w:t>c</w:t></w:r><w:commentRangeEnd w:id=\"0\"/></w:p>"));
    walk.Walk(importer, StoryBlockChildHandler, kind);
    const CommentRange& r = importer.m_story->m_comments[0];
    EXPECT_EQ(r.end, kind == 0 ? 2u : 0u) << kind;
    EXPECT_EQ(r.flags, CommentRange::kStartMet | (kind == 0 ? CommentRange::kEndMet : 0u)) << kind;
  }
}

// The counterpart for starts: in the main story the first start sets 2 and the repeated one at 3
// is ignored, while a story of kind 2 leaves start and flags at 0. The kind is streamed into each
// check to show which pass failed.
TEST(ContentPass, CommentRangesStartInTheMainStoryOnly) {
  for (const std::int32_t kind : {0, 2}) {
    CWpxImporter importer;
    NewStory(importer);
    CommentRange c;
    c.commentId = CommentKey(4);
    importer.m_story->m_comments = {c};
    test::HandlerWalk walk(test::Fragment("<w:p><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"4\"/>"
                                          "<w:r><w:t>c</w:t></w:r><w:commentRangeStart w:id=\"4\"/></w:p>"));
    walk.Walk(importer, StoryBlockChildHandler, kind);
    const CommentRange& r = importer.m_story->m_comments[0];
    EXPECT_EQ(r.start, kind == 0 ? 2u : 0u) << kind;
    EXPECT_EQ(r.flags, kind == 0 ? CommentRange::kStartMet : 0u) << kind;
  }
}

}  // namespace
}  // namespace ql

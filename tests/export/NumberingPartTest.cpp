// NumberingPartTest.cpp - list paragraphs become shared lists, instances and overrides: the
// edge cases of sharing, levels, restarts, skipped levels, sizes, separators and bullets,
// read from the numbering part and the paragraphs' numPr.
#include <gtest/gtest.h>

#include <regex>

#include "ExportFixture.h"
#include "export/core/CWpxExporter.h"
#include "hostdoc/TextBlockFormat.h"

namespace ql::test {
namespace {

using ::test::Rec;

// Each case turns a list of ListPara settings into a one-block host stream, exports it and checks
// two results side by side: the numbering part's XML and the list id and level the exporter holds
// for each paragraph. ListBlock lays out the text and its records, and Export runs the stream
// twice, once to a package for the XML and once through a hand-driven CWpxExporter for the ids.
// That second run needs Setup, CreatePackage and ReadHostDocument, in that order, before the first
// BeginParagraph. The paragraphs are then begun in document order, since sharing and restarts
// depend on what came before.
struct ListPara {
  std::uint16_t kind = 3, level = 1;
  std::uint8_t separator = 9, flags = 0, bullet = 0;
  std::uint16_t start = 1, suffix = u'.';
  std::int16_t left = 720, first = -360, bulletSize = 0;
};

// One block whose paragraphs ("p1", "p2", ...) carry the list settings, in 12-point text.
Bytes ListBlock(const std::vector<ListPara>& paras, std::int16_t height = -240, std::uint32_t color = 0x40000000) {
  std::u16string text;
  Bytes runs, formats, exts;
  for (std::size_t i = 0; i < paras.size(); ++i) {
    // Positions are 1-based and inclusive. Two paragraphs give the text "p1", line break, "p2":
    // the first spans 1 to 3 with its break, the second 4 to 6, where 6 lies one past the five
    // characters and stands for the closing paragraph mark.
    const std::uint16_t first = static_cast<std::uint16_t>(text.size() + 1);
    // The paragraph's number is one character counted up from '1', so it is a digit for the first
    // nine paragraphs.
    text += u"p" + std::u16string(1, static_cast<char16_t>(u'1' + i));
    if (i + 1 < paras.size()) text += u'\n';
    const std::uint16_t last = static_cast<std::uint16_t>(i + 1 < paras.size() ? text.size() : text.size() + 1);
    const ListPara& p = paras[i];
    runs = ::test::Cat({runs, ::test::ParaRun(static_cast<std::uint16_t>(i + 1), first, last)});
    // The casts keep the bits of negative measures: a first-line indent of -360 is stored as 65176
    // and reads back as -360 when taken as signed.
    formats = ::test::Cat({formats, Rec(62).U16(2, static_cast<std::uint16_t>(p.left)).U16(6, static_cast<std::uint16_t>(p.first))});
    exts = ::test::Cat({exts, Rec(32)
                                  .U16(0, p.kind)
                                  .U16(2, p.level)
                                  .U8(4, p.separator)
                                  .U8(5, p.flags)
                                  .U16(7, p.start)
                                  .U16(11, p.suffix)
                                  .U8(13, p.bullet)
                                  .U16(14, static_cast<std::uint16_t>(p.bulletSize))
                                  .U32(24, 0x40000000)
                                  .U32(28, 0x50000000)});
  }
  const auto n = static_cast<std::uint32_t>(paras.size());
  // One character run spans the whole text, so every paragraph and its list mark share the one
  // height and colour. The colour is written into the finished record at byte 8.
  Bytes run = ::test::CharRun(1, 1, static_cast<std::uint16_t>(text.size()));
  ::test::Put32(run, 8, color);
  return BlockBuilder(text)
      .Fixed(S::kCharRuns, 1, run)
      .Fixed(S::kCharFormats, 1, Rec(50).U16(0, static_cast<std::uint16_t>(height)).U16(8, 400))
      .Fixed(S::kParaRuns, n, runs)
      .Fixed(S::kParaFormats, n, formats)
      .Fixed(S::kParaFormatExt, n, exts)
      .Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, static_cast<std::uint16_t>(text.size() + 1)}}))
      .Build();
}

// Entry i of numIds and of ilvls belongs to paragraph i. The numbering text is empty when the
// export writes no numbering part.
struct Numbered {
  std::string numbering;
  std::vector<std::string> numIds, ilvls;
};

// A failed export is reported with EXPECT, because the ASSERT macros return without a value and
// cannot stand in a function that returns one.
Numbered Export(const std::vector<ListPara>& paras, std::int16_t height = -240, std::uint32_t color = 0x40000000) {
  StreamSpec s;
  s.blocks.push_back(ListBlock(paras, height, color));
  s.sections.emplace_back();
  const ExportResult e = ExportToMemory(s.Build());
  EXPECT_EQ(e.code, 0);
  Numbered out;
  // The first pattern drops line breaks and tabs between tags; the second folds an element without
  // content, so <w:b x="1"></w:b> becomes <w:b x="1"/>. The cases can then match neighbouring
  // elements as one literal.
  static const std::regex kIndent(">[\\n\\t]+<"), kEmpty("<([\\w:]+)([^<>]*)></\\1>");
  out.numbering = std::regex_replace(std::regex_replace(e.Part("word/numbering.xml"), kIndent, "><"), kEmpty, "<$1$2/>");
  // The numId and ilvl the story writer hands the paragraph writer, paragraph by paragraph.
  HostBlock block(s.Build());
  // Locals are destroyed in reverse order, so the block and this handle outlive the exporter,
  // which is given the block's handle and the address of this one.
  QM_HGLOBAL unused = nullptr;
  CWpxExporter ex;
  std::uint32_t notOwned = CGlobalMem::kNotOwned;
  ex.m_hostMemory.Attach(block.Handle(), notOwned);
  ex.m_outBlock = &unused;
  ex.Setup();
  ex.CreatePackage();
  ex.ReadHostDocument();
  for (const auto& view : ex.m_view.blocks.Views()) {
    // The paragraph count comes from the size of the run records, and the index passed on starts
    // at 0 again in each block.
    const std::size_t count = view->Records(BlockSection::kParaRuns).size() / blk::kParaRunSize;
    for (std::uint32_t p = 0; p < count; ++p) {
      ex.BeginParagraph(*view, p);
      // Both members describe the paragraph just begun, so they are copied before the next
      // BeginParagraph.
      out.numIds.push_back(std::to_string(ex.m_numId));
      out.ilvls.push_back(std::to_string(ex.m_ilvl));
    }
  }
  return out;
}

using V = std::vector<std::string>;

TEST(NumberingPart, NoListsNoPart) {
  const ExportResult e = ExportToMemory(OneBlock(u"plain").Build());
  EXPECT_EQ(e.Part("word/numbering.xml"), "");
  EXPECT_EQ(e.Part("word/_rels/document.xml.rels").find("numbering"), std::string::npos);
}

// The bullet code is moved into the private use area: 0xA7 becomes U+F0A7, in UTF-8 EF 82 A7. A
// bullet of 0 falls back to U+F0B7.
TEST(NumberingPart, EqualBulletsShareOneListAndTheSymbolFont) {
  ListPara bullet{.kind = 2, .bullet = 0xA7};
  const Numbered n = Export({bullet, bullet});
  EXPECT_EQ(n.numIds, (V{"1", "1"}));
  EXPECT_EQ(Count(n.numbering, "<w:abstractNum "), 1u);
  EXPECT_EQ(Count(n.numbering, "<w:num "), 1u);
  EXPECT_NE(n.numbering.find("<w:lvlText w:val=\"\xEF\x82\xA7\"/>"), std::string::npos) << n.numbering;
  EXPECT_NE(n.numbering.find("w:ascii=\"Symbol\""), std::string::npos);
  EXPECT_NE(n.numbering.find("<w:multiLevelType w:val=\"singleLevel\"/>"), std::string::npos);
  EXPECT_EQ(n.numbering.find("<w:lvl w:ilvl=\"1\""), std::string::npos) << "a single level";
  const Numbered plain = Export({ListPara{.kind = 2}});
  EXPECT_NE(plain.numbering.find("<w:lvlText w:val=\"\xEF\x82\xB7\"/>"), std::string::npos) << "the default bullet";
}

// Host levels count from 1 and w:ilvl from 0, so the levels 1, 1, 2 come out as 0, 0, 1 under one
// numId.
TEST(NumberingPart, LevelsOfOneListShareItsNumId) {
  const Numbered n = Export({{.level = 1}, {.level = 1}, {.level = 2}});
  EXPECT_EQ(n.numIds, (V{"1", "1", "1"}));
  EXPECT_EQ(n.ilvls, (V{"0", "0", "1"}));
  EXPECT_NE(n.numbering.find("<w:multiLevelType w:val=\"multilevel\"/>"), std::string::npos);
  EXPECT_EQ(n.numbering.find("<w:num w:numId=\"2\""), std::string::npos);
}

TEST(NumberingPart, SkippedLevelAndRestartStartNewLists) {
  // Level 1 twice, level 3 (level 2 skipped), then level 2: a new list whose level 0 starts
  // at the level-1 count.
  const Numbered skipped = Export({{.level = 1}, {.level = 1}, {.level = 3}, {.level = 2}});
  EXPECT_EQ(skipped.numIds[3], "2");
  // Abstract lists are numbered from 0 and instances from 1, so numId 2 belongs to abstractNumId
  // 1. Searching from here keeps level 0 of the first list out of the match.
  const std::size_t second = skipped.numbering.find("<w:abstractNum w:abstractNumId=\"1\">");
  ASSERT_NE(second, std::string::npos) << skipped.numbering;
  const std::size_t level0 = skipped.numbering.find("<w:lvl w:ilvl=\"0\">", second);
  ASSERT_NE(level0, std::string::npos);
  const std::string startsAtTwo = "<w:lvl w:ilvl=\"0\"><w:start w:val=\"2\"/>";
  EXPECT_EQ(skipped.numbering.compare(level0, startsAtTwo.size(), startsAtTwo), 0)
      << skipped.numbering.substr(level0, 80);
  EXPECT_EQ(skipped.numIds, (V{"1", "1", "1", "2"}));
  EXPECT_EQ(skipped.ilvls, (V{"0", "0", "2", "1"}));
  // A restart makes a list of its own that starts at its start number.
  const Numbered restart = Export({{.level = 1}, {.level = 1, .flags = 1, .start = 5}});
  EXPECT_EQ(restart.numIds, (V{"1", "2"}));
  EXPECT_NE(restart.numbering.find("<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"singleLevel\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"5\"/>"),
            std::string::npos)
      << restart.numbering;
}

// The second paragraph gets an instance of the same abstract list 0 that replaces level 0, and the
// third finds that instance again. A third numId here would mean overrides are not looked up
// before one is made.
TEST(NumberingPart, ADifferentSuffixIsAnOverrideThatIsReused) {
  const Numbered n = Export({{.suffix = u'.'}, {.suffix = u')'}, {.suffix = u')'}});
  EXPECT_EQ(n.numIds, (V{"1", "2", "2"}));
  EXPECT_NE(n.numbering.find("<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:lvl w:ilvl=\"0\">"),
            std::string::npos)
      << n.numbering;
  EXPECT_NE(n.numbering.find("<w:lvlText w:val=\"%1)\"/>"), std::string::npos);
}

// WordprocessingML has nine levels, 0 to 8. A bullet at level 12 is held at 8, while a number at
// that level is dropped: it gets numId 0 and, being alone, leaves no part at all.
TEST(NumberingPart, LevelTwelve) {
  const Numbered bullet = Export({{.kind = 2, .level = 12}});
  EXPECT_EQ(bullet.ilvls, V{"8"});
  EXPECT_NE(bullet.numIds, V{"0"});
  const Numbered numbered = Export({{.kind = 3, .level = 12}});
  EXPECT_EQ(numbered.numIds, V{"0"});
  EXPECT_EQ(numbered.numbering, "");
}

// Text height is in twentieths of a point and w:sz in half points, so -240 is 12 points and gives
// 24; a height of 0 gives 24 as well. The separators 9 and 44 both write a tab suffix, but the
// number tab stop at the left indent comes with 9. A bullet size of 130 gives 13.
TEST(NumberingPart, SizesSeparatorsAndTheNumberTab) {
  const Numbered n = Export({{.separator = 9, .left = 720, .first = -360}});
  EXPECT_NE(n.numbering.find("<w:sz w:val=\"24\"/>"), std::string::npos) << "height -240";
  EXPECT_NE(n.numbering.find("<w:suff w:val=\"tab\"/><w:lvlText w:val=\"%1.\"/><w:pPr><w:tabs><w:tab w:pos=\"720\" w:val=\"num\"/>"
                             "</w:tabs><w:ind w:hanging=\"360\" w:left=\"720\"/></w:pPr>"),
            std::string::npos)
      << n.numbering;
  const Numbered other = Export({{.separator = 44}}, 0);
  EXPECT_NE(other.numbering.find("<w:sz w:val=\"24\"/>"), std::string::npos) << "height 0";
  EXPECT_EQ(other.numbering.find("<w:tab "), std::string::npos);
  EXPECT_NE(other.numbering.find("<w:suff w:val=\"tab\"/>"), std::string::npos);
  const Numbered space = Export({{.separator = 32}});
  EXPECT_NE(space.numbering.find("<w:suff w:val=\"space\"/>"), std::string::npos);
  const Numbered bullet = Export({{.kind = 2, .bulletSize = 130}});
  EXPECT_NE(bullet.numbering.find("<w:sz w:val=\"13\"/>"), std::string::npos);
}

// A level no paragraph uses is filled from a template: level index 2 shows its own number as %3,
// is indented by 1080, which is 360 times 3, and carries no run properties.
TEST(NumberingPart, TemplateLevelsOfAMultiLevelList) {
  // Level 2 alone: level 0 is a template level of the new list.
  const Numbered n = Export({{.level = 2}});
  const std::size_t at = n.numbering.find("<w:lvl w:ilvl=\"2\">");
  ASSERT_NE(at, std::string::npos) << n.numbering;
  const std::string level2 = n.numbering.substr(at, n.numbering.find("</w:lvl>", at) - at);
  EXPECT_NE(level2.find("<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:suff w:val=\"tab\"/><w:lvlText w:val=\"%3.\"/>"),
            std::string::npos)
      << level2;
  EXPECT_NE(level2.find("<w:tab w:pos=\"1080\" w:val=\"num\"/></w:tabs><w:ind w:hanging=\"360\" w:left=\"1080\"/>"),
            std::string::npos);
  EXPECT_EQ(level2.find("<w:rPr>"), std::string::npos);
}


// The host colour holds red in its low byte and w:color writes red first, so 0x0000FF becomes
// FF0000. The default 0x40000000 becomes auto.
TEST(NumberingPart, TheMarksRunColoursTheListText) {
  const Numbered red = Export({{}, {}}, -240, 0x0000FF);
  EXPECT_NE(red.numbering.find("<w:color w:val=\"FF0000\"/>"), std::string::npos) << red.numbering;
  const Numbered inherited = Export({{}});
  EXPECT_NE(inherited.numbering.find("<w:color w:val=\"auto\"/>"), std::string::npos);
}

}  // namespace
}  // namespace ql::test

// ExportSectionsTest.cpp - section records with their header and footer parts: part names,
// shared, inherited and explicitly empty parts, even-page headers, and the host's links.
#include <gtest/gtest.h>

#include <regex>

#include "ExportFixture.h"

namespace ql::test {
namespace {

using ::test::ParaRun;

// Exports streams of one or more sections to memory and checks which header and footer parts come
// out, how the document body refers to them and what text they hold. Sections builds a stream with
// one paragraph per section, a test then fills slots with Story blocks or links, and Parts and
// RelId look up the names and relationship ids in the result. The slot values index SectionSpec's
// blocks and links, so their order must stay the one SectionSpec::Build uses for its flags.
enum Slot : std::size_t { kEvenHeader, kDefaultHeader, kEvenFooter, kDefaultFooter, kFirstHeader, kFirstFooter };

// One paragraph and one section range per section.
StreamSpec Sections(std::size_t count) {
  StreamSpec s;
  std::u16string text;
  Bytes paras, ranges;
  for (std::size_t i = 0; i < count; ++i) {
    // Positions are 1-based and count the paragraph mark. The last range goes one past the text:
    // for two sections the text is "sa\nsb" and the ranges are 1 to 3 and 4 to 6.
    const auto first = static_cast<std::uint16_t>(text.size() + 1);
    text += u"s" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + (i + 1 < count ? u"\n" : u"");
    const auto last = static_cast<std::uint16_t>(i + 1 < count ? text.size() : text.size() + 1);
    const Bytes p = ParaRun(1, first, last);
    paras.insert(paras.end(), p.begin(), p.end());
    // Section numbers in the ranges start at 1, while s.sections is indexed from 0.
    const Bytes r = SectionRanges({{static_cast<std::uint16_t>(i + 1), first, last}});
    ranges.insert(ranges.end(), r.begin(), r.end());
    s.sections.emplace_back();
  }
  s.blocks.push_back(BlockBuilder(text)
                         .Fixed(S::kParaRuns, static_cast<std::uint32_t>(count), paras)
                         .Counted(S::kSectionRanges, static_cast<std::uint32_t>(count), ranges)
                         .Build());
  return s;
}

// A block for a header or footer slot: text alone, without the paragraph runs and section ranges
// that Sections gives a body block.
Bytes Story(const std::u16string& text) { return BlockBuilder(text).Build(); }

std::vector<std::string> Parts(const ExportResult& r, const std::string& prefix) {
  std::vector<std::string> out;
  // The map is sorted by name, so the result is too, and tests can compare it with a list in
  // ascending order.
  for (const auto& [name, content] : r.parts)
    if (name.rfind(prefix, 0) == 0) out.push_back(name);
  return out;
}

// The relationship id the document's relationships give a target.
std::string RelId(const ExportResult& r, const std::string& target) {
  const std::string& rels = r.Part("word/_rels/document.xml.rels");
  // [^>]* keeps the match inside one element, and Id has to come before Target for it to succeed.
  const std::regex rel("<Relationship Id=\"(rId[0-9]+)\"[^>]*Target=\"" + target + "\"");
  std::smatch m;
  return std::regex_search(rels, m, rel) ? m[1].str() : std::string();
}

TEST(ExportSections, TwelfthSectionsFirstPageFooterHasItsNameOverrideAndReference) {
  StreamSpec s = Sections(12);
  // Index 11 is section 12, which the part name shows padded to four digits: footer0012.
  s.sections[11].blocks[kFirstFooter] = Story(u"first footer");
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(TextOf(r.Part("word/footer0012_first.xml")), "first footer");
  EXPECT_NE(r.Part("[Content_Types].xml").find("PartName=\"/word/footer0012_first.xml\""), std::string::npos);
  const std::string id = RelId(r, "footer0012_first.xml");
  ASSERT_FALSE(id.empty());
  EXPECT_NE(r.Part("word/document.xml").find("<w:footerReference r:id=\"" + id + "\" w:type=\"first\">"),
            std::string::npos);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:titlePg>"), 1u) << "the first-page reference is used";
}

TEST(ExportSections, LinkedHeaderIsOnePartReferencedOnce) {
  StreamSpec s = Sections(2);
  s.sections[0].blocks[kDefaultHeader] = Story(u"shared");
  // A link holds a 1-based section number, 0 meaning none, so this points at the first section.
  // The slot keeps no block of its own.
  s.sections[1].links[kDefaultHeader] = 1;
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Parts(r, "word/header"), std::vector<std::string>{"word/header0001.xml"});
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:headerReference"), 1u);
}

TEST(ExportSections, InheritedHeaderIsNotRepeated) {
  StreamSpec s = Sections(2);
  s.sections[0].blocks[kDefaultHeader] = Story(u"inherited");
  s.sections[1].bits |= 0x10000;  // inherits the default header
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Parts(r, "word/header"), std::vector<std::string>{"word/header0001.xml"});
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:headerReference"), 1u);
}

TEST(ExportSections, SectionWithoutAHeaderAfterOneWithItGetsAnEmptyPart) {
  StreamSpec s = Sections(2);
  s.sections[0].blocks[kDefaultHeader] = Story(u"only the first");
  const ExportResult r = ExportToMemory(s.Build());
  // In WordprocessingML a section without a header reference takes over the previous section's
  // header. Only a reference to an empty part keeps "only the first" off section 2.
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Parts(r, "word/header"), (std::vector<std::string>{"word/header0001.xml", "word/header0002.xml"}));
  // TextOf also gives "" for an absent part; the name list above is what proves that this one
  // exists.
  EXPECT_EQ(TextOf(r.Part("word/header0002.xml")), "");
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:headerReference"), 2u);
}

TEST(ExportSections, EvenHeadersMakeADefaultHeaderTheEvenOneToo) {
  StreamSpec s = Sections(2);
  // Even and odd headers are switched on for the whole document, so section 2 needs an even header
  // as well. Without one its even pages would go on showing "even one".
  s.sections[0].blocks[kEvenHeader] = Story(u"even one");
  s.sections[0].blocks[kDefaultHeader] = Story(u"default one");
  s.sections[1].blocks[kDefaultHeader] = Story(u"default two");
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(TextOf(r.Part("word/header0001_even.xml")), "even one");
  EXPECT_EQ(TextOf(r.Part("word/header0002_even.xml")), "default two");
  EXPECT_EQ(TextOf(r.Part("word/header0002.xml")), "default two");
}

TEST(ExportSections, LinkLoopEndsAtTheFirstSectionMetTwice) {
  // Section 1 links to 2, 2 to 3, 3 back to 2.
  StreamSpec s = Sections(3);
  s.sections[0].links[kDefaultHeader] = 2;
  s.sections[1].links[kDefaultHeader] = 3;
  s.sections[1].blocks[kDefaultHeader] = Story(u"two");
  s.sections[2].links[kDefaultHeader] = 2;
  s.sections[2].blocks[kDefaultHeader] = Story(u"three");
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  // From section 1 the links lead to 2, then 3, whose link returns to 2, so 3 supplies the text.
  // Section 2 also ends at 3. Section 3 goes to 2, whose link returns to 3, so 2 supplies it.
  EXPECT_EQ(TextOf(r.Part("word/header0001.xml")), "three");
  EXPECT_EQ(r.Part("word/header0002.xml"), "") << "section 2 resolves to the same block and inherits it";
  EXPECT_EQ(TextOf(r.Part("word/header0003.xml")), "two");
}

TEST(ExportSections, SectionRangeInTwoBlocksCarriesItsReferencesOnce) {
  StreamSpec s;
  s.sections.emplace_back();
  s.sections[0].blocks[kDefaultHeader] = Story(u"head");
  for (const char16_t* text : {u"one", u"two"}) {
    BlockBuilder b(text);
    // Both blocks name section 1 over positions 1 to 4, three characters and the position after
    // them, so the section runs on from one block into the next.
    b.Counted(S::kSectionRanges, 1, SectionRanges({{1, 1, 4}}));
    if (text[0] == u'o') b.Fixed(S::kParaRuns, 2, ::test::Cat({ParaRun(1, 1, 3), ParaRun(1, 4, 4)}));
    s.blocks.push_back(b.Build());
  }
  const ExportResult r = ExportToMemory(s.Build());
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:sectPr>"), 1u);
  EXPECT_EQ(Count(r.Part("word/document.xml"), "<w:headerReference"), 1u);
  EXPECT_EQ(TextOf(r.Part("word/document.xml")), "onetwo");
}

TEST(ExportSections, BlockWithoutRangesAfterRangesIsBadData) {
  StreamSpec s = OneBlock(u"ranged");
  s.blocks.push_back(BlockBuilder(u"unranged").Build());
  // The first block has section ranges and the second has none, which the export reports as code
  // 2.
  EXPECT_EQ(ExportToMemory(s.Build()).code, 2);
}

}  // namespace
}  // namespace ql::test

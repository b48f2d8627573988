// FieldImportTest.cpp - fields through the import: instructions parsed into host items,
// complex and simple fields on the field stack, page numbers and counts of headers and
// footers, and hyperlinks, read back from the written blocks.
#include <gtest/gtest.h>

#include "FieldBlocks.h"
#include "ParamBlock.h"
#include "TestPackage.h"
#include "hostdoc/CStory.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/CWpxImporter.h"
#include "import/core/CellFieldSteps.h"
#include "import/core/FieldInstructions.h"
#include "import/core/FieldRecords.h"
#include "import/core/SymbolFields.h"
#include "import/core/TocFields.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;

using Mark = test::FieldMark;
using BlockRun = test::FieldRun;

// A written block's text, runs and mark records.
struct Block : test::FieldBlock {
  using FieldBlock::FieldBlock;
  // Hands FieldBlock a span over the block's own bytes, so a block still held by the importer,
  // such as a footer, reads with the same members as one taken from the written stream.
  explicit Block(TBlock& block) : FieldBlock(std::span<std::uint8_t>(block.m_bytes.Data(), block.m_bytes.Size())) {}
};

// Builds the run sequence begin, instruction, separate, result, end. Both strings go into the XML
// unescaped, so an instruction or result with an ampersand or a less-than sign would need its
// entity. Quotation marks are fine because the instruction is element text, not an attribute.
std::string ComplexField(const std::string& instruction, const std::string& result, bool separate = true) {
  std::string s = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + instruction +
                  "</w:instrText></w:r>";
  // With separate false the result argument is dropped too, since a field without a separator has
  // nowhere to hold one: ComplexField("DATE", "", false) gives begin, instruction and end.
  if (separate) s += "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result + "</w:t></w:r>";
  return s + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

std::string Para(const std::string& content) { return "<w:p>" + content + "</w:p>"; }

// Imports the body (and a default footer when given) with an optional parameter block.
class Fields {
public:
  // The names list reaches the importer only together with a nonzero options value, as Run writes
  // no parameter block for options 0. The import runs inside the constructor, so a test can call
  // Body, Cells or Footer straight away.
  explicit Fields(const std::string& body, const std::string& footer = "", std::uint32_t options = 0,
                  const char16_t* names = nullptr) {
    PackageBuilder p;
    p.body = body;
    for (const auto& [id, target] : m_links) p.Hyperlink(id, target);
    if (!footer.empty()) {
      // The footer needs three things that agree: the part, its relationship id rF, and the
      // footerReference below that names rF. If the ids differ, the section has no footer to read.
      p.parts.push_back({"footer1.xml", "footer", "rF", std::string("<w:ftr xmlns:w=\"") + test::kW + "\">" + footer + "</w:ftr>",
                         "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"});
      // The section properties are appended after the caller's content because WordprocessingML
      // wants the body's own sectPr as its last child.
      p.body += "<w:sectPr><w:footerReference xmlns:r=\"" + std::string(test::kR) + "\" w:type=\"default\" r:id=\"rF\"/></w:sectPr>";
    }
    Run(p, options, names);
  }
  // Takes a prepared package, for tests that need relationships, styles or settings besides the
  // body text.
  Fields(const PackageBuilder& p, std::uint32_t options = 0, const char16_t* names = nullptr) { Run(p, options, names); }

  // Reads the first block of the written stream, parsed afresh on each call. The at(0) makes an
  // import that wrote no block end in an exception and a failed test, not in a read past the end.
  Block Body() {
    HostStreamView view;
    ReadHostStream(m_stream, &view);
    return Block(*view.blocks.Views().at(0));
  }
  // The body's cells: formula and picture strings and the value type of each.
  struct Cell {
    std::u16string formula, picture;
    std::uint8_t type;
  };
  // Walks the 20-byte cell extension records: the number of the formula string at offset 0, that
  // of the picture string at 2, the value type in byte 4. An incomplete record at the end is
  // ignored by the loop condition. The block is parsed here with kCollectStrings because the
  // records hold string numbers that GetString has to resolve.
  std::vector<Cell> Cells() {
    HostStreamView view;
    ReadHostStream(m_stream, &view);
    TextBlockView b;
    b.Parse(view.blocks.Views().at(0)->Block(), TextBlockView::kCollectStrings);
    std::vector<Cell> cells;
    const auto ext = b.Records(BlockSection::kCellExt);
    for (std::size_t at = 0; at + 20 <= ext.size(); at += 20) {
      Cell c{{}, {}, ext[at + 4]};
      // Number 0 means the cell has no such string, so the field stays empty and the tests can
      // compare it with u"".
      if (le::U16(ext, at)) b.GetString(le::U16(ext, at), &c.formula);
      if (le::U16(ext, at + 2)) b.GetString(le::U16(ext, at + 2), &c.picture);
      cells.push_back(c);
    }
    return cells;
  }
  // The default footer of the first section.
  Block Footer() { return Block(*m_importer->m_sections.at(0).slotBlocks[3].at(0)); }

private:
  // Builds the package, fills the parameter block if there are options, runs the importer and
  // takes its stream. The importer gets plain addresses of the package, the slot and the
  // parameters, so those three must stay in place as long as it is in use.
  void Run(const PackageBuilder& p, std::uint32_t options, const char16_t* names) {
    m_package = std::make_unique<test::HostBlock>(p.Build());
    std::uint64_t params = 0;
    // Without options the importer gets address 0 for the parameters, which is how the tests cover
    // an import with no parameter block.
    if (options) {
      m_params.Put<std::uint16_t>(0, 1800);
      m_params.Put<std::uint32_t>(params::kOptionsAt, options);
      if (names) m_params.PutString(params::kFieldNamesAt, names);
      params = reinterpret_cast<std::uintptr_t>(m_params.Data());
    }
    m_importer = std::make_unique<CWpxImporter>(reinterpret_cast<std::uintptr_t>(m_package->Get()), ~std::uint64_t{0}, 0,
                                                reinterpret_cast<std::uintptr_t>(&m_slot), params, 0);
    m_importer->Run();
    m_stream = test::TakeStream(m_slot);
  }
  std::vector<std::pair<std::string, std::string>> m_links;
  // The slot, the parameters and the package are declared before the importer on purpose of
  // lifetime: members are destroyed in reverse order, so the importer goes first and does not
  // outlive what it points to. Keep this order when adding members.
  std::uint64_t m_slot = 1800;
  test::ParamBlock m_params;
  std::unique_ptr<test::HostBlock> m_package;
  std::unique_ptr<CWpxImporter> m_importer;
  std::vector<std::uint8_t> m_stream;
};

// --- Instructions parsed into items ---------------------------------------------------------

struct InstructionCase {
  // Becomes the suffix of the test name, so it must be unique in its table and hold only letters,
  // digits and underscores. The same goes for the name in the other case tables.
  const char* name;
  // Index into kFieldTypeNames; the test looks up the expected field name there, so a row does not
  // spell it out.
  std::uint32_t code;
  const char16_t* arguments;
  std::u16string items;  // after the field name and its U+0000, with the final U+0000
};
using namespace std::string_literals;
// An item ends with U+0000 and one more ends the list; a switch and its argument share one item.
// So "bm \h \* MERGEFORMAT" gives bm, \h and \* MERGEFORMAT, which with the field name makes four.
// The add-in row is kept as one string with a single U+0000. The s suffix is needed because a
// plain literal would be cut at its first U+0000, and a digit written right after \0 would be read
// as part of the octal escape.
const InstructionCase kInstructions[] = {
    {"RefWithSwitchesIsFourItems", 3, u"bm \\h \\* MERGEFORMAT", u"bm\0\\h\0\\* MERGEFORMAT\0\0"s},
    {"GeneralFormatAliasIsCanonical", 3, u"bm \\* fusionformat", u"bm\0\\* MERGEFORMAT\0\0"s},
    {"PictureSwitchWithoutArgumentGoes", 31, u"\\@ \\! \\* Upper", u"\\!\0\\* Upper\0\0"s},
    {"QuotedArgumentLosesLineFeedKeepsTab", 31, u"\\@ \"d\nM\tyy\"", u"\\@ \"dM\tyy\"\0\0"s},
    {"GermanRomanAlias", 33, u"\\* RÖMISCH", u"\\* Roman\0\0"s},
    {"GermanCapitalsAlias", 3, u"x \\* GROßSCHRIFT", u"x\0\\* Upper\0\0"s},
    {"SpanishLowerAlias", 3, u"x \\* minús", u"x\0\\* minús\0\0"s},
    {"SpanishLowerAliasInCapitals", 3, u"x \\* MINÚS", u"x\0\\* Lower\0\0"s},
    {"TwoLetterSwitchAndQuotedArgument", 37, u"_Ref1 \\h \\# \"0.0\"", u"_Ref1\0\\h\0\\# \"0.0\"\0\0"s},
    {"EscapedQuoteStaysInTheArgument", 35, u"a\\\"b", u"a\\\"b\0\0"s},
    {"AddinArgumentsUnparsed", 81, u"x \\y \"z\"", u"x \\y \"z\"\0"s},
};
class InstructionTest : public ::testing::TestWithParam<InstructionCase> {};
// Runs the instruction parser without an import: a story is attached by hand, since the importer
// keeps its field data there, and a kind-7 record is opened before the instruction is stored into
// it. The stored bytes are then compared as a whole with the field name, U+0000 and the row's
// items.
TEST_P(InstructionTest, StoredAsItems) {
  const InstructionCase& c = GetParam();
  CWpxImporter importer;
  importer.m_story = std::make_unique<CStory>(&importer);
  ASSERT_EQ(BeginFieldRecord(importer, 7, 0), 1u);
  StoreFieldInstruction(importer, c.code, c.arguments);
  const auto& items = importer.m_story->m_fieldData.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]->Kind(), 7);
  // The item begins with a header; what follows it is little-endian UTF-16, put together below two
  // bytes at a time.
  const auto data = items[0]->Bytes().subspan(DataItem::kHeaderSize);
  std::u16string got;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) got.push_back(le::U16(data, i));
  EXPECT_EQ(got, std::u16string(kFieldTypeNames[c.code]) + u'\0' + c.items);
}
INSTANTIATE_TEST_SUITE_P(Rows, InstructionTest, ::testing::ValuesIn(kInstructions),
                         [](const auto& i) { return std::string(i.param.name); });

// The capitals of the format name matter: alphabetisch gives 4 and ALPHABETISCH 3. MERGEFORMAT is
// passed over wherever it stands, but an unknown name ends the search, so "nonsense" returns the
// given default 9 although Roman follows. A format switch inside a quoted argument does not count,
// which leaves Hex with 8.
TEST(FieldInstructions, GeneralFormatNamesGivePageNumberFormats) {
  EXPECT_EQ(PageNumberFormatFromSwitches(u"\\* alphabetisch", 0), 4);
  EXPECT_EQ(PageNumberFormatFromSwitches(u"\\* ALPHABETISCH", 0), 3);
  EXPECT_EQ(PageNumberFormatFromSwitches(u"\\* roman \\* MERGEFORMAT", 0), 2);
  EXPECT_EQ(PageNumberFormatFromSwitches(u"\\* MERGEFORMAT \\* Roman", 0), 1);
  EXPECT_EQ(PageNumberFormatFromSwitches(u"\\* nonsense \\* Roman", 9), 9);
  EXPECT_EQ(PageNumberFormatFromSwitches(u"\"arg \\* roman\" \\* Hex", 0), 8);
  std::u16string s = u"ordnungszahl";
  // Rewrites the string in place to the canonical English name and returns its number; for an
  // unknown name it returns -1 and leaves the string as it was.
  EXPECT_EQ(NormalizeGeneralFormatSwitch(s), 41);
  EXPECT_EQ(s, u"Ordinal");
  s = u"unknown";
  EXPECT_EQ(NormalizeGeneralFormatSwitch(s), -1);
  EXPECT_EQ(s, u"unknown");
}

// The readers share a position that moves on with each call, so an instruction is read by calling
// them in turn. ReadArgument returns 3 for the quoted argument, 1 for the plain one and 0 when a
// switch comes next.
TEST(FieldInstructions, TokenReaders) {
  std::u16string out;
  std::size_t pos = 0;
  EXPECT_EQ(ReadArgument(u"  'a b' c", pos, out), 3u);
  EXPECT_EQ(out, u"a b");
  EXPECT_EQ(ReadArgument(u"  'a b' c", pos, out), 1u);
  pos = 0;
  EXPECT_EQ(ReadArgument(u" \\o x", pos, out), 0u);
  // The refusal still skips the blank, so the position stands on the backslash and ReadSwitchName
  // can go on from there.
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(ReadSwitchName(u" \\o x", pos, out), 1u);
  EXPECT_EQ(out, u"o");
  pos = 0;
  // A switch name is a single character here: the format name written straight after the asterisk
  // is left for the next read.
  EXPECT_EQ(ReadSwitchName(u"\\*MERGEFORMAT", pos, out), 1u);
  EXPECT_EQ(out, u"*");
  pos = 0;
  EXPECT_EQ(ReadSwitchName(u"x", pos, out), 0u);
}

// --- The field stack and records ------------------------------------------------------------

struct BodyTextCase {
  const char* name;
  std::string paragraph;
  std::u16string text;  // the body text, paragraph ends included
};
// These rows run without a parameter block, so no field goes by instruction and only the text
// tells what happened. SET, ASK, PAGE and NUMPAGES lose their result, the others keep it. In the
// split row PA and GE must be joined to be known as PAGE; otherwise the result 3 would stay.
// "Begin" with a capital opens no field, so its instruction text falls into the body as PAGEt.
const BodyTextCase kBodyTexts[] = {
    {"ResultOfAnOrdinaryFieldStays", Para("<w:r><w:t>a</w:t></w:r>" + ComplexField("DATE \\@ \"d.M.yyyy\"", "1.2.2020") + "<w:r><w:t>b</w:t></w:r>"), u"a1.2.2020b\n"},
    {"SetAndAskLeaveNoText", Para(ComplexField("SET x \"v\"", "v") + ComplexField("ASK y \"q\"", "q") + "<w:r><w:t>z</w:t></w:r>"), u"z\n"},
    {"PageAndCountInTheBodyLeaveNothing", Para(ComplexField("PAGE \\* roman", "ii") + ComplexField("NUMPAGES", "9")), u"\n"},
    {"NoSeparatorNoResult", Para(ComplexField("DATE", "", false) + "<w:r><w:t>x</w:t></w:r>"), u"x\n"},
    {"FieldInAnInstructionLeavesNothing",
     Para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>REF </w:instrText></w:r>" +
          ComplexField("DATE", "inner") +
          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>outer</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
     u"outer\n"},
    {"SplitInstructionIsJoined",
     Para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PA</w:instrText></w:r>"
          "<w:r><w:instrText>GE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>"
          "<w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
     u"\n"},
    {"CapitalisedTypeDoesNothing",
     Para("<w:r><w:fldChar w:fldCharType=\"Begin\"/><w:instrText>PAGE</w:instrText><w:t>t</w:t></w:r>"), u"PAGEt\n"},
    {"SimpleFieldResultStays", Para("<w:fldSimple w:instr=\" AUTHOR \"><w:r><w:t>me</w:t></w:r></w:fldSimple>"), u"me\n"},
    {"SimpleSetLeavesNoText", Para("<w:fldSimple w:instr=\"SET a b\"><w:r><w:t>b</w:t></w:r></w:fldSimple><w:r><w:t>c</w:t></w:r>"), u"c\n"},
    {"InstructionTextInTheResultIsText", Para("<w:r><w:instrText>plain</w:instrText></w:r>"), u"plain\n"},
};
class BodyTextTest : public ::testing::TestWithParam<BodyTextCase> {};
TEST_P(BodyTextTest, Text) {
  const BodyTextCase& c = GetParam();
  // The extra paragraph shows that the field state is clean again after the case: a field wrongly
  // left open could swallow or change the "end" that follows.
  Fields f(c.paragraph + Para("<w:r><w:t>end</w:t></w:r>"));
  EXPECT_EQ(f.Body().text, c.text + u"end\n");
}
INSTANTIATE_TEST_SUITE_P(Rows, BodyTextTest, ::testing::ValuesIn(kBodyTexts),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FieldStack, TwentyFiveNestedFieldsOpenAndCloseInOrder) {
  std::string nested = "<w:r><w:t>x</w:t></w:r>";
  // Builds from the inside out: each pass wraps the string so far, giving 25 begins before the x
  // and 25 ends after it.
  for (int i = 0; i < 25; ++i)
    nested = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>QUOTE</w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + nested + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
  Fields f(Para(nested + ComplexField("SET a b", "b") + "<w:r><w:t>y</w:t></w:r>"));
  // The results nest; after the last end the stack is empty again, so the SET after them is
  // a top-level field whose result goes.
  EXPECT_EQ(f.Body().text, u"xy\n");
}

// The stray end stands between a and b. Had it closed the simple field, the record would cover
// only "a"; it covers "ab", and c, after the element, lies outside.
TEST(FieldStack, AnEndInsideASimpleFieldLeavesItOpenUntilItsElementEnds) {
  Fields f(Para("<w:fldSimple w:instr=\"AUTHOR\"><w:r><w:t>a</w:t><w:fldChar w:fldCharType=\"end\"/><w:t>b</w:t></w:r>"
                "</w:fldSimple><w:r><w:t>c</w:t></w:r>"),
           "", params::kOptFieldNames);
  const Block b = f.Body();
  // An ASSERT, not an EXPECT, because the lines below index the marks and must not run when the
  // count is wrong. The other tests guard their indexing the same way.
  ASSERT_EQ(b.marks.size(), 1u);
  EXPECT_EQ(b.FieldText(b.marks[0].key), u"ab");
  EXPECT_EQ(b.text, u"abc\n");
}

// With the field names option and no list the default set applies. Three fields in one paragraph
// give three records in text order, and each record's key leads through the runs to the result
// text it covers.
TEST(FieldRecords, InstructionFieldsBecomeKindSevenRecordsOverTheirResult) {
  Fields f(Para("<w:r><w:t>a</w:t></w:r>" + ComplexField(" DATE \\@ \"d.M.yyyy\" ", "1.2.2020") + ComplexField("NUMPAGES", "4") +
                ComplexField("mybookmark", "target")),
           "", params::kOptFieldNames);
  const Block b = f.Body();
  ASSERT_EQ(b.marks.size(), 3u);
  EXPECT_EQ(b.marks[0].kind, 7);
  // The blanks around the instruction are gone, and the switch with its quoted picture is one
  // item.
  EXPECT_EQ(b.marks[0].data, u"DATE\0\\@ \"d.M.yyyy\"\0\0"s);
  EXPECT_EQ(b.FieldText(b.marks[0].key), u"1.2.2020");
  // NUMPAGES in the body goes by instruction although the default set leaves it out.
  EXPECT_EQ(b.marks[1].data, u"NUMPAGES\0\0"s);
  EXPECT_EQ(b.FieldText(b.marks[1].key), u"4");
  // A bookmark name alone is a reference to it.
  EXPECT_EQ(b.marks[2].data, u"REF\0mybookmark\0\0"s);
}

TEST(FieldRecords, OnlyListedTypesGoByInstruction) {
  // A list is a row of names, each ended by U+0000, with an empty name at the end. The lower-case
  // "author" still matches the AUTHOR field. DATE is not listed, so it leaves its result "d" in
  // the text but no record.
  static const char16_t kList[] = u"author\0\0";
  Fields f(Para(ComplexField("DATE", "d") + ComplexField("AUTHOR", "me")), "", params::kOptFieldNames, kList);
  const Block b = f.Body();
  ASSERT_EQ(b.marks.size(), 1u);
  EXPECT_EQ(b.marks[0].data, u"AUTHOR\0\0"s);
  EXPECT_EQ(b.FieldText(b.marks[0].key), u"me");
  EXPECT_EQ(b.text, u"dme\n");
}

// The inner DATE opens no record of its own although its type would go by instruction at top
// level, as the test above on DATE shows. Its result "in" becomes part of the text covered by the
// QUOTE record.
TEST(FieldRecords, AFieldInsideARecordFlowsIntoIt) {
  Fields f(Para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>QUOTE \"x\"</w:instrText></w:r>"
                "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + ComplexField("DATE", "in") +
                "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"),
           "", params::kOptFieldNames);
  const Block b = f.Body();
  ASSERT_EQ(b.marks.size(), 1u);
  EXPECT_EQ(b.marks[0].data, u"QUOTE\0\"x\"\0\0"s);
  EXPECT_EQ(b.FieldText(b.marks[0].key), u"in");
}

// --- Page numbers and counts in headers and footers ----------------------------------------

struct PageCase {
  const char* name;
  std::string footer;
  std::uint8_t kind;
  // The number format stands from bit 16 up, and bit 0 is set for page numbers but not for the
  // page count. Roman is 7u << 16 | 1, that is 0x70001. These formats are not the numbers
  // PageNumberFormatFromSwitches returns: the same roman switch gives 2 there and 7 here.
  std::uint32_t value;
};
const PageCase kPages[] = {
    {"RomanPageNumber", Para(ComplexField("PAGE \\* roman \\* MERGEFORMAT", "ii")), 3, 7u << 16 | 1},
    {"ArabicPageNumberBySimpleField", Para("<w:fldSimple w:instr=\"PAGE\"><w:r><w:t>1</w:t></w:r></w:fldSimple>"), 3, 3u << 16 | 1},
    {"PageCountInCapitalLetters", Para(ComplexField("NUMPAGES \\* ALPHABETIC", "C")), 9, 5u << 16},
    {"PgNumElement", Para("<w:r><w:pgNum/></w:r>"), 3, 3u << 16 | 1},
};
class PageFieldTest : public ::testing::TestWithParam<PageCase> {};
// The same check serves complex fields, simple fields and the pgNum element: one record, no stored
// instruction, and none of the cached result ("ii", "1" or "C") in the text. The footer has two
// paragraphs, yet the expected text holds one line feed.
TEST_P(PageFieldTest, OneRecordAndNoResultText) {
  const PageCase& c = GetParam();
  Fields f(Para("<w:r><w:t>body</w:t></w:r>"), Para("<w:r><w:t>p </w:t></w:r>") + c.footer);
  const Block b = f.Footer();
  ASSERT_EQ(b.marks.size(), 1u);
  EXPECT_EQ(b.marks[0].kind, c.kind);
  EXPECT_EQ(b.marks[0].value, c.value);
  EXPECT_TRUE(b.marks[0].data.empty());
  EXPECT_EQ(b.text, u"p \n");
  // The record alone does not say where the number stands. A run must carry the record's key and
  // kind, or the footer would have a record that no place in the text refers to.
  bool carried = false;
  for (const BlockRun& r : b.runs) carried = carried || (r.fieldId == b.marks[0].key && r.kind == c.kind);
  EXPECT_TRUE(carried);
}
INSTANTIATE_TEST_SUITE_P(Rows, PageFieldTest, ::testing::ValuesIn(kPages),
                         [](const auto& i) { return std::string(i.param.name); });

// --- Hyperlinks ------------------------------------------------------------------------------

std::string Link(const std::string& attributes, const std::string& text) {
  return "<w:hyperlink " + attributes + ">" + (text.empty() ? "" : "<w:r><w:t>" + text + "</w:t></w:r>") + "</w:hyperlink>";
}

TEST(Hyperlinks, ElementsBecomeAddressAndBookmarkRecords) {
  PackageBuilder p;
  p.Hyperlink("rL1", "http://example.com/a").Hyperlink("rL2", "http://example.com/b#x").Hyperlink("rL3", "docs/c.docx");
  p.Hyperlink("rIn", "media/image1.png", false);
  p.body = Para(Link("r:id=\"rL1\" w:anchor=\"s1\" w:tooltip=\"Tip\"", "one") + Link("r:id=\"rL2\" w:anchor=\"y\"", "two") +
                Link("w:anchor=\"Mark\"", "three") + Link("r:id=\"rIn\"", "four") + Link("w:anchor=\"_Toc123\"", "five") +
                Link("r:id=\"rL3\"", "six") + Link("r:id=\"rMissing\"", "seven"));
  Fields f(p);
  const Block b = f.Body();
  EXPECT_EQ(b.text, u"onetwothreefourfivesixseven\n");
  // Seven links, four records: one, two, three and six. The link added with false as its last
  // argument, the reserved _Toc name outside a table of contents and the unknown relationship id
  // make none, but their text stays.
  ASSERT_EQ(b.marks.size(), 4u);
  EXPECT_EQ(b.marks[0].kind, 1);
  // The anchor is joined to the address with a number sign, and the tooltip is kept apart as the
  // record's string.
  EXPECT_EQ(b.marks[0].data, u"http://example.com/a#s1\0"s);
  EXPECT_EQ(b.marks[0].string, u"Tip");
  EXPECT_EQ(b.FieldText(b.marks[0].key), u"one");
  // An address that holds a fragment does not get the anchor again.
  EXPECT_EQ(b.marks[1].data, u"http://example.com/b#x\0"s);
  EXPECT_EQ(b.marks[2].kind, 2);
  EXPECT_EQ(b.marks[2].data, u"Mark\0"s);
  EXPECT_EQ(b.FieldText(b.marks[2].key), u"three");
  // Without a base path a relative address stays relative, in the host's separators.
  EXPECT_EQ(b.marks[3].kind, 1);
  EXPECT_EQ(b.marks[3].data, u"docs\\c.docx\0"s);
  EXPECT_EQ(b.FieldText(b.marks[3].key), u"six");
}

// The first link has no content to cover, so its record is withdrawn. The second then gets key 1,
// as if the first had not been there.
TEST(Hyperlinks, AnEmptyLinkLeavesNoRecordAndItsIdIsReused) {
  Fields f(Para(Link("w:anchor=\"A\"", "") + Link("w:anchor=\"B\"", "b")));
  const Block b = f.Body();
  ASSERT_EQ(b.marks.size(), 1u);
  EXPECT_EQ(b.marks[0].key, 1);
  EXPECT_EQ(b.marks[0].data, u"B\0"s);
}

// Option 0x400 turns the fields into the same records as the elements: \l after an address becomes
// its fragment, \l alone a kind-2 bookmark link, \o the tooltip. The third field has only a
// tooltip and thus no target, so it leaves its text and no record.
TEST(Hyperlinks, ByInstructionWithOption0x400) {
  Fields f(Para(ComplexField("HYPERLINK \"http://a.example/\" \\l \"frag\" \\o \"Tip\"", "go") +
                ComplexField("HYPERLINK \\l \"Anchor\"", "in") + ComplexField("HYPERLINK \\o \"only a tip\"", "none")),
           "", 0x400);
  const Block b = f.Body();
  EXPECT_EQ(b.text, u"goinnone\n");
  ASSERT_EQ(b.marks.size(), 2u);
  EXPECT_EQ(b.marks[0].kind, 1);
  EXPECT_EQ(b.marks[0].data, u"http://a.example/#frag\0"s);
  EXPECT_EQ(b.marks[0].string, u"Tip");
  EXPECT_EQ(b.FieldText(b.marks[0].key), u"go");
  EXPECT_EQ(b.marks[1].kind, 2);
  EXPECT_EQ(b.marks[1].data, u"Anchor\0"s);
}

TEST(Hyperlinks, WithoutOption0x400AHyperlinkFieldIsItsText) {
  Fields f(Para(ComplexField("HYPERLINK \"http://a.example/\"", "go")));
  const Block b = f.Body();
  EXPECT_EQ(b.text, u"go\n");
  EXPECT_TRUE(b.marks.empty());
}

TEST(Hyperlinks, ListedAsInstructionFieldsTheElementIsRebuiltAsOne) {
  // The name has blanks around it and is in lower case, and still selects the HYPERLINK type.
  static const char16_t kList[] = u" hyperlink \0\0";
  PackageBuilder p;
  p.Hyperlink("rL1", "http://example.com/a\\b");
  p.body = Para(Link("r:id=\"rL1\" w:anchor=\"s\" w:tooltip=\"T\" w:history=\"1\"", "x") + Link("w:anchor=\"m\"", "y"));
  Fields f(p, params::kOptFieldNames, kList);
  const Block b = f.Body();
  ASSERT_EQ(b.marks.size(), 2u);
  EXPECT_EQ(b.marks[0].kind, 7);
  // The pieces of the element are put in the order address, \l, \o. The backslash in the address
  // becomes a slash, since a backslash begins a switch or an escape in an instruction.
  EXPECT_EQ(b.marks[0].data, u"HYPERLINK\0\"http://example.com/a/b\"\0\\l \"s\"\0\\o \"T\"\0\0"s);
  // A link with only an anchor keeps an empty quoted address as its first item. This link has no
  // w:history and gets \h; the one above has it and does not.
  EXPECT_EQ(b.marks[1].data, u"HYPERLINK\0\"\"\0\\l \"m\"\0\\h\0\0"s);
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// --- SYMBOL fields ---------------------------------------------------------------------------

struct SymbolCase {
  const char* name;
  std::uint32_t number;
  std::uint8_t charset;
  std::uint32_t codePage;
  char16_t ch;
};
// With charset 2 a private-use number such as 61623 (0xF0B7) stays; otherwise the low byte counts:
// 300 is 0x12C and gives 0x2C, while 0x110 gives 0x10, which lies below the blank and becomes one.
// Code page 1200 takes the number as a code point, but the result is a single char16_t, so 0x1F600
// turns into a blank. Code page 0 with a text font accepts only a byte: 0x80 gives the euro sign,
// 0x263A a blank.
const SymbolCase kSymbols[] = {
    {"SymbolFontPrivateUseStays", 61623, 2, 0, 0xF0B7},
    {"SymbolFontByteStays", 183, 2, 0, 0x00B7},
    {"SymbolFontTakesTheLowByte", 300, 2, 0, 0x002C},
    {"SymbolFontBelowBlankIsBlank", 0x110, 2, 0, 0x0020},
    {"UnicodeSwitchGivesTheCodePoint", 0x263A, 0, 1200, 0x263A},
    {"UnicodeBeyondThePlaneIsBlank", 0x1F600, 0, 1200, 0x0020},
    {"TextFontWideNumberIsBlank", 0x263A, 0, 0, 0x0020},
    {"TextFontByteThroughItsCodePage", 0x80, 0, 0, 0x20AC},
    {"AnsiSwitch", 0xE9, 0, 1252, 0x00E9},
};
class SymbolFieldCharacterTest : public ::testing::TestWithParam<SymbolCase> {};
TEST_P(SymbolFieldCharacterTest, Character) {
  const SymbolCase& c = GetParam();
  EXPECT_EQ(SymbolCharacter(c.number, c.charset, c.codePage), c.ch);
}
INSTANTIATE_TEST_SUITE_P(Rows, SymbolFieldCharacterTest, ::testing::ValuesIn(kSymbols),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SymbolFields, TheSymbolReplacesTheResult) {
  Fields f(Para(ComplexField("SYMBOL 0x263A \\u", "\xE2\x98\xBA") + ComplexField("SYMBOL 65 \\s 0", "A") +
                ComplexField("SYMBOL 0x263A", "x") + ComplexField("SYMBOL 0", "kept") + ComplexField("SYMBOL x", "also")));
  // A SYMBOL that inserted its character drops its result; one that inserted nothing keeps it.
  EXPECT_EQ(f.Body().text, u"\u263AA keptalso\n");
}

TEST(SymbolFields, ResultBeforeTheAnalysisIsKeptAndNothingIsInserted) {
  // A simple field's content comes after its analysis; a complex field's result before
  // its separator is not possible, so a field without separator is analysed at its end
  // with no result text: the symbol goes in.
  Fields f(Para(ComplexField("SYMBOL 66", "", false) + "<w:fldSimple w:instr=\"SYMBOL 67\"><w:r><w:t>C</w:t></w:r></w:fldSimple>"));
  // Number 67 is C, the same as the simple field's content, so the point is that one C appears and
  // not two.
  EXPECT_EQ(f.Body().text, u"BC\n");
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// --- Tables of contents ----------------------------------------------------------------------

struct TocSwitchCase {
  const char* name;
  const char16_t* arguments;
  bool accepted;
  std::uint8_t first, last;
  // Bit 0x1 comes from \h. Bits 0x2 and 0x4 are on by default: \n without levels clears both, and
  // a separator other than a tab clears 0x4 alone.
  std::uint16_t options;
};
const TocSwitchCase kTocSwitches[] = {
    {"Defaults", u"", true, 1, 9, 0x6},
    {"LevelRange", u"\\o \"1-3\" \\h \\z \\u", true, 1, 3, 0x7},
    {"ReversedRangeIsAllLevels", u"\\o \"3-1\"", true, 1, 9, 0x6},
    {"OneLevelAloneIsAllLevels", u"\\o \"2\"", true, 1, 9, 0x6},
    {"NoPageNumbers", u"\\n \\h", true, 1, 9, 0x1},
    {"NoPageNumbersForSomeLevels", u"\\n \"1-2\"", true, 1, 9, 0x6},
    {"SeparatorNotATab", u"\\p \" \"", true, 1, 9, 0x2},
    {"TabSeparatorKeepsAlignment", u"\\p \"\t\"", true, 1, 9, 0x6},
    {"TableOfFigures", u"\\h \\c \"Figure\"", false, 1, 9, 0},
};
class TocSwitchTest : public ::testing::TestWithParam<TocSwitchCase> {};
TEST_P(TocSwitchTest, LevelsAndOptions) {
  const TocSwitchCase& c = GetParam();
  TocFieldRecord record;
  ASSERT_EQ(ParseTocSwitches(record, c.arguments), c.accepted);
  // A refused field yields no record to use, so its settings are not compared.
  if (!c.accepted) return;
  // The settings are a packed byte array: first level in byte 15, last level in byte 16, options
  // as a little-endian 16-bit value from byte 17, which is not aligned and therefore read through
  // le::U16.
  EXPECT_EQ(record.settings[15], c.first);
  EXPECT_EQ(record.settings[16], c.last);
  EXPECT_EQ(le::U16(record.settings, 17), c.options);
}
INSTANTIATE_TEST_SUITE_P(Rows, TocSwitchTest, ::testing::ValuesIn(kTocSwitches),
                         [](const auto& i) { return std::string(i.param.name); });

// Leaves the field open so that its result can run over several paragraphs; the caller must add
// FieldEnd in the last one.
std::string TocBegin(const std::string& instruction) {
  return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" + instruction +
         "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
}
std::string FieldEnd() { return "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"; }

TEST(TocFields, EntriesLinkToRenamedBookmarksAndTheRangeIsRecorded) {
  const std::string entry = Link("w:anchor=\"_Toc1\"", "entry");
  Fields f(Para(TocBegin("TOC \\o \"1-3\" \\h") + entry) + Para(entry) + Para(entry + FieldEnd()) +
           Para(TocBegin("TOC \\h") + entry) + Para(entry) + Para(entry + FieldEnd()) + Para(Link("w:anchor=\"_Toc1\"", "out")));
  HostStreamView view;
  const Block b = f.Body();
  std::vector<std::u16string> targets;
  for (const Mark& m : b.marks) targets.push_back(m.data);
  // Inside a table of contents every entry's anchor takes the host's name: the number of the
  // table in the high half, the entry paragraph in the low half; outside, the reserved name
  // makes no link.
  ASSERT_EQ(targets.size(), 6u);
  // 65537 is 1 << 16 | 1: first table, first entry paragraph. 65539 is its third, and 131075 is 2
  // << 16 | 3, so the paragraph count starts again with the second table. The seventh link, after
  // the tables, is the one without a record.
  EXPECT_EQ(targets[0], u"TOC_65537\0"s);
  EXPECT_EQ(targets[2], u"TOC_65539\0"s);
  EXPECT_EQ(targets[5], u"TOC_131075\0"s);
  for (const Mark& m : b.marks) EXPECT_EQ(m.kind, 2);
}

// The same reserved anchor that is renamed inside a table of contents makes no link here, because
// the \c switch has the field refused as a table of contents and its content is then treated like
// ordinary text.
TEST(TocFields, ATableOfFiguresRecordsNothingAndLinksStayPlain) {
  Fields f(Para(TocBegin("TOC \\h \\c \"Figure\"") + Link("w:anchor=\"_Toc9\"", "fig") + FieldEnd()));
  const Block b = f.Body();
  EXPECT_TRUE(b.marks.empty());
  EXPECT_EQ(b.text, u"fig\n");
}

}  // namespace
}  // namespace ql

namespace ql {
namespace {

// The body's table-of-contents records: start, end and the title's block string.
struct TocRange {
  std::uint32_t start, end;
  std::u16string title;
};
// Walks the 49-byte range records of the first block: start at offset 0, end at 4, number of the
// title string at 27. The view reads from the local copy, so the copy must live until the titles
// have been fetched into the results.
std::vector<TocRange> TocRanges(std::vector<std::uint8_t>& stream) {
  HostStreamView view;
  ReadHostStream(stream, &view);
  const TextBlockView& read = *view.blocks.Views().at(0);
  std::vector<std::uint8_t> copy(read.Block().begin(), read.Block().end());
  TextBlockView b;
  b.Parse(copy, TextBlockView::kCollectStrings);
  const auto r = b.Records(BlockSection::kTocRanges);
  std::vector<TocRange> out;
  for (std::size_t at = 0; at + 49 <= r.size(); at += 49) {
    TocRange t{le::U32(r, at), le::U32(r, at + 4), {}};
    b.GetString(le::U16(r, at + 27), &t.title);
    out.push_back(t);
  }
  return out;
}

TEST(TocFields, ATocHeadingParagraphJustBeforeIsTheTitle) {
  const std::string styles =
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
      "<w:style w:type=\"paragraph\" w:styleId=\"TOCHeading\"><w:name w:val=\"TOC Heading\"/></w:style>";
  // Imports the same document with a filled or an empty heading paragraph, so that the heading's
  // text is the one difference between the two results.
  const auto run = [&](const std::string& heading) {
    PackageBuilder p;
    p.DocumentPart("styles", "styles.xml", "styles", styles, "styles");
    p.body = Para("<w:r><w:t>before</w:t></w:r>") + "<w:p><w:pPr><w:pStyle w:val=\"TOCHeading\"/></w:pPr>" + heading + "</w:p>" +
             Para(TocBegin("TOC \\h") + "<w:r><w:t>entry</w:t></w:r>") + Para("<w:r><w:t>more</w:t></w:r>" + FieldEnd()) +
             Para("<w:r><w:t>after</w:t></w:r>");
    ImportRun r(p);
    return TocRanges(r.Stream());
  };
  const std::vector<TocRange> titled = run("<w:r><w:t>Contents</w:t></w:r>");
  ASSERT_EQ(titled.size(), 1u);
  // "before\n" is 7 characters: the range starts with the heading.
  EXPECT_EQ(titled[0].start, 7u);
  EXPECT_EQ(titled[0].title, u"Contents");
  // From 7 on come "Contents" and its paragraph end (9), "entry" and its end (6) and "more" (4),
  // so the range ends at 26, before the last paragraph's end.
  EXPECT_EQ(titled[0].end, 7u + 9 + 6 + 4);
  const std::vector<TocRange> untitled = run("");
  ASSERT_EQ(untitled.size(), 1u);
  // The empty heading takes up just its paragraph end, 7 + 1, so the range starts at the field
  // itself and the paragraph is not taken as a title.
  EXPECT_EQ(untitled[0].start, 8u);
  EXPECT_TRUE(untitled[0].title.empty());
}

// --- Formula cells ---------------------------------------------------------------------------

// A one-column table, one cell per row with the given paragraph content, then a paragraph.
std::string Column(const std::vector<std::string>& cells) {
  std::string s = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid>";
  for (const std::string& c : cells) s += "<w:tr><w:tc><w:p>" + c + "</w:p></w:tc></w:tr>";
  return s + "</w:tbl><w:p/>";
}
std::string Text(const std::string& t) { return "<w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r>"; }

// The field becomes a property of the cell: its result 6 leaves the text, and no kind-7 record is
// made even though the field names option is on. The equals sign and the outer blanks are not part
// of the stored formula.
TEST(FormulaCells, AFormulaFieldAloneInACellBecomesTheCellFormula) {
  Fields f(Column({Text("1"), Text("5"), ComplexField(" = SUM(ABOVE) ", "6")}), "", params::kOptFieldNames);
  const Block b = f.Body();
  EXPECT_EQ(b.text.find(u'6'), std::u16string::npos);
  EXPECT_TRUE(b.marks.empty());
  const auto cells = f.Cells();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[2].formula, u"SUM(ABOVE)");
  EXPECT_EQ(cells[2].picture, u"");
  EXPECT_EQ(cells[2].type, 1);
  // The direction reaches the cells it sums: they start like numbers and are evaluated.
  EXPECT_EQ(cells[0].type, 1);
  EXPECT_EQ(cells[1].type, 1);
}

// The picture after \# goes to its own string, and the general format switch is left out of both
// the formula and the picture.
TEST(FormulaCells, TheQuotedPictureLosesItsQuotationMarks) {
  Fields f(Column({ComplexField("= 2 * 3 \\# \"#,##0.00\" \\* MERGEFORMAT", "6.00")}), "", params::kOptFieldNames);
  const auto cells = f.Cells();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].formula, u"2 * 3");
  EXPECT_EQ(cells[0].picture, u"#,##0.00");
  EXPECT_EQ(cells[0].type, 1);
  EXPECT_TRUE(f.Body().marks.empty());
}

// The decimal comma becomes a point and the list semicolon a comma. The order matters: changing
// the semicolon first and then every comma would turn "1,5;2" into "1.5.2", not "1.5,2".
TEST(FormulaCells, TheDocumentsSeparatorsAreRewritten) {
  PackageBuilder p;
  p.body = Column({ComplexField("= 1,5;2 \\# \"0,00\"", "x")});
  p.DocumentPart("settings", "settings.xml", "settings", "<w:decimalSymbol w:val=\",\"/><w:listSeparator w:val=\";\"/>",
                 "settings");
  Fields f(p, params::kOptFieldNames);
  const auto cells = f.Cells();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].formula, u"1.5,2");
  EXPECT_EQ(cells[0].picture, u"0.00");
}

// The formula must be the cell's whole content and begin the instruction: text before it, text
// after it, a leading switch or another field type keeps the field as a record with its result.
// The cell with 1 keeps type 0 as well, since no formula reaches out to it.
TEST(FormulaCells, AFormulaWithOtherTextOrASwitchFirstStaysAField) {
  const std::string cases[] = {Text("x") + ComplexField("= SUM(ABOVE)", "6"), ComplexField("= \\# 0 SUM(ABOVE)", "6"),
                               ComplexField("= SUM(ABOVE)", "6") + Text("y"), ComplexField("DATE", "6")};
  for (const std::string& c : cases) {
    Fields f(Column({Text("1"), c}), "", params::kOptFieldNames);
    const Block b = f.Body();
    ASSERT_EQ(b.marks.size(), 1u) << c;
    EXPECT_EQ(b.FieldText(b.marks[0].key), u"6") << c;
    const auto cells = f.Cells();
    for (const auto& cell : cells) {
      EXPECT_EQ(cell.formula, u"") << c;
      EXPECT_EQ(cell.type, 0) << c;
    }
  }
}

// The function name must be a known one in capitals, but the direction may be in lower case and
// have blanks around it. It must be the sole argument, so "ABOVE,LEFT" gives 0. The bits of
// several calls are combined: AVERAGE(BELOW)+COUNT(RIGHT) gives 0x200000 | 0x800000, or 0xA00000.
// A call that does not match, such as SUM(ABOVEX), does not stop the search for later ones.
TEST(FormulaCells, DirectionsNeedAFunctionInCapitalsAroundThemAlone) {
  const std::pair<const char16_t*, std::uint32_t> cases[] = {
      {u"SUM(ABOVE)", 0x100000},
      {u"sum(above)", 0},
      {u"SUM(above)", 0x100000},
      {u"SUM(ABOVE,LEFT)", 0},
      {u"SUM ( LEFT ) ", 0x400000},
      {u"ABOVE", 0},
      {u"XSUM(ABOVE)", 0},
      {u"(ABOVE)", 0},
      {u"AVERAGE(BELOW)+COUNT(RIGHT)", 0x200000 | 0x800000},
      {u"MAX(LEFT)-PRODUCT(ABOVE)*MIN(BELOW)", 0x400000 | 0x100000 | 0x200000},
      {u"SUM(ABOVEX)+SUM(ABOVE)", 0x100000},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(FormulaDirections(cases[i].first), cases[i].second) << i;
}

}  // namespace
}  // namespace ql

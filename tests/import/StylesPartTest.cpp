// StylesPartTest.cpp - the styles part through a whole import: records, names, built-in
// indexes, inheritance, defaults and the host style records they end as.
#include "import/parts/StylesPart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPackage.h"
#include "hostdoc/CDocData.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/HostStyleRecord.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/parts/StyleResolution.h"

namespace ql {
namespace {

namespace hs = hoststyle;

// A paragraph style with an id and a name, and what goes inside it.
std::string P(const std::string& id, const std::string& name, const std::string& inside = "",
              const std::string& attributes = "") {
  // The attributes go straight behind the closing quote of the style id, so callers begin them
  // with a space.
  return "<w:style w:type=\"paragraph\" w:styleId=\"" + id + "\"" + attributes + "><w:name w:val=\"" + name + "\"/>" +
         inside + "</w:style>";
}
// Takes no further attributes, so a test that needs a default character style writes its element
// out in full.
std::string C(const std::string& id, const std::string& name, const std::string& inside = "") {
  return "<w:style w:type=\"character\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name + "\"/>" + inside +
         "</w:style>";
}

// Imports a package with the given styles content on construction, after which tests read the
// importer's state and the host stream. At and Name take style numbers counted from 1, as basedOn
// and the default style number do: At(2) reads m_styles[1].
class Styles {
public:
  // The root element name can be replaced to see a styles part with another root turned away, and
  // the body can be given for tests on how text takes its styles.
  explicit Styles(const std::string& content, const char* root = "styles",
                  const std::string& body = "<w:p><w:r><w:t>x</w:t></w:r></w:p>")
      : m_run(Package(content, root, body)) {}
  CWpxImporter& Importer() { return m_run.Importer(); }
  std::vector<std::uint8_t>& Stream() { return m_run.Stream(); }
  std::u16string Name(std::uint32_t index) {
    // The record's name is again a number from 1, into the name table, with 0 for no name; both
    // lookups therefore subtract 1.
    const StyleRecord& s = Importer().m_styles.at(index - 1);
    const auto& names = Importer().m_styleNameAtoms.Strings();
    return s.name ? names.at(s.name - 1) : u"";
  }
  const StyleRecord& At(std::uint32_t index) { return Importer().m_styles.at(index - 1); }
  // The host style records in order.
  std::vector<std::span<const std::uint8_t>> Records() {
    std::vector<std::span<const std::uint8_t>> out;
    std::span<const std::uint8_t> rest = Importer().m_docData->StyleRecords().Bytes();
    // Each record starts with its own size in 32 bits, head and name included, which leads to the
    // next one. The results are views, not copies, so they are read while this object lives.
    while (rest.size() >= hs::kHeadSize) {
      const std::uint32_t size = le::U32(rest, 0);
      out.push_back(rest.first(size));
      rest = rest.subspan(size);
    }
    return out;
  }
  static std::u16string RecordName(std::span<const std::uint8_t> r) {
    std::u16string s;
    for (std::size_t at = hs::kHeadSize; at + 2 <= r.size() && le::U16(r, at); at += 2) s.push_back(le::U16(r, at));
    return s;
  }

private:
  // Static because it runs in the constructor's initializer list, before m_run exists.
  static test::PackageBuilder Package(const std::string& content, const char* root, const std::string& body) {
    test::PackageBuilder p;
    p.body = body;
    p.DocumentPart("styles", "styles.xml", root, content, "styles");
    return p;
  }
  test::ImportRun m_run;
};

TEST(StylesPart, WithoutAStylesPartTheStyleDataAreUnavailable) {
  test::PackageBuilder p;
  p.body = "<w:p/>";
  test::ImportRun run(p);
  EXPECT_TRUE(run.Importer().m_stateFlags & kStylesUnavailable);
  EXPECT_EQ(run.Importer().m_docData->StyleCount(), 0u);
  Styles other(P("A", "a"), "document");  // another root element
  EXPECT_TRUE(other.Importer().m_stateFlags & kStylesUnavailable);
  // The content holds a well-formed style, yet none is read under a w:document root, and the
  // lookup by id answers 0, which stands for not found.
  EXPECT_TRUE(other.Importer().m_styles.empty());
  EXPECT_EQ(FindStyleByName(other.Importer(), u"A"), 0u);
}

TEST(StylesPart, AnEmptyStylesElementGetsANormalStyle) {
  Styles s("");
  // An empty styles element differs from a missing part: the style data count as available, and a
  // Normal style is made, numbered 1 and set as the default.
  EXPECT_FALSE(s.Importer().m_stateFlags & kStylesUnavailable);
  ASSERT_EQ(s.Records().size(), 1u);
  EXPECT_EQ(Styles::RecordName(s.Records()[0]), u"Normal");
  EXPECT_EQ(s.Importer().m_defaultParagraphStyle, 1u);
  EXPECT_EQ(FindStyleByName(s.Importer(), u"Normal"), 1u);
}

TEST(StylesPart, WithoutNormalTheCreatedOneTakesAFreeName) {
  Styles s(P("Body", "Normal"));  // "Normal" as a custom name: no built-in index 0 here
  // The style named "Normal" is the built-in one after all; the created style is not needed.
  EXPECT_EQ(s.At(1).builtin, 0);
  Styles t("<w:style w:type=\"character\" w:styleId=\"X\"><w:name w:val=\"Normal\"/></w:style>");
  const auto records = t.Records();
  ASSERT_EQ(records.size(), 2u);
  // The character style took "Normal1" as its new name, and "Normal" is in the name table.
  EXPECT_EQ(Styles::RecordName(records[0]), u"Normal1");
  // Normal and Normal1 are both taken by now, so the paragraph style made for the document gets
  // the next number.
  EXPECT_EQ(Styles::RecordName(records[1]), u"Normal2");
  EXPECT_EQ(le::U16(records[1], hs::kKind), hs::kParagraphKind);
}

TEST(StylesPart, DuplicateIdsAndDefaults) {
  Styles s(P("A", "one") + P("A", "two") + P("A", "three", "", " w:default=\"1\"") + P("B", "four", "", " w:default=\"1\""));
  // The second is dropped; the third stays without an id of its own, then loses its default
  // (and its host style) to the fourth.
  ASSERT_EQ(s.Importer().m_styleCount, 3u);
  // With "two" dropped the numbers close up: 1 is "one", 2 is "three" and 3 is "four".
  EXPECT_EQ(s.Name(2), u"three");
  EXPECT_EQ(s.At(2).styleId, 0u);
  EXPECT_FALSE(s.At(2).flags & StyleRecord::kHostStyle);
  EXPECT_EQ(s.Importer().m_defaultParagraphStyle, 3u);
  // The two records are those of "one" and "four". No Normal is added here, where "four" is the
  // default paragraph style.
  EXPECT_EQ(s.Records().size(), 2u);
  // The id stays with the first style that used it.
  EXPECT_EQ(FindStyleByName(s.Importer(), u"A"), 1u);
  EXPECT_EQ(FindStyleByName(s.Importer(), u"four"), 0u) << "names are not ids";
}

TEST(StylesPart, TwoDefaultsWithIdsBothStayHostStyles) {
  Styles s(P("A", "one", "", " w:default=\"1\"") + P("B", "two", "", " w:default=\"on\" w:customStyle=\"yes\""));
  EXPECT_EQ(s.Importer().m_defaultParagraphStyle, 2u);
  // The later default wins. Unlike the style without an id in the test before, the loser has an id
  // of its own and so keeps its host style.
  EXPECT_FALSE(s.At(1).flags & StyleRecord::kDefault);
  EXPECT_TRUE(s.At(1).flags & StyleRecord::kHostStyle);
  EXPECT_TRUE(s.At(2).flags & StyleRecord::kCustom);
}

// One naming case: the styles to import, the number of the style to look at, and the name,
// built-in index and flags it must end with. A built-in index of -1 means the style is not a
// built-in one.
struct NameCase {
  const char* name;
  std::string styles;
  std::uint32_t index;
  const char16_t* expected;
  std::int32_t builtin;
  std::uint32_t flags;  // that must be set
};
// A style that cannot keep its name gets a number appended, counted from 1 past names already in
// use: "heading 1" on a character style becomes "heading 11", or "heading 12" where "heading 11"
// exists. kRename alone does not mean that the final name differs, as the second "Mine" carries it
// and stays "Mine". Where two styles compete for a display name, the built-in one gets it even if
// it comes later.
const NameCase kNameCases[] = {
    {"BuiltinParagraphGetsItsDisplayName", P("H", "heading 1"), 1, u"Heading 1", 1, 0},
    {"BuiltinNameOnACharacterStyle", C("H", "heading 1"), 1, u"heading 11", -1, StyleRecord::kRename},
    {"RenamedPastAnExistingNumber", P("X", "heading 11") + C("H", "heading 1"), 2, u"heading 12", -1, 0},
    {"SecondBuiltinParagraph", P("H", "heading 1") + P("I", "heading 1"), 2, u"heading 11", -1, StyleRecord::kRename},
    {"TocLevel", P("T", "toc 3"), 1, u"TOC_Level3", 21, StyleRecord::kTabTransfer},
    {"TocHeading", P("T", "TOC Heading"), 1, u"TOC_Title", 266, StyleRecord::kTabTransferIfRightMargin},
    {"FootnoteText", P("F", "footnote text"), 1, u"FN_Text", 29, 0},
    {"FootnoteReference", C("F", "footnote reference"), 1, u"FN_Number", 38, 0},
    {"DisplayNameFirstIsRenamed", P("A", "Heading 1") + P("H", "heading 1"), 1, u"Heading 11", -1, StyleRecord::kRename},
    {"DisplayNameFirstBuiltinKeepsIt", P("A", "Heading 1") + P("H", "heading 1"), 2, u"Heading 1", 1, 0},
    {"HostNameTakenByALaterBuiltin", P("A", "FN_Text") + P("F", "footnote text"), 1, u"FN_Text1", -1, StyleRecord::kRename},
    {"CustomNameTwiceStaysTheSame", P("A", "Mine") + P("B", "Mine"), 2, u"Mine", -1, StyleRecord::kRename},
    {"NormalHostNameOnAParagraph", P("N", "[Normal]"), 1, u"[Normal]", -1, 0},
    {"EmptyNameBecomesS", P("A", "", "", " w:default=\"1\""), 1, u"s", -1, StyleRecord::kRename},
    {"NoNameTakesTheStyleId",
     "<w:style w:type=\"paragraph\" w:styleId=\"Plain\"><w:basedOn w:val=\"Plain\"/></w:style>", 1, u"Plain", -1, 0},
    {"NoNameWithABuiltinIdIsNumbered", "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"/>", 1, u"Heading11", -1, 0},
};
class StyleNameTest : public ::testing::TestWithParam<NameCase> {};
TEST_P(StyleNameTest, EndsWithItsName) {
  Styles s(GetParam().styles);
  EXPECT_EQ(s.Name(GetParam().index), GetParam().expected);
  EXPECT_EQ(s.At(GetParam().index).builtin, GetParam().builtin);
  // Only the listed flags are compared, so a row with 0 says nothing about them.
  EXPECT_EQ(s.At(GetParam().index).flags & GetParam().flags, GetParam().flags);
}
INSTANTIATE_TEST_SUITE_P(Rows, StyleNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(StylesPart, TwoEmptyNamedDefaultsBothEndAsS) {
  // The third style repeats the id B but is a default, so it is kept as number 3 instead of being
  // dropped.
  Styles s(P("A", "", "", " w:default=\"1\"") + C("B", "") +
           "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"B\"><w:name w:val=\"\"/></w:style>");
  EXPECT_EQ(s.Name(1), u"s");
  // Neither of the two defaults gets a number appended, although they share the name.
  EXPECT_EQ(s.Name(3), u"s");
}

TEST(StylesPart, BasedOnAcrossTypesInCyclesAndNext) {
  // A and B name each other as base, which closes a cycle; P names a base of another type; and N
  // gives a w:basedOn although it is a numbering style.
  Styles s(P("A", "a", "<w:basedOn w:val=\"B\"/><w:pPr><w:jc w:val=\"right\"/></w:pPr>") +
           P("B", "b", "<w:basedOn w:val=\"A\"/><w:next w:val=\"B\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr>") +
           C("K", "k", "<w:rPr><w:b/></w:rPr>") + P("P", "p", "<w:basedOn w:val=\"K\"/><w:next w:val=\"A\"/>") +
           "<w:style w:type=\"numbering\" w:styleId=\"N\"><w:name w:val=\"n\"/><w:basedOn w:val=\"N2\"/></w:style>");
  // A inherits B; B's reference, which closed the cycle, is dropped.
  EXPECT_EQ(s.At(1).basedOn, 2u);
  EXPECT_EQ(s.At(2).basedOn, 0u);
  // The indent comes from B, while the alignment checked next is A's own.
  EXPECT_EQ(s.At(1).paragraphFormat.startIndent, 720);
  EXPECT_EQ(s.At(1).paragraphFormat.jc, 9u);
  // B has no w:jc and, with its reference dropped, takes none from A, so it must not show A's 9.
  EXPECT_EQ(s.At(2).paragraphFormat.jc, 5u);
  // A paragraph style based on a character style inherits nothing.
  EXPECT_EQ(s.At(4).basedOn, 0u);
  EXPECT_FALSE(s.At(4).characterFormat.flags & chr::kBold);
  EXPECT_EQ(s.At(5).basedOnId, 0u) << "w:basedOn of a numbering style is not read";
  const auto records = s.Records();
  ASSERT_EQ(records.size(), 5u);  // and the "Normal" made for a document without one
  // Host records refer to styles by number from 1, so 2 is B, and the 1 checked below as P's next
  // style is A.
  EXPECT_EQ(le::U16(records[0], hs::kBasedOn), 2);
  EXPECT_EQ(le::U16(records[1], hs::kNext), 0) << "a next style naming itself";
  EXPECT_EQ(le::U16(records[3], hs::kNext), 1);
}

TEST(StylesPart, TableStylesInheritTheirListsButAreNoHostStyles) {
  Styles s("<w:style w:type=\"table\" w:styleId=\"T1\"><w:name w:val=\"t1\"/><w:rPr><w:i/></w:rPr>"
           "<w:tblPr><w:jc w:val=\"center\"/></w:tblPr>"
           "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:vAlign w:val=\"top\"/></w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"foo\"><w:rPr><w:caps/></w:rPr></w:tblStylePr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"T2\"><w:name w:val=\"t2\"/><w:basedOn w:val=\"T1\"/></w:style>");
  EXPECT_EQ(s.At(2).basedOn, 1u);
  EXPECT_TRUE(s.At(2).characterFormat.flags & chr::kItalic);
  const StyleRecord& t1 = s.At(1);
  // One property takes two entries in a list, its token and a number.
  EXPECT_EQ(t1.tableTokens, (PropertyTokenList{MakeToken(kNs_w, kEl_jc), 0}));
  // The unknown condition type "foo" also brings run properties but sets no bit; only firstRow's
  // 0x800 is there.
  EXPECT_EQ(t1.conditionMasks[StyleRecord::kRunList], 0x800u);
  EXPECT_EQ(t1.conditionMasks[StyleRecord::kCellList], 0x800u);
  // The union joins the masks of the list kinds, here run and cell, which both hold firstRow.
  EXPECT_EQ(t1.conditionUnion, 0x800u);
  // Lists and mask bits are numbered differently: firstRow is list 5 but bit 0x800, and in the
  // next test band1Horz is list 0 but bit 0x20.
  EXPECT_EQ(t1.conditionTokens[StyleRecord::kRunList][5], (PropertyTokenList{MakeToken(kNs_w, kEl_b), 1}));
  // Back at -1 once the last w:tblStylePr has closed, so that no condition stays selected.
  EXPECT_EQ(t1.currentCondition, -1);
  // Table styles are no host styles: the created "Normal" is the only one, and the table
  // styles' host numbers point at it.
  EXPECT_EQ(s.Records().size(), 1u);
  EXPECT_EQ(s.At(1).hostNumber, 1u);
}

TEST(StylesPart, ConditionListsOfARepeatedTypeAndOfKindsNeverGiven) {
  Styles s("<w:style w:type=\"table\" w:styleId=\"T1\"><w:name w:val=\"t1\"/>"
           "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:b/></w:rPr><w:tcPr><w:vAlign w:val=\"top\"/></w:tcPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"lastRow\"><w:rPr/></w:tblStylePr>"
           "<w:tblStylePr w:type=\"firstRow\"><w:rPr/><w:pPr><w:jc w:val=\"center\"/></w:pPr></w:tblStylePr>"
           "<w:tblStylePr w:type=\"band1Horz\"><w:rPr><w:i/></w:rPr></w:tblStylePr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"T2\"><w:name w:val=\"t2\"/>"
           "<w:tblStylePr w:type=\"lastCol\"><w:trPr/></w:tblStylePr></w:style>");
  const StyleRecord& t1 = s.At(1);
  // The second firstRow empties the run list the first gave; its bit stays.
  EXPECT_TRUE(t1.conditionTokens[StyleRecord::kRunList][5].empty());
  // A bit records that a condition once gave a filled list. firstRow keeps 0x800 although its list
  // was emptied later, band1Horz adds 0x20, and the empty w:rPr of lastRow adds nothing.
  EXPECT_EQ(t1.conditionMasks[StyleRecord::kRunList], 0x800u | 0x20u);
  EXPECT_EQ(t1.conditionTokens[StyleRecord::kRunList][0], (PropertyTokenList{MakeToken(kNs_w, kEl_i), 1}));
  EXPECT_TRUE(t1.conditionTokens[StyleRecord::kRunList][7].empty()) << "lastRow gave an empty list";
  EXPECT_EQ(t1.conditionMasks[StyleRecord::kParagraphList], 0x800u);
  EXPECT_FALSE(t1.conditionTokens[StyleRecord::kParagraphList][5].empty());
  // A repeated condition replaces only the kinds of list it brings: the second firstRow has no
  // w:tcPr, so the cell list of the first one survives.
  EXPECT_FALSE(t1.conditionTokens[StyleRecord::kCellList][5].empty());
  // Kinds no condition gave read as empty lists.
  const StyleRecord& t2 = s.At(2);
  // An empty w:trPr sets no bit in the row mask.
  EXPECT_EQ(t2.conditionMasks[StyleRecord::kRowList], 0u);
  for (std::size_t kind = 0; kind < StyleRecord::kListKinds; ++kind)
    for (std::size_t c = 0; c < StyleRecord::kConditions; ++c) {
      EXPECT_TRUE(t2.conditionTokens[kind][c].empty()) << kind << " " << c;
      // T1 was given run, cell and paragraph lists, so only its other kinds must be empty
      // throughout; T2 is checked for each kind.
      if (kind != StyleRecord::kRunList && kind != StyleRecord::kCellList && kind != StyleRecord::kParagraphList) {
        EXPECT_TRUE(t1.conditionTokens[kind][c].empty()) << kind << " " << c;
      }
    }
  // A copied record owns copies of its lists.
  StyleRecord copy = t1;
  // Changes one list that had entries and one that was empty, as t1 must not be affected in either
  // case.
  copy.conditionTokens[StyleRecord::kRunList][0].clear();
  copy.conditionTokens[StyleRecord::kTableList][3].push_back(7);
  EXPECT_EQ(t1.conditionTokens[StyleRecord::kRunList][0].size(), 2u);
  EXPECT_TRUE(t1.conditionTokens[StyleRecord::kTableList][3].empty());
  // Assigning over a record that already has lists must replace them, so the 7 pushed above has to
  // be gone.
  copy = s.At(2);
  EXPECT_TRUE(copy.conditionTokens[StyleRecord::kRunList][5].empty());
  EXPECT_TRUE(copy.conditionTokens[StyleRecord::kTableList][3].empty());
}

TEST(StylesPart, ToggleRunPropertiesAlongTheChain) {
  // A bold set again on top of an inherited bold switches it off: A is bold, B is not, and C's
  // explicit 0 leaves it off. Italic is set once, in A, and reaches both B and C.
  Styles s(P("A", "a", "<w:rPr><w:b/><w:i/></w:rPr>") + P("B", "b", "<w:basedOn w:val=\"A\"/><w:rPr><w:b/></w:rPr>") +
           P("C", "c", "<w:basedOn w:val=\"B\"/><w:rPr><w:b w:val=\"0\"/></w:rPr>"));
  EXPECT_EQ(s.At(2).characterFormat.flags & (chr::kBold | chr::kItalic), chr::kItalic);  // toggled off again
  EXPECT_EQ(s.At(3).characterFormat.flags & (chr::kBold | chr::kItalic), chr::kItalic);
}

TEST(StylesPart, DocumentDefaultsStartEveryStyle) {
  Styles s("<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val=\"24\"/><w:b/></w:rPr></w:rPrDefault>"
           "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/><w:rPr><w:i/></w:rPr></w:pPr></w:pPrDefault></w:docDefaults>" +
           P("A", "a"));
  EXPECT_EQ(s.Importer().m_defaultCharacterFormat.size, 24u);
  EXPECT_EQ(s.Importer().m_defaultParagraphFormat.after, 160u);
  EXPECT_FALSE(s.Importer().m_defaultCharacterFormat.flags & chr::kItalic) << "run properties of w:pPr are not kept";
  // The style has no properties of its own, so its size and spacing can only come from the
  // document defaults.
  EXPECT_EQ(s.At(1).characterFormat.size, 24u);
  EXPECT_EQ(s.At(1).paragraphFormat.after, 160u);
  const auto r = s.Records().at(0);
  // The host height is negative, ten for each half point: w:sz 24 gives -240. The weight stands 8
  // bytes into the font, with 700 for bold.
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(r, hs::kFont)), -240);
  EXPECT_EQ(le::U16(r, hs::kFont + 8), 700);
}

TEST(StylesPart, ABoldOnlyCharacterStyleKeepsOnlyItsWeight) {
  // Normal sets a face, a size and italic so that the test can see that none of them reaches the
  // record of Strong.
  Styles s(P("N", "Normal", "<w:rPr><w:rFonts w:ascii=\"Arial\"/><w:sz w:val=\"30\"/><w:i/></w:rPr>") +
           C("S", "Strong", "<w:rPr><w:b/></w:rPr>") + C("Q", "plain"));
  const auto records = s.Records();
  ASSERT_EQ(records.size(), 3u);
  const auto strong = records[1];
  EXPECT_EQ(le::U16(strong, hs::kKind), hs::kCharacterKind);
  // The mask names the only property the style sets. The fields outside it are cleared, apart from
  // neutral values such as charset 1 and scale 100.
  EXPECT_EQ(le::U32(strong, hs::kRunMask), runmask::kBold);
  EXPECT_EQ(le::U16(strong, hs::kFont), 0) << "height";
  EXPECT_EQ(le::U16(strong, hs::kFont + 8), 700);
  EXPECT_EQ(strong[hs::kFont + 10], 0) << "italic";
  EXPECT_EQ(strong[hs::kFont + 13], 1) << "charset";
  EXPECT_EQ(le::U16(strong, hs::kFont + 66), 0) << "face";
  EXPECT_EQ(le::U16(strong, hs::kScale), 100);
  // The built-in index counts together with its marker; "plain" below has a marker of 0.
  EXPECT_EQ(le::U16(strong, hs::kBuiltin), 87);
  EXPECT_EQ(le::U16(strong, hs::kBuiltinMarker), hs::kHasBuiltin);
  // A mask of 0 keeps every field.
  const auto plain = records[2];
  EXPECT_EQ(le::U32(plain, hs::kRunMask), 0u);
  // Ten points and weight 400 are the plain starting values: Normal's w:sz 30 would have given
  // -300.
  EXPECT_EQ(le::U16(plain, hs::kFont), static_cast<std::uint16_t>(-200));
  EXPECT_EQ(le::U16(plain, hs::kFont + 8), 400);
  EXPECT_EQ(le::U16(plain, hs::kBuiltinMarker), 0);
  // The name adds 12 bytes behind the head: five letters and the closing zero, two bytes each. The
  // byte count in the record includes that zero as well.
  EXPECT_EQ(le::U32(plain, hs::kSize), hs::kHeadSize + 12);
  EXPECT_EQ(le::U16(plain, hs::kNameBytes), 12);
}

TEST(StylesPart, TheNoteReferenceStyleAlwaysMarksItsText) {
  Styles s(C("F", "footnote reference", "<w:rPr><w:b/></w:rPr>"));
  const auto r = s.Records().at(0);
  // The XML asks only for bold; the note mark is added to the mask because of the style's built-in
  // name, and the flag byte below carries it as 0x80.
  EXPECT_EQ(le::U32(r, hs::kRunMask), runmask::kBold | runmask::kNoteMark);
  EXPECT_EQ(r[hs::kCharFlags] & 0x80, 0x80);
}

TEST(StylesPart, TheParagraphFormatGoesIntoTheRecord) {
  Styles s(P("A", "a", "<w:pPr><w:jc w:val=\"center\"/><w:ind w:left=\"720\"/><w:tabs><w:tab w:val=\"right\" w:pos=\"5000\" w:leader=\"dot\"/></w:tabs></w:pPr>"));
  const auto r = s.Records().at(0);
  // The alignment takes the top two bits of the first paragraph word, and 0x8000 is centered.
  EXPECT_EQ(le::U16(r, hs::kParagraphHead) & 0xC000, 0x8000);
  EXPECT_EQ(le::U16(r, hs::kParagraphHead + 2), 720);
  // A packed tab is one byte for its kind followed by two for its position, while the leaders
  // stand in a field of their own, with the first tab's in the low four bits.
  EXPECT_EQ(r[hs::PackedTabAt(0)], 2) << "right";
  EXPECT_EQ(le::U16(r, hs::PackedTabAt(0) + 1), 5000);
  EXPECT_EQ(r[hs::kTabLeaders] & 0xF, 1) << "dot";
  // With one tab given, slot 13 is unused, and an unused slot holds 32767 as its position.
  EXPECT_EQ(le::U16(r, hs::PackedTabAt(13) + 1), 32767);
}

TEST(StylesPart, ALongNameIsCutToWhatItsByteCountHolds) {
  // 40000 letters and the closing zero would need 80002 bytes, more than the 16-bit byte count can
  // state.
  const std::string longName(40000, 'n');
  Styles s(P("A", longName));
  const auto r = s.Records().at(0);
  // The count includes the closing zero, hence one unit more than the longest name; the name read
  // back is without it.
  EXPECT_EQ(le::U16(r, hs::kNameBytes), (hs::kMaxNameLength + 1) * 2);
  EXPECT_EQ(Styles::RecordName(r).size(), hs::kMaxNameLength);
}

TEST(StylesPart, StylesAfterTheBodyUseTheirBuiltinIndex) {
  Styles s(P("N", "Normal") + P("H", "heading 2"));
  EXPECT_TRUE(ApplyStyleByIndex(s.Importer(), 2));
  // This is the built-in index of "heading 2", not the style's place in the list, although both
  // are 2 here.
  EXPECT_EQ(s.Importer().m_paragraphBuiltinIndex, 2);
  EXPECT_FALSE(ApplyStyleByIndex(s.Importer(), 3)) << "the reserve record is not counted";
  // Style numbers start at 1, so 0 names no style and is refused.
  EXPECT_FALSE(ApplyStyleByIndex(s.Importer(), 0));
}

TEST(StylesPart, BodyParagraphsAndRunsTakeTheirStyles) {
  // The first body paragraph takes H, whose own size 32 and bold stand over N's 22. The second
  // names no paragraph style, so it falls back on the default N, with the character style E on its
  // run.
  Styles s(P("N", "Normal", "<w:rPr><w:sz w:val=\"22\"/></w:rPr>", " w:default=\"1\"") +
               P("H", "heading 1", "<w:basedOn w:val=\"N\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr>") +
               C("E", "Emphasis", "<w:rPr><w:i/></w:rPr>"),
           "styles",
           "<w:p><w:pPr><w:pStyle w:val=\"H\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
           "<w:p><w:r><w:rPr><w:rStyle w:val=\"E\"/></w:rPr><w:t>body</w:t></w:r></w:p>");
  HostStreamView view;
  ReadHostStream(s.Stream(), &view);
  const auto& block = *view.blocks.Views().at(0);
  const auto paraRuns = block.Records(BlockSection::kParaRuns);
  const auto charRuns = block.Records(BlockSection::kCharRuns);
  const auto formats = block.Records(BlockSection::kCharFormats);
  const auto formatOf = [&](std::size_t run) {
    // A character run starts with the number of its format, counted from 1, so 1 is taken off
    // before the offset into the formats is worked out.
    return formats.subspan((le::U16(charRuns, run * blk::kCharRunSize) - 1u) * blk::kCharFormatSize, blk::kCharFormatSize);
  };
  ASSERT_GE(charRuns.size(), 2 * blk::kCharRunSize);
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(formatOf(0), 0)), -320);
  EXPECT_EQ(le::U16(formatOf(0), 8), 700);
  const auto second = formatOf(1);  // "body"; the story end has a run of its own
  // Size 22 from the default paragraph style gives -220; the character style adds its italic
  // without changing the size.
  EXPECT_EQ(static_cast<std::int16_t>(le::U16(second, 0)), -220);
  EXPECT_EQ(second[10], 1) << "the character style's italic";
  ASSERT_GE(paraRuns.size(), 2 * blk::kParaRunSize);
  const auto paraFormats = block.Records(BlockSection::kParaFormats);
  // Paragraph runs refer to their formats in the same way, by a number from 1; the top two bits
  // show the centered alignment that came from H.
  EXPECT_EQ(le::U16(paraFormats, (le::U16(paraRuns, 0) - 1u) * blk::kParaFormatSize) & 0xC000, 0x8000);
}

TEST(StylesPart, TheFirstTocParagraphGivesItsStopsToTheStylesRecord) {
  // The style has no tab stops of its own, so a stop found in its record can only come from the
  // paragraph in the body.
  Styles s(P("T", "toc 1"), "styles",
           "<w:p><w:pPr><w:pStyle w:val=\"T\"/><w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"8000\"/></w:tabs>"
           "</w:pPr><w:r><w:t>One</w:t></w:r></w:p>");
  // This flag marks that the paragraph's stops have been handed over.
  EXPECT_TRUE(s.At(1).flags & StyleRecord::kTabTransferDone);
  const auto r = s.Records().at(0);
  EXPECT_EQ(Styles::RecordName(r), u"TOC_Level1");
  EXPECT_EQ(r[hs::PackedTabAt(0)], 2) << "right";
  EXPECT_EQ(le::U16(r, hs::PackedTabAt(0) + 1), 8000);
  EXPECT_EQ(r[hs::kTabLeaders] & 0xF, 1) << "dot";
  // The stream's document record carries them too.
  HostStreamView view;
  ReadHostStream(s.Stream(), &view);
  DocRecordView doc;
  ASSERT_TRUE(ValidateDocumentRecord(view.docRecord, &doc));
  // The document record's styles begin with the first style record, so an offset within a record
  // can be used on them directly.
  EXPECT_EQ(le::U16(doc.styles, hs::PackedTabAt(0) + 1), 8000);
}

TEST(StylesPart, ADeepChainIsCutAtItsHundredthAncestor) {
  // Style number n has the id s(n-1), an indent of n-1 and the next style as its base, so the
  // indent a style ends with tells whose value it took.
  constexpr int kDepth = 20000;
  std::string styles;
  for (int i = 0; i < kDepth; ++i)
    styles += P("s" + std::to_string(i), "n" + std::to_string(i),
                (i + 1 < kDepth ? "<w:basedOn w:val=\"s" + std::to_string(i + 1) + "\"/>" : std::string()) +
                    "<w:pPr><w:ind w:left=\"" + std::to_string(i) + "\"/></w:pPr>");
  // The work along the chain is bounded by the cut: no style takes more than 100 ancestors'
  // properties (the token bound below); the time is the benchmarks' business.
  Styles s(styles);
  ASSERT_EQ(s.Importer().m_styleCount, std::uint32_t(kDepth) + 1);  // with the "Normal" made
  // Style 1 reaches 100 ancestors; the hundredth lost its base, so its own indent is the last.
  EXPECT_EQ(s.At(1).paragraphFormat.startIndent, 0);
  // Style 1 and its 100 ancestors are the numbers 1 to 101, so 101 is the one whose reference is
  // cut.
  EXPECT_EQ(s.At(101).basedOn, 0u);
  // Counts 101 contributing styles, the style itself and its ancestors, with up to five entries
  // from each.
  EXPECT_LE(s.At(1).paragraphTokens.size(), 101u * 5u);
  // The cut drops references, not styles: each one given still ends as a host style, along with
  // the Normal that was made.
  EXPECT_EQ(s.Records().size(), std::size_t(kDepth) + 1);
}

TEST(StylesPart, MoreHostStylesThanTheirNumbersHoldDropTheStyles) {
  std::string styles;
  // One style more than 65535, the highest number that fits the 16-bit fields in which host
  // records name other styles.
  for (int i = 0; i < 65536; ++i) styles += "<w:style w:styleId=\"s" + std::to_string(i) + "\"/>";
  Styles s(styles);
  // The styles are given up as a whole, not shortened to the part that would fit.
  EXPECT_TRUE(s.Importer().m_stateFlags & kStylesUnavailable);
  EXPECT_EQ(s.Importer().m_docData->StyleCount(), 0u);
}

TEST(StylesPart, ManyStylesOfOneReservedNameStayLinear) {
  std::string styles;
  // These are character styles, so none may keep the built-in paragraph name and each needs a
  // number of its own. Starting each search again at 1 would mean some 200 million tries for 20000
  // styles.
  for (int i = 0; i < 20000; ++i) styles += C("c" + std::to_string(i), "heading 1");
  Styles s(styles);
  // The n-th style gets the number n: "heading 1" followed by 20000.
  EXPECT_EQ(s.Name(20000), u"heading 120000");
}

}  // namespace
}  // namespace ql

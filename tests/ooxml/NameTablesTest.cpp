// NameTablesTest.cpp - the generated name tables: order, uniqueness, rows the code relies on.
#include "ooxml/NameTables.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace ql {
namespace {

// The two overloads hide that element and attribute rows call their string text while namespace
// rows call it uri, so one template can check all three tables.
const char16_t* RowText(const NameRow& row) { return row.text; }
const char16_t* RowText(const NamespaceRow& row) { return row.uri; }

// Checks each row against its stored length and against the row before it. The table name and row
// numbers go into the message because one test calls this for three tables.
template <class Row>
void ExpectSortedAndUnique(const Row* rows, std::uint32_t count, const char* table) {
  for (std::uint32_t i = 0; i < count; ++i) {
    // The view is built from the bare pointer and so ends at the terminating 0, which makes its
    // size an independent check of the length stored in the row.
    const std::u16string_view text(RowText(rows[i]));
    EXPECT_EQ(text.size(), rows[i].length) << table << " row " << i;
    // Row 0 has no predecessor, and i - 1 would wrap round to the largest unsigned value.
    if (i > 0) {
      // The comparison is strict, so equal neighbours fail too; in a sorted table duplicates are
      // always neighbours, and this one test proves both order and uniqueness.
      EXPECT_TRUE(std::u16string_view(RowText(rows[i - 1])) < text) << table << " rows " << i - 1 << " and " << i;
    }
  }
}

// The fixed counts make any added or dropped row fail here first. Such a change also moves the
// indexes of the rows sorted after it, and tokens are built from those indexes.
TEST(NameTablesTest, EveryTableIsSortedByCodeUnitsAndUnique) {
  EXPECT_EQ(kElementNameCount, 571u);
  EXPECT_EQ(kAttributeNameCount, 444u);
  EXPECT_EQ(kNamespaceCount, 83u);
  ExpectSortedAndUnique(kElementNames, kElementNameCount, "elements");
  ExpectSortedAndUnique(kAttributeNames, kAttributeNameCount, "attributes");
  ExpectSortedAndUnique(kNamespaces, kNamespaceCount, "namespaces");
}

// Goes through every row, so a search that misses the first, the last or some middle row is
// caught. The cast is needed because lookups return a signed index, which leaves room for the
// special results kNotInTable and kNoName.
TEST(NameTablesTest, EveryRowIsFoundAtItsOwnIndex) {
  for (std::uint32_t i = 0; i < kElementNameCount; ++i) EXPECT_EQ(FindElementName(kElementNames[i].text), std::int32_t(i));
  for (std::uint32_t i = 0; i < kAttributeNameCount; ++i) EXPECT_EQ(FindAttributeName(kAttributeNames[i].text), std::int32_t(i));
  for (std::uint32_t i = 0; i < kNamespaceCount; ++i) EXPECT_EQ(FindNamespace(kNamespaces[i].uri), std::int32_t(i));
}

// A key with the row index it must give, or one of the two special results: kNotInTable for a name
// no row has, kNoName for an empty one.
struct LookupCase {
  const char* name;
  std::u16string_view key;
  std::int32_t expected;
};

// The keys sit close to real rows on purpose: another case, a prefix and colon, surrounding
// spaces, one letter too few or too many. The first and last rows test the two ends of the search
// range.
const LookupCase kElementLookups[] = {
    {"CaseMatters", u"checkBox", kEl_checkBox},
    {"LowerCaseRowIsAnother", u"checkbox", kEl_checkbox},
    {"AllCapitalsAbsent", u"CHECKBOX", kNotInTable},
    {"WithPrefixAbsent", u"w:p", kNotInTable},
    {"WithSpacesAbsent", u" p ", kNotInTable},
    {"ProperPrefixOfARowAbsent", u"tb", kNotInTable},
    {"KeyLongerThanRowAbsent", u"tblx", kNotInTable},
    {"EmptyName", u"", kNoName},
    {"FirstRow", u"AlternateContent", 0},
    {"LastRow", u"xfrm", std::int32_t(kElementNameCount - 1)},
};

class ElementLookupTest : public ::testing::TestWithParam<LookupCase> {};
TEST_P(ElementLookupTest, FindsTheRowOrReportsWhy) {
  EXPECT_EQ(FindElementName(GetParam().key), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Rows, ElementLookupTest, ::testing::ValuesIn(kElementLookups),
                         [](const auto& i) { return std::string(i.param.name); });

// The import readers and the export writers share these numbers with the other
// subsystems' documents of the token form (w:p is 0x15016B strict, 0x45016B transitional).
TEST(NameTablesTest, WordprocessingRowsHaveTheSharedIndexes) {
  EXPECT_EQ(kNs_wStrict, 21);
  EXPECT_EQ(kNs_w, 69);
  // A token holds the namespace index in its upper 16 bits and the name index in its lower 16.
  // Here 21 is 0x15, 69 is 0x45, and kEl_p is 0x16B in both.
  EXPECT_EQ(MakeToken(kNs_wStrict, kEl_p), 0x15016Bu);
  EXPECT_EQ(MakeToken(kNs_w, kEl_p), 0x45016Bu);
  EXPECT_EQ(FindNamespace(u"http://schemas.openxmlformats.org/wordprocessingml/2006/main"), kNs_w);
  EXPECT_EQ(FindNamespace(u"http://purl.oclc.org/ooxml/wordprocessingml/main"), kNs_wStrict);
  EXPECT_EQ(FindNamespace(u"http://example.com/unknown"), kNotInTable);
  EXPECT_EQ(FindNamespace(u""), kNoName);
}

// The lookups remember rows by where the key is stored: a key rewritten in place, cut to a
// prefix or grown at the same address must still get its own answer.
TEST(NameTablesTest, AKeyRewrittenInPlaceGetsItsOwnRow) {
  // The same string object is reused throughout, because a remembered answer keyed by address
  // alone would be wrong after each rewrite.
  std::u16string element = u"pPr";
  EXPECT_EQ(FindElementName(element), kEl_pPr);
  element = u"rPr";
  EXPECT_EQ(FindElementName(element), kEl_rPr);
  element = u"rPrX";
  EXPECT_EQ(FindElementName(element), kNotInTable);
  // The storage still holds rPrX, so only the length of the view separates this key from the one
  // just refused.
  EXPECT_EQ(FindElementName(std::u16string_view(element).substr(0, 3)), kEl_rPr);
  // The count is given because the text has a 0 inside; without it the assignment would stop after
  // the r.
  element.assign(u"r\0Pr", 4);
  EXPECT_EQ(FindElementName(element), kEl_r);  // the table's search ends a key at a 0

  std::u16string attribute = u"val";
  EXPECT_EQ(FindAttributeName(attribute), kAttr_val);
  attribute = u"vax";
  EXPECT_EQ(FindAttributeName(attribute), kNotInTable);
  attribute = u"";
  EXPECT_EQ(FindAttributeName(attribute), kNoName);

  // Several namespaces in turn, as the elements of one part name them.
  const std::u16string w = u"http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  std::u16string uri = w;
  // The first round fills whatever the lookup remembers, and the later rounds ask again with those
  // entries in place.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(FindNamespace(w), kNs_w);
    EXPECT_EQ(FindNamespace(u"http://purl.oclc.org/ooxml/wordprocessingml/main"), kNs_wStrict);
    EXPECT_EQ(FindNamespace(u"http://example.com/unknown"), kNotInTable);
    // Same address as w but one character shorter, so an answer remembered for the full text must
    // not be given.
    EXPECT_EQ(FindNamespace(std::u16string_view(w).substr(0, w.size() - 1)), kNotInTable);
    // Same length and same start as w, with only the last character different; a comparison of
    // length and beginning would take it for a match.
    uri.back() = u'X';
    EXPECT_EQ(FindNamespace(uri), kNotInTable);
    // Puts the text back, so that the next round again changes a string that was a real name.
    uri = w;
  }
}

TEST(NameTablesTest, SpecialIndexesGiveTokensThatMatchNoRow) {
  // A missing name sets all 32 bits, so the namespace is lost from the token even when it was
  // known. A missing namespace shows only in the upper half, as 0xFFFE.
  EXPECT_EQ(MakeToken(kNs_w, kNotInTable), 0xFFFFFFFFu);
  EXPECT_EQ(MakeToken(kNoName, kEl_p) >> 16, 0xFFFEu);
}

TEST(NameTablesTest, WeightsRateTheDrawingAndPackageNamespaces) {
  for (std::int32_t ns : {kNs_wpc, kNs_wpg, kNs_wps, kNs_extProps, kNs_extPropsStrict, kNs_contentTypes, kNs_cp, kNs_packageRels}) {
    EXPECT_EQ(kNamespaces[ns].weight, 20u) << ns;
  }
  EXPECT_EQ(kNamespaces[kNs_v].weight, 10u);
  // Counts the rows with a weight other than 0. Nine is the eight rows of weight 20 plus the one
  // of weight 10, so no other row carries a weight.
  std::uint32_t rated = 0;
  for (const NamespaceRow& row : kNamespaces) rated += row.weight != 0;
  EXPECT_EQ(rated, 9u);
}

// Rows that are not strict map to themselves, and so do the special indexes -1 and -2, which lets
// callers map an index without testing it first.
TEST(NameTablesTest, StrictRowsMapToTheirTransitionalRows) {
  EXPECT_EQ(StrictToTransitionalNamespace(kNs_wStrict), std::uint32_t(kNs_w));
  EXPECT_EQ(StrictToTransitionalNamespace(kNs_aStrict), std::uint32_t(kNs_a));
  EXPECT_EQ(StrictToTransitionalNamespace(kNs_extPropsStrict), std::uint32_t(kNs_extProps));
  EXPECT_EQ(StrictToTransitionalNamespace(kNs_customPropsStrict), std::uint32_t(kNs_customProps));
  EXPECT_EQ(StrictToTransitionalNamespace(kNs_w), std::uint32_t(kNs_w));
  EXPECT_EQ(StrictToTransitionalNamespace(std::uint32_t(-1)), std::uint32_t(-1));
  EXPECT_EQ(StrictToTransitionalNamespace(std::uint32_t(-2)), std::uint32_t(-2));
  std::uint32_t mapped = 0;
  // Counts the rows that map to a different row, which catches a strict row left out of the
  // mapping as well as one mapped by mistake.
  for (std::uint32_t i = 0; i < kNamespaceCount; ++i) mapped += StrictToTransitionalNamespace(i) != i;
  EXPECT_EQ(mapped, 22u);
}

TEST(NameTablesTest, StrictAndTransitionalRowsShareOnePrefixRecord) {
  EXPECT_EQ(kNamespaces[kNs_wStrict].prefix, kNamespaces[kNs_w].prefix);
  EXPECT_EQ(NamespacePrefix(kNs_w), u"w");
  // An empty prefix is a valid answer for a known namespace and does not mean that the row is
  // missing.
  EXPECT_EQ(NamespacePrefix(kNs_chart), u"");
  EXPECT_EQ(NamespacePrefix(kNs_qm26), u"qm26");
  EXPECT_EQ(ElementName(kEl_AlternateContent), u"AlternateContent");
  EXPECT_EQ(AttributeName(kAttr_val), u"val");
}

}  // namespace
}  // namespace ql

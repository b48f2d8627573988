// ElementNamesTest.cpp - the element-name table: order, ids, categories and exact lookup.
#include "parsers/ElementNames.h"

#include <gtest/gtest.h>

#include <string>

namespace Parsers {
namespace {

// Holds kElementNames to the rules that its readers can build on, then checks the two ways into
// it: lookupElement, from a name to a row, and tagName, from an id to a name. Rows stand in strict
// code unit order and each id equals its row's index, so adding a name in the middle renumbers
// every row after it, and the ids written out in these tests change as well.
TEST(ElementNamesTest, RowsAreSortedUniqueAndNumberedByPosition) {
  for (std::uint32_t i = 0; i < kElementNameCount; ++i) {
    const ElementNameRecord& row = kElementNames[i];
    EXPECT_EQ(row.id, i);
    EXPECT_EQ(std::u16string_view(row.name).size(), row.length);
    if (i > 0) {
      // Strictly less, so this rules out duplicates as well as disorder.
      EXPECT_LT(std::u16string_view(kElementNames[i - 1].name), std::u16string_view(row.name)) << i;
    }
  }
}

TEST(ElementNamesTest, EveryNameFindsItsOwnRow) {
  // Pointers are compared, so the answer must be the table's own row and not an equal one
  // elsewhere.
  for (const ElementNameRecord& row : kElementNames) EXPECT_EQ(lookupElement(row.name, row.length), &row);
}

TEST(ElementNamesTest, CategoriesHaveTheirSizes) {
  int counts[4] = {};
  // None has the value -1, so adding one shifts the categories to indexes 0 to 3. The four counts
  // below add up to 233, the size of the table.
  for (const ElementNameRecord& row : kElementNames) ++counts[static_cast<int>(row.category) + 1];
  EXPECT_EQ(counts[0], 92);  // none
  EXPECT_EQ(counts[1], 88);  // special
  EXPECT_EQ(counts[2], 14);  // formatting
  EXPECT_EQ(counts[3], 39);  // ordinary
}

struct LookupCase {
  const char* label;
  const char16_t* name;
  ElementId id;
  ElementCategory category;
};

constexpr auto S = ElementCategory::Special;
constexpr auto F = ElementCategory::Formatting;
constexpr auto O = ElementCategory::Ordinary;
constexpr auto N = ElementCategory::None;

// Beside real names stand near misses: other letter case, as "foreignobject" against
// "foreignObject", bare prefixes of real names, and one unit too many, as the 20 units of
// "feComponentTransferX" against the 19 of the real name. The last two rows catch a comparison
// that drops the high byte: 0x0170 cut to 0x70 would pass for 'p'.
const LookupCase kLookupCases[] = {
    {"P", u"p", 167, S},
    {"UpperCaseP", u"P", kNoElementId, N},
    {"CapitalBody", u"Body", kNoElementId, N},
    {"ForeignObject", u"foreignObject", 93, S},
    {"ForeignObjectLowerCase", u"foreignobject", kNoElementId, N},
    {"ForeignObjectPrefix", u"foreignO", kNoElementId, N},
    {"PrefixFe", u"fe", kNoElementId, N},
    {"PrefixFeO", u"feO", kNoElementId, N},
    {"PrefixFor", u"for", kNoElementId, N},
    {"PrefixFeCompone", u"feCompone", kNoElementId, N},
    {"AnnotationXml", u"annotation-xml", 11, S},
    {"FontFaceFormat", u"font-face-format", 88, N},
    {"Mglyph", u"mglyph", 148, O},
    {"Nineteen", u"feComponentTransfer", 59, N},
    {"Twenty", u"feComponentTransferX", kNoElementId, N},
    {"Empty", u"", kNoElementId, N},
    {"WordT", u"t", kNoElementId, N},
    {"WordR", u"r", kNoElementId, N},
    {"WordTbl", u"tbl", kNoElementId, N},
    {"WordSectPr", u"sectPr", kNoElementId, N},
    {"WordDocument", u"document", kNoElementId, N},
    {"Tr", u"tr", 220, S},
    {"Br", u"br", 27, S},
    {"Col", u"col", 36, S},
    {"Style", u"style", 201, S},
    {"Font", u"font", 86, F},
    {"Link", u"link", 128, S},
    {"Body", u"body", 26, S},
    {"Html", u"html", 113, S},
    {"Head", u"head", 109, S},
    {"HighByteUnit", u"\u0170", kNoElementId, N},  // low byte is 'p'
    {"HighByteInBr", u"b\u0172", kNoElementId, N},  // low byte is 'r'
};

class ElementLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ElementLookupTest, FindsExactlyTheNamedRow) {
  const LookupCase& c = GetParam();
  const std::u16string name = c.name;
  const ElementNameRecord* row = lookupElement(name.data(), static_cast<std::uint32_t>(name.size()));
  // For a name outside the table the row's category is not compared, since there is no record to
  // read it from.
  if (c.id == kNoElementId) {
    EXPECT_EQ(row, nullptr);
  } else {
    // ASSERT ends the test here on null, before the checks below read through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, c.id);
    EXPECT_EQ(row->category, c.category);
    EXPECT_EQ(std::u16string_view(row->name), name);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ElementLookupTest, ::testing::ValuesIn(kLookupCases),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(ElementNamesTest, LookupReadsOnlyTheGivenLength) {
  const char16_t text[] = u"brx";
  // The text runs on past the two units, so the lookup must stop at the length and not look for a
  // terminator.
  EXPECT_EQ(lookupElement(text, 2)->id, 27u);
  EXPECT_EQ(lookupElement(text, 3), nullptr);
}

TEST(ElementNamesTest, TagNameReadsTheTableById) {
  EXPECT_EQ(tagName(kElementHtml), u"html");
  EXPECT_EQ(tagName(0), u"a");
  EXPECT_EQ(tagName(232), u"xmp");
  // The last row is 232, so 233 is the first id past the end; it gives an empty name, as
  // kNoElementId does.
  EXPECT_TRUE(tagName(233).empty());
  EXPECT_TRUE(tagName(kNoElementId).empty());
}

}  // namespace
}  // namespace Parsers

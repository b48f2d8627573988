// FieldTypesTest.cpp - the field-type table and its name index, and the host field filter
// as the parameter block sets it.
#include "import/core/FieldTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "ParamBlock.h"
#include "frame/TextServices.h"
#include "import/core/CWpxImporter.h"
#include "support/Pages.h"

namespace ql {
namespace {

using test::ParamBlock;

// Lowers ASCII letters only, one code unit at a time, so the index order below is judged without
// regard to letter case.
std::u16string Folded(const char16_t* s) {
  std::u16string out(s);
  for (char16_t& c : out) c = FoldAsciiLower(c);
  return out;
}

// Checks the index against the name table in two steps: the first loop proves order and valid
// codes, the second compares the collected codes with the table in both directions.
TEST(FieldTypeTable, NameIndexIsSortedUniqueAndCoversEveryNamedType) {
  std::set<std::uint32_t> indexed;
  for (std::uint32_t i = 0; i < kFieldNameIndexCount; ++i) {
    const std::uint32_t code = kFieldNameIndex[i];
    // Both asserts stop the test before a bad code is used as a subscript or a null name is turned
    // into a string.
    ASSERT_LT(code, kFirstTextInputType);
    ASSERT_NE(kFieldTypeNames[code], nullptr) << code;
    if (i > 0) {
      // Strict less-than covers order and uniqueness at once: two names that differ only in ASCII
      // case fold to equal strings and fail here.
      EXPECT_LT(Folded(kFieldTypeNames[kFieldNameIndex[i - 1]]), Folded(kFieldTypeNames[code])) << i;
    }
    indexed.insert(code);
  }
  // The set drops repeats, so this counts distinct codes and not index entries.
  EXPECT_EQ(indexed.size(), 100u);
  // Fails both for a named type that the index lacks and for an indexed code without a name.
  for (std::uint32_t code = 0; code < kFirstTextInputType; ++code)
    EXPECT_EQ(indexed.count(code) == 1, kFieldTypeNames[code] != nullptr) << code;
  for (std::uint32_t code : {0u, 1u, 2u, 76u}) EXPECT_EQ(kFieldTypeNames[code], nullptr) << code;
  EXPECT_EQ(std::u16string(kFieldTypeNames[109]), u"calculated");
}

struct LookupCase {
  const char* name;
  const char16_t* text;
  // Rows that match no name expect 1. That code has no name in the table, so it cannot be confused
  // with a real match.
  std::uint32_t code;
};
// AUTOTEXT is the start of AUTOTEXTLIST, so that pair shows that the whole name must match. RE and
// REFX check the same for REF, one unit short and one unit long.
const LookupCase kLookups[] = {
    {"First", u"=", 34},
    {"Last", u"XE", 4},
    {"SmallLetters", u"hyperlink", 88},
    {"MixedCase", u"MergeField", 59},
    {"ShorterOfTwo", u"AUTOTEXT", 79},
    {"LongerOfTwo", u"AUTOTEXTLIST", 89},
    {"PseudoType", u"sdtRow", 103},
    {"TextInputTypesAreNotNames", u"regular", 1},
    {"Unknown", u"REFX", 1},
    {"Prefix", u"RE", 1},
    {"Empty", u"", 1},
    {"NonAsciiIsNotFolded", u"\u00CDF", 1},
};
class LookupFieldCodeTest : public ::testing::TestWithParam<LookupCase> {};
TEST_P(LookupFieldCodeTest, FindsTheCode) { EXPECT_EQ(LookupFieldCode(GetParam().text), GetParam().code); }
INSTANTIATE_TEST_SUITE_P(Rows, LookupFieldCodeTest, ::testing::ValuesIn(kLookups),
                         [](const auto& i) { return std::string(i.param.name); });

// Codes whose filter byte a row expects set; every other byte must be 0.
struct FilterCase {
  const char* name;
  std::uint32_t options;
  // The list holds NULs between its names, so its length has to travel beside the pointer.
  const char16_t* list;  // names with their NULs; null for no list
  std::size_t listUnits;
  std::set<std::uint32_t> carried;
  bool appliedBitCleared;
};

// Builds the set by removal from 1 upward. Code 0 is never in it, but unnamed codes such as 2 and
// 76 are, so the default does not depend on a type having a name.
std::set<std::uint32_t> DefaultSet(bool formFields) {
  std::set<std::uint32_t> s;
  for (std::uint32_t c = 1; c < kFirstTextInputType; ++c) s.insert(c);
  for (std::uint32_t c : {13u, 26u, 33u, 37u, 57u, 58u, 67u, 88u, 95u}) s.erase(c);
  // These three leave the set when the row passes kOptControlsAsFormFields.
  if (!formFields)
    for (std::uint32_t c : {70u, 71u, 83u}) s.erase(c);
  return s;
}

// The applied bit is set beforehand, so that a row can see whether the read clears it.
constexpr std::uint32_t kNames = params::kOptFieldNames | params::kOptFieldFilterApplied;
// Expands to two initialisers, the pointer and the unit count. The count includes the literal's
// own terminator: "REF\0" gives 5 units, three letters and two NULs.
#define LIST(s) s, sizeof(s) / sizeof(char16_t)
// Types 13, 33 and 88 are missing from the default set, so the rows that name them show that a
// list replaces the default and does not merely narrow it.
const FilterCase kFilters[] = {
    {"WithoutTheOptionNothing", params::kOptFieldFilterApplied, LIST(u"REF\0"), {}, false},
    {"NoListGivesTheDefaultSet", kNames, nullptr, 0, DefaultSet(true), true},
    {"DefaultSetWithoutFormFields", kNames | params::kOptControlsAsFormFields, nullptr, 0, DefaultSet(false), true},
    {"ListedNameTrimmedAndFolded", kNames, LIST(u"  hyperlink \0"), {88}, true},
    {"EmbedUnknownAndTextInputIgnored", kNames, LIST(u"EMBED\0NOPE\0regular\0"), {}, true},
    {"EmptyNameEndsTheList", kNames, LIST(u"REF\0\0PAGE\0"), {3}, true},
    {"BlankNameIsSkipped", kNames, LIST(u"   \0PAGE\0TOC\0"), {13, 33}, true},
    {"PseudoTypes", kNames, LIST(u"SDTCELL\0sdtblock\0"), {100, 102}, true},
};
#undef LIST

class FieldFilterTest : public ::testing::TestWithParam<FilterCase> {};
TEST_P(FieldFilterTest, SetsTheListedTypes) {
  const FilterCase& c = GetParam();
  ParamBlock block;
  block.Put<std::uint32_t>(params::kOptionsAt, c.options);
  // The list with its final empty name, as the host gives it.
  std::u16string list;
  // The counted assign keeps the embedded NULs; assigning from the pointer alone would stop after
  // the first name.
  if (c.list) list.assign(c.list, c.listUnits);
  // No length is passed on here, so the reader has to find the end of the list from its NULs.
  if (c.list) block.PutString(params::kFieldNamesAt, list.c_str());
  CWpxImporter importer;
  importer.m_params = block.Data();
  importer.m_hostVersion = 1800;
  ReadImportParameters(importer);
  // Goes over the whole range, so a byte set by mistake fails as well as one left out.
  for (std::uint32_t code = 0; code < kFirstTextInputType; ++code)
    EXPECT_EQ(importer.m_fieldFilter[code], c.carried.count(code) ? 1 : 0) << code;
  EXPECT_EQ((importer.m_options & params::kOptFieldFilterApplied) == 0, c.appliedBitCleared);
}
INSTANTIATE_TEST_SUITE_P(Rows, FieldFilterTest, ::testing::ValuesIn(kFilters),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(FieldFilter, ListEndsWhereReadableMemoryEnds) {
  ::test::Pages pages(2);
  pages.Protect(1, ::test::Access::kNone);
  // "REF", NUL, then "PAGE" running into the page that cannot be read.
  static const char16_t kText[] = u"REF\0PAGE";
  // Leaves out the literal's own terminator: 8 units, 16 bytes, the last of them the E of PAGE.
  const std::size_t units = sizeof kText / sizeof(char16_t) - 1;
  // Places the text so that it ends exactly at the page boundary. Reading one unit further would
  // touch the protected page.
  auto* at = pages.Page(1) - units * sizeof(char16_t);
  std::memcpy(at, kText, units * sizeof(char16_t));
  ParamBlock block;
  block.Put<std::uint32_t>(params::kOptionsAt, params::kOptFieldNames);
  block.Put<std::uint64_t>(params::kFieldNamesAt, reinterpret_cast<std::uintptr_t>(at));
  CWpxImporter importer;
  importer.m_params = block.Data();
  importer.m_hostVersion = 1800;
  ReadImportParameters(importer);
  // REF has its NUL in readable memory and counts. PAGE is cut off before a NUL is found and is
  // dropped.
  EXPECT_EQ(importer.m_fieldFilter[kFieldREF], 1);
  EXPECT_EQ(importer.m_fieldFilter[kFieldPAGE], 0);
}

// Calls the filter step directly, with m_params never assigned. The same option with a block but
// no list gives the default set; here the result is empty.
TEST(FieldFilter, WithoutABlockNothingIsCarried) {
  CWpxImporter importer;
  importer.m_options = params::kOptFieldNames;
  ApplyFieldNameFilter(importer);
  for (std::uint8_t b : importer.m_fieldFilter) EXPECT_EQ(b, 0);
}

// Sets the filter bytes by hand, so IsFieldCarried is tested apart from the parameter reading.
class FieldCarriedTest : public ::testing::Test {
protected:
  void SetUp() override {
    importer.m_options = params::kOptFieldNames;
    importer.m_fieldFilter[kFieldREF] = 1;
    importer.m_fieldFilter[kFieldPAGEREF] = 1;
    importer.m_fieldFilter[kFieldHYPERLINK] = 1;
  }
  CWpxImporter importer;
};

TEST_F(FieldCarriedTest, ByTheFilterByte) {
  EXPECT_TRUE(IsFieldCarried(importer, kFieldREF));
  EXPECT_FALSE(IsFieldCarried(importer, kFieldDATE));
  EXPECT_FALSE(IsFieldCarried(importer, kFirstTextInputType));
  // The byte for REF is still 1; without the option it no longer counts.
  importer.m_options = 0;
  EXPECT_FALSE(IsFieldCarried(importer, kFieldREF));
}

// SetUp leaves the byte for NUMPAGES at 0, so the true result comes from the story kind alone.
TEST_F(FieldCarriedTest, PageCountOutsideHeadersAndFootersAlways) {
  importer.m_storyKind = 0;
  EXPECT_TRUE(IsFieldCarried(importer, kFieldNUMPAGES));
  importer.m_storyKind = 2;
  EXPECT_FALSE(IsFieldCarried(importer, kFieldNUMPAGES));
}

TEST_F(FieldCarriedTest, InsideATableOfContentsReferencesAreNot) {
  // With this state bit set, PAGEREF and HYPERLINK are refused although their bytes are 1, while
  // REF still follows its byte.
  importer.m_stateFlags |= 0x1000000;
  EXPECT_FALSE(IsFieldCarried(importer, kFieldPAGEREF));
  EXPECT_FALSE(IsFieldCarried(importer, kFieldHYPERLINK));
  EXPECT_TRUE(IsFieldCarried(importer, kFieldREF));
}

}  // namespace
}  // namespace ql

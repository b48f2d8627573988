// BuiltinStylesTest.cpp - the built-in style table, its indexes and the host style names.
#include "hostdoc/BuiltinStyles.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ql {
namespace {

TEST(BuiltinStyles, EveryIndexIsSortedAndPointsBackAtItsRow) {
  struct Index {
    const StyleNameIndexRow* rows;
    std::uint32_t count;
    // A pointer to member lets one loop check all three indexes, each against the column it was
    // sorted by.
    const char16_t* BuiltinStyleRow::*column;
  };
  const Index kIndexes[] = {{kBuiltinStylesByDisplayName, kBuiltinStyleCount, &BuiltinStyleRow::displayName},
                            {kBuiltinStylesByName, kBuiltinStyleCount, &BuiltinStyleRow::name},
                            {kBuiltinStylesByStyleId, kBuiltinStyleCount, &BuiltinStyleRow::styleId}};
  for (const Index& index : kIndexes) {
    for (std::uint32_t i = 0; i < index.count; ++i) {
      // Strictly less, so a duplicate name within an index fails as well as a wrong order.
      if (i > 0) { EXPECT_LT(std::u16string_view(index.rows[i - 1].name), std::u16string_view(index.rows[i].name)); }
      // The value of an index row is a row number in kBuiltinStyles; reading the column there must
      // give back the same text.
      EXPECT_EQ(std::u16string_view(kBuiltinStyles[index.rows[i].value].*index.column), index.rows[i].name);
    }
  }
  for (std::uint32_t i = 1; i < kHostStyleNameCount; ++i)
    EXPECT_LT(std::u16string_view(kHostStyleNamesByName[i - 1].name), std::u16string_view(kHostStyleNamesByName[i].name));
}

struct LookupCase {
  const char16_t* text;
  // Row numbers in kBuiltinStyles, or -1 where that column does not hold the text.
  std::int32_t byName, byDisplayName, byStyleId;
};
// The three columns can differ for one style: row 1 is "heading 1" by name, "Heading 1" by display
// name and "Heading1" by style id. Case and spaces count in each lookup.
constexpr LookupCase kLookups[] = {
    {u"Normal", 0, 0, 0},
    {u"heading 1", 1, -1, -1},
    {u"Heading 1", -1, 1, -1},
    {u"Heading1", -1, -1, 1},
    {u"annotation text", 30, -1, -1},
    {u"Comment Text", -1, 30, -1},
    {u"Normal (Web)", 94, 94, -1},
    {u"NormalWeb", -1, -1, 94},
    {u"IndexHeading", -1, -1, 33},
    {u"Light Shading Accent 1", 172, -1, -1},
    {u"LightShading-Accent1", -1, -1, 172},
    {u"Grid Table Light", 272, -1, -1},
    {u"Smart Link", 375, -1, -1},
    {u"SmartLink", -1, 375, 375},
    {u"1ai", -1, -1, 108},
    {u"heading", -1, -1, -1},
    {u"", -1, -1, -1},
};

TEST(BuiltinStyles, LookupsAreExact) {
  for (const LookupCase& c : kLookups) {
    EXPECT_EQ(BuiltinStyleId(c.text), c.byName);
    EXPECT_EQ(BuiltinStyleByDisplayName(c.text), c.byDisplayName);
    EXPECT_EQ(BuiltinStyleByStyleId(c.text), c.byStyleId);
  }
  EXPECT_EQ(kBuiltinStyles[38].kind, 2u);
  EXPECT_EQ(kBuiltinStyles[107].kind, 4u);
  EXPECT_EQ(kBuiltinStyles[154].kind, 3u);
  EXPECT_EQ(kBuiltinStyles[179].kind, 1u);
}

TEST(BuiltinStyles, HostStyleNames) {
  EXPECT_EQ(HostStyleId(u"[Normal]"), 0u);
  EXPECT_EQ(HostStyleId(u"TOC_Level1"), 1u);
  EXPECT_EQ(HostStyleId(u"TOC_Level10"), 10u);
  EXPECT_EQ(HostStyleId(u"FN_Text"), 13u);
  // 0xFFFFFFFF means not found. Here the case is wrong, and below the name is only the beginning
  // of others.
  EXPECT_EQ(HostStyleId(u"fn_text"), 0xFFFFFFFFu);
  EXPECT_EQ(HostStyleId(u"TOC_Level"), 0xFFFFFFFFu);
  EXPECT_EQ(kHostStyleNames[11].builtinIndex, 266);
  // The id is also the row number: row 10 is "TOC_Level10", whose 11 characters are counted
  // without a terminator.
  EXPECT_EQ(kHostStyleNames[10].length, 11u);
}

}  // namespace
}  // namespace ql

// ValueTablesTest.cpp - the generated simple-type tables: order, uniqueness, shared rows.
#include "ooxml/generated/OoxmlValues.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ql {
namespace {

// Checks the generated name tables for what a lookup by name needs: strict order, no duplicates,
// right lengths and the agreed row numbers. One template serves all the tables, as it uses just
// the text and length of a row, and the table name passed in tells failures apart.
template <class Row>
void ExpectSortedAndUnique(const Row* rows, std::uint32_t count, const char* table) {
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::u16string_view text(rows[i].text);
    EXPECT_EQ(text.size(), rows[i].length) << table << " row " << i;
    // Looking up a row's own text must give back that row's index.
    EXPECT_EQ(FindNameRow(text, rows, count), std::int32_t(i)) << table << " row " << i;
    if (i > 0) {
      // Strictly less: two equal neighbours fail here too, which is how duplicates are found.
      EXPECT_TRUE(std::u16string_view(rows[i - 1].text) < text) << table << " rows " << i - 1 << ", " << i;
    }
  }
}

TEST(ValueTablesTest, EveryTableIsSortedByCodeUnitsAndUnique) {
  ExpectSortedAndUnique(kBorderStyleNames, kBorderStyleNamesCount, "border styles");
  ExpectSortedAndUnique(kNumberFormatNames, kNumberFormatNamesCount, "number formats");
  ExpectSortedAndUnique(kSystemColorNames, kSystemColorNamesCount, "system colours");
  ExpectSortedAndUnique(kVmlColorNames, kVmlColorNamesCount, "VML colours");
  ExpectSortedAndUnique(kPresetColorNames, kPresetColorNamesCount, "preset colours");
  ExpectSortedAndUnique(kSchemeColorNames, kSchemeColorNamesCount, "scheme colours");
  ExpectSortedAndUnique(kMeasureUnits, kMeasureUnitsCount, "units");
  ExpectSortedAndUnique(kOnOffValues, kOnOffValuesCount, "on/off");
}

// Border styles and number formats travel between import and export as row indexes.
TEST(ValueTablesTest, RowsHaveTheIndexesTheOtherSubsystemsUse) {
  // As rows are sorted, a name added between double (61) and nil (108) would move nil, none,
  // single, thick and triple up by one.
  EXPECT_EQ(kBorderStyleNamesCount, 199u);
  EXPECT_EQ(kBorder_double, 61);
  EXPECT_EQ(kBorder_nil, 108);
  EXPECT_EQ(kBorder_none, 109);
  EXPECT_EQ(kBorder_single, 143);
  EXPECT_EQ(kBorder_thick, 156);
  EXPECT_EQ(kBorder_triple, 183);
  EXPECT_EQ(kNumberFormatNamesCount, 63u);
  EXPECT_EQ(kNumFmt_bullet, 5);
  EXPECT_EQ(kNumFmt_decimal, 13);
  EXPECT_EQ(kNumFmt_none, 48);
  EXPECT_EQ(kSystemColorNamesCount, 30u);
  EXPECT_EQ(kVmlColorNamesCount, 16u);
  EXPECT_EQ(kPresetColorNamesCount, 140u);
  EXPECT_EQ(kSchemeColorNamesCount, 17u);
}

}  // namespace
}  // namespace ql

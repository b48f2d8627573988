// FootnotePropertiesTest.cpp - the host's note numbering from a footnote-properties record,
// and the table of host number formats it goes through.
#include "import/parts/FootnoteProperties.h"

#include <gtest/gtest.h>

#include <string>

#include "import/core/CWpxImporter.h"
#include "import/core/generated/SectionNumberFormats.h"
#include "ooxml/generated/OoxmlValues.h"

namespace ql {
namespace {

// The kNumFmt_ constants index both tables, so a row out of step with the names would silently
// give a number format the host value of another one.
TEST(SectionNumberFormats, RowsFollowTheSortedNumberFormatNames) {
  ASSERT_EQ(kSectionNumberFormatCount, kNumberFormatNamesCount);
  for (std::uint32_t i = 0; i < kSectionNumberFormatCount; ++i) {
    EXPECT_EQ(std::u16string_view(kSectionNumberFormats[i].name),
              std::u16string_view(kNumberFormatNames[i].text, kNumberFormatNames[i].length))
        << i;
    if (i > 0) {
      // Strictly less, so the names are not only in order but also free of duplicates.
      EXPECT_LT(std::u16string_view(kSectionNumberFormats[i - 1].name), std::u16string_view(kSectionNumberFormats[i].name));
    }
  }
  EXPECT_EQ(kSectionNumberFormats[kNumFmt_decimal].hostFormat, 0);
  EXPECT_EQ(kSectionNumberFormats[kNumFmt_upperRoman].hostFormat, 1);
  EXPECT_EQ(kSectionNumberFormats[kNumFmt_none].hostFormat, 255);
  EXPECT_EQ(kSectionNumberFormats[kNumFmt_russianUpper].hostFormat, 59);
}

struct NumberingCase {
  const char* name;
  std::uint32_t start, format;
  std::uint16_t hostStart;
  std::uint8_t hostFormat;
};
// A start from 1 to 65534 is kept and anything else becomes 1, including 0xFFFFFFFF, which is -1
// in 32 bits. The note formats have numbers of their own: upperRoman is 1 in the section table but
// 6 here, and decimal is 0 there and 3 here. A format without a counterpart, or an index with no
// row, falls back to decimal.
const NumberingCase kNumberings[] = {
    {"Defaults", 1, kNumFmt_decimal, 1, 3},
    {"LowerLetter", 65534, kNumFmt_lowerLetter, 65534, 4},
    {"UpperLetter", 2, kNumFmt_upperLetter, 2, 5},
    {"UpperRoman", 3, kNumFmt_upperRoman, 3, 6},
    {"LowerRoman", 4, kNumFmt_lowerRoman, 4, 7},
    {"OtherFormatsAreDecimal", 1, kNumFmt_chicago, 1, 3},
    {"FormatBeyondTheTable", 1, 63, 1, 3},
    {"StartZero", 0, kNumFmt_decimal, 1, 3},
    {"StartTooLarge", 65535, kNumFmt_decimal, 1, 3},
    {"StartNegative", 0xFFFFFFFFu, kNumFmt_decimal, 1, 3},
};
class FootnoteNumberingTest : public ::testing::TestWithParam<NumberingCase> {};
TEST_P(FootnoteNumberingTest, GoesToTheDocumentRecord) {
  const NumberingCase& c = GetParam();
  CWpxImporter importer;
  // The two middle values are the same for every row, so only the start and the format can account
  // for a difference in the result.
  ApplyFootnoteNumbering(importer, FootnoteProperties{c.start, 0, 2, c.format});
  EXPECT_EQ(importer.m_docData->m_tail.footnoteStart, c.hostStart);
  EXPECT_EQ(importer.m_docData->m_tail.footnoteFormat, c.hostFormat);
}
INSTANTIATE_TEST_SUITE_P(Rows, FootnoteNumberingTest, ::testing::ValuesIn(kNumberings),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

// NumberFormattingTest.cpp - number text, whatever locale the process has set.
#include "frame/NumberFormatting.h"

#include <locale>

#include <gtest/gtest.h>

namespace {

TEST(NumberFormattingTest, Integers) {
  std::u16string s;
  // Written as a subtraction because 2147483648 does not fit an int, so the negated literal would
  // have a wider type.
  ql::FormatInt(&s, -2147483647 - 1);
  EXPECT_EQ(s, u"-2147483648");
  // The same string is passed again: the result replaces the old text and is not appended.
  ql::FormatInt(&s, 1234567);
  EXPECT_EQ(s, u"1234567");
}

TEST(NumberFormattingTest, UnsignedWidthFillAndBase) {
  std::u16string s;
  ql::FormatUInt(&s, 10, 2, '0', std::ios_base::hex | std::ios_base::uppercase);
  EXPECT_EQ(s, u"0A");
  ql::FormatUInt(&s, 0xabc, 2, '0', std::ios_base::hex);
  EXPECT_EQ(s, u"abc");
  // Flags without a base mean decimal.
  ql::FormatUInt(&s, 42, 5, '0', std::ios_base::fmtflags{});
  EXPECT_EQ(s, u"00042");
  // The width is a minimum, so six digits are not cut to four.
  ql::FormatUInt(&s, 123456, 4, '0', std::ios_base::dec);
  EXPECT_EQ(s, u"123456");
  ql::FormatUInt(&s, 8, 3, ' ', std::ios_base::oct);
  EXPECT_EQ(s, u" 10");
}

TEST(NumberFormattingTest, DoublesAsTenSignificantDigits) {
  struct Row {
    double v;
    std::u16string text;
  };
  // 12345678901 has eleven digits; ten are kept as 1.234567890e+10 and the trailing zero is
  // dropped.
  const Row rows[] = {{1.5, u"1.5"},          {0.00001, u"1e-05"},       {100, u"100"},
                      {1.0 / 3, u"0.3333333333"}, {12345678901.0, u"1.23456789e+10"}, {-0.25, u"-0.25"}};
  std::u16string s;
  for (const Row& r : rows) {
    ql::FormatDouble(&s, r.v);
    EXPECT_EQ(s, r.text);
  }
}

// A host may have set a global locale with a comma decimal separator and grouping.
struct CommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds the byte value 3, not the character '3': groups of three digits, so 1234567
  // would print as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(NumberFormattingTest, IgnoresTheProcessLocale) {
  // The new locale owns the facet and deletes it, so there is no matching delete here.
  std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
  std::u16string d, i, u;
  ql::FormatDouble(&d, 1.5);
  ql::FormatInt(&i, 1234567);
  ql::FormatUInt(&u, 1234567, 0, '0', std::ios_base::fmtflags{});
  // Restored before the checks, so neither their messages nor later tests run under the comma
  // locale.
  std::locale::global(previous);
  EXPECT_EQ(d, u"1.5");
  EXPECT_EQ(i, u"1234567");
  EXPECT_EQ(u, u"1234567");
}

TEST(NumberFormattingTest, WidenAndNumberedNames) {
  std::u16string s;
  // Bytes from 0x80 up must widen without sign extension: 0xE9 becomes U+00E9, not U+FFE9.
  ql::WidenString(&s, std::string("a\xE9\xFF", 3));
  EXPECT_EQ(s, u"a\u00E9\u00FF");
  // Replaces the string with the prefix and 7, and returns the next number to use.
  EXPECT_EQ(ql::AppendNumberedName(u"rId", &s, 7), 8u);
  EXPECT_EQ(s, u"rId7");
}

}  // namespace

// WsprintfTest.cpp - the wsprintfW patterns the filter formats with.
#include "platform/Wsprintf.h"

#include <gtest/gtest.h>

namespace {

// Checks zero padding, widths, hexadecimal, sign and the literal percent; the returned count, 24
// for the timestamp, equals the text's length.
TEST(WsprintfTest, Patterns) {
  std::u16string out;
  EXPECT_EQ(ql::platform::Wsprintf(&out, u"%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", {2024, 5, 6, 7, 8, 9, 10}), 24u);
  EXPECT_EQ(out, u"2024-05-06T07:08:09.010Z");
  ql::platform::Wsprintf(&out, u"%08X", {0xBEEFu});
  EXPECT_EQ(out, u"0000BEEF");
  ql::platform::Wsprintf(&out, u"_x%04x_", {0x1Fu});
  EXPECT_EQ(out, u"_x001f_");
  ql::platform::Wsprintf(&out, u"%u%%", {30827u});
  EXPECT_EQ(out, u"30827%");
  // Arguments travel as unsigned 32-bit values, so -12 is passed as its bit pattern and %d reads
  // it as signed.
  ql::platform::Wsprintf(&out, u"%d|%5d|%-3u|", {static_cast<std::uint32_t>(-12), 7u, 1u});
  EXPECT_EQ(out, u"-12|    7|1  |");
  ql::platform::Wsprintf(&out, u"%02u", {123u});
  EXPECT_EQ(out, u"123");
}

}  // namespace

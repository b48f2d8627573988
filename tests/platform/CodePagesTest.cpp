// CodePagesTest.cpp - the platform's code pages: built-in single-byte tables, UTF-8 with
// the Windows replacement rules, the multi-byte pages and the buffer contract.
#include "platform/CodePages.h"

#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/generated/SingleByteCodePages.h"

namespace {

namespace p = ql::platform;

// Converts bytes to UTF-16 through the platform and compares the text with rows of expected
// results, for single-byte, multi-byte and UTF-8 pages. The helper makes the usual two calls: one
// without a buffer for the length, then one with a buffer of exactly that length, which must
// report the same count. A length of 0 ends it early with an empty string, so a refused page and
// an empty input look alike to its callers. The tests for buffer sizes and unknown pages therefore
// call the platform function directly.
std::u16string Convert(std::uint32_t codePage, std::string_view bytes) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto n = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t need = p::MultiByteToWideChar(codePage, b, n, nullptr, 0);
  std::u16string out(need, u'\0');
  if (need == 0) return out;
  EXPECT_EQ(p::MultiByteToWideChar(codePage, b, n, out.data(), need), need);
  return out;
}

TEST(SingleByteTablesTest, SortedByCodePageAndUnique) {
  // Starts at 1 because each entry is compared with the one before it; the strict comparison
  // rejects duplicates as well as wrong order.
  for (std::size_t i = 1; i < std::size(p::kSingleBytePages); ++i) {
    EXPECT_LT(p::kSingleBytePages[i - 1].codePage, p::kSingleBytePages[i].codePage);
  }
}

TEST(CodePagesTest, SystemAnsiPageIs1252WithTheC1Bytes) {
  EXPECT_EQ(p::GetACP(), 1252u);
  // Page 0 stands for the system's ANSI page. 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in
  // 1252 and come out as the control codes of the same value.
  EXPECT_EQ(Convert(0, "\x80\x81\x8D\x8F\x90\x9D\x9F\xE9"), u"\u20AC\u0081\u008D\u008F\u0090\u009D\u0178\u00E9");
  EXPECT_EQ(Convert(1252, "A\x99"), u"A\u2122");
}

struct PageCase {
  const char* name;
  std::uint32_t codePage;
  std::string_view bytes;
  std::u16string text;
};

const PageCase kPageCases[] = {
    {"Cyrillic", 1251, "\xC0\xFF\x88", u"\u0410\u044F\u20AC"},
    {"CentralEuropean", 1250, "\x8A\xB9", u"\u0160\u0105"},
    {"GreekUndefinedBytes", 1253, "\xAA\xD2\xFF\x81", u"\uF8F9\uF8FA\uF8FB\u0081"},
    {"HebrewDefinedPoint", 1255, "\xCA\xE0", u"\u05BA\u05D0"},
    {"ThaiUndefinedBytes", 874, "\xDB\xFF", u"\uF8C1\uF8C8"},
    {"Arabic", 1256, "\xC7", u"\u0627"},
    {"Oem437", 437, "\x01\xB0", u"\u0001\u2591"},
    {"MacRoman", 10000, "\x80\xDB", u"\u00C4\u00A4"},
    {"Koi8r", 20866, "\xC1", u"\u0430"},
    {"Latin2Iso", 28592, "\xA1", u"\u0104"},
    {"ShiftJis", 932, "\x82\xA0" "a", u"\u3042a"},
    {"Gbk", 936, "\xC4\xE3", u"\u4F60"},
    {"Big5", 950, "\xA4\x40", u"\u4E00"},
    {"Korean", 949, "\xB0\xA1", u"\uAC00"},
    {"Gb18030FourBytes", 54936, "\x90\x30\x81\x30", u"\xD800\xDC00"},
    {"ShiftJisBadTrail", 932, "\x81\x20", u"\u30FB "},
};

class PageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(PageTest, Converts) {
  const PageCase& c = GetParam();
  EXPECT_TRUE(p::IsValidCodePage(c.codePage));
  EXPECT_EQ(Convert(c.codePage, c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, PageTest, ::testing::ValuesIn(kPageCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The number of U+FFFD matters as much as their presence. E2 82 is a valid beginning cut short and
// gives one, but C0 can begin nothing, so C0 AF gives two. After ED a second byte above 9F is
// refused, and after F4 one above 8F, so there each byte is replaced by itself.
const PageCase kUtf8Cases[] = {
    {"Ascii", 65001, "abc", u"abc"},
    {"TwoBytes", 65001, "\xC3\xA9", u"\u00E9"},
    {"FourBytes", 65001, "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
    {"LoneContinuation", 65001, "a\x80" "b", u"a\uFFFDb"},
    {"TruncatedThreeBytes", 65001, "\xE2\x82", u"\uFFFD"},
    {"TruncatedThenAscii", 65001, "\xE2\x82" "a", u"\uFFFDa"},
    {"Overlong", 65001, "\xC0\xAF", u"\uFFFD\uFFFD"},
    {"EncodedSurrogate", 65001, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
    {"BeyondUnicode", 65001, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"InvalidLead", 65001, "\xFF", u"\uFFFD"},
};

class Utf8Test : public ::testing::TestWithParam<PageCase> {};

TEST_P(Utf8Test, ReplacesMalformedInput) {
  const PageCase& c = GetParam();
  EXPECT_EQ(Convert(c.codePage, c.bytes), c.text);
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf8Test, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CodePagesTest, BufferContract) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>("abcd");
  char16_t out[4] = {};
  EXPECT_EQ(p::MultiByteToWideChar(1252, bytes, 4, nullptr, 0), 4u);
  // One unit too few gives 0, not a partial count of 3.
  EXPECT_EQ(p::MultiByteToWideChar(1252, bytes, 4, out, 3), 0u);
  EXPECT_EQ(p::MultiByteToWideChar(65001, bytes, 4, out, 3), 0u);
  EXPECT_EQ(p::MultiByteToWideChar(1252, bytes, 0, out, 4), 0u);
  EXPECT_EQ(p::MultiByteToWideChar(1252, bytes, 4, out, 4), 4u);
  EXPECT_EQ(std::u16string(out, 4), u"abcd");
}

TEST(CodePagesTest, UnknownPages) {
  // The converter takes 0 as an alias for the system page, yet 0 is not itself a valid page.
  EXPECT_FALSE(p::IsValidCodePage(0));
  EXPECT_FALSE(p::IsValidCodePage(12345));
  EXPECT_TRUE(p::IsValidCodePage(65001));
  const auto* bytes = reinterpret_cast<const std::uint8_t*>("a");
  char16_t out[1];
  EXPECT_EQ(p::MultiByteToWideChar(12345, bytes, 1, out, 1), 0u);
}

}  // namespace

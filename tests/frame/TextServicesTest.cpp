// TextServicesTest.cpp - host string lengths over unreadable memory, ASCII case, trimming.
#include "frame/TextServices.h"

#include <cstring>

#include <gtest/gtest.h>

#include "support/Pages.h"

namespace {

using test::Access;

// A string written to end exactly at the boundary of a readable page and an unreadable one.
class HostStringTest : public ::testing::Test {
protected:
  // With no access to page 1, reading even one byte past the boundary faults unless the code under
  // test guards against it.
  HostStringTest() : m_pages(2) {
    m_pages.Protect(0, Access::kReadWrite);
    m_pages.Protect(1, Access::kNone);
  }
  // Fills the last n units of page 0 and returns the first of them. No terminator is written; a
  // test that wants one stores it itself.
  char16_t* UnitsBeforeBoundary(std::size_t n) {
    auto* end = reinterpret_cast<char16_t*>(m_pages.Page(1));
    // The index is made signed before it is negated; a negated size_t would be a huge positive
    // offset.
    for (std::size_t i = 1; i <= n; ++i) end[-static_cast<std::ptrdiff_t>(i)] = u'x';
    return end - n;
  }
  test::Pages m_pages;
};

TEST_F(HostStringTest, StringRunningIntoAnUnreadablePageIsInvalid) {
  char16_t* s = UnitsBeforeBoundary(8);
  EXPECT_EQ(ql::WStrLen(s), -1);
  // The limit of 100 lies beyond the boundary, so the scan meets the unreadable page first.
  EXPECT_EQ(ql::WStrNLen(s, 100), -1);
}

TEST_F(HostStringTest, NulJustBeforeTheBoundaryIsFound) {
  char16_t* s = UnitsBeforeBoundary(8);
  s[7] = 0;
  EXPECT_EQ(ql::WStrLen(s), 7);
}

TEST_F(HostStringTest, WStrNLenStopsAtMaxBeforeTheUnreadablePage) {
  char16_t* s = UnitsBeforeBoundary(8);
  // Eight units end exactly at the boundary. The limit has to be tested before the next unit is
  // read, or this would be -1.
  EXPECT_EQ(ql::WStrNLen(s, 8), 8);
  EXPECT_EQ(ql::WStrNLen(s, 3), 3);
}

TEST_F(HostStringTest, PointerIntoUnreadablePage) {
  auto* p = reinterpret_cast<char16_t*>(m_pages.Page(1));
  EXPECT_EQ(ql::WStrLen(p), -1);
  EXPECT_EQ(ql::StrLen(reinterpret_cast<const char*>(p)), -1);
}

TEST_F(HostStringTest, OddPointerIsRead) {
  auto* bytes = m_pages.Page(0);
  const char16_t text[] = u"abc";
  // Copied as bytes because the address is odd and a direct char16_t store would be misaligned.
  std::memcpy(bytes + 1, text, sizeof text);
  EXPECT_EQ(ql::WStrLen(reinterpret_cast<const char16_t*>(bytes + 1)), 3);
}

TEST_F(HostStringTest, UnitStraddlingIntoUnreadablePage) {
  std::uint8_t* last = m_pages.Page(1) - 1;
  *last = 'a';
  // The first byte of the unit is readable and the second is on page 1, so the unit as a whole is
  // not.
  EXPECT_EQ(ql::WStrLen(reinterpret_cast<const char16_t*>(last)), -1);
  EXPECT_EQ(ql::StrLen(reinterpret_cast<const char*>(last)), -1);
}

TEST(TextServicesTest, LengthsOfOrdinaryStrings) {
  EXPECT_EQ(ql::WStrLen(u"hello"), 5);
  EXPECT_EQ(ql::WStrLen(u""), 0);
  EXPECT_EQ(ql::WStrLen(nullptr), -1);
  // With a limit of 0 nothing is read, so null counts as an empty string; with a larger limit it
  // is invalid.
  EXPECT_EQ(ql::WStrNLen(nullptr, 0), 0);
  EXPECT_EQ(ql::WStrNLen(nullptr, 4), -1);
  EXPECT_EQ(ql::WStrNLen(u"hello", 0), 0);
  EXPECT_EQ(ql::StrLen("abc"), 3);
  EXPECT_EQ(ql::StrLen(nullptr), -1);
}

TEST(TextServicesTest, LongStringAcrossManyPages) {
  std::u16string s(20000, u'q');
  EXPECT_EQ(ql::WStrLen(s.c_str()), 20000);
}

TEST(TextServicesTest, CaseFolding) {
  std::u16string s = u"AbC\u00C9z";
  // The result says whether anything changed, hence false for the second call. U+00C9 is kept
  // because only ASCII letters fold.
  EXPECT_TRUE(ql::ToLowerAsciiInPlace(s));
  EXPECT_EQ(s, u"abc\u00C9z");
  EXPECT_FALSE(ql::ToLowerAsciiInPlace(s));
  // Six units are compared, so the X is not reached; with seven, it meets the terminator and
  // differs.
  EXPECT_TRUE(ql::EqualsNoCaseN(u"Symbol", u"SYMBOLX", 6));
  EXPECT_FALSE(ql::EqualsNoCaseN(u"Symbol", u"SYMBOLX", 7));
  // The limit exceeds both strings, and the comparison ends at their common terminator.
  EXPECT_TRUE(ql::EqualsNoCaseN(u"ab", u"AB", 10));
  EXPECT_TRUE(ql::EqualsNoCaseN(u"x", u"y", 0));
  EXPECT_FALSE(ql::EqualsNoCaseN(u"\u00E9", u"\u00C9", 1));
  EXPECT_TRUE(ql::EqualsNoCase(u"Arial", u"aRIAL"));
  EXPECT_FALSE(ql::EqualsNoCase(u"Arial", u"Arial "));
}

TEST(TextServicesTest, UnknownAuthorIsExactlySevenLetters) {
  EXPECT_TRUE(ql::IsUnknownAuthor(u"unknown"));
  EXPECT_TRUE(ql::IsUnknownAuthor(u"UnKnOwN"));
  EXPECT_FALSE(ql::IsUnknownAuthor(u"unknown "));
  EXPECT_FALSE(ql::IsUnknownAuthor(u"unknow"));
}

// The last two strings are the expected results of TrimControlAndSpace and TrimSpaces for the same
// input.
struct TrimCase {
  const char* name;
  std::u16string in, controlAndSpace, spaces;
};

// The lengths in the NUL row are explicit because the literal would otherwise end at the NUL. Only
// the space in front of it goes: NUL is kept by both trims and shields the space behind it.
const TrimCase kTrimCases[] = {
    {"Nothing", u"abc", u"abc", u"abc"},
    {"Spaces", u"  a b  ", u"a b", u"a b"},
    {"Controls", u"\t\r\na\x01", u"a", u"\t\r\na\x01"},
    {"AllTrimmed", u" \t ", u"", u"\t"},
    {"NulStopsTrimming", std::u16string(u" \0 a ", 5), std::u16string(u"\0 a", 3), std::u16string(u"\0 a", 3)},
    {"Empty", u"", u"", u""},
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, BothTrims) {
  const TrimCase& c = GetParam();
  // Both trims work in place and return the new length, so each gets its own copy.
  std::u16string a = c.in, b = c.in;
  EXPECT_EQ(ql::TrimControlAndSpace(a), c.controlAndSpace.size());
  EXPECT_EQ(a, c.controlAndSpace);
  EXPECT_EQ(ql::TrimSpaces(b), c.spaces.size());
  EXPECT_EQ(b, c.spaces);
}

INSTANTIATE_TEST_SUITE_P(Rows, TrimTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace

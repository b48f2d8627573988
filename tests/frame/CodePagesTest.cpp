// CodePagesTest.cpp - the code-page table, charsets, one 8-bit character and the UTF
// conversions.
#include "frame/CodePages.h"

#include <optional>

#include <gtest/gtest.h>

#include "support/Pages.h"

namespace {

// Selected rows are pinned by index, so inserting or moving a row shows up here even if each row
// is still correct.
TEST(CodePageTableTest, RowsInTheirOrder) {
  const auto t = ql::CodePageTable();
  ASSERT_EQ(t.size(), 18u);
  EXPECT_EQ(t[0].codePage, 1252u);
  EXPECT_EQ(t[2].charset, 204);
  EXPECT_EQ(t[9].codePage, 874u);
  EXPECT_EQ(t[16].csbBit, 0x80000000u);
  EXPECT_EQ(t[17].charset, 1);
}

TEST(CodePageTableTest, CharsetSuffixes) {
  auto ends = [](std::u16string_view s) { return ql::EndsWithCharsetSuffix(s.data(), static_cast<std::uint32_t>(s.size())); };
  EXPECT_TRUE(ends(u"Arial CE"));
  EXPECT_TRUE(ends(u"Arial ce"));
  EXPECT_TRUE(ends(u"Times New Roman (Vietnamese)"));
  // A suffix needs a font name in front of it, so the bare suffix does not count.
  EXPECT_FALSE(ends(u" CE"));
  EXPECT_FALSE(ends(u"Arial"));
  EXPECT_FALSE(ends(u""));
  // The given length decides where the text ends: 7 units leave "Arial C", which has no suffix.
  EXPECT_FALSE(ql::EndsWithCharsetSuffix(u"Arial CE", 7));
}

TEST(CodePageTableTest, CharsetFromBits) {
  std::uint32_t cp = 0, bit = 0;
  std::uint8_t charset = 0;
  // Two bits are set, 0x4 and 0x20000, but only one row is reported. The code page, the charset
  // and the returned bit all belong to 0x4.
  EXPECT_TRUE(ql::CharsetFromCodePageBits(0x00020004, &cp, &charset, &bit));
  EXPECT_EQ(cp, 1251u);
  EXPECT_EQ(charset, 204);
  EXPECT_EQ(bit, 4u);
  // Outputs the caller does not need may be null.
  EXPECT_TRUE(ql::CharsetFromCodePageBits(0x80000000, nullptr, &charset, nullptr));
  EXPECT_EQ(charset, 2);
  // A bit that no row carries gives no result, and neither does an empty mask.
  EXPECT_FALSE(ql::CharsetFromCodePageBits(0x40000000, &cp, &charset, &bit));
  EXPECT_FALSE(ql::CharsetFromCodePageBits(0, &cp, &charset, &bit));
}

TEST(CodePageTableTest, CodePageFromCharset) {
  EXPECT_EQ(ql::CodePageFromCharset(0), 1252u);
  EXPECT_EQ(ql::CodePageFromCharset(2), 42u);
  EXPECT_EQ(ql::CodePageFromCharset(128), 932u);
  // Charset 1 stands in the last table row and still has no code page, so 0 here does not always
  // mean an unknown charset.
  EXPECT_EQ(ql::CodePageFromCharset(1), 0u);
  EXPECT_EQ(ql::CodePageFromCharset(255), 0u);
}

TEST(CodePageTableTest, RightToLeftCharsets) {
  EXPECT_EQ(ql::RtlCharsetOf(0x05D0), 177);
  EXPECT_EQ(ql::RtlCharsetOf(0x0627), 178);
  // 0xFEFE is the last value that counts as Arabic here. The next one, 0xFEFF, is the byte order
  // mark and must not choose a right-to-left charset.
  EXPECT_EQ(ql::RtlCharsetOf(0xFEFE), 178);
  EXPECT_EQ(ql::RtlCharsetOf(0xFB1D), 177);
  EXPECT_EQ(ql::RtlCharsetOf(0x0800), 0);
  EXPECT_EQ(ql::RtlCharsetOf(0xFEFF), 0);
  EXPECT_EQ(ql::RtlCharsetOf(0x0041), 0);
}

struct CharCase {
  const char* name;
  std::uint8_t byte;
  std::uint32_t codePage;
  bool ok;
  char16_t unit;
};

// Bytes that 1252 leaves undefined map to the C1 control of the same value, so 0x81 becomes U+0081
// and is no failure. In page 42 bytes keep their value except for 0, which becomes a space. Page 0
// stands for the system ANSI page, which is why 0x80 gives the euro sign there too.
const CharCase kCharCases[] = {
    {"EuroIn1252", 0x80, 1252, true, 0x20AC},
    {"Undefined1252ByteIsC1", 0x81, 1252, true, 0x0081},
    {"Undefined1252Byte9D", 0x9D, 1252, true, 0x009D},
    {"Latin1In1252", 0xE9, 1252, true, 0x00E9},
    {"SymbolZeroIsSpace", 0x00, 42, true, 0x0020},
    {"SymbolByteKeepsItsValue", 0xB7, 42, true, 0x00B7},
    {"Cyrillic1251", 0xC0, 1251, true, 0x0410},
    {"Greek1253", 0xC1, 1253, true, 0x0391},
    {"SystemAnsiPage", 0x80, 0, true, 0x20AC},
    {"UnknownPage", 0x41, 12345, false, 0},
    {"LeadByteAloneIsNotACharacter", 0x41, 932, true, 0x0041},
};

class ConvertCharTest : public ::testing::TestWithParam<CharCase> {};

TEST_P(ConvertCharTest, OneCharacter) {
  const CharCase& c = GetParam();
  ql::CByteArray scratch;
  std::u16string out = u"stale";
  EXPECT_EQ(ql::ConvertCharFromCodePage(scratch, &out, &c.byte, 0, c.codePage), c.ok);
  if (c.ok) EXPECT_EQ(out, std::u16string(1, c.unit));
  else EXPECT_EQ(out, u"");
  // Holds for the unknown page as well: the scratch array has its room even when nothing is
  // converted.
  EXPECT_GE(scratch.Size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Rows, ConvertCharTest, ::testing::ValuesIn(kCharCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CodePagesTest, Windows1252TableMatchesTheSystemPage) {
  ql::CByteArray scratch;
  std::u16string out;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    // The check has to stop the test on failure, because a failed conversion leaves the string
    // empty and the next line reads its first unit.
    ASSERT_TRUE(ql::ConvertCharFromCodePage(scratch, &out, &byte, 0, 0));
    EXPECT_EQ(out[0], ql::Windows1252ToUtf16(byte)) << b;
  }
}

struct NameCase {
  const char* name;
  std::u16string_view text;
  std::optional<std::uint32_t> charset;
};

// Case and the choice of hyphen, underscore or space do not matter, but digits do: the Korean
// standard of 1987 gives 129 and that of 1992 gives 130. Western names and UTF-8 are known
// encodings that still give no charset.
const NameCase kNameCases[] = {
    {"ShiftJis", u"Shift_JIS", 128},
    {"ShiftJisLooseForm", u"SHIFT-JIS", 128},
    {"KoreanLooseForm", u"KSC5601-1987", 129},
    {"KoreanUnderscores", u"ks_c_5601-1987", 129},
    {"Johab", u"Johab", 130},
    {"KoreanWithSpace", u"KS C-5601-1992", 130},
    {"Big5", u"BIG5", 136},
    {"Gbk", u"GBK", 134},
    {"Windows1250", u"windows-1250", 238},
    {"Thai", u"Windows-874", 222},
    {"TurkishIso", u"ISO-8859-9", 162},
    {"TurkishIsoLoose", u"iso_8859-9", 162},
    {"MacRoman", u"Macintosh", 77},
    {"MacJapanese", u"x-mac-japanese", 78},
    {"Ibm850", u"IBM850", 255},
    {"Windows1252IsNoResult", u"Windows-1252", std::nullopt},
    {"Latin1IsNoResult", u"ISO-8859-1", std::nullopt},
    {"UsAsciiIsNoResult", u"US-ASCII", std::nullopt},
    {"Utf8IsNoResult", u"utf-8", std::nullopt},
    {"Empty", u"", std::nullopt},
};

class CharsetNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CharsetNameTest, Charset) {
  const NameCase& c = GetParam();
  // 999 marks the output as untouched. When there is no result the function must leave the
  // caller's value alone, and the comparison below expects 999 again.
  std::uint32_t charset = 999;
  EXPECT_EQ(ql::CharsetToCodePage(c.text, &charset), c.charset.has_value());
  EXPECT_EQ(charset, c.charset.value_or(999));
}

INSTANTIATE_TEST_SUITE_P(Rows, CharsetNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct Utf8Case {
  const char* name;
  std::u16string text;
  bool ok;
  std::string bytes;
};

// A single lone surrogate is dropped and conversion goes on with the next unit, but it fails if
// that unit is another lone one. Output made before the failure stays, as with "x". The pair D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four bytes. The split literals
// keep the letter a from being read as part of the hex escape.
const Utf8Case kUtf8Cases[] = {
    {"Ascii", u"abc", true, "abc"},
    {"TwoBytes", u"\u00E9", true, "\xC3\xA9"},
    {"ThreeBytes", u"\u20AC", true, "\xE2\x82\xAC"},
    {"SurrogatePair", u"\xD83D\xDE00", true, "\xF0\x9F\x98\x80"},
    {"LoneHighDropped", u"\xD800" u"a", true, "a"},
    {"LoneHighAtTheEnd", u"a\xD800", true, "a"},
    {"LoneLowThenLowFails", u"x\xDC00\xDC01", false, "x"},
    {"LoneHighThenLoneHighFails", u"\xD800\xD800" u"a", false, ""},
    {"LoneHighThenPairIsDropped", u"\xD800\xD83D\xDE00", true, "\xF0\x9F\x98\x80"},
    {"NulEnds", std::u16string(u"a\0b", 3), true, "a"},
    {"LastBmp", u"\uFFFF", true, "\xEF\xBF\xBF"},
};

class Utf16ToUtf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf16ToUtf8Test, Converts) {
  const Utf8Case& c = GetParam();
  std::string out = "stale";
  EXPECT_EQ(ql::Utf16ToUtf8(c.text.data(), c.text.size(), &out), c.ok);
  EXPECT_EQ(out, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Rows, Utf16ToUtf8Test, ::testing::ValuesIn(kUtf8Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CodePagesTest, Utf16ToUtf8UpToTheNul) {
  std::string out;
  // A length of 0 means that the text runs up to its NUL. An empty string is therefore valid and
  // succeeds, while a null pointer has nothing to read and fails.
  EXPECT_TRUE(ql::Utf16ToUtf8(u"h\u00E9", 0, &out));
  EXPECT_EQ(out, "h\xC3\xA9");
  EXPECT_TRUE(ql::Utf16ToUtf8(u"", 0, &out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(ql::Utf16ToUtf8(nullptr, 0, &out));
}

TEST(CodePagesTest, Utf16ToUtf8OfUnreadableHostText) {
  test::Pages pages(1);
  pages.Protect(0, test::Access::kNone);
  std::string out = "stale";
  // Looking for the NUL touches a page without access. The fault must end in a false result and an
  // empty string, not in a crash of the process.
  EXPECT_FALSE(ql::Utf16ToUtf8(reinterpret_cast<const char16_t*>(pages.Page(0)), 0, &out));
  EXPECT_EQ(out, "");
}

TEST(CodePagesTest, CodePointToUtf16) {
  std::u16string out;
  auto convert = [&](std::uint32_t v) { return ql::CodePointToUtf16(&v, 0, &out); };
  // 0x10000 is subtracted first and the remaining 20 bits are split in two. Here they are all
  // zero, giving D800 DC00; for 0x10FFFF they are all ones, giving DBFF DFFF.
  EXPECT_TRUE(convert(0x10000));
  EXPECT_EQ(out, u"\xD800\xDC00");
  EXPECT_TRUE(convert(0x10FFFF));
  EXPECT_EQ(out, u"\xDBFF\xDFFF");
  EXPECT_TRUE(convert(0x41));
  EXPECT_EQ(out, u"A");
  // Surrogate values are not characters by themselves and are refused, like values above 0x10FFFF.
  // The "A" from the previous call must be cleared.
  EXPECT_FALSE(convert(0xD800));
  EXPECT_EQ(out, u"");
  EXPECT_FALSE(convert(0xDFFF));
  EXPECT_FALSE(convert(0x110000));
}

}  // namespace

// CharsetsTest.cpp - the code pages of font charsets and of locales, as Windows gives them.
#include "platform/Charsets.h"

#include <gtest/gtest.h>

namespace ql::platform {
namespace {

// Two tables of rows drive two parameterised tests, one for the code page of a font charset and
// one for the ANSI code page of a locale. The charset lookup answers twice, by its bool result and
// by an out parameter, so its rows carry a flag beside the page. The locale lookup has just its
// return value, where 0 means that there is no such page.
struct CharsetCase {
  const char* name;
  std::uint32_t charset;
  bool known;
  std::uint32_t codePage;
};
constexpr CharsetCase kCharsetCases[] = {
    {"Ansi", 0, true, 1252},          {"Symbol", 2, true, 42},          {"ShiftJis", 128, true, 932},
    {"Hebrew", 177, true, 1255},      {"Thai", 222, true, 874},         {"EastEurope", 238, true, 1250},
    {"MacIsUnknown", 77, false, 0},   {"DefaultIsUnknown", 1, false, 0}, {"Oem", 255, false, 0},
};
class CharsetCodePageTest : public ::testing::TestWithParam<CharsetCase> {};
TEST_P(CharsetCodePageTest, GivesTheSystemCodePage) {
  const CharsetCase& c = GetParam();
  // 7 is no page in the table, so a write on failure would show: charset 177 must turn it into
  // 1255, while 77 must return false and leave 7.
  std::uint32_t codePage = 7;
  EXPECT_EQ(CharsetCodePage(c.charset, codePage), c.known);
  EXPECT_EQ(codePage, c.known ? c.codePage : 7u);  // untouched when unknown
}
INSTANTIATE_TEST_SUITE_P(Rows, CharsetCodePageTest, ::testing::ValuesIn(kCharsetCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct LocaleCase {
  const char* name;
  std::uint32_t lcid, codePage;
};
constexpr LocaleCase kLocaleCases[] = {
    {"EnglishUs", 0x0409, 1252}, {"HebrewIsrael", 0x040D, 1255}, {"ArabicSaudi", 0x0401, 1256},
    {"Japanese", 0x0411, 932},   {"ChineseTaiwan", 0x0404, 950}, {"ChinesePrc", 0x0804, 936},
    {"Polish", 0x0415, 1250},    {"Russian", 0x0419, 1251},      {"HindiHasNone", 0x0439, 0},
    {"UnknownHasNone", 0x7FFF, 0},
};
class LocaleAnsiCodePageTest : public ::testing::TestWithParam<LocaleCase> {};
TEST_P(LocaleAnsiCodePageTest, GivesTheLocalesAnsiPage) {
  EXPECT_EQ(LocaleAnsiCodePage(GetParam().lcid), GetParam().codePage);
}
// The row's name becomes part of the test's name, so names must differ within a table and hold
// nothing but letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, LocaleAnsiCodePageTest, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql::platform

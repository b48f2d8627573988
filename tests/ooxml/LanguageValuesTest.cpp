// LanguageValuesTest.cpp - language identifiers in and language tags out.
#include "ooxml/LanguageValues.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ql {
namespace {

struct LanguageCase {
  const char* name;
  std::u16string_view text;
  std::optional<std::uint32_t> expected;
};

const LanguageCase kLanguages[] = {
    {"LocaleName", u"en-US", 0x0409},
    {"LocaleNameAnyCase", u"de-de", 0x0407},
    {"FourHexDigits", u"0409", 0x0409},
    {"FourDecimalDigitsReadAsHex", u"1033", 0x1033},
    {"ZeroAlone", u"0", 0},
    {"ShortDecimal", u"12", 12},
    {"DecimalZeroRefused", u"00", std::nullopt},
    {"UnknownNameRefused", u"xx-YY", std::nullopt},
    {"EmptyRefused", u"", std::nullopt},
};

class LanguageIdTest : public ::testing::TestWithParam<LanguageCase> {};
TEST_P(LanguageIdTest, GivesItsIdentifierOrRefuses) {
  const LanguageCase& c = GetParam();
  std::uint32_t lcid = 0xABCD;
  EXPECT_EQ(ParseLanguageId(c.text, lcid), c.expected.has_value());
  EXPECT_EQ(lcid, c.expected.value_or(0xABCD));
}
INSTANTIATE_TEST_SUITE_P(Rows, LanguageIdTest, ::testing::ValuesIn(kLanguages),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LanguageTagTest, KnownIdentifierGivesItsLocaleName) {
  std::u16string tag = u"stale";
  ASSERT_TRUE(LcidToLanguageTag(0x0409, tag));
  EXPECT_EQ(tag, u"en-US");
  ASSERT_TRUE(LcidToLanguageTag(0x0C0A, tag));
  EXPECT_EQ(tag, u"es-ES");
}

TEST(LanguageTagTest, UnknownIdentifierGivesAnEmptyTag) {
  std::u16string tag = u"stale";
  EXPECT_FALSE(LcidToLanguageTag(0x0000, tag));
  EXPECT_TRUE(tag.empty());
}

}  // namespace
}  // namespace ql

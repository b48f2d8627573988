// LocaleTest.cpp - locale names and identifiers answer as Windows answers.
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace pf = ql::platform;

// Checks that locale identifiers and names convert into each other, and that language and country
// codes come out of an identifier. The rows in kLocales run through one parameterised test, which
// passes a single output string from call to call so that leftovers from an earlier answer would
// show. The plain tests cover letter case, refusals and a sweep over the 16-bit identifiers.
// Outside Windows a last test overrides the user default and puts it back.
struct LocaleCase {
  const char* name;
  std::uint32_t lcid;
  std::u16string_view locale, language, country;
};

const LocaleCase kLocales[] = {
    {"UsEnglish", 0x0409, u"en-US", u"en", u"US"},
    {"BritishEnglish", 0x0809, u"en-GB", u"en", u"GB"},
    {"German", 0x0407, u"de-DE", u"de", u"DE"},
    {"SimplifiedChinese", 0x0804, u"zh-CN", u"zh", u"CN"},
    {"ScriptSubtag", 0x042C, u"az-Latn-AZ", u"az", u"AZ"},
    {"TraditionalSortSuffix", 0x040A, u"es-ES_tradnl", u"es", u"ES"},
    {"NumericRegion", 0x580A, u"es-419", u"es", u"419"},
    {"NeutralLanguage", 0x0009, u"en", u"en", u""},
};

class LocaleRowTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleRowTest, NamesAndIdentifiersAgree) {
  const LocaleCase& c = GetParam();
  std::u16string out = u"stale";
  ASSERT_TRUE(pf::LcidToLocaleName(c.lcid, out));
  EXPECT_EQ(out, c.locale);
  EXPECT_EQ(pf::LocaleNameToLcid(c.locale), c.lcid);
  EXPECT_TRUE(pf::LocaleIsoLanguage(c.lcid, out));
  EXPECT_EQ(out, c.language);
  // A neutral language such as 0x0009 has no country, so the call must return false and also clear
  // out, which still holds u"en" from the language call.
  EXPECT_EQ(pf::LocaleIsoCountry(c.lcid, out), !c.country.empty());
  EXPECT_EQ(out, c.country);
}

INSTANTIATE_TEST_SUITE_P(Rows, LocaleRowTest, ::testing::ValuesIn(kLocales),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LocaleTest, NameLookupIgnoresLetterCase) {
  EXPECT_EQ(pf::LocaleNameToLcid(u"EN-us"), 0x0409u);
  EXPECT_EQ(pf::LocaleNameToLcid(u"sr-latn-rs"), 0x241Au);
}

TEST(LocaleTest, UnknownNamesAndIdentifiersAreRefused) {
  std::u16string out = u"stale";
  EXPECT_FALSE(pf::LcidToLocaleName(0x0000, out));
  EXPECT_TRUE(out.empty());
  // The low 16 bits are 0x0409, so a lookup that dropped the high bits would wrongly answer en-US.
  EXPECT_FALSE(pf::LcidToLocaleName(0x10409, out));
  EXPECT_FALSE(pf::LcidToLocaleName(0xFFFF, out));
  EXPECT_EQ(pf::LocaleNameToLcid(u""), 0u);
  EXPECT_EQ(pf::LocaleNameToLcid(u"en-"), 0u);
  EXPECT_EQ(pf::LocaleNameToLcid(u"en-USA"), 0u);
  EXPECT_EQ(pf::LocaleNameToLcid(u"xx-YY"), 0u);
  out = u"stale";
  EXPECT_FALSE(pf::LocaleIsoLanguage(0x0000, out));
  EXPECT_TRUE(out.empty());
}

// Every identifier that has a name maps back to itself, so the table is ordered and its
// names are unique whatever their case.
TEST(LocaleTest, EveryKnownIdentifierRoundTrips) {
  std::u16string name;
  int known = 0;
  for (std::uint32_t lcid = 0; lcid <= 0xFFFF; ++lcid) {
    if (!pf::LcidToLocaleName(lcid, name)) continue;
    ++known;
    EXPECT_EQ(pf::LocaleNameToLcid(name), lcid) << std::hex << lcid;
  }
  // Identifiers without a name are skipped above, so an empty table would pass the loop; this
  // floor prevents that.
  EXPECT_GT(known, 400);
}

#if !defined(_WIN32)
TEST(LocaleTest, UserDefaultIsUsEnglishUnlessATestSetsIt) {
  EXPECT_EQ(pf::GetUserDefaultLCID(), 0x0409u);
  pf::SetUserDefaultLcidForTesting(0x0407);
  EXPECT_EQ(pf::GetUserDefaultLCID(), 0x0407u);
  // Zero removes the override, so later tests in the process see the default again.
  pf::SetUserDefaultLcidForTesting(0);
  EXPECT_EQ(pf::GetUserDefaultLCID(), 0x0409u);
}
#endif

}  // namespace

// CharacterReferencesTest.cpp - named and numeric references in text and attribute values.
#include "parsers/CharacterReferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "TokenRecorder.h"

namespace Parsers {
namespace {

using namespace std::literals;

// Feeds short inputs through test::Tokenize and compares the printed token stream, so each
// reference is resolved in place, in text or inside a tag, not by calling a resolver directly.
// Each row of kCases runs as its own test. The two table tests then look at kNamedReferences and
// findLongestNamedReference without the tokenizer: they hold the table to its order, uniqueness
// and stored lengths.
struct ReferenceCase {
  const char* name;
  std::u16string_view input;
  const char* tokens;
};

// Where a name lacks its semicolon, context decides. In text "&ampx" gives "&x", but in a value it
// stays "&ampx", as does "&amp=1", while "&amp" right before the closing quote still resolves.
// Input that forms no reference comes back as the text it was written in.
constexpr ReferenceCase kCases[] = {
    {"XmlNames", u"&amp;&lt;&gt;&quot;&apos;", "\"&<>\"'\"#eof"},
    {"Decimal", u"&#65;", "\"A\"#eof"},
    {"HexLowerX", u"&#x41;", "\"A\"#eof"},
    {"HexUpperX", u"&#X41;", "\"A\"#eof"},
    {"MissingSemicolon", u"&#65x", "\"Ax\"#eof"},
    {"HexWithoutDigits", u"&#x;", "\"&#x;\"#eof"},
    {"DecimalWithoutDigits", u"&#;", "\"&#;\"#eof"},
    {"C1Replacement", u"&#128;", "\"\\u20AC\"#eof"},
    {"ZeroIsReplacement", u"&#0;", "\"\\uFFFD\"#eof"},
    {"SurrogateIsReplacement", u"&#xD800;", "\"\\uFFFD\"#eof"},
    {"AstralBecomesPair", u"&#x1F600;", "\"\\uD83D\\uDE00\"#eof"},
    {"PastUnicodeIsReplacement", u"&#x110000;", "\"\\uFFFD\"#eof"},
    {"TwentyDigitsIsReplacement", u"&#12345678901234567890;", "\"\\uFFFD\"#eof"},
    {"UndefinedC1StaysItself", u"&#x81;", "\"\\u0081\"#eof"},
    {"LegacyNameInText", u"&amp", "\"&\"#eof"},
    {"LegacyNameFollowedByLetterInText", u"&ampx", "\"&x\"#eof"},
    {"LegacyPrefixInText", u"&notit;", "\"\\u00ACit;\"#eof"},
    {"AmpersandAtEnd", u"a&", "\"a&\"#eof"},
    {"AmpersandBeforeSpace", u"& b", "\"& b\"#eof"},
    {"UnknownName", u"&bogus;", "\"&bogus;\"#eof"},
    {"TwoUnitValue", u"&nvlt;", "\"<\\u20D2\"#eof"},
    {"LongestName", u"&CounterClockwiseContourIntegral;", "\"\\u2233\"#eof"},
    {"LegacyNameInValue", u"<x a='&amp'>", "<x a=&>#eof"},
    {"LegacyNameFollowedByLetterInValue", u"<x a='&ampx'>", "<x a=&ampx>#eof"},
    {"LegacyNameFollowedByEqualsInValue", u"<x a='&amp=1'>", "<x a=&amp=1>#eof"},
    {"NamedInValue", u"<x a=\"1&lt;2\">", "<x a=1<2>#eof"},
    {"AmpersandBeforeClosingQuote", u"<x a=\"&\" b='1'>", "<x a=& b=1>#eof"},
    {"UnquotedValueReference", u"<x a=&amp;b>", "<x a=&b>#eof"},
};

class CharacterReferenceCases : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(CharacterReferenceCases, Resolve) {
  const ReferenceCase& c = GetParam();
  EXPECT_EQ(test::Tokenize(std::u16string(c.input)), c.tokens);
}

// gtest needs these names unique and made of letters, digits or underscores, so a new row has to
// follow that too.
INSTANTIATE_TEST_SUITE_P(Rows, CharacterReferenceCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(NamedReferenceTable, SortedUniqueAndComplete) {
  const auto less = [](const NamedReference& a, const NamedReference& b) {
    return std::u16string_view(a.name, a.nameLength) < std::u16string_view(b.name, b.nameLength);
  };
  EXPECT_TRUE(std::is_sorted(std::begin(kNamedReferences), std::end(kNamedReferences), less));
  // In a sorted range a neighbour that is not less must be equal, so this search finds duplicates,
  // and reaching the end means there are none.
  EXPECT_EQ(std::adjacent_find(std::begin(kNamedReferences), std::end(kNamedReferences),
                               [&](const auto& a, const auto& b) { return !less(a, b); }),
            std::end(kNamedReferences));
  const auto semicolons = std::count_if(std::begin(kNamedReferences), std::end(kNamedReferences),
                                        [](const NamedReference& r) { return r.name[r.nameLength - 1] == u';'; });
  // Only names stored with their semicolon are counted; the legacy forms without one are separate
  // rows.
  EXPECT_EQ(semicolons, 1992);
  for (const NamedReference& r : kNamedReferences) {
    ASSERT_GE(r.nameLength, 2u);
    ASSERT_LE(r.nameLength, kMaxReferenceNameLength);
    // length() stops at the first zero unit, so a match shows that nameLength leaves out the
    // terminator.
    ASSERT_EQ(std::char_traits<char16_t>::length(r.name), r.nameLength);
  }
}

TEST(NamedReferenceTable, CandidateLongerThanLimitNeverMatches) {
  const std::u16string text = u"CounterClockwiseContourIntegral;";
  ASSERT_EQ(text.size(), 32u);
  EXPECT_NE(findLongestNamedReference(text), nullptr);
  // Cut to 31 units, the name loses only its semicolon. It has no legacy form, so nothing matches.
  EXPECT_EQ(findLongestNamedReference(std::u16string_view(text).substr(0, 31)), nullptr);
}

}  // namespace
}  // namespace Parsers

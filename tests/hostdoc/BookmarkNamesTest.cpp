// BookmarkNamesTest.cpp - name predicates, the generated-prefix loops, TOC names and entities.
#include "hostdoc/BookmarkNames.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Turns each unit from 0x80 up into '?', so that a failed comparison prints as plain text. Two
// names that differ only in such units then look equal, so use it only where the expected text is
// ASCII. The entity tests compare the UTF-16 strings directly.
std::string Narrow(std::u16string_view s) {
  std::string r;
  for (char16_t c : s) r += c < 0x80 ? static_cast<char>(c) : '?';
  return r;
}

// ---- Predicates over one name --------------------------------------------------------

struct NameCase {
  const char* label;
  std::u16string_view name;
  bool qmPrefix;              // HasQmNamePrefix
  // 0 means no reserved prefix. The rows give 1 for _toc, 2 for _hlk, 3 for _hlt, 4 for _ref, 5
  // for _goback and 6 for ole_link, whatever the case of the ASCII letters.
  std::uint32_t reserved;     // ReservedPrefixKind
  // Null and the empty string mean different things: "_qm_id_12_" is stripped to nothing and
  // succeeds, while "_qm_id_12" lacks the closing underscore and is refused.
  const char16_t* stripped;   // StripQmIdPrefix's result, or null when it refuses
  bool tocPrefix;             // StartsWithTocPrefix
};
// An id prefix is "_qm_id_", at least one digit and an underscore, in exactly this case. One call
// removes one prefix: "_qm_id_1__qm_id_2_x" loses "_qm_id_1_" and keeps "_qm_id_2_x". The rows
// with cut names check that a name shorter than a prefix does not match it.
constexpr NameCase kNameCases[] = {
    {"PlainName", u"Intro", false, 0, nullptr, false},
    {"GoBackLowerCase", u"_goback", false, 5, nullptr, false},
    {"ShorterThanFour", u"_Go", false, 0, nullptr, false},
    {"TocAnyCase", u"_toc123", false, 1, nullptr, false},
    {"HyperlinkMixedCase", u"_Hlk42", false, 2, nullptr, false},
    {"PrefixAlone", u"_HLT", false, 3, nullptr, false},
    {"Ref", u"_ref9", false, 4, nullptr, false},
    {"OleLink", u"ole_link1", false, 6, nullptr, false},
    {"ShorterThanItsPrefix", u"OLE_LIN", false, 0, nullptr, false},
    {"GoBackCut", u"_GOBAC", false, 0, nullptr, false},
    {"ReservedOnlyAtTheStart", u"x_TOC1", false, 0, nullptr, false},
    {"NonAsciiNotFolded", u"_\u0442oc1", false, 0, nullptr, false},
    {"IgnoreMarker", u"_qm_ignore", true, 0, nullptr, false},
    {"IgnoreMarkerWithName", u"_qm_ignoreShape 3", true, 0, nullptr, false},
    {"IgnoreMarkerCut", u"_qm_ignor", false, 0, nullptr, false},
    {"IdPrefix", u"_qm_id_12_Pic", true, 0, u"Pic", false},
    {"IdPrefixAlone", u"_qm_id_12_", true, 0, u"", false},
    {"IdPrefixStrippedOnce", u"_qm_id_1__qm_id_2_x", true, 0, u"_qm_id_2_x", false},
    {"IdPrefixWithoutDigits", u"_qm_id__Pic", false, 0, nullptr, false},
    {"IdPrefixWithoutUnderscore", u"_qm_id_12Pic", false, 0, nullptr, false},
    {"IdPrefixEndsInDigits", u"_qm_id_12", false, 0, nullptr, false},
    {"IdPrefixIsCaseSensitive", u"_QM_ID_1_x", false, 0, nullptr, false},
    {"HostTocName", u"TOC_1", false, 0, nullptr, true},
    {"HostTocPrefixAlone", u"TOC_", false, 0, nullptr, true},
    {"HostTocLowerCase", u"toc_1", false, 0, nullptr, false},
    {"HostTocWithoutUnderscore", u"TOC", false, 0, nullptr, false},
    {"Empty", u"", false, 0, nullptr, false},
};

class NamePredicateTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamePredicateTest, ClassifiesTheName) {
  const NameCase& c = GetParam();
  const std::u16string name(c.name);
  EXPECT_EQ(ql::HasQmNamePrefix(name), c.qmPrefix);
  EXPECT_EQ(ql::ReservedPrefixKind(name), c.reserved);
  EXPECT_EQ(ql::StartsWithTocPrefix(name), c.tocPrefix);
  // StripQmIdPrefix edits its argument in place, so it gets a copy and the original stays
  // available for the comparison.
  std::u16string copy = name;
  EXPECT_EQ(ql::StripQmIdPrefix(copy), c.stripped != nullptr);
  // A refusal must also leave the string as it was, not just return false.
  EXPECT_EQ(copy, c.stripped ? std::u16string(c.stripped) : name);
}

// GoogleTest builds the test name from the label, so labels must be unique within the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, NamePredicateTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- Generators ----------------------------------------------------------------------

enum class Generator { kBookmark, kBookmarkShared, kBookmarkAnyPrefix, kUniqueId };

struct GeneratorCase {
  const char* label;
  Generator generator;
  // Places a row does not fill are null and are skipped when the table is set up.
  const char16_t* existing[3];  // names already in the table
  // The last number tried so far. A generator adds one before it tries a number, so 41 leads to
  // "qmbm_42_Intro".
  std::uint32_t counterBefore;
  std::u16string_view name;
  std::u16string_view expected;  // the name the returned id stands for
  std::uint32_t counterAfter;
};
// In PrefixSkipsTakenNumbers, "Intro" is taken, so the counter goes to 1 and 2, whose names are
// taken too, and stops at 3. A name that already looks generated, such as "qmbm_7_Intro", is
// prefixed even when the table is empty, and so is an empty name. "qmbm_Intro" has no number and
// passes unchanged.
constexpr GeneratorCase kGeneratorCases[] = {
    {"NewBookmarkAsItIs", Generator::kBookmark, {}, 0, u"Intro", u"Intro", 0},
    {"SecondBookmarkPrefixed", Generator::kBookmark, {u"Intro"}, 0, u"Intro", u"qmbm_1_Intro", 1},
    {"PrefixSkipsTakenNumbers", Generator::kBookmark, {u"Intro", u"qmbm_1_Intro", u"qmbm_2_Intro"}, 0, u"Intro",
     u"qmbm_3_Intro", 3},
    {"CounterContinues", Generator::kBookmark, {u"Intro"}, 41, u"Intro", u"qmbm_42_Intro", 42},
    {"SharedNameKeepsItsId", Generator::kBookmarkShared, {u"Intro"}, 0, u"Intro", u"Intro", 0},
    {"EarlierPrefixPrefixedAgain", Generator::kBookmark, {}, 0, u"qmbm_7_Intro", u"qmbm_1_qmbm_7_Intro", 1},
    {"EarlierPrefixEvenWhenShared", Generator::kBookmarkShared, {}, 0, u"qmbm_7_Intro", u"qmbm_1_qmbm_7_Intro", 1},
    {"PrefixWithoutNumberAsItIs", Generator::kBookmark, {}, 0, u"qmbm_Intro", u"qmbm_Intro", 0},
    {"EmptyBookmarkNamed", Generator::kBookmark, {}, 0, u"", u"qmbm_1_", 1},
    {"ReservedPrefixed", Generator::kBookmark, {}, 0, u"_Toc123", u"qmbm_1__Toc123", 1},
    {"ReservedKeptWithoutCheck", Generator::kBookmarkAnyPrefix, {}, 0, u"_Toc123", u"_Toc123", 0},
    {"NewObjectNameAsItIs", Generator::kUniqueId, {}, 0, u"Picture 1", u"Picture 1", 0},
    {"TakenObjectNamePrefixed", Generator::kUniqueId, {u"Picture 1"}, 0, u"Picture 1", u"_qm_id_1_Picture 1", 1},
    {"IgnoreMarkerAlwaysPrefixed", Generator::kUniqueId, {}, 0, u"_qm_ignoreX", u"_qm_id_1__qm_ignoreX", 1},
    {"IdPrefixAlwaysPrefixed", Generator::kUniqueId, {}, 4, u"_qm_id_3_Pic", u"_qm_id_5__qm_id_3_Pic", 5},
    {"EmptyObjectNamed", Generator::kUniqueId, {u"_qm_id_1_"}, 0, u"", u"_qm_id_2_", 2},
};

class NameGeneratorTest : public ::testing::TestWithParam<GeneratorCase> {};

TEST_P(NameGeneratorTest, GivesTheExpectedName) {
  const GeneratorCase& c = GetParam();
  ql::Atoms names;
  for (const char16_t* s : c.existing)
    if (s) names.Add(s, 0);
  // Taken after the existing names are in, so the last check sees only what the generator itself
  // added.
  const std::uint32_t countBefore = names.Count();
  std::uint32_t counter = c.counterBefore;
  const std::u16string name(c.name);
  std::uint32_t id = 0;
  // The first flag asks for a name of its own even if the table already holds it; without it the
  // existing id is returned. The second flag has reserved names such as "_Toc123" prefixed.
  switch (c.generator) {
    case Generator::kBookmark: id = ql::RegisterBookmarkName(name, names, counter, true, true); break;
    case Generator::kBookmarkShared: id = ql::RegisterBookmarkName(name, names, counter, false, true); break;
    case Generator::kBookmarkAnyPrefix: id = ql::RegisterBookmarkName(name, names, counter, true, false); break;
    case Generator::kUniqueId: id = ql::MakeUniqueIdName(name, names, counter); break;
  }
  std::u16string got;
  // The id is checked by the text it stands for, since its numeric value depends on how many names
  // the row put in first. Without a valid id the checks below would compare an empty string.
  ASSERT_TRUE(ql::AtomById(names.Strings(), id, &got));
  EXPECT_EQ(Narrow(got), Narrow(c.expected));
  EXPECT_EQ(counter, c.counterAfter);
  // A shared bookmark adds nothing only if its name was kept and was already present. The rows
  // meet this because the one kept shared name, "Intro", is also in existing; a shared row with a
  // new, unprefixed name would need another condition here.
  const bool reused = c.generator == Generator::kBookmarkShared && c.expected == c.name;
  EXPECT_EQ(names.Count(), countBefore + (reused ? 0 : 1));
}

INSTANTIATE_TEST_SUITE_P(Rows, NameGeneratorTest, ::testing::ValuesIn(kGeneratorCases),
                         [](const auto& i) { return std::string(i.param.label); });

// A plain TEST under the name of the parameterized fixture does not mix with it, because the table
// rows are registered as Rows/NameGeneratorTest.
TEST(NameGeneratorTest, BookmarkTwiceWithUniqueSetGivesTwoNames) {
  ql::Atoms names;
  std::uint32_t counter = 0;
  const std::uint32_t first = ql::RegisterBookmarkName(u"Intro", names, counter, true, true);
  // The first call stored "Intro" without touching the counter. This one finds it taken and moves
  // the shared counter from 0 to 1, which gives "qmbm_1_Intro".
  const std::uint32_t second = ql::RegisterBookmarkName(u"Intro", names, counter, true, true);
  EXPECT_NE(first, second);
  EXPECT_EQ(names.Find(u"Intro"), first);
  EXPECT_EQ(names.Find(u"qmbm_1_Intro"), second);
}

TEST(NameGeneratorTest, GeneratedNameSkipsTakenNumbersAndIsCopiedOut) {
  ql::Atoms names;
  names.Add(u"Shape1");
  names.Add(u"Shape2");
  std::uint32_t counter = 0;
  // The old content shows that the result replaces the string rather than being added to it.
  std::u16string out = u"stale";
  // Unlike the bookmark generator, this one numbers the name from the start: "Shape" itself is
  // free, yet 1 and 2 are tried and found taken before 3 is used.
  const std::uint32_t id = ql::MakeGeneratedName(u"Shape", counter, names, &out);
  EXPECT_EQ(Narrow(out), "Shape3");
  EXPECT_EQ(counter, 3u);
  EXPECT_EQ(names.Find(u"Shape3"), id);

  ql::MakeGeneratedName(u"Shape", counter, names, &out);
  EXPECT_EQ(Narrow(out), "Shape4");  // the counter only grows, also across calls
}

// ---- TOC names -----------------------------------------------------------------------

struct TocCase {
  const char* label;
  std::u16string_view name;
  // 0 doubles as the refusal value, which is why "TOC_0" is refused although it is all digits.
  std::uint32_t value;
  std::u16string_view out;
};
// The digits are copied as text, so "TOC_0042" gives the value 42 but the name "_Toc0042". The
// limit is on the value, not on the number of digits: 4294967295 still fits 32 bits, one more is
// refused, and 21 digits that amount to 1 are accepted.
constexpr TocCase kTocCases[] = {
    {"Plain", u"TOC_12", 12, u"_Toc12"},
    {"LeadingZerosKept", u"TOC_0042", 42, u"_Toc0042"},
    {"Zero", u"TOC_0", 0, u""},
    {"TrailingLetter", u"TOC_12a", 0, u""},
    {"PrefixAlone", u"TOC_", 0, u""},
    {"Sign", u"TOC_+1", 0, u""},
    {"Largest", u"TOC_4294967295", 4294967295u, u"_Toc4294967295"},
    {"Beyond32Bits", u"TOC_4294967296", 0, u""},
    {"LongButSmall", u"TOC_000000000000000000001", 1, u"_Toc000000000000000000001"},
    {"LowerCase", u"toc_1", 0, u""},
    {"DocumentName", u"_Toc12", 0, u""},
};

class TocBookmarkNameTest : public ::testing::TestWithParam<TocCase> {};

TEST_P(TocBookmarkNameTest, MapsHostToDocumentName) {
  const TocCase& c = GetParam();
  // A refusal must clear the output, so old content would show up in the rows that expect an empty
  // name.
  std::u16string out = u"stale";
  EXPECT_EQ(ql::TocBookmarkName(std::u16string(c.name), &out), c.value);
  EXPECT_EQ(Narrow(out), Narrow(c.out));
}

INSTANTIATE_TEST_SUITE_P(Rows, TocBookmarkNameTest, ::testing::ValuesIn(kTocCases),
                         [](const auto& i) { return std::string(i.param.label); });

// ---- Entities ------------------------------------------------------------------------

struct EntityCase {
  const char* label;
  // The text begins behind the ampersand, which the caller has already passed.
  std::u16string_view text;  // NUL-terminated where length is 0
  // 0 means read up to the NUL; any other value is the number of units that may be read, even if a
  // NUL lies among them.
  std::uint32_t length;
  // Counts units behind the ampersand. 0 goes with a literal "&" in the output, so the caller can
  // go on with the same text as ordinary characters.
  std::uint32_t consumed;
  std::u16string_view appended;
};
// "#x1F600;" consumes 8 units, namely the hash, the x, five digits and the semicolon, and appends
// a surrogate pair. Numbers that are not allowed, such as 1, 0xD800 or 0x110000, are consumed in
// full but append nothing. "#X41;" consumes just the hash, because X is not a decimal digit. The
// last row gives its length explicitly, as a view made from the bare literal would end at the NUL.
constexpr EntityCase kEntityCases[] = {
    {"AmpWithSemicolon", u"amp;x", 0, 4, u"&"},
    {"AmpWithoutSemicolon", u"ampx", 0, 3, u"&"},
    {"Lt", u"lt", 0, 2, u"<"},
    {"Gt", u"gt;", 0, 3, u">"},
    {"Quot", u"quot;", 0, 5, u"\""},
    {"Apos", u"apos;", 0, 5, u"'"},
    {"NameCut", u"apo;", 0, 0, u"&"},
    {"NameTooShort", u"am", 0, 0, u"&"},
    {"NameUpperCase", u"AMP;", 0, 0, u"&"},
    {"UnknownName", u"foo;", 0, 0, u"&"},
    {"EmptyText", u"", 0, 0, u"&"},
    {"Hex", u"#x41;", 0, 5, u"A"},
    {"HexMixedCaseDigits", u"#xaBc;", 0, 6, u"\u0ABC"},
    {"HexUpperXIsDecimalWithoutDigits", u"#X41;", 0, 1, u""},
    {"HexWithoutDigits", u"#x;", 0, 2, u""},
    {"HashAlone", u"#", 0, 1, u""},
    {"HashSemicolon", u"#;", 0, 1, u""},
    {"Decimal", u"#65;", 0, 4, u"A"},
    {"DecimalWithoutSemicolon", u"#65 ", 0, 3, u"A"},
    {"Tab", u"#9;", 0, 3, u"\t"},
    {"LineFeed", u"#10;", 0, 4, u"\n"},
    {"CarriageReturn", u"#13;", 0, 4, u"\r"},
    {"ControlDropped", u"#1;", 0, 3, u""},
    {"Unit31Dropped", u"#31;", 0, 4, u""},
    {"NulDropped", u"#0;", 0, 3, u""},
    {"SurrogateDropped", u"#xD800;", 0, 7, u""},
    {"LowSurrogateDropped", u"#xDFFF;", 0, 7, u""},
    {"FFFEDropped", u"#xFFFE;", 0, 7, u""},
    {"FFFFDropped", u"#xFFFF;", 0, 7, u""},
    {"FFFDKept", u"#xFFFD;", 0, 7, u"\uFFFD"},
    {"AstralAsPair", u"#x1F600;", 0, 8, u"\U0001F600"},
    {"LastCodePoint", u"#x10FFFF;", 0, 9, u"\U0010FFFF"},
    {"PastLastCodePoint", u"#x110000;", 0, 9, u""},
    {"LongDigitRunConsumed", u"#99999999999999999999999;", 0, 25, u""},
    {"LengthStopsBeforeSemicolon", u"amp;", 3, 3, u"&"},
    {"LengthCutsTheName", u"lt;", 1, 0, u"&"},
    {"LengthCutsTheDigits", u"#65;", 3, 3, u"A"},
    {"LengthLeavesOneDigit", u"#65;", 2, 2, u""},
    {"LengthPassesNul", {u"am\0p;", 5}, 5, 0, u"&"},
};

class DecodeEntityTest : public ::testing::TestWithParam<EntityCase> {};

TEST_P(DecodeEntityTest, ConsumesAndAppends) {
  const EntityCase& c = GetParam();
  std::u16string out = u"ab";  // decoding appends
  // Only the pointer is passed on, not the size of the view, so rows with length 0 rely on the NUL
  // that ends the literal.
  EXPECT_EQ(ql::DecodeEntity(c.text.data(), c.length, &out), c.consumed);
  EXPECT_EQ(out, u"ab" + std::u16string(c.appended));
}

INSTANTIATE_TEST_SUITE_P(Rows, DecodeEntityTest, ::testing::ValuesIn(kEntityCases),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(DecodeEntityTest, NullTextIsEmpty) {
  std::u16string out;
  // A null pointer wins over the nonzero length and behaves like empty text: nothing is consumed
  // and "&" is appended.
  EXPECT_EQ(ql::DecodeEntity(nullptr, 5, &out), 0u);
  EXPECT_EQ(out, u"&");
}

TEST(AppendEscapedTest, WritesTheFiveAsEntitiesAndTheRestAsItIs) {
  std::u16string out;
  for (char16_t c : std::u16string_view(u"a\"&'<>\u00e9")) ql::AppendEscaped(c, &out);
  EXPECT_EQ(out, u"a&quot;&amp;&apos;&lt;&gt;\u00e9");
}

TEST(AppendEscapedTest, DecodeEntityReadsBackWhatItWrites) {
  for (char16_t c : std::u16string_view(u"\"&'<>")) {
    std::u16string escaped;
    ql::AppendEscaped(c, &escaped);
    ASSERT_EQ(escaped.front(), u'&');
    std::u16string decoded;
    // The + 1 skips the ampersand, which DecodeEntity does not expect. Consuming size() - 1 units
    // means the semicolon went too: "&lt;" has 4 units, of which 3 are consumed.
    EXPECT_EQ(ql::DecodeEntity(escaped.c_str() + 1, 0, &decoded), escaped.size() - 1);
    EXPECT_EQ(decoded, std::u16string(1, c));
  }
}

}  // namespace

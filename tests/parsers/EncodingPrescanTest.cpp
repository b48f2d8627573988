// EncodingPrescanTest.cpp - which meta elements choose the encoding of byte input.
#include "parsers/EncodingPrescan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "parsers/Document.h"
#include "parsers/Parser.h"

namespace Parsers {
namespace {

// Checks how byte input is searched for a meta element that names its encoding. Rows of kCases go
// through the whole Parser, and the character decoded from the bytes after the markup shows which
// encoding was chosen. Further tests call the parts directly: the label table and its lookup, the
// charset search inside a content value, and the quick pass that decides whether a meta element
// can be present at all. That pass runs on generated buffers that shift an opener through a range
// of offsets, with the expected answer taken from kQuickPassCases.
struct PrescanCase {
  const char* name;
  const char* input;
  const char16_t* firstText;
};

// The data of the last text node in document order: the bytes after the markup.
std::u16string LastText(const Node& root) {
  // Later text nodes overwrite this, so the visit has to run in document order. A tree without
  // text gives an empty string.
  std::u16string last;
  std::vector<const Node*> stack{&root};
  while (!stack.empty()) {
    const Node* n = stack.back();
    stack.pop_back();
    if (n->nodeType() == NodeType::Text) last = static_cast<const TextNode*>(n)->data();
    // Children are pushed from last to first, so the first child is popped next and its subtree is
    // finished before its sibling is reached. Pushed the other way, an earlier text node would be
    // the one left in the result.
    for (const Node* c = n->lastChild(); c != nullptr; c = c->previousSibling()) stack.push_back(c);
  }
  return last;
}

// The trailing bytes tell the encodings apart. C3 A9 is the single character U+00E9 in UTF-8 but
// two characters in windows-1252, so a row expecting U+00E9 says the input stayed UTF-8. A lone 80
// is malformed UTF-8 but is U+20AC in windows-1252, so those rows say the meta was found and used.
constexpr PrescanCase kCases[] = {
    {"NoMetaIsUtf8", "<?xml version=\"1.0\"?><w:p>\xC3\xA9</w:p>\xC3\xA9", u"\u00E9"},
    {"CharsetAttribute", "<r><meta charset=\"windows-1251\"/>\xCF", u"\u041F"},
    {"HttpEquivWithContent", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\x80", u"\u20AC"},
    {"QuotedCharsetInContent", "<meta http-equiv=content-type content=\"text/html;charset='windows-1252'\">\x80", u"\u20AC"},
    {"ContentWithoutPragmaIgnored", "<meta content=\"text/html; charset=windows-1252\">\xC3\xA9", u"\u00E9"},
    {"MetaInCommentNotSeen", "<!-- <meta charset=\"windows-1252\"> -->\xC3\xA9", u"\u00E9"},
    {"GreaterThanInQuotedValue", "<x a=\"1>2\"><meta charset=windows-1252>\x80", u"\u20AC"},
    {"LeadingSpaceInLabelNotTrimmed", "<meta charset=\" windows-1252\">\xC3\xA9", u"\u00E9"},
    {"UnknownLabelScanGoesOn", "<meta charset=\"bogus\"><meta charset=\"windows-1252\">\x80", u"\u20AC"},
    {"LabelsAreLowercased", "<META CHARSET=\"Windows-1252\">\x80", u"\u20AC"},
    {"DeclarationEncodingIgnored", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r/>\xC3\xA9", u"\u00E9"},
    {"CommentClosedByOwnHyphens", "<!--><meta charset=windows-1252>\x80", u"\u20AC"},
    // Skipped tags: where their attributes end decides whether the meta after them is seen.
    {"SpacedEqualsAndQuotedGreaterThan", "<x a = \">\" b='/>'><meta charset=windows-1252>\x80", u"\u20AC"},
    {"UnquotedValueEndsAtGreaterThan", "<x a=1><meta charset=windows-1252>\x80", u"\u20AC"},
    {"SlashesAroundAttributes", "<x / a=\"1\"/ / b><meta charset=windows-1252>\x80", u"\u20AC"},
    {"MarkupInsideSkippedTagIsAnAttribute", "<x a=\"1\"<meta charset=windows-1252>\xC3\xA9", u"\u00E9"},
    // The quick pass that rules out input without a meta element must still let these through.
    {"MixedCaseMetaAfterTab", "<r/><mEtA\tcharset=windows-1252>\x80", u"\u20AC"},
    {"SlashRightAfterMeta", "<r/><META/charset=windows-1252>\x80", u"\u20AC"},
    {"MetaCutOffAtEnd", "<r>\xC3\xA9</r><meta", u"\u00E9"},
};

class PrescanCases : public ::testing::TestWithParam<PrescanCase> {};

TEST_P(PrescanCases, ChoosesEncoding) {
  const PrescanCase& c = GetParam();
  std::string bytes = c.input;
  Parser* parser = Parser::create();
  const Document* document = parser->parse(bytes.data(), std::uint32_t(bytes.size()), 0, false);
  // The tree is read before the parser is destroyed, because parse gives out a plain pointer that
  // this test does not own.
  EXPECT_EQ(LastText(*document), c.firstText);
  Parser::destroy(parser);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, PrescanCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(EncodingLabels, SortedUniqueAndLookedUpWhole) {
  EXPECT_TRUE(std::is_sorted(std::begin(kEncodingLabels), std::end(kEncodingLabels),
                             [](const EncodingLabel& a, const EncodingLabel& b) {
                               return std::strcmp(a.label, b.label) < 0;
                             }));
  // The sort check lets equal neighbours pass, so duplicates need this second look. Comparing
  // neighbours is enough because sorting puts equal labels side by side.
  EXPECT_EQ(std::adjacent_find(std::begin(kEncodingLabels), std::end(kEncodingLabels),
                               [](const EncodingLabel& a, const EncodingLabel& b) {
                                 return std::strcmp(a.label, b.label) == 0;
                               }),
            std::end(kEncodingLabels));
  const EncodingLabel* gb = LookupEncodingLabel("gb18030", 7);
  // Stops the test here on a failed lookup, before the pointer is dereferenced below.
  ASSERT_NE(gb, nullptr);
  EXPECT_EQ(gb->codePage, 54936u);
  EXPECT_EQ(gb->secondCodePage, 936u);
  // A trailing space is not trimmed away, and in the next check a mere prefix of a label does not
  // match.
  EXPECT_EQ(LookupEncodingLabel("utf-8 ", 6), nullptr);
  EXPECT_EQ(LookupEncodingLabel("u", 1), nullptr);
}

TEST(ExtractCharsetFromContent, FollowsTheSearchSteps) {
  EXPECT_EQ(ExtractCharsetFromContent("text/html; charset=utf-8")->codePage, 65001u);
  // The first "charset" is followed by x instead of an equals sign, so the search goes on to the
  // second one, where spaces around the sign are allowed.
  EXPECT_EQ(ExtractCharsetFromContent("charsetx charset = \"koi8-r\"")->codePage, 20866u);
  // A quote that is never closed yields no label, even though the text after it is a known one.
  EXPECT_EQ(ExtractCharsetFromContent("charset='koi8-r"), nullptr);
  EXPECT_EQ(ExtractCharsetFromContent("charset="), nullptr);
  EXPECT_EQ(ExtractCharsetFromContent("text/html"), nullptr);
}

// The quick pass reads many positions at once; wherever "<meta" falls against those blocks, and
// however much input is left after it, its answer must be the one byte-by-byte reading gives.
enum class Follower { Counting, NotCounting, None };

struct QuickPassCase {
  const char* name;
  const char* opener;
  Follower follower;
  bool found;
};

constexpr QuickPassCase kQuickPassCases[] = {
    {"LowerCase", "<meta", Follower::Counting, true},
    {"UpperCase", "<META", Follower::Counting, true},
    {"MixedCase", "<mEtA", Follower::Counting, true},
    {"AfterAnotherLessThan", "<<Meta", Follower::Counting, true},
    {"LowerCaseOtherByte", "<meta", Follower::NotCounting, false},
    {"UpperCaseOtherByte", "<META", Follower::NotCounting, false},
    {"LowerCaseAtEnd", "<meta", Follower::None, false},
    {"UpperCaseAtEnd", "<META", Follower::None, false},
    {"LetterMissing", "<mta", Follower::Counting, false},
    {"SpaceAfterLessThan", "< meta", Follower::Counting, false},
    {"OtherLetter", "<mexa", Follower::Counting, false},
};

class QuickPassCases : public ::testing::TestWithParam<QuickPassCase> {};

TEST_P(QuickPassCases, SameAnswerAtEveryOffset) {
  const QuickPassCase& c = GetParam();
  // Near misses around the opener put several candidate '<' in every block.
  const std::string filler = "<m<M<me<mEt<meta-<META>x";
  std::string followers;
  for (int b = 0; b < 256; ++b) {
    // Seven byte values count: space, the five from 09 to 0D, and the slash. The other 249, among
    // them '>' and the zero byte, go to the NotCounting rows.
    const bool counts = b == ' ' || (b >= 0x09 && b <= 0x0D) || b == '/';
    if (counts == (c.follower == Follower::Counting)) followers.push_back(char(b));
  }
  // One placeholder makes the innermost loop run once. It is not appended to the input, which ends
  // right after the opener.
  if (c.follower == Follower::None) followers = std::string(1, '\0');
  // Offsets around the 16- and 64-byte marks; what follows runs from nothing to over a block.
  for (std::size_t offset = 0; offset <= 80; ++offset) {
    for (std::size_t after = 0; after <= 21; ++after) {
      // With nothing after the opener, further lengths would only repeat the same input.
      if (c.follower == Follower::None && after != 0) break;
      for (const char f : followers) {
        std::string bytes;
        while (bytes.size() < offset) bytes += filler;
        // Cuts the repeated filler so that the opener starts exactly at offset, even if that
        // splits a near miss in two.
        bytes.resize(offset);
        bytes += c.opener;
        if (c.follower != Follower::None) bytes += f;
        while (bytes.size() < offset + std::strlen(c.opener) + 1 + after) bytes += filler;
        // Trims the tail to the exact length: offset 16, a five-byte opener, one follower and 21
        // bytes after give 43 bytes.
        bytes.resize(offset + std::strlen(c.opener) + (c.follower != Follower::None ? 1 + after : 0));
        ASSERT_EQ(MayHoldMetaElement({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), c.found)
            << "offset " << offset << ", " << after << " bytes after, follower " << int(std::uint8_t(f));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, QuickPassCases, ::testing::ValuesIn(kQuickPassCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(MayHoldMetaElement, ShortInputHoldsNone) {
  const std::string bytes = "<meta";
  // Covers each prefix from empty to the five bytes of "<meta", none of which has the byte that
  // must follow the name. The six-byte input below is the shortest that passes.
  for (std::size_t n = 0; n <= bytes.size(); ++n)
    EXPECT_FALSE(MayHoldMetaElement({reinterpret_cast<const std::uint8_t*>(bytes.data()), n}));
  const std::string shortest = "<meta/";
  EXPECT_TRUE(MayHoldMetaElement({reinterpret_cast<const std::uint8_t*>(shortest.data()), shortest.size()}));
}

}  // namespace
}  // namespace Parsers

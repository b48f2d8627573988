// TokenizerTest.cpp - what the tokenizer hands on for tags, attributes, comments, DOCTYPEs and
// markup that XML mode drops.
#include "parsers/Tokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TokenRecorder.h"

namespace Parsers {
namespace {

using test::Tokenize;

using namespace std::literals;

struct TokenCase {
  const char* name;
  std::u16string_view input;
  const char* tokens;
};

constexpr TokenCase kCases[] = {
    {"PrefixedTagAndAttribute", u"<w:p a:b='v'>", "<w|p a|b=v>#eof"},
    {"CaseIsKept", u"<Ab Cd=\"1\">", "<Ab Cd=1>#eof"},
    {"CamelCaseEndTag", u"</w:pPr>", "</w|pPr>#eof"},
    {"SecondColonRepeatsSplit", u"<a:b:c>", "<b|c>#eof"},
    {"XmlDeclarationVanishes", u"<?xml version=\"1.0\"?><r/>", "<r />#eof"},
    {"ProcessingInstructionVanishes", u"a<?pi x?>b", "\"ab\"#eof"},
    {"EndTagOpenerWithSpaceVanishes", u"a</ b>c", "\"ac\"#eof"},
    {"EmptyEndTagVanishes", u"</><x>", "<x>#eof"},
    {"CdataOutsideElementVanishes", u"<![CDATA[a<b]]>", "#eof"},
    {"BangMarkupVanishes", u"<!ELEMENT x>y", "\"y\"#eof"},
    {"DuplicateAttributeKeepsFirst", u"<x a='1' a='2'>", "<x a=1>#eof"},
    {"SameLocalNameTwoPrefixes", u"<x p:a='1' q:a='2'>", "<x p|a=1 q|a=2>#eof"},
    {"AttributesInKeyOrder", u"<x w:val='1' a='2' mc:x='3' xmlns:w='4'>", "<x a=2 mc|x=3 w|val=1 xmlns|w=4>#eof"},
    {"SelfClosing", u"<x/>", "<x />#eof"},
    {"SlashSpaceIsNotSelfClosing", u"<x/ >", "<x>#eof"},
    {"UnquotedValue", u"<x a=b>", "<x a=b>#eof"},
    {"ValueKeepsTabAndLineFeed", u"<x a='1\t\n2'>", "<x a=1\t\n2>#eof"},
    {"AttributeWithoutValue", u"<x a b='1'>", "<x a= b=1>#eof"},
    {"CommentFourHyphens", u"<!---->", "{}#eof"},
    {"CommentThreeHyphens", u"<!--->", "{}#eof"},
    {"CommentInnerHyphens", u"<!--a--b-c-->", "{a--b-c}#eof"},
    {"CommentEndBang", u"<!--a--!>", "{a}#eof"},
    {"CommentUnterminated", u"<!--abc", "{abc}"},
    {"TextEndsWithLessThan", u"ab<", "\"ab<\""},
    {"TextEndsInsideTag", u"ab<x y='1", "\"ab\""},
    {"LessThanDigit", u"<1", "\"<1\"#eof"},
    {"NulInTextPassesThrough", u"a\0b"sv, "\"a\\u0000b\"#eof"},
    {"NulInNameAndValue", u"<a\0 b='\0'>"sv, "<a\\uFFFD b=\\uFFFD>#eof"},
    {"DoctypeNameLowercased", u"<!DOCTYPE HTML>", "[html  ]#eof"},
    {"DoctypeIdentifiers", u"<!doctype x PUBLIC \"p\" 's'>", "[x p s]#eof"},
    {"DoctypeSystemOnly", u"<!DOCTYPE x SYSTEM \"s\">", "[x  s]#eof"},
    {"DoctypeBogus", u"<!DOCTYPE x junk>", "[x   quirks]#eof"},
    {"DoctypeUnterminated", u"<!DOCTYPE x", "[x   quirks]"},
    {"EndTagAttributesKept", u"</x a='1'>", "</x a=1>#eof"},
    // A quoted value is read as one run up to a reference, a U+0000 or its closing quote.
    {"ReferenceAfterValueRun", u"<x a='1&amp;2' b=\"3\">", "<x a=1&2 b=3>#eof"},
    {"ReferenceOpensValue", u"<x a=\"&lt;1\">", "<x a=<1>#eof"},
    {"OtherQuoteInsideValue", u"<x a='1\"2' b=\"3'4\">", "<x a=1\"2 b=3'4>#eof"},
    {"EmptyQuotedValues", u"<x a='' b=\"\">", "<x a= b=>#eof"},
    {"NulAfterValueRun", u"<x a='1\0'>"sv, "<x a=1\\uFFFD>#eof"},
    {"ValueRunToTheEnd", u"<x a='12", ""},
    {"ValueThenSelfClosing", u"<x a='1'/>", "<x a=1 />#eof"},
    {"ValueThenNoSpace", u"<x a='1'b='2'>", "<x a=1 b=2>#eof"},
    {"DuplicateDroppedValueHasReference", u"<x a='1' a='2&amp;3' b='4'>", "<x a=1 b=4>#eof"},
    // Tags read in one go must give what the tag states give.
    {"UnorderedWithDuplicates", u"<x w:z='1' a='2' w:b='3' a='4' w:z='5'/>", "<x a=2 w|b=3 w|z=1 />#eof"},
    {"LineFeedsInsideTag", u"<w:p\n w:a='1\n2'\n\tw:b=\"3\"\n/>", "<w|p w|a=1\n2 w|b=3 />#eof"},
    {"ColonEndsAttributeName", u"<x a:='1'>", "<x a|=1>#eof"},
    {"ColonOpensAttributeName", u"<x :a='1'>", "<x :a=1>#eof"},
    {"SpaceAroundEquals", u"<x a = '1'>", "<x a=1>#eof"},
    {"EmptyLocalTagName", u"<w:>", "<w|>#eof"},
    {"EndTagWithSpace", u"</w:p >", "</w|p>#eof"},
    {"EndTagSelfClosing", u"</w:p/>", "</w|p />#eof"},
    {"QuoteInAttributeName", u"<x a\"b='1'>", "<x a\"b=1>#eof"},
    {"NameRunsIntoLessThan", u"<a<b c='1'>", "<a<b c=1>#eof"},
};

class TokenizerCases : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerCases, Tokens) {
  const TokenCase& c = GetParam();
  EXPECT_EQ(Tokenize(std::u16string(c.input)), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(Rows, TokenizerCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Tokenizer, NulAsLastUnitIsTheEnd) {
  EXPECT_EQ(Tokenize(std::u16string(u"ab\0", 3)), "\"ab\"#eof");
}

TEST(Tokenizer, HugeAttributeCountStaysLinearAndKeepsFirst) {
  std::u16string input = u"<x";
  for (int i = 0; i < 20000; ++i) input += u" a" + std::u16string(1, char16_t(u'a' + i % 26)) + u"='" + std::u16string(1, char16_t(u'0' + i % 10)) + u"'";
  input += u">";
  const std::string log = Tokenize(input);
  // 26 distinct names survive, each with the value of its first occurrence.
  EXPECT_EQ(log.substr(0, 16), "<x aa=0 ab=1 ac=");
  EXPECT_NE(log.find("az=5>"), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '='), 26);
}

// Hands out the text one to five units at a time.
class TrickleSource : public TextSource {
public:
  explicit TrickleSource(std::u16string text) : m_text(std::move(text)) {}
  std::size_t read(char16_t* out, std::size_t capacity) override {
    const std::size_t n = std::min({capacity, m_text.size() - m_pos, std::size_t(1 + m_calls++ % 5)});
    std::copy_n(m_text.data() + m_pos, n, out);
    m_pos += n;
    return n;
  }

private:
  std::u16string m_text;
  std::size_t m_pos = 0;
  std::size_t m_calls = 0;
};

// Text read block by block, with the smallest block and refills after every few units, must
// tokenize as the same text held whole: look-ahead (keywords, reference names, CDATA ends)
// and stepping back cross refills.
TEST(InputStream, RefilledTextTokenizesLikeWholeText) {
  for (const TokenCase& c : kCases) {
    std::u16string text(c.input);
    text += u"<x a='&amp;&notit;&#x41;&ampx'>&CounterClockwiseContourIntegral;&#;<![CDATA[a]]b]]><!DOCTYPE q>"
            u"<!--a--!>&amp\n\n&#x;</x>";
    Tokenizer trickled(nullptr, std::make_unique<TrickleSource>(text), 0);
    auto recorder = std::make_shared<test::Recorder>();
    recorder->logPositions();
    trickled.addReceiver(recorder);
    while (!trickled.atEnd()) trickled.step();
    // Whole, a tag is read in one go; trickled, it runs past the units at hand and the tag
    // states read it: tokens and their positions must agree.
    EXPECT_EQ(recorder->log(), Tokenize(text, nullptr, TokenizerState::Data, true)) << c.name;
  }
}

TEST(InputStream, UnconsumeRestoresPositionAcrossLineFeed) {
  const std::u16string text = u"a\nb";
  InputStream in(text.data(), 3);
  in.consume();
  in.consume();
  EXPECT_EQ(in.position().line, 1u);
  in.consume();
  EXPECT_EQ(in.position().line, 2u);
  EXPECT_EQ(in.position().column, 1u);
  in.unconsume();
  EXPECT_EQ(in.current(), u'\n');
  EXPECT_EQ(in.position().line, 1u);
  EXPECT_EQ(in.position().column, 2u);
  EXPECT_EQ(in.consume(), u'b');
  EXPECT_EQ(in.position().line, 2u);
}

// The position after k units is a function of those units alone: the line is one more than
// the line feeds among the first k - 1, the column counts from the last of them. Every way of
// moving through the text, across refills of any size, must agree with it.
TEST(InputStream, PositionFollowsTheUnitsReadWhateverTheSteps) {
  std::u16string text;
  for (int i = 0; i < 400; ++i) text += (i % 7 == 0) ? u"\n" : (i % 11 == 0 ? u"\n\n<" : u"ab c");
  // Long runs of text, with line feeds and stops at every offset of an eight-unit group.
  for (int i = 0; i < 64; ++i) text += std::u16string(std::size_t(i % 19), u'x') + (i % 3 == 0 ? u"\n" : u"") + u"&y<";
  const auto expected = [&](std::size_t k) {
    Position p{0, 1};
    for (std::size_t j = 1; j <= k; ++j) {
      if (j >= 2 && text[j - 2] == u'\n') {
        ++p.line;
        p.column = 1;
      } else {
        ++p.column;
      }
    }
    return p;
  };
  for (int source = 0; source < 2; ++source) {
    InputStream in = source == 0 ? InputStream(text.data(), std::uint32_t(text.size()))
                                 : InputStream(std::make_unique<TrickleSource>(text), 0);
    std::size_t k = 0;
    unsigned seed = 7;
    while (k < text.size()) {
      seed = seed * 1103515245u + 12345u;
      switch ((seed >> 16) % 6) {
        case 0:
          in.consume();
          ++k;
          break;
        case 1:
          k += in.consumeUntil([](char16_t c) { return c == u'<'; });
          break;
        case 2:
          k += in.consumeUntil<true>([](char16_t c) { return c == u'\n' || c == u' '; });
          break;
        case 4:
          k += in.consumeText();
          break;
        case 3: {
          // Up to nine of the units at hand at once, told whether a line feed is among them.
          const std::size_t n = std::min<std::size_t>(in.atHand(), 1 + (seed >> 8) % 9);
          in.skip(n, std::find(in.cursor(), in.cursor() + n, u'\n') != in.cursor() + n);
          k += n;
          break;
        }
        default:
          // Back over two units, the most the tokenizer ever steps back, and on again.
          if (k >= 2 && k < text.size()) {
            in.unconsume();
            in.unconsume();
            const Position back = expected(k - 2);
            ASSERT_EQ(in.position().line, back.line) << source << " back from " << k;
            ASSERT_EQ(in.position().column, back.column) << source << " back from " << k;
            in.consume();
            in.consume();
          }
          break;
      }
      const Position want = expected(k);
      ASSERT_EQ(in.position().line, want.line) << source << " after " << k;
      ASSERT_EQ(in.position().column, want.column) << source << " after " << k;
    }
  }
}

TEST(InputStream, UnconsumeDoesNothingAtStartOrEnd) {
  const std::u16string text = u"a";
  InputStream in(text.data(), 1);
  in.unconsume();
  EXPECT_EQ(in.available(1), 1u);
  in.consume();
  in.consume();
  EXPECT_TRUE(in.atEnd());
  in.unconsume();
  EXPECT_TRUE(in.atEnd());
}

}  // namespace
}  // namespace Parsers

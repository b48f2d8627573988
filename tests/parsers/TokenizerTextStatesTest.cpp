// TokenizerTextStatesTest.cpp - RCDATA, RAWTEXT and script data content up to its end tag.
#include <gtest/gtest.h>

#include <string>

#include "TokenRecorder.h"

namespace Parsers {
namespace {

using namespace std::literals;

// The test passes element and state to Tokenize together with the input. The input holds the start
// tag too, so the expected log opens with that tag and the text follows it.
struct TextCase {
  // Becomes the last part of the test's name, so it must be unique within the table and made of
  // letters, digits and underscores.
  const char* name;
  const char16_t* element;
  TokenizerState state;
  // A view with its own length, because one row has a U+0000 in its text: built from a bare
  // pointer it would stop there, so that literal carries the sv suffix.
  std::u16string_view input;
  const char* tokens;
};

// An input without a closing end tag has no #eof in its log, as UnterminatedRawtext shows: the
// partial "</sty" comes out as text instead.
constexpr TextCase kCases[] = {
    {"RcdataResolvesReferencesAndKeepsTags", u"title", TokenizerState::Rcdata, u"<title>a&amp;b<i></title>",
     "<title>\"a&b<i>\"</title>#eof"},
    {"RawtextKeepsReferences", u"style", TokenizerState::Rawtext, u"<style>&amp;</style>", "<style>\"&amp;\"</style>#eof"},
    {"EndTagNeedsSameCase", u"title", TokenizerState::Rcdata, u"<title>a</TITLE>b", "<title>\"a</TITLE>b\"#eof"},
    {"OtherEndTagIsText", u"title", TokenizerState::Rcdata, u"<title></b>c</title>", "<title>\"</b>c\"</title>#eof"},
    {"NulBecomesReplacement", u"title", TokenizerState::Rcdata, u"<title>\0</title>"sv,
     "<title>\"\\uFFFD\"</title>#eof"},
    {"ScriptEscapes", u"script", TokenizerState::ScriptData, u"<script><!--<script></script>--></script>",
     "<script>\"<!--<script></script>-->\"</script>#eof"},
    {"EndTagWithAttributes", u"style", TokenizerState::Rawtext, u"<style>x</style a='1'>", "<style>\"x\"</style a=1>#eof"},
    {"UnterminatedRawtext", u"style", TokenizerState::Rawtext, u"<style>ab</sty", "<style>\"ab</sty\""},
};

class TextStateCases : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextStateCases, Content) {
  const TextCase& c = GetParam();
  EXPECT_EQ(test::Tokenize(std::u16string(c.input), c.element, c.state), c.tokens);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextStateCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace Parsers

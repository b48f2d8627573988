// TreeConstructorHeadModesTest.cpp - what a DOCTYPE before the first element does to the tree.
#include <gtest/gtest.h>

#include <string>

#include "TreeDump.h"

namespace Parsers {
namespace {

struct HeadCase {
  const char* name;
  const char16_t* input;
  const char* tree;
};

constexpr HeadCase kCases[] = {
    {"DoctypeThenOrdinaryRoot", u"<!DOCTYPE x><w:document><w:body/></w:document>", "[!x] w:document(w:body)"},
    // The end tag of a text element is settled by the foreign-content walk, so the text mode is
    // still in force at the end of the input and pops the head and html elements: no body is
    // made and the driver keeps the tree as it is.
    {"TitleContentIsOneText", u"<!DOCTYPE x><title>a&amp;b<i></title>", "[!x] html(head(title(\"a&b<i>\")))"},
    {"StyleKeepsReferences", u"<!DOCTYPE x><style>&amp;</style>", "[!x] html(head(style(\"&amp;\")))"},
    {"ScriptEscapes", u"<!DOCTYPE x><script><!--<script></script>--></script>",
     "[!x] html(head(script(\"<!--<script></script>-->\")))"},
    // Unclosed, the title reads to the end; the end of input closes head and makes the body,
    // whose (empty) content is all the driver keeps.
    {"TitleNotClosedByOtherCase", u"<!DOCTYPE x><title>a</TITLE>b", "[!x]"},
    // Content after a head element goes below head, which the driver drops with html.
    {"MetaClosedAtOnce", u"<!DOCTYPE x><meta/><p>t</p>", "[!x]"},
    {"HtmlRootKept", u"<!DOCTYPE x><html a=\"1\"><b/></html>", "[!x] html[a=1](b)"},
    {"BodyElementGivesItsChildren", u"<!DOCTYPE x><body a=\"1\"><p/></body>", "[!x] p"},
    {"FramesetIsAnythingElse", u"<!DOCTYPE x><frameset/>", "[!x] frameset"},
};

class HeadModeCases : public ::testing::TestWithParam<HeadCase> {};

TEST_P(HeadModeCases, Builds) {
  const HeadCase& c = GetParam();
  EXPECT_EQ(test::Dump(c.input), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Rows, HeadModeCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace Parsers

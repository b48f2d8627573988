// TreeConstructorTest.cpp - the trees that XML markup builds: nesting, end-tag matching,
// text, comments, attributes and what the implied html/body elements leave behind.
#include "parsers/TreeConstructor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TreeDump.h"

namespace Parsers {
namespace {

using namespace std::literals;
using test::Dump;

struct TreeCase {
  const char* name;
  // Carries a length so that the row with U+0000 inside its text reaches the parser whole; that
  // literal needs the sv suffix.
  std::u16string_view input;
  const char* tree;
};

// These rows are run twice: TreeCases checks them against the tree written here, and
// TagsHandedOverDirectlyBuildWhatTokensBuild sends their inputs through both ways of handing over
// tags. A new row is therefore covered by both.
constexpr TreeCase kCases[] = {
    {"DeclarationAndPrefixedRoot", u"<?xml version=\"1.0\"?><w:document><w:body/></w:document>",
     "w:document(w:body)"},
    {"ParagraphWithCamelCaseChildren", u"<w:p><w:pPr><w:jc/></w:pPr><w:r><w:t>Hi</w:t></w:r></w:p>",
     "w:p(w:pPr(w:jc) w:r(w:t(\"Hi\")))"},
    {"SelfClosingMakesSibling", u"<a><b/><c/></a>", "a(b c)"},
    {"WhitespaceBeforeRootDropped", u"  \n<a> <b/> </a>\n", "a(\" \" b \" \") \"\n\""},
    {"TextBeforeRoot", u"x<a/>", "\"x\" a"},
    {"CommentsAroundRoot", u"<!--1--><a/><!--2-->", "{1} a {2}"},
    {"CommentInsideElement", u"<a>x<!--c-->y</a>", "a(\"x\" {c} \"y\")"},
    {"UpperNameClosedByLowerEndTag", u"<P>x</p>y", "P(\"x\") \"y\""},
    {"LowerNameNotClosedByUpperEndTag", u"<p>x</P>y", "p(\"xy\")"},
    {"PrefixesPlayNoPart", u"<a:p>x</b:p>y", "a:p(\"x\") \"y\""},
    {"StrayEndTagIgnored", u"<w:p><w:r></w:foo>x</w:r></w:p>", "w:p(w:r(\"x\"))"},
    {"MisnestedEndTagClosesOuter", u"<w:p><w:r>x</w:p>y", "w:p(w:r(\"x\")) \"y\""},
    {"MisnestedCamelCaseEndTag", u"<w:rPr><w:b></w:rPr>x", "w:rPr(w:b) \"x\""},
    {"OutsideNamesNeverMatchEachOther", u"<Xa><Yb></Xa>z", "Xa(Yb) \"z\""},
    {"NulBecomesReplacement", u"<a>a\0b</a>"sv, "a(\"a\\uFFFDb\")"},
    {"XmlSpaceFiledUnderLocalName", u"<r><w:t xml:space=\"preserve\">x</w:t></r>", "r(w:t[space=preserve](\"x\"))"},
    {"XmlLangReplacesLang", u"<r><x lang=\"a\" xml:lang=\"b\"/></r>", "r(x[lang=b])"},
    {"XlinkDeclarationFiledUnderLocalName", u"<r><x xmlns:xlink=\"u\" xmlns=\"d\"/></r>", "r(x[xlink=u xmlns=d])"},
    {"RootAttributesAreNotAdjusted", u"<w:t xml:space=\"preserve\"/>", "w:t[xml:space=preserve]"},
    {"DuplicateAttributeFirstWins", u"<x a=\"1\" a=\"2\"/>", "x[a=1]"},
    {"UnclosedElementsStay", u"<a><b>x", "a(b(\"x\"))"},
    {"OnlyWhitespaceAndComments", u" <!--a--> \n<!--b-->", "{a} {b}"},
    {"CdataMergesWithText", u"<a>x<![CDATA[<&>]]>y</a>", "a(\"x<&>y\")"},
    {"CdataUnterminated", u"<a><![CDATA[ab", "a(\"ab\")"},
    {"CdataBeforeRootDropped", u"<![CDATA[x]]><a/>", "a"},
    {"TextAfterClosingRoot", u"<a/>tail", "a \"tail\""},
    {"StrayBodyEndTagClosesImpliedBody", u"<a/></body><b/>", "a"},
    {"TextAfterStrayHtmlEndTag", u"<a/></body></html>x<y/>z", "a"},
    {"DoctypeAfterRootDropped", u"<a><!DOCTYPE x></a>", "a"},
    {"ImpliedEndTagsPopParagraphs", u"<div><p>x</div>y", "div(p(\"x\")) \"y\""},
};

class TreeCases : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TreeCases, Builds) {
  const TreeCase& c = GetParam();
  EXPECT_EQ(Dump(std::u16string(c.input)), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Rows, TreeCases, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The tree of text from the tokenizer and tree constructor alone. With a second receiver the
// tokenizer hands every tag on as a token; with the tree constructor alone it gives it the
// usual tags straight away. Both must build the same tree.
std::string BuildDirect(const std::u16string& text, bool secondReceiver) {
  // The length counts char16_t units here, unlike Parser::parse, which is given twice that number
  // for the same kind of text.
  Tokenizer tokenizer(nullptr, text.data(), std::uint32_t(text.size()));
  // The tree constructor needs the tokenizer's address and the tokenizer needs the tree
  // constructor as a receiver, so the tokenizer is made first and the link back is added
  // afterwards.
  auto tree = std::make_shared<TreeConstructor>(nullptr, &tokenizer, ParseMode::Xml);
  tokenizer.addReceiver(tree);
  // The recorder's log is never read. Being a second receiver is its whole purpose, since that is
  // what makes the tokenizer produce tokens for tags.
  if (secondReceiver) tokenizer.addReceiver(std::make_shared<test::Recorder>());
  {
    // The scope spans all the stepping, in which the tree is built, and closes before the tree is
    // dumped.
    const NodeArena::ValueScope values(tree->arena());
    while (!tokenizer.atEnd()) tokenizer.step();
  }
  return test::DumpTree(*tree->document());
}

// The two results are compared with each other and not with a written tree, so this catches a
// difference between the two ways but not a mistake they share. Right trees for the table's rows
// are checked by TreeCases.
TEST(TreeConstructor, TagsHandedOverDirectlyBuildWhatTokensBuild) {
  std::vector<std::u16string> inputs;
  for (const TreeCase& c : kCases) inputs.emplace_back(c.input);
  inputs.emplace_back(u"<w:document xmlns:w='u'><w:body><w:p w:rsidR='1' w:a='2' w:a='3'><w:r><w:rPr><w:b/></w:rPr>"
                      u"<w:t xml:space='preserve'>a &amp; b</w:t></w:r></w:p><w:sectPr/></w:body></w:document>");
  // On x, a plain attribute and an xml: one end up under the same local name, with the plain one
  // first for space and last for lang. Both ways must settle such a clash alike.
  inputs.emplace_back(u"<r><x space='a' xml:space='b' xml:lang='c' lang='d'/><y xmlns='n' xmlns:xlink='l' xlink:href='h'/></r>");
  // End tags that differ from the open element only in case, or close an outer element while an
  // inner one is open.
  inputs.emplace_back(u"<r><A><b></A></b><c></C></c><d/></r>");
  for (const std::u16string& input : inputs)
    EXPECT_EQ(BuildDirect(input, false), BuildDirect(input, true)) << test::Narrow(input);
}

// Counts the parse errors by code.
class ErrorCounter : public ParseErrorListener {
public:
  // The four overloads differ only in the detail they carry. All lead to note, so an error is
  // recorded whichever form reports it.
  void onError(std::uint32_t code, char16_t, const Position*) override { note(code); }
  void onError(std::uint32_t code, const std::u16string&, const Position*) override { note(code); }
  void onError(std::uint32_t code, const Position*) override { note(code); }
  void onError(std::uint32_t code, const char16_t*, std::uint32_t, const Position*) override { note(code); }
  // Codes in the order they arrived, joined by commas: 150 followed by 151 reads "150,151", and no
  // error leaves it empty.
  std::string codes;

private:
  void note(std::uint32_t code) { codes += (codes.empty() ? "" : ",") + std::to_string(code); }
};

// Parses a private copy, since parse gets a pointer to writable text, and returns the codes by
// value.
std::string ErrorsOf(const std::u16string& text) {
  std::u16string copy = text;
  Parser* parser = Parser::create();
  auto counter = std::make_shared<ErrorCounter>();
  // Must come before parse, which does its reporting while it runs. The local shared pointer keeps
  // the counter alive after the parser is destroyed, so the codes can still be read.
  parser->listeners().push_back(counter);
  // The length is in bytes, two for each char16_t: the 13 units of "<Xa><Yb></Xa>" are passed as
  // 26.
  parser->parse(copy.data(), std::uint32_t(copy.size() * 2), 0, true);
  Parser::destroy(parser);
  return counter->codes;
}

TEST(TreeConstructorErrors, WellFormedXmlReportsNothing) {
  EXPECT_EQ(ErrorsOf(u"<w:rPr><w:b/></w:rPr><X></X>"), "");
}

// The match is on the whole string, so 151 must be reported exactly once and nothing else with it.
TEST(TreeConstructorErrors, UnmatchedOutsideNamesReport151) {
  EXPECT_EQ(ErrorsOf(u"<Xa><Yb></Xa>"), "151");
}

// </Z> matches neither Q nor p and is reported as 150. Q is still open when </p> arrives, and that
// must not add a second code.
TEST(TreeConstructorErrors, StrayEndTagBeforeSpecialReports150) {
  EXPECT_EQ(ErrorsOf(u"<p><Q></Z></p>"), "150");
}

// Recursion once per level would risk running out of call stack at this depth. Building happens in
// the constructor of parsed and tearing down in its destructor at the end of the test, so a crash
// after the last check still belongs to this test.
TEST(TreeConstructor, DeepNestingBuildsAndTearsDownWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::u16string text;
  for (int i = 0; i < kDepth; ++i) text += u"<w:p>";
  text += u"x";
  for (int i = 0; i < kDepth; ++i) text += u"</w:p>";
  test::ParsedText parsed(text);
  int depth = 0;
  const Node* n = parsed.document().firstChild();
  while (n != nullptr && n->nodeType() == NodeType::Element) {
    ++depth;
    // Each level must have a single child. A sibling would mean that an end tag closed the wrong
    // element or that the text landed further out.
    EXPECT_EQ(n->nextSibling(), nullptr);
    n = n->firstChild();
  }
  EXPECT_EQ(depth, kDepth);
  // An assertion that stops the test, because the next line dereferences n.
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->nodeType(), NodeType::Text);
}

// Below 64 open elements the end-tag walks go element by element; deeper they use an index.
// Both must settle every end tag alike.
TEST(TreeConstructor, DeepStackSettlesEndTagsLikeShallowStack) {
  const char16_t* snippets[] = {
      u"<w:p><w:r>x</w:p>y",  u"<Xa><Yb></Xa>z", u"<p>x</P>y",     u"<w:p><w:r></w:foo>x</w:r></w:p>",
      u"<P>x</p>y",           u"<a><p><b></a>c", u"<Q><p></Q>r",   u"<w:rPr><w:b></w:rPr>x",
      u"<div><p>x</div>y",    u"<a><a></a>b",
  };
  for (const char16_t* snippet : snippets) {
    // The shallow tree already includes one d around the snippet. For "<p>x</P>y" it is
    // d(p("xy")).
    const std::string shallow = Dump(std::u16string(u"<d>") + snippet + u"</d>");
    std::u16string deep, open, close;
    // 99 elements here and the one around the snippet make 100 open, well past the 64 at which the
    // index takes over. The expected string wraps the shallow dump in the same 99 levels.
    for (int i = 0; i < 99; ++i) deep += u"<d>";
    deep += std::u16string(u"<d>") + snippet + u"</d>";
    for (int i = 0; i < 99; ++i) deep += u"</d>";
    std::string expected;
    for (int i = 0; i < 99; ++i) expected += "d(";
    expected += shallow;
    for (int i = 0; i < 99; ++i) expected += ")";
    EXPECT_EQ(Dump(deep), expected) << test::Narrow(snippet);
  }
}

// Neither name is open anywhere, so each of the 40000 end tags must be found to have no match.
// Searching all 20000 open elements for each would take 800 million steps; the index is what keeps
// this test quick. Lower-case and mixed-case names are both tried.
TEST(TreeConstructor, StrayEndTagsOverDeepStackKeepTheTree) {
  constexpr int kDepth = 20000;
  std::u16string text;
  for (int i = 0; i < kDepth; ++i) text += u"<a>";
  for (int i = 0; i < kDepth; ++i) text += u"</zz></Zz>";
  text += u"x";
  test::ParsedText parsed(text);
  int depth = 0;
  const Node* n = parsed.document().firstChild();
  for (; n != nullptr && n->nodeType() == NodeType::Element; n = n->firstChild()) ++depth;
  EXPECT_EQ(depth, kDepth);
  // The x after the stray tags must be inside the innermost a, which shows that none of them
  // closed anything.
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->nodeType(), NodeType::Text);
}

// The stack of open elements leaves keeping them alive to the tree they are in: one pushed
// while in no tree is kept by the stack itself, so what is built under it has a live parent.
TEST(TreeConstructor, ElementOpenedOutsideAnyTreeStaysAliveWhileOpen) {
  // No tokenizer is attached: the test plays its part by calling the tree constructor's methods
  // directly.
  TreeConstructor builder(nullptr, nullptr, ParseMode::Xml);
  // A weak pointer, so that the test can watch the element without keeping it alive. Once the
  // block below ends, only the tree constructor can be holding it.
  std::weak_ptr<Element> opened;
  {
    auto element = std::make_shared<Element>(u"x", u"");
    element->setNamespaceId(kNamespaceNone);
    opened = element;
    builder.pushOpenElement(element);
  }
  ASSERT_FALSE(opened.expired());
  builder.processCharacters(u"ab", 2, nullptr);
  // From here the test holds the element itself, so x stays valid after popCurrentNode takes it
  // off the stack.
  const std::shared_ptr<Element> x = opened.lock();
  ASSERT_NE(x->firstChild(), nullptr);
  ASSERT_EQ(x->firstChild()->nodeType(), NodeType::Text);
  EXPECT_EQ(static_cast<TextNode*>(x->firstChild())->data(), u"ab");
  builder.popCurrentNode();
  EXPECT_FALSE(builder.currentNodeOutsideHtml());
}

}  // namespace
}  // namespace Parsers

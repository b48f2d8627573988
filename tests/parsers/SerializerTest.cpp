// SerializerTest.cpp - the XML text of DOM trees and the escaping of text and values.
#include "parsers/Serializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "parsers/Document.h"
#include "parsers/DocumentType.h"

namespace Parsers {
namespace {

// Keeps the low byte of each unit, so 0xD800 turns into 0. It serves to give readable failure
// messages; the tests that compare through write() use the full UTF-16 text.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// serialize appends to its argument, so the empty string here makes the result the text of this
// node alone.
std::u16string write(const Node& n) {
  std::u16string out;
  n.serialize(out);
  return out;
}

// The flag inAttribute decides whether a double quote is escaped; the first two rows share one
// text and differ only in that.
struct EscapeCase {
  const char* label;
  const char16_t* text;
  bool inAttribute;
  const char16_t* expected;
};

// The no-break space becomes a numeric reference, while tabs, line breaks, control characters and
// an unpaired surrogate pass through untouched.
const EscapeCase kEscapeCases[] = {
    {"Markup", u"a\"b<c>&d\u00A0e", true, u"a&quot;b&lt;c&gt;&amp;d&#160;e"},
    {"QuoteKeptInText", u"a\"b<c>&d\u00A0e", false, u"a\"b&lt;c&gt;&amp;d&#160;e"},
    {"ApostropheTabCrUnchanged", u"it's\t\r\n", true, u"it's\t\r\n"},
    {"ControlAndLoneSurrogateUnchanged", u"\u0001\xD800x", false, u"\u0001\xD800x"},
    {"Empty", u"", true, u""},
    {"OnlyEntities", u"&&", false, u"&amp;&amp;"},
};

class EscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeTest, WritesEntitiesForMarkupCharacters) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(narrow(escapeText(c.text, c.inAttribute)), narrow(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, EscapeTest, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& i) { return std::string(i.param.label); });

TEST(EscapeBufferTest, LongTextIsEscapedWhole) {
  // Each character grows to the four units of its entity, so 100000 units become 400000. The short
  // call that follows must show nothing left over from the long one.
  const std::u16string big(100000, u'<');
  EXPECT_EQ(escapeText(big, false).size(), big.size() * 4);
  EXPECT_EQ(escapeText(u"<", false), u"&lt;");
}

TEST(SerializerTest, FactoryElementsAreNeverSelfClosing) {
  // The local name comes first and the prefix second, as in setPrefixedAttribute. The factory
  // hands back a raw pointer that the unique_ptr here frees.
  std::unique_ptr<Element> b(Document::createPrefixedElement(u"b", u"w"));
  EXPECT_EQ(write(*b), u"<w:b></w:b>");
  b->setPrefixedAttribute(u"val", u"w", u"0");
  EXPECT_EQ(write(*b), u"<w:b w:val=\"0\"></w:b>");
}

TEST(SerializerTest, ParsedEmptySelfClosingElementIsWrittenShort) {
  // The last constructor argument marks the element as self-closing in the source. The short form
  // is written with a space before the slash.
  Element x(u"x", u"", AttributeList(), true);
  EXPECT_EQ(write(x), u"<x />");
  Element jc(u"jc", u"w", AttributeList(), true);
  jc.setPrefixedAttribute(u"val", u"w", u"left");
  EXPECT_EQ(write(jc), u"<w:jc w:val=\"left\" />");
  auto withChild = std::make_shared<Element>(u"y", u"", AttributeList(), true);
  // One character of content overrides the self-closing flag: the element now needs an end tag to
  // hold it.
  withChild->insertCharacter(u'z');
  EXPECT_EQ(write(*withChild), u"<y>z</y>");
}

// The order follows the name with its prefix, not the order of setting. By local name alone
// Ignorable would come first, as capitals sort before small letters; with its prefix mc it falls
// between a and xmlns:w.
TEST(SerializerTest, AttributesComeOutSortedAndEscaped) {
  Element e(u"e", u"");
  e.setAttribute(u"z", u"1");
  e.setPrefixedAttribute(u"w", u"xmlns", u"u");
  e.setAttribute(u"a", u"x\"<y");
  e.setPrefixedAttribute(u"Ignorable", u"mc", u"w14");
  EXPECT_EQ(write(e), u"<e a=\"x&quot;&lt;y\" mc:Ignorable=\"w14\" xmlns:w=\"u\" z=\"1\"></e>");
}

// An element or attribute without a prefix gets one from its namespace id for xml and xlink, but
// none for the HTML and SVG ids. The prefix is added after sorting: href still comes before id,
// although xlink:href would sort after it.
TEST(SerializerTest, NamespaceIdsGiveMissingPrefixes) {
  Element e(u"lang", u"");
  e.setNamespaceId(kNamespaceXml);
  BasicAttribute href(u"href", u"", u"#a");
  href.setNamespaceId(static_cast<std::int32_t>(kNamespaceXlink));
  e.setAttributeNode(href);
  BasicAttribute plain(u"id", u"", u"1");
  plain.setNamespaceId(static_cast<std::int32_t>(kNamespaceHtml));
  e.setAttributeNode(plain);
  EXPECT_EQ(write(e), u"<xml:lang xlink:href=\"#a\" id=\"1\"></xml:lang>");
  e.setNamespaceId(kNamespaceSvg);
  EXPECT_EQ(write(e).substr(0, 6), u"<lang ");
}

// The hidden flag is set on the outer element only, yet its child disappears too, because the walk
// does not enter a hidden node. The flag is not applied to the node on which serialize is called.
TEST(SerializerTest, HiddenNodesAreLeftOutWithTheirSubtrees) {
  auto doc = std::make_shared<Document>();
  auto root = std::make_shared<Element>(u"r", u"");
  auto hidden = std::make_shared<Element>(u"h", u"");
  auto comment = std::make_shared<Comment>(u"c");
  doc->appendChild(comment);
  doc->appendChild(root);
  root->appendChild(hidden);
  hidden->appendChild(std::make_shared<Element>(u"inner", u""));
  root->appendChild(std::make_shared<TextNode>(u"t"));
  hidden->setHidden(true);
  comment->setHidden(true);
  EXPECT_EQ(write(*doc), u"<r>t</r>");
  EXPECT_EQ(write(*hidden), u"<h><inner></inner></h>");  // a node asked for directly is written
}

// The second argument of the factory does not reach the output: standalone is written as yes here
// and for the bare declaration. An empty version or encoding is left out altogether.
TEST(SerializerTest, DeclarationIsWrittenExactly) {
  auto doc = std::make_shared<Document>();
  doc->appendChild(Document::createXmlDeclaration(u"UTF-8", u"ignored", u"1.0"));
  doc->appendChild(Document::createElement(u"root"));
  EXPECT_EQ(write(*doc), u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><root></root>");
  XmlDeclaration bare(u"", u"");
  EXPECT_EQ(write(bare), u"<?xml standalone=\"yes\"?>");
}

TEST(SerializerTest, CommentsAndDocumentTypesAreWrittenUnchanged) {
  Comment c(u"a--b<c&");
  EXPECT_EQ(write(c), u"<!--a--b<c&-->");
  // Only the name is written; the public and system ids are dropped.
  DocumentType d(u"html", u"pub", u"sys");
  EXPECT_EQ(write(d), u"<!DOCTYPE html>");
}

// The document's parse mode decides, not the element name: the same script text stays raw in the
// HTML test below.
TEST(SerializerTest, TextIsEscapedInXmlDocumentsEvenInRawTextElements) {
  auto doc = std::make_shared<Document>(ParseMode::Xml);
  auto script = std::make_shared<Element>(u"script", u"");
  doc->appendChild(script);
  script->appendChild(std::make_shared<TextNode>(u"a<b"));
  EXPECT_EQ(write(*doc), u"<script>a&lt;b</script>");
}

TEST(SerializerTest, HtmlRulesApplyOnlyOutsideXmlDocuments) {
  auto html = std::make_shared<Document>(ParseMode::Html);
  auto script = std::make_shared<Element>(u"script", u"");
  html->appendChild(script);
  script->appendChild(std::make_shared<TextNode>(u"a<b"));
  auto br = std::make_shared<Element>(u"br", u"");
  // Called for its side effect: it looks up and stores the id that makes br a void element when
  // written. Without the call the end tag would appear, as in the test for an unknown stored id.
  br->elementId();
  html->appendChild(br);
  auto pre = std::make_shared<Element>(u"pre", u"");
  pre->elementId();
  html->appendChild(pre);
  // The line feed after the pre start tag is added by the serializer. An HTML parser drops one
  // line feed in that place, so content that begins with its own would otherwise lose it.
  EXPECT_EQ(write(*html), u"<script>a<b</script><br><pre>\n</pre>");

  // A br or col of a word-processing part keeps its end tag and content.
  auto xml = std::make_shared<Document>(ParseMode::Xml);
  auto wbr = std::make_shared<Element>(u"br", u"w");
  wbr->elementId();
  xml->appendChild(wbr);
  wbr->insertCharacter(u'x');
  EXPECT_EQ(write(*xml), u"<w:br>x</w:br>");
}

TEST(SerializerTest, FactoryElementWithAnUnknownStoredIdIsNeverVoid) {
  Element br(u"br", u"");  // no document: HTML rules, but the stored id is still unknown
  EXPECT_EQ(write(br), u"<br></br>");
}

TEST(SerializerTest, NestedContentIsWrittenInDocumentOrder) {
  auto doc = std::make_shared<Document>();
  auto p = std::make_shared<Element>(u"p", u"w");
  doc->appendChild(p);
  auto ppr = std::make_shared<Element>(u"pPr", u"w");
  p->appendChild(ppr);
  ppr->appendChild(std::make_shared<Element>(u"jc", u"w", AttributeList(), true));
  auto r = std::make_shared<Element>(u"r", u"w");
  p->appendChild(r);
  auto t = std::make_shared<Element>(u"t", u"w");
  r->appendChild(t);
  t->insertCharacter(u'H');
  t->insertCharacter(u'i');
  doc->appendChild(std::make_shared<Comment>(u"end"));
  EXPECT_EQ(write(*doc), u"<w:p><w:pPr><w:jc /></w:pPr><w:r><w:t>Hi</w:t></w:r></w:p><!--end-->");
  // The text already in out must survive, and starting at r must write its subtree only, without
  // the siblings or the closing tags of its ancestors.
  std::u16string out = u"keep:";
  r->serialize(out);
  EXPECT_EQ(out, u"keep:<w:r><w:t>Hi</w:t></w:r>");
}

TEST(SerializerTest, DeepTreeIsWrittenWithoutRecursion) {
  constexpr int kDepth = 200000;
  auto doc = std::make_shared<Document>();
  std::shared_ptr<Element> at = std::make_shared<Element>(u"a", u"");
  doc->appendChild(at);
  for (int i = 0; i < kDepth; ++i) {
    auto next = std::make_shared<Element>(u"a", u"");
    at->appendNewChild(next);
    // The parent holds the new child, so moving on does not release the chain above.
    at = next;
  }
  at->insertCharacter(u'&');
  const std::u16string out = write(*doc);
  // There are kDepth + 1 elements of seven units each, for both tags, plus five for the escaped
  // ampersand: 200001 * 7 + 5 = 1400012.
  EXPECT_EQ(out.size(), std::size_t(kDepth + 1) * 7 + 5);
  // The start tags fill the first 600003 units, so the innermost one begins at 600000. The twelve
  // units from there are its start tag, the entity and its end tag.
  EXPECT_EQ(out.substr(std::size_t(kDepth + 1) * 3 - 3, 12), u"<a>&amp;</a>");
}

}  // namespace
}  // namespace Parsers

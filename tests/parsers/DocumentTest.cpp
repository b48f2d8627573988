// DocumentTest.cpp - the document's factories and its implied html and body elements.
#include "parsers/Document.h"

#include <gtest/gtest.h>

#include <memory>

namespace Parsers {
namespace {

// Checks the state of nodes fresh from Document's static factories, then how a document finds its
// html and body elements while a tree grows under it. The factories return raw pointers that the
// caller owns, hence the unique_ptr around each.
TEST(DocumentTest, FactoriesMakeUnattachedNodes) {
  std::unique_ptr<Document> doc(Document::create());
  EXPECT_EQ(doc->parseMode(), ParseMode::Xml);
  EXPECT_EQ(doc->nodeType(), NodeType::Document);
  std::unique_ptr<Element> e(Document::createPrefixedElement(u"p", u"w"));
  EXPECT_EQ(e->getName(), u"p");
  EXPECT_EQ(e->prefix(), u"w");
  EXPECT_EQ(e->storedElementId(), kNoElementId);
  EXPECT_EQ(e->namespaceId(), kNamespaceHtml);
  EXPECT_EQ(e->parent(), nullptr);
  EXPECT_FALSE(e->visited());
  EXPECT_FALSE(e->hidden());
  std::unique_ptr<TextNode> t(Document::createTextNode(u"text"));
  EXPECT_EQ(t->data(), u"text");
  std::unique_ptr<Comment> c(Document::createComment(u"note"));
  EXPECT_EQ(c->nodeType(), NodeType::Comment);
  // The arguments run encoding, standalone, version; the text in the middle turns standalone on.
  std::unique_ptr<XmlDeclaration> d(Document::createXmlDeclaration(u"UTF-8", u"x", u"1.0"));
  EXPECT_EQ(d->version(), u"1.0");
  EXPECT_EQ(d->encoding(), u"UTF-8");
  EXPECT_TRUE(d->standalone());
}

TEST(DocumentTest, FindsTheImpliedHtmlAndBodyElements) {
  auto doc = std::make_shared<Document>();
  EXPECT_EQ(doc->htmlElement(), nullptr);
  EXPECT_EQ(doc->bodyElement(), nullptr);
  // With a comment in front, html cannot be found by simply taking the first child.
  doc->appendChild(std::make_shared<Comment>(u"c"));
  auto html = std::make_shared<Element>(kElementHtml);
  doc->appendChild(html);
  html->appendChild(std::make_shared<Element>(kElementHead));
  EXPECT_EQ(doc->htmlElement(), html);
  EXPECT_EQ(doc->bodyElement(), nullptr);
  // Made from a name, unlike html, so finding it cannot rest on an id given at construction.
  auto body = std::make_shared<Element>(u"body", u"");
  html->appendChild(body);
  EXPECT_EQ(doc->bodyElement(), body);
  EXPECT_EQ(body->parentElement(), html.get());
  // The parent here is the document, which is not an element.
  EXPECT_EQ(html->parentElement(), nullptr);
}

}  // namespace
}  // namespace Parsers

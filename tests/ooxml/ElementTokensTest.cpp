// ElementTokensTest.cpp - element and attribute indexes of parsed trees, and their caches.
#include "ooxml/ElementTokens.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "WalkFixture.h"
#include "ooxml/NameTables.h"

namespace ql {
namespace {

using test::Child;
using test::ParsedXml;

std::string Doc(std::string_view uri, std::string_view body) {
  return "<w:document xmlns:w=\"" + std::string(uri) + "\">" + std::string(body) + "</w:document>";
}

TEST(ElementTokensTest, StrictAndTransitionalValShareTheLocalIndex) {
  ParsedXml transitional(Doc(test::kW, "<w:jc w:val=\"left\"/>"));
  ParsedXml strict(Doc(test::kWStrict, "<w:jc w:val=\"left\"/>"));
  Parsers::BasicAttribute& t = Child(transitional.Root()).attributes()[0];
  Parsers::BasicAttribute& s = Child(strict.Root()).attributes()[0];
  EXPECT_EQ(AttributeLocalId(t), kAttr_val);
  EXPECT_EQ(AttributeLocalId(s), kAttr_val);
  EXPECT_EQ(AttributeNamespaceId(t), kNs_w);
  EXPECT_EQ(AttributeNamespaceId(s), kNs_wStrict);
  EXPECT_EQ(StrictToTransitionalNamespace(AttributeNamespaceId(s)), std::uint32_t(kNs_w));
}

TEST(ElementTokensTest, ChoiceInTheWordNamespaceIsNotMarkupCompatibility) {
  ParsedXml xml("<w:document xmlns:w=\"" + std::string(test::kW) + "\" xmlns:mc=\"" + std::string(test::kMc) +
                "\"><w:Choice/><mc:Choice/></w:document>");
  Parsers::Element& wChoice = Child(xml.Root(), 0);
  Parsers::Element& mcChoice = Child(xml.Root(), 1);
  EXPECT_EQ(ElementLocalId(wChoice), kEl_Choice);
  EXPECT_EQ(ElementLocalId(mcChoice), kEl_Choice);
  EXPECT_EQ(ElementNamespaceId(wChoice), kNs_w);
  EXPECT_EQ(ElementNamespaceId(mcChoice), kNs_mc);
}

TEST(ElementTokensTest, UnboundAndMissingNamespacesGiveMinusTwo) {
  ParsedXml xml("<root><x:a/><b val=\"1\"/></root>");
  EXPECT_EQ(ElementNamespaceId(Child(xml.Root(), 0)), kNoName);
  Parsers::Element& b = Child(xml.Root(), 1);
  EXPECT_EQ(ElementLocalId(b), kEl_b);
  EXPECT_EQ(ElementNamespaceId(b), kNoName);
  EXPECT_EQ(AttributeNamespaceId(b.attributes()[0]), kNoName);
  EXPECT_EQ(ElementLocalId(xml.Root()), kNotInTable);
}

TEST(ElementTokensTest, UnprefixedAttributeTakesItsElementsNamespace) {
  ParsedXml xml(Doc(test::kW, "<w:jc val=\"left\"/>"));
  EXPECT_EQ(AttributeNamespaceId(Child(xml.Root()).attributes()[0]), kNs_w);
}

// An attribute with its element's prefix takes the element's namespace, also where the
// element itself binds the prefix anew; another prefix is looked up from the element out.
TEST(ElementTokensTest, PrefixedAttributesResolveFromTheirElementOutward) {
  ParsedXml xml("<w:document xmlns:w=\"" + std::string(test::kWStrict) + "\" xmlns:mc=\"" + std::string(test::kMc) +
                "\"><w:p xmlns:w=\"" + std::string(test::kW) + "\" w:rsidR=\"1\" mc:Ignorable=\"w\"/>" +
                "<w:r w:rsidR=\"2\"/></w:document>");
  Parsers::Element& p = Child(xml.Root(), 0);
  Parsers::Element& r = Child(xml.Root(), 1);
  EXPECT_EQ(AttributeNamespaceId(*p.findAttribute(u"rsidR", u"w")), kNs_w);
  EXPECT_EQ(AttributeNamespaceId(*p.findAttribute(u"Ignorable", u"mc")), kNs_mc);
  EXPECT_EQ(ElementNamespaceId(p), kNs_w);
  EXPECT_EQ(AttributeNamespaceId(r.attributes()[0]), kNs_wStrict);
  EXPECT_EQ(ElementNamespaceId(r), kNs_wStrict);
}

TEST(ElementTokensTest, DeclarationAndXmlAttributesAreBoundByNothing) {
  ParsedXml xml(Doc(test::kW, "<w:t xml:space=\"preserve\"/>"));
  Parsers::BasicAttribute* declaration = xml.Root().findAttribute(u"w", u"xmlns");
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(AttributeNamespaceId(*declaration), kNoName);
  EXPECT_EQ(AttributeNamespaceId(Child(xml.Root()).attributes()[0]), kNoName);
}

TEST(ElementTokensTest, CachedIndexesOutliveTheDeclarationThatMadeThem) {
  ParsedXml xml(Doc(test::kW, "<w:p/>"));
  Parsers::Element& p = Child(xml.Root());
  ASSERT_EQ(ElementNamespaceId(p), kNs_w);
  xml.Root().setPrefixedAttribute(u"w", u"xmlns", u"http://example.com/other");
  EXPECT_EQ(ElementNamespaceId(p), kNs_w);
  EXPECT_EQ(p.ooxmlNamespaceIndex(), std::uint32_t(kNs_w));
}

// A child resolved after its parent takes the parent's index unless it binds its prefix
// anew; resolved on its own, before the parent, it must come out the same.
struct InheritRow {
  const char* name;
  std::string xml;  // the element tested is the root's first child's first child
  std::int32_t expected;
};

std::ostream& operator<<(std::ostream& os, const InheritRow& row) { return os << row.name; }

class ElementNamespaceOrderTest : public ::testing::TestWithParam<InheritRow> {};

TEST_P(ElementNamespaceOrderTest, ParentFirstAndChildFirstAgree) {
  ParsedXml parentFirst(GetParam().xml);
  Parsers::Element& p = Child(parentFirst.Root());
  ElementNamespaceId(parentFirst.Root());
  ElementNamespaceId(p);
  EXPECT_EQ(ElementNamespaceId(Child(p)), GetParam().expected);
  ParsedXml childFirst(GetParam().xml);
  EXPECT_EQ(ElementNamespaceId(Child(Child(childFirst.Root()))), GetParam().expected);
}

const std::string kWs(test::kW), kStrict(test::kWStrict);

INSTANTIATE_TEST_SUITE_P(
    Rows, ElementNamespaceOrderTest,
    ::testing::Values(
        InheritRow{"SamePrefix", Doc(test::kW, "<w:p><w:r/></w:p>"), kNs_w},
        InheritRow{"ChildRebindsItsPrefix", Doc(test::kW, "<w:p><w:r xmlns:w='" + kStrict + "'/></w:p>"), kNs_wStrict},
        InheritRow{"ParentRebindsThePrefix", Doc(test::kW, "<w:p xmlns:w='" + kStrict + "'><w:r/></w:p>"), kNs_wStrict},
        InheritRow{"ChildRebindsAnotherPrefixOnly",
                   Doc(test::kW, "<w:p><w:r xmlns:x='" + kStrict + "' w:rsidR='1'/></w:p>"), kNs_w},
        InheritRow{"OtherPrefix",
                   "<w:document xmlns:w='" + kWs + "' xmlns:s='" + kStrict + "'><w:p><s:r/></w:p></w:document>",
                   kNs_wStrict},
        InheritRow{"DefaultNamespace", "<document xmlns='" + kWs + "'><p><r/></p></document>", kNs_w},
        InheritRow{"ChildRebindsTheDefault",
                   "<document xmlns='" + kWs + "'><p><r xmlns='" + kStrict + "'/></p></document>", kNs_wStrict},
        InheritRow{"ChildUnbindsTheDefault", "<document xmlns='" + kWs + "'><p><r xmlns=''/></p></document>", kNoName},
        InheritRow{"UnknownNamespace", "<x:a xmlns:x='http://example.com/u'><x:b><x:c/></x:b></x:a>", kNotInTable}),
    [](const auto& info) { return std::string(info.param.name); });

// An attribute in its element's namespace takes the element's index; its URI, which it
// does not keep then, still comes from the element.
TEST(ElementTokensTest, AttributeInItsElementsNamespaceHasItsElementsUri) {
  ParsedXml xml("<x:a xmlns:x='http://example.com/u'><x:b val='1' x:w='2'/></x:a>");
  Parsers::Element& b = Child(xml.Root());
  ASSERT_EQ(ElementNamespaceId(b), kNotInTable);
  for (Parsers::BasicAttribute& a : b.attributes()) {
    EXPECT_EQ(AttributeNamespaceId(a), kNotInTable);
    const std::u16string* uri = AttributeNamespaceUri(a);
    ASSERT_NE(uri, nullptr);
    EXPECT_EQ(*uri, u"http://example.com/u");
  }
}

TEST(ElementTokensTest, ElementsOfUnknownNamespacesGiveMinusOne) {
  ParsedXml xml("<x:a xmlns:x=\"http://example.com/unknown\"/>");
  EXPECT_EQ(ElementNamespaceId(xml.Root()), kNotInTable);
}

}  // namespace
}  // namespace ql

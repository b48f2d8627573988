// MarkupCompatibilityTest.cpp - AlternateContent selection, namespace scopes and prefix lookups.
#include "ooxml/MarkupCompatibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "WalkFixture.h"
#include "ooxml/ElementTokens.h"
#include "ooxml/PartParser.h"
#include "parsers/Serializer.h"

namespace ql {
namespace {

using test::Child;
using test::ParsedXml;

std::string Body(std::string_view content, std::string_view extraDeclarations = "") {
  return "<w:document xmlns:w=\"" + std::string(test::kW) + "\" xmlns:mc=\"" + std::string(test::kMc) +
         "\" xmlns:wps=\"" + std::string(test::kWps) + "\" xmlns:wpg=\"" + std::string(test::kWpg) +
         "\" xmlns:v=\"" + std::string(test::kV) + "\" xmlns:w14=\"" + std::string(test::kW14) + "\" " +
         std::string(extraDeclarations) + "><w:body>" + std::string(content) + "</w:body></w:document>";
}

// The body's content after the pass: text as it is, elements as [name].
std::string Flatten(Parsers::Node& node) {
  std::string out;
  for (Parsers::Node* n = node.firstChild(); n != nullptr; n = n->nextSibling()) {
    if (n->nodeType() == Parsers::NodeType::Text) {
      for (char16_t c : static_cast<Parsers::CharacterData*>(n)->data()) out.push_back(static_cast<char>(c));
    } else if (n->nodeType() == Parsers::NodeType::Element) {
      auto* e = static_cast<Parsers::Element*>(n);
      out += "[";
      for (char16_t c : e->prefix()) out.push_back(static_cast<char>(c));
      out += ":";
      for (char16_t c : e->getName()) out.push_back(static_cast<char>(c));
      out += Flatten(*n) + "]";
    }
  }
  return out;
}

struct SelectionCase {
  const char* name;
  std::string_view content;
  std::string_view expected;
};

const SelectionCase kSelections[] = {
    {"WpsChoiceBeatsFallback",
     "<mc:AlternateContent><mc:Choice Requires=\"wps\">choice</mc:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "choice"},
    {"VmlOnlyChoiceLosesToFallback",
     "<mc:AlternateContent><mc:Choice Requires=\"v\">choice</mc:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "fallback"},
    {"VmlOnlyChoiceWithoutFallback", "<mc:AlternateContent><mc:Choice Requires=\"v\">choice</mc:Choice></mc:AlternateContent>",
     "choice"},
    {"WpsAndVmlScoreFifteen",
     "<mc:AlternateContent><mc:Choice Requires=\"wps v\">choice</mc:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "choice"},
    {"UndeclaredPrefixTakesFallback",
     "<mc:AlternateContent><mc:Choice Requires=\"zz\">choice</mc:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "fallback"},
    {"UndeclaredPrefixWithoutFallbackRemovesAll",
     "a<mc:AlternateContent><mc:Choice Requires=\"zz\">choice</mc:Choice></mc:AlternateContent>b", "ab"},
    {"UndeclaredPrefixBesideAGoodOneDisqualifies",
     "<mc:AlternateContent><mc:Choice Requires=\"wps zz\">choice</mc:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "fallback"},
    {"ZeroWeightNeverWins",
     "<mc:AlternateContent><mc:Choice Requires=\"w14\">choice</mc:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "fallback"},
    {"EqualScoresFirstWins",
     "<mc:AlternateContent><mc:Choice Requires=\"wps\">first</mc:Choice><mc:Choice Requires=\"wpg\">second</mc:Choice>"
     "</mc:AlternateContent>",
     "first"},
    {"HigherScoreLaterWins",
     "<mc:AlternateContent><mc:Choice Requires=\"v\">first</mc:Choice><mc:Choice Requires=\"wps\">second</mc:Choice>"
     "</mc:AlternateContent>",
     "second"},
    {"NoRequiresIsNotEligible",
     "<mc:AlternateContent><mc:Choice>choice</mc:Choice><mc:Fallback>fallback</mc:Fallback></mc:AlternateContent>",
     "fallback"},
    {"WordChoiceIsNoBranch",
     "<mc:AlternateContent><w:Choice Requires=\"wps\">word</w:Choice><mc:Fallback>fallback</mc:Fallback>"
     "</mc:AlternateContent>",
     "fallback"},
    {"FallbackOnly", "<mc:AlternateContent><mc:Fallback>fallback</mc:Fallback></mc:AlternateContent>", "fallback"},
    {"FirstFallbackCounts",
     "<mc:AlternateContent><mc:Fallback>one</mc:Fallback><mc:Fallback>two</mc:Fallback></mc:AlternateContent>", "one"},
    {"EmptyIsRemoved", "a<mc:AlternateContent></mc:AlternateContent>b", "ab"},
    {"OnlyOtherNamespacesIsRemoved", "<mc:AlternateContent><w:p/></mc:AlternateContent>", ""},
    {"NestedChoiceIsResolvedInTurn",
     "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:p><mc:AlternateContent><mc:Choice Requires=\"v\">inner"
     "</mc:Choice><mc:Fallback>innerFallback</mc:Fallback></mc:AlternateContent></w:p></mc:Choice>"
     "</mc:AlternateContent>",
     "[w:pinnerFallback]"},
    {"NestedDirectlyInChosenBranch",
     "<mc:AlternateContent><mc:Choice Requires=\"wps\"><mc:AlternateContent><mc:Fallback>deep</mc:Fallback>"
     "</mc:AlternateContent></mc:Choice></mc:AlternateContent>",
     "deep"},
    {"ElementsMoveInOrder",
     "<w:p/><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:r/>x<w:t/></mc:Choice></mc:AlternateContent><w:tbl/>",
     "[w:p][w:r]x[w:t][w:tbl]"},
    {"WordAlternateContentIsLeftAlone",
     "<w:AlternateContent><mc:AlternateContent><mc:Fallback>f</mc:Fallback></mc:AlternateContent></w:AlternateContent>"
     "<mc:AlternateContent><mc:Fallback>after</mc:Fallback></mc:AlternateContent>",
     "[w:AlternateContent[mc:AlternateContent[mc:Fallbackf]]]after"},
    {"UnknownElementKeepsItsPlaceButNotItsContent", "<w:notAnElement><w:p/>x</w:notAnElement><w:p/>",
     "[w:notAnElement][w:p]"},
};

class SelectAlternateContentTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectAlternateContentTest, TakesTheBestBranch) {
  CWpxImporter importer;
  ParsedXml xml(Body(GetParam().content));
  PreprocessMarkupCompatibility(importer.m_partWalk, xml.Document());
  EXPECT_EQ(Flatten(Child(xml.Root())), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SelectAlternateContentTest, ::testing::ValuesIn(kSelections),
                         [](const auto& i) { return std::string(i.param.name); });

// A drawing's prefix is often declared on the Choice itself; the moved content keeps it.
TEST(MarkupCompatibilityTest, DeclarationsOnTheBranchTravelWithTheContent) {
  CWpxImporter importer;
  ParsedXml xml("<w:document xmlns:w=\"" + std::string(test::kW) + "\" xmlns:mc=\"" + std::string(test::kMc) +
                "\"><mc:AlternateContent xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\">"
                "<mc:Choice Requires=\"s\" xmlns:s=\"" + std::string(test::kWps) +
                "\"><s:wsp><a:ext/></s:wsp></mc:Choice></mc:AlternateContent></w:document>");
  PreprocessMarkupCompatibility(importer.m_partWalk, xml.Document());
  Parsers::Element& wsp = Child(xml.Root());
  EXPECT_EQ(ElementLocalId(wsp), kEl_wsp);
  EXPECT_EQ(ElementNamespaceId(wsp), kNs_wps);
  EXPECT_EQ(ElementNamespaceId(Child(wsp)), kNs_a);
}

// Once cut out, an AlternateContent leaves no namespace scope behind: a paragraph of three
// keeps as many scopes as a paragraph of one (those of the ancestors it needed).
TEST(MarkupCompatibilityTest, TheAlternateContentsScopeGoesWithIt) {
  const std::string one = "<mc:AlternateContent xmlns:x=\"urn:x\"><mc:Choice Requires=\"wps\"><wps:wsp/></mc:Choice>"
                          "<mc:Fallback><w:r/></mc:Fallback></mc:AlternateContent>";
  const auto scopesAfterPass = [](const std::string& paragraph) {
    CWpxImporter importer;
    ParsedXml xml(Body("<w:p>" + paragraph + "</w:p>"));
    PreprocessMarkupCompatibility(importer.m_partWalk, xml.Document());
    return std::pair(importer.m_partWalk.scopes.Size(), Flatten(Child(xml.Root())));
  };
  const auto single = scopesAfterPass(one);
  const auto three = scopesAfterPass(one + one + one);
  EXPECT_EQ(single.second, "[w:p[wps:wsp]]");
  EXPECT_EQ(three.second, "[w:p[wps:wsp][wps:wsp][wps:wsp]]");
  EXPECT_EQ(three.first, single.first);
}

TEST(MarkupCompatibilityTest, RootLevelAlternateContentIsResolved) {
  CWpxImporter importer;
  ParsedXml xml("<mc:AlternateContent xmlns:mc=\"" + std::string(test::kMc) + "\" xmlns:wps=\"" +
                std::string(test::kWps) + "\"><mc:Choice Requires=\"wps\"><wps:wsp/></mc:Choice>"
                "<mc:Fallback>f</mc:Fallback></mc:AlternateContent>");
  PreprocessMarkupCompatibility(importer.m_partWalk, xml.Document());
  EXPECT_EQ(Flatten(xml.Document()), "[wps:wsp]");
  EXPECT_EQ(ElementNamespaceId(xml.Root()), kNs_wps);
}

TEST(MarkupCompatibilityTest, ElementWithAnEmptyNameIsRemoved) {
  CWpxImporter importer;
  std::unique_ptr<Parsers::Document> doc(Parsers::Document::create());
  Parsers::Element* root = Parsers::Document::createElement(u"document");
  doc->appendChild(root);
  root->appendChild(Parsers::Document::createPrefixedElement(u"", u"w"));
  root->appendChild(Parsers::Document::createElement(u"p"));
  PreprocessMarkupCompatibility(importer.m_partWalk, *doc);
  EXPECT_EQ(Flatten(*doc), "[:document[:p]]");
}

void TakeEverything(CWpxImporter& importer) {
  PartWalkState& w = importer.m_partWalk;
  std::u16string local;
  while (NextAttribute(w.cursor)) ResolveQNameValue(w, local);
  w.CurrentPair() = HandlerPair{w.childHandler, [](CWpxImporter& i) { RestoreHandler(i.m_partWalk); }};
  w.childHandler = TakeEverything;
  w.skipDepth = 0;
}

// Every level of a deep tree asks for prefixes declared at its top; the searches up the
// tree follow remembered answers, and nothing recurses.
TEST(MarkupCompatibilityTest, DeepNestingWithPrefixesAtEveryLevel) {
  CWpxImporter importer;
  importer.m_partWalk.partKind = kPartStoryFirstPass;
  std::string deep;
  for (int i = 0; i < 2000; ++i) deep += "<w:p mc:Ignorable=\"w14\" w:val=\"w:x\">";
  deep += "<mc:AlternateContent><mc:Fallback>x</mc:Fallback></mc:AlternateContent>";
  for (int i = 0; i < 2000; ++i) deep += "</w:p>";
  ParsedXml xml(Body(deep));
  PreprocessMarkupCompatibility(importer.m_partWalk, xml.Document());
  Parsers::Node* n = &Child(xml.Root());
  while (n->firstChild() != nullptr && n->firstChild()->nodeType() == Parsers::NodeType::Element) n = n->firstChild();
  ASSERT_NE(n->firstChild(), nullptr);
  EXPECT_EQ(n->firstChild()->nodeType(), Parsers::NodeType::Text);
  importer.m_partWalk.childHandler = TakeEverything;
  WalkDocument(importer.m_partWalk, &xml.Document(), 0, false);
  EXPECT_EQ(importer.m_partWalk.depth, 0u);
  NamespaceMap ignorable;
  CollectIgnorableNamespaces(*static_cast<Parsers::Element*>(n), ignorable);
  EXPECT_EQ(ignorable.size(), 1u);
}

class ScopeTest : public ::testing::Test {
protected:
  AttributeCursor& Begin(Parsers::Element& e) {
    BeginNamespaceScope(m_importer.m_partWalk, &e, kNoName, kNoName);
    return m_importer.m_partWalk.cursor;
  }
  CWpxImporter m_importer;
};

TEST_F(ScopeTest, DeclarationsAndCompatibilityAttributesLeaveTheCursor) {
  ParsedXml xml(Body("<w:p mc:Ignorable=\"w14\" w14:paraId=\"1\" w:rsidR=\"2\" xmlns:q=\"http://example.com/q\"/>"));
  Parsers::Element& p = Child(Child(xml.Root()));
  Begin(xml.Root());
  Begin(Child(xml.Root()));
  AttributeCursor& c = Begin(p);
  ASSERT_TRUE(NextAttribute(c));
  EXPECT_EQ(c.Token(), MakeToken(kNs_w14, kAttr_paraId));
  EXPECT_FALSE(NextAttribute(c));  // w:rsidR is no row of the attribute table
  NamespaceMap ignorable;
  CollectIgnorableNamespaces(p, ignorable);
  ASSERT_EQ(ignorable.size(), 1u);
  EXPECT_EQ(ignorable.begin()->first, u"xmlns:w14");
  EXPECT_EQ(ignorable.begin()->second.namespaceIndex, kNs_w14);
  NamespaceMap scope;
  CollectScopeNamespaces(p, scope);
  EXPECT_EQ(scope.at(u"xmlns:q").namespaceIndex, kNotInTable);
  EXPECT_EQ(scope.at(u"xmlns:w").namespaceIndex, kNs_w);
}

// Each record carries the URI of its attribute's namespace, whether the attribute took it
// from its element, from another prefix or from a namespace outside the table.
TEST_F(ScopeTest, RecordsCarryTheirAttributesNamespaceUri) {
  ParsedXml xml(Body("<w:p><w:jc w:val=\"left\" val=\"right\" w14:paraId=\"1\"/>"
                     "<x:jc xmlns:x=\"http://example.com/x\" x:val=\"1\" val=\"2\"/></w:p>"));
  Parsers::Element& p = Child(Child(xml.Root()));
  Begin(xml.Root());
  Begin(Child(xml.Root()));
  Begin(p);
  const std::u16string w(test::kW.begin(), test::kW.end()), w14(test::kW14.begin(), test::kW14.end());
  const std::vector<std::pair<std::int32_t, std::u16string>> known = {{kNs_w, w}, {kNs_w14, w14}, {kNs_w, w}};
  AttributeCursor& c = Begin(Child(p, 0));
  ASSERT_EQ(c.count, known.size());
  for (std::size_t i = 0; i < known.size(); ++i) {
    EXPECT_EQ(c.records[i].namespaceIndex, known[i].first) << i;
    EXPECT_EQ(c.records[i].namespaceUri, known[i].second) << i;
  }
  AttributeCursor& x = Begin(Child(p, 1));
  ASSERT_EQ(x.count, 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(x.records[i].namespaceIndex, kNotInTable) << i;
    EXPECT_EQ(x.records[i].namespaceUri, u"http://example.com/x") << i;
  }
}

// How each kind of attribute name is classified: declarations by their text or by the xmlns
// local name leave the cursor and go into the scope under their qualified name; names that
// only begin like one stay, with their namespace and whether they carry a prefix.
TEST_F(ScopeTest, AttributeNamesAreClassifiedByPrefixAndLocalName) {
  struct Kept {
    std::int32_t namespaceIndex;
    bool prefixed;
  };
  struct Case {
    const char* attributes;
    std::vector<std::u16string> declared;  // the element's own declarations, in key order
    std::vector<Kept> kept;                // the cursor's records, in any order
  };
  const Case cases[] = {
      {"xmlns:q=\"http://example.com/q\"", {u"xmlns:q"}, {}},
      {"xmlns=\"http://example.com/d\" w:val=\"1\"", {u"xmlns"}, {{kNs_w, true}}},
      {"w:xmlns=\"http://example.com/e\"", {u"w:xmlns"}, {}},
      {"xml:space=\"preserve\" val=\"2\"", {}, {{kNs_xml, true}, {kNs_w, false}}},
      {"xmlnsx=\"3\" w:xmlnsy=\"4\"", {}, {{kNotInTable, false}, {kNotInTable, true}}},
      {"w14:paraId=\"5\" xml:lang=\"de\"", {}, {{kNs_w14, true}, {kNs_xml, true}}},
  };
  for (const Case& c : cases) {
    ParsedXml xml(Body(std::string("<w:p ") + c.attributes + "/>"));
    Parsers::Element& p = Child(Child(xml.Root()));
    Begin(xml.Root());
    Begin(Child(xml.Root()));
    AttributeCursor& cursor = Begin(p);
    std::vector<NamespaceDeclaration> declarations;
    CollectNamespaceDeclarations(p, declarations);
    std::vector<std::u16string> own;
    for (const NamespaceDeclaration& d : declarations)
      if (d.element == &p) own.push_back(d.key);
    EXPECT_EQ(own, c.declared) << c.attributes;
    // The cursor keeps the element's list order, which is not the document's.
    std::vector<std::pair<std::int32_t, bool>> got, want;
    for (std::size_t i = 0; i < cursor.count; ++i) got.emplace_back(cursor.records[i].namespaceIndex, cursor.records[i].prefixed);
    for (const Kept& k : c.kept) want.emplace_back(k.namespaceIndex, k.prefixed);
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.attributes;
  }
}

TEST_F(ScopeTest, UnprefixedRequiresIsOrdinaryOutsideChoice) {
  ParsedXml xml(Body("<w:p Requires=\"wps\"/>"));
  AttributeCursor& c = Begin(Child(Child(xml.Root())));
  ASSERT_TRUE(NextAttribute(c));
  EXPECT_EQ(c.currentLocalIndex, kAttr_Requires);
  EXPECT_TRUE(c.Value() == u"wps");
}

TEST_F(ScopeTest, DefaultDeclarationOnACompatibilityElementIsDropped) {
  ParsedXml xml(Body("<mc:Fallback xmlns=\"http://example.com/d\"/>"));
  Parsers::Element& fallback = Child(Child(xml.Root()));
  Begin(xml.Root());
  AttributeCursor& c = Begin(fallback);
  EXPECT_EQ(c.count, 0u);
  NamespaceMap scope;
  CollectScopeNamespaces(fallback, scope);
  EXPECT_EQ(scope.count(u"xmlns"), 0u);
}

TEST_F(ScopeTest, QualifiedValuesResolveTheirPrefix) {
  ParsedXml xml(Body("<w:p w:val=\"w:p\" w:name=\"p\" w:id=\"zz:p\"/>"));
  Begin(xml.Root());
  AttributeCursor& c = Begin(Child(Child(xml.Root())));
  std::u16string local;
  EXPECT_EQ(ResolveQNameValue(m_importer.m_partWalk, local), kNoName);
  EXPECT_TRUE(local.empty());
  ASSERT_TRUE(FindAttribute(c, kAttr_id));
  EXPECT_EQ(ResolveQNameValue(m_importer.m_partWalk, local), kNotInTable);
  EXPECT_TRUE(local == u"p");
  ASSERT_TRUE(FindAttribute(c, kAttr_name));
  EXPECT_EQ(ResolveQNameValue(m_importer.m_partWalk, local), kNoName);
  EXPECT_TRUE(local == u"p");
  ASSERT_TRUE(FindAttribute(c, kAttr_val));
  EXPECT_EQ(ResolveQNameValue(m_importer.m_partWalk, local), kNs_w);
  EXPECT_TRUE(local == u"p");
}

TEST_F(ScopeTest, InnermostBindingWins) {
  ParsedXml xml(Body("<w:p xmlns:w=\"" + std::string(test::kWStrict) + "\"/>"));
  Parsers::Element& p = Child(Child(xml.Root()));
  Begin(xml.Root());
  Begin(Child(xml.Root()));
  Begin(p);
  NamespaceMap scope;
  CollectScopeNamespaces(p, scope);
  EXPECT_EQ(scope.at(u"xmlns:w").namespaceIndex, kNs_wStrict);
  CollectScopeNamespaces(p, scope);
  EXPECT_EQ(scope.at(u"xmlns:w").namespaceIndex, kNs_wStrict);
  CollectScopeNamespaces(xml.Root(), scope);
  EXPECT_EQ(scope.at(u"xmlns:w").namespaceIndex, kNs_w);
}

TEST_F(ScopeTest, StoryPartsStoreTheFilteredAttributes) {
  m_importer.m_partWalk.partKind = kPartStoryFirstPass;
  ParsedXml xml(Body("<w:p mc:Ignorable=\"w14\" w:val=\"1\"/>"));
  Parsers::Element& p = Child(Child(xml.Root()));
  Begin(xml.Root());
  Begin(p);
  AttributeCursor& c = Begin(p);  // the second walk meets only what the first one left
  EXPECT_EQ(c.count, 1u);
  NamespaceMap ignorable;
  CollectIgnorableNamespaces(p, ignorable);
  EXPECT_EQ(ignorable.size(), 1u);
}

TEST(SplitPrefixListTest, SplitsAtSpacesAndControlCharacters) {
  std::vector<std::u16string> keys;
  EXPECT_EQ(SplitPrefixList(u"  w14\tw15\n\r wp14 ", keys), 3u);
  EXPECT_TRUE(keys[0] == u"xmlns:w14");
  EXPECT_TRUE(keys[2] == u"xmlns:wp14");
  EXPECT_EQ(SplitPrefixList(u" \t ", keys), 0u);
}

TEST(DiscardChildrenTest, HidesOrRemoves) {
  ParsedXml xml(Body("<w:p><w:r/>x</w:p>"));
  Parsers::Element& p = Child(Child(xml.Root()));
  DiscardChildren(p, false);
  ASSERT_EQ(p.childCount(), 2u);
  EXPECT_TRUE(p.firstChild()->hidden());
  ClearSkipMarks(xml.Document());
  EXPECT_FALSE(p.firstChild()->hidden());
  DiscardChildren(p, true);
  EXPECT_EQ(p.childCount(), 0u);
}

// Outside a walk nothing shows hidden children again but ClearSkipMarks, so nothing is
// recorded for a walk's end.
TEST(DiscardChildrenTest, HiddenOutsideAWalkStaysUntilCleared) {
  ParsedXml xml(Body("<w:p><w:r/>x</w:p>"));
  Parsers::Element& p = Child(Child(xml.Root()));
  CWpxImporter importer;
  DiscardChildren(importer.m_partWalk, p, false);
  EXPECT_TRUE(importer.m_partWalk.hiddenParents.empty());
  EXPECT_TRUE(p.firstChild()->hidden());
  EXPECT_TRUE(Parsers::Node::anyMarked());
  ClearSkipMarks(xml.Document());
  EXPECT_FALSE(p.firstChild()->hidden());
  EXPECT_FALSE(Parsers::Node::anyMarked());
}

}  // namespace
}  // namespace ql

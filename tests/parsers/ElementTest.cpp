// ElementTest.cpp - element names and ids, attribute access and namespace lookup.
#include "parsers/Element.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "parsers/Document.h"

namespace Parsers {
namespace {

// Covers an element's name and id, its attributes, and the namespace lookups that climb through
// its ancestors. Two lookups differ in what they keep: namespaceURI holds on to its first result
// for good, while lookupNamespaceURI must reflect every later change to the tree or to a
// declaration. NamespaceTest builds the small tree for these, and KeptLookupTest runs one kind of
// change per row over it. The last tests repeat the lookups on very deep chains.
std::shared_ptr<Element> element(std::u16string_view name, std::u16string_view prefix = u"") {
  return std::make_shared<Element>(name, prefix);
}

TEST(ElementTest, ElementMadeFromAnIdTakesItsNameFromTheTable) {
  Element html(kElementHtml);
  EXPECT_EQ(html.storedElementId(), kElementHtml);
  EXPECT_EQ(html.getName(), u"html");
  EXPECT_EQ(&html.getName(), &html.getName());  // stored, not rebuilt
  EXPECT_EQ(html.category(), ElementCategory::Special);
}

TEST(ElementTest, ElementIdIsLookedUpOnceFromTheLocalName) {
  Element p(u"p", u"w");
  // storedElementId only reads the field, while elementId looks the name up and stores the result.
  // This check must therefore come before the first elementId call.
  EXPECT_EQ(p.storedElementId(), kNoElementId);  // factory elements start unknown
  EXPECT_EQ(p.elementId(), kElementP);
  EXPECT_EQ(p.storedElementId(), kElementP);
  EXPECT_EQ(p.category(), ElementCategory::Special);
  Element ppr(u"pPr", u"w");
  // kNoElementId stands both for a name not looked up yet and for one that is not in the table.
  EXPECT_EQ(ppr.elementId(), kNoElementId);
  EXPECT_EQ(ppr.category(), ElementCategory::None);
  Element unnamed(u"", u"");
  EXPECT_EQ(unnamed.elementId(), kNoElementId);
  EXPECT_EQ(unnamed.getName(), u"");
}

TEST(ElementTest, ParsedElementTakesTheTokenAttributesAndFlag) {
  AttributeList list;
  list.appendUnordered(BasicAttribute(u"val", u"w", u"1"));
  list.appendUnordered(BasicAttribute(u"a", u"", u"2"));
  // Attributes appended unordered have to be sorted before the list is used; here w:val, a becomes
  // a, w:val.
  list.sortKeepingFirst();
  Element e(u"jc", u"w", std::move(list), true);
  EXPECT_TRUE(e.selfClosing());
  ASSERT_EQ(e.attributes().size(), 2u);
  // The list was filled before the element existed, so the constructor has to point each attribute
  // at its new owner.
  for (const BasicAttribute& a : e.attributes()) EXPECT_EQ(a.owner(), &e);
  EXPECT_EQ(e.attributes()[0].localName(), u"a");
  EXPECT_FALSE(Element(u"jc", u"w").selfClosing());
}

// The name-table caches keep every index the tables give (and the "no name" answers below
// zero) beside the element's other small fields, without disturbing them.
TEST(ElementTest, NameTableCachesKeepTheirIndexesBesideTheOtherFields) {
  Element e(u"p", u"w");
  e.setNamespaceId(kNamespaceNone);
  EXPECT_EQ(e.ooxmlNameIndex(), kOoxmlIndexNotComputed);
  EXPECT_EQ(e.ooxmlNamespaceIndex(), kOoxmlIndexNotComputed);
  struct Case {
    std::int32_t name, ns;
  };
  // Negative answers travel as wrapped unsigned values: -2 goes in as 4294967294 and must come
  // back as exactly that. The last two pairs are the outermost values that the caches keep, 32767
  // and 127 on either side of zero.
  for (const Case c : {Case{0, 0}, Case{570, 82}, Case{-2, -2}, Case{-1, -1}, Case{32767, 127}, Case{-32767, -127}}) {
    e.setOoxmlNameIndex(std::uint32_t(c.name));
    e.setOoxmlNamespaceIndex(std::uint32_t(c.ns));
    EXPECT_EQ(e.ooxmlNameIndex(), std::uint32_t(c.name));
    EXPECT_EQ(e.ooxmlNamespaceIndex(), std::uint32_t(c.ns));
    EXPECT_EQ(e.nodeType(), NodeType::Element);
    EXPECT_EQ(e.namespaceId(), kNamespaceNone);
    EXPECT_FALSE(e.visited());
    EXPECT_FALSE(e.hidden());
    EXPECT_EQ(e.getName(), u"p");
  }
  // Beyond what the caches hold: not kept, so asked again, never another index.
  for (const std::uint32_t index : {std::uint32_t(32768), std::uint32_t(-32768), std::uint32_t(70000),
                                    kOoxmlIndexNotComputed}) {
    // One step past either end, 32768 and -32768, already reads back as not computed. A cut-off
    // value would be worse than none, because it could name another row.
    e.setOoxmlNameIndex(index);
    EXPECT_EQ(e.ooxmlNameIndex(), kOoxmlIndexNotComputed);
  }
  // The same for the namespace cache, whose range ends at 127 and -127.
  for (const std::uint32_t index : {std::uint32_t(128), std::uint32_t(-128), std::uint32_t(300), kOoxmlIndexNotComputed}) {
    e.setOoxmlNamespaceIndex(index);
    EXPECT_EQ(e.ooxmlNamespaceIndex(), kOoxmlIndexNotComputed);
  }
  // Marks and ids set around the caches leave them as they are.
  e.setOoxmlNameIndex(5);
  e.setOoxmlNamespaceIndex(7);
  e.setVisited(true);
  e.setHidden(true);
  for (std::uint32_t id = kNamespaceHtml; id <= kNamespaceXmlns; ++id) {
    e.setNamespaceId(id);
    EXPECT_EQ(e.namespaceId(), id);
  }
  // 6 is not kept as an id and reads back as kNamespaceNone. The checks that follow show that it
  // did not spill into the marks or the caches.
  e.setNamespaceId(6);
  EXPECT_EQ(e.namespaceId(), kNamespaceNone);
  EXPECT_TRUE(e.visited());
  EXPECT_TRUE(e.hidden());
  EXPECT_EQ(e.ooxmlNameIndex(), 5u);
  EXPECT_EQ(e.ooxmlNamespaceIndex(), 7u);
  e.setVisited(false);
  e.setHidden(false);
  EXPECT_TRUE(Element(u"b", u"w", AttributeList(), true).selfClosing());
}

TEST(ElementTest, SetPrefixedAttributeReplacesOnlyTheValueOfAnExistingPair) {
  Element e(u"e", u"");
  e.setPrefixedAttribute(u"b", u"w", u"1");
  e.setPrefixedAttribute(u"a", u"w", u"2");
  e.setPrefixedAttribute(u"c", u"w", u"3");
  // Taken only after all three are filed: the list stays in key order, so filing w:a moves w:b
  // from index 0 to 1. A pointer taken earlier could point at the wrong attribute.
  BasicAttribute* before = e.findAttribute(u"b", u"w");
  e.setPrefixedAttribute(u"b", u"w", u"changed");
  EXPECT_EQ(e.findAttribute(u"b", u"w"), before);
  EXPECT_EQ(before->value(), u"changed");
  // Changing the value leaves the attribute at the same address and index, so pointers held by
  // callers stay good.
  EXPECT_EQ(&e.attributes()[1], before);
  EXPECT_EQ(e.attributes().size(), 3u);
  EXPECT_EQ(before->owner(), &e);
}

TEST(ElementTest, AttributesAreInCodeUnitOrderOfQualifiedNames) {
  Element e(u"document", u"w");
  e.setPrefixedAttribute(u"w", u"xmlns", u"uri-w");
  e.setPrefixedAttribute(u"Ignorable", u"mc", u"w14");
  e.setAttribute(u"Z", u"upper");
  e.setAttribute(u"a", u"lower");
  // Starts with a null entry to show that getAttributes replaces what the vector held; appending
  // would give five.
  std::vector<BasicAttribute*> all{nullptr};
  e.getAttributes(all);
  ASSERT_EQ(all.size(), 4u);
  // Order is by code unit, not alphabetical: 'Z' is 0x5A and comes before 'a' at 0x61.
  EXPECT_EQ(all[0]->qualifiedName(), u"Z");
  EXPECT_EQ(all[1]->qualifiedName(), u"a");
  EXPECT_EQ(all[2]->qualifiedName(), u"mc:Ignorable");
  EXPECT_EQ(all[3]->qualifiedName(), u"xmlns:w");
}

TEST(ElementTest, GetAttributeFindsUnprefixedOnlyElseTheSharedEmptyString) {
  Element e(u"e", u"");
  e.setPrefixedAttribute(u"val", u"w", u"prefixed");
  // Compares addresses: a missing attribute gives the shared empty string, never null. The
  // prefixed w:val does not count as val.
  EXPECT_EQ(e.getAttribute(u"val"), emptyString().c_str());
  e.setAttribute(u"val", u"plain");
  // Wrapped in a string so that the text is compared and not the pointers.
  EXPECT_EQ(std::u16string(e.getAttribute(u"val")), u"plain");
  EXPECT_EQ(e.findAttribute(u"val", u"w")->value(), u"prefixed");
  EXPECT_EQ(e.findAttribute(u"val", u"x"), nullptr);
}

TEST(ElementTest, SetAttributeNodeFilesAnOwnedCopyReplacing) {
  Element e(u"e", u"");
  e.setAttribute(u"id", u"old");
  BasicAttribute a(u"id", u"", u"new");
  e.setAttributeNode(a);
  ASSERT_EQ(e.attributes().size(), 1u);
  EXPECT_EQ(e.attributes()[0].value(), u"new");
  // The local attribute has no tie to e, so the owner must have been set on the filed copy.
  EXPECT_EQ(e.attributes()[0].owner(), &e);
}

TEST(ElementTest, IsSameElementComparesIdsNamespacesAndAttributes) {
  // a, b and c share the id of "b" and differ in prefix or value; d has another id.
  Element a(u"b", u"w"), b(u"b", u"x"), c(u"b", u"w"), d(u"i", u"w");
  a.setAttribute(u"val", u"1");
  b.setAttribute(u"val", u"1");
  c.setAttribute(u"val", u"2");
  EXPECT_TRUE(a.isSameElement(a));
  EXPECT_TRUE(a.isSameElement(b));  // same id; prefixes play no part
  EXPECT_FALSE(a.isSameElement(c));
  EXPECT_FALSE(a.isSameElement(d));
  // Only the namespace id changes, which is enough to make a and b differ.
  b.setNamespaceId(kNamespaceNone);
  EXPECT_FALSE(a.isSameElement(b));
  Element e(u"b", u"w");
  EXPECT_FALSE(a.isSameElement(e));
}

// Each test gets a new tree: the document, then w:document, then w:body, then an unprefixed t.
// Only w:document declares anything, uri-w for the prefix w and uri-default for no prefix, so a
// lookup from the leaf has to climb two levels. The members are public because the change
// functions in the LookupChange rows reach them from outside the class.
class NamespaceTest : public ::testing::Test {
public:
  void SetUp() override {
    doc = std::make_shared<Document>();
    root = element(u"document", u"w");
    root->setPrefixedAttribute(u"w", u"xmlns", u"uri-w");
    root->setAttribute(u"xmlns", u"uri-default");
    body = element(u"body", u"w");
    leaf = element(u"t", u"");
    doc->appendChild(root);
    root->appendChild(body);
    body->appendChild(leaf);
  }
  std::shared_ptr<Document> doc;
  std::shared_ptr<Element> root, body, leaf;
};

TEST_F(NamespaceTest, PrefixIsFoundOnAnAncestor) {
  EXPECT_EQ(leaf->lookupNamespaceURI(u"w"), u"uri-w");
  EXPECT_EQ(body->namespaceURI(), u"uri-w");
  EXPECT_EQ(leaf->lookupNamespaceURI(u"v"), u"");
  // An unbound prefix gives the one shared empty value, so the reference returned does not point
  // at a temporary.
  EXPECT_EQ(&leaf->lookupNamespaceURI(u"v"), &emptyAttributeValue());
}

TEST_F(NamespaceTest, DefaultNamespaceComesOnlyFromAnUnprefixedXmlns) {
  EXPECT_EQ(leaf->namespaceURI(), u"uri-default");
  // Kept out of the tree, so no default can be inherited and an empty result comes from its own
  // attributes alone.
  auto lone = element(u"x");
  // Filed as "xmlns:", and the next one as "w:xmlns"; neither is the plain "xmlns" that sets a
  // default.
  lone->setPrefixedAttribute(u"", u"xmlns", u"not-a-default");
  lone->setPrefixedAttribute(u"xmlns", u"w", u"not-either");
  EXPECT_EQ(lone->namespaceURI(), u"");
}

TEST_F(NamespaceTest, NearerDeclarationWins) {
  body->setPrefixedAttribute(u"w", u"xmlns", u"uri-near");
  EXPECT_EQ(leaf->lookupNamespaceURI(u"w"), u"uri-near");
  // A declaration reaches down from its element, never up, so the root still sees its own.
  EXPECT_EQ(root->lookupNamespaceURI(u"w"), u"uri-w");
}

TEST_F(NamespaceTest, ResolvedUriIsKeptWhenDeclarationsChange) {
  // This first call fixes the element's own URI. After the root changes, namespaceURI still gives
  // uri-w while lookupNamespaceURI gives uri-changed.
  EXPECT_EQ(body->namespaceURI(), u"uri-w");
  root->setPrefixedAttribute(u"w", u"xmlns", u"uri-changed");
  EXPECT_EQ(body->namespaceURI(), u"uri-w");
  EXPECT_EQ(body->lookupNamespaceURI(u"w"), u"uri-changed");
  auto unbound = element(u"x", u"q");
  EXPECT_EQ(unbound->namespaceURI(), u"");
  unbound->setPrefixedAttribute(u"q", u"xmlns", u"late");
  EXPECT_EQ(unbound->namespaceURI(), u"");  // the empty result is kept too
}

// Each row asks once (so the answer is kept), changes the tree or a declaration, and asks again.
struct LookupChange {
  const char* name;
  // A plain function pointer, so the lambdas in the rows cannot capture; they reach the tree
  // through t.
  void (*change)(NamespaceTest& t);
  const char16_t* expected;
};

class KeptLookupTest : public NamespaceTest, public ::testing::WithParamInterface<LookupChange> {};

TEST_P(KeptLookupTest, ChangeIsSeenByTheNextLookup) {
  // Needed before the change: without an answer already kept, the second lookup would pass even if
  // nothing ever dropped stale answers.
  ASSERT_EQ(leaf->lookupNamespaceURI(u"w"), u"uri-w");
  GetParam().change(*this);
  EXPECT_EQ(leaf->lookupNamespaceURI(u"w"), GetParam().expected);
}

// Several rows change a declaration through a reference from findAttribute or attributes(), not
// through a setter of the element, so the change has to be noticed at the attribute or list
// itself. Where w ends up undeclared, by erasing, renaming or detaching, the expected answer is
// empty.
INSTANTIATE_TEST_SUITE_P(
    ElementTest, KeptLookupTest,
    ::testing::Values(
        LookupChange{"NearerDeclarationAdded",
                     [](NamespaceTest& t) { t.body->setPrefixedAttribute(u"w", u"xmlns", u"uri-near"); }, u"uri-near"},
        LookupChange{"ValueChangedInPlace",
                     [](NamespaceTest& t) { t.root->findAttribute(u"w", u"xmlns")->value() = u"uri-edited"; },
                     u"uri-edited"},
        LookupChange{"DeclarationErased", [](NamespaceTest& t) { t.root->attributes().erase(u"xmlns:w"); }, u""},
        LookupChange{"DeclarationRenamed",
                     [](NamespaceTest& t) { t.root->findAttribute(u"w", u"xmlns")->setLocalName(u"v"); }, u""},
        LookupChange{"DeclarationAssignedOver",
                     [](NamespaceTest& t) { *t.root->findAttribute(u"w", u"xmlns") = BasicAttribute(u"v", u"xmlns", u"x"); },
                     u""},
        LookupChange{"LeafMovedUnderAnotherDeclaration",
                     [](NamespaceTest& t) {
                       auto other = element(u"other", u"w");
                       other->setPrefixedAttribute(u"w", u"xmlns", u"uri-other");
                       // Joined to the document so that it lives on after this function's own
                       // pointer is gone.
                       t.doc->appendChild(other);
                       t.body->moveChild(t.leaf.get(), other.get(), nullptr);
                     },
                     u"uri-other"},
        LookupChange{"LeafDetached", [](NamespaceTest& t) { t.body->removeChild(t.leaf.get()); }, u""}),
    [](const ::testing::TestParamInfo<LookupChange>& info) { return std::string(info.param.name); });

TEST_F(NamespaceTest, EachChangeAfterAKeptAnswerIsSeen) {
  // A change drops what was kept; the next lookup keeps again, and a second change must
  // drop that too.
  ASSERT_EQ(leaf->lookupNamespaceURI(u"w"), u"uri-w");
  body->setPrefixedAttribute(u"w", u"xmlns", u"uri-near");
  ASSERT_EQ(leaf->lookupNamespaceURI(u"w"), u"uri-near");
  // Erasing the nearer declaration uncovers the root's again, so the answer goes from uri-near
  // back to uri-w.
  body->attributes().erase(u"xmlns:w");
  EXPECT_EQ(leaf->lookupNamespaceURI(u"w"), u"uri-w");
  root->findAttribute(u"w", u"xmlns")->setLocalName(u"v");
  EXPECT_EQ(leaf->lookupNamespaceURI(u"w"), u"");
}

TEST(ElementTest, LookupsThroughADeepTreeAnswerAtEveryLevel) {
  constexpr int kDepth = 20000;
  auto root = element(u"document", u"w");
  root->setPrefixedAttribute(u"w", u"xmlns", u"uri-w");
  std::vector<Element*> chain{root.get()};
  for (int i = 0; i < kDepth; ++i) {
    auto next = element(u"p", u"w");
    // Gives every level an attribute that declares nothing, so a climb must pass over it without
    // stopping.
    next->setPrefixedAttribute(u"val", u"w", u"1");
    chain.back()->appendNewChild(next);
    // The raw pointers stay good because each parent holds its child and root holds the top of the
    // chain.
    chain.push_back(next.get());
  }
  // Bottom-up, the order in which each walk is longest.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) ASSERT_EQ((*it)->lookupNamespaceURI(u"w"), u"uri-w");
  // Splits the chain at level 10000: that level and all below it now see uri-mid, while 9999 and
  // above still see uri-w.
  chain[kDepth / 2]->setPrefixedAttribute(u"w", u"xmlns", u"uri-mid");
  EXPECT_EQ(chain[kDepth]->lookupNamespaceURI(u"w"), u"uri-mid");
  EXPECT_EQ(chain[kDepth / 2]->lookupNamespaceURI(u"w"), u"uri-mid");
  EXPECT_EQ(chain[kDepth / 2 - 1]->lookupNamespaceURI(u"w"), u"uri-w");
  EXPECT_EQ(&chain[1]->lookupNamespaceURI(u"q"), &emptyAttributeValue());
  // Every level answers again after a change anywhere, whichever levels kept an answer.
  for (int i = kDepth; i >= 0; i -= 3) ASSERT_EQ(chain[i]->lookupNamespaceURI(u"w"), i >= kDepth / 2 ? u"uri-mid" : u"uri-w");
  // Changes a level close to the bottom after many levels have been asked. Levels 19995 to 20000
  // must now give uri-low, and 19988 to 19994 still uri-mid.
  chain[kDepth - 5]->setPrefixedAttribute(u"w", u"xmlns", u"uri-low");
  for (int i = kDepth; i >= kDepth - 12; --i)
    ASSERT_EQ(chain[i]->lookupNamespaceURI(u"w"), i >= kDepth - 5 ? u"uri-low" : u"uri-mid") << i;
}

TEST(ElementTest, NamespaceResolutionOfADeepTreeIsLinear) {
  // No time is measured; the depth itself shows the cost. If each level climbed to the root, level
  // i would take i steps, about 20 billion in all, and the test would visibly stall.
  constexpr int kDepth = 200000;
  auto root = element(u"document", u"w");
  root->setPrefixedAttribute(u"w", u"xmlns", u"uri-w");
  std::vector<Element*> chain{root.get()};
  for (int i = 0; i < kDepth; ++i) {
    auto next = element(u"p", u"w");
    chain.back()->appendNewChild(next);
    chain.push_back(next.get());
  }
  // Goes from the top down, so every parent has its URI resolved before its child asks.
  for (Element* e : chain) ASSERT_EQ(e->namespaceURI(), u"uri-w");
}

}  // namespace
}  // namespace Parsers

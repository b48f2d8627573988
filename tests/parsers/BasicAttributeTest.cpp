// BasicAttributeTest.cpp - attribute names and the ordered attribute list.
#include "parsers/BasicAttribute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Parsers {
namespace {

std::u16string keys(const AttributeList& list) {
  std::u16string out;
  for (const BasicAttribute& a : list) {
    if (!out.empty()) out += u',';
    out.append(a.key()).append(u"=").append(a.value());
  }
  return out;
}

TEST(BasicAttributeTest, QualifiedNameJoinsPrefixAndLocalName) {
  EXPECT_EQ(BasicAttribute(u"val", u"w", u"").qualifiedName(), u"w:val");
  EXPECT_EQ(BasicAttribute(u"val", u"", u"").qualifiedName(), u"val");
  BasicAttribute a(u"space", u"xml", u"preserve");
  EXPECT_EQ(a.namespaceId(), -1);
  EXPECT_EQ(a.ooxmlNameIndex(), kOoxmlIndexNotComputed);
  EXPECT_EQ(a.ooxmlNamespaceIndex(), kOoxmlIndexNotComputed);
  EXPECT_EQ(a.namespaceUri(), nullptr);
  a.setNamespaceUri(u"");
  ASSERT_NE(a.namespaceUri(), nullptr);
  EXPECT_EQ(*a.namespaceUri(), u"");
}

TEST(BasicAttributeTest, EqualityComparesLocalNameValueAndPrefix) {
  const BasicAttribute a(u"val", u"w", u"1");
  EXPECT_TRUE(a == BasicAttribute(u"val", u"w", u"1"));
  EXPECT_FALSE(a == BasicAttribute(u"val", u"x", u"1"));
  EXPECT_FALSE(a == BasicAttribute(u"val", u"w", u"2"));
  EXPECT_FALSE(a == BasicAttribute(u"var", u"w", u"1"));
}

TEST(AttributeListTest, InsertKeepsTheFirstOfEqualKeys) {
  AttributeList list;
  ASSERT_NE(list.insert(BasicAttribute(u"a", u"", u"1")), nullptr);
  EXPECT_EQ(list.insert(BasicAttribute(u"a", u"", u"2")), nullptr);
  list.insert(BasicAttribute(u"val", u"w", u"3"));
  list.insert(BasicAttribute(u"B", u"", u"4"));
  EXPECT_EQ(keys(list), u"B=4,a=1,w:val=3");
  list.insertOrReplace(BasicAttribute(u"a", u"", u"5"));
  EXPECT_EQ(keys(list), u"B=4,a=5,w:val=3");
}

// insertNew files as insert does, whatever order the names come in.
TEST(AttributeListTest, InsertNewFilesLikeInsert) {
  const std::u16string_view names[][2] = {{u"val", u"w"}, {u"rsidR", u"w"}, {u"val", u"w14"}, {u"val", u""},
                                          {u"rsidRDefault", u"w"}, {u"rsidP", u"w"}, {u"w", u"xmlns"},
                                          {u"val", u"w"}, {u"", u"w"}, {u"w:val", u""}};
  AttributeList built, expected;
  int i = 0;
  for (const auto& n : names) {
    const std::u16string value(1, char16_t(u'0' + i++));
    const bool filed = expected.insert(BasicAttribute(n[0], n[1], value)) != nullptr;
    BasicAttribute* a = built.insertNew(n[0], n[1]);
    ASSERT_EQ(a != nullptr, filed) << i;
    if (a != nullptr) {
      EXPECT_TRUE(a->value().empty());
      a->setValue(value);
    }
  }
  EXPECT_EQ(keys(built), keys(expected));
  EXPECT_EQ(keys(built), u"val=3,w14:val=2,w:=8,w:rsidP=5,w:rsidR=1,w:rsidRDefault=4,w:val=0,xmlns:w=6");
}

TEST(AttributeListTest, BulkBuildingSortsAndKeepsTheFirstOfEqualNames) {
  AttributeList list;
  for (int i = 999; i >= 0; --i) list.appendUnordered(BasicAttribute(u"n" + std::u16string(1, char16_t(u'0' + i % 10)), u"", u"v"));
  list.appendUnordered(BasicAttribute(u"a", u"", u"first"));
  list.appendUnordered(BasicAttribute(u"a", u"", u"second"));
  list.sortKeepingFirst();
  ASSERT_EQ(list.size(), 11u);
  EXPECT_EQ(list.find(u"a")->value(), u"first");
  EXPECT_EQ(list[1].localName(), u"n0");
}

TEST(AttributeListTest, FilingUnderTheLocalNameReplacesAPlainAttribute) {
  AttributeList list;
  list.insert(BasicAttribute(u"lang", u"", u"a"));
  list.insert(BasicAttribute(u"lang", u"xml", u"b"));
  list.insert(BasicAttribute(u"space", u"xml", u"preserve"));
  BasicAttribute* moved = list.fileUnderLocalName(list.find(u"xml:lang"));
  EXPECT_EQ(moved->value(), u"b");
  EXPECT_TRUE(moved->filedUnderLocalName());
  EXPECT_EQ(moved->qualifiedName(), u"xml:lang");
  list.fileUnderLocalName(list.find(u"xml:space"));
  EXPECT_EQ(keys(list), u"lang=b,space=preserve");
  EXPECT_EQ(list.find(u"xml:lang"), nullptr);
  EXPECT_EQ(list.find(u"space")->prefix(), u"xml");
}

// A tag's attributes, given in source order, are filed as inserting them one by one would
// file them, with or without an arena, below and above the size that is sorted in place.
TEST(AttributeListTest, AssignFromSourceFilesLikeInsert) {
  std::vector<std::vector<AttributeText>> tags = {
      {{u"rsidR", u"w", u"1"}, {u"rsidRDefault", u"w", u"2"}, {u"rsidP", u"w", u"3"}},
      {{u"val", u"w", u"1"}, {u"val", u"", u"2"}, {u"space", u"xml", u"3"}, {u"w", u"xmlns", u"4"}},
      {{u"a", u"", u"1"}, {u"a", u"", u"2"}, {u"b", u"p", u"3"}, {u"b", u"p", u"4"}, {u"a", u"q", u"5"}},
      {{u"z", u"", u"1"}, {u"y", u"", u"2"}, {u"x", u"", u"3"}, {u"z", u"", u"4"}},
      {{u"b", u"w:a", u"1"}, {u"a:b", u"w", u"2"}, {u"", u"wa", u"3"}, {u"w", u"", u"4"}},
  };
  std::vector<std::u16string> names;  // storage for the views of the long tag
  names.reserve(40);
  std::vector<AttributeText> many;
  for (int i = 0; i < 40; ++i) {
    names.push_back(u"n" + std::u16string(1, char16_t(u'a' + (i * 7) % 26)));
    many.push_back({names.back(), i % 3 == 0 ? u"" : u"w", u"v"});
  }
  tags.push_back(many);
  NodeArena* arena = NodeArena::create();
  for (const auto& tag : tags) {
    AttributeList expected;
    for (const AttributeText& a : tag) expected.insert(BasicAttribute(a.localName, a.prefix, a.value));
    for (NodeArena* from : {static_cast<NodeArena*>(nullptr), arena}) {
      AttributeList built;
      built.assignFromSource(tag.data(), tag.size(), from);
      EXPECT_EQ(keys(built), keys(expected)) << tag.size();
    }
  }
  arena->release();
}

// An element takes over a block of exactly its size carved from its own arena; any other
// block is copied, and the list it came from keeps its room.
TEST(AttributeListTest, ExactArenaBlockIsTakenOverWhole) {
  const AttributeText tag[] = {{u"b", u"w", u"1"}, {u"a", u"w", u"2"}};
  NodeArena* arena = NodeArena::create();
  {
    AttributeList token, element;
    token.assignFromSource(tag, 2, arena);
    const BasicAttribute* first = &token[0];
    element.takeExact(token, arena);
    EXPECT_EQ(&element[0], first);
    EXPECT_TRUE(token.empty());
    EXPECT_EQ(keys(element), u"w:a=2,w:b=1");

    AttributeList heap, copy;
    heap.assignFromSource(tag, 2, nullptr);
    const BasicAttribute* heapFirst = &heap[0];
    copy.takeExact(heap, arena);
    EXPECT_NE(&copy[0], heapFirst);
    EXPECT_TRUE(heap.empty());
    EXPECT_EQ(keys(copy), u"w:a=2,w:b=1");

    // Kept past its arena's parse, a list moves out of the arena.
    AttributeList kept;
    kept.assignFromSource(tag, 2, arena);
    const BasicAttribute* keptFirst = &kept[0];
    kept.leaveArena();
    EXPECT_NE(&kept[0], keptFirst);
    EXPECT_EQ(keys(kept), u"w:a=2,w:b=1");
  }
  arena->release();
}

// Re-filed under its local name, an attribute moves to its new place in the same block,
// giving way to nothing and replacing an attribute filed under that key on either side.
TEST(AttributeListTest, FilingUnderTheLocalNameMovesWithinTheList) {
  struct Case {
    std::vector<AttributeText> tag;
    std::u16string_view moved;
    std::u16string_view keys;
  };
  const Case cases[] = {
      {{{u"space", u"xml", u"1"}}, u"xml:space", u"space=1"},
      {{{u"a", u"", u"1"}, {u"zz", u"xml", u"2"}, {u"b", u"", u"3"}}, u"xml:zz", u"a=1,b=3,zz=2"},
      {{{u"zz", u"", u"1"}, {u"zz", u"xml", u"2"}}, u"xml:zz", u"zz=2"},
      {{{u"zz", u"xml", u"1"}, {u"zz", u"xmm", u"2"}, {u"zz", u"", u"3"}}, u"xml:zz", u"xmm:zz=2,zz=1"},
      {{{u"c", u"", u"1"}, {u"a", u"xlink", u"2"}, {u"b", u"", u"3"}}, u"xlink:a", u"a=2,b=3,c=1"},
  };
  for (const Case& c : cases) {
    AttributeList list;
    list.assignFromSource(c.tag.data(), c.tag.size(), nullptr);
    BasicAttribute* moved = list.fileUnderLocalName(list.find(c.moved));
    EXPECT_TRUE(moved->filedUnderLocalName());
    EXPECT_EQ(moved->qualifiedName(), c.moved);
    EXPECT_EQ(keys(list), c.keys) << std::string(c.moved.begin(), c.moved.end());
  }
}

TEST(AttributeListTest, KeysCompareAcrossPrefixColonAndLocalName) {
  AttributeList list;
  list.insert(BasicAttribute(u"a", u"", u"1"));
  list.insert(BasicAttribute(u"val", u"w", u"2"));
  list.insert(BasicAttribute(u"w", u"", u"3"));
  list.insert(BasicAttribute(u"v", u"w", u"4"));
  list.insert(BasicAttribute(u"", u"wa", u"5"));
  list.insert(BasicAttribute(u"b", u"w:a", u"6"));  // the same units as w:a:b split elsewhere
  EXPECT_EQ(list.insert(BasicAttribute(u"a:b", u"w", u"7")), nullptr);
  EXPECT_EQ(keys(list), u"a=1,w=3,w:a:b=6,w:v=4,w:val=2,wa:=5");
  EXPECT_NE(list.find(u"w:a:b"), nullptr);
  EXPECT_EQ(list.find(u"w:"), nullptr);
}

TEST(AttributeListTest, EraseRemovesByKey) {
  AttributeList list;
  list.insert(BasicAttribute(u"a", u"", u"1"));
  list.insert(BasicAttribute(u"b", u"", u"2"));
  EXPECT_FALSE(list.erase(u"c"));
  EXPECT_TRUE(list.erase(u"a"));
  EXPECT_EQ(keys(list), u"b=2");
}

TEST(InternedNameTest, CopiesAreIndependentWhetherPooledOrNot) {
  const std::u16string longName(500, u'x');  // too long for the pool: a private copy
  for (const std::u16string& text : {std::u16string(u"val"), longName}) {
    InternedName a(text);
    InternedName b(a);
    InternedName c;
    c = a;
    EXPECT_EQ(b.str(), text);
    EXPECT_EQ(c.str(), text);
    a = InternedName(u"other");
    EXPECT_EQ(b.str(), text);
    InternedName d(std::move(b));
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(d.str(), text);
  }
  EXPECT_EQ(&InternedName(u"same").str(), &InternedName(u"same").str());
  EXPECT_TRUE(InternedName().isNull());
  EXPECT_FALSE(InternedName(u"").isNull());
}

TEST(InternedNameTest, NamespaceUrisAreSharedAndAPooledStringInternsToItself) {
  // Longer than any element name, as namespace URIs are: still one pooled string.
  const std::u16string uri = u"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
  const InternedName a(uri);
  EXPECT_EQ(&a.str(), &InternedName(uri).str());
  // Interning the pooled string itself, or an equal copy of it, gives back that same string.
  EXPECT_EQ(&InternedName(a.str()).str(), &a.str());
  const std::u16string copy = a.str();
  EXPECT_EQ(&InternedName(copy).str(), &a.str());
  // A different name of the same length in the same recent slot is not taken for it.
  std::u16string other = uri;
  other[10] = u'Q';
  EXPECT_EQ(InternedName(other).str(), other);
  EXPECT_NE(&InternedName(other).str(), &a.str());
}

// Names that share a recent slot (same length, first and last unit) and the first and last
// four units must still be told apart by the units between.
TEST(InternedNameTest, NamesAlikeAtBothEndsStayApart) {
  const std::u16string_view groups[][2] = {
      {u"a", u"b"}, {u"ab", u"ba"}, {u"abc", u"acc"}, {u"abcd", u"abzd"}, {u"abcde", u"abxde"},
      {u"abcdefgh", u"abcdxfgh"}, {u"abcdXwxyz", u"abcdYwxyz"}, {u"abcdXXXXwxyz", u"abcdXXYXwxyz"},
  };
  for (const auto& g : groups) {
    const InternedName first(g[0]);
    const InternedName second(g[1]);
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(InternedName(g[0]).str(), g[0]);
      EXPECT_EQ(InternedName(g[1]).str(), g[1]);
      EXPECT_EQ(&InternedName(g[0]).str(), &first.str());
      EXPECT_EQ(&InternedName(g[1]).str(), &second.str());
    }
  }
}

TEST(InternedNameTest, MoreDistinctNamesThanThePoolHoldsStayExact) {
  std::vector<InternedName> names;
  for (int i = 0; i < 40000; ++i) names.emplace_back(u"n" + std::u16string(1, char16_t(0x4E00 + i % 20000)) +
                                                     std::u16string(1, char16_t(0x4E00 + i / 20000)));
  for (int i = 0; i < 40000; i += 997)
    EXPECT_EQ(names[i].str(), u"n" + std::u16string(1, char16_t(0x4E00 + i % 20000)) +
                                  std::u16string(1, char16_t(0x4E00 + i / 20000)));
}

}  // namespace
}  // namespace Parsers

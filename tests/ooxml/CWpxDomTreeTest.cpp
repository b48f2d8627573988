// CWpxDomTreeTest.cpp - the export XML tree: layout of the attached output, names from the
// tables, attribute setters, and the escape of characters XML cannot carry.
#include "ooxml/CWpxDomTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/CodePages.h"
#include "ooxml/NameTables.h"
#include "parsers/Document.h"
#include "parsers/Element.h"

namespace ql {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

std::string Utf8(const CWpxDomTree& tree) {
  std::string out;
  SerializeToUtf8(tree, out);
  return out;
}

// The serialized text after the declaration.
std::string Body(const CWpxDomTree& tree) {
  const std::string all = Utf8(tree);
  EXPECT_EQ(all.rfind(kDeclaration, 0), 0u) << all;
  return all.substr(sizeof kDeclaration - 1);
}

std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

std::string Serialized(const Parsers::Node& node) {
  std::u16string out;
  node.serialize(out);
  return Narrow(out);
}

std::shared_ptr<CWpxDomTree> TreeWithRoot(std::uint32_t element = kEl_body) {
  auto tree = CWpxDomTree::Create(nullptr);
  tree->SetElement(CreateRootElement(element, nullptr, 0, nullptr, 0, {}, nullptr, 0));
  return tree;
}

TEST(CWpxDomTreeTest, NewTreeHoldsOnlyTheDeclaration) {
  int owner = 0;
  auto tree = CWpxDomTree::Create(&owner);
  EXPECT_EQ(Utf8(*tree), kDeclaration);
  EXPECT_EQ(tree->ElementIndex(), CWpxDomNode::kRootIndex);
  EXPECT_EQ(tree->Depth(), 0u);
  EXPECT_EQ(tree->Owner(), &owner);
  EXPECT_EQ(tree->AddChild(kEl_p, kNs_w, false)->Owner(), &owner);
}

TEST(CWpxDomTreeTest, AttachIndentsOneTabPerLevelAndLinesUpClosingTags) {
  auto tree = TreeWithRoot(kEl_document);
  tree->AddChild(kEl_p, kNs_w, false);
  CWpxDomNode* second = tree->AddChild(kEl_tbl, kNs_w, false);
  second->AddChild(kEl_tr, kNs_w, false);
  tree->Attach(false);
  EXPECT_EQ(Body(*tree),
            "<document>\n\t<w:p></w:p>\n\t<w:tbl>\n\t\t<w:tr></w:tr>\n\t</w:tbl>\n</document>");
}

TEST(CWpxDomTreeTest, ElementWithoutChildrenGetsNoLineFeed) {
  auto tree = TreeWithRoot();
  tree->Attach(false);
  EXPECT_EQ(Body(*tree), "<body></body>");
}

TEST(CWpxDomTreeTest, AttachingTwiceAddsNothing) {
  auto tree = TreeWithRoot();
  CWpxDomNode* child = tree->AddChild(kEl_p, kNs_w, false);
  child->AddChild(kEl_r, kNs_w, false);
  child->Attach(true);
  child->Attach(true);
  tree->Attach(false);
  tree->Attach(false);
  EXPECT_EQ(Body(*tree), "<body>\n\t<w:p>\n\t\t<w:r></w:r>\n\t</w:p>\n</body>");
}

TEST(CWpxDomTreeTest, AppendedElementsAndTextStandBeforeLaterAttachedNodes) {
  auto tree = TreeWithRoot();
  CWpxDomNode* p = tree->AddChild(kEl_p, kNs_w, false);
  AppendElement(*p->Element(), kEl_r, u"w", 1);
  p->AppendIntText(-42);
  p->AddChild(kEl_t, kNs_w, false);
  tree->Attach(false);
  EXPECT_EQ(Body(*tree), "<body>\n\t<w:p><w:r></w:r>-42\n\t\t<w:t></w:t>\n\t</w:p>\n</body>");
}

TEST(CWpxDomTreeTest, ReleasedChildRecordsLeaveTheAttachedDocumentWhole) {
  auto tree = TreeWithRoot();
  tree->AddChild(kEl_p, kNs_w, false)->AddChild(kEl_r, kNs_w, false);
  tree->AddChild(kEl_p, kNs_w, false);
  tree->Attach(false);
  while (CWpxDomNode* child = tree->FirstChild()) delete child;
  EXPECT_EQ(tree->LastChild(), nullptr);
  EXPECT_EQ(Body(*tree), "<body>\n\t<w:p>\n\t\t<w:r></w:r>\n\t</w:p>\n\t<w:p></w:p>\n</body>");
}

TEST(CWpxDomTreeTest, UnattachedNodesFreeTheirElements) {
  // Run under the sanitizers this proves the elements of a tree never attached, and of
  // a child added after attaching, are freed exactly once.
  auto tree = TreeWithRoot();
  tree->AddChild(kEl_p, kNs_w, true)->AddChild(kEl_r, kNs_w, false);
  auto attached = TreeWithRoot();
  attached->Attach(false);
  attached->AddChild(kEl_p, kNs_w, false);
  EXPECT_EQ(Body(*attached), "<body></body>");
}

TEST(CWpxDomTreeTest, DeepTreesAreFreedAndSearchedWithoutRecursion) {
  auto tree = TreeWithRoot();
  CWpxDomNode* node = tree.get();
  for (int i = 0; i < 300000; ++i) node = node->AddChild(kEl_tbl, kNs_w, false);
  CWpxDomNode* p = node->AddChild(kEl_p, kNs_w, false);
  EXPECT_EQ(tree->FindLastParagraph(), p);
  tree.reset();
}

TEST(CWpxDomTreeTest, AttachSkipsNodesWithoutElementAndTheirChildren) {
  auto tree = TreeWithRoot();
  CWpxDomNode* first = tree->AddChild(kEl_p, kNs_w, false);
  first->SetElement(nullptr);
  first->AddChild(kEl_r, kNs_w, false);
  tree->AddChild(kEl_tbl, kNs_w, false)->AddChild(kEl_tr, kNs_w, false);
  tree->Attach(false);
  EXPECT_FALSE(first->Attached());
  EXPECT_FALSE(first->FirstChild()->Attached());
  EXPECT_EQ(Body(*tree), "<body>\n\t<w:tbl>\n\t\t<w:tr></w:tr>\n\t</w:tbl>\n</body>");
}

TEST(CWpxDomTreeTest, RecordKeptPastItsTreeIsStillDeletedSafely) {
  // Under the sanitizers: a record the caller took out of its tree keeps the room of the
  // tree's records and elements alive after the tree is gone.
  auto tree = TreeWithRoot();
  CWpxDomNode* kept = tree->AddChild(kEl_p, kNs_w, false);
  kept->AddChild(kEl_r, kNs_w, false);
  kept->Release();
  EXPECT_EQ(tree->FirstChild(), nullptr);
  EXPECT_EQ(kept->FirstChild(), nullptr);
  EXPECT_EQ(kept->Element(), nullptr);
  tree->AddChild(kEl_tbl, kNs_w, false);
  tree.reset();
  CWpxDomNode* late = kept->AddChild(kEl_r, kNs_w, false);
  SetAttribute(*late->Element(), kAttr_Id, u"made after the tree was gone");
  late->AppendText(u"and a text longer than a short string");
  EXPECT_EQ(Serialized(*late->Element()), "<w:r Id=\"made after the tree was gone\">and a text longer than a short string</w:r>");
  delete kept;
}

TEST(CWpxDomTreeTest, RecordsMadeAgainAfterAllWereDroppedBuildTheSameTree) {
  // Thousands of records over several chunks, every other one deleted and its room taken
  // again, then all dropped at once and a new generation built: the attached text is what
  // the writers asked for each time.
  auto tree = TreeWithRoot();
  std::vector<CWpxDomNode*> nodes;
  for (int i = 0; i < 3000; ++i) nodes.push_back(tree->AddChild(kEl_p, kNs_w, false));
  for (std::size_t i = 0; i < nodes.size(); i += 2) delete nodes[i];
  std::size_t count = 0;
  for (CWpxDomNode* n = tree->FirstChild(); n != nullptr; n = n->NextSibling()) {
    SetAttributeInt(*n->Element(), kAttr_Id, static_cast<std::int32_t>(count++));
    n->AddChild(kEl_r, kNs_w, false)->AppendText(u"run text longer than a short string");
  }
  EXPECT_EQ(count, 1500u);
  tree->Attach(false);
  while (CWpxDomNode* child = tree->FirstChild()) delete child;
  CWpxDomNode* late = tree->AddChild(kEl_tbl, kNs_w, false);
  late->AddChild(kEl_tr, kNs_w, false)->AppendIntText(7);
  late->Attach(true);
  const std::string body = Body(*tree);
  EXPECT_EQ(body.rfind("<body>\n\t<w:p Id=\"0\">\n\t\t<w:r>run text longer than a short string</w:r>\n\t</w:p>", 0), 0u)
      << body.substr(0, 200);
  EXPECT_NE(body.find("<w:p Id=\"1499\">\n\t\t<w:r>run text longer than a short string</w:r>\n\t</w:p>"),
            std::string::npos);
  // The line feed that closed the first generation stays before the new one's indentation.
  const std::string tail = "</w:p>\n\n\t<w:tbl>\n\t\t<w:tr>7</w:tr>\n\t</w:tbl>\n</body>";
  EXPECT_TRUE(body.ends_with(tail)) << body.substr(body.size() - 80);
}

TEST(CWpxDomTreeTest, AppendTextMergesIntoTheTextBeforeIt) {
  auto tree = TreeWithRoot();
  CWpxDomNode* t = tree->AddChild(kEl_t, kNs_w, false);
  t->AppendText(u"one, ");
  t->AppendText(u"two and a text longer than any short string, ");
  t->AppendIntText(-3);
  t->AppendText(u"");
  ASSERT_NE(t->Element()->firstChild(), nullptr);
  EXPECT_EQ(t->Element()->firstChild(), t->Element()->lastChild());
  EXPECT_EQ(Serialized(*t->Element()), "<w:t>one, two and a text longer than any short string, -3</w:t>");
  tree->AddChild(kEl_p, kNs_w, false)->SetElement(nullptr);
  tree->LastChild()->AppendText(u"nowhere to go");
  EXPECT_EQ(tree->LastChild()->Element(), nullptr);
}

TEST(CWpxDomTreeTest, IndentationOfEveryDepthLinesUpTheTags) {
  // Depths past a short string's room and past the constant of tabs alike.
  auto tree = TreeWithRoot();
  CWpxDomNode* node = tree.get();
  constexpr int kDepth = 40;
  for (int i = 0; i < kDepth; ++i) node = node->AddChild(kEl_tbl, kNs_w, false);
  tree->Attach(false);
  std::string expected = "<body>";
  for (int i = 1; i <= kDepth; ++i) expected += "\n" + std::string(i, '\t') + "<w:tbl>";
  expected += "</w:tbl>";
  for (int i = kDepth - 1; i >= 1; --i) expected += "\n" + std::string(i, '\t') + "</w:tbl>";
  expected += "\n</body>";
  EXPECT_EQ(Body(*tree), expected);
}

TEST(CWpxDomTreeTest, TreeMadeOnTheHeapOrOnTheStackFreesItsRecords) {
  std::unique_ptr<CWpxDomTree> heap(new CWpxDomTree(nullptr));
  heap->SetElement(CreateRootElement(kEl_body, nullptr, 0, nullptr, 0, {}, nullptr, 0));
  heap->AddChild(kEl_p, kNs_w, false)->AddChild(kEl_r, kNs_w, false);
  heap->Attach(false);
  EXPECT_EQ(Body(*heap), "<body>\n\t<w:p>\n\t\t<w:r></w:r>\n\t</w:p>\n</body>");
  heap.reset();
  CWpxDomTree local(nullptr);
  local.AddChild(kEl_p, kNs_w, false)->AddChild(kEl_r, kNs_w, false);
  EXPECT_EQ(local.FirstChild()->FirstChild()->Depth(), 2u);
}

TEST(CWpxDomTreeTest, AddChildDeclaresOnlyPrefixedNamespaces) {
  auto tree = TreeWithRoot();
  CWpxDomNode* mc = tree->AddChild(kEl_AlternateContent, kNs_mc, true);
  EXPECT_EQ(Serialized(*mc->Element()),
            "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
            "</mc:AlternateContent>");
  EXPECT_EQ(Serialized(*tree->AddChild(kEl_p, kNs_w, false)->Element()), "<w:p></w:p>");
  ASSERT_EQ(NamespacePrefix(kNs_contentTypes), u"");
  EXPECT_EQ(Serialized(*tree->AddChild(kEl_Default, kNs_contentTypes, true)->Element()), "<Default></Default>");
}

TEST(CWpxDomTreeTest, AddChildQualifiedDeclaresTheGivenUri) {
  auto tree = TreeWithRoot();
  const std::u16string uri = u"urn:x";
  EXPECT_EQ(Serialized(*tree->AddChildQualified(kEl_p, u"x", 1, uri.data(), 5)->Element()),
            "<x:p xmlns:x=\"urn:x\"></x:p>");
  EXPECT_EQ(Serialized(*tree->AddChildQualified(kEl_p, nullptr, 0, uri.data(), 5)->Element()),
            "<p xmlns=\"urn:x\"></p>");
  EXPECT_EQ(Serialized(*tree->AddChildQualified(kEl_p, u"x", 1, nullptr, 0)->Element()), "<x:p></x:p>");
}

TEST(CWpxDomTreeTest, CreateRootElementNeedsAUriForItsPrefix) {
  std::unique_ptr<Parsers::Element> plain(CreateRootElement(kEl_document, u"w", 1, nullptr, 0, {}, nullptr, 0));
  EXPECT_EQ(Serialized(*plain), "<document></document>");
  const std::u16string uri = u"urn:w";
  const std::uint32_t extra[] = {static_cast<std::uint32_t>(kNs_r), static_cast<std::uint32_t>(kNs_contentTypes)};
  std::unique_ptr<Parsers::Element> root(CreateRootElement(kEl_document, u"w", 1, uri.data(), 5, extra, u"w14", 3));
  EXPECT_EQ(root->prefix(), u"w");
  ASSERT_NE(root->findAttribute(u"w", u"xmlns"), nullptr);
  EXPECT_EQ(Narrow(root->findAttribute(u"w", u"xmlns")->value()), "urn:w");
  ASSERT_NE(root->findAttribute(u"r", u"xmlns"), nullptr);
  EXPECT_EQ(Narrow(root->findAttribute(u"r", u"xmlns")->value()),
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  ASSERT_NE(root->findAttribute(u"Ignorable", u"mc"), nullptr);
  EXPECT_EQ(Narrow(root->findAttribute(u"Ignorable", u"mc")->value()), "w14");
  EXPECT_EQ(root->attributes().size(), 3u);  // the prefixless row declares nothing
}

TEST(CWpxDomTreeTest, AttributeSetters) {
  std::unique_ptr<Parsers::Element> e(Parsers::Document::createElement(u"e"));
  SetAttributeText(*e, kAttr_Id, nullptr);
  EXPECT_TRUE(e->attributes().empty());
  SetAttribute(*e, kAttr_Id, u"first");
  SetAttribute(*e, kAttr_Id, u"second");
  SetAttribute(*e, kAttr_Id, u"prefixed", u"r", 1);
  SetAttributeBool(*e, kAttr_Type, true);
  SetAttributeInt(*e, kAttr_Target, -7, u"w", 1);
  SetAttributeUInt(*e, kAttr_TargetMode, 4294967295u);
  SetAttributeInt64(*e, kAttr_PartName, -9223372036854775807LL - 1);
  EXPECT_EQ(Serialized(*e),
            "<e Id=\"second\" PartName=\"-9223372036854775808\" TargetMode=\"4294967295\" Type=\"1\" "
            "r:Id=\"prefixed\" w:Target=\"-7\"></e>");
}

struct OpacityCase {
  const char* name;
  std::uint32_t transparency;
  const char* expected;  // null: no attribute
};

constexpr OpacityCase kOpacityCases[] = {
    {"Opaque", 0, nullptr},
    {"Half", 128, "0.4980392157"},
    {"Full", 255, "0"},
    {"BeyondFull", 1000, "0"},
    {"One", 1, "0.9960784314"},
};

class OpacityTest : public ::testing::TestWithParam<OpacityCase> {};

TEST_P(OpacityTest, WritesTenSignificantDigits) {
  const OpacityCase& c = GetParam();
  auto tree = TreeWithRoot();
  CWpxDomNode* node = tree->AddChild(kEl_p, kNs_w, false);
  node->SetOpacityAttribute(c.transparency);
  const char16_t* value = node->Element()->getAttribute(u"opacity");
  if (c.expected == nullptr)
    EXPECT_TRUE(node->Element()->attributes().empty());
  else
    EXPECT_EQ(Narrow(value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, OpacityTest, ::testing::ValuesIn(kOpacityCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CWpxDomTreeTest, FindLastParagraphLooksIntoTheLastTable) {
  auto tree = TreeWithRoot();
  CWpxDomNode* body = tree->AddChild(kEl_body, kNs_w, false);
  body->AddChild(kEl_p, kNs_w, false);
  CWpxDomNode* row = body->AddChild(kEl_tbl, kNs_w, false)->AddChild(kEl_tr, kNs_w, false);
  row->AddChild(kEl_tc, kNs_w, false)->AddChild(kEl_p, kNs_w, false);
  CWpxDomNode* lastCell = row->AddChild(kEl_tc, kNs_w, false);
  lastCell->AddChild(kEl_p, kNs_w, false);
  CWpxDomNode* last = lastCell->AddChild(kEl_p, kNs_w, false);
  last->AddChild(kEl_p, kNs_w, false);  // not looked into
  row->AddChild(kEl_tc, kNs_w, false);  // an empty last cell is passed over
  EXPECT_EQ(tree->FindLastParagraph(), last);
  EXPECT_EQ(last->FindLastParagraph(), last);
  EXPECT_EQ(row->LastChild()->FindLastParagraph(), nullptr);
}

struct TreeEscapeCase {
  const char* name;
  std::u16string text;
  std::string expected;
};

const TreeEscapeCase kTreeEscapeCases[] = {
    {"Nul", std::u16string(u"a\0b", 3), "a_x0000_b"},
    {"C0Controls", u"\u0001\u0008\u000B\u000C\u001F", "_x0001__x0008__x000b__x000c__x001f_"},
    {"TabLfCrKept", u"\t\n\r", "\t\n\r"},
    {"NonCharacters", u"\uFFFE\uFFFF\uFFFD", "_xfffe__xffff_\xEF\xBF\xBD"},
    {"LoneHighSurrogate", u"x\xD800y", "x_xd800_y"},
    {"LoneLowSurrogate", u"\xDC00", "_xdc00_"},
    {"HighSurrogateAtEnd", u"x\xDBFF", "x_xdbff_"},
    {"PairKept", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    {"ReversedPair", u"\xDE00\xD83D", "_xde00__xd83d_"},
    {"Markup", u"<&>", "&lt;&amp;&gt;"},
};

class TreeEscapeTest : public ::testing::TestWithParam<TreeEscapeCase> {};

TEST_P(TreeEscapeTest, TextAndAttributeValuesCarryOnlyXmlCharacters) {
  const TreeEscapeCase& c = GetParam();
  auto tree = TreeWithRoot();
  CWpxDomNode* node = tree->AddChild(kEl_t, kNs_w, false);
  SetAttribute(*node->Element(), kAttr_Id, c.text);
  node->Element()->appendChild(Parsers::Document::createTextNode(c.text));
  tree->Attach(false);
  EXPECT_EQ(Body(*tree), "<body>\n\t<w:t Id=\"" + c.expected + "\">" + c.expected + "</w:t>\n</body>");
}

INSTANTIATE_TEST_SUITE_P(Rows, TreeEscapeTest, ::testing::ValuesIn(kTreeEscapeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(EscapeXmlInvalidCharactersTest, ReportsWhetherAnythingChanged) {
  std::u16string clean = u"plain text \xD83D\xDE00";
  EXPECT_FALSE(EscapeXmlInvalidCharacters(clean));
  EXPECT_EQ(clean, u"plain text \xD83D\xDE00");
  std::u16string dirty = u"\u0002";
  EXPECT_TRUE(EscapeXmlInvalidCharacters(dirty));
  EXPECT_EQ(dirty, u"_x0002_");
}

// A part far longer than one piece, its text and attribute values mixing every kind of
// unit: ASCII, two- and three-byte characters, the private-use range, pairs, and now and
// then a character that must be escaped or a lone surrogate. The pieces joined are the text
// written whole, escaped and converted at once; no piece starts inside a character.
TEST(SerializeToUtf8Test, PiecesJoinedAreTheWholeTextEscapedAndConverted) {
  static const std::u16string kUnits[] = {
      u"plain words and <markup> & more ", u"\u00E9t\u00E9 \u00DF", u"\u4E2D\u6587\u6587\u672C", u"\uF0A7\uE000\uFFFD",
      u"\xD83D\xDE00\xD83D\xDE01", u"\t\n\r",  std::u16string(u"\0", 1), u"\u0001", u"x\xD800y", u"\xDC00",
      u"\uFFFE",        u"\xDBFF"};
  auto tree = TreeWithRoot();
  std::uint32_t state = 7;
  auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < 30000; ++i) {
    std::u16string text;
    for (std::uint32_t n = 1 + next() % 12; n > 0; --n) {
      const std::uint32_t r = next() % 100;
      text += kUnits[r < 88 ? r % 6 : 6 + r % 6];  // an escape in about one unit of eight
    }
    CWpxDomNode* node = tree->AddChild(kEl_t, kNs_w, false);
    SetAttribute(*node->Element(), kAttr_val, text.substr(0, text.size() / 2), u"w", 1);
    node->Element()->appendChild(Parsers::Document::createTextNode(text));
  }
  tree->Attach(false);

  std::u16string whole;
  tree->Document()->serialize(whole);
  EscapeXmlInvalidCharacters(whole);
  std::string expected;
  ASSERT_TRUE(Utf16ToUtf8(whole.data(), whole.size(), &expected));
  ASSERT_GT(expected.size(), std::size_t(5) << 19);

  std::string joined;
  std::size_t pieces = 0;
  SerializeToUtf8(*tree, [&](std::string_view piece) {
    ++pieces;
    ASSERT_FALSE(piece.empty());
    EXPECT_NE(static_cast<unsigned char>(piece.front()) & 0xC0, 0x80) << "piece " << pieces;
    joined.append(piece);
  });
  EXPECT_GE(pieces, 2u);
  EXPECT_EQ(joined, expected);
  EXPECT_EQ(Utf8(*tree), expected);
}

}  // namespace
}  // namespace ql

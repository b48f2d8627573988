// ParserTest.cpp - the parse driver: byte-order marks, UTF-16, line breaks, meta charsets,
// what the result holds, and hostile documents (entity expansion, external entities).
#include "parsers/Parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TreeDump.h"

namespace Parsers {
namespace {

using test::ParsedText;

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(char(v));
  return s;
}

TEST(Parser, Utf16FlaggedInputKeepsLeadingMark) {
  ParsedText parsed(std::u16string(u"\uFEFFx<a/>"));
  EXPECT_EQ(parsed.dump(), "\"\\uFEFFx\" a");
}

TEST(Parser, BigEndianMarkSwapsInPlace) {
  std::string bytes = Bytes({0xFE, 0xFF, 0x00, 'a', 0x00, 'b'});
  Parser* parser = Parser::create();
  parser->parse(bytes.data(), std::uint32_t(bytes.size()), 0, false);
  EXPECT_EQ(parser->textLength(), 2u);
  EXPECT_EQ(bytes, Bytes({0xFE, 0xFF, 'a', 0x00, 'b', 0x00}));
  Parser::destroy(parser);
}

TEST(Parser, LittleEndianMarkIgnoresOddByte) {
  std::string bytes = Bytes({0xFF, 0xFE, 'a', 0x00, 'b'});
  Parser* parser = Parser::create();
  Document* d = parser->parse(bytes.data(), std::uint32_t(bytes.size()), 0, false);
  EXPECT_EQ(parser->textLength(), 1u);
  EXPECT_EQ(test::DumpTree(*d), "\"a\"");
  Parser::destroy(parser);
}

TEST(Parser, Utf16DocumentWithMark) {
  std::u16string text = u"\uFEFF<w:p><w:t>\u00E9</w:t></w:p>";
  std::string bytes(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  ParsedText parsed(bytes);
  EXPECT_EQ(parsed.dump(), "w:p(w:t(\"\\u00E9\"))");
}

TEST(Parser, Utf8MarkIsSkipped) {
  ParsedText parsed(Bytes({0xEF, 0xBB, 0xBF, '<', 'a', '/', '>'}));
  EXPECT_EQ(parsed.dump(), "a");
}

TEST(Parser, DeclaredEncodingIsIgnoredAndBadBytesBecomeReplacement) {
  ParsedText parsed("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>");
  EXPECT_EQ(parsed.dump(), "a(\"\\uFFFD\")");
}

TEST(Parser, LineBreaksBecomeLineFeeds) {
  ParsedText parsed(std::string("<a>1\r\n2\n\r3\r\r\n4\r</a>"));
  EXPECT_EQ(parsed.dump(), "a(\"1\n2\n\n3\n\n4\n\")");
}

TEST(Parser, CarriageReturnAsLastUnit) {
  ParsedText parsed(std::string("<a/>\r"));
  EXPECT_EQ(parsed.dump(), "a \"\n\"");
}

TEST(Parser, OneByteInputIsUtf8) {
  ParsedText parsed(std::string("x"));
  EXPECT_EQ(parsed.dump(), "\"x\"");
}

TEST(Parser, EmptyByteInputThrowsNine) {
  Parser* parser = Parser::create();
  int thrown = 0;
  try {
    parser->parse("", 0, 0, false);
  } catch (int code) {
    thrown = code;
  }
  EXPECT_EQ(thrown, 9);
  Parser::destroy(parser);
}

TEST(Parser, EmptyUtf16InputGivesEmptyDocument) {
  ParsedText parsed{std::u16string()};
  EXPECT_EQ(parsed.document().firstChild(), nullptr);
}

TEST(Parser, MarkAloneGivesEmptyDocument) {
  ParsedText parsed(Bytes({0xEF, 0xBB, 0xBF}));
  EXPECT_EQ(parsed.document().firstChild(), nullptr);
}

TEST(Parser, MetaCharsetDecodesWholeInput) {
  ParsedText parsed(std::string("<r><meta charset=\"windows-1252\"/>\x80</r>"));
  EXPECT_EQ(parsed.parser().codePage(), 1200u);
  EXPECT_EQ(parsed.dump(), "r(meta[charset=windows-1252] \"\\u20AC\")");
}

TEST(Parser, CommentBeforeAndAfterRoot) {
  ParsedText parsed(std::string("<!--a--><r/><!--b-->"));
  EXPECT_EQ(parsed.dump(), "{a} r {b}");
}

TEST(Parser, TextAfterClosingRootFollowsIt) {
  ParsedText parsed(std::string("<r></r>\ntail<x/>"));
  EXPECT_EQ(parsed.dump(), "r \"\ntail\" x");
}

TEST(Parser, BillionLaughsExpandsNothing) {
  std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    doc += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doc += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    doc += "\">\n";
  }
  doc += "]>\n<lolz>&lol9;</lolz>";
  ParsedText parsed(doc);
  // The DOCTYPE is dropped and the reference stays as written: nothing grows.
  const std::string tree = parsed.dump();
  EXPECT_LT(tree.size(), doc.size());
  EXPECT_NE(tree.find("lolz(\"&lol9;\")"), std::string::npos);
  EXPECT_EQ(tree.find("lollol"), std::string::npos);
}

TEST(Parser, ExternalEntityIsNeverFetched) {
  ParsedText parsed(std::string("<!DOCTYPE r [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]><r>&xxe;</r>"));
  EXPECT_EQ(parsed.dump(), "[!r] \"]>\" r(\"&xxe;\")");
}

// Byte input is decoded block by block; across block ends the tree must be the one the same
// text gives when it is handed over whole as UTF-16.
TEST(Parser, StreamedUtf8MatchesWholeText) {
  std::u16string unit = u"<a b='&amp;x&#x41;'>\u00E9\u20AC\U0001F600\r\n&notin;&#128512;<![CDATA[]]]]>\r</a>\r\r\n";
  std::u16string text = u"<r>";
  std::string bytes = "<r>";
  for (int i = 0; i < 12000; ++i) {
    // Shift the alignment of every piece against the block size.
    const std::u16string pad(std::size_t(i % 7), u'x');
    text += pad + unit;
    bytes += std::string(std::size_t(i % 7), 'x') +
             "<a b='&amp;x&#x41;'>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n&notin;&#128512;<![CDATA[]]]]>\r</a>\r\r\n";
  }
  text += u"</r>";
  bytes += "</r>";
  ASSERT_GT(bytes.size(), 3u * 65536);
  std::u16string normalized;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      normalized += u'\n';
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      normalized += text[i];
    }
  }
  ParsedText whole(normalized);
  ParsedText streamed(bytes);
  EXPECT_EQ(streamed.dump(), whole.dump());
}

// Byte input is decoded many bytes at a time and its line breaks folded a run at a time; a line
// break at the end of such a block, beside a multi-byte sequence, among others or at the end of
// the input must come out as it does anywhere.
struct LineBreakCase {
  const char* name;
  const char* bytes;
  const char16_t* text;
};

constexpr LineBreakCase kLineBreakCases[] = {
    {"CrLf", "\r\n", u"\n"},
    {"LoneCr", "\r", u"\n"},
    {"CrCrLf", "\r\r\n", u"\n\n"},
    {"LfCr", "\n\r", u"\n\n"},
    {"MultiByteThenCrLf", "\xC3\xA9\r\n", u"\u00E9\n"},
    {"CrLfThenMultiByte", "\r\n\xE2\x82\xAC", u"\n\u20AC"},
    {"CrThenIllFormedThenLf", "\r\x80\n", u"\n\uFFFD\n"},
    {"SeveralInARun", "\r\nab\rc\r\n\r", u"\nab\nc\n\n"},
};

class LineBreakCases : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(LineBreakCases, SameAtEveryOffset) {
  const LineBreakCase& c = GetParam();
  const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF";
  for (std::size_t offset = 0; offset <= 40; ++offset) {
    const std::string before = filler.substr(0, offset);
    const std::u16string wide(before.begin(), before.end());
    for (const bool closed : {true, false}) {
      ParsedText streamed("<a>" + before + c.bytes + (closed ? "y</a>" : ""));
      ParsedText whole(u"<a>" + wide + c.text + (closed ? u"y</a>" : u""));
      ASSERT_EQ(streamed.dump(), whole.dump()) << "offset " << offset << (closed ? ", closed" : ", at the end");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LineBreakCases, ::testing::ValuesIn(kLineBreakCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A tree as deep as the input makes it is built and torn down without recursion (the
// sanitizer build reports what destroy leaves behind).
TEST(Parser, DestroyFreesDocumentAndItsTree) {
  constexpr std::size_t kDepth = 100000;
  std::u16string text;
  for (std::size_t i = 0; i < kDepth; ++i) text += u"<a>";
  struct Owner {
    Parser* parser = Parser::create();
    ~Owner() { Parser::destroy(parser); }
  } owner;
  ASSERT_NE(owner.parser, nullptr);
  Document* document = owner.parser->parse(text.data(), std::uint32_t(text.size() * 2), 0, true);
  ASSERT_NE(document, nullptr);
  std::size_t depth = 0;
  for (Node* n = document->firstChild(); n != nullptr; n = n->firstChild()) {
    ASSERT_EQ(n->nodeType(), NodeType::Element);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
}

}  // namespace
}  // namespace Parsers

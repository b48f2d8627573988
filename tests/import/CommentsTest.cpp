// CommentsTest.cpp - comments from comments.xml and the three later comment parts to the
// comment ranges of the body: ids, texts, authors, dates and reply links.
#include "import/parts/CommentsPart.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "frame/W3cdtf.h"
#include "hostdoc/TextBlockFormat.h"
#include "import/core/CWpxImporter.h"

namespace ql {
namespace {

using test::ImportRun;
using test::PackageBuilder;

// Each test writes comments as XML, has Import pack them with a body that marks their ranges, and
// compares the Comment records read back from the host stream. Comment ids tie comments.xml to the
// body's range marks. Paragraph ids tie a comment to its entries in commentsExtended, which names
// its parent, and in commentsIds, which gives a durable id; that id leads on to a UTC date in
// commentsExtensible. One test also feeds the text callback directly, with input that a package
// cannot carry.
constexpr const char* kW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
constexpr const char* kW15 = "http://schemas.microsoft.com/office/word/2012/wordml";
constexpr const char* kW16cid = "http://schemas.microsoft.com/office/word/2016/wordml/cid";
constexpr const char* kW16cex = "http://schemas.microsoft.com/office/word/2018/wordml/cex";

// A comment range as the host receives it.
struct Comment {
  std::uint32_t start = 0, end = 0;
  bool reply = false;
  std::u16string author, text;
  std::uint64_t date = 0;
};

// attrs is joined straight onto the element name, so it must begin with a space.
std::string CommentXml(const std::string& attrs, const std::string& content) {
  return "<w:comment" + attrs + ">" + content + "</w:comment>";
}
// The later comment parts refer to a comment by this paragraph id; without one, the attribute is
// left out altogether.
std::string Para(const std::string& text, const std::string& paraId = "") {
  return "<w:p" + (paraId.empty() ? std::string() : " w14:paraId=\"" + paraId + "\"") + "><w:r><w:t>" + text +
         "</w:t></w:r></w:p>";
}
// A body that marks the text "x" with every comment id given.
std::string Marked(std::initializer_list<int> ids) {
  // All starts stand before the single character and all ends after it, so every range is 0 to 1.
  // The order of the ids is the order of the marks, and an id may be given that no comment has.
  std::string s = "<w:p>";
  for (int id : ids) s += "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>";
  s += "<w:r><w:t>x</w:t></w:r>";
  for (int id : ids) s += "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/>";
  return s + "</w:p>";
}

struct Parts {
  // The defaults let a test pass comments alone, as Import({comments}, body).
  Parts(std::string c = {}, std::string e = {}, std::string i = {}, std::string x = {})
      : comments(std::move(c)), extended(std::move(e)), ids(std::move(i)), extensible(std::move(x)) {}
  std::string comments, extended, ids, extensible;
};

// The strings hold only what goes inside each root element; the root and its namespace
// declarations are added here. comments.xml is always in the package, while an empty string leaves
// one of the later parts out of it.
std::vector<Comment> Import(const Parts& parts, const std::string& body) {
  PackageBuilder p;
  const std::string ns = std::string(" xmlns:w=\"") + test::kW + "\" xmlns:w14=\"" + kW14 + "\"";
  p.parts.push_back({"comments.xml", "comments", "rC1", "<w:comments" + ns + ">" + parts.comments + "</w:comments>",
                     "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"});
  if (!parts.extended.empty())
    p.parts.push_back({"commentsExtended.xml", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended", "rC2",
                       std::string("<w15:commentsEx xmlns:w15=\"") + kW15 + "\">" + parts.extended + "</w15:commentsEx>",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml"});
  if (!parts.ids.empty())
    p.parts.push_back({"commentsIds.xml", "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds", "rC3",
                       std::string("<w16cid:commentsIds xmlns:w16cid=\"") + kW16cid + "\">" + parts.ids + "</w16cid:commentsIds>",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsIds+xml"});
  if (!parts.extensible.empty())
    p.parts.push_back({"commentsExtensible.xml", "http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible", "rC4",
                       std::string("<w16cex:commentsExtensible xmlns:w16cex=\"") + kW16cex + "\">" + parts.extensible +
                           "</w16cex:commentsExtensible>",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtensible+xml"});
  p.body = body;
  ImportRun run(p);
  std::vector<Comment> out;
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  for (const auto& b : view.blocks.Views()) {
    // The view above was read without collecting strings, so the block is parsed again in a form
    // that GetString can use.
    TextBlockView strings;
    strings.Parse(b->Block(), TextBlockView::kCollectStrings);
    const auto r = b->Records(BlockSection::kCommentRanges);
    // Steps through fixed-size records and stops before a short tail.
    for (std::size_t at = 0; at + blk::kCommentRangeSize <= r.size(); at += blk::kCommentRangeSize) {
      Comment c;
      c.start = le::U32(r, at);
      c.end = le::U32(r, at + 4);
      // The 16-bit value at byte 10 tells a reply from other comments.
      c.reply = le::U16(r, at + 10) == 1544;
      strings.GetString(le::U16(r, at + 17), &c.author);
      // The date is stored as two 32-bit halves, the low one at byte 19 and the high one at 23.
      // Neither offset is aligned, so the fields are read through the byte readers rather than a
      // struct.
      c.date = (std::uint64_t(le::U32(r, at + 23)) << 32) | le::U32(r, at + 19);
      strings.GetString(le::U16(r, at + 27), &c.text);
      out.push_back(c);
    }
  }
  return out;
}

// Gives an expected date in the same 64-bit form that the records hold. A date that cannot be
// parsed is reported as a bad test date, not mistaken for an import error.
std::uint64_t Utc(const char16_t* text) {
  W3cdtfDate d;
  EXPECT_TRUE(ParseW3cdtf(&d, text, 0)) << "bad test date";
  return d.fileTime;
}

TEST(Comments, ACommentReachesTheBodyWithAuthorDateAndText) {
  const auto c = Import({CommentXml(" w:id=\"0\" w:author=\"Ann\" w:date=\"2024-03-01T10:00:00Z\"", Para("Look") + Para("here"))},
                        Marked({0}));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].start, 0u);
  EXPECT_EQ(c[0].end, 1u);
  EXPECT_EQ(c[0].author, u"Ann");
  // Paragraphs are joined with a carriage return and line feed, with none after the last.
  EXPECT_EQ(c[0].text, u"Look\r\nhere");
  EXPECT_EQ(c[0].date, Utc(u"2024-03-01T10:00:00Z"));
  EXPECT_FALSE(c[0].reply);
}

// The body marks ids 0 and 1 in every case, so a comment missing from the result was dropped for
// its own content or id and not for want of a range.
TEST(Comments, WhichCommentsAreKept) {
  struct Case {
    const char* name;
    std::string comments;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      {"NoIdIsDropped", CommentXml(" w:author=\"A\"", Para("t")) + CommentXml(" w:id=\"1\"", Para("kept")), {u"kept"}},
      {"AnUnreadableIdIsDropped", CommentXml(" w:id=\"one\"", Para("t")) + CommentXml(" w:id=\"1\"", Para("kept")), {u"kept"}},
      // Only an empty paragraph: the text is its paragraph end, and the comment stays.
      {"AnEmptyParagraphIsKept", CommentXml(" w:id=\"0\"", "<w:p/>") + CommentXml(" w:id=\"1\"", Para("b")), {u"\r\n", u"b"}},
      {"NoContentIsDropped", CommentXml(" w:id=\"0\"", "") + CommentXml(" w:id=\"1\"", Para("b")), {u"b"}},
  };
  for (const Case& c : cases) {
    const auto got = Import({c.comments}, Marked({0, 1}));
    std::vector<std::u16string> texts;
    for (const Comment& x : got) texts.push_back(x.text);
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

// A range mark belongs to the first comment of its id, and only its first start and first end
// count: a second comment of that id is never begun and goes.
TEST(Comments, RangeMarksGoToTheFirstCommentOfTheirId) {
  // In the body below "ab" takes positions 0 and 1, "c" 2, "d" 3 and "e" 4. Id 3 therefore runs
  // from 0 to 3 and id 5 from 2 to 3; the second pair of marks for id 3, around "d", changes
  // nothing.
  const std::string comments = CommentXml(" w:id=\"3\"", Para("first")) + CommentXml(" w:id=\"5\"", Para("five")) +
                               CommentXml(" w:id=\"3\"", Para("second")) + CommentXml(" w:id=\"7\"", Para("seven"));
  const std::string body =
      "<w:p><w:commentRangeStart w:id=\"3\"/><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"5\"/>"
      "<w:r><w:t>c</w:t></w:r><w:commentRangeEnd w:id=\"3\"/><w:commentRangeEnd w:id=\"5\"/>"
      "<w:commentRangeStart w:id=\"3\"/><w:r><w:t>d</w:t></w:r><w:commentRangeEnd w:id=\"3\"/>"
      "<w:commentRangeEnd w:id=\"7\"/><w:commentRangeStart w:id=\"7\"/><w:r><w:t>e</w:t></w:r></w:p>";
  std::vector<std::tuple<std::u16string, std::uint32_t, std::uint32_t>> got;
  for (const Comment& c : Import({comments}, body)) got.emplace_back(c.text, c.start, c.end);
  // Sorted by text, so the test does not depend on the order in which ranges reach the host.
  std::sort(got.begin(), got.end());
  // "seven" ends before it starts: its start is never taken, and it goes too.
  const std::vector<std::tuple<std::u16string, std::uint32_t, std::uint32_t>> want = {{u"first", 0, 3}, {u"five", 2, 3}};
  EXPECT_EQ(got, want);
}

// An author of blanks alone and the word "unknown" both come out as an empty name, and the tab and
// blanks around "Bo" are removed.
TEST(Comments, AuthorsAreTrimmedAndUnknownIsNone) {
  const auto c = Import({CommentXml(" w:id=\"0\" w:author=\"   \"", Para("a")) + CommentXml(" w:id=\"1\" w:author=\"unknown\"", Para("b")) +
                         CommentXml(" w:id=\"2\" w:author=\"\t Bo \"", Para("c"))},
                        Marked({0, 1, 2}));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].author, u"");
  EXPECT_EQ(c[1].author, u"");
  EXPECT_EQ(c[2].author, u"Bo");
}

TEST(Comments, RunsGiveTheirTextTabsAndHyphensOnly) {
  const std::string run =
      "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t><w:tab/><w:noBreakHyphen/><w:br/><w:instrText>PAGE</w:instrText>"
      "<w:sym w:font=\"Symbol\" w:char=\"0041\"/></w:r><w:bdo w:val=\"rtl\"><w:r><w:t>y</w:t></w:r></w:bdo></w:p>";
  const auto c = Import({CommentXml(" w:id=\"0\"", run)}, Marked({0}));
  ASSERT_EQ(c.size(), 1u);
  // The symbol 0041 comes out as "A", and the right-to-left override becomes U+202E before its
  // text and U+202C after it. The line break and the field instruction add nothing.
  EXPECT_EQ(c[0].text, u"x\t-A\u202Ey\u202C");
}

TEST(Comments, TheTextFilterDropsControlsAndMendsSurrogates) {
  // U+0007 goes, U+FFFF and a lone high surrogate at the end become blanks, a pair stays.
  const std::string text = "a\xE0\xA0\x80" "b\xEF\xBF\xBF" "c\xF0\x9F\x98\x80";
  // The test string is split into several literals because a hex escape runs on over hex digits:
  // the "b" and "c" that follow would be taken into the escape before them.
  const auto c = Import({CommentXml(" w:id=\"0\"", "<w:p><w:r><w:t>" + text + "&#x7;d</w:t></w:r></w:p>")}, Marked({0}));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].text, u"a\u0800b c\U0001F600d");
  // A surrogate without its partner cannot be written in well-formed UTF-8, so these cases go to
  // the callback directly. Each call adds to the same text, which is checked once at the end.
  std::u16string lone = u"q";
  lone.push_back(char16_t(0xD83D));
  CWpxImporter importer;
  CommentTextCallback(importer, lone.data(), static_cast<std::uint32_t>(lone.size()));
  // The two low surrogates together give one blank. The last two units form a proper pair, but it
  // stands for the noncharacter U+1FFFE, so it also becomes one blank.
  const char16_t bad[] = {u'r', 0xDC00, 0xDC01, u's', 0xD83F, 0xDFFE};
  CommentTextCallback(importer, bad, 6);
  // The bell is dropped and the tab kept, while the noncharacters U+FDD5 and U+FFFE become a blank
  // each.
  const char16_t controls[] = {0x0007, u'\t', 0xFDD5, 0xFFFE};
  CommentTextCallback(importer, controls, 4);
  EXPECT_EQ(importer.m_comments.text, u"q r s \t  ");
}

TEST(Comments, RangesThatImportEmptyAreKeptAsPoints) {
  // Both marks stand after "ab" with nothing between them, so the range starts and ends at 2.
  const std::string body = "<w:p><w:r><w:t>ab</w:t></w:r><w:commentRangeStart w:id=\"0\"/><w:commentRangeEnd w:id=\"0\"/></w:p>";
  const auto c = Import({CommentXml(" w:id=\"0\"", Para("t"))}, body);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].start, 2u);
  EXPECT_EQ(c[0].end, 2u);
  // A range never closed is dropped, and a range end in a header is no end.
  EXPECT_TRUE(Import({CommentXml(" w:id=\"0\"", Para("t"))}, "<w:p><w:commentRangeStart w:id=\"0\"/><w:r><w:t>a</w:t></w:r></w:p>").empty());
}

TEST(Comments, ALocalDateIsReadInTheLocalZoneAndExtensibleDatesNeedAZone) {
  const char* saved = std::getenv("TZ");
  // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
  const std::string keep = saved ? saved : "";
  setenv("TZ", "XYZ-3", 1);  // three hours east of UTC
  // Makes the C library take up the changed TZ before any date is converted.
  tzset();
  Parts parts;
  parts.comments = CommentXml(" w:id=\"0\" w:date=\"2024-03-01T10:00:00\"", Para("a", "00000001")) +
                   CommentXml(" w:id=\"1\" w:date=\"2024-03-01T10:00:00Z\"", Para("b", "00000002"));
  // Leads from each comment's paragraph id to a durable id, under which commentsExtensible lists
  // the UTC date.
  parts.ids = "<w16cid:commentId w16cid:paraId=\"00000001\" w16cid:durableId=\"0000AAAA\"/>"
              "<w16cid:commentId w16cid:paraId=\"00000002\" w16cid:durableId=\"0000BBBB\"/>";
  // Without a zone the UTC date is refused; with one it replaces the comment's date.
  parts.extensible = "<w16cex:commentExtensible w16cex:durableId=\"0000AAAA\" w16cex:dateUtc=\"2024-05-05T05:05:05\"/>"
                     "<w16cex:commentExtensible w16cex:durableId=\"0000BBBB\" w16cex:dateUtc=\"2024-05-05T05:05:05Z\"/>";
  const auto c = Import(parts, Marked({0, 1}));
  // The zone is put back before the checks: a failed ASSERT returns at once and would leave the
  // changed zone to later tests in the same process.
  if (saved) setenv("TZ", keep.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  ASSERT_EQ(c.size(), 2u);
  // The first comment keeps its own date, 10:00 in a zone three hours east of UTC, which is 07:00
  // UTC.
  EXPECT_EQ(c[0].date, Utc(u"2024-03-01T07:00:00Z"));
  EXPECT_EQ(c[1].date, Utc(u"2024-05-05T05:05:05Z"));
}

TEST(Comments, RepliesFindTheirParentsInAnyOrder) {
  Parts parts;
  // Each comment is a single paragraph whose id the entries of commentsExtended use, both for the
  // comment itself and for its parent.
  parts.comments = CommentXml(" w:id=\"0\" w:date=\"2024-01-01T00:00:00Z\"", Para("root", "0000000A")) +
                   CommentXml(" w:id=\"1\" w:date=\"2024-01-02T00:00:00Z\"", Para("reply", "0000000B")) +
                   CommentXml(" w:id=\"2\" w:date=\"2024-01-03T00:00:00Z\"", Para("orphan", "0000000C"));
  // In reverse order; the third names a paragraph no comment has.
  parts.extended = "<w15:commentEx w15:paraId=\"0000000C\" w15:paraIdParent=\"0000FFFF\"/>"
                   "<w15:commentEx w15:paraId=\"0000000B\" w15:paraIdParent=\"0000000A\"/>"
                   "<w15:commentEx w15:paraId=\"0000000A\" w15:done=\"1\"/>";
  // The marks are also in reverse, so neither the body nor commentsExtended puts the parent ahead
  // of its reply.
  const auto c = Import(parts, Marked({2, 1, 0}));
  ASSERT_EQ(c.size(), 3u);
  std::vector<std::pair<std::u16string, bool>> got;
  for (const Comment& x : c) got.emplace_back(x.text, x.reply);
  // The reply follows the comment it answers (whose w:id is 0); the orphan stands alone.
  const std::vector<std::pair<std::u16string, bool>> want = {{u"root", false}, {u"reply", true}, {u"orphan", false}};
  EXPECT_EQ(got, want);
}

TEST(Comments, WithoutCommentsTheLaterPartsAreNotRead) {
  // A commentsExtended that would fail to parse is never opened.
  Parts parts;
  parts.comments = "";
  // The tag is left unclosed on purpose.
  parts.extended = "<w15:commentEx w15:paraId=\"1\"";
  EXPECT_TRUE(Import(parts, Marked({0})).empty());
  // Nor is commentsExtensible without commentsIds.
  Parts noIds;
  noIds.comments = CommentXml(" w:id=\"0\" w:date=\"2024-03-01T10:00:00Z\"", Para("a", "00000001"));
  noIds.extensible = "<w16cex:commentExtensible w16cex:durableId=\"00000000\"";
  const auto c = Import(noIds, Marked({0}));
  ASSERT_EQ(c.size(), 1u);
  // The comment's own date stands, since a paragraph id leads to a durable id only through
  // commentsIds.
  EXPECT_EQ(c[0].date, Utc(u"2024-03-01T10:00:00Z"));
}

// The comment holds a permission range and a table, both of which would mean something in a body.
// Only their text may come through, and the body must still give exactly one comment.
TEST(Comments, CommentContentLeavesTheBodyAlone) {
  const std::string content =
      "<w:p><w:permStart w:id=\"1\" w:ed=\"x\"/><w:r><w:t>in</w:t></w:r><w:permEnd w:id=\"1\"/></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const auto c = Import({CommentXml(" w:id=\"0\"", content)}, Marked({0}));
  ASSERT_EQ(c.size(), 1u);
  // The paragraph in the table cell is joined on like any other paragraph.
  EXPECT_EQ(c[0].text, u"in\r\ncell");
}

}  // namespace
}  // namespace ql

// CommentsPartTest.cpp - the four comment parts from the comments the story writer collected:
// paragraphs and their ids, authors, dates in local time and in UTC, replies, and the
// characters a comment text may hold.
#include <gtest/gtest.h>

#include <regex>

#include "ExportFixture.h"
#include "ExportSteps.h"
#include "platform/Time.h"

namespace ql::test {
namespace {

using Comment = CWpxExporter::ExportComment;

// The part without its indentation (text keeps its TABs), empty elements in short form.
std::string Compact(std::string xml) {
  // Only line feeds and TABs that stand alone between two tags go; a TAB inside text has a letter
  // beside it and stays. This runs before the second pattern, which needs a start tag and its end
  // tag to touch.
  static const std::regex kIndent(">[\\n\\t]+<");
  xml = std::regex_replace(xml, kIndent, "><");
  // The back reference asks for the same name in both tags, and no other tag may stand between
  // them, so an element with text or children keeps its long form.
  static const std::regex kEmpty("<([\\w:]+)([^<>]*)></\\1>");
  return std::regex_replace(xml, kEmpty, "<$1$2/>");
}

// The result is read as UTC, and the day is fixed in January, so a zone with summer time applies
// its winter offset. A failed conversion is reported but still returns a value.
platform::FileTime At(std::uint16_t h, std::uint16_t m, std::uint16_t s, std::uint16_t ms = 0) {
  platform::SystemTime t;
  t.wYear = 2024, t.wMonth = 1, t.wDay = 15, t.wHour = h, t.wMinute = m, t.wSecond = s, t.wMilliseconds = ms;
  platform::FileTime ft = 0;
  EXPECT_TRUE(platform::SystemTimeToFileTime(t, ft));
  return ft;
}

// The four parts are held compacted for comparing; `all` keeps the untouched export for the other
// parts, such as the relationships.
struct Parts {
  std::string comments, extended, ids, extensible;
  ExportResult all;
};

Parts WithComments(std::vector<Comment> comments, std::vector<std::u16string> authors, std::vector<std::u16string> texts) {
  Parts out;
  // The document itself has no comments. The hook puts the three lists straight into the exporter,
  // so the parts depend on nothing but the arguments.
  out.all = ExportAdjusted(OneBlock(u"x").Build(), nullptr, [&](CWpxExporter& ex) {
    ex.m_comments = comments;
    ex.m_commentAuthors = authors;
    ex.m_commentTexts = texts;
  });
  out.comments = Compact(out.all.Part("word/comments.xml"));
  out.extended = Compact(out.all.Part("word/commentsExtended.xml"));
  out.ids = Compact(out.all.Part("word/commentsIds.xml"));
  out.extensible = Compact(out.all.Part("word/commentsExtensible.xml"));
  return out;
}

// The element of a comment id in comments.xml.
std::string CommentElement(const std::string& comments, std::uint32_t id) {
  // The quotes around the number keep id 4 from matching inside id 42.
  const std::string key = "w:id=\"" + std::to_string(id) + "\"";
  const std::size_t at = comments.find(key);
  if (at == std::string::npos) return {};
  // The blank after the name keeps the backward search from stopping at the root, w:comments. The
  // 12 below is the length of the closing tag, which is included in the result.
  const std::size_t begin = comments.rfind("<w:comment ", at);
  return comments.substr(begin, comments.find("</w:comment>", at) + 12 - begin);
}

TEST(CommentsPart, TwoLinesAreTwoParagraphsWithConsecutiveIds) {
  // In these initialisers the second value is the date (0 for none), the third and fourth are
  // 1-based indexes into the authors and texts, and the fifth is the id. Here 0x2A is written as
  // 42 in w:id and as 0000002A in durableId.
  const Parts p = WithComments({{0, 0, 1, 1, 0x2A, 0}}, {u"Ann"}, {u"a\nb"});
  EXPECT_EQ(CommentElement(p.comments, 42),
            "<w:comment w:author=\"Ann\" w:id=\"42\"><w:p w14:paraId=\"00000001\"><w:r><w:annotationRef/>"
            "<w:t xml:space=\"preserve\">a</w:t></w:r></w:p><w:p w14:paraId=\"00000002\"><w:r>"
            "<w:t xml:space=\"preserve\">b</w:t></w:r></w:p></w:comment>");
  // The comment has paragraphs 1 and 2, and both side parts refer to it by the last one, 00000002.
  EXPECT_NE(p.extended.find("<w15:commentEx w15:done=\"0\" w15:paraId=\"00000002\"/>"), std::string::npos) << p.extended;
  EXPECT_NE(p.ids.find("<w16cid:commentId w16cid:durableId=\"0000002A\" w16cid:paraId=\"00000002\"/>"), std::string::npos)
      << p.ids;
  // No date: no w:date and no entry in the extensible part.
  EXPECT_EQ(p.comments.find("w:date"), std::string::npos);
  EXPECT_EQ(p.extensible.find("w16cex:commentExtensible "), std::string::npos);
  EXPECT_NE(p.comments.find("mc:Ignorable=\"w14 w15 w16cex w16cid\""), std::string::npos);
  for (const char* rel : {"Target=\"comments.xml\"", "Target=\"commentsExtended.xml\"", "Target=\"commentsIds.xml\"",
                          "Target=\"commentsExtensible.xml\""})
    EXPECT_NE(p.all.Part("word/_rels/document.xml.rels").find(rel), std::string::npos) << rel;
  // Every root declares its namespaces once.
  EXPECT_EQ(Count(p.extended, "xmlns:w15="), 1u);
  EXPECT_EQ(Count(p.ids, "xmlns:w16cid="), 1u);
}

TEST(CommentsPart, AuthorsRepliesAndAnEmptyText) {
  // The first value links a reply to its parent: the second comment names 1. Author 0 gives
  // "Unknown", while 9, past the two names, gives an empty one. Text 0 means no text at all.
  const Parts p = WithComments({{0, 0, 0, 1, 1, 0}, {1, 0, 2, 2, 2, 0}, {0, 0, 9, 0, 3, 0}}, {u"Ann", u"Bob"},
                               {u"root\n", u""});
  EXPECT_NE(CommentElement(p.comments, 1).find("w:author=\"Unknown\""), std::string::npos);
  EXPECT_NE(CommentElement(p.comments, 2).find("w:author=\"Bob\""), std::string::npos);
  EXPECT_NE(CommentElement(p.comments, 3).find("w:author=\"\""), std::string::npos) << "an author beyond the list";
  // A final line feed makes no empty paragraph; an empty text keeps one with the mark.
  EXPECT_EQ(Count(CommentElement(p.comments, 1), "<w:p "), 1u);
  EXPECT_EQ(CommentElement(p.comments, 2),
            "<w:comment w:author=\"Bob\" w:id=\"2\"><w:p w14:paraId=\"00000002\"><w:r><w:annotationRef/></w:r></w:p>"
            "</w:comment>");
  EXPECT_NE(p.extended.find("<w15:commentEx w15:done=\"0\" w15:paraId=\"00000002\" w15:paraIdParent=\"00000001\"/>"),
            std::string::npos)
      << p.extended;
  // Paragraph ids run on across comments, so the third comment has 00000003 even without a text,
  // and having no parent it gets no paraIdParent.
  EXPECT_NE(p.extended.find("<w15:commentEx w15:done=\"0\" w15:paraId=\"00000003\"/>"), std::string::npos);
}

TEST(CommentsPart, CharactersOfTheText) {
  // 0x0001, the surrogate without its partner and 0xFFFE each come out as a space, and the valid
  // pair becomes one four-byte UTF-8 character. The carriage return and 0x000B together leave a
  // single line break, and 0x001E becomes a soft hyphen element.
  const std::u16string text = std::u16string(u"t\tu\x0001v\r\x000Bw\x001Ex") + u'\xD800' + u"y" + u"\xD83D\xDE00" + u"\xFFFE";
  const Parts p = WithComments({{0, 0, 1, 1, 7, 0}}, {u"Ann"}, {text});
  EXPECT_EQ(CommentElement(p.comments, 7),
            "<w:comment w:author=\"Ann\" w:id=\"7\"><w:p w14:paraId=\"00000001\"><w:r><w:annotationRef/>"
            "<w:t xml:space=\"preserve\">t\tu v</w:t><w:br w:type=\"textWrapping\"/></w:r><w:r>"
            "<w:t xml:space=\"preserve\">w</w:t></w:r><w:r><w:softHyphen/></w:r><w:r>"
            "<w:t xml:space=\"preserve\">x y\xF0\x9F\x98\x80 </w:t></w:r></w:p></w:comment>");
}

TEST(CommentsPart, DatesInLocalTimeAndInUtc) {
  // The zone has to be set before the export runs inside WithComments. It is one hour ahead of UTC
  // in January, so 12:30:45 is expected as 13:30:45 in comments.xml, where the local time still
  // carries a Z.
  platform::SetTimeZoneForTesting("CET-1CEST,M3.5.0,M10.5.0/3");
  const Parts p = WithComments({{0, At(12, 30, 45), 1, 1, 1, 0}, {0, At(8, 0, 0, 250), 1, 1, 2, 0}}, {u"Ann"}, {u"x"});
  // The checks below read finished strings only, so the test zone can be dropped before them.
  platform::SetTimeZoneForTesting(nullptr);
  EXPECT_NE(CommentElement(p.comments, 1).find("w:date=\"2024-01-15T13:30:45Z\""), std::string::npos)
      << CommentElement(p.comments, 1);
  EXPECT_NE(p.extensible.find("<w16cex:commentExtensible w16cex:dateUtc=\"2024-01-15T12:30:45Z\" "
                              "w16cex:durableId=\"00000001\"/>"),
            std::string::npos)
      << p.extensible;
  // The 250 milliseconds show up as a fraction; only its first two digits are compared.
  EXPECT_NE(p.extensible.find("w16cex:dateUtc=\"2024-01-15T08:00:00.25"), std::string::npos) << p.extensible;
}

TEST(CommentsPart, NoCommentsNoParts) {
  // Part gives an empty string for a part the package does not have, which is what the loop
  // compares with.
  const ExportResult e = ExportToMemory(OneBlock(u"x").Build());
  for (const char* part : {"word/comments.xml", "word/commentsExtended.xml", "word/commentsIds.xml", "word/commentsExtensible.xml"})
    EXPECT_EQ(e.Part(part), "") << part;
}

}  // namespace
}  // namespace ql::test

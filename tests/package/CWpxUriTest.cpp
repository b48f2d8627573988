// CWpxUriTest.cpp - part names and targets of the package being written: schemes of
// external addresses, file names, folders and ZIP entry names.
#include "package/CWpxUri.h"

#include <gtest/gtest.h>

#include <string>

namespace ql {
namespace {

// Turns each UTF-16 unit into one char, which keeps the text intact just for ASCII, as in the rows
// below.
std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// One row: text and mode go to the constructor, and the remaining strings are the expected
// getters. An empty string means the field must come back empty.
struct UriCase {
  const char* name;
  std::u16string text;
  std::int32_t mode;
  const char* fullText;
  const char* fileName;
  const char* folder;
  const char* entry;
  const char* zipFolder;
};

const UriCase kUriCases[] = {
    {"PartName", u"/word/document.xml", 0, "/word/document.xml", "document.xml", "/word/", "word/document.xml",
     "word/"},
    {"RootPart", u"/a.xml", 0, "/a.xml", "a.xml", "/", "a.xml", ""},
    {"NoDotAfterLastSlash", u"/media", 0, "/media", "", "", "media", ""},
    {"DotOnlyInFolder", u"/a.b/media", 0, "/a.b/media", "", "", "a.b/media", ""},
    {"Slash", u"/", 0, "/", "", "", "", ""},
    {"ShorterThanFive", u"/a.x", 0, "/a.x", "", "", "a.x", ""},
    {"WithoutLeadingSlash", u"word/document.xml", 0, "word/document.xml", "document.xml", "word/", "", ""},
    {"NoSlashAtAll", u"document.xml", 0, "document.xml", "", "", "", ""},
    {"DriveLetter", u"C:\\docs\\a.doc", 1, "file:///C:\\docs\\a.doc", "", "", "", ""},
    {"HostAndFile", u"example.com/page.html", 1, "http://example.com/page.html", "page.html", "example.com/", "",
     ""},
    {"SchemeKept", u"https://example.com/a.html", 1, "https://example.com/a.html", "a.html", "https://example.com/",
     "", ""},
    {"MailAddressKept", u"mailto:someone@example.com", 1, "mailto:someone@example.com", "", "", "", ""},
    {"BackslashKept", u"\\\\server\\share", 1, "\\\\server\\share", "", "", "", ""},
    {"ExternalWithoutFile", u"example.com", 1, "http://example.com", "", "", "", ""},
};

class CWpxUriTest : public ::testing::TestWithParam<UriCase> {};

TEST_P(CWpxUriTest, SplitsTheText) {
  const UriCase& c = GetParam();
  const CWpxUri uri(c.text, c.mode);
  EXPECT_EQ(Narrow(uri.FullText()), c.fullText);
  EXPECT_EQ(Narrow(uri.FileName()), c.fileName);
  EXPECT_EQ(Narrow(uri.Folder()), c.folder);
  EXPECT_EQ(Narrow(uri.ZipEntryName()), c.entry);
  EXPECT_EQ(Narrow(uri.ZipFolderName()), c.zipFolder);
  EXPECT_EQ(uri.Mode(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Rows, CWpxUriTest, ::testing::ValuesIn(kUriCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The first Assign fills the file name and folder, and the second text has neither. A field left
// over from the first call would therefore show up in the empty checks.
TEST(CWpxUriAssignTest, ReplacesEveryField) {
  CWpxUri uri;
  EXPECT_EQ(uri.Mode(), CWpxUri::kEmpty);
  uri.Assign(u"/word/document.xml", CWpxUri::kPartName);
  uri.Assign(u"example.com", CWpxUri::kExternal);
  EXPECT_EQ(Narrow(uri.FullText()), "http://example.com");
  EXPECT_TRUE(uri.FileName().empty());
  EXPECT_TRUE(uri.Folder().empty());
  EXPECT_EQ(uri.Mode(), CWpxUri::kExternal);
}

}  // namespace
}  // namespace ql

// UriTest.cpp - splitting and normalising paths and URIs, resolution, percent-decoding
// and dot segments.
#include "frame/Uri.h"

#include <gtest/gtest.h>

namespace {

using ql::UriParts;

// The parser rewrites text while it normalises, which is why it comes by reference. The offsets
// returned refer to the rewritten text and are meaningless for the original. flags is a local
// copy, passed on by address.
UriParts Parse(std::u16string& text, std::uint32_t flags = 0) {
  UriParts p;
  ql::ParseUriOrPath(text, &p, &flags);
  return p;
}

struct NormaliseCase {
  const char* name;
  std::u16string in;
  std::uint32_t flags;
  std::u16string out;
  // As the rows show, kind is 1 for a drive path, 2 for a server path, 3 for a scheme, 4 for a
  // relative path and 0 for text left unclassified. fileForm is 1 for a file URI with a drive, 2
  // for one with a server, otherwise 0.
  std::uint32_t kind, fileForm;
};

const NormaliseCase kNormaliseCases[] = {
    {"DriveColonOnly", u"C:", 0, u"C:/", 1, 0},
    {"DriveWithoutSeparator", u"C:foo", 0, u"C:/foo", 1, 0},
    {"DriveBackslashes", u"C:\\a\\b.png", 0, u"C:/a/b.png", 1, 0},
    {"Unc", u"\\\\server\\share\\x", 0, u"//server/share/x", 2, 0},
    {"UncThreeBackslashes", u"\\\\\\x", 0, u"\\\\\\x", 0, 0},
    {"UncQuestionMark", u"\\\\?\\C:\\x", 0, u"\\\\?\\C:\\x", 0, 0},
    {"FileLocalhost", u"file://localhost/C:/x", 0, u"file:///C:/x", 3, 1},
    {"FileServer", u"file://server/share", 0, u"file://///server/share", 3, 2},
    {"FileDriveBar", u"file:/c|/x", 0, u"file:///c:/x", 3, 1},
    {"FileBackslashes", u"file:\\\\\\C:\\a\\b", 0, u"file:///C:/a/b", 3, 1},
    {"FileDriveWithoutSeparator", u"file:///C:x", 0, u"file:///C:/x", 3, 1},
    {"FileDriveColonEnds", u"file:///C:", 0, u"file:///C:/", 3, 1},
    {"HashAtEndRemoved", u"a/b#", 0, u"a/b", 4, 0},
    {"QuestionAtEndRemoved", u"ab://h/p?", 0, u"ab://h/p", 3, 0},
    {"RelativeBackslashes", u"..\\img\\a.png", 0, u"../img/a.png", 4, 0},
    {"SchemeKeepsBackslashes", u"http://h/a\\b", 0, u"http://h/a\\b", 3, 0},
    {"DropQueryAndFragment", u"ab://h/p?q#f", 16, u"ab://h/p", 3, 0},
    {"BaseDropsLastSegment", u"C:\\docs\\report.docx", 1, u"C:/docs/", 1, 0},
    {"BaseKeepsLastSegment", u"C:\\docs\\sub", 3, u"C:/docs/sub/", 1, 0},
    {"BaseDirectoryUnchanged", u"ab://h/a/c/", 1, u"ab://h/a/c/", 3, 0},
    {"BaseHostOnlyGetsRoot", u"http://host", 1, u"http://host/", 3, 0},
    {"BaseServerOnlyGetsRoot", u"\\\\server", 1, u"//server/", 2, 0},
    {"BaseRelativeIsUnclassified", u"a\\b", 1, u"a\\b", 0, 0},
    {"BaseDropsQuery", u"ab://h/a/b?q", 1, u"ab://h/a/", 3, 0},
    {"Empty", u"", 0, u"", 0, 0},
};

class NormaliseTest : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseTest, TextAndKind) {
  const NormaliseCase& c = GetParam();
  std::u16string text = c.in;
  const UriParts p = Parse(text, c.flags);
  EXPECT_EQ(text, c.out);
  EXPECT_EQ(p.kind, c.kind);
  EXPECT_EQ(p.fileForm, c.fileForm);
  // The reported length must be that of the rewritten text; "C:" grows from 2 to 3 units.
  EXPECT_EQ(p.length, text.size());
}

INSTANTIATE_TEST_SUITE_P(Rows, NormaliseTest, ::testing::ValuesIn(kNormaliseCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(UriPartsTest, FragmentPositions) {
  // Counted from 0, the host is at 5, "p" at 7, "#" at 8 and "f" at 9. The fragment starts after
  // its "#", and the path start and length leave out the leading slash. authority is 4, the slash
  // before the host, while authorityLength counts the host alone.
  std::u16string text = u"ab://h/p#f";
  const UriParts p = Parse(text);
  EXPECT_EQ(p.kind, 3u);
  EXPECT_EQ(p.pathEnd, 8u);
  EXPECT_EQ(p.fragmentStart, 9u);
  EXPECT_EQ(p.fragmentLength, 1u);
  EXPECT_EQ(p.authority, 4u);
  EXPECT_EQ(p.authorityLength, 1u);
  EXPECT_EQ(p.pathStart, 7u);
  EXPECT_EQ(p.pathLength, 1u);
  EXPECT_EQ(p.schemeLength, 2u);
  // The value for a scheme that is not among the known ones.
  EXPECT_EQ(p.schemeIndex, 0xFFFFFFFFu);
}

TEST(UriPartsTest, QueryEndsThePath) {
  // The path ends at the "?" at 10, and query and fragment start one past their marks, at 11 and
  // 13. The upper-case scheme still gets the index of http.
  std::u16string text = u"HTTP://h/p?q#f";
  const UriParts p = Parse(text);
  EXPECT_EQ(p.schemeIndex, 1u);
  EXPECT_EQ(p.pathEnd, 10u);
  EXPECT_EQ(p.queryStart, 11u);
  EXPECT_EQ(p.queryLength, 1u);
  EXPECT_EQ(p.fragmentStart, 13u);
  EXPECT_EQ(p.pathLength, 1u);
}

TEST(UriPartsTest, UserinfoAndPort) {
  std::u16string text = u"ab://u@h:8080/p";
  const UriParts p = Parse(text);
  EXPECT_EQ(p.authority, 4u);
  EXPECT_EQ(p.authorityLength, 8u);
  // Index 7 is the host, just past the "@". The port length of 5 includes the colon before 8080.
  EXPECT_EQ(p.userinfoEnd, 7u);
  EXPECT_EQ(p.portLength, 5u);
  EXPECT_EQ(p.port, 8080u);
}

TEST(UriPartsTest, Ipv6HostIsNotAPort) {
  // The colons inside the brackets belong to the address and must not be taken for the start of a
  // port.
  std::u16string text = u"https://[::1]/x";
  const UriParts p = Parse(text);
  EXPECT_EQ(p.schemeIndex, 2u);
  EXPECT_EQ(p.portLength, 0u);
}

// For this reason the other tests use the two-letter scheme "ab".
TEST(UriPartsTest, OneLetterBeforeAColonIsADrive) {
  std::u16string text = u"s://h/p";
  EXPECT_EQ(Parse(text).kind, 1u);
}

TEST(UriPartsTest, SchemesAndFlags) {
  std::u16string text = u"mailto:a@b";
  UriParts p = Parse(text);
  EXPECT_EQ(p.kind, 3u);
  EXPECT_EQ(p.flags & ql::kUriFlagOpaque, ql::kUriFlagOpaque);
  // Assigned again because the previous parse may have rewritten it.
  text = u"mailto:a@b";
  p = Parse(text, ql::kUriBaseMode);
  EXPECT_EQ(p.flags & ql::kUriFlagOpaque, 0u);
  text = u"file:///C:/a%20b%zz\u00E9 ";
  p = Parse(text);
  EXPECT_EQ(p.schemeIndex, 0u);
  // The opaque bit is masked out, so this check does not depend on it. "%20" is a good escape,
  // "%zz" a bad one, U+00E9 is the non-ASCII unit, and the trailing space counts as a control.
  EXPECT_EQ(p.flags & ~ql::kUriFlagOpaque,
            ql::kUriFlagFile | ql::kUriFlagEscape | ql::kUriFlagBadEscape | ql::kUriFlagNonAscii | ql::kUriFlagControl);
  text = u"a/b";
  p = Parse(text, ql::kUriDropQuery);
  EXPECT_EQ(p.flags, ql::kUriFlagFragmentApart);
}

TEST(UriPartsTest, DrivePathParts) {
  std::u16string text = u"c:\\x";
  const UriParts p = Parse(text);
  // The drive letter is reported in the scheme fields, with length 1.
  EXPECT_EQ(p.schemePresent, 1u);
  EXPECT_EQ(p.schemeLength, 1u);
  EXPECT_EQ(p.pathStart, 3u);
  EXPECT_EQ(p.pathLength, 1u);
}

TEST(UriPartsTest, CopyCopiesEveryField) {
  std::u16string text = u"ab://u@h:80/p?q#f";
  const UriParts p = Parse(text);
  UriParts q;
  EXPECT_EQ(UriParts::Copy(&q, &p), &q);
  EXPECT_EQ(q.port, 80u);
  EXPECT_EQ(q.fragmentStart, p.fragmentStart);
}

struct ResolveCase {
  const char* name;
  std::u16string reference;
  std::u16string base;       // parsed as a base directory (flags 1); empty for none
  std::u16string directory;  // likewise
  // 64 asks for percent-decoding of a result that stays a URI.
  std::uint32_t flags;
  std::u16string result;
};

// A reference is joined to the base directory and then loses its dot segments: "../b" on /a/c/ is
// /a/c/../b, so /a/b. Results that name a local or server file come back as native paths with
// backslashes, and "%20" is decoded there even without flag 64. A directory takes over just the
// last segment, so C:\x\a.png becomes D:\pics\a.png, and an http URI without a path becomes the
// directory itself. An opaque URI is not moved, and an unclassified or empty reference gives empty
// text.
const ResolveCase kResolveCases[] = {
    {"DriveColonOnly", u"C:", u"", u"", 0, u"C:\\"},
    {"DriveWithoutSeparator", u"C:foo", u"", u"", 0, u"C:\\foo"},
    {"FileLocalhost", u"file://localhost/C:/x", u"", u"", 0, u"C:\\x"},
    {"FileServer", u"file://server/share", u"", u"", 0, u"\\\\server\\share"},
    {"DotDotAgainstUriBase", u"../b", u"ab://h/a/c/", u"", 0, u"ab://h/a/b"},
    {"QueryAndFragmentKept", u"x?y#z", u"ab://h/d/", u"", 0, u"ab://h/d/x?y#z"},
    {"AbsolutePath", u"/abs/./x", u"ab://h/d/", u"", 0, u"ab://h/abs/x"},
    {"NetworkPath", u"//other/x", u"ab://h/d/", u"", 0, u"ab://other/x"},
    {"FragmentOnly", u"#top", u"ab://h/d/", u"", 0, u"ab://h/d/#top"},
    {"AgainstDriveBase", u"img\\a.png", u"C:\\docs\\report.docx", u"", 0, u"C:\\docs\\img\\a.png"},
    {"UpAgainstDriveBase", u"..\\x.png", u"C:\\docs\\report.docx", u"", 0, u"C:\\x.png"},
    {"AgainstUncBase", u"b\\c", u"\\\\server\\share\\doc.docx", u"", 0, u"\\\\server\\share\\b\\c"},
    {"AgainstFileBase", u"a%20b.png", u"file:///C:/docs/x.docx", u"", 0, u"C:\\docs\\a b.png"},
    {"AgainstFileUncBase", u"a.png", u"file://server/share/x.docx", u"", 0, u"\\\\server\\share\\a.png"},
    {"RelativeWithoutBase", u"a/b", u"", u"", 0, u"a\\b"},
    {"AbsoluteUriUnchanged", u"http://h/a%20b", u"C:\\docs\\", u"", 0, u"http://h/a%20b"},
    {"DecodeFlag", u"http://h/a%20b", u"", u"", 64, u"http://h/a b"},
    {"DecodeFlagUtf8", u"http://h/caf%C3%A9", u"", u"", 64, u"http://h/caf\u00E9"},
    {"MovedIntoDirectory", u"C:\\x\\a.png", u"", u"D:\\pics\\", 0, u"D:\\pics\\a.png"},
    {"DirectoryTakesPathless", u"http://h", u"", u"D:\\pics\\", 0, u"D:\\pics\\"},
    {"OpaqueNotMoved", u"mailto:a@b", u"", u"D:\\pics\\", 0, u"mailto:a@b"},
    {"Unclassified", u"\\\\\\x", u"ab://h/", u"", 0, u""},
    {"Empty", u"", u"ab://h/", u"", 0, u""},
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveTest, Resolves) {
  const ResolveCase& c = GetParam();
  std::u16string base = c.base, directory = c.directory;
  UriParts baseParts, directoryParts;
  // An empty base is not parsed; default-constructed parts then stand for "none". Parsing rewrites
  // base, so the string and its parts have to be passed on together.
  if (!base.empty()) baseParts = Parse(base, ql::kUriBaseMode);
  if (!directory.empty()) directoryParts = Parse(directory, ql::kUriBaseMode);
  std::u16string ref = c.reference;
  const std::uint32_t flags = c.flags;
  EXPECT_EQ(ql::ResolveUri(ref, base, baseParts, directory, directoryParts, &flags), c.result.size());
  EXPECT_EQ(ref, c.result);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResolveTest, ::testing::ValuesIn(kResolveCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Shared by the dot-segment and the percent-decoding tables.
struct TextCase {
  const char* name;
  std::u16string in, out;
};

// A ".." cancels the nearest ordinary segment before it: in /a/b/c/../../d the first removes c,
// the second b, leaving /a/d. One with nothing left to cancel is kept, so /a/../../b gives /../b.
// The first segment of a relative path is not cancelled either, so a/../b stays as it is, and once
// that point is reached the later c/.. in StopsAtTheFirstSegment stays too.
const TextCase kDotCases[] = {
    {"SingleDot", u"/a/./b", u"/a/b"},
    {"SingleDotRun", u"/a/././b", u"/a/b"},
    {"TrailingSingleDot", u"/a/.", u"/a/"},
    {"DoubleDot", u"/a/b/../c", u"/a/c"},
    {"TwoDoubleDots", u"/a/b/c/../../d", u"/a/d"},
    {"TrailingDoubleDot", u"/a/b/..", u"/a/"},
    {"RelativeFirstSegmentStays", u"a/../b", u"a/../b"},
    {"StopsAtTheFirstSegment", u"a/b/../../c/../d", u"a/../c/../d"},
    {"AboveTheRoot", u"/a/../../b", u"/../b"},
    {"DoubleDotSegmentsStay", u"/../../a", u"/../../a"},
    {"LaterPairStillGoes", u"/x/../../y/z/../w", u"/../y/w"},
    {"DotThenDoubleDot", u"/a/./../b", u"/b"},
    {"ShortTrailingDoubleDot", u"/..", u"/.."},
    {"RelativeTrailingDoubleDot", u"a/..", u"a/.."},
    {"TrailingDoubleDotAfterDoubleDot", u"/../..", u"/../.."},
    {"DotsInNames", u"/a.b/..c/d..", u"/a.b/..c/d.."},
    {"Empty", u"", u""},
};

class RemoveDotSegmentsTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(RemoveDotSegmentsTest, Removes) {
  const TextCase& c = GetParam();
  std::u16string s = c.in;
  ql::RemoveDotSegments(s);
  EXPECT_EQ(s, c.out);
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoveDotSegmentsTest, ::testing::ValuesIn(kDotCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The 20000 names and 20000 ".." segments cancel in pairs, the innermost first. Rescanning from
// the start or moving the tail after each pair would make the cost quadratic and the test very
// slow. The parameterised suite carries the prefix "Rows/", so this plain test can use the same
// name.
TEST(RemoveDotSegmentsTest, LongHostilePathIsLinear) {
  std::u16string s;
  for (int i = 0; i < 20000; ++i) s += u"/a";
  for (int i = 0; i < 20000; ++i) s += u"/..";
  s += u"/x";
  ql::RemoveDotSegments(s);
  EXPECT_EQ(s, u"/x");
}

// Decoded bytes become one character only if they form valid UTF-8; otherwise each byte becomes
// the unit of the same value. C3 A9 is U+00E9, but C3 28 lacks a continuation byte and gives
// U+00C3 and "(". C0 AF is an overlong slash and ED A0 80 a surrogate, so both stay bytes. Text
// between two escapes separates them, and a malformed escape is copied unchanged. Four-byte
// sequences give a surrogate pair.
const TextCase kDecodeCases[] = {
    {"Space", u"a%20b", u"a b"},
    {"PercentAtEnd", u"100%", u"100%"},
    {"OneDigit", u"%4", u"%4"},
    {"NotHex", u"%zz%4g", u"%zz%4g"},
    {"Utf8TwoBytes", u"%C3%A9", u"\u00E9"},
    {"Utf8LowerCaseHex", u"caf%c3%a9", u"caf\u00E9"},
    {"Utf8FourBytes", u"%F0%9F%98%80", u"\xD83D\xDE00"},
    {"EightBitByte", u"%E9", u"\u00E9"},
    {"EightBitThenUtf8", u"%E9%C3%A9", u"\u00E9\u00E9"},
    {"TruncatedSequence", u"%C3", u"\u00C3"},
    {"BrokenSequence", u"%C3%28", u"\u00C3("},
    {"OverlongIsBytes", u"%C0%AF", u"\u00C0\u00AF"},
    {"EncodedSurrogateIsBytes", u"%ED%A0%80", u"\u00ED\u00A0\u0080"},
    {"SequenceSplitByText", u"%C3x%A9", u"\u00C3x\u00A9"},
    {"Ascii", u"%41%2F", u"A/"},
};

class PercentDecodeTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PercentDecodeTest, Decodes) {
  const TextCase& c = GetParam();
  std::u16string s = c.in;
  ql::PercentDecode(s);
  EXPECT_EQ(s, c.out);
}

INSTANTIATE_TEST_SUITE_P(Rows, PercentDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PercentDecodeTest, LongRunOfEscapes) {
  // The single byte in front puts the two-byte sequences at odd offsets among the 201 decoded
  // bytes, so code that worked in blocks of even size would cut one in half.
  std::u16string s = u"%41";
  std::u16string expected = u"A";
  for (int i = 0; i < 100; ++i) {
    s += u"%C3%A9";
    expected += u"\u00E9";
  }
  ql::PercentDecode(s);
  EXPECT_EQ(s, expected);
}

}  // namespace

// ContentTypesTest.cpp - reading "[Content_Types].xml", the part lookups and the picture
// type tables.
#include "package/ContentTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "import/core/CWpxImporter.h"
#include "support/CodeOf.h"
#include "support/ZipWriter.h"

namespace ql {
namespace {

// Narrows unit by unit, so the keys and type texts compared through it have to be ASCII.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

// An importer over a package whose "[Content_Types].xml" holds `types` inside Types.
struct TypesPackage {
  // Writes the package in memory and opens it directly in the importer's m_zip, without going
  // through OpenInput. The namespace is the default one on the root, so unprefixed entries in
  // `types` inherit it. Another `root` gives a well-formed part with the wrong top element.
  explicit TypesPackage(const std::string& types, const char* root = "Types") {
    test::ZipWriter w;
    w.Add("[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + std::string(root) +
              " xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" + types + "</" + root + ">");
    w.Add("word/document.xml", "<w:document/>");
    bytes = w.Build();
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    EXPECT_TRUE(importer.m_zip.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  }
  // The archive is opened on this buffer's address. Declared before the importer, the buffer is
  // destroyed after it.
  test::Bytes bytes;
  CWpxImporter importer;
};

using Entries = std::vector<std::pair<std::string, std::int32_t>>;

// Copies the entries into plain pairs in list order, so a comparison checks the order and the
// number of entries as well as their contents.
Entries Listed(const std::vector<ContentTypeEntry>& list) {
  Entries out;
  for (const ContentTypeEntry& e : list) out.emplace_back(Narrow(e.key), e.contentType);
  return out;
}

// The expected lists pair a key with a content type number, the same number that ContentTypeText
// takes: 63 is "image/png".
struct ReadCase {
  const char* name;
  std::string types;
  Entries defaults;
  Entries overrides;
};

// Defaults and overrides treat duplicates differently. Extensions are lower-cased before they are
// compared, so "XML" repeats "xml" and the first type, 42, stays. Two overrides of "/a.xml" are
// both kept, 42 and then 83. An entry whose type text is not known is dropped, and that match
// respects case: "IMAGE/JPEG" adds nothing.
const ReadCase kReadCases[] = {
    {"ExtensionLowerCased", R"(<Default Extension="PNG" ContentType="image/png"/>)", {{"png", 63}}, {}},
    {"AliasNormalised", R"(<Default Extension="jpg" ContentType="image/jpg"/>)", {{"jpg", 57}}, {}},
    {"TypeTextIsCaseSensitive", R"(<Default Extension="jpeg" ContentType="IMAGE/JPEG"/>)", {}, {}},
    {"FirstDefaultOfAnExtensionCounts",
     R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="XML" ContentType="text/xml"/>)",
     {{"xml", 42}},
     {}},
    {"DefaultWithoutExtension", R"(<Default Extension="" ContentType="application/xml"/>)", {}, {}},
    {"DefaultWithUnknownType", R"(<Default Extension="bin" ContentType="application/x-nothing"/>)", {}, {}},
    {"OverrideKeptAsWritten",
     R"(<Override PartName="word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)",
     {},
     {{"word/document.xml", 24}}},
    {"RepeatedOverridesAllKept",
     R"(<Override PartName="/a.xml" ContentType="application/xml"/><Override PartName="/a.xml" ContentType="text/xml"/>)",
     {},
     {{"/a.xml", 42}, {"/a.xml", 83}}},
    {"OverrideWithoutPartName", R"(<Override ContentType="application/xml"/>)", {}, {}},
    {"OverrideWithoutType", R"(<Override PartName="/a.xml"/>)", {}, {}},
    {"OtherElementsAndNamespacesIgnored",
     R"(<Other Extension="a" ContentType="application/xml"/><x:Default xmlns:x="urn:x" Extension="b" ContentType="application/xml"/>)",
     {},
     {}},
    {"NestedEntriesNotRead",
     R"(<Default Extension="a" ContentType="application/xml"><Default Extension="b" ContentType="application/xml"/></Default>)",
     {{"a", 42}},
     {}},
};

class ReadContentTypesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadContentTypesTest, FillsTheDefaultAndOverrideLists) {
  const ReadCase& c = GetParam();
  TypesPackage p(c.types);
  ReadContentTypes(p.importer);
  EXPECT_EQ(Listed(p.importer.m_defaultTypes), c.defaults);
  EXPECT_EQ(Listed(p.importer.m_overrideTypes), c.overrides);
  // The part walk must be idle again after reading, because a walk still marked busy makes the
  // next ReadContentTypes fail with kInternalError.
  EXPECT_EQ(p.importer.m_partWalk.partKind, kPartIdle);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadContentTypesTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The Default entry inside is a valid one, so the empty lists can be put down to the root name
// alone.
TEST(ReadContentTypesFailureTest, OtherRootLeavesBothListsEmpty) {
  TypesPackage p(R"(<Default Extension="xml" ContentType="application/xml"/>)", "NotTypes");
  ReadContentTypes(p.importer);
  EXPECT_TRUE(p.importer.m_defaultTypes.empty());
  EXPECT_TRUE(p.importer.m_overrideTypes.empty());
}

// An importer with no opened package fails with kBadInput. The second half uses a readable
// package, so its kInternalError comes from the walk being marked as busy with another part.
TEST(ReadContentTypesFailureTest, MissingPartIsBadInputAndBusyWalkInternal) {
  CWpxImporter noPackage;
  EXPECT_EQ(test::CodeOf([&] { ReadContentTypes(noPackage); }), kBadInput);
  TypesPackage p("");
  p.importer.m_partWalk.partKind = kPartStyles;
  EXPECT_EQ(test::CodeOf([&] { ReadContentTypes(p.importer); }), kInternalError);
}

// The expected value is a content type number, -1 when neither list has a match, or -2 for an
// empty part name.
struct PartCase {
  const char* name;
  std::u16string partName;
  std::int32_t expected;
};

// An override stored without its slash matches just that spelling: "word/styles.xml" gives 34,
// while "/word/styles.xml" misses it and falls back to the xml default, 42. The other way round
// works, as "word/document.xml" finds the override stored as "/word/document.xml". The extension
// search stops at a slash or a backslash, so "/a.png\c" has no extension.
const PartCase kPartCases[] = {
    {"Empty", u"", -2},
    {"OverrideFirst", u"/word/document.xml", 24},
    {"OverrideWithoutSlashFoundByThatName", u"word/styles.xml", 34},
    {"StoredNameKeepsItsMissingSlash", u"/word/styles.xml", 42},
    {"UnrootedNameFindsRootedOverride", u"word/document.xml", 24},
    {"DefaultByExtensionAnyCase", u"/word/media/Image1.PNG", 63},
    {"NoExtension", u"/word/media", -1},
    {"DotInFolderIsNoExtension", u"/a.b/c", -1},
    {"BackslashEndsTheScan", u"/a.png\\c", -1},
    {"EndsWithDot", u"/word/x.", -1},
    {"LeadingDotIsFound", u".rels", 41},
    {"ExtensionWithoutDefault", u"/word/x.bin", -1},
};

class ContentTypeOfPartTest : public ::testing::TestWithParam<PartCase> {};

// The xml default would also fit both overridden parts, so getting 24 or 34 shows that overrides
// are looked up before defaults.
TEST_P(ContentTypeOfPartTest, OverrideThenDefault) {
  TypesPackage p(
      R"(<Default Extension="png" ContentType="image/png"/>)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
      R"(<Override PartName="word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)");
  ReadContentTypes(p.importer);
  EXPECT_EQ(ContentTypeOfPart(p.importer, GetParam().partName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ContentTypeOfPartTest, ::testing::ValuesIn(kPartCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The return value alone does not tell whether `out` can be read. A match points at the entry, an
// extension that is not listed leaves `out` one past the last entry, and a name without an
// extension leaves it as it was.
TEST(FindDefaultByExtensionTest, OutIsTheEntryTheEndOrUntouched) {
  CWpxImporter importer;
  importer.m_defaultTypes = {{u"png", 63}, {u"xml", 42}};
  const ContentTypeEntry* out = nullptr;
  EXPECT_TRUE(FindDefaultByExtension(importer, u"/a.XML", &out));
  EXPECT_EQ(out, &importer.m_defaultTypes[1]);
  EXPECT_FALSE(FindDefaultByExtension(importer, u"/a.gif", &out));
  // With two entries in the list this is the end position, which must not be dereferenced.
  EXPECT_EQ(out, importer.m_defaultTypes.data() + 2);
  out = nullptr;
  EXPECT_FALSE(FindDefaultByExtension(importer, u"/media", &out));
  EXPECT_FALSE(FindDefaultByExtension(importer, u"", &out));
  EXPECT_EQ(out, nullptr);
  // With no matching override the answer is -2 here, whereas ContentTypeOfPart reports a part
  // without any type as -1.
  EXPECT_EQ(FindOverrideContentType(importer, u"/a.xml"), -2);
}

struct ImageCase {
  const char* name;
  const char16_t* extension;
  std::int32_t type;
  const char* canonical;
};

// Matching ignores case and needs the whole extension, so neither "jp" nor "pngx" is taken for a
// picture. An unknown extension still comes back lower-cased, as "PCT" becomes "pct" with type -1.
// A null extension behaves like an empty one.
const ImageCase kImageCases[] = {
    {"JpegInCapitals", u"JPEG", 57, "jpg"}, {"Jpg", u"jpg", 57, "jpg"},  {"Hei", u"hei", 51, "heic"},
    {"Jxr", u"jxr", 72, "wdp"},             {"Tiff", u"TIFF", 67, "tif"}, {"Wmf", u"wmf", 80, "wmf"},
    {"Bmp", u"bmp", 75, "bmp"},             {"Pct", u"PCT", -1, "pct"},   {"Empty", u"", -1, ""},
    {"Null", nullptr, -1, ""},              {"Prefix", u"jp", -1, "jp"},  {"Longer", u"pngx", -1, "pngx"},
};

class ImageTypeFromExtensionTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ImageTypeFromExtensionTest, TypeAndCanonicalExtension) {
  const ImageCase& c = GetParam();
  // The old text proves that the output is overwritten in the rows without a type too, including
  // the empty and null ones.
  std::u16string canonical = u"stale";
  EXPECT_EQ(ImageTypeFromExtension(c.extension, &canonical), c.type);
  EXPECT_EQ(Narrow(canonical), c.canonical);
}

INSTANTIATE_TEST_SUITE_P(Rows, ImageTypeFromExtensionTest, ::testing::ValuesIn(kImageCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Canonical numbers map to themselves, so normalising twice changes nothing: 58 gives 57, and 57
// stays 57. Numbers outside the table, such as -1 and 84, pass through unchanged.
TEST(NormalizeImageContentTypeTest, AliasesMapToTheirCanonicalType) {
  const std::pair<std::int32_t, std::int32_t> aliases[] = {
      {43, 63}, {79, 63}, {44, 51}, {45, 51}, {46, 51}, {52, 51}, {53, 51}, {54, 51}, {47, 75}, {78, 75},
      {49, 76}, {55, 77}, {70, 77}, {56, 57}, {58, 57}, {62, 57}, {59, 61}, {66, 67}, {69, 71}, {74, 80}};
  for (const auto& [alias, canonical] : aliases) EXPECT_EQ(NormalizeImageContentType(alias), canonical) << alias;
  for (const std::int32_t same : {-1, -2, 0, 24, 51, 57, 63, 68, 83, 84})
    EXPECT_EQ(NormalizeImageContentType(same), same) << same;
}

// Searching by text separates two failures: an empty text gives -2 and an unknown one gives -1.
// The lookup by number answers with an empty text outside its range, where 84 is the first number
// too high.
TEST(ContentTypeTextTest, RowsAndOutOfRange) {
  EXPECT_EQ(Narrow(ContentTypeText(63)), "image/png");
  EXPECT_EQ(FindContentType(u"image/png"), 63);
  EXPECT_EQ(FindContentType(u""), -2);
  EXPECT_EQ(FindContentType(u"image/pn"), -1);
  EXPECT_TRUE(ContentTypeText(-1).empty());
  EXPECT_TRUE(ContentTypeText(84).empty());
}

}  // namespace
}  // namespace ql

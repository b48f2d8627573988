// RelationshipsTest.cpp - the relationships readers and their drop rules, the id lookup,
// target resolution and the known-part table.
#include "package/Relationships.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "import/core/CWpxImporter.h"
#include "package/ContentTypes.h"
#include "support/CodeOf.h"
#include "support/CorpusManifest.h"
#include "support/ZipWriter.h"

namespace ql {
namespace {

// Builds small packages in memory from XML snippets, runs the relationship readers on them and
// compares the records and known-part slots left in the importer. The order of calls matters:
// content types are read first, then the package relationships, then the known parts are resolved,
// which also reads the main document's own relationships. Results are narrowed to plain strings
// for comparison, and types are checked as row numbers of the package tables. A last test runs the
// same sequence over a corpus of real files.
constexpr char kTransitional[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr char kStrict[] = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
constexpr char kMainType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
constexpr char kStylesType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";

// Each 16-bit unit is cut to a char, so the result is faithful for ASCII only, which is what the
// tests here use.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

std::string RelsXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
         body + "</Relationships>";
}

// Values go in unescaped, so they must already be valid attribute text. The extra text follows the
// target's closing quote directly and therefore has to begin with a space.
std::string Rel(const std::string& id, const std::string& type, const std::string& target,
                const std::string& extra = "") {
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"" + extra + "/>";
}

std::string TypesXml(const std::string& body) {
  return "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">" + body + "</Types>";
}

std::string Override(const std::string& name, const std::string& type) {
  return "<Override PartName=\"" + name + "\" ContentType=\"" + type + "\"/>";
}

// An importer over a package of the given entries, with its content types read.
struct Package {
  // The map hands over its entries sorted by name, so the order in which a test lists them does
  // not reach the archive.
  explicit Package(const std::map<std::string, std::string>& entries) {
    test::ZipWriter w;
    for (const auto& [name, content] : entries) w.Add(name, content);
    bytes = w.Build();
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(importer.m_zip.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    // A package without this entry skips the step, which lets the relationship readers be tested
    // without content types.
    if (entries.count("[Content_Types].xml")) ReadContentTypes(importer);
  }
  std::string Slot(std::uint32_t slot) const { return Narrow(importer.m_knownParts[slot].partName); }
  std::int32_t SlotType(std::uint32_t slot) const { return importer.m_knownParts[slot].contentType; }
  // Declared before the importer so that it is destroyed after it: the archive was opened on this
  // buffer.
  test::Bytes bytes;
  CWpxImporter importer;
};

// A relationship in comparable form, with narrow strings and the raw type and mode numbers, so
// that a whole list can be checked with one EXPECT_EQ.
struct Read {
  std::string id, target;
  std::int32_t type, mode;
  bool operator==(const Read&) const = default;
};

// The test framework finds this operator by argument lookup and uses it to print records legibly
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Read& r) {
  return os << "{" << r.id << ", " << r.target << ", " << r.type << ", " << r.mode << "}";
}

std::vector<Read> Listed(const std::vector<Relationship>& list) {
  std::vector<Read> out;
  for (const Relationship& r : list) out.push_back({Narrow(r.id), Narrow(r.target), r.type, r.targetMode});
  return out;
}

// One relationships body and the records that must survive it, in document order; an empty list
// means that everything was dropped.
struct DropCase {
  const char* name;
  std::string body;
  std::vector<Read> expected;
};

// Must stand above the case table: objects in one source file are initialized from top to bottom,
// and the rows build their strings from this one.
const std::string kImage = std::string(kTransitional) + "image";

// 112 is the table row of the transitional image type. The mode is 1 for Internal or no attribute,
// 0 for External and -1 for any other spelling, such as lower-case "external". Only "NULL" and
// "null" empty a target; "Null" is kept as text.
const DropCase kDropCases[] = {
    {"KeptWithDefaults", Rel("rId1", kImage, "media/image1.png"), {{"rId1", "media/image1.png", 112, 1}}},
    {"BackslashesBecomeSlashes", Rel("rId1", kImage, "media\\image1.png"), {{"rId1", "media/image1.png", 112, 1}}},
    {"NullTargetsBecomeEmpty",
     Rel("a", kImage, "NULL") + Rel("b", kImage, "null") + Rel("c", kImage, "Null"),
     {{"a", "", 112, 1}, {"b", "", 112, 1}, {"c", "Null", 112, 1}}},
    {"ExternalAndInternal",
     Rel("a", kImage, "http://x/", " TargetMode=\"External\"") + Rel("b", kImage, "x", " TargetMode=\"Internal\""),
     {{"a", "http://x/", 112, 0}, {"b", "x", 112, 1}}},
    {"OtherModeIsMinusOne", Rel("a", kImage, "x", " TargetMode=\"external\""), {{"a", "x", 112, -1}}},
    {"WithoutIdDropped", "<Relationship Type=\"" + kImage + "\" Target=\"x\"/>", {}},
    {"EmptyIdDropped", Rel("", kImage, "x"), {}},
    {"UnknownTypeDropped", Rel("a", "http://example.com/image", "x"), {}},
    {"TypeIsCaseSensitive", Rel("a", std::string(kTransitional) + "Image", "x"), {}},
    {"WithoutTargetKept", "<Relationship Id=\"a\" Type=\"" + kImage + "\"/>", {{"a", "", 112, 1}}},
    {"RepeatedIdsKept", Rel("a", kImage, "x") + Rel("a", kImage, "y"), {{"a", "x", 112, 1}, {"a", "y", 112, 1}}},
    {"OtherNamespaceIgnored",
     "<r:Relationship xmlns:r=\"urn:r\" Id=\"a\" Type=\"" + kImage + "\" Target=\"x\"/>",
     {}},
};

class RelationshipDropTest : public ::testing::TestWithParam<DropCase> {};

// The same body is stored as the package's relationships and as those of one part, so both readers
// face identical input and must apply the same rules.
TEST_P(RelationshipDropTest, PackageAndPartReadersKeepTheSameRecords) {
  const DropCase& c = GetParam();
  Package p({{"_rels/.rels", RelsXml(c.body)}, {"word/_rels/document.xml.rels", RelsXml(c.body)}});
  ReadPackageRelationships(p.importer);
  EXPECT_EQ(Listed(p.importer.m_packageRelationships), c.expected);
  // The part name is split at its last slash: "/word/document.xml" leads to the entry
  // "word/_rels/document.xml.rels", and "/word/" stays behind as the folder for resolving targets.
  ReadPartRelationships(p.importer, u"/word/document.xml", 2);
  EXPECT_EQ(Listed(p.importer.m_partRelationships), c.expected);
  EXPECT_EQ(p.importer.m_ownerKind, 2u);
  EXPECT_EQ(Narrow(p.importer.m_partFolder), "/word/");
  EXPECT_EQ(Narrow(p.importer.m_partName), "/word/document.xml");
}

INSTANTIATE_TEST_SUITE_P(Rows, RelationshipDropTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ReadPartRelationshipsTest, ListEmptiedAndMissingPartIsNoError) {
  Package p({{"word/_rels/document.xml.rels", RelsXml(Rel("rId1", kImage, "a.png"))},
             {"_rels/top.xml.rels", RelsXml(Rel("rId2", kImage, "b.png"))}});
  ReadPartRelationships(p.importer, u"/word/document.xml", 0);
  ASSERT_EQ(p.importer.m_partRelationships.size(), 1u);
  // The header has no relationships entry. The record of the previous call must still disappear,
  // and the folder must still be set, since resolving targets depends on it.
  ReadPartRelationships(p.importer, u"/word/header1.xml", 2);
  EXPECT_TRUE(p.importer.m_partRelationships.empty());
  EXPECT_EQ(Narrow(p.importer.m_partFolder), "/word/");
  ReadPartRelationships(p.importer, u"top.xml", 0);  // no folder: the package root's _rels
  EXPECT_TRUE(p.importer.m_partFolder.empty());
  ASSERT_EQ(p.importer.m_partRelationships.size(), 1u);
  EXPECT_EQ(Narrow(p.importer.m_partRelationships[0].id), "rId2");
}

// Namespace and child element are right and only the root's local name is wrong, so the empty list
// can come only from the root check.
TEST(ReadPartRelationshipsTest, OnlyARelationshipsRootIsRead) {
  Package p({{"_rels/.rels", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                                 Rel("a", kImage, "x") + "</Types>"}});
  ReadPackageRelationships(p.importer);
  EXPECT_TRUE(p.importer.m_packageRelationships.empty());
}

TEST(ReadRelationshipsTest, BusyWalkIsInternalError) {
  Package p({{"_rels/.rels", RelsXml("")}});
  // A part kind set here marks a walk as already in progress; both readers must refuse to start
  // another inside it.
  p.importer.m_partWalk.partKind = kPartStyles;
  EXPECT_EQ(test::CodeOf([&] { ReadPackageRelationships(p.importer); }), kInternalError);
  EXPECT_EQ(test::CodeOf([&] { ReadPartRelationships(p.importer, u"/word/document.xml", 0); }), kInternalError);
}

// The Default maps the relationships content type to "xml", so ".xml" replaces ".rels" in every
// lookup: the package entry is "_rels/.xml" and the document's is "word/_rels/document.xml.xml".
// Finding the styles part proves that the second read uses the extension too.
TEST(ReadPackageRelationshipsTest, RelationshipsDefaultGivesTheExtensionOfEveryPart) {
  Package p({{"[Content_Types].xml",
              TypesXml("<Default Extension=\"xml\" "
                       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>" +
                       Override("/word/document.xml", kMainType))},
             {"_rels/.xml", RelsXml(Rel("r1", std::string(kTransitional) + "officeDocument", "word/document.xml"))},
             {"word/_rels/document.xml.xml", RelsXml(Rel("r2", std::string(kTransitional) + "styles", "styles.xml"))}});
  ReadPackageRelationships(p.importer);
  EXPECT_EQ(Narrow(p.importer.m_relsExtension), ".xml");
  ASSERT_EQ(p.importer.m_packageRelationships.size(), 1u);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.Slot(kKnownMainDocument), "word/document.xml");
  EXPECT_EQ(p.Slot(kKnownStyles), "word/styles.xml");
}

TEST(ReadPackageRelationshipsTest, NoRelationshipsPartAnywhereReadsNothing) {
  Package p({{"[Content_Types].xml", TypesXml(Override("/word/document.xml", kMainType))}});
  ReadPackageRelationships(p.importer);
  EXPECT_TRUE(p.importer.m_packageRelationships.empty());
  // With no Default for relationships and no entry to read, the extension is the usual one.
  EXPECT_EQ(Narrow(p.importer.m_relsExtension), ".rels");
}

// "rId1" occurs at positions 0 and 2, and the lookup must give 0. A change of case is a miss.
TEST(FindRelationshipByIdTest, FirstMatchCaseSensitive) {
  Package p({{"word/_rels/document.xml.rels",
              RelsXml(Rel("rId1", kImage, "a.png") + Rel("rId2", kImage, "b.png") + Rel("rId1", kImage, "c.png"))}});
  ReadPartRelationships(p.importer, u"/word/document.xml", 0);
  Relationship* out = nullptr;
  ASSERT_TRUE(FindRelationshipById(p.importer, u"rId1", &out));
  EXPECT_EQ(out, &p.importer.m_partRelationships[0]);
  ASSERT_TRUE(FindRelationshipById(p.importer, u"rId2", &out));
  EXPECT_EQ(Narrow(out->target), "b.png");
  EXPECT_FALSE(FindRelationshipById(p.importer, u"RID1", &out));
  // A miss leaves the pointer one past the last record, not null, so callers must go by the return
  // value before they dereference it.
  EXPECT_EQ(out, p.importer.m_partRelationships.data() + p.importer.m_partRelationships.size());
}

// The list is replaced directly after a lookup, so a remembered position may be stale. First "a"
// moves from 0 to 1 as the list grows; then "b" moves from 0 to 1 while the size stays 2, which a
// check of the size alone would not notice. Clearing the list must then give a miss.
TEST(FindRelationshipByIdTest, IndexFollowsAListChangedBehindIt) {
  CWpxImporter importer;
  importer.m_partRelationships = {{u"a", u"1", 112, 1}};
  Relationship* out = nullptr;
  ASSERT_TRUE(FindRelationshipById(importer, u"a", &out));
  importer.m_partRelationships = {{u"b", u"2", 112, 1}, {u"a", u"3", 112, 1}};
  ASSERT_TRUE(FindRelationshipById(importer, u"a", &out));
  EXPECT_EQ(Narrow(out->target), "3");
  importer.m_partRelationships = {{u"c", u"4", 112, 1}, {u"b", u"5", 112, 1}};
  ASSERT_TRUE(FindRelationshipById(importer, u"b", &out));
  EXPECT_EQ(Narrow(out->target), "5");
  importer.m_partRelationships.clear();
  EXPECT_FALSE(FindRelationshipById(importer, u"b", &out));
}

struct TargetCase {
  const char* name;
  std::u16string folder;
  std::u16string target;
  const char* expected;
};

// In the first row ".." takes "word" off "/word/", which leaves "/customXml/item1.xml". Absolute
// and empty targets pass through unchanged, and with an empty folder no leading slash is added.
const TargetCase kTargetCases[] = {
    {"ParentFolder", u"/word/", u"../customXml/item1.xml", "/customXml/item1.xml"},
    {"SameFolder", u"/word/", u"media/image1.png", "/word/media/image1.png"},
    {"DotSegment", u"/word/", u"./styles.xml", "/word/styles.xml"},
    {"AbsoluteUnchanged", u"/word/", u"/docProps/app.xml", "/docProps/app.xml"},
    {"EmptyUnchanged", u"/word/", u"", ""},
    {"PackageRootStaysRelative", u"", u"word/document.xml", "word/document.xml"},
};

class ResolvePartTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ResolvePartTargetTest, AgainstTheCurrentFolder) {
  CWpxImporter importer;
  importer.m_partFolder = GetParam().folder;
  std::u16string target = GetParam().target;
  // The target is rewritten in place, against the folder that reading a part's relationships
  // normally sets.
  ResolvePartTarget(importer, target);
  EXPECT_EQ(Narrow(target), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ResolvePartTargetTest, ::testing::ValuesIn(kTargetCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Known parts.

std::string Typed(const char* family, const char* name) { return std::string(family) + name; }

// There is no "_rels/.rels" here, so the main document comes from its Override and keeps the
// leading slash. Resolving then reads that document's relationships by itself, which is where the
// theme is found.
TEST(ResolveKnownPartsTest, MainDocumentThroughAnOverrideOnly) {
  Package p({{"[Content_Types].xml", TypesXml(Override("/word/document.xml", kMainType) +
                                              Override("/word/styles.xml", kStylesType))},
             {"word/_rels/document.xml.rels", RelsXml(Rel("r", Typed(kTransitional, "theme"), "theme/theme1.xml"))}});
  ReadPackageRelationships(p.importer);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.Slot(kKnownMainDocument), "/word/document.xml");
  EXPECT_EQ(p.SlotType(kKnownMainDocument), 24);
  EXPECT_EQ(p.Slot(kKnownTheme), "/word/theme/theme1.xml");
  // The package declares no content type for the theme, yet the slot gets 18: the type belongs to
  // the kind of part looked for.
  EXPECT_EQ(p.SlotType(kKnownTheme), 18);
  EXPECT_EQ(p.Slot(kKnownStyles), "/word/styles.xml");  // from its Override
  EXPECT_EQ(p.SlotType(kKnownStyles), 34);
  // -2 marks a slot for which no part was found.
  EXPECT_EQ(p.SlotType(kKnownNumbering), -2);
  EXPECT_EQ(Narrow(p.importer.m_partName), "/word/document.xml");
}

// The target has no leading slash while the Override's name has one, so as texts they differ. The
// slot keeps the spelling of the target and has type 24, and the folder taken from it makes the
// styles name relative too.
TEST(ResolveKnownPartsTest, RelativeTargetWithoutMatchingOverride) {
  Package p({{"[Content_Types].xml", TypesXml(Override("/word/document.xml", kMainType))},
             {"_rels/.rels", RelsXml(Rel("r", Typed(kTransitional, "officeDocument"), "word/document.xml"))},
             {"word/_rels/document.xml.rels", RelsXml(Rel("s", Typed(kStrict, "styles"), "styles.xml"))}});
  ReadPackageRelationships(p.importer);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.Slot(kKnownMainDocument), "word/document.xml");
  EXPECT_EQ(p.SlotType(kKnownMainDocument), 24);
  EXPECT_EQ(p.Slot(kKnownStyles), "word/styles.xml");  // the strict type after the transitional one
  EXPECT_EQ(p.SlotType(kKnownStyles), 34);
}

// The relationship leads to a part whose Override says styles, so it cannot be the main document.
// The search then goes by type before position: the template is listed earlier, but its type 35
// comes up later.
TEST(ResolveKnownPartsTest, OverrideOfAnotherTypeFallsBackToTheFirstMainOverride) {
  Package p({{"[Content_Types].xml",
              TypesXml(Override("/word/styles.xml", kStylesType) +
                       Override("/word/template.xml",
                                "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml") +
                       Override("/word/main.xml", kMainType))},
             {"_rels/.rels", RelsXml(Rel("r", Typed(kTransitional, "officeDocument"), "/word/styles.xml"))}});
  ReadPackageRelationships(p.importer);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.Slot(kKnownMainDocument), "/word/main.xml");  // 24 is tried before 35
  EXPECT_EQ(p.SlotType(kKnownMainDocument), 24);
}

// Relationship and Override agree on the name, so the slot takes the declared macro-enabled type,
// 5, and not the plain document's 24.
TEST(ResolveKnownPartsTest, MatchingOverrideGivesItsMainType) {
  Package p({{"[Content_Types].xml",
              TypesXml(Override("/word/document.xml", "application/vnd.ms-word.document.macroEnabled.main+xml"))},
             {"_rels/.rels", RelsXml(Rel("r", Typed(kTransitional, "officeDocument"), "/word/document.xml"))}});
  ReadPackageRelationships(p.importer);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.SlotType(kKnownMainDocument), 5);
}

// The first officeDocument record is external, and the usable second one is not tried, so the
// Override decides. For the property parts the transitional type comes before the strict one:
// "docProps/app.xml" wins, while the "NULL" target has become empty and lets the strict record
// through.
TEST(ResolveKnownPartsTest, OnlyTheFirstRelationshipOfATypeIsLookedAt) {
  Package p({{"[Content_Types].xml", TypesXml(Override("/fallback.xml", kMainType))},
             {"_rels/.rels",
              RelsXml(Rel("a", Typed(kTransitional, "officeDocument"), "http://x/", " TargetMode=\"External\"") +
                      Rel("b", Typed(kTransitional, "officeDocument"), "/word/document.xml") +
                      Rel("c", Typed(kTransitional, "extended-properties"), "docProps/app.xml") +
                      Rel("d", Typed(kStrict, "extendedProperties"), "docProps/strict.xml") +
                      Rel("e", Typed(kTransitional, "custom-properties"), "NULL") +
                      Rel("f", Typed(kStrict, "customProperties"), "docProps/custom.xml"))}});
  ReadPackageRelationships(p.importer);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.Slot(kKnownMainDocument), "/fallback.xml");
  EXPECT_EQ(p.Slot(kKnownExtendedProperties), "docProps/app.xml");  // package targets as written
  EXPECT_EQ(p.SlotType(kKnownExtendedProperties), 15);
  EXPECT_EQ(p.Slot(kKnownCustomProperties), "docProps/custom.xml");  // an empty target does not count
  EXPECT_EQ(p.SlotType(kKnownCustomProperties), 8);
  EXPECT_EQ(p.SlotType(kKnownCoreProperties), -2);
}

// Neither route works: the relationship leads to a styles part, and no Override has a main
// document type. Resolving must then fail with a code and not leave an empty slot.
TEST(ResolveKnownPartsTest, NoMainDocumentIsBadInput) {
  Package p({{"[Content_Types].xml", TypesXml(Override("/word/styles.xml", kStylesType))},
             {"_rels/.rels", RelsXml(Rel("r", Typed(kTransitional, "officeDocument"), "/word/styles.xml"))}});
  ReadPackageRelationships(p.importer);
  EXPECT_EQ(test::CodeOf([&] { ResolveKnownParts(p.importer); }), kBadInput);
}

// The main document's folder is "/word/", so plain names land beneath it, while
// "../notes/footnotes.xml" climbs out to "/notes/footnotes.xml".
TEST(ResolveKnownPartsTest, CommentsPartsAndFootnotesFromTheMainDocument) {
  Package p({{"[Content_Types].xml", TypesXml(Override("/word/document.xml", kMainType))},
             {"word/_rels/document.xml.rels",
              RelsXml(Rel("a", "http://schemas.microsoft.com/office/2011/relationships/commentsExtended",
                          "commentsExtended.xml") +
                      Rel("b", "http://schemas.microsoft.com/office/2016/09/relationships/commentsIds", "ids.xml") +
                      Rel("c", Typed(kTransitional, "footnotes"), "../notes/footnotes.xml") +
                      Rel("d", Typed(kTransitional, "endnotes"), "endnotes.xml"))}});
  ReadPackageRelationships(p.importer);
  ResolveKnownParts(p.importer);
  EXPECT_EQ(p.Slot(kKnownCommentsExtended), "/word/commentsExtended.xml");
  EXPECT_EQ(p.SlotType(kKnownCommentsExtended), 20);
  EXPECT_EQ(p.Slot(kKnownCommentsIds), "/word/ids.xml");
  EXPECT_EQ(p.SlotType(kKnownCommentsIds), 22);
  EXPECT_EQ(p.Slot(kKnownFootnotes), "/notes/footnotes.xml");
  EXPECT_EQ(p.SlotType(kKnownFootnotes), 28);
  // The extended comments and ids were found, but that must not fill the slot for the comments
  // themselves.
  for (std::uint32_t slot : {kKnownComments, kKnownCommentsExtensible, kKnownNumbering})
    EXPECT_EQ(p.SlotType(slot), -2) << slot;
}

// Every sound file of the shared corpus finds its main document where the manifest says;
// every other file reads or fails with a code.
TEST(RelationshipsCorpusTest, KnownPartsOfEveryFile) {
  namespace fs = std::filesystem;
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int sound = 0;
  for (const ::test::CorpusRow& row : ::test::ReadCorpusManifest(corpus)) {
    const std::vector<std::string>& cells = row.cells;
    // Cell 8, read below, holds the expected main document, so shorter rows cannot be checked.
    if (cells.size() < 9) continue;
    const std::string relative = row.Relative();
    std::ifstream in(corpus / relative, std::ios::binary);
    const test::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CWpxImporter importer;
    if (!importer.m_zip.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()))) continue;
    // The three steps run in their required order, and a failure in any of them comes back as a
    // code; 0 means that all finished.
    const std::uint32_t code = test::CodeOf([&] {
      ReadContentTypes(importer);
      ReadPackageRelationships(importer);
      ResolveKnownParts(importer);
    });
    // Files not marked ok have done their job by getting this far: they were read or failed with a
    // code, and no result is expected of them.
    if (cells[0] != "ok") continue;
    ++sound;
    ASSERT_EQ(code, 0u) << relative;
    std::string main = Narrow(importer.m_knownParts[kKnownMainDocument].partName);
    // A name taken from an Override starts with a slash and one from a package relationship may
    // not, so one leading slash is removed before the comparison with the manifest.
    if (main.starts_with("/")) main.erase(0, 1);
    EXPECT_EQ(main, cells[8]) << relative;
    EXPECT_NE(importer.m_knownParts[kKnownMainDocument].contentType, -2) << relative;
  }
  // Without this, a manifest with no usable rows would pass with nothing checked.
  EXPECT_GT(sound, 0);
}

}  // namespace
}  // namespace ql

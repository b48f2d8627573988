// CWpxPackageWriterTest.cpp - writing the exported package: content types, relationships
// parts, part entries and their failures; a whole package read back by the import's own
// readers and checked by independent ones (unzip, xmllint).
#include "package/CWpxPackageWriter.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "import/core/CWpxImporter.h"
#include "ooxml/NameTables.h"
#include "package/ContentTypes.h"
#include "package/PackageInput.h"
#include "package/Relationships.h"
#include "parsers/Document.h"
#include "parsers/Element.h"
#include "platform/GlobalMemory.h"

namespace ql {
namespace {

namespace pf = ql::platform;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds packages as an export would, writes them and inspects the entries in the resulting
// archive. ExportedPackage supplies the common sample; EntryText, EntryNames and Saved read the
// archive back as text, names or raw bytes. The checks run from single entries through the
// import's readers to external tools, while tables of rows cover target texts and packages that
// must be refused. A package can be written only once, so each test builds its own.
std::string Narrow(std::u16string_view s) { return std::string(s.begin(), s.end()); }

CWpxUri Name(const std::u16string& text) { return CWpxUri(text, CWpxUri::kPartName); }

// The inflated bytes of a written entry, or "<missing>".
std::string EntryText(const CWpxPackage& package, const std::string& name) {
  const auto found = package.Zip().Parts().find(name);
  if (found == package.Zip().Parts().end()) return "<missing>";
  QM_HGLOBAL block = nullptr;
  if (found->second.ExtractToGlobal(block) != kZipOk || block == nullptr) return "<bad>";
  const auto* p = static_cast<const char*>(pf::GlobalLock(block));
  // The length comes from the entry and not from a terminator, so an embedded NUL would stay
  // visible to the tests.
  std::string text(p, found->second.UncompressedSize());
  pf::GlobalUnlock(block);
  pf::GlobalFree(block);
  return text;
}

// Names come out in the order of Parts(), which the expected lists below rely on.
std::vector<std::string> EntryNames(const CWpxPackage& package) {
  std::vector<std::string> names;
  for (const auto& [name, part] : package.Zip().Parts()) names.push_back(name);
  return names;
}

Bytes Saved(const CWpxPackage& package) {
  QM_HGLOBAL block = nullptr;
  const std::uint32_t size = package.Zip().SaveToGlobal(block);
  if (block == nullptr) return {};
  const auto* p = static_cast<const std::uint8_t*>(pf::GlobalLock(block));
  // The size returned by the save is used, because a global block can be larger than what was
  // asked for.
  Bytes out(p, p + size);
  pf::GlobalUnlock(block);
  pf::GlobalFree(block);
  return out;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping hits count: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A root element of the tree, named and declared from the namespace table.
void SetRoot(CWpxDomTree& tree, std::int32_t element, std::int32_t ns) {
  const std::u16string prefix = NamespacePrefix(ns);
  const std::uint32_t extra[] = {static_cast<std::uint32_t>(kNs_r)};
  tree.SetElement(CreateRootElement(element, prefix.data(), static_cast<std::uint32_t>(prefix.size()),
                                    kNamespaces[ns].uri, kNamespaces[ns].length, extra, nullptr, 0));
}

// Host strings as export passes them on: a NUL, a control character, a lone surrogate.
const std::u16string kHostText(u"Style\0Name\u0001\xD800 end", 16);

// A package as the export builds one: main document, styles, core properties, pictures
// (one of an extension only the extra list knows), an OLE object, a custom XML item, and
// relationships internal, external and outside the document's folder.
struct ExportedPackage {
  ExportedPackage() {
    package = CWpxPackage::Create();
    document = package->AddPart(Name(u"/word/document.xml"), kCt_documentMainXml);
    package->AddRelationship(Name(u"/word/document.xml"), 0, kRel_officeDocument);
    package->AddRelationship(Name(u"/docProps/core.xml"), 0, kRel_coreProperties);
    CWpxDomTree& tree = *document->Tree();
    SetRoot(tree, kEl_document, kNs_w);
    CWpxDomNode* t = tree.AddChild(kEl_body, kNs_w, false)->AddChild(kEl_p, kNs_w, false)->AddChild(kEl_t, kNs_w, false);
    // The same host text goes in as a text node and as an attribute value, so both ways of
    // escaping are exercised.
    t->Element()->appendChild(Parsers::Document::createTextNode(kHostText));
    SetAttribute(*t->Element(), kAttr_val, kHostText, u"w", 1);
    tree.Attach(false);

    CWpxPackagePart* styles = package->AddPart(Name(u"/word/styles.xml"), kCt_stylesXml);
    SetRoot(*styles->Tree(), kEl_styles, kNs_w);
    styles->Tree()->Attach(false);
    CWpxPackagePart* core = package->AddPart(Name(u"/docProps/core.xml"), kCt_corePropertiesXml);
    SetRoot(*core->Tree(), kEl_coreProperties, kNs_cp);
    core->Tree()->Attach(false);

    package->AddPart(Name(u"/word/media/image1.png"), kCt_imagePng)->SetData(kPng, sizeof kPng, false);
    package->AddPart(Name(u"/word/media/image2.xyz"), kCt_imagePng)->SetData(kPng, sizeof kPng, true);
    package->AddPart(Name(u"/word/media/image3.png"), kCt_imageDotPng)->SetData(kPng, sizeof kPng, true);
    package->AddPart(Name(u"/word/embeddings/oleObject1.bin"), kCt_oleObject)->SetData(kPng, 4, true);
    package->AddPart(Name(u"/customXml/item1.xml"), kCt_applicationXml)
        ->SetData(reinterpret_cast<const std::uint8_t*>("<item/>"), 7, true);
    package->ExtraExtensions() = {u"xyz", u"XYZ", u"png", u""};

    // The last argument 0 asks for a new id; the tests read the ids from the relationship pointers
    // instead of assuming numbers.
    styleRel = document->AddRelationship(Name(u"/word/styles.xml"), 1, kRel_styles, 0);
    // No part has this name. The space in it is there for the escaping of targets.
    imageRel = document->AddRelationship(Name(u"/word/media/my image1.png"), 1, kRel_image, 0);
    // Mode 0 makes this the external link; the other three relationships of the document use 1.
    linkRel = document->AddRelationship(CWpxUri(u"example.com/a b.html", CWpxUri::kExternal), 0, kRel_hyperlink, 0);
    customRel = document->AddRelationship(Name(u"/customXml/item1.xml"), 1, kRel_customXml, 0);
  }
  // Static, because image1.png borrows these bytes without a copy and they must outlast the
  // package.
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Owns the parts and relationships that the raw pointers below refer to, so those are good only
  // while this struct lives.
  std::shared_ptr<CWpxPackage> package;
  CWpxPackagePart* document;
  CWpxPackageRelation* styleRel;
  CWpxPackageRelation* imageRel;
  CWpxPackageRelation* linkRel;
  CWpxPackageRelation* customRel;
};

TEST(CWpxPackageWriteTest, WritesEveryEntryInNameOrder) {
  ExportedPackage e;
  ASSERT_EQ(e.package->Write(), 1u);
  EXPECT_TRUE(e.package->Written());
  const std::vector<std::string> expected = {
      "[Content_Types].xml",          "_rels/.rels",           "customXml/item1.xml",
      "docProps/core.xml",            "word/_rels/document.xml.rels", "word/document.xml",
      "word/embeddings/oleObject1.bin", "word/media/image1.png", "word/media/image2.xyz",
      "word/media/image3.png",        "word/styles.xml"};
  // The order is by character code: [ comes before _, and _ before the small letters, so
  // word/_rels/ precedes word/document.xml.
  EXPECT_EQ(EntryNames(*e.package), expected);
  EXPECT_EQ(EntryText(*e.package, "word/media/image2.xyz"), std::string(reinterpret_cast<const char*>(e.kPng), 8));
  EXPECT_EQ(EntryText(*e.package, "customXml/item1.xml"), "<item/>");
  EXPECT_EQ(e.package->Write(), 0u) << "a package is written once";
}

TEST(CWpxPackageWriteTest, ContentTypesListEachExtensionOnceAndOverridesTheRest) {
  ExportedPackage e;
  ASSERT_EQ(e.package->Write(), 1u);
  const std::string types = EntryText(*e.package, "[Content_Types].xml");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(types.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types xmlns=", 0), 0u)
      << types;
  // xyz appears once although the extra list also has XYZ and a part uses it; png appears once
  // although the extra list repeats it.
  for (const char* ext : {"rels", "xml", "jpeg", "jpg", "bmp", "gif", "png", "tiff", "tif", "wmf", "emf", "wdp",
                          "jxr", "dds", "heic", "svg", "xyz", "bin"})
    EXPECT_EQ(Count(types, "Extension=\"" + std::string(ext) + "\""), 1u) << ext;
  EXPECT_EQ(Count(types, "Extension=\"XYZ\""), 0u);
  // The extra extensions stand after the picture extensions and before bin.
  EXPECT_LT(types.find("\"svg\""), types.find("\"xyz\""));
  EXPECT_LT(types.find("\"xyz\""), types.find("\"bin\""));
  EXPECT_NE(types.find("<Default ContentType=\"image/png\" Extension=\"xyz\"></Default>"), std::string::npos);
  // The Default for xml does not cover these parts, so each needs an Override with its own type.
  for (const char* part : {"/word/document.xml", "/word/styles.xml", "/docProps/core.xml", "/customXml/item1.xml"})
    EXPECT_EQ(Count(types, "PartName=\"" + std::string(part) + "\""), 1u) << part;
  // image3.png has the type kCt_imageDotPng and is still covered by the Default for png.
  for (const char* part : {"/word/media/image1.png", "/word/media/image3.png", "/word/embeddings/oleObject1.bin"})
    EXPECT_EQ(Count(types, std::string(part)), 0u) << part << " is declared by its Default";
}

TEST(CWpxPackageWriteTest, RelationshipsPartsWithTargetsRelativeToTheSource) {
  ExportedPackage e;
  ASSERT_EQ(e.package->Write(), 1u);
  const std::string top = EntryText(*e.package, "_rels/.rels");
  // The source of package relationships is the root, so only the leading slash is dropped.
  EXPECT_NE(top.find("Target=\"word/document.xml\""), std::string::npos) << top;
  EXPECT_NE(top.find("Target=\"docProps/core.xml\""), std::string::npos) << top;
  const std::string rels = EntryText(*e.package, "word/_rels/document.xml.rels");
  // The whole element is compared, which fixes the attribute order Id, Target, Type as well as the
  // escaped space.
  const std::string image = "<Relationship Id=\"" + Narrow(FormatRelId(e.imageRel->Id(0))) +
                            "\" Target=\"media/my%20image1.png\" Type=\"" + Narrow(RelationshipTypeText(kRel_image)) +
                            "\"></Relationship>";
  EXPECT_NE(rels.find(image), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"http://example.com/a%20b.html\" TargetMode=\"External\""), std::string::npos) << rels;
  // The item lies outside /word/, so its target stays absolute.
  EXPECT_NE(rels.find("Target=\"/customXml/item1.xml\""), std::string::npos) << rels;
  // Only the external link carries the attribute; internal relationships are written without it.
  EXPECT_EQ(Count(rels, "TargetMode"), 1u);
  // One line, indented by a tab, for each of the document's four relationships.
  EXPECT_EQ(Count(rels, "\n\t<Relationship "), 4u);
}

TEST(CWpxPackageWriteTest, HostStringsAreEscapedIntoWellFormedText) {
  ExportedPackage e;
  ASSERT_EQ(e.package->Write(), 1u);
  const std::string document = EntryText(*e.package, "word/document.xml");
  // The NUL, U+0001 and the lone surrogate, which have no legal form in XML text, each become _x,
  // four lower-case hex digits and _. Name is therefore followed by two escapes in a row, _x0001_
  // and _xd800_, and the closing underscore of one meets the opening one of the next.
  EXPECT_NE(document.find("<w:t w:val=\"Style_x0000_Name_x0001__xd800_ end\">Style_x0000_Name_x0001__xd800_ end</w:t>"),
            std::string::npos)
      << document;
  EXPECT_EQ(document.find('\0'), std::string::npos);
}

TEST(CWpxPackageWriteTest, ReadBackThroughTheImportReaders) {
  ExportedPackage e;
  ASSERT_EQ(e.package->Write(), 1u);
  // The saved block goes in as the host's package block, as an import receives it.
  QM_HGLOBAL block = nullptr;
  ASSERT_GT(e.package->Zip().SaveToGlobal(block), 0u);
  // Frees the block on every way out, including a failed ASSERT. It is declared before the
  // importer and so destroyed after it, which keeps the block valid as long as the importer can
  // refer to it.
  struct BlockFree {
    QM_HGLOBAL h;
    ~BlockFree() { pf::GlobalFree(h); }
  } freeBlock{block};
  std::uint64_t slot = 1800;
  CWpxImporter importer;
  importer.m_packageHandle = block;
  importer.m_resultSlot = &slot;
  // The archive has to be opened before its entries can be read, and the known parts are resolved
  // last.
  OpenInput(importer);
  ReadContentTypes(importer);
  ReadPackageRelationships(importer);
  ResolveKnownParts(importer);
  EXPECT_EQ(ContentTypeOfPart(importer, u"/word/document.xml"), kCt_documentMainXml);
  EXPECT_EQ(ContentTypeOfPart(importer, u"/word/media/image2.xyz"), kCt_imagePng);
  EXPECT_EQ(ContentTypeOfPart(importer, u"/word/embeddings/oleObject1.bin"), kCt_oleObject);
  EXPECT_EQ(ContentTypeOfPart(importer, u"/customXml/item1.xml"), kCt_applicationXml);
  // The package target is relative, so the main document is named as the relationship has it.
  EXPECT_EQ(Narrow(importer.m_knownParts[kKnownMainDocument].partName), "word/document.xml");
  EXPECT_EQ(importer.m_knownParts[kKnownMainDocument].contentType, kCt_documentMainXml);
  EXPECT_EQ(Narrow(importer.m_knownParts[kKnownCoreProperties].partName), "docProps/core.xml");
  EXPECT_EQ(Narrow(importer.m_knownParts[kKnownStyles].partName), "word/styles.xml");
  // The four relationships of the main document; the two of the package are not among them.
  ASSERT_EQ(importer.m_partRelationships.size(), 4u);
  Relationship* image = nullptr;
  ASSERT_TRUE(FindRelationshipById(importer, FormatRelId(e.imageRel->Id(0)), &image));
  // The reader keeps the target as written, with %20 not turned back into a space.
  EXPECT_EQ(Narrow(image->target), "media/my%20image1.png");
  EXPECT_EQ(image->type, kRel_image);
  Relationship* link = nullptr;
  ASSERT_TRUE(FindRelationshipById(importer, FormatRelId(e.linkRel->Id(0)), &link));
  // TargetMode="External" reads back as 0, the mode the link was added with.
  EXPECT_EQ(link->targetMode, 0);
}

// Runs a shell command quietly; its exit status.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Gives each test a scratch directory of its own and skips the test if a needed tool is absent.
class IndependentReaderTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (Shell("command -v unzip") != 0 || Shell("command -v xmllint") != 0)
      GTEST_SKIP() << "unzip (Debian unzip) or xmllint (Debian libxml2-utils) is not installed";
    // mkdtemp replaces the six X in place, so this has to be a writable array and not a pointer to
    // a literal.
    char pattern[] = "/tmp/qm_package_writer_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when no directory was made and m_dir is
    // still empty.
    if (!m_dir.empty()) fs::remove_all(m_dir);
  }
  fs::path m_dir;
};

TEST_F(IndependentReaderTest, ArchiveTestsAndEveryXmlEntryIsWellFormed) {
  ExportedPackage e;
  ASSERT_EQ(e.package->Write(), 1u);
  const Bytes bytes = Saved(*e.package);
  const fs::path zip = m_dir / "package.docx";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before unzip opens it.
  std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The -t option makes unzip inflate each entry and compare its checksum without writing files.
  ASSERT_EQ(Shell("unzip -t -q '" + zip.string() + "'"), 0);
  const fs::path out = m_dir / "out";
  ASSERT_EQ(Shell("unzip -q '" + zip.string() + "' -d '" + out.string() + "'"), 0);
  std::size_t checked = 0;
  for (const std::string& name : EntryNames(*e.package)) {
    if (!name.ends_with(".xml") && !name.ends_with(".rels")) continue;
    // The single quotes keep the shell from reading the brackets of [Content_Types].xml as a
    // pattern.
    EXPECT_EQ(Shell("xmllint --noout '" + (out / name).string() + "'"), 0) << name;
    ++checked;
  }
  // Content types, two relationships parts, the custom item, core properties, document and styles.
  // The count catches a loop that checked too little.
  EXPECT_EQ(checked, 7u);
}

struct TargetCase {
  const char* name;
  std::u16string source;
  CWpxUri target;
  std::int32_t mode;
  const char* expected;
};

const TargetCase kTargetCases[] = {
    {"InsideTheFolder", u"/word/document.xml", CWpxUri(u"/word/media/image1.png", 0), 1, "media/image1.png"},
    {"FromThePackage", u"/", CWpxUri(u"/word/document.xml", 0), 1, "word/document.xml"},
    {"OutsideStaysAbsolute", u"/word/document.xml", CWpxUri(u"/customXml/item1.xml", 0), 1, "/customXml/item1.xml"},
    {"SpacesEscaped", u"/word/document.xml", CWpxUri(u"/word/my file  x.png", 0), 1, "my%20file%20%20x.png"},
    {"ExternalAsWritten", u"/word/document.xml", CWpxUri(u"/word/x.html", 1), 0, "http:///word/x.html"},
    {"SourceWithoutFolder", u"/media", CWpxUri(u"/word/a.png", 0), 1, ""},
    {"NoTargetMode", u"/word/document.xml", CWpxUri(u"/word/a.png", 0), -1, ""},
    {"TargetModeAboveOne", u"/word/document.xml", CWpxUri(u"/word/a.png", 2), 1, ""},
};

class RelationshipTargetTextTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(RelationshipTargetTextTest, RelativeToTheSourceFolder) {
  const TargetCase& c = GetParam();
  EXPECT_EQ(Narrow(RelationshipTargetText(Name(c.source), c.target, c.mode)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, RelationshipTargetTextTest, ::testing::ValuesIn(kTargetCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(IsDefaultedContentTypeTest, PicturesAndOleObjects) {
  auto package = CWpxPackage::Create();
  for (std::uint32_t type = 0; type < kContentTypeCount; ++type) {
    // The expected numbers are normalized types, so a variant counts as defaulted when the type it
    // normalizes to is listed. The question itself is put with the type as it was given.
    const std::int32_t n = NormalizeImageContentType(static_cast<std::int32_t>(type));
    const bool expected = n == 16 || n == 50 || n == 51 || n == 57 || n == 61 || n == 63 || n == 64 || n == 67 ||
                          n == 71 || n == 72 || n == 75 || n == 76 || n == 80;
    // Every part has the same name, so the answer can depend only on the type.
    EXPECT_EQ(IsDefaultedContentType(*package->AddPart(Name(u"/a.bin"), type)), expected) << type;
  }
}

TEST(ReplaceAllTest, EveryOccurrenceLeftToRight) {
  std::u16string text = u"aa a";
  // The replacement contains the searched text, so the search must go on behind what was inserted
  // or it would never end. The three letters become six and the space stays.
  ReplaceAll(text, u"a", u"aa");
  EXPECT_EQ(Narrow(text), "aaaa aa");
  // An empty search text matches everywhere; the call must return with the text unchanged.
  ReplaceAll(text, u"", u"x");
  EXPECT_EQ(Narrow(text), "aaaa aa");
}

TEST(BuildRelationshipsXmlTest, UnwritableRelationshipsAloneAreLeftOut) {
  auto package = CWpxPackage::Create();
  CWpxPackagePart* part = package->AddPart(Name(u"/word/document.xml"), kCt_documentMainXml);
  // AddRelationship accepts a mode or type of -1, but neither can be written, so the builder
  // leaves out these two and keeps the third.
  part->AddRelationship(Name(u"/word/a.png"), -1, kRel_image, 0);
  part->AddRelationship(Name(u"/word/b.png"), 1, -1, 0);
  CWpxPackageRelation* kept = part->AddRelationship(Name(u"/word/c.png"), 1, kRel_image, 0);
  std::string out = "stale";
  BuildRelationshipsXml(part->Relationships(), out);
  EXPECT_EQ(Count(out, "<Relationship "), 1u) << out;
  EXPECT_NE(out.find(Narrow(FormatRelId(kept->Id(0)))), std::string::npos);
  // An empty list must clear the string, which still holds the text of the call before.
  BuildRelationshipsXml({}, out);
  EXPECT_TRUE(out.empty());
}

TEST(WriteRelationshipPartsTest, NamesFollowThePartName) {
  auto package = CWpxPackage::Create();
  package->AddRelationship(Name(u"/word/document.xml"), 0, kRel_officeDocument);
  package->AddPart(Name(u"/word/document.xml"), kCt_documentMainXml)
      ->AddRelationship(Name(u"/word/styles.xml"), 1, kRel_styles, 0);
  package->AddPart(Name(u"/a.xml"), kCt_stylesXml)->AddRelationship(Name(u"/b.xml"), 1, kRel_styles, 0);
  package->AddPart(Name(u"/word/styles.xml"), kCt_stylesXml);
  // Called without Write, so the archive holds relationships parts alone. The last part has no
  // relationships and gets no entry.
  ASSERT_TRUE(WriteRelationshipParts(*package));
  const std::vector<std::string> expected = {"_rels/.rels", "_rels/a.xml.rels", "word/_rels/document.xml.rels"};
  EXPECT_EQ(EntryNames(*package), expected);
  // Source and target both lie in the root, so the relative target is the bare file name.
  EXPECT_NE(EntryText(*package, "_rels/a.xml.rels").find("Target=\"b.xml\""), std::string::npos);
}

// Each builds a package that must not be written.
struct FailureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*build)(CWpxPackage& package);
};

// The base of most failure cases. A package built on it can be written, as
// PartsOfOtherKindsAreListedButNotStored shows, so what a case adds is what makes it fail.
void WithMainDocument(CWpxPackage& p) {
  p.AddRelationship(Name(u"/word/document.xml"), 0, kRel_officeDocument);
  p.AddPart(Name(u"/word/document.xml"), kCt_documentMainXml);
}

const FailureCase kFailureCases[] = {
    {"NoParts", [](CWpxPackage& p) { p.AddRelationship(Name(u"/word/document.xml"), 0, kRel_officeDocument); }},
    {"NoPackageRelationship", [](CWpxPackage& p) { p.AddPart(Name(u"/word/document.xml"), kCt_documentMainXml); }},
    {"DuplicatePartNames",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       p.AddPart(Name(u"/word/document.xml"), kCt_documentMainXml);
     }},
    {"PartNamesEqualButForCase",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       // Part names that differ only in case count as the same name.
       p.AddPart(Name(u"/word/Document.XML"), kCt_stylesXml);
     }},
    {"DuplicateNamesOfPartsNotStored",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       // HTML parts get no entry in the archive, so the clash has to be found among the parts and
       // not among the stored names.
       p.AddPart(Name(u"/word/x.html"), kCt_applicationHtml);
       p.AddPart(Name(u"/word/x.html"), kCt_applicationHtml);
     }},
    {"NameWithoutLeadingSlash",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       p.AddPart(Name(u"word/styles.xml"), kCt_stylesXml);
     }},
    {"DefaultedPartWithoutData",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       // A picture without data is an error, whereas an XML part without data is merely not
       // stored, as a test below shows.
       p.AddPart(Name(u"/word/media/image1.png"), kCt_imagePng);
     }},
    {"RelationshipsOfAPartWithoutFileName",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       CWpxPackagePart* media = p.AddPart(Name(u"/word/media"), kCt_imagePng);
       media->SetData(reinterpret_cast<const std::uint8_t*>("x"), 1, true);
       media->AddRelationship(Name(u"/word/a.png"), 1, kRel_image, 0);
       // This part's relationships can be written. They come after the failing ones, so a later
       // success must not hide the earlier failure.
       p.AddPart(Name(u"/word/styles.xml"), kCt_stylesXml)->AddRelationship(Name(u"/word/b.png"), 1, kRel_image, 0);
     }},
    {"RelationshipsPartNameTaken",
     [](CWpxPackage& p) {
       WithMainDocument(p);
       // Parts()[0] is the main document. Its relationships would go to
       // word/_rels/document.xml.rels, the name that the next part already takes.
       p.Parts()[0]->AddRelationship(Name(u"/word/a.png"), 1, kRel_image, 0);
       p.AddPart(Name(u"/word/_rels/document.xml.rels"), kCt_applicationXml)
           ->SetData(reinterpret_cast<const std::uint8_t*>("x"), 1, true);
     }},
};

class CWpxPackageWriteFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CWpxPackageWriteFailureTest, ReportsFailure) {
  auto package = CWpxPackage::Create();
  GetParam().build(*package);
  EXPECT_EQ(package->Write(), 0u);
  // A failed write must not mark the package as written.
  EXPECT_FALSE(package->Written());
}

INSTANTIATE_TEST_SUITE_P(Rows, CWpxPackageWriteFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CWpxPackageWriteTest, PartsOfOtherKindsAreListedButNotStored) {
  auto package = CWpxPackage::Create();
  WithMainDocument(*package);
  package->AddPart(Name(u"/word/page.html"), kCt_applicationHtml)
      ->SetData(reinterpret_cast<const std::uint8_t*>("<p>"), 3, true);
  package->AddPart(Name(u"/customXml/empty.xml"), kCt_textXml);
  ASSERT_EQ(package->Write(), 1u);
  EXPECT_EQ(EntryText(*package, "word/page.html"), "<missing>");
  EXPECT_EQ(EntryText(*package, "customXml/empty.xml"), "<missing>");
  // The HTML part keeps its Override although the archive has no such entry.
  EXPECT_NE(EntryText(*package, "[Content_Types].xml").find("PartName=\"/word/page.html\""), std::string::npos);
}

// A part of many pieces is compressed while it is written: its entry must be, header and
// bytes, the one its whole text compressed at once gives.
TEST(CWpxPackageWriteTest, ALargePartIsTheEntryOfItsWholeText) {
  auto package = CWpxPackage::Create();
  WithMainDocument(*package);
  CWpxPackagePart* document = package->Parts().front().get();
  SetRoot(*document->Tree(), kEl_document, kNs_w);
  CWpxDomNode* body = document->Tree()->AddChild(kEl_body, kNs_w, false);
  // A fixed seed makes the text the same in every run, and the unsigned arithmetic wraps by
  // definition.
  std::uint32_t state = 3;
  for (int i = 0; i < 20000; ++i) {
    std::u16string text = u"Paragraph " + std::u16string(1, char16_t(u'a' + i % 26)) + u" \u00E9\u4E2D ";
    // The top four bits give a length from 0 to 15, and the characters count down from '0' + n to
    // '1'. The first state, 3310558080, gives 12, so the run starts with '<' and goes on through ;
    // and : to the digits. Markup characters thus turn up in the text and need escaping.
    for (std::uint32_t n = (state = state * 1103515245u + 12345u) >> 28; n > 0; --n) text += char16_t(u'0' + n);
    // True for 21 of the paragraphs, at 0, 997 and so on up to 19940, so escapes are spread over
    // the whole part.
    if (i % 997 == 0) text += kHostText;
    CWpxDomNode* t = body->AddChild(kEl_p, kNs_w, false)->AddChild(kEl_t, kNs_w, false);
    t->Element()->appendChild(Parsers::Document::createTextNode(text));
  }
  document->Tree()->Attach(false);
  ASSERT_EQ(package->Write(), 1u);

  std::string text;
  // The tree is serialized again after the write, so Write must leave its content unchanged.
  SerializeToUtf8(*document->Tree(), text);
  // Makes sure that the text is over 1 MiB, since a short one would not test writing in pieces.
  ASSERT_GT(text.size(), std::size_t(1) << 20);
  Part whole;
  ASSERT_EQ(whole.Compress(text.data(), std::uint32_t(text.size())), kZipOk);
  // Zip headers record the length of the name, so it has to be set before they are compared.
  ASSERT_TRUE(whole.SetName("word/document.xml"));
  const Part& written = package->Zip().Parts().at("word/document.xml");
  EXPECT_EQ(std::memcmp(written.CentralHeader(), whole.CentralHeader(), Part::kCentralSize), 0);
  EXPECT_EQ(std::memcmp(written.LocalHeader(), whole.LocalHeader(), Part::kLocalSize), 0);
  // Stops the test on unequal sizes, as the memcmp below would otherwise read past the shorter
  // block.
  ASSERT_EQ(written.StoredBytes().size(), whole.StoredBytes().size());
  EXPECT_EQ(std::memcmp(written.StoredBytes().data(), whole.StoredBytes().data(), whole.StoredBytes().size()), 0);
  EXPECT_EQ(EntryText(*package, "word/document.xml"), text);
}

TEST(CWpxPackageWriteTest, RelationshipIdsContinueAcrossWrites) {
  std::vector<std::uint32_t> ids[2];
  for (auto& round : ids) {
    ExportedPackage e;
    ASSERT_EQ(e.package->Write(), 1u);
    // The fixture adds the package's relationships before the document's, so this order of
    // collecting is the order in which ids were given out.
    for (const auto& r : e.package->Relationships()) round.push_back(r->Id(0));
    for (const auto& r : e.document->Relationships()) round.push_back(r->Id(0));
    const std::string rels = EntryText(*e.package, "word/_rels/document.xml.rels");
    for (const auto& r : e.document->Relationships())
      EXPECT_NE(rels.find("Id=\"" + Narrow(FormatRelId(r->Id(0))) + "\""), std::string::npos);
  }
  // Ids must rise within a round, but gaps are allowed.
  for (const auto& round : ids)
    for (std::size_t i = 1; i < round.size(); ++i) EXPECT_GT(round[i], round[i - 1]);
  EXPECT_GT(ids[1].front(), ids[0].back()) << "the second export continues the numbering";
}

}  // namespace
}  // namespace ql

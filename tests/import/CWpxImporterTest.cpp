// CWpxImporterTest.cpp - the driver's document-level steps: the footnote pre-scan with the
// footnotes part it keeps or drops, the numbering part parsed and released, optional parts
// that are missing or blank, and a main document the package lacks.
#include "import/core/CWpxImporter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TestPackage.h"
#include "import/core/ImportEntry.h"

namespace ql {
namespace {

using test::HostBlock;
using test::ImportRun;
using test::PackageBuilder;
using test::TakeStream;

const char* kFootnotes =
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
    "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>";

std::uint16_t CodeOf(const PackageBuilder& p) {
  HostBlock block(p.Build());
  std::uint64_t slot = 1800;
  const std::uint16_t code = ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
  TakeStream(slot);
  return code;
}

TEST(ImportDriver, FootnotesNoBodyCanReferToAreDroppedAndMakeNoStory) {
  PackageBuilder p;
  p.DocumentPart("footnotes", "footnotes.xml", "footnotes", kFootnotes, "footnotes");
  p.body = "<w:p><w:r><w:t>a</w:t><w:footnoteReference w:id=\"1\"/><w:t>b</w:t></w:r></w:p>";
  ImportRun run(p);
  CWpxImporter& importer = run.Importer();
  EXPECT_EQ(importer.m_knownParts[13].partName, u"word/footnotes.xml");
  EXPECT_EQ(importer.m_footnotesPart.document, nullptr);
  EXPECT_TRUE(importer.m_notes.empty());
  EXPECT_EQ(importer.m_partWalk.scopes.Size(), 0u);
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  // One body block, the reference adding nothing between the two texts.
  ASSERT_EQ(view.blocks.Views().size(), 1u);
  EXPECT_EQ(view.blocks.Views()[0]->Text(), std::u16string_view(u"ab\n"));
}

TEST(ImportDriver, ABodyThatRefersToNoNoteForgetsTheUsableNotes) {
  PackageBuilder p;
  p.body = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  HostBlock block(p.Build());
  std::uint64_t slot = 1800;
  CWpxImporter importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                        reinterpret_cast<std::uintptr_t>(&slot), 0, 0);
  importer.m_referencedNotes = 2;  // as a pre-scan that found two notes leaves it
  importer.Run();
  TakeStream(slot);
  EXPECT_EQ(importer.m_referencedNotes, 0u);
  EXPECT_FALSE(importer.m_inlineNoteData);
}

// An optional part that is missing, empty or blank is absent: the document imports as
// without it. Other bytes are parsed and read as the part's reader reads them.
struct PartCase {
  const char* name;
  const char* relType;  // also the root element and the content-type stem
  const char* content;  // inside the root element
  std::optional<std::string> raw;  // when set, the part's whole bytes instead
  bool omitted;
  std::uint16_t code;
};
const PartCase kParts[] = {
    {"FootnotesMissingFromTheArchiveAreSkipped", "footnotes", "", std::nullopt, true, 0},
    {"FootnotesAreParsed", "footnotes", "<w:footnote w:id=\"1\"/>", std::nullopt, false, 0},
    {"EmptyFootnotesPartIsAbsent", "footnotes", "", "", false, 0},
    {"BlankFootnotesPartIsAbsent", "footnotes", "", " \r\n\t \n", false, 0},
    // Bytes that are not XML are still parsed (the parser recovers from anything): without
    // their root element they give nothing, as the Part has it.
    {"FootnotesThatAreNotXml", "footnotes", "", std::string("\xEF\xBB\xBF\0\x01", 5), false, 0},
    {"NumberingIsParsed", "numbering", "<w:abstractNum w:abstractNumId=\"0\"/>", std::nullopt, false, 0},
    {"NumberingMissingFromTheArchiveIsSkipped", "numbering", "", std::nullopt, true, 0},
    {"EmptyNumberingPartIsAbsent", "numbering", "", "", false, 0},
    {"BlankNumberingPartIsAbsent", "numbering", "", "\n\n", false, 0},
    {"NumberingThatIsNotXml", "numbering", "", std::string("\xEF\xBB\xBF\0\x01", 5), false, 0},
    {"EmptyStylesPartIsAbsent", "styles", "", "", false, 0},
    {"EmptySettingsPartIsAbsent", "settings", "", "", false, 0},
    {"EmptyFontTableIsAbsent", "fontTable", "", " ", false, 0},
    {"EmptyCommentsPartIsAbsent", "comments", "", "", false, 0},
    {"EmptyEndnotesPartIsAbsent", "endnotes", "", "", false, 0},
};
class DocumentPartTest : public ::testing::TestWithParam<PartCase> {};
TEST_P(DocumentPartTest, GivesItsCode) {
  const PartCase& c = GetParam();
  PackageBuilder p;
  const std::string name = std::string(c.relType) + ".xml";
  p.DocumentPart(c.relType, name, c.relType, c.content, c.relType);
  if (c.raw) p.parts.back().content = *c.raw;
  if (c.omitted) p.omitted.push_back(name);
  p.body = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  EXPECT_EQ(CodeOf(p), c.code);
}
INSTANTIATE_TEST_SUITE_P(Rows, DocumentPartTest, ::testing::ValuesIn(kParts),
                         [](const auto& i) { return std::string(i.param.name); });

// Headers and footers that are missing, empty or blank make no story; the body imports.
struct HeaderCase {
  const char* name;
  const char* bytes;  // null: the relationship names a part the archive lacks
};
const HeaderCase kHeaderCases[] = {
    {"MissingHeaderTarget", nullptr},
    {"EmptyHeader", ""},
    {"BlankHeader", "\r\n  "},
};
class AbsentHeaderTest : public ::testing::TestWithParam<HeaderCase> {};
TEST_P(AbsentHeaderTest, LeavesTheSlotEmpty) {
  PackageBuilder p;
  p.Header("rH", "header1.xml", "");
  if (GetParam().bytes) p.parts.back().content = GetParam().bytes;
  else p.omitted.push_back("header1.xml");
  p.body = "<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rH\"/></w:sectPr>";
  ImportRun run(p);
  ASSERT_EQ(run.Importer().m_sections.size(), 1u);
  EXPECT_TRUE(run.Importer().m_sections[0].slotBlocks[0].empty());
  EXPECT_TRUE(run.Importer().m_sections[0].slotBlocks[1].empty());
  HostStreamView view;
  ReadHostStream(run.Stream(), &view);
  ASSERT_EQ(view.blocks.Views().size(), 1u);
  EXPECT_EQ(view.blocks.Views()[0]->Text(), std::u16string_view(u"body\n"));
}
INSTANTIATE_TEST_SUITE_P(Rows, AbsentHeaderTest, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The main document is not optional: named but missing, or empty, the file is malformed.
TEST(ImportDriver, AMissingOrEmptyMainDocumentIsBadInput) {
  PackageBuilder missing;
  missing.body = "<w:p/>";
  missing.omitted.push_back("document.xml");
  EXPECT_EQ(CodeOf(missing), 1);
  PackageBuilder empty;
  empty.document = " ";
  EXPECT_EQ(CodeOf(empty), 1);
}

}  // namespace
}  // namespace ql

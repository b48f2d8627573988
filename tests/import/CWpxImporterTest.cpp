// CWpxImporterTest.cpp - the driver's document-level steps: the footnote pre-scan with the
// footnotes part it keeps or drops, and the numbering part parsed and released (an empty
// entry, which is bad input, shows that a part is parsed at all).
#include "import/core/CWpxImporter.h"

#include <gtest/gtest.h>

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
    "<w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:footnote>";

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

struct PartCase {
  const char* name;
  const char* relType;  // also the root element and the content-type stem
  const char* content;
  bool omitted;
  std::uint16_t code;
};
const PartCase kParts[] = {
    {"FootnotesMissingFromTheArchiveAreSkipped", "footnotes", "", true, 0},
    {"FootnotesAreParsed", "footnotes", "<w:footnote w:id=\"1\"/>", false, 0},
    {"EmptyFootnotesPart", "footnotes", nullptr, false, 1},
    {"NumberingIsParsed", "numbering", "<w:abstractNum w:abstractNumId=\"0\"/>", false, 0},
    {"NumberingMissingFromTheArchiveIsSkipped", "numbering", "", true, 0},
    {"EmptyNumberingPart", "numbering", nullptr, false, 1},
};
class DocumentPartTest : public ::testing::TestWithParam<PartCase> {};
TEST_P(DocumentPartTest, GivesItsCode) {
  const PartCase& c = GetParam();
  PackageBuilder p;
  const std::string name = std::string(c.relType) + ".xml";
  p.DocumentPart(c.relType, name, c.relType, c.content ? c.content : "", c.relType);
  if (!c.content) p.parts.back().content.clear();
  if (c.omitted) p.omitted.push_back(name);
  p.body = "<w:p><w:r><w:t>x</w:t></w:r></w:p>";
  EXPECT_EQ(CodeOf(p), c.code);
}
INSTANTIATE_TEST_SUITE_P(Rows, DocumentPartTest, ::testing::ValuesIn(kParts),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ql

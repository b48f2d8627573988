// HostilePackagesTest.cpp - crafted packages through the whole import: each ends with the
// code it must, and the inflate budget counts every part an import reads.
#include <gtest/gtest.h>

#include <functional>

#include "TestPackage.h"
#include "import/core/CWpxImporter.h"
#include "frame/Errors.h"
#include "import/core/ImportEntry.h"
#include "support/HostilePackages.h"

namespace ql {
namespace {

namespace hostile = ::test::hostile;

// Runs an importer over the bytes, its budget capped first when asked; the stream is freed.
struct BudgetedRun {
  explicit BudgetedRun(const hostile::Bytes& bytes, std::uint64_t budget = ~std::uint64_t(0))
      : block(bytes),
        importer(reinterpret_cast<std::uintptr_t>(block.Get()), ~std::uint64_t{0}, 0,
                 reinterpret_cast<std::uintptr_t>(&slot), 0, 0) {
    importer.m_zip.LimitInflateBudget(budget);
    try {
      importer.Run();
      stream = test::TakeStream(slot);
    } catch (const ql::exception& e) {
      code = e.Code();
    }
  }
  std::u16string BodyText() {
    HostStreamView view;
    ReadHostStream(stream, &view);
    return view.blocks.Views().empty() ? u"" : std::u16string(view.blocks.Views()[0]->Text());
  }
  std::uint64_t slot = 1800;
  test::HostBlock block;
  CWpxImporter importer;
  std::uint32_t code = 0;
  std::vector<std::uint8_t> stream;
};

std::uint16_t CodeOf(const hostile::Bytes& bytes) {
  test::HostBlock block(bytes);
  std::uint64_t slot = 1800;
  const std::uint16_t code = ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
  test::TakeStream(slot);
  return code;
}

struct HostileCase {
  const char* name;
  std::function<hostile::Bytes()> make;
  std::uint16_t code;
};
const HostileCase kHostileCases[] = {
    {"ManyDistinctFaces", [] { return hostile::ManyFacesPackage(100000); }, 0},
    // About 1 MiB of archive that would inflate to 1 GiB: past the budget before any of it
    // is allocated, which the ZIP layer reports as a failed inflate.
    {"PartInflatingToAGibibyte", [] { return hostile::InflatingPackage(1024); }, 4},
    {"EmptyOptionalParts", [] { return hostile::Package(hostile::BodyWithHeader("x"), hostile::OptionalParts("")); }, 0},
    {"BlankOptionalParts",
     [] { return hostile::Package(hostile::BodyWithHeader("x"), hostile::OptionalParts(" \r\n\t\n")); }, 0},
    {"MissingMainDocument", [] { return hostile::MissingMainPackage(); }, 1},
    {"MissingHeaderTarget",
     [] { return hostile::Package(hostile::BodyWithHeader("x"), {hostile::HeaderPart("", false)}); }, 0},
};
class HostilePackageTest : public ::testing::TestWithParam<HostileCase> {};
TEST_P(HostilePackageTest, EndsWithItsCode) { EXPECT_EQ(CodeOf(GetParam().make()), GetParam().code); }
INSTANTIATE_TEST_SUITE_P(Rows, HostilePackageTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The crafted part is a sound deflate stream, CRC-32 and all: below the budget it inflates.
TEST(HostilePackages, TheInflatingPartIsSound) {
  const hostile::Bytes bytes = hostile::InflatingPackage(4);
  ZipPackage zip;
  ASSERT_TRUE(zip.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
  Part part;
  ASSERT_TRUE(zip.GetPart("word/document.xml", part));
  EXPECT_LT(part.CompressedSize(), 8000u);
  QM_HGLOBAL block = nullptr;
  ASSERT_EQ(part.ExtractToGlobal(block, &zip.InflateBudget()), kZipOk);
  EXPECT_GT(platform::GlobalSize(block), std::size_t(4) << 20);
  platform::GlobalFree(block);
}

TEST(HostilePackages, EveryDistinctFaceGetsOneRecord) {
  BudgetedRun run(hostile::ManyFacesPackage(20000));
  ASSERT_EQ(run.code, 0u);
  EXPECT_EQ(run.importer.m_fontFaces.size(), 20000u + 2);
  EXPECT_EQ(run.importer.m_fontFaces.back().face, u"Face 19999");
}

TEST(HostilePackages, BlankOptionalPartsLeaveTheBodyAndNoHeader) {
  BudgetedRun run(hostile::Package(hostile::BodyWithHeader("body"), hostile::OptionalParts("\n")));
  ASSERT_EQ(run.code, 0u);
  EXPECT_EQ(run.BodyText(), u"body\n");
  ASSERT_EQ(run.importer.m_sections.size(), 1u);
  EXPECT_TRUE(run.importer.m_sections[0].slotBlocks[1].empty());
}

// The budget is one for the whole import: the parts together must fit, whatever their order.
TEST(HostilePackages, TheInflateBudgetCountsEveryPartRead) {
  const hostile::Bytes bytes = hostile::Package(hostile::BodyWithHeader("body"), {hostile::HeaderPart(
      std::string("<w:hdr xmlns:w=\"") + hostile::kW + "\"><w:p><w:r><w:t>head</w:t></w:r></w:p></w:hdr>")});
  BudgetedRun unlimited(bytes);
  ASSERT_EQ(unlimited.code, 0u);
  const std::uint64_t used = ZipPackage::kMinInflateBudget - unlimited.importer.m_zip.InflateBudget();
  ASSERT_GT(used, 0u);
  BudgetedRun exact(bytes, used);
  EXPECT_EQ(exact.code, 0u);
  EXPECT_EQ(exact.importer.m_zip.InflateBudget(), 0u);
  BudgetedRun short1(bytes, used - 1);
  EXPECT_EQ(short1.code, 4u);
}

}  // namespace
}  // namespace ql

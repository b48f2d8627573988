// ImportEntryTest.cpp - QM_Import's work end to end: the result codes of the entry table,
// the stream a minimal package gives, and the page values written back.
#include "import/core/ImportEntry.h"

#include <gtest/gtest.h>

#include <array>

#include "TestPackage.h"
#include "import/core/HostParameters.h"
#include "support/CompoundFileWriter.h"

namespace ql {
namespace {

using test::HostBlock;
using test::PackageBuilder;
using test::TakeStream;

// Runs ImportPackage on small packages built in memory and checks its codes, its stream and the
// page values it writes back. The slot works both ways: it carries the host's version in and the
// resulting stream out, so it is set again before each import and handed to TakeStream after a
// successful one. A parameter block is optional and is also read and written by the call. One test
// makes global allocations fail at a rising point to walk through the out-of-memory exits.
const char* kHello = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:p><w:r><w:t>world</w:t><w:tab/></w:r></w:p>";

// Raw bytes of the host's parameter block, zero-filled so that a test sets just the fields it is
// about. Fields go in and out through memcpy, since a byte array promises no alignment for wider
// types.
struct Params {
  std::array<std::uint8_t, params::kBlockSize> bytes{};
  void* Data() { return bytes.data(); }
};

// The host block lives only for this call, while the slot outlives it and holds the result. Null
// params means an import without a parameter block, which matters for version 1799 below.
std::uint16_t ImportBlock(const ::test::Bytes& package, std::uint64_t& slot, void* params = nullptr) {
  HostBlock block(package);
  return ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, params, 0);
}

TEST(ImportEntry, MinimalPackageGivesItsTextInOneBlock) {
  PackageBuilder p;
  p.body = kHello;
  std::uint64_t slot = 1800;
  ASSERT_EQ(ImportBlock(p.Build(), slot), 0);
  auto stream = TakeStream(slot);
  ASSERT_FALSE(stream.empty());
  HostStreamView view;
  ReadHostStream(stream, &view);
  EXPECT_EQ(view.header.version, 1800);
  ASSERT_EQ(view.header.blockCount, 1);
  const auto& block = *view.blocks.Views().at(0);
  // Each paragraph ends in a newline and w:tab becomes a tab, so the two paragraphs take 6 + 7 =
  // 13 characters. What follows them in the block is not compared.
  EXPECT_EQ(block.Text().substr(0, 13), std::u16string_view(u"Hello\nworld\t\n"));
  EXPECT_EQ(view.sectionCount, 1);
}

TEST(ImportEntry, ResultCodes) {
  PackageBuilder p;
  p.body = kHello;
  const ::test::Bytes package = p.Build();
  std::uint64_t slot = 1800;

  EXPECT_EQ(ImportBlock(::test::Bytes(9, 'P'), slot), 1) << "9-byte block";
  EXPECT_EQ(slot, 0u);

  Params limit;
  std::uint32_t nine = 9;
  // The same package imports when no limit is set; here it is larger than 9 bytes, so the limit
  // alone gives code 1.
  std::memcpy(limit.bytes.data() + params::kSizeLimitAt, &nine, 4);
  slot = 1800;
  EXPECT_EQ(ImportBlock(package, slot, limit.Data()), 1) << "size limit 9";

  Params version;
  const std::uint16_t v1800 = 1800;
  std::memcpy(version.bytes.data(), &v1800, 2);
  // A slot version of 1799 needs a parameter block, here one whose first two bytes say 1800. The
  // same slot without a block ends in 10.
  slot = 1799;
  EXPECT_EQ(ImportBlock(package, slot, version.Data()), 0) << "1799 with a block";
  TakeStream(slot);
  slot = 1799;
  EXPECT_EQ(ImportBlock(package, slot), 10) << "1799 without a block";
  // The upper half of the slot may hold leftovers: as one 64-bit number this is far from 2000, yet
  // it is taken as 2000.
  slot = 2000 | (std::uint64_t{0xABCD} << 32);
  EXPECT_EQ(ImportBlock(package, slot), 0) << "2000";
  TakeStream(slot);

  // The slot is checked before the bytes: with both null the code is 9, and with only the bytes
  // null it is 4.
  EXPECT_EQ(ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, nullptr, nullptr, nullptr, 0), 9) << "null slot";
  slot = 1800;
  EXPECT_EQ(ImportPackage(nullptr, QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0), 4) << "no bytes";

  ::test::ZipWriter notWord;
  notWord.Add("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  slot = 1800;
  EXPECT_EQ(ImportBlock(notWord.Build(), slot), 1) << "no main document";
}

TEST(ImportEntry, CompoundFileWrappedPackageGivesTheSameStream) {
  PackageBuilder p;
  p.body = kHello;
  const ::test::Bytes zip = p.Build();
  std::uint64_t slot = 1800;
  ASSERT_EQ(ImportBlock(zip, slot), 0);
  const auto bare = TakeStream(slot);
  const ::test::Bytes wrapped = ::test::CompoundFile(::test::kPackageClassId, {{"Package", zip}});
  slot = 1800;
  ASSERT_EQ(ImportBlock(wrapped, slot), 0);
  EXPECT_EQ(TakeStream(slot), bare);
}

TEST(ImportEntry, ExhaustedMemoryGivesThreeAndLeavesTheSlotEmpty) {
  PackageBuilder p;
  p.body = kHello;
  const ::test::Bytes package = p.Build();
  bool sawSuccess = false;
  // Each round lets the import get further before an allocation fails, until one round completes.
  // The bound of 200 keeps the loop finite if none does.
  for (std::uint32_t n = 1; n < 200 && !sawSuccess; ++n) {
    std::uint64_t slot = 1800;
    // Built before failures are armed, so that its own allocations neither fail nor shift the
    // count.
    HostBlock block(package);
    platform::FailGlobalAllocAfter(n);
    const std::uint16_t code = ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    // Reset before the checks, so that the armed failure cannot hit TakeStream or a later test.
    platform::FailGlobalAllocAfter(0);
    if (code == 0) {
      sawSuccess = true;
      TakeStream(slot);
    } else {
      EXPECT_EQ(code, 3) << n;
      EXPECT_EQ(slot, 0u) << n;
    }
  }
  EXPECT_TRUE(sawSuccess);
}

TEST(ImportEntry, PageValuesOfTheFirstSectionAreWrittenBack) {
  PackageBuilder p;
  p.body = std::string(kHello) +
           "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:left=\"1417\" w:top=\"1418\" w:right=\"1419\" "
           "w:bottom=\"1134\"/></w:sectPr>";
  Params block;
  std::memset(block.bytes.data() + params::kReservedAt, 0xFF, 4);
  std::uint64_t slot = 1800;
  ASSERT_EQ(ImportBlock(p.Build(), slot, block.Data()), 0);
  TakeStream(slot);
  const auto u32 = [&](std::size_t at) { std::uint32_t v; std::memcpy(&v, block.bytes.data() + at, 4); return v; };
  const auto u16 = [&](std::size_t at) { std::uint16_t v; std::memcpy(&v, block.bytes.data() + at, 2); return v; };
  // Width and height are 32-bit, the margins 16-bit in the order left, top, right, bottom. The
  // four margins all differ, so two swapped fields would show.
  EXPECT_EQ(u32(20), 11906u);
  EXPECT_EQ(u32(24), 16838u);
  EXPECT_EQ(u16(28), 1417u);
  EXPECT_EQ(u16(30), 1418u);
  EXPECT_EQ(u16(32), 1419u);
  EXPECT_EQ(u16(34), 1134u);
  EXPECT_EQ(u32(44), 0x80000000u);
  EXPECT_EQ(u32(48), 0u);
}

}  // namespace
}  // namespace ql

// ImportCorpusTest.cpp - every file of the shared corpus imports with a result code; the
// files marked sound import with 0, and each that does not is printed with its code. With a
// device context the import asks the system's fonts, and every file ends as it does without.
#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ParamBlock.h"
#include "TestPackage.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockView.h"
#include "platform/Gdi.h"
#include "import/core/ImportEntry.h"
#include "support/CodeOf.h"
#include "support/CorpusManifest.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Imports each file that the corpus manifest lists and checks how the import ends. Both tests take
// path and status pairs from the manifest, load a file into a host block, call ImportPackage with
// a slot holding 1800 and take the stream back out of that slot. The first test holds the code
// against the manifest's status and walks the tables of the stream read back; the second imports
// twice, without and with a device context, and compares the codes. Without a manifest both tests
// skip.
TEST(ImportCorpus, EveryFileEndsWithACodeAndSoundFilesImport) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  const auto statuses = ::test::ReadCorpusStatuses(corpus);
  std::size_t files = 0, imported = 0;
  for (const auto& [relative, status] : statuses) {
    std::ifstream in(corpus / relative, std::ios::binary);
    const ::test::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened also yields no bytes, so a stale manifest entry stops the test
    // here and is not taken for an import failure.
    ASSERT_FALSE(bytes.empty()) << relative;
    ++files;
    test::HostBlock block(bytes);
    std::uint64_t slot = 1800;
    const std::uint16_t code = ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0);
    const auto stream = test::TakeStream(slot);
    EXPECT_TRUE(code == 0 || code == 1 || code == 2 || code == 3 || code == 4 || code == 9 || code == 10)
        << relative << ": " << code;
    EXPECT_EQ(code == 0, !stream.empty()) << relative;
    if (status != "ok") std::cout << status << " " << relative << ": " << code << "\n";
    if (code == 0) {
      ++imported;
      auto copy = stream;
      HostStreamView view;
      EXPECT_EQ(::test::CodeOf([&] { ReadHostStream(copy, &view); }), 0u) << relative << ": the stream reads back";
      // Every table cell lies inside its block's text.
      for (const auto& b : view.blocks.Views()) {
        const auto t = b->Records(BlockSection::kTables);
        // A table is a 12-byte head that starts with two u16 counts, then one 18-byte record per
        // cell. Counts of 2 and 3 give 6 cells, so the next head lies 12 + 108 = 120 bytes on.
        for (std::size_t at = 0; at + 12 <= t.size();) {
          const std::size_t cells = std::size_t(le::U16(t, at)) * le::U16(t, at + 2);
          at += 12;
          for (std::size_t c = 0; c < cells && at + 18 <= t.size(); ++c, at += 18) {
            const std::uint16_t first = le::U16(t, at), last = le::U16(t, at + 2);
            // Positions count from 1 and last is inclusive. An empty cell has last one below
            // first: 5-4 passes, 5-3 fails.
            EXPECT_TRUE(first >= 1 && last <= b->N() && (last >= first || last + 1u == first))
                << relative << ": cell " << first << "-" << last << " in a block of " << b->N();
          }
        }
      }
    } else {
      EXPECT_NE(status, "ok") << relative << " gives " << code;
    }
  }
  EXPECT_GT(files, 0u);
  std::cout << imported << " of " << files << " corpus files imported\n";
}

TEST(ImportCorpus, WithTheSystemFontsEveryFileEndsAsWithout) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  // The loop below uses only EXPECT checks, so a failed one does not return before ReleaseDC.
  const platform::DcHandle dc = platform::GetDC(nullptr);
  std::size_t files = 0, same = 0;
  for (const auto& [relative, status] : ::test::ReadCorpusStatuses(corpus)) {
    std::ifstream in(corpus / relative, std::ios::binary);
    const ::test::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::uint16_t codes[2] = {};
    std::vector<std::uint8_t> streams[2];
    for (int probe = 0; probe < 2; ++probe) {
      test::ParamBlock params;
      // Both runs pass a parameter block, so they differ in this one field.
      params.Put<std::uint64_t>(params::kDeviceContextAt, probe ? reinterpret_cast<std::uintptr_t>(dc) : 0);
      test::HostBlock block(bytes);
      std::uint64_t slot = 1800;
      codes[probe] = ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, params.Data(), 0);
      streams[probe] = test::TakeStream(slot);
    }
    ++files;
    EXPECT_EQ(codes[1], codes[0]) << relative;
    // Differing streams are counted, not failed: only the codes must agree.
    if (streams[0] == streams[1]) ++same;
  }
  platform::ReleaseDC(nullptr, dc);
  EXPECT_GT(files, 0u);
  std::cout << same << " of " << files << " corpus files give the same stream with the system fonts\n";
}

}  // namespace
}  // namespace ql

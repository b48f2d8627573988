// ZipCorpusTest.cpp - every file of the shared corpus opens or fails with a code, as an
// archive and as import input; the entries of the files marked sound all extract.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "import/core/CWpxImporter.h"
#include "package/PackageInput.h"
#include "package/ZipPackage.h"
#include "platform/GlobalMemory.h"
#include "support/CodeOf.h"
#include "support/CorpusManifest.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CorpusFile {
  std::string relative;
  std::string status;
  std::vector<std::uint8_t> bytes;
};

// Calls `check` for every file of the corpus but the manifest and the README.
template <class Check>
void ForEachCorpusFile(Check&& check) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  const auto statuses = ::test::ReadCorpusStatuses(corpus);
  int files = 0;
  for (const auto& item : fs::recursive_directory_iterator(corpus)) {
    if (!item.is_regular_file()) continue;
    CorpusFile file{fs::relative(item.path(), corpus).generic_string(), "", {}};
    if (file.relative == "manifest.tsv" || file.relative == "README.md") continue;
    ++files;
    const auto status = statuses.find(file.relative);
    if (status != statuses.end()) file.status = status->second;
    file.bytes = ReadFile(item.path());
    check(file);
  }
  EXPECT_GT(files, 0);
}

TEST(ZipCorpusTest, EveryFileOpensOrFailsWithACode) {
  ForEachCorpusFile([](const CorpusFile& file) {
    const auto& bytes = file.bytes;
    const std::string& relative = file.relative;
    const bool sound = file.status == "ok";
    ZipPackage zip;
    const bool opened = zip.Open(bytes.data(), std::uint32_t(bytes.size()));
    if (sound) {
      EXPECT_TRUE(opened) << relative;
    }
    if (!opened) return;
    for (const auto& [name, stored] : zip.Parts()) {
      Part part;
      ASSERT_TRUE(zip.GetPart(name, part));
      QM_HGLOBAL block = nullptr;
      const ZipError code = part.ExtractToGlobal(block);
      if (sound) {
        EXPECT_EQ(code, kZipOk) << relative << ": " << name;
      }
      if (block) ql::platform::GlobalFree(block);
    }
  });
}

// As import input from a host block: sound files open, and the encrypted one, a compound
// file of another kind, is refused as malformed input.
TEST(ZipCorpusTest, EveryFileGivesAnInputCode) {
  ForEachCorpusFile([](const CorpusFile& file) {
    QM_HGLOBAL block = ql::platform::GlobalAlloc(ql::platform::kGMEM_MOVEABLE, file.bytes.size());
    ASSERT_NE(block, nullptr);
    std::memcpy(ql::platform::GlobalLock(block), file.bytes.data(), file.bytes.size());
    ql::platform::GlobalUnlock(block);
    std::uint32_t code = 0;
    {
      std::uint64_t slot = 1800;
      ql::CWpxImporter importer;
      importer.m_packageHandle = block;
      importer.m_resultSlot = &slot;
      code = test::CodeOf([&] { ql::OpenInput(importer); });
    }
    ql::platform::GlobalFree(block);
    if (file.status == "ok") {
      EXPECT_EQ(code, 0u) << file.relative;
    } else if (file.status == "encrypted") {
      EXPECT_EQ(code, 1u) << file.relative;
    }
  });
}

}  // namespace

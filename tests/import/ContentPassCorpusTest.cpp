// ContentPassCorpusTest.cpp - the body text of every sound corpus file, as the import writes
// it, against an independent reader of the same paragraphs (corpus_text.py).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPackage.h"
#include "hostdoc/HostStream.h"
#include "hostdoc/LittleEndian.h"
#include "hostdoc/TextBlockFormat.h"
#include "hostdoc/TextBlockView.h"
#include "import/core/ImportEntry.h"
#include "support/CorpusManifest.h"

namespace ql {
namespace {

namespace fs = std::filesystem;

// Sound files whose body text may differ from the independent reader's, by path below the
// corpus, with the reason.
const std::map<std::string, std::string> kExpectedToDiffer = {};

// Sound files whose deleted characters may differ from the independent reader's, with the
// reason.
const std::map<std::string, std::string> kDeletionsExpectedToDiffer = {};

// The characters of a block that deletion ranges cover, in text order, each once.
std::u16string DeletedCharacters(const TextBlockView& b) {
  const std::u16string_view text = b.Text();
  std::vector<bool> deleted(text.size(), false);
  const auto r = b.Records(BlockSection::kRevisions);
  for (std::size_t at = 0; at + blk::kRevisionRangeSize <= r.size(); at += blk::kRevisionRangeSize) {
    if (le::U16(r, at + 27) != 0x2000) continue;
    // A range holds the characters after its start up to its end.
    const std::size_t end = std::min<std::size_t>(le::U32(r, at + 4), text.size());
    for (std::size_t k = le::U32(r, at); k < end; ++k) deleted[k] = true;
  }
  std::u16string out;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (deleted[k] && text[k] != u'\0') out.push_back(text[k]);
  return out;
}

// The text of the body blocks without the story's final U+0000, and the characters of it
// that are deleted; empty when the import fails.
bool ImportedText(const fs::path& file, std::u16string& text, std::u16string* deletedText = nullptr) {
  std::ifstream in(file, std::ios::binary);
  const ::test::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  test::HostBlock block(bytes);
  std::uint64_t slot = 1800;
  if (ImportPackage(block.Get(), QM_INVALID_HANDLE_VALUE, nullptr, &slot, nullptr, 0) != 0) return false;
  std::vector<std::uint8_t> stream = test::TakeStream(slot);
  HostStreamView view;
  ReadHostStream(stream, &view);
  for (const auto& b : view.blocks.Views()) {
    text += b->Text();
    if (deletedText) *deletedText += DeletedCharacters(*b);
  }
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return true;
}

TEST(ContentPassCorpus, BodyTextMatchesAnIndependentReader) {
  const fs::path corpus = QM_CORPUS_DIR;
  if (!fs::exists(corpus / "manifest.tsv")) GTEST_SKIP() << "no corpus at " << corpus;
  if (std::system("python3 -c pass") != 0) GTEST_SKIP() << "no python3 for the independent reader";
  const std::vector<fs::path> files = ::test::SoundCorpusFiles(corpus);
  const fs::path work = fs::temp_directory_path() / ("qm_corpus_text_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(work);
  {
    std::ofstream list(work / "list.txt");
    for (const fs::path& f : files) list << f.string() << "\n";
  }
  const std::string command = "python3 \"" + std::string(QM_SOURCE_DIR) + "/tests/import/corpus_text.py\" \"" +
                              (work / "list.txt").string() + "\" \"" + work.string() + "\"";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::size_t compared = 0, matched = 0;
  std::vector<std::string> differing;
  std::size_t withDeletions = 0, deletionsMatched = 0;
  std::vector<std::string> deletionsDiffering;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::ifstream in(work / (std::to_string(i) + ".txt"), std::ios::binary);
    if (!in) continue;
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string expected(raw.size() / 2, u'\0');
    for (std::size_t k = 0; k < expected.size(); ++k)
      expected[k] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * k]) | static_cast<unsigned char>(raw[2 * k + 1]) << 8);
    std::u16string actual, actualDeleted;
    ASSERT_TRUE(ImportedText(files[i], actual, &actualDeleted)) << files[i];
    ++compared;
    const std::string name = files[i].lexically_relative(corpus).generic_string();
    if (actual == expected) ++matched;
    else differing.push_back(name);
    // The deleted characters: the text under deletion ranges, the marks of deleted paragraph
    // marks included.
    std::ifstream del(work / (std::to_string(i) + ".del.txt"), std::ios::binary);
    const std::string rawDeleted((std::istreambuf_iterator<char>(del)), std::istreambuf_iterator<char>());
    std::u16string expectedDeleted(rawDeleted.size() / 2, u'\0');
    for (std::size_t k = 0; k < expectedDeleted.size(); ++k)
      expectedDeleted[k] = static_cast<char16_t>(static_cast<unsigned char>(rawDeleted[2 * k]) |
                                                 static_cast<unsigned char>(rawDeleted[2 * k + 1]) << 8);
    if (expectedDeleted.empty() && actualDeleted.empty()) continue;
    ++withDeletions;
    if (actualDeleted == expectedDeleted) ++deletionsMatched;
    else deletionsDiffering.push_back(name);
  }
  fs::remove_all(work);
  std::cout << "  body text matches for " << matched << " of " << compared << " files\n";
  ::testing::Test::RecordProperty("matched", static_cast<int>(matched));
  ::testing::Test::RecordProperty("compared", static_cast<int>(compared));
  std::cout << "  deleted characters match for " << deletionsMatched << " of " << withDeletions
            << " files with deletions\n";
  ::testing::Test::RecordProperty("deletions_matched", static_cast<int>(deletionsMatched));
  ::testing::Test::RecordProperty("with_deletions", static_cast<int>(withDeletions));
  EXPECT_GT(compared, 0u);
  for (const std::string& name : deletionsDiffering)
    EXPECT_TRUE(kDeletionsExpectedToDiffer.contains(name)) << "deleted characters differ: " << name;
  for (const auto& [name, reason] : kDeletionsExpectedToDiffer)
    EXPECT_NE(std::find(deletionsDiffering.begin(), deletionsDiffering.end(), name), deletionsDiffering.end())
        << "listed as differing (" << reason << ") but matches: " << name;
  // Every file matches but those listed, each for its reason; a listed file that matches
  // again is reported too, so that the list stays the truth.
  for (const std::string& name : differing)
    EXPECT_TRUE(kExpectedToDiffer.contains(name)) << "text differs: " << name;
  for (const auto& [name, reason] : kExpectedToDiffer)
    EXPECT_NE(std::find(differing.begin(), differing.end(), name), differing.end())
        << "listed as differing (" << reason << ") but matches: " << name;
}

}  // namespace
}  // namespace ql
